#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "rpc/event_transport.h"
#include "rpc/http_exchange.h"
#include "rpc/records.h"

namespace stakeboard::rpc {

// Carries many node calls at once on one thread: an epoll loop drives several curl multi handles, each
// holding the connections of at most `endpointsPerShard` endpoints (one multi handle for thousands of
// nodes spends its time walking its own caches). A node keeps its connection between calls, so a poll is
// one request on an open socket. Replies are read by the same rules as `Post`.
//
// With a connection budget (not 0), the handles together keep at most that many connections open, each
// handle its share by its endpoints (at least one): curl then closes the connection that has rested longest
// to open one elsewhere, or holds a call until a connection is free. Without one, connections are unbounded.
class MultiTransport : public EventTransport {
public:
    static constexpr size_t DefaultEndpointsPerShard = 250;

    explicit MultiTransport(size_t endpointsPerShard = DefaultEndpointsPerShard, size_t connectionBudget = 0);
    // Calls still in flight end with an error before the destructor returns.
    ~MultiTransport();

    // Multi handles in use: one per `endpointsPerShard` endpoints seen so far.
    size_t ShardCount() const { return shardCount_.load(); }

    // Changes the connection budget (0: none); it applies from the next call submitted. Any thread.
    void SetConnectionBudget(size_t connections);

private:
    struct Shard;
    struct Transfer;

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* shard, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* shard);

    void loop();
    void startQueued();
    void start(RpcCall call, OutcomeDone done);
    void drainFinished(Shard& shard);
    void finish(Shard& shard, CURL* easy, CURLcode code);
    Shard& shardFor(const std::string& endpoint);
    // Gives each handle its share of the budget; on the loop thread, when the budget or the endpoints change.
    void applyBudget();
    void abortAll();

    const size_t endpointsPerShard_;
    std::vector<std::unique_ptr<Shard>> shards_;
    std::unordered_map<std::string, size_t> endpointShard_;
    std::unordered_set<Transfer*> inFlight_;
    std::vector<CURL*> idleHandles_;
    std::atomic<size_t> shardCount_{0};
    std::atomic<size_t> budget_;
    size_t appliedBudget_ = 0;
    size_t endpointCount_ = 0;
};

}  // namespace stakeboard::rpc
