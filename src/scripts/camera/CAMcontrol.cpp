// The Camera's control track. Once per frame it refreshes what the camera
// knows of the hero, keeps the camera state (0 follow, 1 first-person look,
// 2 target camera, 3 no zone) and decides which behaviour runs on track slot
// 2; it never moves the camera itself. Each hand-off to the transition
// behaviour writes a transition kind into mi_HandOffReason, sets mb_HandOff
// and binds the transition to slot 2.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFworld.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"

using namespace cam;

namespace
{
constexpr const char* kTrack = "Camera_trk_Control";

// The values are stored as plain integers in mi_CameraState, so renumbering them changes what the
// script variable means.
enum State : int32_t
{
    kFollow = 0,
    kLook = 1,
    kTargetCam = 2,
    kNoZone = 3,
};

/// What one frame of the track works on.
struct Frame
{
    OBJ_tdst_GameObject* camera;
    // This refers to the live script variables, so what a step writes here is seen by later steps
    // and by the next frame.
    CameraVars& c;
    OBJ_tdst_GameObject* hero;
    OBJ_tdst_GameObject* global;
    OBJ_tdst_GameObject* gameState;
    OBJ_tdst_GameObject* zone;
    // Null when there is no current zone or its buffer is refused, so each step tests it before
    // use. The manager below may be null too.
    ZoneVars* z;
    ManagerVars* manager;
    // Set in RunFrame after ResetBehind; only the steps from TryAutoTurn on may rely on it.
    bool moving = false;
};

bool Pressed(int32_t action)
{
    return AI_EvalFunc_INOIsActionJustPressed_C(0, action) != 0;
}

bool MovedMoreThan(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float d)
{
    return !MATH_b_EqVectorWithEpsilon(&a, &b, d);
}

// Looks at slot 2 only; a key that is not loaded counts as not running.
bool SlotRunsAny(std::initializer_list<uint32_t> keys)
{
    for (uint32_t key : keys)
        if (SlotRuns(2, key)) return true;
    return false;
}

bool Busy()
{
    return SlotRunsAny({kSpecialViewCamKey, kTestedOnlyKey, kTransitionKey});
}

// A later bind in the same frame replaces an earlier one: MainPath may bind the combat behaviour
// and then hand off here because the view is blocked.
void HandOff(Frame& f, int32_t kind)
{
    f.c.mi_HandOffReason = kind;
    f.c.mb_HandOff = 1;
    BindSlot(2, kTransitionKey);
}

/// Message 2 (234, 1) to the hero, and the hero turned to the camera's sight.
void ReturnHeroControl(Frame& f)
{
    // The message goes to the main actor while the turn below is applied to the frame's hero;
    // without a main actor the turn still happens.
    if (OBJ_tdst_GameObject* player = AI_EvalFunc_AIGetMainActor_C(0)) AI_EvalFunc_MSGSendId2_C(player, 2, 234, 1);
    const MATH_tdst_Vector sight = SightOf(f.camera);
    int32_t aligned = 0;
    Kaelor_fnv_AlignToCameraSight(f.hero, &aligned, &sight);
}

/// The kind of a return from the target camera: 2, 13 in a zone of type 2,
/// 16 (with the transition sound) when the hero hangs and the zone tests
/// the hanging sight.
int32_t TargetReturnKind(Frame& f, bool alsoSubState1093)
{
    // The hang test comes first, so a hanging hero in a zone of type 2 gets 16, not 13. With
    // alsoSubState1093 set, sub-state 1093 gives 16 even without a zone.
    const bool hang = HeroState(f.hero) == 7 && f.z && f.z->mb_NoHangSightTest == 0;
    if (hang || (alsoSubState1093 && HeroSubState(f.hero) == 1093))
    {
        f.c.mb_TransitionSound = 1;
        return 16;
    }
    return f.z && f.z->mi_ZoneType == 2 ? 13 : 2;
}

// Runs before the rewind test, so a reset frame also leaves fresh hero data. mi_HeroAction is read
// later by the blocked-view and combat tests.
void RefreshHeroData(Frame& f)
{
    Camera_fnv_GetHeroFocusPoint(f.camera, &f.c.mv_HeroPosition);
    f.c.mv_LookRefSight = SightOf(f.hero);
    f.c.mi_HeroAction = HeroAction(f.hero);
    f.c.mv_Position = PosOf(f.camera);
    f.c.mb_ShakeBlocked = 0;
}

void RewindReset(Frame& f)
{
    // The old state must be read before it is overwritten below. Coming from the look, the hero is
    // not shown at once: the flag makes RunFrame show him when the camera is more than 0.2 from
    // his head point.
    if (f.c.mi_CameraState == kLook)
        f.c.mb_CheckHeroDistance = 1;
    else
        Camera_fnv_ShowHero(f.camera, 1);
    f.c.mi_CameraState = kFollow;
    // Old zone requests and the current zone are dropped before the manager searches, so nothing
    // from before the rewind remains in them when it starts.
    for (uint32_t& ref : f.c.mao_ZoneRequests) ref = 0;
    f.c.mo_CurrentZone = 0;
    if (OBJ_tdst_GameObject* manager = KeyObject(kManagerKey)) CAM_Manager_fnv_FindZonesAfterRewind(manager, 0);
    BindSlot(2, kZoneChangeKey);
}

void UpdateDetectionZones(Frame& f)
{
    // Without a zone this is false, and the zones are switched off.
    const bool on = f.c.mi_CurrentMode == 1 && HeroState(f.hero) != 1 && f.c.mb_NoTransitionRayTest == 0 && f.z &&
                    (f.z->mi_ZoneType == 4 || (f.z->mi_ZoneType == 2 && f.z->mb_ActivateZones == 1));
    // -1 has all bits set, so the two masks are complements: on passes a full first mask and an
    // empty second one, off the reverse.
    AI_EvalFunc_COLChangeActiveZones_C(f.camera, on ? -1 : 0, on ? 0 : -1);
}

void SlowMotionStep(Frame& f)
{
    int32_t running = 0, up = 0, forwarded = 0;
    // The time-up test comes before the forwarding, so a slow motion that has run out is stopped
    // before new requests are looked at. That test also advances the clock, so it must run only
    // once per frame.
    Camera_fnb_IsSlowMotionRunning(f.camera, &running);
    if (running)
    {
        Camera_fnb_SlowMotionTimeUp(f.camera, &up);
        if (up) Camera_fnv_StopSlowMotion(f.camera);
    }
    Camera_fnb_ForwardSlowMotionRequests(f.camera, &forwarded);
}

void ResetBehind(Frame& f)
{
    // The reset needs action 10, a shot type of 0 and none of these behaviours on slot 2. It
    // returns no result, so RunFrame goes on with its later steps even after a reset.
    if (WordOf(f.gameState, nb::kGameStateAltCameraKeys) != 0 || !Pressed(10) || f.c.mi_ShotType != 0 ||
        SlotRunsAny({kSpecialViewCamKey, kTestedOnlyKey, kTransitionKey, kHoldKey, kFollowZoneKey}))
        return;
    // Kind 16 stands for the follow state. The look changes it to 3 and the target camera to 2,
    // except that a hero in state 7 keeps 16 when the zone tests the hanging sight.
    int32_t kind = 16;
    f.c.mb_TransitionSound = 1;
    Camera_fnv_ShowHero(f.camera, 1);
    if (f.c.mi_CameraState == kLook)
    {
        kind = 3;
        ReturnHeroControl(f);
    }
    else if (f.c.mi_CameraState == kTargetCam)
    {
        f.c.mf_TargetCamTime = 0.0f;
        ReturnHeroControl(f);
        kind = 2;
        if (HeroState(f.hero) == 7 && f.z && f.z->mb_NoHangSightTest == 0) kind = 16;
    }
    f.c.mi_CameraState = kFollow;
    HandOff(f, kind);
}

bool TryAutoTurn(Frame& f)
{
    if (f.c.mb_AutoTurnRequest == 0) return false;
    Camera_fnv_ShowHero(f.camera, 1);
    // The request is cleared before the other tests, so a refused turn is dropped and not tried
    // again next frame.
    f.c.mb_AutoTurnRequest = 0;
    if (f.c.mi_TargetCount != 0 || f.c.mi_CameraState != kFollow || SlotRuns(2, kCombatKey)) return false;
    const MATH_tdst_Vector sight = SightOf(f.camera);
    // The sign of the angle from the camera's sight to the wanted direction picks the side: 30 for
    // zero or more, -30 below it. The same side picks the rotation of the offset below.
    const bool positive = AI_EvalFunc_MATHSignedAngle_C(&sight, &f.c.mv_AutoTurnDir, &kUp) >= 0.0f;
    f.c.mv_AutoTurn = {0.0f, 0.0f, positive ? 30.0f : -30.0f};
    MATH_tdst_Vector dir = ScaledTo(f.c.mv_AutoTurnDir, 0.8f);
    dir = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&dir, &kUp, positive ? 0.5f : -0.8f);
    MATH_tdst_Vector start = f.c.mv_AutoTurnCentre, end, back;
    // The end point is the raised centre plus the offset: centre (2, 0, 1) gives start (2, 0,
    // 1.75), and an offset of (0.8, 0, 0) gives end (2.8, 0, 1.75).
    start.z += 0.75f;
    MATH_AddVector(&end, &start, &dir);
    int32_t blocked = 0;
    // Two rays must be free: this one from the raised centre to the end point, and the next from
    // the camera's present position to the same point. If either is blocked the camera stays with
    // its behaviour.
    Camera_fnb_TestObstacleRay(f.camera, &blocked, -1, &start, &dir, -1, 0, 0, 97);
    if (blocked) return false;
    const MATH_tdst_Vector at = PosOf(f.camera);
    MATH_SubVector(&back, &end, &at);
    Camera_fnb_TestObstacleRay(f.camera, &blocked, -1, &at, &back, -1, 0, 0, 99);
    if (blocked) return false;
    f.c.mb_FollowUpdated = 0;
    f.c.mv_TurnTarget = end;
    // RunFrame looks for kind 9 to note that the hero moved during the turn.
    HandOff(f, 9);
    return true;
}

