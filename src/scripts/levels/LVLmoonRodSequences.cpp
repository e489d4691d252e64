// The moon-rod puzzle's sequences: the demonstration that leaves the puzzle
// ready to play, the sinking of the rods, the light beams of the solved
// puzzle, the speaker's actions, the skip watcher and the hint voices. Each
// runs in a track slot, one step of its own per frame, and clears its slot
// when it ends.

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "gfx/FXmanager.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLmoonRodInternal.h"

namespace lvl::moonrod
{
namespace
{
// Plays the puzzle's scripted scenes as step machines over one shared variable buffer. The
// demonstration, the sinking and the solved sequence each advance i_Step, then hand over by
// setting i_State and clearing slot 2. The solved sequence grows its beams through f_BeamLength
// and f_BeamTarget, which change meaning from one step to the next, so the steps depend on their
// order. The skip watcher in slot 3 builds a scene's final picture at once and moves i_Step to its
// last step, which leaves the hand-over to the sequence itself.
constexpr uint32_t kBeamLookKey = 0x32002e5du;
// Offsets passed to enemy::WordOf: the first lets SkipWatch fire, the other two tell HintVoices
// whether the hero is in the spot.
constexpr int32_t kHeroControlWord = 1796, kHeroBehaviourWord = 1208, kHeroActionWord = 196;
// kSinkDepth is the whole travel of one rod. kFirstBeamStep is the least length a first or
// carried-over beam is drawn with.
constexpr float kSinkDepth = 1.9f, kBeamWidth = 0.6f, kRelayDrop = 2.25f, kFirstBeamStep = 1.6f;
/// Beam slots of ai_Beam: the falling beam, then three stages of four.
constexpr int kFallingBeam = 0, kStageBeams = 4;
/// The rods in beam order: relays 1 to 4 serve the buttons of rods 0, 1, 3 and 2.
constexpr int kBeamRods[4] = {0, 1, 3, 2};
// Indexed by beam number, not by rod number: relay k belongs to rod kBeamRods[k], so mixing the
// two indices would swap the last two pairs.
constexpr ObjWord kRelays[4] = {&Vars::o_Relay1, &Vars::o_Relay2, &Vars::o_Relay3, &Vars::o_Relay4};
// Attached to the platform in one go when the demonstration ends, so that play starts with them
// riding on it.
constexpr ObjWord kCarried[8] = {&Vars::o_Carried224, &Vars::o_Carried572, &Vars::o_Carried336,
                                 &Vars::o_Carried332, &Vars::o_Carried392, &Vars::o_Carried692,
                                 &Vars::o_Carried352, &Vars::o_Carried284};

// A single key, reached as index 0 in CreateBeam.
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', kBeamLookKey});

OBJ_tdst_GameObject* Speaker(const Vars& v)
{
    return Obj(v.o_Speaker);
}

// A missing speaker counts as done, so the steps that wait for it go on instead of waiting
// forever.
bool SpeakerDone(const Vars& v)
{
    OBJ_tdst_GameObject* speaker = Speaker(v);
    return !speaker || AI_EvalFunc_ACTGetStateBit_C(speaker) != 0;
}

// With k = -1 this subtracts: Add(end, start, -1) is the vector from start to end, which DrawStage
// scales and adds back to start.
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float k = 1.0f)
{
    return {a.x + b.x * k, a.y + b.y * k, a.z + b.z * k};
}

float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const float x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The point lies 2.25 below the relay in z, so a relay at height 10 gives a beam point at 7.75.
// Stages 0 and 1 share it, which makes their beams meet there.
MATH_tdst_Vector BeamPoint(const Vars& v, int relay)
{
    const MATH_tdst_Vector p = enemy::PosOf(Obj(v.*kRelays[relay]));
    return {p.x, p.y, p.z - kRelayDrop};
}

// The cast keeps the comparison signed. In an unsigned one the -1 of an empty slot would become
// the largest value and pass.
bool OwnBeam(int32_t id)
{
    return id >= int32_t(FX_Cuw_UpperIdBase);
}

// Creates the effect on the current object and answers its id. Each negative result becomes -1,
// the mark of an empty slot.
int32_t CreateBeam(const MATH_tdst_Vector& start, const MATH_tdst_Vector& end)
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const int32_t id = AI_EvalFunc_SFXCreateOnObjectUpper_C(self, 1);
    if (id < 0) return -1;
    AI_EvalFunc_SFXSetFlag_C(self, id, 0, 1);
    AI_EvalFunc_SFXSetFlag_C(self, id, 2, 1);
    AI_EvalFunc_SFXSetVector_C(self, id, 1200, &start);
    AI_EvalFunc_SFXSetVector_C(self, id, 1201, &end);
    AI_EvalFunc_SFXSetFloat_C(self, id, 1000, kBeamWidth);
    AI_EvalFunc_SFXSetFloat_C(self, id, 1001, 1.6f);
    AI_EvalFunc_SFXSetInt_C(self, id, 1100, int32_t(0x4C9B8474u));
    // Without the look object the beam still exists and its id is still returned; it just gets no
    // graphic here.
    if (OBJ_tdst_GameObject* look = g_Keys.Object(0)) AI_EvalFunc_SFXSetGraphic_C(self, id, look, 0);
    return id;
}

