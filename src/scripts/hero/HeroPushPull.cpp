// The push behaviour on a movable object (track slot 2 while input 5 is
// held): the stick chooses the push direction, the held object says
// whether it moves that way, the push actions and the push channels'
// weights follow, with the strain sound and the pad rumble.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFsound.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/encounters/objects/BoxProcs.h"
#include "scripts/encounters/objects/ObjectAliases.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroLever.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLpulse.h"

using namespace hero;

namespace
{
using V = MATH_tdst_Vector;
constexpr uint32_t kStrainSound = 0xf00f0018u, kPushPullPulseObjectKey = 0x320031fau;
// Stick magnitude up to and including this counts as no push. Direction, Blend's goal and the
// early exit of Kaelor_Bhv_PushObject share it, so the weight ramp starts exactly where pushing
// starts.
constexpr float kRest = 0.25f;

// Scales b by k before adding; callers negate a vector by passing a zero a with k = -1.
V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

/// Whether any object meets the sphere (up to 5, filter 2).
bool Crowded(OBJ_tdst_GameObject* hero, const V& centre, float radius)
{
    uint32_t words[5] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), 5};
    return AI_EvalFunc_COLGetObjectsInSphere_C(hero, &found, &centre, radius, -1, 0, 0, 2, 5) != 0;
}

// The answer starts at 0 and only an exact 1 counts as yes, so a held object that writes nothing
// cannot be moved.
bool CanMove(OBJ_tdst_GameObject* held, const V& dir)
{
    int32_t out = 0;
    MovableObject_fnb_CanMove(held, &out, dir);
    return out == 1;
}

// Both the preset result and the last argument are 6, the code for no push, so an unanswered query
// means standing still.
int32_t Filter(OBJ_tdst_GameObject* held, int32_t dir)
{
    int32_t out = 6;
    MovableObject_fni_FilterDirection(held, &out, dir, 6);
    return out;
}

/// The direction the stick asks for, as the held object allows it.
int32_t Direction(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* held)
{
    // Results are 2 along SideOf, 3 against it, 4 along the sight, 5 against it, and 6 for no
    // push. A running secondary action forces 6 whatever the stick says.
    if (AI_EvalFunc_ANIGetSecondaryAction_C(hero) != -1) return 6;
    const float m = v.Get(mf_StickMagnitude), angle = v.Get(mf_StickAngle), a = std::fabs(angle);
    const int32_t kind = v.Get(mi_HeldKind);
    if (m <= kRest) return 6;
    const V at = PosOf(hero), sight = SightOf(hero), lift{0, 0, 0.7f};
    // Kind 9 takes everything beyond a quarter turn as 5 before the sectors below are tried, which
    // leaves it sideways pushes only from about 50 to 90 degrees.
    if (kind == 9 && a > 1.57077f) return Filter(held, 5);
    // The sectors, in degrees either side of straight ahead, are below 40 for 4, 50 to 130 for
    // sideways and above 140 for 5. The gaps between them give 6, so a stick held at 45 degrees
    // pushes nowhere.
    if (a > 0.87265f && a < 2.26889f)
    {
        const int32_t d = angle > 0.0f ? 3 : 2;
        const V side = d == 2 ? SideOf(hero) : Add({0, 0, 0}, SideOf(hero), -1.0f);
        // Kind 1 needs two yeses: the object can move that way, and the hero's own body has room a
        // short step to that side. The forward case below asks only the object.
        if (kind == 1)
            return CanMove(held, side) && !Crowded(hero, Add(Add(at, side, 0.1f), lift), 0.48f) ? d : 6;
        return kind == 9 ? Filter(held, d) : d;
    }
    if (a < 0.69812f)
    {
        if (kind == 1) return CanMove(held, sight) ? 4 : 6;
        return kind == 9 ? Filter(held, 4) : 4;
    }
    if (a > 2.44342f)
    {
        if (kind == 1)
            return CanMove(held, Add({0, 0, 0}, sight, -1.0f)) && !Crowded(hero, Add(Add(at, sight, -0.1f), lift), 0.48f)
                       ? 5
                       : 6;
        return kind == 9 ? Filter(held, 5) : 5;
    }
    return 6;
}

