#pragma once

#include <memory>

#include "chain.h"
#include "core/error.h"
#include "fault.h"
#include "options.h"

namespace stakeboard::sim {

// The whole simulated network in one process: every node's RPC listener on 127.0.0.1, the statistics server
// and the control endpoint, carried by a few I/O threads (epoll) whatever the number of nodes.
class Simulator {
public:
    explicit Simulator(SimOptions options, Chain::Clock clock = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens every port (a port already taken is an error that names it), applies the faults of the options
    // and starts serving. Raises the soft open-file limit to the hard one when the nodes need it.
    Status Start();
    // Closes every listener and connection and joins the I/O threads. Safe to call twice.
    void Stop();

    // Replaces `node`'s fault; when this returns the change is in force (a node gone down refuses at once).
    void SetFault(size_t node, Fault fault);
    Fault GetFault(size_t node) const;

    Chain& chain();
    const SimOptions& options() const;

    struct Impl;  // the I/O loops' shared state; opaque outside simulator.cpp

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace stakeboard::sim