// The slot becomes -1 whether or not an effect was deleted, so a second call finds nothing to do.
// It has to run on the object that created the beam, since both calls name the current object.
void Delete(Vars& v, int slot)
{
    if (OwnBeam(v.ai_Beam[slot])) AI_EvalFunc_SFXDelete_C(AI_gpst_CurrentGameObject, v.ai_Beam[slot]);
    v.ai_Beam[slot] = -1;
}

void SetSourceGlow(const Vars& v, int32_t value)
{
    for (int32_t sub = 0; sub < 8; ++sub) Glow(Obj(v.o_Source), sub, 2, value);
}

/// Start and end of beam k of a stage (0: source to relays, 1: relays to
/// buttons, 2: holders A to receivers).
void StageBeam(const Vars& v, int stage, int k, MATH_tdst_Vector& start, MATH_tdst_Vector& end)
{
    // k numbers the beam and its relay, r the rod it serves: k = 2 uses the third relay but the
    // button and holders of rod 3.
    const int r = kBeamRods[k];
    switch (stage)
    {
    case 0:
        start = enemy::PosOf(Obj(v.o_Source));
        end = BeamPoint(v, k);
        break;
    case 1:
        start = BeamPoint(v, k);
        end = enemy::PosOf(Of(v, r, &RodWords::button));
        break;
    // Stage 2 passes no relay; it runs straight from holder A to the receiver of the same rod.
    default:
        start = enemy::PosOf(Of(v, r, &RodWords::holderA));
        end = enemy::PosOf(Of(v, r, &RodWords::receiver));
        break;
    }
}

/// The stage's four beams, each cut to the length (full when shorter).
void DrawStage(Vars& v, int stage, float length)
{
    // The new ids overwrite the slots without a look at the old ones, so earlier beams of the
    // stage must be deleted before this runs or their ids are lost.
    for (int k = 0; k < 4; ++k)
    {
        MATH_tdst_Vector start, end;
        StageBeam(v, stage, k, start, end);
        const float full = Distance(start, end);
        // Moves the end back along the beam: with full 10 and length 4 it lies at 0.4 of the way.
        // The second test keeps a beam of no length out of the division.
        if (full > length && full > 0.0f) end = Add(start, Add(end, start, -1.0f), length / full);
        // Slot 0 is the falling beam, so stage 0 fills 1 to 4, stage 1 fills 5 to 8 and stage 2
        // fills 9 to 12.
        v.ai_Beam[1 + stage * kStageBeams + k] = CreateBeam(start, end);
    }
}

void DeleteStage(Vars& v, int stage)
{
    for (int k = 0; k < 4; ++k) Delete(v, 1 + stage * kStageBeams + k);
}

// Rod 0's button gets the fixed value 255, while the other three use the configured i_GlowOn.
void ButtonsLit(const Vars& v)
{
    GlowButton(v, 0, 255);
    for (int r : {1, 3, 2}) GlowButton(v, r, v.i_GlowOn);
}

