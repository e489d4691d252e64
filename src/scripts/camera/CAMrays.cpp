// Camera obstacle rays. A cast runs up to two collision rays (type 1 then
// type 2) and decides by the cast's flags and the hit's material filter word
// which hits block a camera. Twenty numbered slots cache a test that runs
// every frame: a slot casts again only after its minimum interval and more
// than its skip limit of calls, and answers its stored result in between.

#include <cmath>

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"

using namespace cam;

namespace
{
constexpr int32_t kSlots = 20;
// The 0x400 bit has two uses: it is tested in a hit's material word, and it is the bit Cast::Run
// switches in the camera's filter mask.
constexpr int32_t kMatOnlyCamera = 0x400, kMatSeeThrough = 0x20, kMatGroup = 0xe;
// Flags combine by OR. The kSkip values each excuse one kind of hit, kNoFirstCast leaves out the
// type 1 ray, and kCameraMaskOff changes the mask during the ray and also what SecondCast accepts.
enum : int32_t
{
    kSkipFlaggedCob = 0x01,
    kSkipTracked = 0x02,
    kSkipSeeThrough = 0x04,
    kSkipTargets = 0x08,
    kNoFirstCast = 0x10,
    kSkipGroup = 0x20,
    kCameraMaskOff = 0x40,
};

// One cast's arguments, bundled so that both rays use the same ones. It holds references and
// pointers to the caller's data, so it must not outlive the call that built it.
struct Cast
{
    OBJ_tdst_GameObject* camera;
    CameraVars& c;
    const MATH_tdst_Vector* origin;
    const MATH_tdst_Vector* segment;
    int32_t p1, p2, p3, flags;

    // The mask change surrounds the ray alone. The second call passes the same bit with its
    // arguments swapped, so nothing may return between the two.
    OBJ_tdst_GameObject* Run(int32_t type) const
    {
        const bool maskOff = (flags & kCameraMaskOff) != 0;
        if (maskOff) AI_EvalFunc_COLChangeFilterMask_C(camera, 0, kMatOnlyCamera);
        OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(camera, origin, segment, p1, p2, p3, type);
        if (maskOff) AI_EvalFunc_COLChangeFilterMask_C(camera, kMatOnlyCamera, 0);
        return hit;
    }
    bool Has(int32_t flag) const { return (flags & flag) != 0; }
    bool FlaggedCob(OBJ_tdst_GameObject* hit) const
    {
        return Has(kSkipFlaggedCob) && (AI_EvalFunc_COLGetFirstCobByte_C(hit) & 0x2) != 0;
    }
    // Both callers drop a null hit first, so a tracked reference that resolves to null can't match
    // here.
    bool Tracked(OBJ_tdst_GameObject* hit) const
    {
        return Has(kSkipTracked) && hit == AI2C_RefToObject(c.mo_TrackedActor);
    }
};

// Compares resolved objects, not reference values. The actor must not be null, or an entry that
// resolves to null would match it; both callers check this.
bool InTargetList(const CameraVars& c, OBJ_tdst_GameObject* actor)
{
    for (uint32_t ref : c.mao_TargetList)
        if (AI2C_RefToObject(ref) == actor) return true;
    return false;
}

// Judges the single hit that the ray returns. An excused hit gives null, which lets the caller go
// on to the type 2 ray.
OBJ_tdst_GameObject* FirstCast(const Cast& k)
{
    OBJ_tdst_GameObject* hit = k.Run(1);
    if (!hit) return nullptr;
    const int32_t m = AI_EvalFunc_COLGetReportMaterialFilter_C(hit, 0xffff);
    // A camera-only surface is left to SecondCast, which accepts it.
    if (m & kMatOnlyCamera) return nullptr;
    if (k.FlaggedCob(hit) || k.Tracked(hit)) return nullptr;
    if (k.Has(kSkipTargets) && InTargetList(k.c, hit)) return nullptr;
    if (k.Has(kSkipGroup) && (m & kMatGroup)) return nullptr;
    return hit;
}

// The material tests are ordered and the first that matches decides. A word of 0x420 is settled by
// the 0x20 test, and its 0x400 bit is not looked at.
OBJ_tdst_GameObject* SecondCast(const Cast& k)
{
    OBJ_tdst_GameObject* hit = k.Run(2);
    if (!hit) return nullptr;
    const int32_t m = AI_EvalFunc_COLGetReportMaterialFilter_C(hit, 0xffff);
    if (m & kMatSeeThrough)
        return k.Has(kSkipSeeThrough) || k.Tracked(hit) || k.FlaggedCob(hit) ? nullptr : hit;
    if (m & kMatGroup) return k.Has(kSkipGroup) ? nullptr : hit;
    // Any other type 2 hit blocks only with the 0x400 bit, and not when the cast ran with
    // kCameraMaskOff.
    return (m & kMatOnlyCamera) && !k.Has(kCameraMaskOff) ? hit : nullptr;
}

// Copies the camera's last-ray fields, so RecordLastHit has to run for this hit first.
void StoreSlot(CameraVars& c, int32_t i, OBJ_tdst_GameObject* hit)
{
    c.mai_RaySlotCobByte[i] = c.mi_LastRayCobByte;
    c.mai_RaySlotMaterial[i] = c.mi_LastRayMaterial;
    c.mai_RaySlotBlocked[i] = hit ? 1 : 0;
}
}  // namespace

