// The search for a free direction of motion around a move: seventeen
// candidate directions cast in turn with the visual caster.

#include <cmath>

#include "collision/COLray.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/MATHs/MATHmatrix.h"

namespace
{
typedef MATH_tdst_Vector V;

// Slots 0 to 7 hold the move and its turns, 8 to 15 the same for the flattened move, and 16 a
// sideways one; within a pass the lowest usable slot wins.
constexpr uint32_t kCandidates = 17;
// Radians in order of preference: 45, 90 and 135 degrees to either side, then straight back.
constexpr float kTurns[7] = {0.7853982f, -0.7853982f, 1.5707964f, -1.5707964f, 2.3561945f, -2.3561945f, 3.1415927f};
constexpr float kSideTurn = 1.4707963f;

/// v turned about axis by angle: the part along the axis is kept, the rest
/// turned in the plane normal to it.
V RotateAboutAxis(const V& v, V axis, float angle)
{
    // For a null axis the test on aa avoids a division by 0, and v is merely scaled by the cosine.
    const float aa = MATH_f_DotProduct(&axis, &axis);
    V p;
    MATH_ScaleVector(&p, &axis, aa > 0.0f ? MATH_f_DotProduct(&v, &axis) / aa : 0.0f);
    V r;
    MATH_SubVector(&r, &v, &p);
    MATH_NormalizeVectorOrZero(&axis, &axis);
    V side;
    MATH_CrossProduct(&side, &axis, &r);
    const float c = std::cos(angle), s = std::sin(angle);
    return V{p.x + r.x * c + side.x * s, p.y + r.y * c + side.y * s, p.z + r.z * c + side.z * s};
}

float Snap(float f)
{
    // Rounds to the nearest tenth: 0.7071 becomes 0.7, and a component under 0.05 becomes 0.
    return std::nearbyint(f * 10.0f) * 0.1f;
}

V Snapped(const V& v)
{
    return V{Snap(v.x), Snap(v.y), Snap(v.z)};
}

void Candidates(const V& d, V out[kCandidates])
{
    const V up{0.0f, 0.0f, 1.0f};
    const V flat{d.x, d.y, 0.0f};
    out[0] = d;
    out[8] = flat;
    for (uint32_t i = 0; i < 7; ++i)
    {
        out[1 + i] = RotateAboutAxis(d, up, kTurns[i]);
        out[9 + i] = RotateAboutAxis(flat, up, kTurns[i]);
    }
    out[16] = RotateAboutAxis(V{1.0f, 0.0f, 0.0f}, d, kSideTurn);
}

bool Hits(WOR_tdst_World* world, OBJ_tdst_GameObject* caster, const V* from, const V* direction, float length,
          const COL_tdst_RayFilter* filter, bool skipPassed)
{
    return COL_RayCastVisuals(world, caster, from, direction, length, filter, nullptr, skipPassed) != nullptr;
}
}  // namespace

// The first pass returns the first candidate whose ray is clear and whose end the caster can see,
// with the Side flag cleared. Failing that, the second pass takes the first one with a clear ray
// and sets both flags. The flags, not the returned vector, tell whether a direction was found.
MATH_tdst_Vector COL_FindFreeDirection(WOR_tdst_World* world, OBJ_tdst_GameObject* caster, const V* origin,
                                       const V* move, const COL_tdst_RayFilter* filter, bool skipPassed,
                                       uint32_t* flags)
{
    const uint32_t both = COL_Cul_FreeDirectionFound | COL_Cul_FreeDirectionSide;
    const float length = MATH_f_NormVector(move);
    V result{0.0f, 0.0f, 0.0f};
    if (!(length > 0.0f))
    {
        *flags &= ~both;
        return result;
    }
    V d;
    MATH_ScaleVector(&d, move, 1.0f / length);
    V c[kCandidates];
    Candidates(d, c);
    const V from = Snapped(*origin);
    bool free[kCandidates] = {};
    for (uint32_t i = 0; i < kCandidates; ++i)
    {
        MATH_NormalizeVectorOrZero(&c[i], &c[i]);
        // Taken before the snapping, so a first-pass result keeps the length of the move.
        MATH_ScaleVector(&result, &c[i], length);
        c[i] = Snapped(c[i]);
        // A vertical move has no horizontal part: those candidates are null.
        free[i] = MATH_f_SqrNormVector(&c[i]) > 0.0f && !Hits(world, caster, &from, &c[i], length, filter, skipPassed);
        // Without a caster the first pass never returns, and a clear candidate is left to the
        // second pass.
        if (!free[i] || !caster) continue;
        // The end must also be in sight of the caster itself.
        V end, toEnd;
        MATH_AddVector(&end, &from, &result);
        MATH_SubVector(&toEnd, &end, &OBJ_pst_GetAbsoluteMatrix(caster)->T);
        const float distance = MATH_f_NormVector(&toEnd);
        MATH_NormalizeVectorOrZero(&toEnd, &toEnd);
        // An end that coincides with the caster's position counts as seen and needs no cast.
        if (distance > 0.0f &&
            Hits(world, caster, &OBJ_pst_GetAbsoluteMatrix(caster)->T, &toEnd, distance, filter, skipPassed))
            continue;
        *flags = (*flags | COL_Cul_FreeDirectionFound) & ~COL_Cul_FreeDirectionSide;
        return result;
    }
    for (uint32_t i = 0; i < kCandidates; ++i)
        if (free[i])
        {
            // c[i] is already snapped here, so the length can differ a little from the move's:
            // components 0.7 and 0.7 give about 0.99 of it.
            MATH_ScaleVector(&result, &c[i], length);
            *flags |= both;
            return result;
        }
    *flags &= ~both;
    return result;
}
