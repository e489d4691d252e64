// The moon-rod puzzle's model: its start, its message loop, the mechanism
// (lift, lowering, quarter turns, rod slides), the levers' limits read from
// the zone tags under the rods, and the save and load of its state. The
// sequences are in LVLmoonRodSequences.cpp.

#include "scripts/levels/LVLmoonRod.h"

#include <cmath>
#include <cstdio>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLmoonRodInternal.h"
#include "scripts/levels/LVLpulse.h"

namespace lvl::moonrod
{
// One row for each rod, in the order of the index r used throughout: the words that hold its
// objects and its said flag, then the hint line and the number of rods in holders A at which it
// fits. Read by that count, the hints run rod 3 at 0, rod 0 at 1, rod 2 at 2 and rod 1 at 3.
const RodWords kRods[4] = {
    {&Vars::o_Rod0, &Vars::o_HolderA0, &Vars::o_HolderB0, &Vars::o_Button0, &Vars::o_First0, &Vars::o_Second0,
     &Vars::o_GenStart0, &Vars::o_GenEnd0, &Vars::o_Receiver0, &Vars::b_HintSaid0, 7, 1},
    {&Vars::o_Rod1, &Vars::o_HolderA1, &Vars::o_HolderB1, &Vars::o_Button1, &Vars::o_First1, &Vars::o_Second1,
     &Vars::o_GenStart1, &Vars::o_GenEnd1, &Vars::o_Receiver1, &Vars::b_HintSaid1, 9, 3},
    {&Vars::o_Rod2, &Vars::o_HolderA2, &Vars::o_HolderB2, &Vars::o_Button2, &Vars::o_First2, &Vars::o_Second2,
     &Vars::o_GenStart2, &Vars::o_GenEnd2, &Vars::o_Receiver2, &Vars::b_HintSaid2, 8, 2},
    {&Vars::o_Rod3, &Vars::o_HolderA3, &Vars::o_HolderB3, &Vars::o_Button3, &Vars::o_First3, &Vars::o_Second3,
     &Vars::o_GenStart3, &Vars::o_GenEnd3, &Vars::o_Receiver3, &Vars::b_HintSaid3, 6, 0},
};

namespace
{
constexpr uint32_t kVcrKey = 0x0a000411u, kHeroKey = 0xcc000431u, kCameraKey = 0xcc000403u,
                   kPulseKey = 0x320031fau;
/// The particle generators the start stores: start and end of rods 0 to 3.
constexpr uint32_t kGenerators[4][2] = {
    {0x87005394u, 0x87005396u}, {0x87005398u, 0x870098edu}, {0x870098ebu, 0x870053a2u}, {0x8700538eu, 0x87005390u}};
// kSlide is the distance each holder covers one way. MoveRod advances by the frame time itself, so
// it is also the seconds a pass takes: 1.64 out and 1.64 back.
constexpr float kSlide = 1.64f, kMarkConst = 0.0636620f;
constexpr const char* kRodNames[4] = {"NEW_MOON_ROD", "CRESCENT_MOON_ROD", "HALF_MOON_ROD", "FULL_MOON_ROD"};
/// The zones whose zone-2 tags a rod's change of holder sets: {zone word, tag into B, tag into A}.
struct ZoneTag
{
    ObjWord zone;
    int32_t intoB, intoA;
};
// The tags are bit masks that UpdateLeverLimits combines: bits 1 and 0 free the lift lever's two
// ways, bits 2 and 3 the turn lever's. A rod going into B takes one bit from each of its zones:
// rod 0 turns 13 (1101) into 12 (1100), and rod 2 leaves 11 (1011) and 7 (0111), each closing one
// turning direction. Unused places of a row keep a null zone member, which MoveRod tests for.
constexpr ZoneTag kRodZones[4][3] = {
    {{&Vars::o_Zone0, 12, 13}},
    {{&Vars::o_Zone1, 14, 15}},
    {{&Vars::o_Zone2a, 0, 2}, {&Vars::o_Zone2b, 11, 15}, {&Vars::o_Zone2c, 7, 15}},
    {{&Vars::o_Zone3, 2, 10}},
};

// The entries are fetched by position through KeyIndex, so both lists must keep the same order.
// The last one is a function key, with the other kind character, and is read with Function instead
// of Object.
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', kVcrKey}, enemy::KeyRef{'(', kHeroKey}, enemy::KeyRef{'(', kCameraKey},
                          enemy::KeyRef{'(', kPulseKey}, enemy::KeyRef{'\'', kMainKey});
enum KeyIndex : size_t
{
    kVcr,
    kHero,
    kCamera,
    kPulse,
    kMain,
};

/// The AI array the collision query fills: room for every object a rod's
/// zone can meet in a hall.
constexpr int32_t kZoneRoom = 16;

// A null sender is no lever, even when a lever word is unset and also resolves to null.
bool IsLever(const Vars& v, OBJ_tdst_GameObject* o)
{
    return o && (o == Obj(v.o_LiftLever) || o == Obj(v.o_TurnLever));
}

int ButtonOf(const Vars& v, OBJ_tdst_GameObject* o)
{
    // The test on o ends the loop at once for a null sender; otherwise an unset button word would
    // match it and return a rod.
    for (int r = 0; r < 4 && o; ++r)
        if (Of(v, r, &RodWords::button) == o) return r;
    return -1;
}

bool Aligned(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    int32_t out = 0;
    // The procedure ignores its puzzle argument, so passing the current object here has no effect
    // on the result.
    MoonRod_Puzzle_fnb_AreAligned(AI_gpst_CurrentGameObject, &out, a, b);
    return out != 0;
}

void Limits(OBJ_tdst_GameObject* lever, float a, float b)
{
    if (lever) IO_RotatingLever_fnv_SetTurnLimits(lever, a, b);
}

/// The zone tag under a rod in holder A; false (logged) when its zone meets nothing.
bool TagUnder(OBJ_tdst_GameObject* rod, int r, int32_t& tag)
{
    uint32_t words[kZoneRoom] = {};
    // The list is a view over words: the query writes its results into that buffer, at most
    // kZoneRoom of them.
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), uint32_t(kZoneRoom)};
    // A missing rod gives a count of 0 and so ends in the same report as a rod whose zone meets
    // nothing.
    const int32_t n = rod ? AI_EvalFunc_COLGetCollidingObjects_C(rod, &list, 2, 2, -1, 0, 0) : 0;
    OBJ_tdst_GameObject* first = n > 0 ? AI_ValueToObject(words[0]) : nullptr;
    if (!first)
    {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Invalid collision zone where %s is.  Make sure that the ZDE is correctly loaded", kRodNames[r]);
        enemy::Report(kModel, text, AI_gpst_CurrentGameObject);
        return false;
    }
    // The first object met decides the tag; further results are not looked at.
    tag = AI_EvalFunc_COLGetZoneTag_C(first, 2);
    return true;
}

// Starts a change of holder: effects and voice here, then the mechanism in slot 2 does the moving
// with step 5 (B to A) or 4 (A to B). ai_Place and i_RodsInA keep their old values until SlideEnd,
// so the choice of a voice line sees the state before the move.
void StartSlide(Vars& v, int r)
{
    Sound(v.k_SlideStart);
    Emit(Of(v, r, &RodWords::genStart));
    Emit(Of(v, r, &RodWords::genEnd));
    v.i_SelectedRod = r;
    // Holder A leaves the platform for the length of the slide, and SlideEnd hangs it back.
    // i_SelectedRod must not change in between, or another holder would be attached instead.
    Detach(Of(v, r, &RodWords::holderA));
    if (v.ai_Place[r] == kInB)
    {
        v.i_Step = 5;
        const RodWords& rod = kRods[r];
        const int32_t count = v.i_RodsInA;
        if (count == rod.hintCount && !(v.*rod.hintSaid))
        {
            Say(v, rod.hintLine, r == 3 ? 0 : 2, 1.0f);
            v.*rod.hintSaid = 1;
        }
        else if (r != 3)
        {
            if (count == 0 && !v.b_WrongLineSaid)
            {
                Say(v, 22, 2, 1.0f);
                v.b_WrongLineSaid = 1;
            }
            else if (count != rod.hintCount)
                Say(v, 26, 2, 1.0f);
        }
        if (!v.b_Line28Said)
        {
            Say(v, 28, 0, 1.0f);
            v.b_Line28Said = 1;
        }
    }
    else
        v.i_Step = 4;
    SendId(Of(v, r, &RodWords::first), 110);
    // The levers stay locked during the slide, since a lift or turn would use the same step,
    // progress and slot 2.
    MoonRod_Puzzle_fnv_LockLevers(AI_gpst_CurrentGameObject, 1);
    Track(2, kMechanismKey);
}

// Begins a lift, lowering or turn. b_LeverHeld and b_LeverMoving are set together but cleared
// apart, by LeverReleased and MotionEnd; whichever comes last brings the buttons and the lever
// limits up to date.
void StartMotion(Vars& v, OBJ_tdst_GameObject* sender, int32_t value)
{
    // The line waits for an empty voice queue; while the queue is busy the flag stays 0 and a
    // later lever pull tries again.
    if (!v.b_LeverLineSaid && AI_EvalFunc_SNDIsVoiceQueueEmpty_C())
    {
        Say(v, 5, 0, 0.0f);
        v.b_LeverLineSaid = 1;
    }
    // The platform is about to leave its position, so all four buttons go dark. LightAlignedButton
    // lights a fitting one again after the motion.
    for (int r = 0; r < 4; ++r)
    {
        GlowButton(v, r, v.i_GlowOff);
        SendId(Of(v, r, &RodWords::button), 111);
        SendId(Of(v, r, &RodWords::second), 111);
    }
    const bool lift = sender && sender == Obj(v.o_LiftLever);
    // On the lift lever, 239 gives step 0 (up) and 240 step 1 (down); on the turn lever, 239 gives
    // step 3 (negative) and 240 step 2 (positive). A sender other than the lift lever counts as
    // the turn lever.
    v.i_Step = lift ? (value == 239 ? 0 : 1) : (value == 239 ? 3 : 2);
    Feedback(v, true, v.i_Step == 0 ? Motion::Lift : v.i_Step == 1 ? Motion::Lower : Motion::Turn);
    v.b_LeverHeld = 1;
    v.b_LeverMoving = 1;
    Track(2, kMechanismKey);
}

/// A rod slide runs: the mechanism is in slot 2 with a slide step.
bool Sliding(const Vars& v)
{
    AI_tdst_Function* mechanism = AI_ValueToFunction(AI_ResolveKey('\'', kMechanismKey));
    // The step alone does not tell: after a slide it stays at 20 or 21, and the later sequences
    // store values such as 30 and 40 in it. Slot 2 must hold the mechanism as well.
    return mechanism && AI_EvalFunc_AITrackIs_C(2, mechanism) && v.i_Step >= 4;
}

/// State 2's handling of a message; false ends the frame's loop.
bool Playing(Vars& v, const AI_tdst_Message& m, OBJ_tdst_GameObject* sender)
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // Returning false makes Main leave its loop: the message in hand is used up, while those still
    // in the box remain for a later run.
    if (m.l_Id == 2 && m.l_Int1 == 207 && IsLever(v, sender)) return false;
    // During a lever motion, or while the lever is held, a message is dropped here and the loop
    // ends.
    if (v.b_LeverHeld || v.b_LeverMoving) return false;
    if (m.l_Id != 2) return true;
    switch (m.l_Int1)
    {
    case 206:
    {
        const int r = ButtonOf(v, sender);
        if (r < 0)
        {
            enemy::Report(kModel, "a button the puzzle does not know: the message is lost", self);
            return false;
        }
        // A press while a rod slides would leave that rod's holder off the platform.
        if (Sliding(v)) return true;
        if (!Aligned(Of(v, r, &RodWords::holderA), Of(v, r, &RodWords::holderB)))
        {
            if (v.ai_Place[r] == kInA && AI_EvalFunc_SNDIsVoiceQueueEmpty_C()) Say(v, 25, 2, 1.0f);
            // No slide will follow this press, so the puzzle is marked idle. A request 250 that
            // comes next is then answered with 207 at once instead of waiting for a SlideEnd.
            v.b_Idle = 1;
            return false;
        }
        StartSlide(v, r);
        return true;
    }
    case 239:
    case 240: StartMotion(v, sender, m.l_Int1); return true;
    case 250:
        // The request asks for an answer 207. If b_Idle is set it goes out now and uses the flag
        // up; otherwise the pending flag stays and SlideEnd sends the answer to the selected rod's
        // button.
        v.b_QueryPending = 1;
        if (v.b_Idle)
        {
            SendId(sender, 207);
            v.b_Idle = 0;
            v.b_QueryPending = 0;
        }
        return true;
    default:
        enemy::Report(kModel, "an unknown request", self);
        enemy::Report(kModel, "the frame's messages wait for the next frame", self);
        return false;
    }
}

