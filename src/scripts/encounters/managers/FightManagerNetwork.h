#pragma once
// Navigation over a network's nodes and a line probe over the navigation
// grid, for the enemies and the combat posts.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// The node after the current one in the network of the root: with a fixed
/// route the target of link 0; else link 0's target when that link is
/// walked (flag 1) and loops (flag 4), the current node when it is walked
/// and does not loop, a random link's target otherwise. A root whose query
/// mode is 2 refuses: out = the current node.
void Network_fno_NextNode(OBJ_tdst_GameObject* root, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* node);
/// The node after a walker's node in the network that node belongs to, through
/// the network's root; reports under the given name and gives null for a
/// missing walker or node, a node outside any network or a network without
/// a root.
void Network_fno_NextNodeOfWalker(const char* reporter, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* walker,
                                  OBJ_tdst_GameObject* node);
/// In query mode 0 the flags of the link from one node to the other; else 0.
void Network_fni_GetLinkFlags(OBJ_tdst_GameObject* root, int32_t* out, OBJ_tdst_GameObject* from,
                              OBJ_tdst_GameObject* to);
/// The last point on the grid, in steps of 0.75 from 1.5 on, from one point
/// towards the other before a cell off the grid, with the wall bit or both
/// bits 0x18; the from point when the first step is blocked. Equal points
/// probe towards the target moved by (5, 5, 0).
void Combat_Post_fnv_ProbeLine(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out, int32_t, int32_t,
                               const MATH_tdst_Vector& from, const MATH_tdst_Vector& to);
