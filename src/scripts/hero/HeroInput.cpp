// The hero's view of the pad: the stick's turning angle seen through the
// camera of view 0, the stick and direction tests, the button tests (all 0
// while the player has no control), the clearing of the input state, and
// the two features the input track runs each frame: the refill sequences
// (entered while input 11 is held) and the test keys of the debug flag.
//
// The angle holds its last value through a camera cut while the stick stays
// where it was, so a stick held steady keeps steering the hero the same way
// until the player moves it.

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/flow/FLWaliases.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
// Turns pad state into answers for the hero and runs the button features.
// Kaelor_fn_fGetStickCameraAngle works from stored camera axes, a held stick and a cached angle,
// and Kaelor_fnv_ResetInput retakes those axes and stamps the time that starts a short grace.
// Kaelor_fnv_EnableControls sets the flag the button and direction tests depend on and resets the
// input when it turns control on. Kaelor_fnv_CheckButtonSequences tracks progress per sequence and
// ends in Kaelor_fnv_Refill, while Kaelor_fnb_TestKeys works apart from that flag.
constexpr float kRest = 0.25f, kCutTolerance = 0.5f, kHoldTolerance = 0.1f, kCutGrace = 0.5f, kSeqWindow = 0.5f;
constexpr uint32_t kInputFightManagerKey = 0x08002717u, kDebugFlagOffset = 216;
constexpr int32_t kSeqModifier = 11, kAnyDir = 5;

struct InputRefs
{
    AI2C_KeyCache cache;
    uint32_t global = 0, fightManager = 0, gameState = 0;
    void Refresh()
    {
        // The three references are renewed together, and only when the cache answers true; code
        // that reads them calls Refresh first.
        if (!cache.Refresh()) return;
        global = AI_ResolveKey('(', kGlobalKey);
        fightManager = AI_ResolveKey('(', kInputFightManagerKey);
        gameState = AI_ResolveKey('(', kGameStateKey);
    }
};
InputRefs g_Refs;

/// The camera of view 0; null (and one log line per run of no camera) when
/// the view has none.
OBJ_tdst_GameObject* Camera()
{
    // Shared by the callers of Camera, so a missing camera met by both the angle and the reset is
    // logged once, under the angle's name. Finding a camera arms the log again.
    static bool s_Logged = false;
    OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWGetCamera_C(0);
    if (!camera && !s_Logged) ERR_LogPrintf("Kaelor_fn_fGetStickCameraAngle: no camera in view 0\n");
    s_Logged = camera == nullptr;
    return camera;
}

void StoreCameraRefs(Vars& v, OBJ_tdst_GameObject* camera)
{
    // These axes are what CameraCut compares with. They are retaken with each fresh angle, so a
    // camera that turns slowly never adds up to a cut.
    v.Set(mv_CameraSide, SideOf(camera));
    v.Set(mv_CameraSight, SightOf(camera));
}

/// The camera moved by more than the tolerance since the references were
/// taken.
bool CameraCut(Vars& v, const MATH_tdst_Vector& side, const MATH_tdst_Vector& sight)
{
    const MATH_tdst_Vector refSide = v.Get(mv_CameraSide), refSight = v.Get(mv_CameraSight);
    // Either axis moving too far is enough, so a turn that leaves one of them in place is still
    // noticed.
    return !AI_EvalFunc_MATHEqualVectorEps_C(&side, &refSide, kCutTolerance) ||
           !AI_EvalFunc_MATHEqualVectorEps_C(&sight, &refSight, kCutTolerance);
}

/// The stick in world axes with the camera's pitch taken out, against the
/// hero's horizontal sight about (0, 0, 1).
float FreshAngle(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* camera, const MATH_tdst_Vector& stick)
{
    const MATH_tdst_Vector z{0, 0, 1}, up = UpOf(camera), side = SideOf(camera);
    MATH_tdst_Vector w = AI_EvalFunc_MATHLocalToWorldVector_C(camera, &stick);
    // A tilted camera would lift the stick's direction off the ground plane. The angle from the
    // camera's up to world up, about its side, is the tilt to undo before the horizontal
    // comparison.
    const float pitch = AI_EvalFunc_MATHSignedAngle_C(&up, &z, &side);
    w = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&w, &side, pitch);
    MATH_tdst_Vector h = SightOf(hero);
    // The hero's sight is flattened as well, so his own slope does not enter the turning angle.
    AI_EvalFunc_MATHNormalizeHorizontal_C(&h);
    return AI_EvalFunc_MATHSignedAngle_C(&w, &h, &z);
}

