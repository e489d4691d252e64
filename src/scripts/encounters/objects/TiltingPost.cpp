// The tilting post (model IO_TiltingPost): an actor landing on it (208)
// straightens it and sets it wobbling, 212 leans it to the table's angle for
// its quarter, 209 to 211 turn it by quarter turns about its vertical axis.
//
// Its tilt is the angle between its up vector and the vertical; it moves by
// at least 0.003 radians a frame, faster the more it is tilted. The wobble
// eases toward random targets drawn every 0.2 to 0.6 s, smaller the higher
// the actor stands above the post (nothing but 0 to 0.026 rad from 10 m up).

#include "scripts/encounters/objects/SmallObjectsProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/SmallObjectsVars.h"
#include "scripts/enemies/EnemyCommon.h"

using namespace objects::post;
namespace mech = encounters::mechanisms;
using V = MATH_tdst_Vector;

namespace
{
// Each key names one track function of the post; g_Keys resolves them, and the code below refers
// to them by KeyIndex.
constexpr uint32_t kLeanKey = 0x057cca7eu, kStraightenKey = 0x057cca7fu, kTurnKey = 0x057cca81u,
                   kMessageKey = 0x057cca82u, kWobbleKey = 0x057cca9fu;
// The lean table holds degrees, while every computation here is in radians, so kDegrees converts
// on reading: 90 gives 1.5708, the same as kHalfPi.
constexpr float kDegrees = 0.017453f, kHalfPi = 1.5707964f, kPi = 3.1415927f, kMinStep = 0.003f;
constexpr V kVertical{0, 0, 1};

// The order of these entries has to match KeyIndex below, because Function takes a position in
// this list and not a key.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kLeanKey}, enemy::KeyRef{'\'', kStraightenKey},
                          enemy::KeyRef{'\'', kTurnKey}, enemy::KeyRef{'\'', kMessageKey},
                          enemy::KeyRef{'\'', kWobbleKey});
enum KeyIndex : size_t
{
    kLean,
    kStraighten,
    kTurn,
    kMessages,
    kWobble,
};

enemy::LayoutCheck g_Check{"IO_TiltingPost", kVarTable, kBufferSize};

// Without a running instance the layout check is skipped and the block is still built, so each
// caller has to test Valid() before it reads or writes.
Vars Current()
{
    if (AI_gpst_CurrentInstance) g_Check.Check(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

V Up(OBJ_tdst_GameObject* o)
{
    V up{};
    AI_EvalFunc_OBJGetUp_C(o, &up);
    return up;
}

V Sight(OBJ_tdst_GameObject* o)
{
    V sight{};
    AI_EvalFunc_OBJGetSight_C(o, &sight);
    return sight;
}

/// The angle between the post's up vector and the vertical.
float Tilt(OBJ_tdst_GameObject* o)
{
    // Rounding can leave z slightly above 1, where acos gives no number, hence the clamp. The
    // result has no sign, so the callers must find the direction of the lean elsewhere.
    const float z = Up(o).z;
    return std::isfinite(z) ? std::acos(std::clamp(z, -1.0f, 1.0f)) : 0.0f;
}

float Step(float tilt)
{
    const float step = AI_EvalFunc_TIMEGetFrameTime_C() * tilt * 2.5f;
    return std::isfinite(step) ? std::max(step, kMinStep) : kMinStep;
}

/// Up becomes the vertical turned about the post's side axis by the angle.
void TiltAboutSide(OBJ_tdst_GameObject* o, float angle)
{
    // The rotation starts from the vertical and not from the current up vector, so the angle is
    // absolute and repeated calls do not add up.
    V side{};
    AI_EvalFunc_OBJGetSide_C(o, &side);
    const V up = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&kVertical, &side, angle);
    if (mech::Finite(up)) AI_EvalFunc_OBJSetUp_C(o, &up);
}

/// The sight turned about the post's up vector by the angle, at once.
void TurnAboutUp(OBJ_tdst_GameObject* o, float angle)
{
    // Both vectors are read before the post is changed, and the same up vector is written back, so
    // a turn keeps the tilt.
    const V up = Up(o), sight = Sight(o);
    const V turned = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &up, angle);
    if (mech::Finite(turned)) AI_EvalFunc_OBJSetSightUp_C(o, &turned, &up);
}

V Horizontal(V v)
{
    AI_EvalFunc_MATHNormalizeHorizontal_C(&v);
    return v;
}

