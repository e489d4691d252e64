// Camera sequences on kit-written objects run by the AI pass: the trigger
// messages, the show of a camera zone forced through the manager, the end
// and its return modes and delays, the count of runs and its factory record.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/support/CameraHost.h"
#include "scripts/support/ObjectsWorld.h"

using namespace camtest;
using cam::ManagerVars;
using cam::SequenceVars;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint32_t kArm = 0x030040c2u, kMain = 0x030040c9u, kTimed = 0x55000113u, kSaveOnRequest = 0x320024ffu,
                   kSave = 0x3200475eu, kLoad = 0x3200666au;
constexpr uint32_t kSequenceKey = 0x3d00f300u, kOtherSequenceKey = 0x3d00f303u, kTargetZoneKey = 0x3d00f301u,
                   kRecordKey = 0x3d00f3f0u;
constexpr uint32_t kRefusingModel = 0x057ccbb2u, kSpecialViewModel = 0x32000854u;
constexpr uint32_t kRefuserKey = 0x3d00f304u, kWaiterKey = 0x3d00f305u, kPreviousZoneKey = 0x3d00f306u;
constexpr int32_t kFlashId = 1023, kFlashColourParam = 25100;
constexpr int32_t kStart = 300, kEnd = 301;

Words SequenceWords()
{
    Words w;
    w.I(offsetof(SequenceVars, mi_UseCount), 2)
        .O(offsetof(SequenceVars, mo_Target), kTargetZoneKey)
        .I(offsetof(SequenceVars, mi_StartTrigger), kStart)
        .I(offsetof(SequenceVars, mi_EndTrigger), kEnd)
        .I(offsetof(SequenceVars, mk_FactoryKey), int32_t(kRecordKey))
        .F(offsetof(SequenceVars, mf_ReturnBlendTime), 0.5f)
        .F(offsetof(SequenceVars, mf_BlendTime), 0.5f);
    return w;
}

/// The camera, the manager in its zone state, a focus zone as the target and
/// a sequence whose slot 0 starts on its arm function.
struct SequenceScene
{
    /// camera: words over the camera's initial ones; messages: the sequence's
    /// content gives it a message box (else it has none until it asks).
    explicit SequenceScene(Words sequence = SequenceWords(), const Words& camera = Words(), bool messages = true)
    {
        host = std::make_unique<CameraHost>();
        for (const auto& [offset, word] : camera.map) host->camera.map[offset] = word;
        host->worldTable = true;
        host->controlTrack = false;
        host->startScripts = true;
        host->manager.I(offsetof(ManagerVars, mi_State), 1);
        host->AddZone(kTargetZoneKey, Words().I(offsetof(ZoneVars, mb_Registered), 1), {0, 10, 0}, true);
        // The zone the camera came from, for the shows that need one.
        host->AddZone(kPreviousZoneKey, Words().I(offsetof(ZoneVars, mb_Registered), 1), {0, -10, 0}, true);
        host->AddModelObject(kSequenceKey, contentkit::CameraLayout::Sequence, sequence,
                             {kArm, kMain, kTimed, kSaveOnRequest, kSave, kLoad}, kArm);
        if (!messages) host->world.wordObjects.back().identity = 0;
        // The reloaded copy: the same record, its count read on start-up event 5.
        host->AddModelObject(kOtherSequenceKey, contentkit::CameraLayout::Sequence, sequence,
                             {kArm, kMain, kTimed, kSaveOnRequest, kSave, kLoad}, 0, {0, 0, 0, 0, 0, kLoad});
        herotest::HeroWorld::WordObject refuser{kRefuserKey, kRefusingModel, {}};
        refuser.identity = OBJ_C_IdentityFlag_Msg;
        herotest::HeroWorld::WordObject waiter{kWaiterKey, kSpecialViewModel, {}};
        host->world.wordObjects.push_back(refuser);
        host->world.wordObjects.push_back(waiter);
        host->Load();
        seq = host->world.Other(kSequenceKey);
        host->Frame();
    }
    SequenceVars& S(OBJ_tdst_GameObject* o = nullptr) const
    {
        return *reinterpret_cast<SequenceVars*>(AI_InstanceOfObject(o ? o : seq)->puc_Variables);
    }
    bool Runs(uint32_t key) const
    {
        return AI_InstanceOfObject(seq)->aul_TrackFunctions[0] == AI_ResolveKey('\'', key);
    }
    /// Message (2, value 3, value 4) from the hero, then a frame.
    void Send(int32_t value3, int32_t value4 = 0)
    {
        const V null{0, 0, 0};
        AI_EvalFunc_MSGSendFull_C(seq, 2, host->world.hero, nullptr, &null, &null, 0, 0, value3, value4);
        host->Frame();
    }
    /// True when the camera's box holds a message of the id from the sequence.
    bool CameraHasFromSequence(int32_t id) const
    {
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(host->cameraObject); ++i)
        {
            const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(host->cameraObject, i);
            if (m && m->l_Id == id && AI_ValueToObject(m->ul_Sender) == seq) return true;
        }
        return false;
    }
    OBJ_tdst_GameObject* SelectedZone() const { return cam::ListedZone(host->M(), host->M().mi_SelectedZone); }
    std::unique_ptr<CameraHost> host;
    OBJ_tdst_GameObject* seq = nullptr;
};