/// One frame of a growing stage; true when it ended.
bool GrowStage(Vars& v, int stage, float speed)
{
    // A length of zero means this stage has drawn nothing yet; after that, last frame's beams must
    // go before the longer ones are created.
    if (v.f_BeamLength > 0.0f) DeleteStage(v, stage);
    float length = v.f_BeamLength + speed * FrameTime();
    if (stage == 0 && v.f_BeamLength == 0.0f && length < kFirstBeamStep) length = kFirstBeamStep;
    // The target is measured for the first beam only. The other three stop at their own ends
    // through the cut in DrawStage, and the stage ends for all four together.
    if (length < v.f_BeamTarget)
    {
        DrawStage(v, stage, length);
        v.f_BeamLength = length;
        return false;
    }
    // No beam is longer than 1e30, so nothing is cut and each beam reaches its end point exactly.
    DrawStage(v, stage, 1e30f);
    if (stage == 0)
    {
        Glow(Obj(v.o_Relay1), 25, 2, v.i_Relay1Glow);
        // The overshoot goes into the next stage so the light does not pause at the relays: length
        // 27 against target 24 starts stage 1 at 3, while length 25 leaves only 1 and is raised to
        // 1.6.
        const float over = std::fmax(length - v.f_BeamTarget, kFirstBeamStep);
        // Stage 1 is already drawn in this frame. Its f_BeamLength is therefore above zero when
        // step 47 first runs, which makes that step delete these beams before it draws new ones.
        DrawStage(v, 1, over);
        v.f_BeamLength = over;
        v.f_BeamTarget = Distance(BeamPoint(v, 0), enemy::PosOf(Of(v, 0, &RodWords::button)));
    }
    else if (stage == 1)
    {
        // Stage 2 starts from zero, without overshoot, because step 48 lights the buttons in
        // between.
        v.f_BeamLength = 0.0f;
        v.f_BeamTarget =
            Distance(enemy::PosOf(Of(v, 0, &RodWords::holderA)), enemy::PosOf(Of(v, 0, &RodWords::receiver)));
    }
    return true;
}

/// One frame of the falling beam; true when it landed.
bool FallingBeam(Vars& v)
{
    // Step 42 sets exactly 20, so that value also means that no falling beam exists yet; each
    // later frame replaces the one before.
    if (v.f_BeamLength != 20.0f) Delete(v, kFallingBeam);
    const MATH_tdst_Vector p = enemy::PosOf(Obj(v.o_Source));
    // In this step f_BeamTarget is a height, the z of the beam's fixed upper end, and not a
    // length.
    const MATH_tdst_Vector top{p.x, p.y, v.f_BeamTarget};
    // At 40 units per second the fall of 20 units takes about half a second; a frame of 0.02
    // seconds takes off 0.8.
    const float shrunk = v.f_BeamLength - 40.0f * FrameTime();
    if (shrunk > 0.0f)
    {
        // Drawn with the length from before this frame's shrinking, so the first beam has no
        // length while the source stands still: both ends lie 20 above it.
        v.ai_Beam[kFallingBeam] = CreateBeam(top, {p.x, p.y, p.z + v.f_BeamLength});
        v.f_BeamLength = shrunk;
        return false;
    }
    v.ai_Beam[kFallingBeam] = CreateBeam(top, p);
    Sound(v.k_LandSound);
    Action(Obj(v.o_Stage), 3);
    // Both values change meaning here: the length becomes the glow counter of SourceLights, and
    // the target becomes the distance to the first relay for stage 0.
    v.f_BeamLength = 0.0f;
    v.f_BeamTarget = Distance(p, enemy::PosOf(Obj(v.o_Relay1)));
    return true;
}

/// One frame of the source lighting up; true when it is full.
bool SourceLights(Vars& v)
{
    // f_BeamLength serves as the glow value here. It goes back to zero at the end, which GrowStage
    // needs to see that stage 0 has no beams yet.
    v.f_BeamLength += v.f_SourceGlowRate * FrameTime();
    if (v.f_BeamLength <= float(v.i_SourceGlowFull))
    {
        SetSourceGlow(v, int32_t(std::lround(v.f_BeamLength)));
        return false;
    }
    SetSourceGlow(v, v.i_SourceGlowFull);
    v.f_BeamLength = 0.0f;
    return true;
}