void Camera_fnb_CastObstacleRay(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject** out,
                                const MATH_tdst_Vector* origin, const MATH_tdst_Vector* segment, int32_t p1,
                                int32_t p2, int32_t p3, int32_t flags)
{
    *out = nullptr;
    CameraTarget t{camera, "Camera_fnb_CastObstacleRay"};
    if (!t || MATH_b_NulVectorWithEpsilon(segment, 0.0001f)) return;
    const Cast k{camera, t.C(), origin, segment, p1, p2, p3, flags};
    if (!k.Has(kNoFirstCast)) *out = FirstCast(k);
    if (*out) return;
    // These three together are 0x0e, and with all of them set the type 2 ray is not cast. Flags of
    // 0x1e also carry kNoFirstCast, so no ray runs and the answer is null.
    const int32_t all = kSkipTracked | kSkipSeeThrough | kSkipTargets;
    if ((flags & all) == all) return;
    *out = SecondCast(k);
}

void Camera_fnb_TestObstacleRay(OBJ_tdst_GameObject* camera, int32_t* blocked, int32_t slot,
                                const MATH_tdst_Vector* origin, const MATH_tdst_Vector* segment, int32_t p1,
                                int32_t p2, int32_t p3, int32_t flags)
{
    *blocked = 0;
    CameraTarget t{camera, "Camera_fnb_TestObstacleRay"};
    if (!t) return;
    CameraVars& c = t.C();
    OBJ_tdst_GameObject* hit = nullptr;
    // A slot outside 0 to 19 is no error: it casts on every call and stores nothing in the slot
    // arrays.
    if (slot < 0 || slot >= kSlots)
    {
        Camera_fnb_CastObstacleRay(camera, &hit, origin, segment, p1, p2, p3, flags);
        RecordLastHit(c, hit);
        *blocked = hit ? 1 : 0;
        return;
    }
    const float now = AI_EvalFunc_TIMEGet_C();
    // Both are references into the camera's arrays, so the assignments below update the slot
    // itself.
    float& last = ArrayF(c.maf_RayLastTime, slot);
    float& skipped = ArrayF(c.maf_RaySkipCount, slot);
    // The count must exceed the limit. With a limit of 2, three calls after a cast raise it from 0
    // to 3 and the fourth casts again, provided the interval has passed too.
    if (now >= last + ArrayF(c.maf_RayInterval, slot) && skipped > ArrayF(c.maf_RaySkipLimit, slot))
    {
        Camera_fnb_CastObstacleRay(camera, &hit, origin, segment, p1, p2, p3, flags);
        RecordLastHit(c, hit);
        StoreSlot(c, slot, hit);
        last = now;
        skipped = 0.0f;
    }
    else
        skipped += 1.0f;
    *blocked = c.mai_RaySlotBlocked[slot];
}

void Camera_fnv_ResetRayCache(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_ResetRayCache"};
    if (!t) return;
    CameraVars& c = t.C();
    const float now = AI_EvalFunc_TIMEGet_C();
    for (int32_t i = 0; i < kSlots; ++i)
    {
        c.mai_RaySlotBlocked[i] = 0;
        // now - interval, lowered by the rounding that would keep the slot
        // from being due at its next call.
        const float interval = ArrayF(c.maf_RayInterval, i);
        // The isfinite test ends the loop below when the value becomes infinite or is not a
        // number, where stepping down could never make the slot due.
        float last = now - interval;
        while (!(now >= last + interval) && std::isfinite(last)) last = std::nextafter(last, -INFINITY);
        ArrayF(c.maf_RayLastTime, i) = last;
        // High enough to pass any skip limit below 9999, so the slot's next call casts instead of
        // answering the cleared result.
        ArrayF(c.maf_RaySkipCount, i) = 9999.0f;
        c.mai_RaySlotCobByte[i] = 0;
    }
    RecordLastHit(c, nullptr);
}

void Camera_fni_GetRaySlotMaterial(OBJ_tdst_GameObject* camera, int32_t* out, int32_t slot)
{
    *out = 0;
    // A slot outside the range selects the material of the camera's latest recorded ray.
    CameraTarget t{camera, "Camera_fni_GetRaySlotMaterial"};
    if (!t) return;
    *out = slot >= 0 && slot < kSlots ? t.C().mai_RaySlotMaterial[slot] : t.C().mi_LastRayMaterial;
}

void Camera_fnb_IsInTargetList(OBJ_tdst_GameObject* camera, int32_t* out, uint32_t actorRef)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_IsInTargetList"};
    OBJ_tdst_GameObject* actor = AI2C_RefToObject(actorRef);
    if (t && actor) *out = InTargetList(t.C(), actor) ? 1 : 0;
}