bool LeaveState(Frame& f)
{
    if (f.c.mi_CameraState == kLook)
    {
        int32_t action = 0;
        Camera_fnb_AnyActionPressed(f.camera, &action);
        // Action 7 both enters and leaves the look. Leaving returns true, which keeps EnterLook
        // from using the same press to go straight back in.
        if (!f.moving && !action && !Pressed(7)) return false;
        ReturnHeroControl(f);
        if (Pressed(5)) Camera_fnv_ShowHero(f.camera, 1);
        f.c.mi_CameraState = kFollow;
        HandOff(f, 3);
        return true;
    }
    if (f.c.mi_CameraState != kTargetCam) return false;
    // The target camera ends after more than 10 on its timer, on a zone change or on request 2,
    // but not while a special view runs on slot 2.
    const bool leave = f.c.mf_TargetCamTime > 10.0f || f.c.mb_ZoneJustChanged != 0 || f.c.mi_TargetRequest == 2;
    if (!leave || SlotRuns(2, kSpecialViewCamKey)) return false;
    // Cleared so that the next target view does not inherit the old time.
    f.c.mf_TargetCamTime = 0.0f;
    ReturnHeroControl(f);
    f.c.mi_CameraState = kFollow;
    HandOff(f, TargetReturnKind(f, false));
    return true;
}

