#pragma once
// Inside the hero folder: the edge procedures' answers as conditions, for
// the behaviours that try them in turn.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "scripts/hero/HeroProcs.h"

namespace hero
{
/// The point of segment a-b nearest p, kept margin from both ends (the
/// middle of a shorter segment).
inline MATH_tdst_Vector NearestKept(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, const MATH_tdst_Vector& p,
                                    float margin)
{
    const MATH_tdst_Vector d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 2.0f * margin)) return {a.x + 0.5f * d.x, a.y + 0.5f * d.y, a.z + 0.5f * d.z};
    const float along = (p.x - a.x) * d.x + (p.y - a.y) * d.y + (p.z - a.z) * d.z;
    const float t = std::clamp(along / (length * length), margin / length, 1.0f - margin / length);
    return {a.x + t * d.x, a.y + t * d.y, a.z + t * d.z};
}
/// Kaelor_fnb_StartEdgeWalk's answer.
inline bool StartsEdgeWalk(OBJ_tdst_GameObject* hero)
{
    int32_t out = 0;
    Kaelor_fnb_StartEdgeWalk(hero, &out);
    return out != 0;
}
/// Kaelor_fn_CheckEdge's answer.
inline bool ChecksEdge(OBJ_tdst_GameObject* hero, int32_t jump)
{
    int32_t out = 0;
    Kaelor_fn_CheckEdge(hero, &out, jump);
    return out != 0;
}
/// Kaelor_fn_CheckLedgeClimb's answer.
inline bool ClimbsLedge(OBJ_tdst_GameObject* hero, int32_t flags)
{
    int32_t out = 0;
    Kaelor_fn_CheckLedgeClimb(hero, &out, flags);
    return out != 0;
}
/// Kaelor_fn_CheckLedgeGrab's answer.
inline bool CatchesInAir(OBJ_tdst_GameObject* hero)
{
    int32_t out = 0;
    Kaelor_fn_CheckLedgeGrab(hero, &out);
    return out != 0;
}
}  // namespace hero