/// The direction test of the codes: equal, or 5 for any but none.
bool DirMatches(int32_t asked, int32_t code)
{
    // Asking for 0 therefore tests for no direction, while 5 accepts any code except 0.
    return asked == kAnyDir ? code != 0 : asked == code;
}

bool Controls(Vars& v)
{
    return v.Get(b_ControlsEnabled) != 0;
}

bool SequencesRun(Vars& v)
{
    g_Refs.Refresh();
    const int32_t state = v.Get(i_State);
    // Sequences stop without control, in states 21 and 17, during a cinematic and while the fight
    // is suspended. Progress is not cleared here; the time window deals with it on the next run.
    if (!Controls(v) || state == 21 || state == 17) return false;
    if (Global_fnb_IsCinematicOn(AI2C_RefToObject(g_Refs.global))) return false;
    return !Fight_Manager_fnb_IsFightSuspended(AI2C_RefToObject(g_Refs.fightManager));
}

/// The sequence button just pressed this frame (the last listed wins); -1
/// for none.
int32_t SequenceButton(Vars& v, int32_t pad)
{
    int32_t pressed = -1;
    for (uint32_t i = 0; i < af_SeqButtons.count; ++i)
    {
        // Button codes are stored as floats, so they are rounded to whole numbers before the pad
        // is asked.
        const int32_t action = int32_t(std::lround(v.Get(af_SeqButtons[i])));
        if (AI_EvalFunc_INOIsActionJustPressed_C(pad, action)) pressed = action;
    }
    return pressed;
}

void ResetSequences(Vars& v)
{
    // Zero puts each sequence back at its first button, including those marked -1 as broken.
    for (uint32_t i = 0; i < ai_SeqProgress.count; ++i) v.Set(ai_SeqProgress[i], 0);
}

/// A completed sequence: its refill, the music cue when it applied.
void CompleteSequence(OBJ_tdst_GameObject* hero, Vars& v, int32_t type)
{
    int32_t applied = 0;
    Kaelor_fnv_Refill(hero, &applied, type);
    if (applied)
    {
        // One of two cues is picked at random, and only after a refill that did something.
        const uint32_t cue = AI_EvalFunc_MATHRandInt_C(0, 2) ? 0xf00701bbu : 0xf00701b9u;
        AI_EvalFunc_SNDSetStateEvent_C(6, int32_t(cue));
    }
    // All progress is cleared, applied or not, so the buttons just used cannot also count towards
    // another sequence.
    ResetSequences(v);
}

void FillPower(Vars& v)
{
    // The maxima are overwritten along with the current values, so the result is 10 tanks and 20
    // points whatever they were before.
    v.Set(i_PowerTanksMax, 10);
    v.Set(i_PowerTanks, 10);
    v.Set(i_PowerPointsMax, 20);
    v.Set(i_PowerPoints, 20);
    v.Set(i_PickupCount, 0);
    v.Set(i_UseLevel, 0);
}
}  // namespace

// ---------------------------------------------------------------- stick

