// The configuration file (configure.yaml) as the console loads it: whatever the text, a loaded registry is whole
// (the default group, every peer keyed by its endpoint) and saves to a file that loads back to the same registry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/registry.h"
#include "fuzz_check.h"

namespace {

using namespace stakeboard;

void checkWhole(const NodeManagement& registry, const char* what) {
    bool hasDefault = false;
    for (const auto& group : registry.PeerGroup) {
        FUZZ_CHECK(group != nullptr, what);
        hasDefault = hasDefault || group->Name == DefaultGroupName;
    }
    FUZZ_CHECK(hasDefault, what);
    std::unordered_map<std::string, const Peer*> last;
    for (const auto& peer : registry.PeerList) {
        FUZZ_CHECK(peer != nullptr && peer->PeerData != nullptr, what);
        FUZZ_CHECK(peer->Index == peer->Endpoint, what);
        last[peer->Endpoint] = peer.get();
    }
    FUZZ_CHECK(registry.PeerMap.size() == last.size(), what);
    for (const auto& [endpoint, peer] : last) {
        const auto found = registry.PeerMap.find(endpoint);
        FUZZ_CHECK(found != registry.PeerMap.end() && found->second.get() == peer, "a later twin wins the key");
    }
    FUZZ_CHECK(registry.AllNetwork != nullptr && registry.AllNetwork->L1 != nullptr, what);
}

bool sameStored(const NodeManagement& a, const NodeManagement& b) {
    if (a.PeerGroup.size() != b.PeerGroup.size() || a.PeerList.size() != b.PeerList.size() ||
        a.AllNetwork->L1->Endpoint != b.AllNetwork->L1->Endpoint) {
        return false;
    }
    for (size_t i = 0; i < a.PeerGroup.size(); ++i) {
        if (a.PeerGroup[i]->Name != b.PeerGroup[i]->Name || a.PeerGroup[i]->Show != b.PeerGroup[i]->Show) {
            return false;
        }
    }
    for (size_t i = 0; i < a.PeerList.size(); ++i) {
        const Peer& p = *a.PeerList[i];
        const Peer& q = *b.PeerList[i];
        if (p.Group != q.Group || p.Name != q.Name || p.Endpoint != q.Endpoint || p.RpcUser != q.RpcUser ||
            p.RpcPwd != q.RpcPwd) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Result<NodeManagement> loaded = DecodeNodeManagement(text);
    if (!loaded) {
        FUZZ_CHECK(!loaded.error().message.empty(), "a refused file says why");
        return 0;
    }
    checkWhole(*loaded, "a loaded registry is whole");

    const Result<std::string> saved = EncodeNodeManagement(*loaded);
    FUZZ_CHECK(saved.has_value(), "a loaded registry can be saved");
    const Result<NodeManagement> reloaded = DecodeNodeManagement(*saved);
    FUZZ_CHECK(reloaded.has_value(), "a saved file loads");
    checkWhole(*reloaded, "a reloaded registry is whole");
    FUZZ_CHECK(sameStored(*loaded, *reloaded), "saving and loading keeps every group, peer and endpoint");
    return 0;
}
