// Node protocol costs on this machine: decoding a full "listaccounts" page, and loopback calls through
// the blocking call and the event-driven transport. The fake nodes run in a child process, so the
// process CPU counted here is the client's alone.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rpc/decode.h"
#include "rpc/multi_transport.h"
#include "rpc/socket_transport.h"
#include "rpc/post.h"
#include "rpc/requests.h"
#include "rpc/wire_format.h"

namespace {

using namespace stakeboard;
using namespace stakeboard::rpc;

constexpr int NodeCount = 32;
std::vector<std::string> endpoints;

std::string listAccountsReply(int accounts) {
    nlohmann::json result = nlohmann::json::array();
    for (int i = 0; i < accounts; ++i) {
        result.push_back({{"Index", i},
                          {"Name", "account-" + std::to_string(i)},
                          {"AddrCoin", "VXaddress000000000000000000000000000" + std::to_string(i)},
                          {"Value", 1234567890123ull + static_cast<unsigned>(i)},
                          {"ValueFrozen", 100000000ull},
                          {"ValueLockup", 0},
                          {"Type", 1 + i % 4},
                          {"MainAddrCoin", "VXmain0000000000000000000000000000000"}});
    }
    return nlohmann::json{{"jsonrpc", "2.0"}, {"code", 2000}, {"message", ""}, {"result", result}}.dump();
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_DecodeListAccounts100(benchmark::State& state) {
    const std::string body = listAccountsReply(100);
    for (auto _ : state) {
        Result<PostResult> envelope = ReadPostResult(body);
        Result<std::vector<RespListAccounts>> accounts = DecodeListAccounts(envelope->Result);
        benchmark::DoNotOptimize(accounts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeListAccounts100);

void BM_BlockingPost(benchmark::State& state) {
    const nlohmann::json request = requests::GetInfo();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        Result<PostResult> reply = Post(endpoints[0], "u", "p", request);
        if (!reply) {
            state.SkipWithError(reply.error().message.c_str());
            break;
        }
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["calls_per_s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_call"] = (processCpuSeconds() - cpuBefore) * 1e6 / calls;
}
BENCHMARK(BM_BlockingPost)->UseRealTime();

// One call to each of 32 nodes in flight at once, as the poller's tick does.
template <typename Transport>
void BM_EventDriven32Nodes(benchmark::State& state) {
    Transport transport;
    const nlohmann::json request = requests::GetInfo();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        std::vector<std::future<bool>> done;
        for (const std::string& endpoint : endpoints) {
            auto promise = std::make_shared<std::promise<bool>>();
            done.push_back(promise->get_future());
            transport.Submit(endpoint, "u", "p", request,
                             [promise](Result<PostResult> reply) { promise->set_value(reply.has_value()); });
        }
        for (auto& future : done) {
            if (!future.get()) {
                state.SkipWithError("a call failed");
            }
        }
    }
    const double calls = static_cast<double>(state.iterations()) * NodeCount;
    state.counters["calls_per_s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_call"] = (processCpuSeconds() - cpuBefore) * 1e6 / calls;
}
BENCHMARK(BM_EventDriven32Nodes<MultiTransport>)->UseRealTime();
BENCHMARK(BM_EventDriven32Nodes<SocketTransport>)->UseRealTime();

// The fake nodes: 32 small servers answering a "getinfo"-sized reply, keeping connections alive.
pid_t startNodes() {
    int ports[2];
    if (pipe(ports) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ports[0]);
        std::vector<std::unique_ptr<httplib::Server>> servers;
        std::vector<std::thread> threads;
        const std::string reply =
            R"({"jsonrpc":"2.0","code":2000,"message":"","result":{"HighestBlock":123456,"CurrentBlock":123455,)"
            R"("SnapshotHeight":123400,"LightNode":100000000000,"CommunityNode":1000000000000,)"
            R"("WitnessNode":10000000000000,"NameDepositMin":100000000,"BlockTime":10000000000}})";
        for (int i = 0; i < NodeCount; ++i) {
            auto server = std::make_unique<httplib::Server>();
            server->set_keep_alive_max_count(1000000);
            server->set_tcp_nodelay(true);  // as real nodes do; without it every kept-alive reply waits on a delayed ACK
            server->new_task_queue = [] { return new httplib::ThreadPool(2); };
            server->Post("/rpc", [&reply](const httplib::Request&, httplib::Response& res) {
                res.set_content(reply, "application/json");
            });
            const int port = server->bind_to_any_port("127.0.0.1");
            if (write(ports[1], &port, sizeof port) != sizeof port) {
                _exit(1);
            }
            httplib::Server* raw = server.get();
            threads.emplace_back([raw] { raw->listen_after_bind(); });
            servers.push_back(std::move(server));
        }
        for (auto& thread : threads) {
            thread.join();
        }
        _exit(0);
    }
    close(ports[1]);
    for (int i = 0; i < NodeCount; ++i) {
        int port = 0;
        if (read(ports[0], &port, sizeof port) != sizeof port) {
            return -1;
        }
        endpoints.push_back("127.0.0.1:" + std::to_string(port));
    }
    close(ports[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the servers enter their loops
    return child;
}

}  // namespace

int main(int argc, char** argv) {
    const pid_t nodes = startNodes();
    if (nodes <= 0) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kill(nodes, SIGKILL);
    waitpid(nodes, nullptr, 0);
    return 0;
}