void ChangeDirection(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* held, int32_t d)
{
    // The walk weight restarts from zero, so each new direction fades in through Blend.
    v.Set(mf_WalkBlend, 0.0f);
    if (v.Get(mi_HeldKind) != 14 && held && AI_EvalFunc_OBJGetFatherOrNull_C(held) != hero)
        AI_EvalFunc_OBJAttachToFather_C(held, hero);
    // Indexed by direction code, so d must stay within 0 to 6; 6 picks the resting action 277.
    static constexpr int32_t kActions[7] = {0, 0, 281, 282, 278, 279, 277};
    if (d == 6) Kaelor_fn_StopPushSound(hero);
    else Kaelor_fn_StartPushSound(hero);
    AI_EvalFunc_ACTSetAction_C(hero, kActions[d]);
    // Must run before the two writes at the end, because it reads the old direction and its start
    // time. Strain and rumble come only on leaving a rest of half a second: a new push 0.3 s after
    // stopping gets neither.
    if (v.Get(mi_PushDir) == 6 && AI_EvalFunc_TIMEElapsed_C(v.Get(mf_PushDirTime), 0.5f))
    {
        if (AI_EvalFunc_SNDIsVoiceQueueEmpty_C()) AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(kStrainSound));
        v.Set(mf_RumbleLevel, 1.0f);
    }
    v.Set(mf_PushDirTime, Now());
    v.Set(mi_PushDir, d);
}

// Covers a share of the remaining gap: from 0.2 to 1 at rate 0.3 gives 0.44. The clamp makes a
// very long frame land on the target instead of overshooting.
float Towards(float from, float to, float rate)
{
    return from + (to - from) * std::clamp(rate, 0.0f, 1.0f);
}

/// The push channels' weights and the action's speed while the stick is
/// pushed.
void Blend(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* held, int32_t d)
{
    const float dt = FrameTime(), travel = v.Get(mf_PushTravel);
    float t = travel;
    if (v.Get(mi_HeldKind) == 1) MovableObject_fnf_GetTravel(held, &t, travel);
    bool blocked = false;
    if (d == 2 || d == 3)
    {
        const V side = SideOf(hero);
        blocked = Crowded(hero, Add(Add(PosOf(hero), side, d == 2 ? 0.85f : -0.85f), {0, 0, 0.5f}), 0.45f);
    }
    // Only kind 1 can be stuck: for other kinds t still equals travel, which cannot be below 1.1
    // and above 2.9 at once.
    const bool stuck = travel < 1.1f && t > 2.9f;
    if (!stuck && blocked)
    {
        v.Set(mf_WalkBlend, Towards(v.Get(mf_WalkBlend), 1.0f, 3.0f * dt));
        v.Set(mf_PushSideBlend, Towards(v.Get(mf_PushSideBlend), 1.0f, 3.0f * dt));
    }
    else if (!stuck)
    {
        // Maps the stick from 0.25..1 to 0..1, capped by the brake. With a brake of 0.2, stick 0.7
        // gives 0.6 and full stick gives 0.8. The brake must not exceed 1, since std::clamp needs
        // its upper bound at or above the lower.
        const float goal = std::clamp((v.Get(mf_StickMagnitude) - kRest) / 0.75f, 0.0f, 1.0f - v.Get(mf_PushBrake));
        v.Set(mf_WalkBlend, Towards(v.Get(mf_WalkBlend), goal, 0.7f * dt));
        v.Set(mf_PushSideBlend, 0.0f);
    }
    else v.Set(mf_WalkBlend, 0.0f);
    // Reset first, since just one of the two channels is weighted below and the other may hold
    // last frame's weight.
    AI_EvalFunc_ANIResetChannels_C(hero);
    if (blocked) AI_EvalFunc_ANISetChannelWeight_C(hero, 2, v.Get(mf_PushSideBlend));
    else AI_EvalFunc_ANISetChannelWeight_C(hero, 1, v.Get(mf_WalkBlend));
    AI_EvalFunc_ANISetMainChannelFlag_C(hero, 1);
    float frequency = 15.0f;
    if (v.Get(mi_HeldKind) == 1 && stuck) frequency = 3.0f;
    else if (!blocked) Kaelor_fn_fGetCoefNormWithBoundary(hero, &frequency, v.Get(mf_WalkBlend), 10.0f, 50.0f);
    AI_EvalFunc_ANISetFrequency_C(hero, 0, frequency);
}
}  // namespace

