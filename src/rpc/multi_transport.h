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
class MultiTransport : public EventTransport {
public:
    explicit MultiTransport(size_t endpointsPerShard = 250);
    // Calls still in flight end with an error before the destructor returns.
    ~MultiTransport();

    // Multi handles in use: one per `endpointsPerShard` endpoints seen so far.
    size_t ShardCount() const { return shardCount_.load(); }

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
    void abortAll();

    const size_t endpointsPerShard_;
    std::vector<std::unique_ptr<Shard>> shards_;
    std::unordered_map<std::string, size_t> endpointShard_;
    std::unordered_set<Transfer*> inFlight_;
    std::vector<CURL*> idleHandles_;
    std::atomic<size_t> shardCount_{0};
};

}  // namespace stakeboard::rpc
