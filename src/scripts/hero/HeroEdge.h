#pragma once
// Inside the hero folder: the edge procedures' answers as conditions, for
// the behaviours that try them in turn.

#include <cstdint>

#include "scripts/hero/HeroProcs.h"

namespace hero
{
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