/// One frame of the sinking rods; true when all four have sunk.
bool SinkRodsStep(Vars& v)
{
    // Expects af_SinkDepth to be zero for each rod when the sinking begins, as neither this step
    // nor SinkRods resets it.
    const float now = Now();
    bool all = true;
    for (int i = 0; i < 4; ++i)
    {
        if (v.ai_Place[i] == kSunkPlace) continue;
        // Rod i starts i delays after the time mark: with a delay of 0.5, rod 3 starts after 1.5
        // seconds. A rod still waiting clears the result, so the step cannot end early.
        if (!(now > v.f_TimeMark + float(i) * v.f_Delay))
        {
            all = false;
            continue;
        }
        // The frame time is used directly as distance, one unit per second, so a rod needs about
        // 1.9 seconds.
        float step = FrameTime();
        // A depth of exactly zero marks a rod that has not moved yet, which ties the start effect
        // to its first movement.
        if (v.af_SinkDepth[i] == 0.0f) Emit(Of(v, i, &RodWords::genStart));
        if (v.af_SinkDepth[i] + step >= kSinkDepth)
        {
            // The last step is shortened to land on the full depth: from 1.89 a frame of 0.02
            // moves the rod only 0.01. The place set below makes later frames pass over this rod.
            step = kSinkDepth - v.af_SinkDepth[i];
            v.af_SinkDepth[i] = kSinkDepth;
            v.ai_Place[i] = kSunkPlace;
            Emit(Of(v, i, &RodWords::genEnd));
        }
        else
        {
            v.af_SinkDepth[i] += step;
            all = false;
        }
        if (OBJ_tdst_GameObject* rod = Of(v, i, &RodWords::rod))
        {
            // The rod moves against its own sight direction, not along a fixed world axis, so its
            // orientation decides where it sinks.
            MATH_tdst_Vector move = Add({0, 0, 0}, enemy::SightOf(rod), -step);
            AI_EvalFunc_OBJMove_C(rod, &move);
        }
    }
    return all;
}

/// The lowering, turning and lifting steps of the demonstration: one
/// motion step, then its end feedback and the next motion's start.
struct DemoMotion
{
    int32_t step;
    bool lift, up;  ///< a lift (up or down) or a turn (up: forward)
    float distance;
    Motion end;
    // False where a slide or the end of the demonstration follows; next is then only a filler and
    // is not read.
    bool hasNext;
    Motion next;
};
// The gaps at 104 to 106 and 109 to 111 are the slides, handled in the switch. By the table the
// lowerings add up to 30 and the lift gives 5 back, so the platform ends 25 lower, and the two
// quarter turns cancel out.
constexpr DemoMotion kDemoMotions[] = {
    {101, true, false, 10.0f, Motion::Lower, true, Motion::Turn},
    {102, false, false, kQuarterTurn, Motion::Turn, true, Motion::Lower},
    {103, true, false, 5.0f, Motion::Lower, false, Motion::Lift},
    {107, true, true, 5.0f, Motion::Lift, true, Motion::Turn},
    {108, false, true, kQuarterTurn, Motion::Turn, false, Motion::Lift},
    {112, true, false, 15.0f, Motion::Lower, false, Motion::Lift},
};

/// The demonstration's slide of rod r from holder A to holder B: start, the
/// slide out and the change of holder, the slide back.
void DemoSlideStart(Vars& v, int r)
{
    // Holder A must be free of the platform while the rod slides; DemoSlideBack attaches it again
    // before the platform moves on.
    Detach(Of(v, r, &RodWords::holderA));
    GlowButton(v, r, v.i_GlowOn);
    Sound(v.k_SlideStart);
    Emit(Of(v, r, &RodWords::genStart));
    Emit(Of(v, r, &RodWords::genEnd));
}

bool DemoSlideOut(Vars& v, int r)
{
    if (!MoveRod(v, r, 6)) return false;
    // Runs once, in the frame the slide finishes, and its result is not used. Progress then goes
    // back to zero for the slide back.
    MoveRod(v, r, 4);
    v.f_Progress = 0.0f;
    return true;
}

bool DemoSlideBack(Vars& v, int r)
{
    if (!MoveRod(v, r, 7)) return false;
    Sound(v.k_SlideEnd);
    Attach(Of(v, r, &RodWords::holderA), Obj(v.o_Platform));
    v.f_Progress = 0.0f;
    GlowButton(v, r, v.i_GlowOff);
    return true;
}
}  // namespace

