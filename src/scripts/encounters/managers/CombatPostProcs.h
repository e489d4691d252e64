#pragma once
// The combat post (model Combat_Post, AI model key 0x08002881): a placed
// object that tells a moving fighter where to go next. A free area (kind 2)
// sends it to a point on a circle around the post kept at least 2.5 from a
// target position; a network post sends it to the next post of its network.

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Row 336: order 64, no messages, the radius or the link set.
int Combat_Post_trk_Init();
/// Row 337 (one body with row 426 of another model): design flag 0x4000.
int Combat_Post_trk_AtRest();

/// Free areas: a point on the post's circle, at the radius (shortened by the
/// navigation grid), farthest from the target among the first improvements.
void Combat_Post_fnv_ChooseAreaPoint(OBJ_tdst_GameObject* post, MATH_tdst_Vector* out,
                                     const MATH_tdst_Vector& target);
/// Network posts: the post after the given one in its network (null for a
/// null actor or post, a post without network or root, or none found).
void Combat_Post_fno_GetNextPost(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* actor,
                                 OBJ_tdst_GameObject* post);