// Returns true only when it has handed off, and the frame then ends. The guard needs a zone that
// allows the look, a hero standing still and no manager lock.
bool EnterLook(Frame& f)
{
    if (!Pressed(7) || f.moving || Busy() || SlotRuns(2, kHoldKey) || f.c.mi_CameraState == kLook || !f.z ||
        f.z->mb_NoLook != 0 || (f.manager && f.manager->mb_LookLocked != 0))
        return false;
    int32_t canLook = 0;
    Kaelor_fnb_CanLook(f.hero, &canLook);
    if (!canLook) return false;
    // The guard has already required a zone, so this is the case where a zone exists again but the
    // state still says there is none. The press then returns to follow instead of entering the
    // look.
    if (f.c.mi_CameraState == kNoZone)
    {
        ReturnHeroControl(f);
        f.c.mi_CameraState = kFollow;
        HandOff(f, 3);
        return true;
    }
    // Only follow and the target camera can reach this line, so 4 means coming from the target
    // camera.
    const int32_t kind = f.c.mi_CameraState == kFollow ? 0 : 4;
    f.c.mv_LookHeroPosition = PosOf(f.hero);
    f.c.mi_CameraState = kLook;
    f.c.mf_IdleTime = 0.0f;
    HandOff(f, kind);
    return true;
}