void SkipDemonstration(Vars& v, bool moveHero)
{
    OBJ_tdst_GameObject* platform = Obj(v.o_Platform);
    // Rods 1 and 2 come loose first, so that moving the platform below does not carry them away
    // from the positions they are given.
    for (int r : {1, 2}) Detach(Of(v, r, &RodWords::rod));
    for (int r = 0; r < 4; ++r) Attach(Of(v, r, &RodWords::holderA), platform);
    Attach(Obj(v.o_LiftedWith), platform);
    const MATH_tdst_Vector sight0 = enemy::SightOf(Of(v, 0, &RodWords::rod));
    // Final positions of rods 1 and 2. They differ by 5 in z, as in the played version: rod 1
    // slides after lowerings of 10 and 5, rod 2 after a lift of 5.
    const MATH_tdst_Vector rodAt[2] = {{22.2173f, 31.2017f, -56.1425f}, {22.1981f, 31.1841f, -51.1426f}};
    for (int k = 0; k < 2; ++k)
        if (OBJ_tdst_GameObject* rod = Of(v, k + 1, &RodWords::rod))
        {
            AI_EvalFunc_OBJSetPos_C(rod, &rodAt[k]);
            AI_EvalFunc_OBJSetSight_C(rod, &sight0);
        }
    if (platform) AI_EvalFunc_OBJSetPos_C(platform, &kSkipPlatformAt);
    if (OBJ_tdst_GameObject* hero = moveHero ? HeroObject() : nullptr)
    {
        MATH_tdst_Vector at = enemy::PosOf(hero);
        at.z = -64.3993f;
        AI_EvalFunc_OBJSetPos_C(hero, &at);
    }
    for (int r : {1, 2}) Attach(Of(v, r, &RodWords::rod), Of(v, r, &RodWords::holderB));
    // The next run of the demonstration sees 113 and calls EndDemonstration. Calling that from
    // here would let the watcher's ClearSlot(3) remove the speaker track it starts.
    v.i_Step = 113;
    Action(Obj(v.o_Speaker), 0);
    if (platform) AI_EvalFunc_OBJSetSight_C(platform, &v.v_PlatformSight);
}

void EndDemonstration(Vars& v)
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (OBJ_tdst_GameObject* vcr = Vcr()) VCR_Manager_fnv_RaiseAvailableTime(vcr, 1.0f);
    v.i_State = kPlaying;
    v.i_Level = 0;
    v.i_Reset4 = 0;
    Mark(v, 2.0f);
    v.i_SpeakerStep = 0;
    // Slot 3 is free by now: step 111 cleared the skip watcher, or the watcher cleared itself
    // after a skip. The mark above holds the speaker back for two seconds.
    Track(3, kSpeakerKey);
    for (int r = 0; r < 4; ++r) v.ai_Place[r] = kInB;
    v.f_Progress = 0.0f;
    v.f_TurnProgress = 0.0f;
    v.b_LeverHeld = 0;
    v.b_LeverMoving = 0;
    SetZoneTag(v.o_Zone0, 12);
    SetZoneTag(v.o_Zone3, 2);
    SetZoneTag(v.o_Zone1, 14);
    SetZoneTag(v.o_Zone2a, 0);
    SetZoneTag(v.o_Zone2b, 11);
    SetZoneTag(v.o_Zone2c, 7);
    OBJ_tdst_GameObject* platform = Obj(v.o_Platform);
    for (ObjWord carried : kCarried) Attach(Obj(v.*carried), platform);
    // This object rode with the platform only for the demonstration; play starts with it on its
    // own.
    Detach(Obj(v.o_LiftedWith));
    GlowButton(v, 3, v.i_GlowOn);
    SendId(Of(v, 3, &RodWords::button), 110);
    ClearSlot(2);
    MoonRod_Puzzle_fnv_LockLevers(self, 0);
    if (OBJ_tdst_GameObject* lift = Obj(v.o_LiftLever)) IO_RotatingLever_fnv_SetTurnLimits(lift, kQuarterTurn, -1.0f);
}

void ShowSolvedState(Vars& v)
{
    // Must come first, because the drawing below overwrites the beam slots and a beam left there
    // could no longer be deleted.
    DeleteBeams(v);
    v.b_BeamsShown = 1;
    SendRequest(Obj(v.o_Signal), 207);
    Action(Obj(v.o_Stage), 0);
    const MATH_tdst_Vector p = enemy::PosOf(Obj(v.o_Source));
    v.ai_Beam[kFallingBeam] = CreateBeam({p.x, p.y, p.z + 20.0f}, p);
    SetSourceGlow(v, v.i_SourceGlowFull);
    for (int stage = 0; stage < 3; ++stage) DrawStage(v, stage, 1e30f);
    ButtonsLit(v);
    Glow(Obj(v.o_Relay1), 25, 2, v.i_Relay1Glow);
    Glow(Obj(v.o_Indicator), 1, 0, v.i_IndicatorGlowSunk);
    Action(Obj(v.o_Receivers), 1);
    // Step 51 with a start time of zero makes the end wait count from clock zero, so the solved
    // sequence normally finishes on its next run.
    v.i_Step = 51;
    v.f_Progress = 0.0f;
}

void DeleteBeams(Vars& v)
{
    // 13 slots: the falling beam and three stages of four.
    for (int slot = 0; slot < 13; ++slot) Delete(v, slot);
}
}  // namespace lvl::moonrod

