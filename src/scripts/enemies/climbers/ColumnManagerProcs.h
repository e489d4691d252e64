#pragma once
// The column manager (Column_Manager): an invisible object that knows the
// climbing columns of an area and their nodes (at most two a column, joined
// by a link set), keeps which nodes are occupied and by whom, and moves the
// free nodes of the hero's column above and below him.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct WOR_tdst_Network;

// ---------------------------------------------------------------- registered functions
int Column_Manager_Init();       ///< 0x0a00071e
int Column_Manager_Trk_Frame();  ///< 0x0a000722

// ---------------------------------------------------------------- procedures
/// Marks the node occupied (design flag bit 0, bit 0 of the links into it)
/// or free, and records the occupant (null when free) in its column.
void Column_Manager_fnv_SetNodeOccupied(OBJ_tdst_GameObject* manager, WOR_tdst_Network* network,
                                        OBJ_tdst_GameObject* node, int32_t occupied, OBJ_tdst_GameObject* occupant);