int Kaelor_Bhv_GrabObject()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    if (v.Get(mi_BhvState) != 25 || !AI_EvalFunc_AITrackIs_C(2, FunctionOfKey(kPushObjectTrack)))
        return AI_Cl_CompiledDone;
    const V centre{0, 0, 0.75f};
    AI_EvalFunc_COLFindLineEventsRect_C(hero, 0, &centre, 1.0f, 0.5f);
    const V at = PosOf(hero);
    const int32_t i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &at, 1, 0x100100);
    // With no edge in reach there is nothing to line up with, so the object is let go.
    if (i < 0)
    {
        Kaelor_fnv_ReleaseInteractObject(hero);
        return AI_Cl_CompiledDone;
    }
    const V a = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1);
    const V n = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
    // Stands the hero off the middle of the edge by 0.6 times n: ends at x 1 and 3 with n = (0,
    // -1, 0) give x 2, y -0.6. The hero's own height is kept.
    V g = Add({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, n, 0.6f);
    g.z = at.z;
    OBJ_tdst_GameObject* held = v.Object(mo_HeldObject);
    // Detached while the hero is moved, so the object does not get carried along by the snap, then
    // attached again at the new offset.
    if (held) AI_EvalFunc_OBJDetachFromFather_C(held);
    AI_EvalFunc_OBJSetPos_C(hero, &g);
    if (held) AI_EvalFunc_OBJAttachToFather_C(held, hero);
    return AI_Cl_CompiledDone;
}

void Kaelor_fnv_PlayDragSounds(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_PlayDragSounds");
    if (!t) return;
    Vars& v = t.V();
    // A loop still playing ends the call here, so repeated calls neither stack loops nor repeat
    // the start sound.
    if (SND_IsPlaying(v.Get(mi_PushSoundHandle)) || v.Get(mi_HeldKind) != 1) return;
    OBJ_tdst_GameObject* box = v.Object(mo_HeldObject);
    if (!box) return;
    // A box without one of the sounds plays the other alone; without a loop
    // the handle stays what it was.
    int32_t start = 0, loop = 0;
    IO_Box_fnv_GetDragStartSound(box, &start);
    IO_Box_fnv_GetDragLoopSound(box, &loop);
    if (start != 0) AI_EvalFunc_SNDPlay_C(t.Obj(), 2, start);
    if (loop != 0) v.Set(mi_PushSoundHandle, AI_EvalFunc_SNDPlay_C(t.Obj(), 2, loop));
}

void Kaelor_fn_StopPushSound(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fn_StopPushSound");
    if (!t) return;
    Vars& v = t.V();
    if (SND_IsPlaying(v.Get(mi_PushSoundHandle))) SND_Stop(v.Get(mi_PushSoundHandle), 0.0f);
    // Cleared even when the sound had already ended, so no later call acts on an old handle.
    v.Set(mi_PushSoundHandle, -1);
}

int Kaelor_Bhv_PushObject()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    v.Set(mv_PushPos, PosOf(hero));
    OBJ_tdst_GameObject* held = v.Object(mo_HeldObject);
    int32_t down = 0;
    Kaelor_fn_bInputDown(hero, &down, v.Get(mi_PadIndex), 5);
    // Letting go of input 5 ends the push, and for kind 9 so does a collision report on the hero.
    if (!down || (v.Get(mi_HeldKind) == 9 && AI_EvalFunc_COLReportExists_C(hero, -1)))
    {
        Kaelor_fnv_ReleaseInteractObject(hero);
        return AI_Cl_CompiledDone;
    }
    const int32_t d = Direction(hero, v, held);
    // Runs only on a change, so the action is not set again every frame; it also updates
    // mi_PushDir, which the rumble test below reads.
    if (d != v.Get(mi_PushDir)) ChangeDirection(hero, v, held, d);
    if (v.Get(mi_PushDir) != 6)
    {
        // The level starts at 85 when a push begins after a rest and fades by 0.05 of that per
        // unit of frame time: after 4 units it is 68. The short pulse is sent anew each frame, so
        // it dies out soon after the push stops.
        const double level = 85.0 * double(v.Get(mf_RumbleLevel));
        fnv_AddTimedPulse(ObjectOfKey(kPushPullPulseObjectKey), 1, 0.1f, float(level), float(level));
        v.Set(mf_RumbleLevel, std::max(v.Get(mf_RumbleLevel) - 0.05f * FrameTime(), 0.0f));
    }
    if (v.Get(mf_StickMagnitude) <= kRest || !AI_EvalFunc_ANIChannelIsValid_C(hero, 1))
    {
        v.Set(mf_PushSideBlend, 0.0f);
        return AI_Cl_CompiledDone;
    }
    Blend(hero, v, held, d);
    return AI_Cl_CompiledDone;
}