void Kaelor_fn_fGetStickCameraAngle(OBJ_tdst_GameObject* obj, float* out, int32_t flag)
{
    *out = 0.0f;
    Target t(obj, "Kaelor_fn_fGetStickCameraAngle");
    if (!t) return;
    Vars& v = t.V();
    const MATH_tdst_Vector stick = v.Get(flag ? v_StickSmoothCam : v_StickCam);
    // The flag has to pick the stick and its length from the same source, or the rest test would
    // judge another stick than the one being turned.
    const float norm = v.Get(flag ? f_StickSmoothCamNorm : f_StickNorm);
    OBJ_tdst_GameObject* camera = Camera();
    if (!camera) return;
    // Written as a negation so that a length that is not a number counts as rest too.
    if (!(norm >= kRest))
    {
        // At rest the references follow the camera, so a cut made with the stick released is not
        // taken for one when the player pushes again.
        StoreCameraRefs(v, camera);
        v.Set(b_StickAngleHeld, 0);
        return;
    }
    const MATH_tdst_Vector side = SideOf(camera), sight = SightOf(camera);
    // For half a second after an input reset, cuts are ignored and the angle is worked out afresh.
    const bool graceOver = AI_EvalFunc_TIMEElapsed_C(v.Get(f_InputResetTime), kCutGrace) != 0;
    // A cut is looked for only while no angle is held; during a hold the stored axes stay old and
    // would report the same cut each frame.
    if (graceOver && !v.Get(b_StickAngleHeld) && CameraCut(v, side, sight))
    {
        // Remembers the stick as it was at the cut; moving away from this value is what ends the
        // hold.
        v.Set(v_StickHeld, stick);
        v.Set(b_StickAngleHeld, 1);
        v.Set(f_StickAngleScale, 0.0f);
        *out = v.Get(f_StickAngleCache);
        return;
    }
    const MATH_tdst_Vector held = v.Get(v_StickHeld);
    // With 1.2 cached at the cut, each call answers 1.2 while the stick stays within 0.1 of the
    // remembered one. Once it leaves, or when nothing is held, the fresh angle below takes over.
    if (v.Get(b_StickAngleHeld) && AI_EvalFunc_MATHEqualVectorEps_C(&stick, &held, kHoldTolerance))
    {
        *out = v.Get(f_StickAngleCache);
        return;
    }
    const float angle = FreshAngle(obj, camera, stick);
    v.Set(b_StickAngleHeld, 0);
    // Taking the references together with the new angle keeps the cut that was just left behind
    // from being detected again.
    StoreCameraRefs(v, camera);
    v.Set(f_StickAngleCache, angle);
    *out = angle;
}

void Kaelor_fnb_TestStickTurn(OBJ_tdst_GameObject* obj, int32_t* out, float maxAngle, float minDeflection,
                              int32_t flag)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_TestStickTurn");
    if (!t) return;
    const float norm = t.V().Get(flag ? f_StickSmoothCamNorm : f_StickNorm);
    // The angle's sign is dropped, so left and right turns are judged alike. Both limits are
    // strict: a deflection equal to the minimum or an angle equal to the maximum fails. Unlike the
    // button tests, this one does not look at b_ControlsEnabled.
    const float angle = t.V().Get(flag ? f_StickAngle : f_StickTurn);
    *out = norm > minDeflection && std::fabs(angle) < maxAngle ? 1 : 0;
}

void Kaelor_fnv_ResetInput(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_ResetInput");
    if (!t) return;
    Vars& v = t.V();
    for (auto vec : {v_StickCam, v_StickSmoothCam, v_StickSmooth, v_StickSmoothPrev}) v.Set(vec, {0, 0, 0});
    for (auto f : {f_StickNorm, f_StickSmoothCamNorm, f_StickTurn, f_StickAngle, f_StickCamAngle, f_StickSmoothNorm,
                   f_StickSmoothNormPrev, f_StickNormPrev, f_DirPressTurn, f_InputDirTime})
        v.Set(f, 0.0f);
    for (auto i : {i_StickDir, i_InputDir, i_DirPressed, b_ColumnTap, b_SlowMoStarted}) v.Set(i, 0);
    v.Set(af_DirPressTime[0], 0.0f);
    v.Set(af_DirPressTime[1], 0.0f);
    const float now = AI_EvalFunc_TIMEGet_C();
    v.Set(f_StickReleaseTime, now);
    v.Set(f_StickAngleScale, 1.0f);
    // The stored axes may belong to an earlier camera, so they are retaken when there is one;
    // without a camera the old ones stay.
    if (OBJ_tdst_GameObject* camera = Camera()) StoreCameraRefs(v, camera);
    // Starts the half-second grace in which Kaelor_fn_fGetStickCameraAngle ignores cuts.
    v.Set(f_InputResetTime, now);
}

// ---------------------------------------------------------------- button and direction tests

void Kaelor_fnb_IsActionJustPressed(OBJ_tdst_GameObject* obj, int32_t* out, int32_t pad, int32_t action)
{
    Target t(obj, "Kaelor_fnb_IsActionJustPressed");
    *out = t && Controls(t.V()) ? AI_EvalFunc_INOIsActionJustPressed_C(pad, action) : 0;
}

void Kaelor_fnb_IsActionJustReleased(OBJ_tdst_GameObject* obj, int32_t* out, int32_t pad, int32_t action)
{
    Target t(obj, "Kaelor_fnb_IsActionJustReleased");
    *out = t && Controls(t.V()) ? AI_EvalFunc_INOIsActionJustReleased_C(pad, action) : 0;
}

