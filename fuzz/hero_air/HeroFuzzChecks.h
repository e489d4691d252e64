#pragma once
// What the hero's kit-world fuzz targets (air, input) share: the finding's
// report, the check that the hero's placement and speed stay finite, and
// places near the origin read from the input.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/support/HeroWorld.h"

namespace herofuzz
{
[[noreturn]] inline void Fail(const char* what, double value)
{
    std::fprintf(stderr, "==FUZZ== %s (%g)\n", what, value);
    std::abort();
}

inline void CheckFinite(const char* what, const MATH_tdst_Vector& v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) Fail(what, v.x);
}

/// The hero's position, sight, up and speed are finite.
inline void CheckBody(const herotest::HeroWorld& w)
{
    MATH_tdst_Vector p, s, u;
    AI_EvalFunc_OBJGetPos_C(w.hero, &p);
    AI_EvalFunc_OBJGetSight_C(w.hero, &s);
    AI_EvalFunc_OBJGetUp_C(w.hero, &u);
    CheckFinite("the hero's position is not finite", p);
    CheckFinite("the hero's sight is not finite", s);
    CheckFinite("the hero's up is not finite", u);
    CheckFinite("the hero's speed is not finite", AI_EvalFunc_DYNGetSpeed_C(w.hero));
}

/// Within 4 m of the origin, in quarter-metre steps.
inline float Near(FuzzReader& in)
{
    return float(int8_t(in.Byte()) % 17) * 0.25f;
}
}  // namespace herofuzz