using namespace lvl::moonrod;

int MoonRod_Puzzle_Demonstration()
{
    Vars* v = OwnVars();
    if (!v) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* speaker = Obj(v->o_Speaker);
    // Steps listed in the motion table are handled here, one motion call per frame; the others
    // fall through to the switch.
    for (const DemoMotion& d : kDemoMotions)
    {
        if (d.step != v->i_Step) continue;
        const bool done = d.lift ? LiftStep(*v, d.up, d.distance, 1.0f) : TurnStep(*v, d.up, d.distance);
        if (!done) return AI_Cl_CompiledDone;
        // Both counters are cleared because the next motion may be a lift, a turn or a slide.
        v->f_Progress = 0.0f;
        v->f_TurnProgress = 0.0f;
        Feedback(*v, false, d.end);
        if (d.hasNext) Feedback(*v, true, d.next);
        ++v->i_Step;
        return AI_Cl_CompiledDone;
    }
    switch (v->i_Step)
    {
    case 0:
        SendId(Obj(v->o_OnDemoStart), 110);
        Action(speaker, 1);
        Say(*v, 0, 2, 0.0f);
        Mark(*v, 0.5f);
        v->i_Step = 1;
        break;
    case 1:
        if (!Waited(*v)) break;
        // From here until step 111 the demonstration can be skipped.
        Track(3, kSkipWatchKey);
        v->i_Step = 3;
        break;
    case 3:
        if (SpeakerDone(*v)) v->i_Step = 6;
        break;
    case 6:
        Action(speaker, 2);
        Say(*v, 1, 0, 0.5f);
        Action(Obj(v->o_DemoActor), 2);
        v->i_Step = 7;
        break;
    case 7:
        if (SpeakerDone(*v)) v->i_Step = 8;
        break;
    case 8:
        Mark(*v, 0.5f);
        v->i_Step = 9;
        break;
    case 9:
        if (Waited(*v)) v->i_Step = 100;
        break;
    case 100:
    {
        OBJ_tdst_GameObject* platform = Obj(v->o_Platform);
        Attach(Of(*v, 1, &RodWords::rod), Of(*v, 1, &RodWords::holderA));
        Attach(Of(*v, 2, &RodWords::rod), Of(*v, 2, &RodWords::holderA));
        for (int r = 0; r < 4; ++r) Attach(Of(*v, r, &RodWords::holderA), platform);
        // With the holders B loose and the holders A on the platform, its movement shifts the two
        // sets against each other, which lines rods up with new holders.
        for (int r = 0; r < 4; ++r) Detach(Of(*v, r, &RodWords::holderB));
        v->f_Progress = 0.0f;
        v->f_TurnProgress = 0.0f;
        Feedback(*v, true, Motion::Lower);
        Action(speaker, 3);
        Say(*v, 2, 0, 0.5f);
        Say(*v, 3, 0, 5.0f);
        Say(*v, 4, 0, 5.0f);
        v->i_Step = 101;
        break;
    }
    case 104:
        DemoSlideStart(*v, 1);
        v->i_Step = 105;
        break;
    case 105:
        if (DemoSlideOut(*v, 1)) v->i_Step = 106;
        break;
    case 106:
        if (!DemoSlideBack(*v, 1)) break;
        // Row 103 names no next motion, so the start feedback of the lift in step 107 is given
        // here, after the slide.
        Feedback(*v, true, Motion::Lift);
        v->i_Step = 107;
        break;
    case 109:
        DemoSlideStart(*v, 2);
        v->i_Step = 110;
        break;
    case 110:
        if (DemoSlideOut(*v, 2)) v->i_Step = 111;
        break;
    case 111:
        if (!DemoSlideBack(*v, 2)) break;
        // Ends the chance to skip and frees the slot for the speaker's track, which
        // EndDemonstration starts after the last lowering.
        ClearSlot(3);
        Feedback(*v, true, Motion::Lower);
        v->i_Step = 112;
        break;
    default:
        if (v->i_Step >= 113) EndDemonstration(*v);
        // Steps 2, 4 and 5 name nothing: on to the next.
        else
            ++v->i_Step;
        break;
    }
    return AI_Cl_CompiledDone;
}