void Kaelor_fnb_IsActionDown(OBJ_tdst_GameObject* obj, int32_t* out, int32_t pad, int32_t action)
{
    Target t(obj, "Kaelor_fnb_IsActionDown");
    *out = t && Controls(t.V()) ? AI_EvalFunc_INOIsActionDown_C(pad, action) : 0;
}

void Kaelor_fnb_WasActionPressedWithin(OBJ_tdst_GameObject* obj, int32_t* out, int32_t pad, int32_t action,
                                       float seconds)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_WasActionPressedWithin");
    if (!t || !Controls(t.V())) return;
    g_Refs.Refresh();
    float pressed = 0.0f;
    // The press time is turned into an answer by asking whether the span has passed. Pressed at
    // 10.0 with a span of 0.3, the answer is 1 at 10.2 and 0 at 10.5.
    Global_fn_fGetButtonPressTime(AI2C_RefToObject(g_Refs.global), &pressed, pad, action);
    *out = AI_EvalFunc_TIMEElapsed_C(pressed, seconds) ? 0 : 1;
}

void Kaelor_fnb_IsInputDir(OBJ_tdst_GameObject* obj, int32_t* out, int32_t dir)
{
    Target t(obj, "Kaelor_fnb_IsInputDir");
    *out = t && Controls(t.V()) && DirMatches(dir, t.V().Get(i_InputDir)) ? 1 : 0;
}

void Kaelor_fnb_InputDirPressedWithin(OBJ_tdst_GameObject* obj, int32_t* out, float seconds, int32_t dir)
{
    // Uses the last direction pressed and its time, not the direction held now, so it can still
    // answer 1 after the stick has been released.
    Target t(obj, "Kaelor_fnb_InputDirPressedWithin");
    *out = t && Controls(t.V()) && DirMatches(dir, t.V().Get(i_DirPressed)) &&
                   !AI_EvalFunc_TIMEElapsed_C(t.V().Get(af_DirPressTime[0]), seconds)
               ? 1
               : 0;
}

void Kaelor_fnb_IsDoubleTap(OBJ_tdst_GameObject* obj, int32_t* out, float gap, float age, int32_t dir)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_IsDoubleTap");
    if (!t || !Controls(t.V())) return;
    Vars& v = t.V();
    const int32_t last = v.Get(i_DirPressed), before = v.Get(i_DirPressedPrev);
    // Both presses must be in the same direction, and that direction must be the one asked for.
    if (last != before || !DirMatches(dir, last)) return;
    // Index 0 is the latest press and index 1 the one before. Presses at 10.0 and 10.2 pass a gap
    // of 0.3; with an age of 0.25 the answer is 1 at 10.3 and 0 at 10.6.
    const float t0 = v.Get(af_DirPressTime[0]), t1 = v.Get(af_DirPressTime[1]);
    *out = t0 - t1 < gap && !AI_EvalFunc_TIMEElapsed_C(t0, age) ? 1 : 0;
}

void Kaelor_fnv_EnableControls(OBJ_tdst_GameObject* obj, int32_t value)
{
    Target t(obj, "Kaelor_fnv_EnableControls");
    if (!t) return;
    t.V().Set(b_ControlsEnabled, value);
    // Only turning control on clears the input, so presses and stick values from before do not act
    // at once. Turning it off leaves them in place.
    if (value) Kaelor_fnv_ResetInput(obj);
}

// ---------------------------------------------------------------- sequences and test keys

