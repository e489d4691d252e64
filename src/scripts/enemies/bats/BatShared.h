#pragma once
// What the bat's two files share: its track keys and the steps both use.

#include <cstdint>

#include "scripts/enemies/bats/BatsCommon.h"

struct WOR_tdst_Network;

namespace enemy::bats
{
constexpr uint32_t kDiveKey = 0x6c000098u, kCinematicKey = 0x6c00009au, kApproachKey = 0x6c00009bu,
                   kVanishAtEndKey = 0x6c00009cu, kFallingKey = 0x6c00009du, kFreeFlightKey = 0x6c00009eu,
                   kHoverKey = 0x6c00009fu, kRouteKey = 0x6c0000a0u, kSwarmKey = 0x6c0000a1u,
                   kHangingKey = 0x6c0000a2u, kDestroyKey = 0x6c0000a3u, kMessagesKey = 0x6c0000a7u;

/// The object's first link set (null for none).
WOR_tdst_Network* FirstLinkSetOf(OBJ_tdst_GameObject* node);
/// The node after o_Node on k_LinkSet (criterion 1); null, reported, when
/// the bat has no network.
OBJ_tdst_GameObject* NextNode(OBJ_tdst_GameObject* self, const bat::Vars& v);
/// The bat leaves its owner's flock.
void LeaveFlock(OBJ_tdst_GameObject* self, const bat::Vars& v);
}  // namespace enemy::bats