bool TargetCamera(Frame& f)
{
    if ((f.c.mi_TargetRequest != 1 && !Pressed(6)) || Busy()) return false;
    // The hold behaviour refuses the target camera unless the manager has its
    // mb_ZoneFocaleRestored flag set.
    if (SlotRuns(2, kHoldKey) && !(f.manager && f.manager->mb_ZoneFocaleRestored != 0)) return false;
    OBJ_tdst_GameObject* focus = f.z ? AI2C_RefToObject(f.z->mo_FocusObject) : nullptr;
    AI_tdst_Instance* instance = AI_InstanceOfObject(focus);
    AI_tdst_Model* focusModel = KeyModel(kFocusZoneModelKey);
    // The zone's focus object counts only if its model is the very one the key resolves to; with
    // that model not loaded, nothing matches.
    const bool focusZone = instance && focusModel && instance->pst_Model == focusModel;
    const int32_t state = f.c.mi_CameraState;
    // Leaving is decided before the focus zone test, so the same action switches the target camera
    // off even where the zone has no such focus object.
    if (state == kTargetCam || state == kNoZone)
    {
        f.c.mi_CameraState = kFollow;
        HandOff(f, TargetReturnKind(f, true));
        return true;
    }
    if (!focusZone) return false;
    if (state == kLook) ReturnHeroControl(f);
    f.c.mi_CameraState = kTargetCam;
    HandOff(f, state == kLook ? 1 : 5);
    return true;
}

void MainPath(Frame& f)
{
    // A hand-off here skips the rest, including the update of mv_HeroLastPos.
    if (TargetCamera(f)) return;
    int32_t combat = 0;
    Camera_fnb_WantsCombatCamera(f.camera, &combat);
    if (combat)
    {
        f.c.mb_CombatEntry = 1;
        BindSlot(2, kCombatKey);
    }
    // Stored only after RunFrame has compared against it. Frames that return early keep the older
    // position, so the next comparison spans all the movement since this line last ran.
    f.c.mv_HeroLastPos = PosOf(f.hero);
    // A request TargetCamera refused is dropped here and does not wait for a later frame.
    f.c.mi_TargetRequest = 0;
    if (!f.z)
    {
        // The entry flag is raised only on the change into this state, while the orbit behaviour
        // is bound on each frame spent without a zone.
        if (f.c.mi_CameraState != kNoZone) f.c.mb_OrbitEntry = 1;
        f.c.mi_CameraState = kNoZone;
        BindSlot(2, kManualOrbitKey);
    }
    int32_t blocked = 0;
    Camera_fnb_IsViewBlocked(f.camera, &blocked);
    if (blocked)
    {
        const int32_t sub = HeroSubState(f.hero);
        // Picks the transition for a blocked view: action 150 or sub-state 1094 gives 16, while
        // action 140 with sub-state 1092 gives 7.
        const bool hang = InRange(f.c.mi_HeroAction, 149, 177) || InRange(sub, 1093, 1095);
        f.c.mb_TransitionSound = 1;
        f.c.mb_BlockedTransition = 1;
        HandOff(f, hang ? 16 : 7);
    }
    if (!f.z) return;
    // The null function asks whether slot 2 is empty; if so, a mode is applied so that the camera
    // is not left without a behaviour.
    if (AI_EvalFunc_AITrackIs_C(2, nullptr))
    {
        f.c.mi_CurrentMode = 0;
        Camera_fnv_ApplyMode(f.camera, 2);
    }
    // A settled position of exactly zero means there is none yet, and mv_AxisSpeed keeps its old
    // value.
    if (MATH_b_NulVectorWithEpsilon(&f.c.mv_SettledPosition, 0.0f)) return;
    const MATH_tdst_Vector at = PosOf(f.camera);
    // These are absolute distances per axis, not divided by time: camera (3, 1, 2) and settled (1,
    // 4, 2) give (2, 3, 0).
    f.c.mv_AxisSpeed = {std::fabs(at.x - f.c.mv_SettledPosition.x), std::fabs(at.y - f.c.mv_SettledPosition.y),
                        std::fabs(at.z - f.c.mv_SettledPosition.z)};
}

