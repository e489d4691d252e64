// The registry's searches over its object list: the best object of a type
// for an actor (nearest among those passing the selected tests) and the
// breakables a striking segment reaches.

#include "scripts/objects/IOManagerProcs.h"

#include <array>
#include <cstring>

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/objects/BreakableProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOinternal.h"

using namespace objects::io;

namespace
{
constexpr int32_t kBreakable = 10;
constexpr float kBreakReach = 1.2f;

struct BestTests
{
    int32_t flags;
    MATH_tdst_Vector position, direction;
    float maxDistance, minFacing, lowest, highest;
};

bool Passes(const BestTests& t, const MATH_tdst_Vector& p)
{
    if (!Finite(p)) return false;
    if ((t.flags & objects::kTestHeight) && (p.z < t.lowest || p.z > t.highest)) return false;
    if ((t.flags & objects::kTestDistance) && MATH_f_Distance(&t.position, &p) > t.maxDistance) return false;
    if (t.flags & objects::kTestFacing)
    {
        MATH_tdst_Vector to;
        MATH_SubVector(&to, &p, &t.position);
        const float length = MATH_f_NormVector(&to);
        const float dot = length > 0.0f ? MATH_f_DotProduct(&t.direction, &to) / length : 0.0f;
        if (dot < t.minFacing) return false;
    }
    return true;
}

/// The point of the segment a-b nearest to p.
MATH_tdst_Vector NearestOnSegment(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, const MATH_tdst_Vector& p)
{
    MATH_tdst_Vector ab, ap;
    MATH_SubVector(&ab, &b, &a);
    MATH_SubVector(&ap, &p, &a);
    const float len2 = MATH_f_SqrNormVector(&ab);
    float t = len2 > 0.0f ? MATH_f_DotProduct(&ap, &ab) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return {a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t};
}
}  // namespace

OBJ_tdst_GameObject* IO_Manager_fno_FindBestObject(OBJ_tdst_GameObject* manager, int32_t flags, int32_t type,
                                                   const MATH_tdst_Vector& position,
                                                   const MATH_tdst_Vector& direction, float maxDistance,
                                                   float minFacing, float lowest, float highest)
{
    static constexpr const char* kName = "IO_Manager_fno_FindBestObject";
    Manager m(manager, kName);
    if (!m) return nullptr;
    if ((flags & objects::kTestHeight) && !(lowest < highest))
        enemy::Report(kName, "Invalid Z Axis Min / Max. The Min is smaller than the Max");
    if ((flags & objects::kTestDistance) && !(maxDistance > 0.0f)) enemy::Report(kName, "No Max Length to use");
    if (flags & objects::kTestFacing)
    {
        const MATH_tdst_Vector zero{0, 0, 0};
        if (AI2C_VectorsEqual(&direction, &zero)) enemy::Report(kName, "Invalid Sight");
        if (AI2C_VectorsEqual(&position, &zero)) enemy::Report(kName, "Invalid Position");
    }
    if (!Finite(position) || !Finite(direction)) return nullptr;

    const BestTests tests{flags, position, direction, maxDistance, minFacing, lowest, highest};
    std::array<uint32_t, objects::kMaxCandidates> candidates{};
    int32_t found = 0;
    Vars& v = m.V();
    const int32_t n = v.Get(mi_ObjectCount);
    // Both lists read in place (the manager's layout was checked: each
    // holds kMaxObjects elements after its dimension word); the type first,
    // a plain word, the object a handle to resolve only for the objects of
    // the type.
    const uint8_t* types = AI_InstanceOfObject(manager)->puc_Variables + mai_IOTypes.offset + 4;
    const uint8_t* refs = v.First(mao_Objects);
    for (int32_t i = 0; i < n && i < kMaxObjects && found < objects::kMaxCandidates; ++i)
    {
        int32_t listed;
        std::memcpy(&listed, types + 4 * size_t(i), 4);
        if (listed != type) continue;
        uint32_t ref;
        std::memcpy(&ref, refs + 4 * size_t(i), 4);
        OBJ_tdst_GameObject* object = Named(ref);
        if (object && Passes(tests, enemy::PosOf(object))) candidates[size_t(found++)] = ref;
    }
    const int32_t best = AI_EvalFunc_ARRGetNearestObject_C(candidates.data(), found, &position);
    return best < 0 ? nullptr : Named(candidates[size_t(best)]);
}

void IO_Manager_fnv_BreakObjectsNearSegment(OBJ_tdst_GameObject* manager, const MATH_tdst_Vector& start,
                                            const MATH_tdst_Vector& end)
{
    Manager m(manager, "IO_Manager_fnv_BreakObjectsNearSegment");
    if (!m || !Finite(start) || !Finite(end)) return;
    Vars& v = m.V();
    // The count is read again at every step: a break takes the object out
    // of the list and moves the last entry into its index, which is then
    // tested before going on.
    for (int32_t i = 0; i < v.Get(mi_ObjectCount) && i < kMaxObjects;)
    {
        const uint32_t ref = v.Get(mao_Objects, i);
        OBJ_tdst_GameObject* object = Named(ref);
        bool broken = false;
        if (object && v.Get(mai_IOTypes, i) == kBreakable)
        {
            const MATH_tdst_Vector p = enemy::PosOf(object);
            const MATH_tdst_Vector c = NearestOnSegment(start, end, p);
            MATH_tdst_Vector d;
            MATH_SubVector(&d, &c, &p);
            const float r = AI_EvalFunc_COLGetBVRadius_C(object);
            if (Finite(p) && r * r * kBreakReach > MATH_f_SqrNormVector(&d))
            {
                IO_Breakable_fnv_Break(object);
                broken = v.Get(mao_Objects, i) != ref;
            }
        }
        if (!broken) ++i;
    }
}
