// The demo flow's physics: the movers of the model's array get gravity and
// their start, and every pass a ray below each one finds the material it is
// over, all through the AI function library.

#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "collision/DYNdynamics.h"
#include "scripts/demo/SCRdemo.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{
/// Identity bit of an object with collision objects of its own.
constexpr int32_t kPhysicsCollisionSet = 0x100;
constexpr float kPhysicsStartSpeed = 3.0f;
/// Length of the ray below a mover.
constexpr float kPhysicsProbeLength = 2.0f;
/// Ray-cast type 1: collision objects, 0x1000 materials skipped.
constexpr int32_t kPhysicsRayType = 1;
/// The report mask that reads the last ray hit's material.
constexpr int32_t kPhysicsRayHitMask = 0xFFFF;

/// A mover is looked up by its key every pass: a world change or
/// reinitialisation may have freed it.
struct WatchedMover
{
    uint32_t key;
    int32_t material;  ///< last logged; kPhysicsUnlogged before the first
};
constexpr int32_t kPhysicsUnlogged = -2;

WatchedMover s_Watched[scrdemo::kMaxMovers];
uint32_t s_NbWatched = 0;
}  // namespace

bool scrdemo::SetUpPhysics(OBJ_tdst_GameObject* mover)
{
    const bool pushed = AI_EvalFunc_OBJTestIdentityFlags_C(mover, kPhysicsCollisionSet) != 0;
    const int32_t flags = int32_t(DYN_C_Active | DYN_C_HasForces | DYN_C_HasSlope) | (pushed ? int32_t(DYN_C_Pushable) : 0);
    if (AI_EvalFunc_DYNChangeFlags_C(mover, flags, 0) == 0) return false;
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -10.0f};
    AI_EvalFunc_DYNSetGravity_C(mover, &gravity);
    AI_EvalFunc_DYNSetFrictionX_C(mover, 0.0f);
    // Flat floors keep the horizontal speed; walls take what runs into them.
    AI_EvalFunc_DYNSetSubRecordValue_C(mover, 1.0f);
    AI_EvalFunc_DYNSetResponse0_C(mover, 0.0f);
    if (pushed) return true;
    MATH_tdst_Vector sight;
    AI_EvalFunc_OBJGetSight_C(mover, &sight);
    MATH_ScaleEqualVector(&sight, kPhysicsStartSpeed);
    AI_EvalFunc_DYNSetSpeed_C(mover, &sight);
    return true;
}

uint32_t scrdemo::SetUpMovers(const uint32_t* keys, uint32_t count)
{
    s_NbWatched = 0;
    for (uint32_t i = 0; i < count && s_NbWatched < kMaxMovers; ++i)
    {
        OBJ_tdst_GameObject* mover = LoadedObject(keys[i]);
        if (!mover || !SetUpPhysics(mover))
        {
            ERR_LogPrintf("AI demo: mover %08X is not a loaded object with dynamics\n", keys[i]);
            continue;
        }
        s_Watched[s_NbWatched++] = {keys[i], kPhysicsUnlogged};
    }
    ERR_LogPrintf("AI demo: physics for %u moving objects\n", s_NbWatched);
    return s_NbWatched;
}

void scrdemo::WatchMovers()
{
    const MATH_tdst_Vector down{0.0f, 0.0f, -kPhysicsProbeLength};
    for (uint32_t i = 0; i < s_NbWatched; ++i)
    {
        WatchedMover& w = s_Watched[i];
        OBJ_tdst_GameObject* mover = LoadedObject(w.key);
        if (!mover) continue;
        MATH_tdst_Vector at;
        AI_EvalFunc_OBJGetPos_C(mover, &at);
        const OBJ_tdst_GameObject* hit =
            AI_EvalFunc_COLRayCast_C(mover, &at, &down, kPhysicsCollisionSet, 0, 0, kPhysicsRayType);
        const int32_t material = hit ? AI_EvalFunc_COLGetReportMaterialId_C(mover, kPhysicsRayHitMask) : -1;
        if (material == w.material) continue;
        w.material = material;
        ERR_LogPrintf("AI demo: material %d under mover %08X\n", material, w.key);
    }
}