/// State 4's handling of a message; false ends the frame's loop.
bool Sunk(Vars& v, const AI_tdst_Message& m, OBJ_tdst_GameObject* sender)
{
    if (IsLever(v, sender)) return false;
    if (m.l_Id == 110 && sender && sender == Obj(v.o_FinalHint))
    {
        SayOn(g_Keys.Object(kHero), 14, 0, 0.0f);
        Say(v, 15, 0, 0.5f);
        Say(v, 16, 0, 8.0f);
        Mark(v, 5.0f);
        v.i_SpeakerStep = 6;
        Track(3, kSpeakerKey);
        return true;
    }
    // The rods' buttons have no more effect here. A request from another sender starts the ending,
    // whatever its value.
    if (m.l_Id != 2 || ButtonOf(v, sender) >= 0) return true;
    Sound(v.k_FinalSound);
    // Both slots are emptied before the speaker's track is put in slot 4, so that hint voices and
    // an earlier speaker step do not run on beside the last lines.
    ClearSlot(3);
    ClearSlot(4);
    Say(v, 17, 2, 0.1f);
    Say(v, 18, 0, 3.0f);
    Say(v, 19, 0, 5.0f);
    Mark(v, 0.1f);
    v.i_SpeakerStep = 8;
    // The speaker's last lines run in the hint voices' slot, just emptied:
    // slot 3 is taken by the solved sequence's skip watcher before they end.
    Track(4, kSpeakerKey);
    // From here f_Progress holds a start time instead of a distance covered.
    v.f_Progress = Now();
    SendId(Obj(v.o_OnFinal), 110);
    Track(2, kSolvedKey);
    return true;
}