/// Steps 3 to 15 of the frame, after the rewind reset.
void RunFrame(Frame& f)
{
    MATH_tdst_Vector head = PosOf(f.hero);
    head.z += 1.5f;
    const MATH_tdst_Vector at = PosOf(f.camera);
    if (f.c.mb_CheckHeroDistance != 0 && MATH_f_Distance(&at, &head) > 0.2f) Camera_fnv_ShowHero(f.camera, 1);
    Camera_fnv_UpdateTargetList(f.camera);
    for (int32_t& side : f.c.mai_TargetOffscreenSide) side = 0;
    Camera_fnv_SetCollisionRadiusDefault(f.camera);
    UpdateDetectionZones(f);
    // Post effect 4 is cleared on ordinary frames but left alone during a transition, with a
    // letterbox showing, or while special view 7 is active.
    const bool specialSeven = f.c.mb_SpecialViewActive != 0 && f.c.mi_SpecialViewRequest == 7;
    if (!SlotRuns(2, kTransitionKey) && AI_EvalFunc_WORGetLetterbox_C() == 0.0f && !specialSeven)
        AI_EvalFunc_SFXSetPostEffect_C(4, 0, 0, 0.0f);
    // An active special view takes the slot and ends the frame, so slow motion, state changes and
    // zone logic all wait until it is over.
    if (f.c.mb_SpecialViewActive != 0)
    {
        BindSlot(2, kSpecialViewCamKey);
        return;
    }
    // A view a script dropped before its end leaves its step behind: the
    // next view must begin, not run on from there.
    f.c.mi_SpecialViewStep = 0;
    SlowMotionStep(f);
    ResetBehind(f);
    const MATH_tdst_Vector heroAt = PosOf(f.hero);
    // Moving means a deflected stick, or a hero displaced by more than 0.1 since the last stored
    // position. The second test is left out in sub-state 1092, without a zone and in a
    // tight-follow zone.
    f.moving = StickDeflected(VectorElementOf(f.global, nb::kGlobalMoveStick, f.c.mi_PadIndex)) ||
               (HeroSubState(f.hero) != 1092 && f.z && MovedMoreThan(heroAt, f.c.mv_HeroLastPos, 0.1f) &&
                f.z->mb_TightFollow == 0);
    if (TryAutoTurn(f)) return;
    if (f.c.mi_HandOffReason == 9 && MovedMoreThan(heroAt, f.c.mv_HeroLastPos, 0.01f)) f.c.mb_HeroMovedInTurn = 1;
    // The order matters: leaving a state comes before entering the look, and either one ends the
    // frame before MainPath.
    if (LeaveState(f) || EnterLook(f)) return;
    MainPath(f);
}

/// The frame's objects; false (and the content error) when one is missing.
bool Gather(OBJ_tdst_GameObject* camera, CameraVars& c, Frame** out, std::optional<Frame>& storage)
{
    // The frame below takes these by index, so their order must stay hero, global, game state.
    const std::pair<uint32_t, OBJ_tdst_GameObject*> needed[] = {
        {kHeroKey, KeyObject(kHeroKey)},
        {kGlobalObjectKey, KeyObject(kGlobalObjectKey)},
        {kGameStateObjectKey, KeyObject(kGameStateObjectKey)},
    };
    for (const auto& [key, object] : needed)
        if (!object)
        {
            ReportMissing(kTrack, key);
            return false;
        }
    // Zone and manager are not among the needed objects: the frame runs without them, with null
    // pointers.
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    // The frame holds a reference and cannot be default-made, so the caller supplies empty
    // storage. The pointer handed out is valid only as long as that storage.
    storage.emplace(Frame{camera, c, needed[0].second, needed[1].second, needed[2].second, zone,
                          ZoneOf(zone, kTrack), ManagerOf(KeyObject(kManagerKey), kTrack)});
    *out = &*storage;
    return true;
}
}  // namespace

int Camera_trk_Control()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, kTrack};
    std::optional<Frame> storage;
    Frame* f = nullptr;
    // The target is tested before C() is used, because C() dereferences the layout pointer.
    if (!t || !Gather(camera, t.C(), &f, storage)) return AI_Cl_CompiledDone;
    RefreshHeroData(*f);
    // A rewind frame only resets; the normal steps start again on a frame where the flag is clear.
    if (f->c.mb_AfterRewind != 0)
    {
        RewindReset(*f);
        return AI_Cl_CompiledDone;
    }
    RunFrame(*f);
    return AI_Cl_CompiledDone;
}

void Camera_fnb_AnyActionPressed(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_AnyActionPressed"};
    if (!t) return;
    // These four count at any time; actions 1 and 3 count only with the sword drawn.
    for (int32_t action : {0, 2, 4, 5})
        if (Pressed(action)) *out = 1;
    if (HeroSwordDrawn(KeyObject(kHeroKey)) && (Pressed(1) || Pressed(3))) *out = 1;
}