/// 208: the actor lands; the handler goes on.
void Land(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* actor)
{
    // The defaults come first because a message without a sender skips the comparison below;
    // mf_ActorHeight then keeps its previous value.
    v.Set(mb_Reversed, 0);
    v.Set(mi_TiltSign, 1);
    v.Set(mi_PostState, kStraightening);
    if (actor)
    {
        // A negative dot product means the two sights point more than 90 degrees apart. With the
        // actor's at (-1,0,0) and the post's at (1,0,0) it is -1, so the lean and the wobble go to
        // the other side.
        const V a = Sight(actor), p = Sight(self);
        if (a.x * p.x + a.y * p.y + a.z * p.z < 0.0f)
        {
            v.Set(mb_Reversed, 1);
            v.Set(mi_TiltSign, -1);
        }
        float height = 0.0f;
        IO_TiltingPost_fnv_ActorHeight(self, &height, actor);
        v.Set(mf_ActorHeight, height);
    }
    // Leaning, straightening and turning share track slot 2, so the latest message decides which
    // motion runs.
    AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(kStraighten));
}

/// 209 to 212: answers true (the pass ends) for these.
bool Turn(OBJ_tdst_GameObject* self, Vars& v, int32_t id)
{
    const int32_t q = v.Get(mi_Quarter);
    switch (id)
    {
    case 209:
    {
        // Stepping back from quarter 0 wraps to 3. Unlike 210 and 211, this turn is animated: only
        // the target is stored here and the turn track blends toward it.
        v.Set(mi_Quarter, q - 1 < 0 ? 3 : q - 1);
        const V base = Horizontal(Sight(self));
        v.Set(mv_TurnBase, base);
        v.Set(mv_TargetSight, AI_EvalFunc_MATHRotateVectorAroundAxis_C(&base, &kVertical, -kHalfPi));
        v.Set(mi_PostState, kTurning);
        AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(kTurn));
        return true;
    }
    case 210:
        // The second remainder is for negative values, since % keeps the sign in C++: q = -6 gives
        // -5 % 4 = -1, then 3. The turn itself is done at once and starts no track.
        v.Set(mi_Quarter, ((q + 1) % 4 + 4) % 4);
        TurnAboutUp(self, kHalfPi);
        v.Set(mi_PostState, kTurning);
        return true;
    case 211:
        v.Set(mi_Quarter, ((q + 2) % 4 + 4) % 4);
        TurnAboutUp(self, kPi);
        v.Set(mi_PostState, kTurning);
        return true;
    case 212:
        v.Set(mi_PostState, kLeaning);
        AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(kLean));
        return true;
    default: return false;
    }
}

// This replaces the function of the track that is running, so it has to be called from within the
// straighten or turn track. The zero target makes the wobble ease toward upright until the first
// random draw.
void StartWobble(Vars& v)
{
    v.Set(mf_WobbleTarget, 0.0f);
    v.Set(mi_PostState, kWobbling);
    AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(kWobble));
}
}  // namespace

void IO_TiltingPost_fnv_ActorHeight(OBJ_tdst_GameObject* post, float* out, OBJ_tdst_GameObject* actor)
{
    *out = 0.0f;
    if (!post || !actor) return;
    V p{}, a{};
    AI_EvalFunc_OBJGetPos_C(post, &p);
    AI_EvalFunc_OBJGetPos_C(actor, &a);
    // The offset is taken into the post's own axes, so on a tilted post the height runs along the
    // post and not along the world's vertical.
    const V d = mech::Sub(a, p);
    *out = AI_EvalFunc_MATHWorldToLocalVector_C(post, &d).z;
}

int IO_TiltingPost_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_AISetOrder_C(self, 210);
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Entries 2 and 3 change places in the block itself, so quarter 2 leans by the value that was
    // stored at index 3. A second run on the same block would swap them back.
    const float third = v.Get(maf_LeanAngle, 2);
    v.Set(maf_LeanAngle, 2, v.Get(maf_LeanAngle, 3));
    v.Set(maf_LeanAngle, 3, third);
    v.Set(mi_PostState, kStill);
    AI_EvalFunc_AITrackChange_C(0, g_Keys.Function(kMessages));
    return AI_Cl_CompiledDone;
}

int IO_TiltingPost_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Landings let the loop go on, while 209 to 212 end it and leave the remaining messages for
    // the next pass.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == 208)
            Land(self, v, m.ul_Sender ? AI2C_RefToObject(m.ul_Sender) : nullptr);
        else if (Turn(self, v, m.l_Id))
            break;
    }
    return AI_Cl_CompiledDone;
}