/// The end of a lift, lowering or turn.
void MotionEnd(Vars& v, Motion motion)
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    v.b_LeverMoving = 0;
    // The slot is emptied first because LightAlignedButton can reach UpdateLeverLimits, which puts
    // the sinking sequence in slot 2 when the puzzle is solved. Clearing it afterwards would
    // remove that sequence.
    ClearSlot(2);
    // With the lever still held, LeverReleased does this work later. With the lever already
    // released, it locked both levers, and they are unlocked here.
    if (!v.b_LeverHeld)
    {
        MoonRod_Puzzle_fnv_LightAlignedButton(self);
        MoonRod_Puzzle_fnv_LockLevers(self, 0);
    }
    Feedback(v, false, motion);
}

// Ends a slide once the holders are back. The count, the place, the progress and slot 2 must be
// settled before UpdateLeverLimits, which reads the places and, on a solved puzzle, stores a time
// in f_Progress and starts a new track in slot 2.
void SlideEnd(Vars& v, bool intoB)
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const int r = v.i_SelectedRod;
    v.i_RodsInA += intoB ? -1 : 1;
    Attach(Of(v, r, &RodWords::holderA), Obj(v.o_Platform));
    SendId(Of(v, r, &RodWords::first), 111);
    v.f_Progress = 0.0f;
    v.ai_Place[r] = intoB ? kInB : kInA;
    ClearSlot(2);
    MoonRod_Puzzle_fnv_UpdateLeverLimits(self);
    MoonRod_Puzzle_fnv_LockLevers(self, 0);
    Sound(v.k_SlideEnd);
    v.b_Idle = 1;
    // A request 250 that came during the slide is answered now. The answer uses up b_Idle just as
    // an immediate one does in Playing.
    if (v.b_QueryPending)
    {
        SendId(Of(v, r, &RodWords::button), 207);
        v.b_Idle = 0;
        v.b_QueryPending = 0;
    }
}

void SaidOnTop(Vars& v)
{
    if (v.i_Level != 5) return;
    if (v.i_RodsInA == 4 && !v.b_Line10Said)
    {
        Say(v, 10, 2, 0.0f);
        v.b_Line10Said = 1;
    }
    else if (v.i_RodsInA >= 1 && v.i_RodsInA <= 3 && !v.b_Line21Said)
    {
        Say(v, 21, 2, 0.0f);
        v.b_Line21Said = 1;
    }
}
}  // namespace

// ---------------------------------------------------------------- shared steps

Vars* PuzzleVars(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<Vars>(object);
}

Vars* OwnVars()
{
    return PuzzleVars(AI_gpst_CurrentGameObject);
}