void Camera_fnb_WantsCombatCamera(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_WantsCombatCamera"};
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    if (!t || !HeroSwordDrawn(hero)) return;
    // The return view's answer is not asked for: asking it would bind a
    // transition. The condition counts as met.
    if (SlotRunsAny({kCombatKey, kDebugFlyKey, kManualOrbitKey, kTransitionKey, kCombatHandOverKey, kZoneChangeKey,
                     kHoldKey, kFollowZoneKey}))
        return;
    ZoneVars* z = ZoneOf(AI2C_RefToObject(t.C().mo_CurrentZone), "Camera_fnb_WantsCombatCamera");
    // A zone is required. Its mb_NoCombatCamera flag refuses only together with mb_CombatOn.
    if (!z || (z->mb_CombatOn != 0 && z->mb_NoCombatCamera != 0)) return;
    if (t.C().mi_CameraState == kLook || t.C().mi_CameraState == kTargetCam) return;
    const int32_t s = HeroSubState(hero);
    // Sub-state 1112 counts as fighting and 1114 does not, but hero action 140 gives a yes
    // whatever the sub-state.
    const bool fighting = s == 1101 || InRange(s, 1110, 1113) || s == 1120 || s == 1121 || InRange(s, 1124, 1132) ||
                          s == 1136 || InRange(s, 1139, 1145) || s == 1502 || InRange(s, 1601, 1603);
    *out = fighting || t.C().mi_HeroAction == 140 ? 1 : 0;
}

void Camera_fnb_ForwardSlowMotionRequests(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_ForwardSlowMotionRequests"};
    OBJ_tdst_GameObject* gs = KeyObject(kGameStateObjectKey);
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    if (!t || !gs) return;
    CameraVars& c = t.C();
    const bool running = c.mb_SlowMotionStopped == 0;
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    // Message 117 carries a duration and is sent when no slow motion runs; 118 is sent to end a
    // running one.
    auto send = [&](int32_t id, float seconds) {
        AI_EvalFunc_MSGSendFull_C(camera, id, nullptr, nullptr, &zero, &zero, seconds, 0.0f, 0, 0);
    };
    if (WordOf(gs, nb::kGameStateSlowMoRequest) != 0)
    {
        // With the hero in state 5 and not walling inside, the request word is left set, so
        // following frames come back here and do not send 117 again once it runs. The return
        // leaves the two triggers for a later frame.
        if (HeroState(hero) == 5 && WordOf(hero, hero::mb_WallingInside.offset) == 0)
        {
            if (!running) send(117, 10.0f);
            *out = 1;
            return;
        }
        // Outside that case the same request ends a running slow motion and is cleared. If none
        // runs, the request stays and the triggers are still looked at.
        if (running)
        {
            SetWordOf(gs, nb::kGameStateSlowMoRequest, 0);
            send(118, 0.0f);
            *out = 1;
            return;
        }
    }
    const std::pair<int32_t*, uint32_t> triggers[] = {{&c.mb_SlowMoTriggerA, nb::kGameStateSlowMoRequestA},
                                                      {&c.mb_SlowMoTriggerB, nb::kGameStateSlowMoRequestB}};
    for (const auto& [trigger, request] : triggers)
    {
        if (*trigger == 0) continue;
        // A trigger is used up whether or not it starts anything, but its request word is cleared
        // only when 117 is sent. This path leaves the result at 0.
        if (WordOf(gs, request) != 0 && c.mb_SlowMotionStopped != 0)
        {
            send(117, 5.0f);
            SetWordOf(gs, request, 0);
        }
        *trigger = 0;
    }
}

void Camera_fnb_SlowMotionTimeUp(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_SlowMotionTimeUp"};
    if (!t) return;
    CameraVars& c = t.C();
    // The call itself advances the clock, in unscaled time, so slow motion does not stretch its
    // own length: a duration of 5 ends after 5 real seconds. Without a positive duration only the
    // stopped flag gives a yes.
    if (c.mf_SlowMotionDuration > 0.0f) c.mf_SlowMotionTime += UnscaledFrameTime();
    *out = (c.mf_SlowMotionDuration > 0.0f && c.mf_SlowMotionTime >= c.mf_SlowMotionDuration) ||
                   c.mb_SlowMotionStopped != 0
               ? 1
               : 0;
}
