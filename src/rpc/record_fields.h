#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rpc/post_result.h"
#include "rpc/records.h"

// The field tables of the records a reply is read into, and the lookup of a member key in them, shared by the
// readers of rpc/decode.cpp (the tree and the SAX reader) and rpc/status_reply_reader.cpp (simdjson), so that
// all of them name the same fields the same way. Pure data and functions: any thread.
namespace stakeboard::rpc::fields {

template <typename R>
using Member = std::variant<uint64_t R::*, int64_t R::*, double R::*, std::string R::*, std::vector<std::string> R::*,
                            std::vector<Vout> R::*>;

template <typename R>
struct Field {
    std::string_view key;
    Member<R> member;
};

// The longest field key of any record, with room to spare; a longer member key names no field.
inline constexpr size_t MaxFieldKey = 32;

// `key` folded to ASCII lower case into `out`, or nothing when it is longer than any field key.
inline std::optional<std::string_view> foldKey(std::string_view key, std::array<char, MaxFieldKey>& out) {
    if (key.size() > out.size()) {
        return std::nullopt;
    }
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return std::string_view(out.data(), key.size());
}

// A record's field keys folded to lower case and sorted, for a lookup by the member key folded once. Built in
// place and never copied: `sorted` views its own `keys`.
template <size_t N>
struct FoldedFields {
    template <typename R>
    explicit FoldedFields(const std::array<Field<R>, N>& fields) : source(&fields) {
        std::array<std::string_view, N> views{};
        std::array<size_t, N> order{};
        for (size_t i = 0; i < N; ++i) {
            views[i] = *foldKey(fields[i].key, keys[i]);
            order[i] = i;
        }
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return views[a] < views[b]; });
        for (size_t i = 0; i < N; ++i) {
            sorted[i] = views[order[i]];
            field[i] = order[i];
        }
    }
    FoldedFields(const FoldedFields&) = delete;
    FoldedFields& operator=(const FoldedFields&) = delete;

    const void* source = nullptr;  // the field table it was built from
    std::array<std::array<char, MaxFieldKey>, N> keys{};
    std::array<std::string_view, N> sorted{};  // views into `keys`
    std::array<size_t, N> field{};             // the field of sorted[i]
};

// The folded table of `fields`, built once. Each record type has one field table.
template <typename R, size_t N>
const FoldedFields<N>& foldedFields(const std::array<Field<R>, N>& fields) {
    static const FoldedFields<N> table(fields);
    assert(table.source == &fields);
    return table;
}

// The field `key` names (ASCII case aside), if any: the key is folded once and looked up in the sorted
// table, so a member costs the same whatever its spelling and however many spellings a record holds.
template <typename R, size_t N>
std::optional<size_t> fieldNamed(const std::array<Field<R>, N>& fields, std::string_view key) {
    std::array<char, MaxFieldKey> buffer;
    const std::optional<std::string_view> folded = foldKey(key, buffer);
    if (!folded) {
        return std::nullopt;
    }
    const FoldedFields<N>& table = foldedFields(fields);
    const auto found = std::lower_bound(table.sorted.begin(), table.sorted.end(), *folded);
    if (found == table.sorted.end() || *found != *folded) {
        return std::nullopt;
    }
    return table.field[static_cast<size_t>(found - table.sorted.begin())];
}

inline constexpr std::array<Field<PostResult>, 3> envelopeFields{{
    {"jsonrpc", &PostResult::Jsonrpc},
    {"code", &PostResult::Code},
    {"message", &PostResult::Message},
}};

inline constexpr std::array<Field<RespGetInfo>, 15> getInfoFields{{
    {"balance", &RespGetInfo::Balance},
    {"BalanceFrozen", &RespGetInfo::BalanceFrozen},
    {"BalanceLockup", &RespGetInfo::BalanceLockup},
    {"group", &RespGetInfo::Group},
    {"StartingBlock", &RespGetInfo::StartingBlock},
    {"StartBlockTime", &RespGetInfo::StartBlockTime},
    {"HighestBlock", &RespGetInfo::HighestBlock},
    {"CurrentBlock", &RespGetInfo::CurrentBlock},
    {"PulledStates", &RespGetInfo::PulledStates},
    {"SnapshotHeight", &RespGetInfo::SnapshotHeight},
    {"LightNode", &RespGetInfo::LightNode},
    {"CommunityNode", &RespGetInfo::CommunityNode},
    {"WitnessNode", &RespGetInfo::WitnessNode},
    {"NameDepositMin", &RespGetInfo::NameDepositMin},
    {"BlockTime", &RespGetInfo::BlockTime},
}};

inline constexpr std::array<Field<RespListAccounts>, 8> listAccountsFields{{
    {"Index", &RespListAccounts::Index},
    {"Name", &RespListAccounts::Name},
    {"AddrCoin", &RespListAccounts::AddrCoin},
    {"Value", &RespListAccounts::Value},
    {"ValueFrozen", &RespListAccounts::ValueFrozen},
    {"ValueLockup", &RespListAccounts::ValueLockup},
    {"Type", &RespListAccounts::Type},
    {"MainAddrCoin", &RespListAccounts::MainAddrCoin},
}};

}  // namespace stakeboard::rpc::fields