TEST(CameraSequence, ATriggerForcesTheZoneAndTheEndSpendsOneRun)
{
    SequenceScene s;
    ASSERT_TRUE(s.Runs(kMain)) << "armed: runs are left and a target is set";
    ASSERT_EQ(s.host->M().mi_CurrentState, 1);
    s.Send(kStart);
    EXPECT_EQ(s.S().mi_State, 1) << "no start delay: the show starts in the trigger's frame";
    EXPECT_EQ(s.SelectedZone(), s.host->zones[0]);
    EXPECT_EQ(AI_ValueToObject(s.S().mo_TriggerSender), s.host->world.hero);
    s.host->Frame();
    EXPECT_TRUE(s.Runs(kMain)) << "the arm function hands the slot back to the main track";
    EXPECT_EQ(s.S().mi_State, 1);

    s.Send(kEnd);
    EXPECT_EQ(s.S().mi_State, 0);
    EXPECT_EQ(s.S().mi_UseCount, 1);
    EXPECT_TRUE(s.Runs(kArm));
    // The rewind manager runs after the sequence: the end's frame has already
    // spent one frame of the window.
    EXPECT_NEAR(objectstest::VcrOf(s.host->world).Get(encounters::vcr::mf_AvailableTime), 0.25f - kFrameTime, 1e-5f)
        << "the end opens a rewind window of 0.25 s";

    // The last run: the count stops at 0 and the sequence is not armed again.
    s.host->Frame();
    s.Send(kStart);
    s.host->Frame();
    s.Send(kEnd);
    EXPECT_EQ(s.S().mi_UseCount, 0);
    s.host->Frame();
    s.host->Frame();
    EXPECT_FALSE(s.Runs(kArm));
    EXPECT_FALSE(s.Runs(kMain));
    EXPECT_EQ(s.S().mi_UseCount, 0);
}

TEST(CameraSequence, TheArmStartsTheMainTrackOnlyWithRunsLeftAndAnObjectToShow)
{
    struct Case
    {
        const char* what;
        int32_t uses;
        bool target;
        bool armed;
    };
    const Case cases[] = {
        {"runs left and a target", 2, true, true},
        {"a negative count is runs left", -1, true, true},
        {"no runs left", 0, true, false},
        {"no target", 2, false, false},
    };
    for (const Case& c : cases)
    {
        Words w = SequenceWords();
        w.I(offsetof(SequenceVars, mi_UseCount), c.uses);
        if (!c.target) w.O(offsetof(SequenceVars, mo_Target), 0);
        SequenceScene s(w);
        EXPECT_EQ(s.Runs(kMain), c.armed) << c.what;
        EXPECT_FALSE(s.Runs(kArm)) << c.what << ": the arm runs once";
        if (!c.armed)
        {
            EXPECT_EQ(AI_InstanceOfObject(s.seq)->aul_TrackFunctions[0], 0u) << c.what << ": slot emptied";
        }
    }
}

