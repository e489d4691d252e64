#pragma once
// The companion placement tool (model `Companion_Placement_Tool`): while
// enabled, input actions put the companion at one of nine configured places
// and start what she does from there (a walk to a second object, or the
// use of one of four objects). It keeps the hero and four level objects
// inactive, moves the hero object onto the companion every run and sends
// the hero message 2.

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
constexpr int32_t kPlacementPlaces = 9;
/// The variable buffer of model `Companion_Placement_Tool`.
struct PlacementToolVars
{
    uint32_t pad_0;
    uint32_t o_Interact3, o_Interact4, o_Interact5, o_Interact6;  ///< objects used at selections 3 to 6
    int32_t b_Enabled;
    int32_t i_Selection;  ///< 0 to 8
    uint32_t pad_28;
    struct Place
    {
        uint32_t o_Place;  ///< teleport destination
        uint32_t o_Next;   ///< walk destination (not used at selections 3 to 6)
    } ao_Place[kPlacementPlaces];
    uint32_t o_Hero, o_Companion;
};
static_assert(offsetof(PlacementToolVars, o_Interact3) == 4);
static_assert(offsetof(PlacementToolVars, o_Interact6) == 16);
static_assert(offsetof(PlacementToolVars, b_Enabled) == 20);
static_assert(offsetof(PlacementToolVars, i_Selection) == 24);
static_assert(offsetof(PlacementToolVars, ao_Place) == 32);
static_assert(offsetof(PlacementToolVars, ao_Place) + 8 * 8 + 4 == 100);
static_assert(offsetof(PlacementToolVars, o_Hero) == 104);
static_assert(offsetof(PlacementToolVars, o_Companion) == 108);
static_assert(sizeof(PlacementToolVars) == 112);

constexpr uint32_t kPlacementUpdateKey = 0x64001db5u, kPlacementInitKey = 0x64001db8u;
/// The level objects kept inactive while the tool is enabled.
constexpr uint32_t kPlacementInactive[4] = {0x130033fdu, 0x057cc800u, 0x3f000e2fu, 0x2e010f40u};
}  // namespace lvl

int Companion_Placement_Tool_Update();
int Companion_Placement_Tool_Init();

/// The companion released, reset, teleported to place i and turned along +x.
void Companion_Placement_Tool_fnv_Place(OBJ_tdst_GameObject* tool, int32_t selection);
/// Place i, then the use of the selection's object (3 to 6) or the walk to
/// its next object.
void Companion_Placement_Tool_fnv_Select(OBJ_tdst_GameObject* tool, int32_t selection);
