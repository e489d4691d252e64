// The link-network flyer: its frame (position, time factor, messages), its
// wake and stop messages and its flight from node to node.

#include "scripts/enemies/small/LinkFlyerProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/small/LinkFlyerVars.h"
#include "scripts/enemies/soldier/VeshManCommon.h"

namespace enemy::flyer
{
namespace
{
using Vec = MATH_tdst_Vector;
using birds::Add;
using birds::FrameTime;
using birds::IsZero;
using birds::Length;
using birds::Normalised;
using birds::Scale;
using birds::Sub;

// The init key serves as the model test in Current; the flight key is the function that a wake
// message puts on track 2.
constexpr uint32_t kInitKey = 0x6c000305u, kFlightKey = 0x6c000306u;
// kMaxBank is 45 degrees in radians. kNearNode is the distance at which a target counts as
// reached, and kMaxStep caps the steering vector before it is scaled by the frame time.
constexpr float kSlowTime = 10.0f, kMinTimeFactor = 0.05f, kNearNode = 5.0f, kMaxStep = 0.25f,
                kMaxBank = 0.785398f;
constexpr int32_t kWake = 550, kStop = 527;

LayoutCheck g_Check{"LinkFlyer", kVarTable, kBufferSize};

Vars Current()
{
    // The flyer's model is checked before its layout, and a failure of either gives an invalid
    // block that the registered functions leave alone.
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!ModelHasFunction(self, birds::FunctionOfKey(kInitKey)) || !birds::HoldsLayout(self, 0, g_Check))
        return Vars(nullptr);
    return Vars(AI_gpst_CurrentInstance);
}

// The order of the arguments sets the sign; the flight track relies on it for the side to bank to.
Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec Shortened(const Vec& v, float most)
{
    // With a positive limit the division is reached only for a length above zero. A vector of
    // length 5 cut to 0.25 is scaled by 0.05 and keeps its direction.
    const float l = Length(v);
    return l > most ? Scale(v, most / l) : v;
}

/// v rotated about the unit axis by the angle.
Vec Rotated(const Vec& v, const Vec& axis, float angle)
{
    // Rodrigues' rotation formula, which holds only for an axis of length one. Turning (0,0,1) by
    // 90 degrees about (1,0,0) leaves just the cross product, (0,-1,0).
    const float c = std::cos(angle), s = std::sin(angle);
    return Add(Add(Scale(v, c), Scale(Cross(axis, v), s)), Scale(axis, Dot(axis, v) * (1.0f - c)));
}

WOR_tdst_Network* LinkSet(const Vars& v)
{
    return static_cast<WOR_tdst_Network*>(AI_Handle_Get(v.Get(k_LinkSet), AI_tden_HandleKind::Network));
}

/// A random next node from the current one (from the link set's root
/// without a current node); null at a node without a further link.
OBJ_tdst_GameObject* NextNode(OBJ_tdst_GameObject* self, const Vars& v)
{
    // A missing link set is reported and then looks to the caller like a node without a further
    // link: both give null.
    WOR_tdst_Network* network = LinkSet(v);
    if (!network)
    {
        Report("LinkFlyer", "the flyer has no link set", self);
        return nullptr;
    }
    return AI_EvalFunc_NETChooseNextObject_C(self, network, v.Object(o_Node), 1, 0);
}

void SlowClock(OBJ_tdst_GameObject* self, Vars& v, float dt)
{
    // The factor moves by dt per call, down to 0.05 while the slow flag is set and back up to 1.0
    // otherwise, so time changes gradually in both directions.
    float factor = v.Get(f_TimeFactor);
    if (v.Get(i_Flags) & kSlowing)
    {
        // Clearing the flag does not affect this call: the factor still steps down once more and
        // starts to rise on the next one.
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_SlowStart), kSlowTime)) v.Set(i_Flags, v.Get(i_Flags) & ~kSlowing);
        factor = std::max(factor - dt, kMinTimeFactor);
    }
    else
        factor = std::min(factor + dt, 1.0f);
    // Applied on the frame it gets back to 1.0 as well: left at its last
    // value below 1.0 the flyer would stay slowed for good.
    const bool was = v.Get(f_TimeFactor) < 1.0f;
    // The old value has to be read before this write. From 0.99 with a dt of 0.02 the factor
    // becomes 1.0, and only the old value below 1.0 gets that last change applied; on later frames
    // the call is skipped.
    v.Set(f_TimeFactor, factor);
    if (factor < 1.0f || was) AI_EvalFunc_OBJSetTimeFactor_C(self, factor);
}

