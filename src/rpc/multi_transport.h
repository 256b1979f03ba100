#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "rpc/http_exchange.h"
#include "rpc/records.h"

namespace stakeboard::rpc {

// Carries many node calls at once on one thread: an epoll loop drives several curl multi handles, each
// holding the connections of at most `endpointsPerShard` endpoints (one multi handle for thousands of
// nodes spends its time walking its own caches). A node keeps its connection between calls, so a poll is
// one request on an open socket. Replies are read by the same rules as `Post`.
class MultiTransport {
public:
    using Done = std::function<void(Result<PostResult>)>;

    explicit MultiTransport(size_t endpointsPerShard = 250);
    // Calls still in flight end with an error before the destructor returns.
    ~MultiTransport();
    MultiTransport(const MultiTransport&) = delete;
    MultiTransport& operator=(const MultiTransport&) = delete;

    // Starts a call from any thread. `done` runs once, on the transport's thread (or at once on the calling
    // thread when the request cannot be written); it must be short and must not wait on the transport.
    void Submit(const std::string& endpoint, const std::string& rpcUser, const std::string& rpcPwd,
                const nlohmann::json& request, Done done);
    void Submit(RpcCall call, Done done);

    // Multi handles in use: one per `endpointsPerShard` endpoints seen so far.
    size_t ShardCount() const { return shardCount_.load(); }

private:
    struct Shard;
    struct Transfer;

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* shard, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* shard);

    void loop();
    void startQueued();
    void start(RpcCall call, Done done);
    void drainFinished(Shard& shard);
    void finish(Shard& shard, CURL* easy, CURLcode code);
    Shard& shardFor(const std::string& endpoint);
    void abortAll();

    const size_t endpointsPerShard_;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::vector<std::unique_ptr<Shard>> shards_;
    std::unordered_map<std::string, size_t> endpointShard_;
    std::unordered_set<Transfer*> inFlight_;
    std::vector<CURL*> idleHandles_;
    std::atomic<size_t> shardCount_{0};

    std::mutex queueMutex_;
    std::vector<std::pair<RpcCall, Done>> queue_;
    bool stopping_ = false;           // guarded by queueMutex_
    std::thread::id loopThread_;      // guarded by queueMutex_

    std::thread thread_;
};

}  // namespace stakeboard::rpc