// A word of 0 resolves to null. The small helpers below skip null objects, so callers can chain
// them with Obj and Of without testing each result.
OBJ_tdst_GameObject* Obj(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

OBJ_tdst_GameObject* Of(const Vars& v, int r, ObjWord RodWords::*field)
{
    // An index outside 0 to 3 gives null instead of reading past kRods, so the -1 of ButtonOf does
    // no harm here.
    return r >= 0 && r < 4 ? Obj(v.*(kRods[r].*field)) : nullptr;
}

void SayOn(OBJ_tdst_GameObject* speaker, int32_t line, int32_t mode, float delay)
{
    if (speaker) AI_EvalFunc_SNDPlayVoice_C(speaker, int32_t(kVoiceBank), line, mode, delay);
}

void Say(const Vars& v, int32_t line, int32_t mode, float delay)
{
    SayOn(Obj(v.o_Speaker), line, mode, delay);
}

void Glow(OBJ_tdst_GameObject* object, int32_t subMaterial, int32_t layer, int32_t value)
{
    if (object) AI_EvalFunc_MATLayerSetMode_C(object, subMaterial, layer, value);
}

void GlowButton(const Vars& v, int r, int32_t value)
{
    Glow(Of(v, r, &RodWords::button), kButtonSubMaterial[r], 0, value);
}

void Sound(int32_t key)
{
    // Both 0 and -1 mean that no sound is set.
    if (key != 0 && key != -1) AI_EvalFunc_SNDPlay_C(AI_gpst_CurrentGameObject, 0, key);
}

void SendId(OBJ_tdst_GameObject* receiver, int32_t id)
{
    if (receiver) AI_EvalFunc_MSGSendId_C(receiver, id, 0);
}

void SendRequest(OBJ_tdst_GameObject* receiver, int32_t value)
{
    if (receiver) AI_EvalFunc_MSGSendId_C(receiver, 2, value);
}

void Action(OBJ_tdst_GameObject* object, int32_t action)
{
    if (object) AI_EvalFunc_ACTSetAction_C(object, action);
}

void Attach(OBJ_tdst_GameObject* child, OBJ_tdst_GameObject* father)
{
    if (child && father) AI_EvalFunc_OBJAttachToFather_C(child, father);
}

void Detach(OBJ_tdst_GameObject* object)
{
    if (object) AI_EvalFunc_OBJDetachFromFather_C(object);
}

void Emit(OBJ_tdst_GameObject* generator)
{
    if (!generator) return;
    const MATH_tdst_Vector at = enemy::PosOf(generator), none{0, 0, 0};
    AI_EvalFunc_SFXParticleAddSource_C(generator, &at, &none, &none, &none, nullptr);
}

void SetZoneTag(uint32_t zoneRef, int32_t tag)
{
    if (OBJ_tdst_GameObject* zone = Obj(zoneRef)) AI_EvalFunc_COLSetZoneTag_C(zone, 2, tag);
}

void Track(int32_t slot, uint32_t key)
{
    // The key is resolved at each change. If it gives no function, the slot keeps what it had and
    // the missing key is reported.
    if (AI_tdst_Function* f = AI_ValueToFunction(AI_ResolveKey('\'', key)))
        AI_EvalFunc_AITrackChange_C(slot, f);
    else
        enemy::ReportMissing(kModel, key);
}

void ClearSlot(int32_t slot)
{
    AI_EvalFunc_AITrackClear_C(slot);
}

// Starts a wait that Waited tests. There is one mark and one delay, so a new call replaces a wait
// still running. Mark with 0.7 at time 10 lets Waited turn true once the clock is past 10.7.
void Mark(Vars& v, float delay)
{
    v.f_TimeMark = Now();
    v.f_Delay = delay;
}

bool Waited(const Vars& v)
{
    return Now() > v.f_TimeMark + v.f_Delay;
}

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

float FrameTime()
{
    return AI_EvalFunc_TIMEGetFrameTime_C();
}

OBJ_tdst_GameObject* Vcr()
{
    return g_Keys.Object(kVcr);
}

OBJ_tdst_GameObject* HeroObject()
{
    return g_Keys.Object(kHero);
}

// Shakes the camera and sends a pulse at both ends of a motion. The start sound is played tracked
// and its handle kept, since StopMotionSound must be able to cut it; the end sound plays out by
// itself.
void Feedback(Vars& v, bool start, Motion motion)
{
    if (OBJ_tdst_GameObject* camera = g_Keys.Object(kCamera))
        Camera_fnv_StartShake(camera, 0.5f, 0.3f, 0.5f, 1, 0.0f, 0.0f);
    if (OBJ_tdst_GameObject* pulse = g_Keys.Object(kPulse)) fnv_AddTimedPulse(pulse, 1, 0.5f, 140.0f, 140.0f);
    const int32_t key = motion == Motion::Lift    ? (start ? v.k_LiftStart : v.k_LiftEnd)
                        : motion == Motion::Lower ? (start ? v.k_LowerStart : v.k_LowerEnd)
                                                  : (start ? v.k_TurnStart : v.k_TurnEnd);
    if (key == 0 || key == -1) return;
    if (start)
        v.i_MotionSound = AI_EvalFunc_SNDPlayTracked_C(AI_gpst_CurrentGameObject, 0, key);
    else
        AI_EvalFunc_SNDPlay_C(AI_gpst_CurrentGameObject, 0, key);
}

// Moves the platform and the object lifted with it by one frame, and returns true on the frame
// that completes the distance. The caller must then set f_Progress back to 0, because the last
// step is not added to it.
bool LiftStep(Vars& v, bool up, float distance, float speed)
{
    // A distance of 5 at speed 1 takes 2 * kQuarterTurn seconds, and so does 10 at speed 2.
    // TurnStep needs the same time for kQuarterTurn at 0.5 a second.
    float step = FrameTime() * 2.5f / kQuarterTurn * speed;
    bool done = false;
    if (v.f_Progress + step >= distance)
    {
        // The last step is cut to what is left, so the levels do not drift with the frame rate: at
        // 4.98 of 5 with a step of 0.05, the platform moves 0.02.
        step = distance - v.f_Progress;
        done = true;
    }
    else
        v.f_Progress += step;
    MATH_tdst_Vector move{0.0f, 0.0f, up ? step : -step};
    if (OBJ_tdst_GameObject* platform = Obj(v.o_Platform)) AI_EvalFunc_OBJMove_C(platform, &move);
    if (OBJ_tdst_GameObject* lifted = Obj(v.o_LiftedWith)) AI_EvalFunc_OBJMove_C(lifted, &move);
    return done;
}

bool TurnStep(Vars& v, bool positive, float limit)
{
    OBJ_tdst_GameObject* platform = Obj(v.o_Platform);
    // Dust from the turning platform, 0.05 s apart, in a random direction.
    OBJ_tdst_GameObject* dust = Obj(v.o_Dust);
    if (dust && platform && Now() - v.f_DustTime >= 0.05f)
    {
        const float x = AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), y = AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f);
        const float length = std::sqrt(x * x + y * y);
        // Two zero random values give no direction to divide by. The dust time then stays as it
        // was, so the next frame tries again.
        if (length > 0.0f)
        {
            const MATH_tdst_Vector p = enemy::PosOf(platform);
            // Dividing by the length puts the source on a circle of radius 4.8 around the
            // platform: a direction of (0.6, 0.8) gives the offset (2.88, 3.84).
            const MATH_tdst_Vector at{p.x + x / length * 4.8f, p.y + y / length * 4.8f, p.z + 22.25f};
            const MATH_tdst_Vector i{1, 0, 0}, j{0, 1, 0}, k{0, 0, 1};
            v.f_DustTime = Now();
            AI_EvalFunc_SFXParticleAddSource_C(dust, &at, &i, &j, &k, nullptr);
        }
    }
    float step = FrameTime() * 0.5f;
    bool done = false;
    // The test is strict: a frame that lands exactly on the limit is not the last one yet, and the
    // next frame finishes with a step of 0.
    if (v.f_TurnProgress + step > limit)
    {
        step = limit - v.f_TurnProgress;
        done = true;
    }
    else
        v.f_TurnProgress += step;
    if (platform) AI_EvalFunc_OBJRotateZ_C(platform, positive ? step : -step);
    return done;
}