void OnMessage(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    if (m.l_Int1 == kWake)
    {
        AI_EvalFunc_OBJSetInactive_C(self, 0);
        // The object sent along replaces the link set, and one without a set stores 0. Without
        // such an object the previous link set stays in use.
        if (OBJ_tdst_GameObject* second = AI2C_RefToObject(m.ul_Object2))
        {
            WOR_tdst_Network* set = soldier::FirstLinkSet(second);
            v.Set(k_LinkSet, set ? AI_Handle_Of(set, AI_tden_HandleKind::Network) : 0u);
        }
        // Cleared before the choice so that NextNode starts from the root of the link set, not
        // from where an earlier flight ended.
        v.Set(o_Node, 0u);
        OBJ_tdst_GameObject* node = NextNode(self, v);
        v.Set(o_Node, AI_ObjectToValue(node));
        if (node) v.Set(v_FlyTarget, PosOf(node));
        AI_EvalFunc_ACTSetAction_C(self, 0);
        AI_EvalFunc_AITrackChange_C(2, birds::FunctionOfKey(kFlightKey));
    }
    else if (m.l_Int1 == kStop)
    {
        // Only the activity and track 2 change here. The velocity stays in the block, so a later
        // flight starts smoothing from it.
        AI_EvalFunc_OBJSetInactive_C(self, 1);
        AI_EvalFunc_AITrackChange_C(2, nullptr);
    }
}

void Animate(OBJ_tdst_GameObject* self, Vars& v, float z, float dt)
{
    // A new action is picked only while the state bit is set. The faster the descent, the higher
    // the action: a vertical speed of -2 gives 1, -4 gives 2, and level or climbing flight gives
    // 0.
    if (AI_EvalFunc_ACTGetStateBit_C(self)) AI_EvalFunc_ACTSetAction_C(self, z < -3.0f ? 2 : z < -1.0f ? 1 : 0);
    if (AI_EvalFunc_ACTGetAction_C(self) != 0) return;
    const float e = std::clamp(z, -1.0f, 4.0f);
    // Maps a vertical speed of -1 to 4 onto a frequency of 10 to 30, so climbing plays faster: 1.5
    // gives 2.5 / 5 * 20 + 10 = 20.
    const float target = (e + 1.0f) / 5.0f * 20.0f + 10.0f;
    // The clamped weight closes a sixth of the gap at a dt of 1/60 and reaches the target, without
    // overshooting, from a dt of 0.1 upwards.
    const float f = AI_EvalFunc_MATHLerp_C(v.Get(f_AnimFreq), target, std::clamp(dt * 10.0f, 0.0f, 1.0f));
    v.Set(f_AnimFreq, f);
    AI_EvalFunc_ANISetFrequency_C(self, 0, f);
}
}  // namespace
}  // namespace enemy::flyer

int LinkFlyer_Init()
{
    using namespace enemy::flyer;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    AI_EvalFunc_OBJSetInactive_C(self, 0);
    AI_EvalFunc_AISetOrder_C(self, 127);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_DYNSetActiveFlag_C(self);
    // Combined as unsigned because the flag is bit 31; the other flags are kept.
    v.Set(i_Flags, int32_t(uint32_t(v.Get(i_Flags)) | kInitialised));
    return 1000;
}

