// The ledge climb check: pushing against a wall, the hero climbs onto the
// wall's top edge when it lies between 0.7 and 2.5 m above its feet, with
// one of two climb actions blended by the exact height.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace hero;

namespace
{
namespace ledgeclimb
{
using V = MATH_tdst_Vector;
constexpr uint32_t kPushOffTrack = 0x33000f20u, kClimbTrack = 0x0a0001fau, kMarker = 0xbb0000ddu;
constexpr uint32_t kManagerKey = 0xb60024a9u;
constexpr V kOrigin{0, 0, 0};
constexpr float kFacing = 0.707107f;

V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

float Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// A wall pushed face on (within 45 degrees ahead) and of no slippery
/// material (a found report's handle has its top bit set: only -1 is none).
bool FacingWall(OBJ_tdst_GameObject* hero)
{
    if (!AI_EvalFunc_COLReportExists_C(hero, 0x80) || AI_EvalFunc_COLReportFindByMaterial_C(hero, 0x80, 0x220) != -1)
        return false;
    V n;
    AI_EvalFunc_COLGetReportNormal_C(hero, 0x80, &n);
    AI_EvalFunc_MATHNormalizeHorizontal_C(&n);
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    return Dot(n, SightOf(hero)) <= -kFacing && action != 42 && action != 45;
}

/// Step 4: an interactive object's edge is taken only by the push-off
/// behaviour or after 0.4 s of pushing the wall.
bool MayTake(Vars& v, OBJ_tdst_GameObject* object)
{
    const int32_t type = IO_Manager_fni_GetObjectType(ObjectOfKey(kManagerKey), object);
    if (type == 9) return false;
    if (type == 0 || AI_EvalFunc_AITrackIs_C(2, FunctionOfKey(kPushOffTrack))) return true;
    return v.Get(mb_PushingWall) && AI_EvalFunc_TIMEElapsed_C(v.Get(mf_WallPushTime), 0.4f);
}

/// Step 7: room behind a wall top for the hero to come down on; four rays
/// of 1.2 along the edge's normal from under the top.
bool RoomBehind(OBJ_tdst_GameObject* hero, const V& c, const V& n, const V& e)
{
    const V s{-n.y, n.x, n.z};
    const V p = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&n, &e, 1.570796f);
    OBJ_tdst_GameObject* self = ObjectOfKey(kHeroObjectKey);
    OBJ_tdst_GameObject* caster = ObjectOfKey(kCasterKey);
    const int32_t mask = AI_EvalFunc_COLGetFilterMask_C(hero);
    const V ray{1.2f * n.x, 1.2f * n.y, 1.2f * n.z};
    for (float k : {0.55f, -0.55f, 0.18f, -0.18f})
    {
        V q = Add(c, s, k);
        // Along the vertical onto the plane through c of normal p.
        if (std::fabs(p.z) > 1e-6f) q.z -= Dot(Add(q, c, -1.0f), p) / p.z;
        const V from = Add(Add(q, n, -0.5f), {0, 0, 0.2f});
        if (AI_EvalFunc_COLRayCastEx_C(caster ? caster : hero, &from, &ray, -1, 0, 0, 1, mask, self ? self : hero))
            return false;
    }
    return true;
}

/// The climb's action and blend weight by the height; false out of reach.
bool ClimbOfHeight(float h, int32_t* action, float* weight)
{
    if (h > 1.5f && h <= 2.5f) return *action = 367, *weight = h - 1.5f, true;
    if (h > 0.7f && h <= 1.5f) return *action = 366, *weight = (h - 0.7f) / 0.8f, true;
    return false;
}

void StartClimb(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* object, int32_t action, float weight,
                const V& n)
{
    Kaelor_fn_AttachToGroundObject(hero, object);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    AI_EvalFunc_ACTSetAction_C(hero, action);
    AI_EvalFunc_ANIResetChannels_C(hero);
    AI_EvalFunc_ANISetChannelWeight_C(hero, 1, weight);
    AI_EvalFunc_ANIUpdateNow_C(hero);
    v.Set(mf_ClimbStartTime, AI_EvalFunc_TIMEGet_C());
    v.Set(mv_Facing, V{-n.x, -n.y, -n.z});
    v.Set(mv_MoveDir, kOrigin);
    v.Set(mi_BhvSubState, 1033);
    Kaelor_fnv_SetFootIK(hero, 0, -1.0, 0);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kClimbTrack));
}

bool Climb(OBJ_tdst_GameObject* hero, Vars& v, int32_t flags)
{
    if (!FacingWall(hero)) return false;
    const V pos = PosOf(hero), sight = SightOf(hero);
    AI_EvalFunc_COLFindLineEventsRect_C(hero, 0, &kOrigin, 0.8f, 2.5f);
    const int32_t i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, flags);
    if (i < 0) return false;
    OBJ_tdst_GameObject* object = AI_EvalFunc_COLGetLineEventObject_C(0, i);
    if (!MayTake(v, object)) return false;
    V n = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
    if (Dot(n, sight) < 0.0f) n = {-n.x, -n.y, -n.z};
    if (std::fabs(Dot(n, v.Get(mv_Facing))) < kFacing || std::fabs(Dot(n, v.Get(mv_MoveDir))) < kFacing) return false;
    const V e0 = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0), e1 = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1);
    const V side = SideOf(hero);
    V c = AI_EvalFunc_MATHSegmentPlaneIntersection_C(&pos, &side, &e0, &e1);
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(kMarker)) AI_EvalFunc_OBJSetPos_C(marker, &c);
    int32_t action = 0;
    float weight = 0.0f;
    if (!ClimbOfHeight(c.z - pos.z, &action, &weight)) return false;
    const int32_t edgeFlags = AI_EvalFunc_COLGetLineEventFlags_C(0, i);
    if (edgeFlags == 0x40000)
    {
        const V along = Add(e1, e0, -1.0f), e = AI_EvalFunc_MATHNormalizeVector_C(&along);
        if (!RoomBehind(hero, c, n, e)) return false;
        const V f = Dot(n, sight) < 0.0f ? n : V{-n.x, -n.y, -n.z};
        const float d = std::fabs(Dot(Add(pos, c, -1.0f), f));
        v.Set(mv_ClimbLandPoint, Add(c, f, d));
        Kaelor_fn_PutSwordAway(hero, 437);
        v.Set(mb_ClimbOverWall, 1);
    }
    else if (edgeFlags == 2)
        v.Set(mb_ClimbFlagTwo, 1);
    StartClimb(hero, v, object, action, weight, n);
    return true;
}
}  // namespace ledgeclimb
}  // namespace

void Kaelor_fn_CheckLedgeClimb(OBJ_tdst_GameObject* obj, int32_t* out, int32_t flags)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_CheckLedgeClimb");
    if (!t) return;
    *out = ledgeclimb::Climb(t.Obj(), t.V(), flags) ? 1 : 0;
}