int MoonRod_Puzzle_SinkRods()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars* v = OwnVars();
    if (!v) return AI_Cl_CompiledDone;
    if (v->i_State != kSinking)
    {
        enemy::Report(kModel, "the sinking runs outside its state", self);
        return AI_Cl_CompiledDone;
    }
    switch (v->i_Step)
    {
    case 30:
        // f_Progress holds a start time in this step, unlike the motion steps, where it counts how
        // far a movement has come.
        if (!(Now() > v->f_Progress + v->f_SinkWait)) break;
        v->f_Progress = 0.0f;
        v->i_Step = 31;
        break;
    case 31:
        for (int r = 0; r < 4; ++r)
        {
            Detach(Of(*v, r, &RodWords::holderA));
            Detach(Of(*v, r, &RodWords::rod));
        }
        // Turns the hierarchy round so the holders go down with the rods. The detaching above
        // comes first for all rods: a rod still hanging from its holder A would otherwise form a
        // loop with it.
        for (int r = 0; r < 4; ++r) Attach(Of(*v, r, &RodWords::holderA), Of(*v, r, &RodWords::rod));
        v->f_Progress = 0.0f;
        Mark(*v, v->f_SinkStagger);
        v->i_Step = 32;
        break;
    case 32:
        if (!SinkRodsStep(*v)) break;
        Glow(Obj(v->o_Indicator), 1, 0, v->i_IndicatorGlowSunk);
        v->f_Progress = 0.0f;
        v->i_Step = 33;
        break;
    case 33:
        SendRequest(Obj(v->o_Signal), 206);
        v->f_Progress = 0.0f;
        v->i_Step = 34;
        break;
    default:
        // Whatever lower step was left behind, the sinking begins at 30.
        if (v->i_Step < 30)
        {
            v->i_Step = 30;
            break;
        }
        if (OBJ_tdst_GameObject* vcr = Vcr()) VCR_Manager_fnv_RaiseAvailableTime(vcr, 1.0f);
        Say(*v, 12, 0, 1.0f);
        for (int r = 0; r < 4; ++r) Attach(Of(*v, r, &RodWords::rod), Of(*v, r, &RodWords::receiver));
        v->i_State = kSunk;
        // State and step are both set for the solved sequence, which refuses to run in another
        // state and starts at step 40.
        v->i_Step = 40;
        ClearSlot(2);
        break;
    }
    return AI_Cl_CompiledDone;
}

int MoonRod_Puzzle_SolvedSequence()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars* v = OwnVars();
    if (!v) return AI_Cl_CompiledDone;
    if (v->i_State != kSunk)
    {
        enemy::Report(kModel, "the solved sequence runs outside its state", self);
        return AI_Cl_CompiledDone;
    }
    switch (v->i_Step)
    {
    // Steps 40 to 43 time their waits on f_Progress: the time mark is the
    // speaker's, whose last actions wait on it meanwhile.
    case 40:
        v->f_Progress = Now();
        v->i_Step = 41;
        break;
    case 41:
        if (!(Now() > v->f_Progress + 0.5f)) break;
        Track(3, kSkipWatchKey);
        v->i_Step = 42;
        break;
    case 42:
        v->b_BeamsShown = 1;
        v->f_BeamLength = 20.0f;
        // The height of the upper beam end, 20 above the source, matching the start length so that
        // the beam grows from nothing.
        v->f_BeamTarget = enemy::PosOf(Obj(v->o_Source)).z + 20.0f;
        v->f_Progress = Now();
        v->i_Step = 43;
        break;
    case 43:
        // Stands before the wait, so the request goes out on each run of this step until 2.5
        // seconds have passed.
        SendRequest(Obj(v->o_Signal), 207);
        if (!(Now() - v->f_Progress >= 2.5f)) break;
        Action(Obj(v->o_Stage), 1);
        v->i_Step = 44;
        break;
    case 44:
        if (FallingBeam(*v)) v->i_Step = 45;
        break;
    case 45:
        if (SourceLights(*v)) v->i_Step = 46;
        break;
    case 46:
        // Speeds are units per second: a distance of 24 at 80 takes 0.3 seconds.
        if (GrowStage(*v, 0, 80.0f)) v->i_Step = 47;
        break;
    case 47:
        if (GrowStage(*v, 1, 100.0f)) v->i_Step = 48;
        break;
    case 48:
        // The buttons light up only after the stage 1 beams have reached them.
        ButtonsLit(*v);
        v->i_Step = 49;
        break;
    case 49:
        if (GrowStage(*v, 2, 100.0f)) v->i_Step = 50;
        break;
    case 50:
        if (OBJ_tdst_GameObject* speaker = Obj(v->o_Speaker)) AI_EvalFunc_OBJSetInactive_C(speaker, 1);
        Action(Obj(v->o_Receivers), 1);
        Sound(v->k_BeamsEndSound);
        v->f_Progress = Now();
        v->i_Step = 51;
        break;
    default:
        if (v->i_Step < 40)
        {
            v->i_Step = 40;
            break;
        }
        if (!(Now() > v->f_Progress + v->f_EndWait)) break;
        if (OBJ_tdst_GameObject* vcr = Vcr()) VCR_Manager_fnv_RaiseAvailableTime(vcr, 1.0f);
        SendId(Obj(v->o_OnEnd1), 110);
        // Stops the skip watcher before the state changes, as the sequence it could shorten is
        // over.
        ClearSlot(3);
        SendId(Obj(v->o_OnEnd2), 110);
        v->i_State = kSolved;
        ClearSlot(2);
        break;
    }
    return AI_Cl_CompiledDone;
}