// One stage of a slide by kind: 6 moves the two holders out, 4 and 5 hang the rod on holder B or A
// and retag its zones, 7 moves the holders back. The true result means the stage is complete; 4
// and 5 need a single call, and a bad rod index also returns true so that the mechanism does not
// wait on it.
bool MoveRod(Vars& v, int rod, int32_t kind)
{
    if (rod < 0 || rod > 3) return true;
    if (kind == 6 || kind == 7)
    {
        float step = FrameTime();
        bool done = false;
        // As in LiftStep, the last step is cut and not added to f_Progress, so the caller must
        // clear it before the next stage.
        if (v.f_Progress + step >= kSlide)
        {
            step = kSlide - v.f_Progress;
            done = true;
        }
        else
            v.f_Progress += step;
        const float d = kind == 6 ? -1.0f : 1.0f;
        // Each holder moves along its own sight with opposite signs. Aligned has checked that the
        // sights agree, so the two go opposite ways, and kind 7 undoes kind 6 exactly.
        for (auto [field, sign] : {std::pair{&RodWords::holderA, d}, std::pair{&RodWords::holderB, -d}})
            if (OBJ_tdst_GameObject* holder = Of(v, rod, field))
            {
                const MATH_tdst_Vector s = enemy::SightOf(holder);
                MATH_tdst_Vector move{s.x * sign * step, s.y * sign * step, s.z * sign * step};
                AI_EvalFunc_OBJMove_C(holder, &move);
            }
        return done;
    }
    if (kind == 4 || kind == 5)
    {
        Attach(Of(v, rod, &RodWords::rod), Of(v, rod, kind == 4 ? &RodWords::holderB : &RodWords::holderA));
        for (const ZoneTag& z : kRodZones[rod])
            if (z.zone) SetZoneTag(v.*z.zone, kind == 4 ? z.intoB : z.intoA);
    }
    return true;
}

// Puts the rods straight into the solved placement: x and y come from the table, the height from
// the receiver. A rod or receiver that is missing is reported and the others are still placed.
void PlaceRodsOnReceivers(Vars& v)
{
    for (int r = 0; r < 4; ++r)
    {
        OBJ_tdst_GameObject* rod = Of(v, r, &RodWords::rod);
        OBJ_tdst_GameObject* receiver = Of(v, r, &RodWords::receiver);
        if (!rod || !receiver)
        {
            enemy::Report(kModel, !rod ? "no rod to put on its receiver: step skipped"
                                       : "no receiver for a rod: step skipped",
                          AI_gpst_CurrentGameObject);
            continue;
        }
        // The rod may still hang on a holder; it is freed before it gets its position and attached
        // to the receiver last.
        Detach(rod);
        const MATH_tdst_Vector at{kOnReceiver[r][0], kOnReceiver[r][1], enemy::PosOf(receiver).z};
        AI_EvalFunc_OBJSetPos_C(rod, &at);
        // Rod 0 is turned to face the other way. The turn is relative to its present sight, so a
        // second call would turn it back.
        if (r == 0)
        {
            const MATH_tdst_Vector s = enemy::SightOf(rod), back{-s.x, -s.y, -s.z};
            AI_EvalFunc_OBJSetSight_C(rod, &back);
        }
        Attach(rod, receiver);
    }
}
}  // namespace lvl::moonrod

using namespace lvl::moonrod;

// ---------------------------------------------------------------- procedures

