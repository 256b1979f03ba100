#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/records.h"

namespace stakeboard::ui {

// The role of an address, as the node reports it with the address ("type"). Codes the node may add later
// count as None: no panel lets them do what a role grants. The window decides an address's role once, from
// its code, where the models read it; everything past the models switches over this enum, without a
// `default:`, so that the compiler names a switch that misses a role.
enum class Role {
    None = 0,
    Witness = 1,
    Community = 2,
    Light = 3,
    Ordinary = 4,
};

// The role of a node's code: the only place a raw code is read.
constexpr Role RoleFromCode(int64_t code) {
    switch (code) {
    case 1:
        return Role::Witness;
    case 2:
        return Role::Community;
    case 3:
        return Role::Light;
    case 4:
        return Role::Ordinary;
    default:
        return Role::None;
    }
}

// The roles a node's card counts, in the order it lists them.
inline constexpr std::array<Role, 3> CountedRoles{Role::Witness, Role::Community, Role::Light};

// How many addresses hold each counted role, in the order of CountedRoles.
using RoleCounts = std::array<int, 3>;

// The place of `role` in CountedRoles; none for a role the card does not count.
constexpr std::optional<size_t> CountedPlace(Role role) {
    switch (role) {
    case Role::Witness:
        return 0;
    case Role::Community:
        return 1;
    case Role::Light:
        return 2;
    case Role::None:
    case Role::Ordinary:
        return std::nullopt;
    }
    return std::nullopt;
}

// How many of `addresses` hold each counted role.
inline RoleCounts CountRoles(const std::vector<std::shared_ptr<AddressInfo>>& addresses) {
    RoleCounts counts{};
    for (const auto& address : addresses) {
        if (!address) {
            continue;
        }
        if (const std::optional<size_t> place = CountedPlace(RoleFromCode(address->PeerType))) {
            ++counts[*place];
        }
    }
    return counts;
}

}  // namespace stakeboard::ui