int MoonRod_Puzzle_SpeakerActions()
{
    Vars* v = OwnVars();
    // Each run waits for the time mark first, so a Mark in one step delays the step after it.
    if (!v || !Waited(*v)) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* speaker = Obj(v->o_Speaker);
    switch (v->i_SpeakerStep)
    {
    case 0:
        Action(speaker, 4);
        v->i_SpeakerStep = 1;
        break;
    case 1:
        if (!SpeakerDone(*v)) break;
        Mark(*v, 0.7f);
        v->i_SpeakerStep = 2;
        break;
    case 6:
        Action(speaker, 9);
        Mark(*v, 10.0f);
        v->i_SpeakerStep = 7;
        break;
    case 8:
        Action(speaker, 11);
        Mark(*v, 3.0f);
        v->i_SpeakerStep = 9;
        break;
    case 9:
        Action(speaker, 12);
        Mark(*v, 10.0f);
        v->i_SpeakerStep = 10;
        break;
    default:
    {
        // 2: action 5; 3 to 5: actions 6 to 8; 7: action 10; 10: action 13.
        const int32_t s = v->i_SpeakerStep;
        // A run of actions ends here: the track clears itself and leaves i_SpeakerStep alone, so
        // whoever starts it again has to set the step first. Started at 8, it plays 11, 12 and 13
        // and then stops.
        const int32_t action = s == 2 ? 5 : (s >= 3 && s <= 5) ? s + 3 : s == 7 ? 10 : s == 10 ? 13 : -1;
        if (action >= 0) Action(speaker, action);
        AI_EvalFunc_AITrackCurClear_C();
        break;
    }
    }
    return AI_Cl_CompiledDone;
}

int MoonRod_Puzzle_SkipWatch()
{
    Vars* v = OwnVars();
    if (!v) return AI_Cl_CompiledDone;
    if (enemy::WordOf(HeroObject(), kHeroControlWord) == 0) return AI_Cl_CompiledDone;
    // In any other state the watcher does nothing but clear its slot. It works once and has to be
    // started again for the next sequence.
    if (v->i_State == kDemonstration)
    {
        SkipDemonstration(*v, true);
        Say(*v, 4, 2, 1.0f);
    }
    else if (v->i_State == kSunk)
        ShowSolvedState(*v);
    ClearSlot(3);
    return AI_Cl_CompiledDone;
}

int MoonRod_Puzzle_HintVoices()
{
    Vars* v = OwnVars();
    if (!v) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* hero = Obj(v->o_Hero);
    if (!hero) return AI_Cl_CompiledDone;
    const bool held = enemy::WordOf(hero, kHeroBehaviourWord) == 7;
    const bool inSpot = held || enemy::WordOf(hero, kHeroActionWord) == 20;
    if (inSpot && v->i_HintCount == 0)
    {
        Say(*v, 30, 1, 0.0f);
        // The latch keeps the second hint from following at once: the hero has to leave the spot,
        // which clears it, and come back. After the second hint the count of 2 blocks both.
        v->b_HintLatch = 1;
        v->i_HintCount = 1;
    }
    if (!inSpot) v->b_HintLatch = 0;
    if (inSpot && !v->b_HintLatch && v->i_HintCount == 1)
    {
        Say(*v, 31, 1, 0.0f);
        v->i_HintCount = 2;
    }
    return AI_Cl_CompiledDone;
}

int MoonRod_Puzzle_DeleteBeams()
{
    if (Vars* v = OwnVars()) DeleteBeams(*v);
    return AI_Cl_CompiledDone;
}
