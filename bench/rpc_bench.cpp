// Node protocol costs on this machine: decoding a full "listaccounts" page, and loopback calls through
// the blocking call and the event-driven transport. The fake nodes run in a child process, so the
// process CPU counted here is the client's alone.
//
// After the benchmarks, one comparison (skipped with --no-wrk): the socket transport and wrk (the Debian
// package), one after the other against the same fake node, each keeping 4 calls in flight on 4 kept
// connections for 5 s, with the same request; the client CPU per call of each and their ratio. The nodes
// are pinned to the last CPU and the clients to the others (with two CPUs or more).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <sched.h>
#include <spawn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pin_cpus.h"
#include "rpc/decode.h"
#include "rpc/multi_transport.h"
#include "rpc/socket_transport.h"
#include "rpc/post.h"
#include "rpc/requests.h"
#include "rpc/wire_format.h"

namespace {

using namespace stakeboard;
using namespace stakeboard::rpc;

// The child writes this many ports to the pipe and the parent reads as many, so both loops must
// use the same count.
constexpr int NodeCount = 32;
// Filled by startNodes before the benchmarks run; they read it without a lock, and some take
// endpoints[0] without checking that it exists.
std::vector<std::string> endpoints;

// Builds a successful reply envelope around `accounts` records. Types run through 1 to 4, and the
// amounts are large integers, so number parsing has real work to do.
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

// RUSAGE_SELF covers all threads of this process, including those a transport starts, but not the
// child that runs the fake nodes.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_DecodeListAccounts100(benchmark::State& state) {
    const std::string body = listAccountsReply(100);
    for (auto _ : state) {
        // Decoding takes two steps here: the envelope is parsed into a JSON tree first, then the
        // records are read out of its Result.
        Result<PostResult> envelope = ReadPostResult(body);
        Result<std::vector<RespListAccounts>> accounts = DecodeListAccounts(envelope->Result);
        benchmark::DoNotOptimize(accounts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeListAccounts100);

// The same reply as the status poller reads it: straight into the records, without a JSON tree.
void BM_ReadListAccountsReply100(benchmark::State& state) {
    // Uses the same body as the benchmark above, so the two times and byte rates can be set side
    // by side.
    const std::string body = listAccountsReply(100);
    for (auto _ : state) {
        Result<std::vector<RespListAccounts>> accounts = ReadListAccountsReply(body);
        benchmark::DoNotOptimize(accounts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ReadListAccountsReply100);

// The status replies as a poll reads them, simdjson On-Demand (the poller's path) against the SAX reader
// alone: a page of `accounts` accounts, and a "getinfo" reply.
template <bool Sax>
void BM_ReadStatusReplies(benchmark::State& state) {
    const std::string accounts = listAccountsReply(static_cast<int>(state.range(0)));
    const std::string info =
        R"({"jsonrpc":"2.0","code":2000,"message":"","result":{"balance":123456789012,"BalanceFrozen":0,)"
        R"("BalanceLockup":0,"group":1,"StartingBlock":0,"StartBlockTime":1700000000,"HighestBlock":123456,)"
        R"("CurrentBlock":123456,"PulledStates":123456,"SnapshotHeight":123000,"LightNode":100000000000,)"
        R"("CommunityNode":1000000000000,"WitnessNode":10000000000000,"NameDepositMin":100000000,)"
        R"("BlockTime":1000000000}})";
    for (auto _ : state) {
        if constexpr (Sax) {
            auto list = ReadListAccountsReplySax(accounts);
            auto chain = ReadGetInfoReplySax(info);
            benchmark::DoNotOptimize(list);
            benchmark::DoNotOptimize(chain);
        } else {
            auto list = ReadListAccountsReply(accounts);
            auto chain = ReadGetInfoReply(info);
            benchmark::DoNotOptimize(list);
            benchmark::DoNotOptimize(chain);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (accounts.size() + info.size())));
}
BENCHMARK(BM_ReadStatusReplies<false>)->Name("BM_ReadStatusReplies/ondemand")->Arg(1)->Arg(3)->Arg(100);
BENCHMARK(BM_ReadStatusReplies<true>)->Name("BM_ReadStatusReplies/sax")->Arg(1)->Arg(3)->Arg(100);

// Every upper- and lower-case spelling of `key`.
std::vector<std::string> spellings(const std::string& key) {
    std::vector<std::string> all{""};
    for (const char c : key) {
        std::vector<std::string> next;
        for (const std::string& start : all) {
            next.push_back(start + static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            next.push_back(start + static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        all = std::move(next);
    }
    return all;
}

// A "listaccounts" reply of `accounts` records, each holding all 8,544 spellings of the eight field names
// (`spelled`), or as many members of the same key lengths that name no field, so a reply of the same size
// and the same number of members (`!spelled`).
std::string spelledReply(int accounts, bool spelled) {
    static const std::vector<std::string> keys = {"Index",       "Name",        "AddrCoin", "Value",
                                                  "ValueFrozen", "ValueLockup", "Type",     "MainAddrCoin"};
    std::string record = "{";
    int member = 0;
    for (const std::string& key : keys) {
        for (std::string spelling : spellings(key)) {
            if (!spelled) {
                spelling[0] = 'z';  // the same length, naming no field
            }
            const bool text = key == "Name" || key == "AddrCoin" || key == "MainAddrCoin";
            record += (member++ == 0 ? "\"" : ",\"") + spelling + "\":" + (text ? "\"x\"" : "1");
        }
    }
    record += "}";
    std::string body = R"({"code":2000,"message":"","result":[)";
    for (int i = 0; i < accounts; ++i) {
        body += (i == 0 ? "" : ",") + record;
    }
    return body + "]}";
}

// The status path's reader on case-variant members against plain ones of the same size: the lookup by the
// folded key keeps the ratio of the two near 1 (a scan of the spellings held made it ~60). Argument 0: 11
// records, the most under the entry limit (MaxReplyTotalEntries), read whole; 1: 116 records (16 MiB),
// refused by the pass that counts entries before anything is parsed.
void BM_ReadListAccountsSpellings(benchmark::State& state, bool spelled) {
    const std::string body = spelledReply(state.range(0) == 0 ? 11 : 116, spelled);
    bool read = false;
    for (auto _ : state) {
        Result<std::vector<RespListAccounts>> accounts = ReadListAccountsReply(body);
        read = accounts.has_value();
        benchmark::DoNotOptimize(accounts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["reply_bytes"] = static_cast<double>(body.size());
    state.counters["read"] = read ? 1 : 0;
}
BENCHMARK_CAPTURE(BM_ReadListAccountsSpellings, case_variant, true)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadListAccountsSpellings, plain, false)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The most a node can make the transport thread read into records, and what a longer body costs: argument
// 0, 100 accounts whose names fill the reply to MaxStatusReplyBytes; 1, the same with names of 160 KiB (16
// MiB), refused by its length.
void BM_ReadListAccountsLongestAccepted(benchmark::State& state) {
    const size_t nameBytes = state.range(0) == 0 ? MaxStatusReplyBytes / 100 - 64 : 160 * 1024;
    std::string body = R"({"code":2000,"message":"","result":[)";
    for (int i = 0; i < 100; ++i) {
        body += (i == 0 ? "" : ",") + std::string(R"({"Index":1,"Name":")") + std::string(nameBytes, 'n') +
                R"(","AddrCoin":"A","Value":1})";
    }
    body += "]}";
    bool read = false;
    for (auto _ : state) {
        Result<std::vector<RespListAccounts>> accounts = ReadListAccountsReply(body);
        read = accounts.has_value();
        benchmark::DoNotOptimize(accounts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["reply_bytes"] = static_cast<double>(body.size());
    state.counters["read"] = read ? 1 : 0;
}
BENCHMARK(BM_ReadListAccountsLongestAccepted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

long maxResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A reply read as a whole tree, of short lists of empty objects ([[{},...],...]): argument 0, 16 MiB (5.6
// million entries) refused by the entries in all; 1, 99,000 entries (9,000 lists of 10), near the most the
// limit lets through. The peak resident growth is the process's (run this benchmark alone for a clean figure).
void BM_ReadShortListsTree(benchmark::State& state) {
    const int lists = state.range(0) == 0 ? 560 : 9000;
    const int perList = state.range(0) == 0 ? 9999 : 10;
    std::string list = "[{}";
    for (int i = 1; i < perList; ++i) {
        list += ",{}";
    }
    list += "]";
    std::string body = "[" + list;
    for (int i = 1; i < lists; ++i) {
        body += "," + list;
    }
    body += "]";
    const long before = maxResidentKb();
    bool read = false;
    for (auto _ : state) {
        Result<nlohmann::json> value = ReadFirstValue(body);
        read = value.has_value();
        benchmark::DoNotOptimize(value);
    }
    state.counters["reply_bytes"] = static_cast<double>(body.size());
    state.counters["read"] = read ? 1 : 0;
    state.counters["peak_rss_growth_kb"] = static_cast<double>(maxResidentKb() - before);
}
BENCHMARK(BM_ReadShortListsTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BlockingPost(benchmark::State& state) {
    const nlohmann::json request = requests::GetInfo();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        // Calls run strictly one after another: the next starts only when the reply is in, so the
        // rate follows from the latency of a single call.
        Result<PostResult> reply = Post(endpoints[0], "u", "p", request);
        if (!reply) {
            state.SkipWithError(reply.error().message.c_str());
            break;
        }
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["calls_per_s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    // CPU seconds become microseconds and are shared over the calls: 0.5 s for 10,000 calls is 50
    // us each.
    state.counters["cpu_us_per_call"] = (processCpuSeconds() - cpuBefore) * 1e6 / calls;
}
// The thread spends most of a call waiting, which costs no CPU time, so the rate and the number of
// iterations go by the wall clock.
BENCHMARK(BM_BlockingPost)->UseRealTime();

// One call to each of 32 nodes in flight at once, as the poller's tick does.
template <typename Transport>
void BM_EventDriven32Nodes(benchmark::State& state) {
    // One transport serves all iterations and is built before the CPU baseline, so its
    // construction is not counted.
    Transport transport;
    const nlohmann::json request = requests::GetInfo();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        std::vector<std::future<bool>> done;
        for (const std::string& endpoint : endpoints) {
            // The callback shares ownership of the promise, which therefore lives until the reply
            // arrives even though this loop has moved on.
            auto promise = std::make_shared<std::promise<bool>>();
            done.push_back(promise->get_future());
            transport.Submit(endpoint, "u", "p", request,
                             [promise](Result<PostResult> reply) { promise->set_value(reply.has_value()); });
        }
        // An iteration lasts until its slowest call has ended. After a failure the other futures
        // are still waited for, so no call of this round is left running.
        for (auto& future : done) {
            if (!future.get()) {
                state.SkipWithError("a call failed");
            }
        }
    }
    // Each iteration makes one call per node, so 100 iterations count as 3,200 calls.
    const double calls = static_cast<double>(state.iterations()) * NodeCount;
    state.counters["calls_per_s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_call"] = (processCpuSeconds() - cpuBefore) * 1e6 / calls;
}
BENCHMARK(BM_EventDriven32Nodes<MultiTransport>)->UseRealTime();
BENCHMARK(BM_EventDriven32Nodes<SocketTransport>)->UseRealTime();

// Forks the process that serves the fake nodes and learns their ports through a pipe. Returns the
// child's pid, which main has to kill and reap, or -1 on failure.
pid_t startNodes() {
    int ports[2];
    if (pipe(ports) != 0) {
        return -1;
    }
    // main calls this before the benchmarks and transports start any threads; a fork copies only
    // the calling thread, so locks held by others would stay locked in the child.
    const pid_t child = fork();
    if (child == 0) {
        bench::PinCpus(true);
        close(ports[0]);
        std::vector<std::unique_ptr<httplib::Server>> servers;
        std::vector<std::thread> threads;
        const std::string reply =
            R"({"jsonrpc":"2.0","code":2000,"message":"","result":{"HighestBlock":123456,"CurrentBlock":123455,)"
            R"("SnapshotHeight":123400,"LightNode":100000000000,"CommunityNode":1000000000000,)"
            R"("WitnessNode":10000000000000,"NameDepositMin":100000000,"BlockTime":10000000000}})";
        for (int i = 0; i < NodeCount; ++i) {
            auto server = std::make_unique<httplib::Server>();
            // A high limit keeps the servers from closing a connection after a number of requests,
            // which would add reconnects to the measurement.
            server->set_keep_alive_max_count(1000000);
            server->set_tcp_nodelay(
                true);  // as real nodes do; without it every kept-alive reply waits on a delayed ACK
            server->new_task_queue = [] { return new httplib::ThreadPool(8); };  // a thread per kept connection
            // The handler refers to `reply` in this stack frame. That holds because the child
            // stays in this block, joining the server threads, until it exits.
            server->Post("/rpc", [&reply](const httplib::Request&, httplib::Response& res) {
                res.set_content(reply, "application/json");
            });
            // The system picks a free port, which is sent to the parent at once; the order of the
            // writes gives the order of `endpoints`.
            const int port = server->bind_to_any_port("127.0.0.1");
            if (write(ports[1], &port, sizeof port) != sizeof port) {
                _exit(1);
            }
            // The thread gets the plain pointer because the unique_ptr is moved into the vector
            // next; the server itself stays where it is on the heap.
            httplib::Server* raw = server.get();
            threads.emplace_back([raw] { raw->listen_after_bind(); });
            servers.push_back(std::move(server));
        }
        for (auto& thread : threads) {
            thread.join();
        }
        // _exit skips the exit handlers and the flushing of stdio buffers that the child copied
        // from the parent.
        _exit(0);
    }
    // With its own copy of the write end closed, the parent's read reports the end of the pipe if
    // the child dies early, where it would otherwise block forever.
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

constexpr int InFlight = 4;  // the connections the transport keeps per node
constexpr auto CompareFor = std::chrono::seconds(5);

struct ClientCost {
    double calls = 0;
    double cpuSeconds = 0;
    // Gives 0 when no call was counted, which avoids a division by zero; 2 s of CPU over 40,000
    // calls is 50 us.
    double usPerCall() const { return calls > 0 ? cpuSeconds * 1e6 / calls : 0; }
};

// The socket transport against endpoints[0], a new call started as each one ends.
ClientCost socketTransportCost() {
    SocketTransport transport;
    RpcCall call{endpoints[0], "u", "p", WriteRequestBody(requests::GetInfo()).value(), {}};
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    bool failed = false;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> calls{0};
    std::function<void()> start;
    start = [&] {
        transport.Submit(call, [&](Result<PostResult> reply) {
            calls.fetch_add(1, std::memory_order_relaxed);
            if (!stop.load() && reply) {
                start();
                return;
            }
            std::lock_guard lock(mutex);
            failed = failed || !reply;
            --running;
            ended.notify_all();
        });
    };
    // A first round opens the connections; the measurement starts on them.
    std::vector<std::future<bool>> warm;
    for (int i = 0; i < InFlight; ++i) {
        auto promise = std::make_shared<std::promise<bool>>();
        warm.push_back(promise->get_future());
        transport.Submit(call, [promise](Result<PostResult> reply) { promise->set_value(reply.has_value()); });
    }
    for (auto& future : warm) {
        future.get();
    }
    const double cpuBefore = processCpuSeconds();
    running = InFlight;
    for (int i = 0; i < InFlight; ++i) {
        start();
    }
    std::this_thread::sleep_for(CompareFor);
    stop = true;
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return running == 0; });
    if (failed) {
        std::fprintf(stderr, "socket transport: a call failed\n");
    }
    return ClientCost{static_cast<double>(calls.load()), processCpuSeconds() - cpuBefore};
}

// wrk against endpoints[0] with the same request: its requests and its CPU (user and system, all threads).
ClientCost wrkCost() {
    const std::string script = "/tmp/rpc_bench_wrk_" + std::to_string(getpid()) + ".lua";
    {
        // The inner block closes the script, and so flushes it, before wrk opens it.
        std::ofstream lua(script);
        // The body sits in a Lua string with single quotes, so the double quotes of the JSON need
        // no escaping.
        lua << "wrk.method = \"POST\"\n"
            << "wrk.body = '" << WriteRequestBody(requests::GetInfo()).value() << "'\n"
            << "wrk.headers[\"user\"] = \"u\"\n"
            << "wrk.headers[\"password\"] = \"p\"\n";
    }
    const std::string output = "/tmp/rpc_bench_wrk_" + std::to_string(getpid()) + ".txt";
    const std::string seconds = std::to_string(CompareFor.count()) + "s";
    const std::string url = "http://" + endpoints[0] + "/rpc";
    // One thread and InFlight connections, with one request at a time on each, match the load of
    // the socket transport.
    std::vector<std::string> args{"wrk", "-t1", "-c" + std::to_string(InFlight), "-d" + seconds, "-s", script, url};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output to a file, from which the request count is read once it
    // has ended.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "wrk", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ClientCost cost;
    // If wrk cannot be started the cost stays at zero calls and zero CPU, and the comparison then
    // prints a ratio of 0.
    if (spawned != 0) {
        std::fprintf(stderr, "wrk: cannot start it (apt-get install wrk)\n");
        return cost;
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child, so the CPU of the fake nodes and of this process
    // stays out of it. It does include wrk's own start-up.
    wait4(pid, &status, 0, &usage);
    cost.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch match;
    // Takes the number from wrk's summary line: "12345 requests in 5.00s" gives 12345. Without
    // such a line the calls stay at 0.
    if (std::regex_search(text, match, std::regex(R"((\d+) requests in)"))) {
        cost.calls = std::stod(match[1].str());
    }
    if (text.find("Non-2xx") != std::string::npos) {
        std::fprintf(stderr, "wrk: some replies were not 200\n");
    }
    std::remove(script.c_str());
    std::remove(output.c_str());
    return cost;
}

void compareWithWrk() {
    // The two clients run one after the other, so they do not compete for the node or for the
    // client CPUs.
    const ClientCost ours = socketTransportCost();
    const ClientCost wrk = wrkCost();
    std::printf("\nclient CPU per call, %d calls in flight on %d connections to one node, %lld s each:\n", InFlight,
                InFlight, static_cast<long long>(CompareFor.count()));
    std::printf("  socket transport  %8.2f us  (%.0f calls, %.2f s CPU)\n", ours.usPerCall(), ours.calls,
                ours.cpuSeconds);
    std::printf("  wrk               %8.2f us  (%.0f calls, %.2f s CPU)\n", wrk.usPerCall(), wrk.calls, wrk.cpuSeconds);
    // Above 1 the socket transport uses more CPU per call than wrk: 60 us against 40 us prints
    // 1.50.
    std::printf("  ratio             %8.2f\n", wrk.usPerCall() > 0 ? ours.usPerCall() / wrk.usPerCall() : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    bool withWrk = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-wrk") {
            withWrk = false;
            // This flag belongs to the program and not to the benchmark library, so the later
            // arguments move down over it and argc shrinks before Initialize reads them.
            for (int j = i; j + 1 < argc; ++j) {
                argv[j] = argv[j + 1];
            }
            --argc;
            break;
        }
    }
    // The nodes come first: the benchmarks need `endpoints`, and the fork has to happen while the
    // process has one thread.
    const pid_t nodes = startNodes();
    if (nodes <= 0) {
        return 1;
    }
    // Done after the fork, so that the client threads and wrk, all started later, inherit the
    // client CPUs.
    bench::PinCpus(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (withWrk) {
        compareWithWrk();
    }
    // The child waits in its server threads and does not end by itself, so it is killed and then
    // reaped.
    kill(nodes, SIGKILL);
    waitpid(nodes, nullptr, 0);
    return 0;
}