int IO_TiltingPost_LeanTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const bool reversed = v.Get(mb_Reversed) != 0;
    const int32_t q = ((v.Get(mi_Quarter) % 4) + 4) % 4;
    // A reversed post reads the angle of the opposite quarter, so q = 3 uses entry 1, and the
    // rotation sign below is reversed to match.
    const float target = v.Get(maf_LeanAngle, reversed ? (q + 2) % 4 : q) * kDegrees;
    const float t = Tilt(self), step = Step(t);
    // At 30 degrees (0.5236 rad) a tilt of 0.51 with a 0.02 s frame gives 0.5355, past the target,
    // so the exact angle is set below instead of overshooting. A post already tilted further is
    // set to the target at once.
    if (t + step <= target)
    {
        AI_EvalFunc_OBJRotateX_C(self, reversed ? -step : step);
        return AI_Cl_CompiledDone;
    }
    v.Set(mi_PostState, kStill);
    // A target that is no number leaves the post upright.
    TiltAboutSide(self, std::isfinite(target) ? (reversed ? -target : target) : 0.0f);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int IO_TiltingPost_StraightenTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const float t = Tilt(self), step = Step(t);
    // A step larger than the remaining tilt would swing the post past upright, so the vertical is
    // set exactly and the wobble takes over.
    if (t - step < 0.0f)
    {
        AI_EvalFunc_OBJSetUp_C(self, &kVertical);
        StartWobble(v);
        return AI_Cl_CompiledDone;
    }
    // The tilt has no sign; whether the sight points up or down tells which rotation brings the
    // post back.
    AI_EvalFunc_OBJRotateX_C(self, Sight(self).z > 0.0f ? step : -step);
    return AI_Cl_CompiledDone;
}

int IO_TiltingPost_TurnTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const V target = v.Get(mv_TargetSight), up = Up(self);
    const V from = Horizontal(Sight(self));
    // The blend is a fixed tenth per pass, not scaled by frame time. It never quite arrives, so a
    // difference of 0.05 per component counts as there and the target is set exactly.
    const V blended = AI_EvalFunc_MATHBlendDirections_C(&from, &target, 0.1f);
    const bool there = std::fabs(blended.x - target.x) <= 0.05f && std::fabs(blended.y - target.y) <= 0.05f &&
                       std::fabs(blended.z - target.z) <= 0.05f;
    if (!there && mech::Finite(blended))
    {
        AI_EvalFunc_OBJSetSightUp_C(self, &blended, &up);
        return AI_Cl_CompiledDone;
    }
    v.Set(mf_WobbleTarget, 0.0f);
    if (mech::Finite(target)) AI_EvalFunc_OBJSetSightUp_C(self, &target, &up);
    StartWobble(v);
    return AI_Cl_CompiledDone;
}

int IO_TiltingPost_WobbleTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const float height = v.Get(mf_ActorHeight);
    // At 5 m, a is 0.5 and the targets are drawn between about 0.031 and 0.127 rad; on the post
    // itself they lie between 0.061 and 0.227.
    const float a = std::isfinite(height) ? std::clamp(height / 10.0f, 0.0f, 1.0f) : 0.0f;
    const float low = (1.0f - a) * 0.0610855f, high = (1.0f - a) * 0.226889f + a * 0.0261795f;
    // The clamp makes a frame longer than a third of a second land on the target instead of beyond
    // it.
    const float b = std::clamp(3.0f * AI_EvalFunc_TIMEGetFrameTime_C(), 0.0f, 1.0f);
    const float target = v.Get(mf_WobbleTarget);
    // Tilt and target are both magnitudes; the sign is applied last and keeps the wobble on the
    // side chosen at landing.
    float tilt = ((1.0f - b) * Tilt(self) + b * (std::isfinite(target) ? target : 0.0f)) * float(v.Get(mi_TiltSign));
    const float now = mech::Now();
    // Written as a negation so that a time or period that is no number also leads to a new draw
    // instead of blocking it for good.
    if (!(now - v.Get(mf_WobbleTime) < v.Get(mf_WobblePeriod)))
    {
        v.Set(mf_WobbleTime, now);
        v.Set(mf_WobblePeriod, AI_EvalFunc_MATHRandFloat_C(0.2f, 0.6f));
        v.Set(mf_WobbleTarget, AI_EvalFunc_MATHRandFloat_C(low, high));
    }
    TiltAboutSide(self, std::isfinite(tilt) ? tilt : 0.0f);
    return AI_Cl_CompiledDone;
}