void MoonRod_Puzzle_fnv_LeverReleased(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* caller)
{
    Vars* v = PuzzleVars(puzzle);
    // The caller passes its own target, so the object is checked for this model's main function
    // before its variables are read as a puzzle's.
    if (!v || !enemy::ModelHasFunction(puzzle, g_Keys.Function(kMain)))
    {
        enemy::Report("MoonRod_Puzzle_fnv_LeverReleased", "the lever's target is no moon-rod puzzle", caller);
        return;
    }
    // Helpers such as Track, ClearSlot and Sound work on the current object, so the puzzle takes
    // that role until the scope ends.
    AI2C_ScopedTarget scope(puzzle);
    v->b_LeverHeld = 0;
    // Released during a motion, the levers are locked until MotionEnd frees them. Released after
    // it, the held flag has kept MotionEnd from lighting the button, so that is done here.
    if (v->b_LeverMoving)
        MoonRod_Puzzle_fnv_LockLevers(puzzle, 1);
    else
        MoonRod_Puzzle_fnv_LightAlignedButton(puzzle);
}

void Puzzle_fnv_LeverStep(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* lever)
{
    MoonRod_Puzzle_fnv_LeverReleased(puzzle, lever);
}

void MoonRod_Puzzle_fnv_LockLevers(OBJ_tdst_GameObject* puzzle, int32_t on)
{
    const Vars* v = PuzzleVars(puzzle);
    if (!v) return;
    for (uint32_t lever : {v->o_TurnLever, v->o_LiftLever})
        if (OBJ_tdst_GameObject* o = Obj(lever)) IO_RotatingLever_fnv_SetLocked(o, on);
}

void MoonRod_Puzzle_fnb_AreAligned(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* a,
                                   OBJ_tdst_GameObject* b)
{
    *out = 0;
    if (!a || !b) return;
    // Positions are compared by height alone: less than 1 unit apart, where neighbouring levels
    // are 5 apart. The sights then show whether the platform has turned holder A to the side of b.
    const MATH_tdst_Vector pa = enemy::PosOf(a), pb = enemy::PosOf(b);
    const MATH_tdst_Vector sa = enemy::SightOf(a), sb = enemy::SightOf(b);
    *out = std::fabs(pa.z - pb.z) < 1.0f && AI_EvalFunc_MATHEqualVectorEps_C(&sa, &sb, 0.1f) ? 1 : 0;
}

// Works out which ways each lever may turn from the level and the zones under the rods in holders
// A. It is also the place where the solution is noticed, so it must run after the level, the
// places and f_Progress have been brought up to date.
void MoonRod_Puzzle_fnv_UpdateLeverLimits(OBJ_tdst_GameObject* puzzle)
{
    Vars* v = PuzzleVars(puzzle);
    if (!v) return;
    AI2C_ScopedTarget scope(puzzle);
    OBJ_tdst_GameObject* lift = Obj(v->o_LiftLever);
    OBJ_tdst_GameObject* turn = Obj(v->o_TurnLever);
    // A limit of q opens one way of a lever and no closes it. For the lift lever the first limit
    // belongs to raising and the second to lowering, as the top and bottom levels show.
    constexpr float q = kQuarterTurn, no = -1.0f;
    if (v->i_Level == 5)
    {
        bool allInA = true;
        for (int r = 0; r < 4; ++r) allInA = allInA && v->ai_Place[r] == kInA;
        // Solved means all four rods in holders A, at the top, with holder A of rod 0 lined up
        // with its receiver. One pair is enough, since the A holders ride on the platform
        // together.
        if (allInA && Aligned(Of(*v, 0, &RodWords::holderA), Of(*v, 0, &RodWords::receiver)))
        {
            MoonRod_Puzzle_fnv_LockLevers(puzzle, 1);
            v->i_State = kSinking;
            v->i_Step = 30;
            // f_Progress now holds the start time of the sinking.
            v->f_Progress = Now();
            SendId(Obj(v->o_OnSolved), 110);
            Say(*v, 11, 2, 1.0f);
            Track(2, kSinkKey);
            Limits(turn, no, no);
            Limits(lift, no, no);
            Mark(*v, 0.7f);
            v->i_SpeakerStep = 5;
            // Step 5 of the speaker's track needs the track: its earlier
            // steps cleared its slot.
            Track(3, kSpeakerKey);
        }
        else
        {
            Limits(turn, no, no);
            Limits(lift, no, q);
        }
        return;
    }
    // The value -1 means that no tag has been read yet, and it survives the loop when no rod is in
    // A or no zone was met.
    v->ul_ZoneMask = -1;
    for (int r = 0; r < 4; ++r)
    {
        if (v->ai_Place[r] != kInA) continue;
        int32_t tag = 0;
        if (!TagUnder(Of(*v, r, &RodWords::rod), r, tag)) continue;
        // The tags are combined with AND, so a way stays open only if each rod read allows it.
        // Tags 13 (1101) and 10 (1010) leave 8 (1000): the lift lever is closed both ways and the
        // turn lever keeps its second way.
        v->ul_ZoneMask = v->ul_ZoneMask == -1 ? tag : (v->ul_ZoneMask & tag);
    }
    const int32_t mask = v->ul_ZoneMask;
    // Without a tag nothing limits the levers except the bottom level, where lowering is closed.
    // The top level was dealt with above.
    if (mask < 0)
    {
        Limits(lift, q, v->i_Level == 0 ? no : q);
        Limits(turn, q, q);
        return;
    }
    const bool b0 = mask & 1, b1 = mask & 2, b2 = mask & 4, b3 = mask & 8;
    Limits(lift, b1 ? q : no, b0 ? q : no);
    Limits(turn, b2 ? q : no, b3 ? q : no);
}