void Kaelor_fnv_CheckButtonSequences(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_CheckButtonSequences");
    if (!t || !SequencesRun(t.V())) return;
    Vars& v = t.V();
    // The window runs from the last matching button, since wrong buttons do not renew f_SeqTime.
    // Its end also revives broken sequences.
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_SeqTime), kSeqWindow)) ResetSequences(v);
    const int32_t pad = v.Get(i_Pad);
    const int32_t pressed = SequenceButton(v, pad);
    // Button 11 has to be down at the moment of each press. A press without it neither advances
    // nor breaks a sequence.
    if (pressed == -1 || !AI_EvalFunc_INOIsActionDown_C(pad, kSeqModifier)) return;
    for (int32_t i = 0; i < int32_t(ai_Sequences.outer); ++i)
    {
        const int32_t at = v.Get(ai_SeqProgress[uint32_t(i)]);
        // A position past the table's last entry reads as a broken sequence.
        if (at < 0 || at + 1 >= int32_t(ai_Sequences.inner) || v.GetI(ai_Sequences, i, at) != pressed)
        {
            // A broken sequence stays at -1, and so fails each later press, until ResetSequences
            // puts it back to 0.
            v.Set(ai_SeqProgress[uint32_t(i)], -1);
            continue;
        }
        // The entry after the matched one tells whether the sequence is complete. For a row a, b,
        // -1, pressing a moves the progress from 0 to 1; pressing b then finds -1 at position 2
        // and completes it.
        if (v.GetI(ai_Sequences, i, at + 1) == -1)
        {
            // The row number doubles as the refill type. The loop has to end here because the
            // progress of all rows has just been cleared.
            CompleteSequence(obj, v, i);
            return;
        }
        v.Set(ai_SeqProgress[uint32_t(i)], at + 1);
        // Each match opens a new half-second window, so the limit is between buttons and not for
        // the whole sequence.
        v.Set(f_SeqTime, AI_EvalFunc_TIMEGet_C());
    }
}

void Kaelor_fnv_Refill(OBJ_tdst_GameObject* obj, int32_t* out, int32_t type)
{
    *out = 0;
    Target t(obj, "Kaelor_fnv_Refill");
    if (!t) return;
    Vars& v = t.V();
    const bool power = v.Get(b_PowerEnabled) != 0;
    *out = 1;
    switch (type)
    {
    case 0: v.Set(i_Life, v.Get(i_LifeMax)); break;
    case 1:
        // Without power there is nothing to fill, so the answer goes back to 0 and
        // CompleteSequence plays no cue.
        if (!power) *out = 0;
        else
        {
            v.Set(i_PowerTanks, v.Get(i_PowerTanksMax));
            v.Set(i_PowerPoints, v.Get(i_PowerPointsMax));
        }
        break;
    case 2:
    case 4:
        // Types 2 and 4 set the maximum life itself to 250. Type 4 adds the power only when it is
        // enabled, but answers 1 either way because the life was filled.
        v.Set(i_LifeMax, 250);
        v.Set(i_Life, 250);
        if (type == 4 && power) FillPower(v);
        break;
    case 3:
        if (power) FillPower(v);
        else *out = 0;
        break;
    default: break;
    }
}

void Kaelor_fnb_TestKeys(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_TestKeys");
    if (!t) return;
    g_Refs.Refresh();
    // The test keys do nothing unless this word of the game state object is nonzero.
    if (!WordOfObject(AI2C_RefToObject(g_Refs.gameState), kDebugFlagOffset)) return;
    Vars& v = t.V();
    const int32_t pad = v.Get(i_Pad);
    // Holding button 7 or 5 turns the test keys off.
    if (AI_EvalFunc_INOIsActionDown_C(pad, 7) || AI_EvalFunc_INOIsActionDown_C(pad, 5)) return;
    const int32_t life = v.Get(i_Life);
    // The keys form one chain, so one acts per call, 14 first. Lowering life stops at 5 and cannot
    // kill: 30 becomes 15 and 12 becomes 5. Raising it stops at the maximum: 240 of 250 becomes
    // 250.
    if (AI_EvalFunc_INOIsActionJustPressed_C(pad, 14)) v.Set(i_Life, std::max(life - 15, 5));
    else if (AI_EvalFunc_INOIsActionJustPressed_C(pad, 12)) v.Set(i_Life, std::min(life + 15, v.Get(i_LifeMax)));
    else if (AI_EvalFunc_INOIsActionJustPressed_C(pad, 15)) Kaelor_fnv_NextWeapon(t.Obj());
    else if (AI_EvalFunc_INOIsActionJustPressed_C(pad, 13))
    {
        OBJ_tdst_GameObject* companion = AI_gpst_MainActors[1];
        // Without a companion nothing is sent and the answer stays 0.
        if (!companion) return;
        // Starts zeroed, so the fields not set below go out as 0.
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(obj);
        m.f_Float1 = 3.0f;
        m.l_Int1 = 304;
        m.l_Id = 2;
        AI_EvalFunc_MSGSend_C(companion, &m);
    }
    else return;
    *out = 1;
}
