// The configuration file (configure.yaml) as the console loads it: whatever the text, a loaded registry is whole
// (the default group, every peer keyed by its endpoint, no two peers at one address, every endpoint an address,
// no control character in any text, credentials the file keeps byte for byte) and saves to a file that loads
// back to the same registry. A text over the size cap or the node bound, or one with an anchor or alias, is
// never loaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/registry.h"
#include "core/yaml_structure.h"
#include "core/utils/endpoint.h"
#include "core/utils/stored_text.h"
#include "core/utils/text.h"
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
    std::unordered_map<std::string, const Peer*> addresses;
    for (const auto& peer : registry.PeerList) {
        FUZZ_CHECK(peer != nullptr && peer->PeerData != nullptr, what);
        FUZZ_CHECK(peer->Index == peer->Endpoint, what);
        const Result<utils::Endpoint> endpoint = utils::ParseEndpoint(peer->Endpoint);
        FUZZ_CHECK(endpoint.has_value(), "every loaded endpoint is an address and a port");
        FUZZ_CHECK(addresses.emplace(endpoint->Canonical(), peer.get()).second, "no two peers at one address");
        for (const std::string* text : {&peer->Group, &peer->Name, &peer->Endpoint, &peer->RpcUser, &peer->RpcPwd}) {
            FUZZ_CHECK(!utils::HasControlChar(*text), "no control character in a loaded text");
        }
        FUZZ_CHECK(utils::IsStorableText(peer->RpcUser) && utils::IsStorableText(peer->RpcPwd),
                   "credentials load only when the file keeps them byte for byte");
    }
    FUZZ_CHECK(registry.PeerMap.size() == registry.PeerList.size(), what);
    for (const auto& peer : registry.PeerList) {
        const auto found = registry.PeerMap.find(peer->Index);
        FUZZ_CHECK(found != registry.PeerMap.end() && found->second == peer, "every peer under its own key");
    }
    FUZZ_CHECK(registry.AllNetwork != nullptr && registry.AllNetwork->L1 != nullptr, what);
    for (const auto& group : registry.PeerGroup) {
        FUZZ_CHECK(!utils::HasControlChar(group->Name), "no control character in a group name");
    }
    const std::string& statistics = registry.AllNetwork->L1->Endpoint;
    FUZZ_CHECK(statistics.empty() || utils::ParseEndpoint(statistics).has_value(),
               "the statistics endpoint is an address");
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

// Text the writer keeps as it is: well-formed UTF-8 (no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing past U+10FFFF) without Unicode noncharacters (U+FDD0 to U+FDEF and the last
// two code points of every plane), which YAML does not allow in a file and yaml-cpp writes as U+FFFD.
bool wellFormed(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            code = byte & 0x1Fu;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            code = byte & 0x0Fu;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            code = byte & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) {
            return false;
        }
        i += length;
    }
    return true;
}

bool allTextWellFormed(const NodeManagement& registry) {
    bool wellFormedAll = wellFormed(registry.AllNetwork->L1->Endpoint);
    for (const auto& group : registry.PeerGroup) {
        wellFormedAll = wellFormedAll && wellFormed(group->Name);
    }
    for (const auto& peer : registry.PeerList) {
        for (const std::string* text : {&peer->Group, &peer->Name, &peer->Endpoint, &peer->RpcUser, &peer->RpcPwd}) {
            wellFormedAll = wellFormedAll && wellFormed(*text);
        }
    }
    return wellFormedAll;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Result<NodeManagement> loaded = DecodeNodeManagement(text);
    FUZZ_CHECK(!loaded || text.size() <= MaxConfigBytes, "a text over the cap is never loaded");
    // The node bound, at sizes a fuzzer reaches: a text within a bound is within every larger one, and one
    // refused for its nodes is refused for them under every smaller bound.
    const Status within16 = CheckYamlStructure(text, 16);
    const Status within64 = CheckYamlStructure(text, 64);
    FUZZ_CHECK(!within16 || within64, "a text within 16 nodes is within 64");
    if (!within64 && within64.error().message.ends_with("YAML 节点超过 64 个")) {
        FUZZ_CHECK(!within16 && within16.error().message.ends_with("YAML 节点超过 16 个"),
                   "a text over 64 nodes is over 16");
    }
    FUZZ_CHECK(!loaded || CheckYamlStructure(text, MaxConfigNodes), "a loaded text is within the node bound");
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
    if (allTextWellFormed(*loaded)) {
        FUZZ_CHECK(sameStored(*loaded, *reloaded), "saving and loading keeps every group, peer and endpoint");
        return 0;
    }
    // Names are repaired as they are read and credentials that are not kept are refused, so this is a safety
    // net only: a file whose text the writer cannot keep is repaired by the first save and stable from then on.
    const Result<std::string> resaved = EncodeNodeManagement(*reloaded);
    FUZZ_CHECK(resaved.has_value() && *resaved == *saved, "a repaired file saves as it was loaded");
    return 0;
}