// Brings the puzzle to rest after a motion: renews the lever limits, then lights the button of the
// first rod whose two holders face each other and stops looking.
void MoonRod_Puzzle_fnv_LightAlignedButton(OBJ_tdst_GameObject* puzzle)
{
    Vars* v = PuzzleVars(puzzle);
    if (!v) return;
    AI2C_ScopedTarget scope(puzzle);
    if (!v->b_LeverHeld && !v->b_LeverMoving) MoonRod_Puzzle_fnv_UpdateLeverLimits(puzzle);
    for (int r = 0; r < 4; ++r)
    {
        if (!Aligned(Of(*v, r, &RodWords::holderA), Of(*v, r, &RodWords::holderB))) continue;
        GlowButton(*v, r, r == 0 ? 255 : v->i_GlowOn);
        SendId(Of(*v, r, &RodWords::button), 110);
        // For a rod still waiting in holder B, the hero call and the message to the second object
        // are added; a rod already in A gets just its button.
        if (v->ai_Place[r] == kInB)
        {
            if (OBJ_tdst_GameObject* hero = Obj(v->o_Hero)) Kaelor_fnv_EnableControls(hero, 0);
            SendId(Of(*v, r, &RodWords::second), 110);
        }
        return;
    }
}

void MoonRod_Puzzle_fnv_SaveState(OBJ_tdst_GameObject* puzzle)
{
    const Vars* v = PuzzleVars(puzzle);
    if (!v) return;
    if (v->k_SaveKey == -1)
    {
        enemy::Report(kModel, "Key not set.  Can't SAVE GP13 puzzle state.", puzzle);
        return;
    }
    AI2C_ScopedTarget scope(puzzle);
    // A record that does not exist yet is created first, so that the integer has a place to go.
    if (!AI_EvalFunc_FACTLoadKey_C(v->k_SaveKey)) AI_EvalFunc_FACTInitKey_C(v->k_SaveKey);
    // Only the state is kept, not the level, the rods' places or the lines already said. LoadState
    // therefore rebuilds a fixed placement for each state.
    AI_EvalFunc_FACTSetInteger_C(v->i_State);
}

void MoonRod_Puzzle_fnv_LoadState(OBJ_tdst_GameObject* puzzle)
{
    Vars* v = PuzzleVars(puzzle);
    if (!v) return;
    if (v->k_SaveKey == -1)
    {
        enemy::Report(kModel, "Key not set.  Can't LOAD GP13 puzzle state.", puzzle);
        return;
    }
    AI2C_ScopedTarget scope(puzzle);
    // Without a record or an integer in it, the puzzle keeps the waiting state that Init gave it.
    if (!AI_EvalFunc_FACTLoadKey_C(v->k_SaveKey) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    const int32_t stored = AI_EvalFunc_FACTGetInteger_C();
    switch (stored)
    {
    case kWaiting: v->i_State = stored; break;
    case kDemonstration:
    case kPlaying:
        // The demonstration cannot be taken up halfway, and play starts from
        // its end placement (the levers unlocked, the rods in holders B).
        v->i_State = kDemonstration;
        SkipDemonstration(*v, false);
        EndDemonstration(*v);
        break;
    case kSinking:
    case kSunk:
        // A sinking cut short by the save ends sunk.
        PlaceRodsOnReceivers(*v);
        Glow(Obj(v->o_Indicator), 1, 0, v->i_IndicatorGlowSunk);
        v->i_State = kSunk;
        v->i_Step = 40;
        if (OBJ_tdst_GameObject* vcr = Vcr()) VCR_Manager_fnv_RaiseAvailableTime(vcr, 1.0f);
        break;
    case kSolved:
        v->i_State = kSolved;
        PlaceRodsOnReceivers(*v);
        ShowSolvedState(*v);
        break;
    default:
    {
        char text[96];
        std::snprintf(text, sizeof text, "the saved state %d is no state of the puzzle: it starts unsolved", stored);
        enemy::Report(kModel, text, puzzle);
    }
    }
}

// ---------------------------------------------------------------- registered functions

int MoonRod_Puzzle_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars* v = OwnVars();
    if (!v) return AI_Cl_CompiledDone;
    // This check only reports, and does so once however many objects are absent. The setup goes
    // on, since the helpers skip null objects.
    for (uint32_t needed : {v->o_Carried284, v->o_Carried692, v->o_Carried352, v->o_Carried392, v->o_Second0,
                            v->o_Second1, v->o_Second2, v->o_Second3})
        if (!Obj(needed))
        {
            enemy::Report(kModel, "an object the puzzle places is not set", self);
            break;
        }
    v->i_State = kWaiting;
    OBJ_tdst_GameObject* receivers = Obj(v->o_Receivers);
    Action(receivers, 0);
    bool missing = false;
    for (int r = 0; r < 4; ++r)
    {
        // The receivers are bones of one animated object, and their references are stored for the
        // alignment test and for PlaceRodsOnReceivers. MoonRod_Puzzle_Init must therefore run
        // before InitLinks, whose load may place the rods.
        OBJ_tdst_GameObject* bone = receivers ? AI_EvalFunc_ANIGetBoneObject_C(receivers, kReceiverBones[r]) : nullptr;
        missing = missing || !bone;
        v->*(kRods[r].receiver) = enemy::RefOf(bone);
    }
    if (missing) enemy::Report(kModel, "a receiver bone is missing: its rod has no receiver", self);
    Glow(Obj(v->o_Relay1), 25, 2, v->i_ReceiverGlowStart);
    for (int r = 0; r < 4; ++r) GlowButton(*v, r, v->i_GlowOff);
    Glow(Obj(v->o_Indicator), 1, 0, v->i_IndicatorGlowStart);
    for (int32_t sub = 0; sub < 8; ++sub) Glow(Obj(v->o_Source), sub, 2, v->i_SourceGlowStart);
    Attach(Of(*v, 3, &RodWords::rod), Of(*v, 3, &RodWords::holderB));
    Attach(Of(*v, 0, &RodWords::rod), Of(*v, 0, &RodWords::holderB));
    if (OBJ_tdst_GameObject* platform = Obj(v->o_Platform)) v->v_PlatformSight = enemy::SightOf(platform);
    v->i_RodsInA = 0;
    Action(Obj(v->o_Stage), 0);
    // The levers stay locked until the demonstration has ended.
    MoonRod_Puzzle_fnv_LockLevers(self, 1);
    return AI_Cl_CompiledDone;
}