// The arm by the bytes of the block: the runs left at 8 and the object to
// show at 72 let it stamp the time at 36, take messages and hand its slot
// to the track 0x030040c9.
TEST(CameraSequence, TheArmReadsBytes8And72AndStampsByte36)
{
    const struct
    {
        const char* what;
        int32_t uses;
        bool target, armed;
    } cases[] = {
        {"runs left and an object to show", 3, true, true},
        {"no runs left", 0, true, false},
        {"nothing to show", 3, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Words w;
        w.I(8, c.uses);
        if (c.target) w.O(72, kTargetZoneKey);
        SequenceScene s(w, Words(), false);
        const AI_tdst_Instance* instance = AI_InstanceOfObject(s.seq);
        EXPECT_EQ(instance->aul_TrackFunctions[0], c.armed ? AI_ResolveKey('\'', kMain) : 0u);
        float stamp = -1.0f;
        std::memcpy(&stamp, instance->puc_Variables + 36, 4);
        EXPECT_FLOAT_EQ(stamp, c.armed ? AI_EvalFunc_TIMEGet_C() : 0.0f) << "the arm's frame is the last";
        EXPECT_EQ(OBJ_b_TestIdentityFlag(s.seq, OBJ_C_IdentityFlag_Msg), c.armed);
        AI_EvalFunc_MSGSendId_C(s.seq, 2, 999);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(s.seq), c.armed ? 1 : 0) << "it takes messages once armed";
    }
}

TEST(CameraSequence, ArmingAgainEmptiesTheBoxAndStampsTheTime)
{
    SequenceScene s;
    s.Send(kStart);
    s.host->Frame();
    s.Send(kEnd);
    ASSERT_TRUE(s.Runs(kArm)) << "a run is left: the end arms it again";
    // A stray message waiting when the arm runs next.
    AI_EvalFunc_MSGSendId_C(s.seq, 2, 999);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(s.seq), 1);
    const float before = AI_EvalFunc_TIMEGet_C();
    s.host->Frame();
    EXPECT_TRUE(s.Runs(kMain));
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(s.seq), 0) << "the box is emptied";
    EXPECT_GT(s.S().mf_Time, before);
    EXPECT_FLOAT_EQ(s.S().mf_Time, AI_EvalFunc_TIMEGet_C()) << "the arm's time";
}

TEST(CameraSequence, TheTriggerMessages)
{
    enum Sender
    {
        Hero,
        Refuser,
    };
    struct Case
    {
        const char* what;
        int32_t id, value3, value4;
        float value1;
        Sender sender;
        bool namesWaiter;
        int32_t out, endNow, wait;
    } const cases[] = {
        {"id 2 with the trigger as value 3", 2, kStart, 1, 0, Hero, false, 1, 1, 0},
        {"213 under the minimum is dropped", 213, kStart, 0, 0.4f, Hero, false, 0, 0, 0},
        {"213 at the minimum", 213, kStart, 0, 0.5f, Hero, false, 1, 0, 0},
        {"213 of another trigger", 213, kEnd, 0, 0.9f, Hero, false, 0, 0, 0},
        {"the trigger's own id", kStart, 0, 0, 0, Hero, false, 1, 0, 0},
        {"the trigger's id from the refusing model", kStart, 0, 0, 0, Refuser, false, 0, 0, 0},
        {"the trigger's id naming the special-view model", kStart, 0, 0, 0, Hero, true, 1, 0, 1},
        {"another message", 77, kStart, 0, 0, Hero, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Words w = SequenceWords();
        w.F(offsetof(SequenceVars, mf_TriggerMin), 0.5f);
        SequenceScene s(w);
        OBJ_tdst_GameObject* sender = c.sender == Hero ? s.host->world.hero : s.host->world.Other(kRefuserKey);
        OBJ_tdst_GameObject* second = c.namesWaiter ? s.host->world.Other(kWaiterKey) : nullptr;
        const V null{0, 0, 0};
        AI_EvalFunc_MSGSendFull_C(s.seq, c.id, sender, second, &null, &null, c.value1, 0, c.value3, c.value4);
        int32_t out = -1;
        CAM_Sequence_fnb_CheckTrigger(s.seq, &out, kStart);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(s.S().mb_EndNow, c.endNow);
        EXPECT_EQ(s.S().mb_WaitSpecialView, c.wait);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(s.seq), 0) << "taken out in every case";
        if (c.out)
        {
            EXPECT_EQ(AI_ValueToObject(s.S().mo_TriggerSender), sender);
        }
    }
}

