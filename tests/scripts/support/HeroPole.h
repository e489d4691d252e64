#pragma once
// A pole the kit hero can hang on: a thin box carrying a vertical line
// event (flag 0x20) 4 m tall, the functions and actions his pole grab needs
// of his model, and his grab itself (behaviour state 9 while he hangs).

#include <cstdint>

#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/CollisionWriter.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

namespace herotest
{
/// Before Load: the pole standing at the position.
inline void AddPole(HeroWorld& w, MATH_tdst_Vector at)
{
    HeroWorld::RoomBox pole{at, {-0.05f, -0.05f, 0, 0.05f, 0.05f, 4}};
    contentkit::LineEventElement e;
    e.flags = 0x20;
    e.p0 = {0, 0, 4}, e.p1 = {0, 0, 0};
    e.size = 0.2f;
    pole.lineEvents = {e};
    w.room.push_back(pole);
    for (uint32_t k : {0xbb000024u, 0xbb000014u, 0xbb000016u}) w.model.functionKeys.push_back(k);
    for (uint16_t n : {226, 248, 251, 263}) w.model.actions.push_back({n, 30});
}

/// The hero put at the grip facing along the sight, then his pole grab;
/// answers whether he took the pole.
inline bool GrabPole(HeroWorld& w, MATH_tdst_Vector grip, MATH_tdst_Vector sight)
{
    AI_EvalFunc_OBJSetPos_C(w.hero, &grip);
    AI_EvalFunc_OBJSetSight_C(w.hero, &sight);
    int32_t grabbed = 0;
    Kaelor_fn_CheckPoleGrab(w.hero, &grabbed, -2);
    return grabbed == 1;
}
}  // namespace herotest