int MoonRod_Puzzle_InitLinks()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars* v = OwnVars();
    if (!v) return AI_Cl_CompiledDone;
    v->f_Const88 = kMarkConst;
    for (int r = 0; r < 4; ++r) SendId(Of(*v, r, &RodWords::button), 111);
    for (int r = 0; r < 4; ++r)
    {
        v->*(kRods[r].genStart) = AI_ResolveKey('(', kGenerators[r][0]);
        v->*(kRods[r].genEnd) = AI_ResolveKey('(', kGenerators[r][1]);
    }
    v->o_Hero = enemy::RefOf(AI_EvalFunc_AIGetMainActor_C(0));
    // The load comes last because it may jump to a later state, which must replace the starting
    // values and can use the generators and the hero set just above.
    MoonRod_Puzzle_fnv_LoadState(self);
    return AI_Cl_CompiledDone;
}

int MoonRod_Puzzle_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars* v = OwnVars();
    if (!v) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // The message is copied, so its fields stay valid while the handlers send messages of
        // their own.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (v->i_State == kSolved)
        {
            // The solved puzzle still keeps its state in a save.
            if (m.l_Id == 7 && m.l_Int1 == 1) MoonRod_Puzzle_fnv_SaveState(self);
            // Once solved, one message is taken in each run and the others stay in the box.
            break;
        }
        OBJ_tdst_GameObject* sender = Obj(m.ul_Sender);
        if (sender && sender == Obj(v->o_Chatter))
        {
            Say(*v, 29, 2, 0.0f);
            continue;
        }
        // Saving is handled before the state switch, so it works during a motion or a sequence
        // too, when Playing or Sunk would drop the message.
        if (m.l_Id == 7 && m.l_Int1 == 1)
        {
            MoonRod_Puzzle_fnv_SaveState(self);
            continue;
        }
        bool goOn = true;
        switch (v->i_State)
        {
        case kWaiting:
            if (m.l_Id == 110)
            {
                v->i_State = kDemonstration;
                v->i_Step = 0;
                Track(4, kHintKey);
                // Slot 2 holds whatever drives the puzzle at the moment: the demonstration, the
                // mechanism, the sinking or the solved sequence. The hint voices run beside it in
                // slot 4.
                Track(2, kDemonstrationKey);
            }
            break;
        case kPlaying: goOn = Playing(*v, m, sender); break;
        case kSunk: goOn = Sunk(*v, m, sender); break;
        default: break;
        }
        if (!goOn) break;
    }
    return AI_Cl_CompiledDone;
}

// Runs in slot 2, one frame of the current step at a time. Steps 0 and 1 lift and lower, 2 and 3
// turn; a slide goes from 4 to 20 (into B) or from 5 to 21 (into A). MotionEnd and SlideEnd empty
// the slot.
int MoonRod_Puzzle_Mechanism()
{
    Vars* v = OwnVars();
    if (!v) return AI_Cl_CompiledDone;
    switch (v->i_Step)
    {
    case 0:
    case 1:
    {
        const bool up = v->i_Step == 0;
        // Level 4 is never a stop: going up from 3 or down from 5 covers two levels, 10 units at
        // double speed, in the time of a single one.
        const bool big = up ? v->i_Level == 3 : v->i_Level == 5;
        if (!LiftStep(*v, up, big ? 10.0f : 5.0f, big ? 2.0f : 1.0f)) break;
        // The progress is cleared and the level changed before MotionEnd, which may compute the
        // lever limits from the level and store a start time in f_Progress.
        v->f_Progress = 0.0f;
        v->f_TurnProgress = 0.0f;
        if (up)
        {
            v->i_Level = big ? 5 : v->i_Level + 1;
            SaidOnTop(*v);
        }
        else
            v->i_Level = big ? 3 : v->i_Level - 1;
        MotionEnd(*v, up ? Motion::Lift : Motion::Lower);
        break;
    }
    case 2:
    case 3:
        if (!TurnStep(*v, v->i_Step == 2, kQuarterTurn)) break;
        v->f_Progress = 0.0f;
        v->f_TurnProgress = 0.0f;
        MotionEnd(*v, Motion::Turn);
        break;
    case 4:
    case 5:
        // The rod changes holder on the frame the outward pass ends, with the holders at full
        // distance, so that it comes back on the new one.
        if (!MoveRod(*v, v->i_SelectedRod, 6)) break;
        MoveRod(*v, v->i_SelectedRod, v->i_Step == 4 ? 4 : 5);
        // The holders slide back from the start in either direction.
        v->f_Progress = 0.0f;
        v->i_Step = v->i_Step == 4 ? 20 : 21;
        break;
    case 20:
    case 21:
        if (MoveRod(*v, v->i_SelectedRod, 7)) SlideEnd(*v, v->i_Step == 20);
        break;
    default: ClearSlot(2); break;
    }
    return AI_Cl_CompiledDone;
}

int MoonRod_Puzzle_StopMotionSound()
{
    Vars* v = OwnVars();
    // While the lever is held the motion sound goes on; it is stopped on the first run after the
    // release.
    if (!v || v->b_LeverHeld) return AI_Cl_CompiledDone;
    if (v->i_MotionSound >= 0) SND_Stop(v->i_MotionSound, 0.0f);
    // The handle is dropped after the stop, so later runs do not stop the same sound again.
    v->i_MotionSound = -1;
    return AI_Cl_CompiledDone;
}