TEST(CameraSequence, AStartDelayStartsTheShowInTheFirstFrameAfterIt)
{
    Words w = SequenceWords();
    w.F(offsetof(SequenceVars, mf_StartDelay), 0.11f);
    SequenceScene s(w);
    s.Send(kStart);
    EXPECT_EQ(s.S().mi_StartStep, 1);
    EXPECT_EQ(s.S().mb_DelayRunning, 1);
    for (int i = 0; i < 5; ++i) s.host->Frame();
    EXPECT_EQ(s.S().mi_State, 0) << "0.10 s after the trigger";
    s.host->Frame();
    EXPECT_EQ(s.S().mi_State, 1) << "0.12 s after the trigger";
    EXPECT_EQ(s.S().mi_StartStep, 0);
    EXPECT_EQ(s.S().mb_DelayRunning, 0);
}

TEST(CameraSequence, TheEndByReturnModeAndDelay)
{
    struct Case
    {
        const char* what;
        int32_t returnMode;
        float returnDelay;
        int32_t skipped;
        int32_t stateAfterEnd;
    } const cases[] = {
        {"plain return, no delay", 0, 0.0f, 0, 0},
        {"a delay of 0.001 ends at once", 0, 0.001f, 0, 0},
        {"a longer delay waits", 0, 0.1f, 0, 3},
        {"return by transition", 1, 0.0f, 0, 6},
        {"an end with value 4 set ends at once even by transition", 1, 0.0f, 1, 0},
        {"another return mode waits for nothing", 2, 0.0f, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Words w = SequenceWords();
        w.I(offsetof(SequenceVars, mi_ReturnMode), c.returnMode).F(offsetof(SequenceVars, mf_ReturnDelay), c.returnDelay);
        SequenceScene s(w);
        s.Send(kStart);
        ASSERT_EQ(s.S().mi_State, 1);
        s.host->Frame();
        s.Send(kEnd, c.skipped);
        EXPECT_EQ(s.S().mi_State, c.stateAfterEnd);
        if (c.stateAfterEnd == 6)
        {
            EXPECT_EQ(s.host->C().mi_HandOffReason, 11) << "the return view";
            EXPECT_TRUE(s.host->SlotRuns(2, kTransitionKey));
        }
        if (c.stateAfterEnd == 1) continue;
        for (int i = 0; i < 40 && s.S().mi_State != 0; ++i) s.host->Frame();
        EXPECT_EQ(s.S().mi_State, 0);
        EXPECT_EQ(s.S().mi_UseCount, 1);
        EXPECT_TRUE(s.Runs(kArm) || s.Runs(kMain));
    }
}

// With the camera coming from a zone, a pre-delay holds the show (state 2,
// the pre-delay's letterbox) and then forces the zone; a trigger during the
// first-person look flashes white instead and drops the pre-delay.
TEST(CameraSequence, APreDelayHoldsTheShowUnlessTheTriggerComesDuringTheLook)
{
    for (const int32_t look : {0, 1})
    {
        SCOPED_TRACE(look ? "in the look" : "following");
        Words w = SequenceWords();
        w.F(offsetof(SequenceVars, mf_PreDelay), 0.1f).I(offsetof(SequenceVars, mb_LetterboxInPreDelay), 1);
        SequenceScene s(w, Words()
                               .I(offsetof(cam::CameraVars, mi_CameraState), look)
                               .O(offsetof(cam::CameraVars, mo_PreviousZone), kPreviousZoneKey));
        s.Send(kStart);
        if (look)
        {
            EXPECT_EQ(s.S().mi_State, 1);
            EXPECT_EQ(s.S().mf_PreDelay, 0.0f);
            EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(s.seq, kFlashId, kFlashColourParam), 0xffffff) << "the white flash";
            EXPECT_EQ(s.SelectedZone(), s.host->zones[0]);
            continue;
        }
        EXPECT_EQ(s.S().mi_State, 2);
        EXPECT_TRUE(s.Runs(kTimed));
        EXPECT_NE(AI_EvalFunc_SFXGetInt_C(s.seq, kFlashId, kFlashColourParam), 0xffffff) << "no flash";
        EXPECT_NE(s.SelectedZone(), s.host->zones[0]);
        for (int i = 0; i < 4; ++i) s.host->Frame();
        EXPECT_EQ(s.S().mi_State, 2) << "0.08 s into the pre-delay";
        s.host->Frame();
        s.host->Frame();
        EXPECT_EQ(s.S().mi_State, 1) << "0.12 s: the show";
        EXPECT_TRUE(s.Runs(kMain));
        EXPECT_EQ(s.SelectedZone(), s.host->zones[0]);
    }
}

