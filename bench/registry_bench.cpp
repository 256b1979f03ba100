// Reading the configuration file: the whole load of a registry of N peers (structure check, decode, address
// and text checks, twin addresses) beside the structure check alone, and parsing one endpoint.
//   cmake --build build --target registry_bench && ./build/bench/registry_bench
#include <benchmark/benchmark.h>

#include <string>

#include "core/registry.h"
#include "core/utils/endpoint.h"
#include "core/yaml_structure.h"

namespace {

using namespace stakeboard;

// Builds the registry in memory and encodes it, so the benchmarks read text in the encoder's own
// format, with no file on disk.
std::string fileOf(int peers) {
    NodeManagement registry;
    registry.PeerGroup.push_back(std::make_shared<Group>(Group{"默认分组", true}));
    for (int i = 0; i < peers; ++i) {
        auto peer = std::make_shared<Peer>();
        peer->Group = "默认分组";
        peer->Name = "节点-" + std::to_string(i);
        peer->Endpoint = "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                         std::to_string(i % 256) + ":28011";
        peer->RpcUser = "vorn";
        peer->RpcPwd = "password-" + std::to_string(i);
        registry.PeerList.push_back(peer);
    }
    return *EncodeNodeManagement(registry);
}

void BM_DecodeNodeManagement(benchmark::State& state) {
    // Made once before the timed loop, so encoding is not part of the figure.
    const std::string text = fileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Result<NodeManagement> loaded = DecodeNodeManagement(text);
        // A failed decode ends the run with its message, so a refused text never counts as a fast
        // load.
        if (!loaded) {
            state.SkipWithError(loaded.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DecodeNodeManagement)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CheckYamlStructure(benchmark::State& state) {
    const std::string text = fileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckYamlStructure(text, MaxConfigNodes));
    }
}
// The same sizes as the full decode, so subtracting the two times leaves roughly the cost of
// everything after the structure check.
BENCHMARK(BM_CheckYamlStructure)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ParseEndpoint(benchmark::State& state) {
    for (auto _ : state) {
        // Octets padded to three digits give the longest dotted form, 15 characters before the
        // port.
        benchmark::DoNotOptimize(utils::ParseEndpoint("127.000.000.010:28011"));
    }
}
BENCHMARK(BM_ParseEndpoint);

}  // namespace

BENCHMARK_MAIN();