int LinkFlyer_Trk_Main()
{
    using namespace enemy::flyer;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // The flight track steers from this stored position and does not read the object's own, so
    // this track has to keep it current.
    v.Set(v_Pos, enemy::PosOf(self));
    v.Set(v_Sight, enemy::SightOf(self));
    SlowClock(self, v, FrameTime());
    // Empties the box in one run; messages other than events are dropped.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        if (m && m->l_Id == enemy::msg::kEvent) OnMessage(self, v, *m);
    }
    return 1000;
}

int LinkFlyer_Trk_Flight()
{
    using namespace enemy::flyer;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const float dt = FrameTime();
    const Vec pos = v.Get(v_Pos);
    // On arrival the next node is chosen. If there is none, the target stays unchanged and the
    // flyer keeps steering for it.
    if (Length(Sub(v.Get(v_FlyTarget), pos)) < kNearNode)
    {
        OBJ_tdst_GameObject* node = NextNode(self, v);
        v.Set(o_Node, AI_ObjectToValue(node));
        if (node)
        {
            // A random height within the node's bounding volume, so repeated visits to a node do
            // not follow the same line.
            const float height =
                AI_EvalFunc_MATHRandFloat_C(AI_EvalFunc_COLGetBVMin_C(node).z, AI_EvalFunc_COLGetBVMax_C(node).z);
            v.Set(f_NodeHeight, height);
            v.Set(v_FlyTarget, Add(enemy::PosOf(node), Vec{0, 0, height}));
        }
    }
    // Beyond a distance of 0.25 the pull no longer grows. The factor makes it independent of the
    // frame rate: the velocity changes by at most 0.25 at a dt of 1/60 and by 0.5 at 1/30.
    const Vec steer = Scale(Shortened(Sub(v.Get(v_FlyTarget), pos), kMaxStep), dt * 60.0f);
    // A flyer at rest gets a small upward velocity, because the turn angle below needs a previous
    // direction.
    if (IsZero(v.Get(v_Velocity))) v.Set(v_Velocity, Vec{0, 0, 0.1f});
    const Vec previous = v.Get(v_Velocity);
    v.Set(v_PrevVelocity, previous);
    Vec velocity = Add(previous, steer);
    const float speed = Length(velocity);
    // Guards the division by the speed. The upper bound is never below the lower one, as
    // std::clamp requires; with bounds 2 and 6 a speed of 8 is scaled by 0.75.
    if (speed > 0.0f)
        velocity = Scale(velocity, std::clamp(speed, v.Get(f_MinSpeed), std::max(v.Get(f_MinSpeed), v.Get(f_MaxSpeed))) / speed);
    v.Set(v_Velocity, velocity);
    AI_EvalFunc_DYNSetSpeed_C(self, &velocity);

    float bank = 0.0f;
    if (!IsZero(previous))
    {
        // The signed turn since the last frame, seen along the vertical axis: turning from +x
        // towards -y gives a positive angle.
        const float angle = std::atan2(Cross(velocity, previous).z, Dot(velocity, previous));
        // Ten times the turn angle, so the 45-degree limit is already reached at a turn of about
        // 4.5 degrees per frame.
        bank = std::clamp(10.0f * angle, -kMaxBank, kMaxBank);
    }
    const float t = std::clamp(dt * 10.0f, 0.0f, 1.0f);
    // Blended with the stored bank so that the flyer rolls into a turn instead of snapping to the
    // new angle.
    v.Set(f_Bank, (1.0f - t) * v.Get(f_Bank) + t * bank);

    const Vec sight = Normalised(velocity);
    const Vec up = Rotated(Vec{0, 0, 1}, sight, v.Get(f_Bank));
    // Flying straight up or down the up vector lies along the sight: the
    // orientation is kept rather than made from two parallel axes.
    if (!IsZero(velocity) && Length(Cross(sight, up)) > 1e-3f) AI_EvalFunc_OBJSetSightUp_C(self, &sight, &up);
    Animate(self, v, velocity.z, dt);
    return 1000;
}