// Target kind 1 moves the camera to the target by its transition (state 4)
// and forces the zone once the blend time has passed; after a pre-delay it
// also marks the zone's letterbox in letterbox modes 1 and 3.
TEST(CameraSequence, TargetKindOneTakesTheCameraThereByTransition)
{
    for (const float preDelay : {0.0f, 0.06f})
    {
        SCOPED_TRACE(preDelay ? "after a pre-delay" : "at once");
        Words w = SequenceWords();
        w.I(offsetof(SequenceVars, mi_TargetKind), 1)
            .F(offsetof(SequenceVars, mf_BlendTime), 0.1f)
            .F(offsetof(SequenceVars, mf_PreDelay), preDelay)
            .I(offsetof(SequenceVars, mi_LetterboxMode), 3);
        SequenceScene s(w, Words().O(offsetof(cam::CameraVars, mo_PreviousZone), kPreviousZoneKey));
        s.Send(kStart);
        if (preDelay)
        {
            ASSERT_EQ(s.S().mi_State, 2);
            for (int i = 0; i < 4 && s.S().mi_State == 2; ++i) s.host->Frame();
            EXPECT_EQ(s.S().mi_State, 4) << "the pre-delay passed";
            EXPECT_EQ(s.host->Z(0).mb_Letterbox, 1) << "letterbox mode 3 marks the zone";
        }
        else
            EXPECT_EQ(s.host->Z(0).mb_Letterbox, 0);
        ASSERT_EQ(s.S().mi_State, 4);
        EXPECT_TRUE(s.Runs(kTimed));
        EXPECT_TRUE(s.host->SlotRuns(2, kTransitionKey)) << "the target view's transition";
        EXPECT_NE(s.SelectedZone(), s.host->zones[0]) << "not forced during the transition";
        for (int i = 0; i < 5; ++i) s.host->Frame();
        EXPECT_EQ(s.S().mi_State, 4) << "0.1 s into the blend";
        s.host->Frame();
        EXPECT_EQ(s.S().mi_State, 1);
        EXPECT_TRUE(s.Runs(kMain));
        EXPECT_EQ(s.SelectedZone(), s.host->zones[0]);
    }
}

// A trigger naming the special-view model waits (state 7) while the camera's
// special view 8 runs; once it ends, state 5 acts at its next run: message
// 118 to the camera and the show.
TEST(CameraSequence, ATriggerWaitsForSpecialViewEightToEnd)
{
    SequenceScene s(SequenceWords(), Words()
                                         .I(offsetof(cam::CameraVars, mb_SpecialViewActive), 1)
                                         .I(offsetof(cam::CameraVars, mi_SpecialViewRequest), 8));
    const V null{0, 0, 0};
    AI_EvalFunc_MSGSendFull_C(s.seq, kStart, s.host->world.hero, s.host->world.Other(kWaiterKey), &null, &null, 0, 0,
                              0, 0);
    s.host->Frame();
    EXPECT_EQ(s.S().mi_State, 7);
    EXPECT_TRUE(s.Runs(kTimed));
    // The camera's special-view track runs view 8 to its end.
    int frames = 0;
    for (; frames < 500 && s.host->C().mb_SpecialViewActive; ++frames)
    {
        s.host->OnCamera([] { Camera_trk_SpecialView(); });
        if (!s.host->C().mb_SpecialViewActive) break;
        s.host->Frame();
        ASSERT_EQ(s.S().mi_State, 7) << "special view 8 runs, frame " << frames;
        ASSERT_FALSE(s.CameraHasFromSequence(118));
    }
    ASSERT_EQ(s.host->C().mb_SpecialViewActive, 0) << "the view ended";
    EXPECT_GT(frames, 10) << "the sequence waited while it ran";
    s.host->Frame();
    EXPECT_EQ(s.S().mi_State, 5);
    s.host->Frame();
    EXPECT_EQ(s.S().mi_State, 1) << "state 5 acts at once: its start is set 3 s back";
    EXPECT_TRUE(s.CameraHasFromSequence(118)) << "message 118 to the camera";
    EXPECT_EQ(s.SelectedZone(), s.host->zones[0]);
}

// A busy camera (a target view counted) with the busy check freezes the
// world for the show: the AI objects leave the active tables but for the
// sequence, its target, the manager, the camera and the kept ones; the end
// puts them back.
TEST(CameraSequence, ABusyCameraFreezesTheWorldButTheShowsOwnObjects)
{
    Words w = SequenceWords();
    w.I(offsetof(SequenceVars, mb_CheckCameraBusy), 1).O(offsetof(SequenceVars, mao_KeepActive) + 4, kWaiterKey);
    SequenceScene s(w, Words().I(offsetof(cam::CameraVars, mi_TargetCount), 1));
    OBJ_tdst_GameObject* hero = s.host->world.hero;
    OBJ_tdst_GameObject* waiter = s.host->world.Other(kWaiterKey);
    ASSERT_TRUE(OBJ_b_IsActive(hero));
    s.Send(kStart);
    ASSERT_EQ(s.S().mi_State, 1);
    EXPECT_EQ(s.S().mb_WorldIsolated, 1);
    EXPECT_FALSE(OBJ_b_IsActive(hero)) << "an AI object not in the show";
    for (OBJ_tdst_GameObject* kept : {s.seq, s.host->zones[0], s.host->managerObject, s.host->cameraObject, waiter})
        EXPECT_TRUE(OBJ_b_IsActive(kept)) << AI_ObjectToValue(kept);
    s.host->Frame();
    s.Send(kEnd);
    EXPECT_EQ(s.S().mi_State, 0);
    EXPECT_TRUE(OBJ_b_IsActive(hero)) << "the end reactivates the world";
}

TEST(CameraSequence, TheCountIsSavedOnRequestAndAReloadKeepsIt)
{
    SequenceScene s;
    s.Send(kStart);
    s.host->Frame();
    s.Send(kEnd);
    ASSERT_EQ(s.S().mi_UseCount, 1);
    s.host->Frame();  // armed again: the main track reads the box
    AI_EvalFunc_MSGSendId_C(s.seq, 7, 1);
    s.host->Frame();
    // The checkpoint: the working records go into the stored ones.
    AI_Factory_BackupAll();
    OBJ_tdst_GameObject* copy = s.host->world.Other(kOtherSequenceKey);
    ASSERT_EQ(s.S(copy).mi_UseCount, 2);
    AI_TriggerEvent(copy, 5);
    EXPECT_EQ(s.S(copy).mi_UseCount, 1);
}

TEST(CameraSequence, WithoutAKeyNothingIsSavedOrLoaded)
{
    Words w = SequenceWords();
    w.I(offsetof(SequenceVars, mk_FactoryKey), -1);
    SequenceScene s(w);
    AI_Factory_BackupAll();
    const int32_t records = AI_gi_NbFactoryRecords;
    s.Send(kStart);
    s.host->Frame();
    s.Send(kEnd);
    AI_EvalFunc_MSGSendId_C(s.seq, 7, 1);
    s.host->Frame();
    AI_Factory_BackupAll();
    EXPECT_EQ(AI_gi_NbFactoryRecords, records) << "no record made";
    OBJ_tdst_GameObject* copy = s.host->world.Other(kOtherSequenceKey);
    AI_TriggerEvent(copy, 5);
    EXPECT_EQ(s.S(copy).mi_UseCount, 2);
}
}  // namespace
