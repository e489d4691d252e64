// Scripted cameras on kit-written path objects whose event track runs 3 s,
// started through messages and the camera manager's scripted-camera state:
// the play on the game camera, the end, the skip, the saved word and the
// replay modes, and the actors' set-up and services.

#include <gtest/gtest.h>

#include "scripts/flow/GlobalVars.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "anim/EVEtrack.h"
#include "contentkit/TrackListWriter.h"
#include "contentkit/WorldWriter.h"
#include "ai/functions/AIFaction.h"
#include "contentkit/ActionWriter.h"
#include "anim/ANIplayer.h"
#include "anim/ACTkit.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"
#include "scripts/support/CompanionWorld.h"

using namespace camtest;
using cam::ManagerVars;
using cam::PathVars;
using cam::SequenceVars;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint32_t kInit = 0x32000269u, kRestore = 0x3200026au, kMessages = 0x3200026bu, kPlay = 0x32000274u,
                   kOnRemove = 0x03011bdbu, kSave = 0x32043f13u, kStopSlot2 = 0x32000268u;
const std::vector<uint32_t> kPathFunctions = {kInit, kRestore, kMessages, kPlay, kOnRemove, kSave, kStopSlot2};
constexpr uint32_t kSeqArm = 0x030040c2u, kSeqMain = 0x030040c9u, kSeqTimed = 0x55000113u;
constexpr uint32_t kPathKey = 0x3d00f400u, kSecondPathKey = 0x3d00f401u, kSequenceKey = 0x3d00f402u,
                   kActorKey = 0x3d00f403u, kPlaceKey = 0x3d00f404u, kTracksKey = 0x3d00f4e0u,
                   kRecordKey = 0x3d00f4f0u;
constexpr int32_t kSeqStart = 300, kSeqEnd = 301;

/// One track of one wait of the seconds, started by the path, stopping at
/// its end.
std::string Tracks(float seconds)
{
    contentkit::Track wait;
    wait.flags = 0x8000 | 0x0004;
    wait.value = 0xFFFF;
    wait.events.resize(1);
    wait.events[0].duration = uint16_t(seconds * 60.0f);
    contentkit::TrackList list;
    list.tracks = {wait};
    return contentkit::TrackListWriter::Write(list, false, false);
}

Words PathWords(int32_t replayMode = 0)
{
    Words w;
    w.I(offsetof(PathVars, mi_ReplayMode), replayMode)
        .I(offsetof(PathVars, mk_FactoryKey), int32_t(kRecordKey))
        .I(offsetof(PathVars, mi_NotifyValue), -1)
        .F(offsetof(PathVars, mf_Focale), 1.3f);
    return w;
}

/// The camera, the manager in its zone state and a path (slot 0 its init,
/// event 5 its restore); content adds more before the load.
struct PathScene
{
    explicit PathScene(Words path = PathWords(), std::function<void(CameraHost&)> content = {})
    {
        host = std::make_unique<CameraHost>();
        host->worldTable = true;
        host->playEvents = true;
        host->controlTrack = false;
        host->startScripts = true;
        host->manager.I(offsetof(ManagerVars, mi_State), 1);
        host->world.extraFiles.push_back({kTracksKey, Tracks(3.0f)});
        AddPath(kPathKey, path);
        if (content) content(*host);
        host->Load();
        p = host->world.Other(kPathKey);
        EXPECT_NE(EVE_GetObjectTrackList(p), nullptr) << "the path's track list";
        AI_TriggerEvent(p, 5);
        host->Frame();
    }
    void AddPath(uint32_t key, const Words& words)
    {
        host->AddModelObject(key, contentkit::CameraLayout::Path, words, kPathFunctions, kInit,
                             {0, 0, 0, 0, 0, kRestore});
        host->world.wordObjects.back().eventsKey = kTracksKey;
    }
    PathVars& P(OBJ_tdst_GameObject* o = nullptr) const
    {
        return *reinterpret_cast<PathVars*>(AI_InstanceOfObject(o ? o : p)->puc_Variables);
    }
    bool Plays(OBJ_tdst_GameObject* o = nullptr) const
    {
        return AI_InstanceOfObject(o ? o : p)->aul_TrackFunctions[2] == AI_ResolveKey('\'', kPlay);
    }
    /// Message 104 (a start) to the path, then frames until it plays.
    void Start()
    {
        AI_EvalFunc_MSGSendId_C(p, 104, 0);
        for (int i = 0; i < 5 && !P().mb_Playing; ++i) host->Frame();
    }
    int RunToEnd()
    {
        int frames = 0;
        for (; frames < 400 && P().mb_Playing; ++frames) host->Frame();
        return frames;
    }
    std::unique_ptr<CameraHost> host;
    OBJ_tdst_GameObject* p = nullptr;
};

/// A path whose actor 0 is kActorKey, placed on the marker kPlaceKey.
Words ActorPathWords()
{
    Words w = PathWords();
    w.O(offsetof(PathVars, mao_Actors), kActorKey).O(offsetof(PathVars, mao_PlaceRef), kPlaceKey);
    return w;
}
/// The actor (an object that takes messages) and the marker.
void AddActorAndPlace(CameraHost& h)
{
    herotest::HeroWorld::WordObject actor{kActorKey, 0x3d00c4f0u, {}};
    actor.identity = OBJ_C_IdentityFlag_Msg;
    h.world.wordObjects.push_back(actor);
    h.world.markers.push_back({kPlaceKey});
}

/// The same with the actor a companion of her model (her variables, her
/// registered functions).
void AddCompanionAndPlace(CameraHost& h)
{
    h.world.wordObjects.push_back(companiontest::CompanionWordObject(kActorKey));
    h.world.markers.push_back({kPlaceKey});
}

TEST(ScriptedPath, APlayedCinematicHoldsTheCameraUntilItsTracksEnd)
{
    PathScene s;
    EXPECT_EQ(AI_EvalFunc_OBJTestDesignFlags_C(s.p, 0x4000), 0x4000) << "waiting after its init";
    s.Start();
    ASSERT_EQ(s.P().mb_Playing, 1);
    EXPECT_EQ(s.host->M().mi_CurrentState, 4) << "the manager plays it";
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(s.host->cameraObject), s.p) << "the camera hangs on the path";
    EXPECT_EQ(s.P().mb_LetterboxSet, 1) << "no letterbox was up: it puts one up";
    EXPECT_EQ(flow::GlobalOf(s.host->global)->i_CinematicCount, 1) << "a cinematic runs";
    EXPECT_EQ(AI_EvalFunc_OBJTestDesignFlags_C(s.p, 0x4000), 0);
    EXPECT_FLOAT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f) << "without music the clock is not slowed";

    const int frames = s.RunToEnd();
    EXPECT_GT(frames, 140) << "the 3 s track";
    EXPECT_EQ(s.P().mb_Finished, 1);
    EXPECT_FALSE(s.Plays());
    EXPECT_EQ(flow::GlobalOf(s.host->global)->i_CinematicCount, 0) << "it ended";
    EXPECT_EQ(flow::GlobalOf(s.host->global)->b_FlushInput, 1) << "the actor states were reset: input flushed";
    EXPECT_EQ(s.P().mi_SavedWord, 7) << "seen (bits 0 and 1) and armed";
    EXPECT_FLOAT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f);
    s.host->Frame();
    EXPECT_EQ(s.host->M().mo_ScriptedCamera, 0u);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(s.host->cameraObject), nullptr) << "the manager lets the camera go";

    // Once seen it does not start again until reset; the next end flips bit 0.
    s.Start();
    EXPECT_EQ(s.P().mb_Playing, 0);
    ScriptedPath_fnv_Reset(s.p);
    s.Start();
    ASSERT_EQ(s.P().mb_Playing, 1);
    s.RunToEnd();
    EXPECT_EQ(s.P().mi_SavedWord, 6);
}

TEST(ScriptedPath, ASaveRequestWhilePlayingCountsItSeenForGood)
{
    Words w = PathWords();
    w.I(offsetof(PathVars, mb_SaveIfInterrupted), 1);
    PathScene s(w);
    s.Start();
    ASSERT_EQ(s.P().mb_Playing, 1);
    AI_EvalFunc_MSGSendId_C(s.p, 7, 1);
    s.host->Frame();
    EXPECT_EQ(s.P().mi_SavedWord, 0x207);
}

TEST(ScriptedPath, ARemovedCopySavesItsWord)
{
    // A path made at run time (a copy of the loaded one, started up by the
    // duplication) is freed when destroyed; its removal event, registered by
    // its restore, saves its word: armed by its auto start, not seen.
    Words w = PathWords();
    w.I(offsetof(PathVars, mb_AutoStart), 1).I(offsetof(PathVars, mi_AutoStartMode), 2);
    PathScene s(w);
    ASSERT_EQ(AI_EvalFunc_FACTLoadKey_C(int32_t(kRecordKey)), 0) << "nothing saved yet";
    const V at{2, 3, 0};
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(s.p, &at, s.p);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(s.P(copy).mb_Armed, 1);
    EXPECT_EQ(AI_EvalFunc_FACTLoadKey_C(int32_t(kRecordKey)), 0);
    AI_EvalFunc_OBJ_Destroy_C(copy);
    ASSERT_EQ(AI_EvalFunc_FACTLoadKey_C(int32_t(kRecordKey)), 1);
    EXPECT_EQ(AI_EvalFunc_FACTGetInteger_C(), 4);
    s.host->Frame();
}

TEST(ScriptedPath, ACopyRemovedWhilePlayingAbortsItsCinematic)
{
    // A path made at run time runs its own scripts: started, it plays on the
    // game camera. Destroyed while playing, its removal saves its word and
    // aborts: with the camera manager alive the manager leaves the scripted
    // state as after a skip and lets the camera go, and every object is told
    // that the cinematic ended.
    PathScene s(PathWords(), [](CameraHost& h) {
        h.superWorld = true;
        h.gameState.I(224, 1);  // the camera manager is alive
    });
    const V at{2, 3, 0};
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(s.p, &at, s.p);
    ASSERT_NE(copy, nullptr);
    AI_EvalFunc_MSGSendId_C(copy, 104, 0);
    for (int i = 0; i < 5 && !s.P(copy).mb_Playing; ++i) s.host->Frame();
    ASSERT_EQ(s.P(copy).mb_Playing, 1);
    s.host->Frame();  // the manager takes the request in the frame after
    ASSERT_EQ(s.P(copy).mb_Playing, 1);
    EXPECT_TRUE(s.Plays(copy));
    EXPECT_EQ(s.P().mb_Playing, 0) << "the loaded path stays idle";
    EXPECT_EQ(s.host->M().mi_CurrentState, 4);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(s.host->cameraObject), copy);
    while (AI_EvalFunc_MSGCount_C(s.p) > 0) AI_EvalFunc_MSGTakeLast_C(s.p);

    const uint32_t copyWord = AI_ObjectToValue(copy);
    AI_EvalFunc_OBJ_Destroy_C(copy);
    ASSERT_EQ(AI_EvalFunc_FACTLoadKey_C(int32_t(kRecordKey)), 1);
    EXPECT_EQ(AI_EvalFunc_FACTGetInteger_C(), 4) << "armed, not seen";
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(s.host->cameraObject), nullptr);
    EXPECT_EQ(s.host->M().mo_ScriptedCamera, 0u);
    EXPECT_EQ(s.host->M().mi_State, 1) << "skipped: back to the zones";
    bool toldTheEnd = false;
    while (AI_EvalFunc_MSGCount_C(s.p) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(s.p);
        toldTheEnd |= m.l_Id == 7 && m.l_Int1 == 3 && m.ul_Sender == copyWord;
    }
    EXPECT_TRUE(toldTheEnd) << "message 7, value 3 = 3, from the removed path";
    for (int i = 0; i < 3; ++i) s.host->Frame();
    EXPECT_EQ(s.host->M().mi_CurrentState, 1);
    EXPECT_EQ(s.P().mb_Playing, 0);
}

TEST(ScriptedPath, ASkipIsRefusedForASecondThenTellsTheStarter)
{
    // A camera sequence starts the path and waits for its end message.
    Words seq;
    seq.I(offsetof(SequenceVars, mi_UseCount), 1)
        .O(offsetof(SequenceVars, mo_Target), kPathKey)
        .I(offsetof(SequenceVars, mi_StartTrigger), kSeqStart)
        .I(offsetof(SequenceVars, mi_EndTrigger), kSeqEnd)
        .I(offsetof(SequenceVars, mi_ReturnMode), 1)
        .I(offsetof(SequenceVars, mk_FactoryKey), -1);
    PathScene s(PathWords(1), [&](CameraHost& h) {
        h.AddModelObject(kSequenceKey, contentkit::CameraLayout::Sequence, seq, {kSeqArm, kSeqMain, kSeqTimed},
                         kSeqArm);
    });
    OBJ_tdst_GameObject* sequence = s.host->world.Other(kSequenceKey);
    auto S = [&]() -> SequenceVars& {
        return *reinterpret_cast<SequenceVars*>(AI_InstanceOfObject(sequence)->puc_Variables);
    };
    EXPECT_EQ(s.P().mb_SkipAllowed, 1) << "replay mode 1";
    AI_EvalFunc_MSGSendId_C(sequence, kSeqStart, 0);
    for (int i = 0; i < 5 && !s.P().mb_Playing; ++i) s.host->Frame();
    ASSERT_EQ(s.P().mb_Playing, 1);
    EXPECT_EQ(AI_ValueToObject(s.P().mo_Starter), sequence);
    EXPECT_EQ(S().mi_State, 1);
    for (int i = 0; i < 20; ++i) s.host->Frame();
    s.host->Frame({0});
    EXPECT_EQ(s.P().mb_Playing, 1) << "refused within the first second";
    for (int i = 0; i < 30; ++i) s.host->Frame();
    s.host->Frame({0});
    EXPECT_EQ(s.P().mb_Playing, 0);
    EXPECT_EQ(s.P().mb_Skipped, 1);
    EXPECT_EQ(s.P().mb_Finished, 1);
    // The starter's end message (2, its end trigger, skipped) ends the
    // sequence at once although it returns by transition.
    s.host->Frame();
    EXPECT_EQ(S().mi_State, 0);
    EXPECT_EQ(S().mi_UseCount, 0);
    EXPECT_EQ(s.P().mb_Stopped, 1) << "the sequence released its target";
}

TEST(ScriptedPath, OneSeenBeforeEndsInTheFrameItIsStarted)
{
    PathScene s(PathWords(), [](CameraHost& h) {
        h.AddModelObject(kSecondPathKey, contentkit::CameraLayout::Path, PathWords(), kPathFunctions, kInit);
        h.world.extraFiles.push_back({kTracksKey + 1, Tracks(3.0f)});
        h.world.wordObjects.back().eventsKey = kTracksKey + 1;
    });
    s.Start();
    s.RunToEnd();
    ASSERT_EQ(s.P().mi_SavedWord, 7);
    s.host->Frame();
    // The same cinematic made anew after a checkpoint reads its word.
    AI_Factory_BackupAll();
    OBJ_tdst_GameObject* again = s.host->world.Other(kSecondPathKey);
    ScriptedPath_fnv_LoadState(again);
    EXPECT_EQ(s.P(again).mb_Finished, 1);
    EXPECT_EQ(s.P(again).mb_Armed, 1);
    AI_EvalFunc_MSGSendId_C(again, 104, 0);
    s.host->Frame();
    s.host->Frame();
    EXPECT_EQ(s.P(again).mb_Playing, 0);
    EXPECT_FALSE(s.Plays(again)) << "its end emptied slot 2";
    EXPECT_EQ(flow::GlobalOf(s.host->global)->i_CinematicCount, 0) << "no cinematic counted";
}

TEST(ScriptedPath, TheReplayModesReadTheSavedWord)
{
    // Word 7 (an ended cinematic) and 0x207 (saved while playing) from
    // real plays under two keys.
    constexpr uint32_t kForcedKey = kRecordKey + 1;
    Words forced = PathWords();
    forced.I(offsetof(PathVars, mb_SaveIfInterrupted), 1).I(offsetof(PathVars, mk_FactoryKey), int32_t(kForcedKey));
    std::vector<uint32_t> readers;
    PathScene s(PathWords(), [&](CameraHost& h) {
        h.AddModelObject(kSecondPathKey, contentkit::CameraLayout::Path, forced, kPathFunctions, kInit);
        h.world.extraFiles.push_back({kTracksKey + 1, Tracks(3.0f)});
        h.world.wordObjects.back().eventsKey = kTracksKey + 1;
        for (int32_t mode = 0; mode < 5; ++mode)
            for (uint32_t key : {kRecordKey, kForcedKey})
            {
                readers.push_back(0x3d00f410u + uint32_t(readers.size()));
                Words w = PathWords(mode);
                w.I(offsetof(PathVars, mk_FactoryKey), int32_t(key));
                h.AddModelObject(readers.back(), contentkit::CameraLayout::Path, w, kPathFunctions);
            }
    });
    s.Start();
    s.RunToEnd();
    OBJ_tdst_GameObject* second = s.host->world.Other(kSecondPathKey);
    AI_EvalFunc_MSGSendId_C(second, 104, 0);
    for (int i = 0; i < 5 && !s.P(second).mb_Playing; ++i) s.host->Frame();
    AI_EvalFunc_MSGSendId_C(second, 7, 1);
    s.host->Frame();
    ASSERT_EQ(s.P(second).mi_SavedWord, 0x207);
    // skip allowed, seen: for word 7, then word 0x207.
    const int32_t expected[5][2][2] = {
        {{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}, {{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{1, 0}, {1, 1}},
    };
    for (size_t i = 0; i < readers.size(); ++i)
    {
        const size_t mode = i / 2, word = i % 2;
        SCOPED_TRACE(testing::Message() << "mode " << mode << " word " << (word ? "0x207" : "7"));
        OBJ_tdst_GameObject* o = s.host->world.Other(readers[i]);
        ScriptedPath_fnv_LoadState(o);
        EXPECT_EQ(s.P(o).mb_SkipAllowed, expected[mode][word][0]);
        EXPECT_EQ(s.P(o).mb_Finished, expected[mode][word][1]);
        EXPECT_EQ(s.P(o).mb_Armed, 1);
        EXPECT_EQ(s.P(o).mi_SavedWord, word ? 0x207 : 7);
    }
}

TEST(ScriptedPath, ActorsArePlacedActivatedAndToldEvenWithoutAKit)
{
    PathScene s(ActorPathWords(), AddActorAndPlace);
    OBJ_tdst_GameObject* actor = s.host->world.Other(kActorKey);
    OBJ_tdst_GameObject* place = s.host->world.markers[0].object;
    const V there{4, -2, 1};
    AI_EvalFunc_OBJSetPos_C(place, &there);
    AI_EvalFunc_OBJSetInactive_C(actor, 1);
    s.Start();
    ASSERT_EQ(s.P().mb_Playing, 1);
    const V at = cam::PosOf(actor);
    EXPECT_NEAR(at.x, 4.0f, 1e-5f);
    EXPECT_NEAR(at.y, -2.0f, 1e-5f);
    EXPECT_EQ(AI_EvalFunc_OBJGetControlFlags_C(actor) & 0x200000, 0) << "active";
    const int32_t told = AI_EvalFunc_MSGFind_C(actor, 7, 8);
    EXPECT_GE(told, 0) << "message (7, 8)";
    s.RunToEnd();
    EXPECT_NE(AI_EvalFunc_OBJGetControlFlags_C(actor) & 0x200000, 0) << "inactive after: no active-after entry";
}

/// An action kit of four actions (keys from base), each one item waiting
/// the frames given: the actor's own and the cinematic's kits differ.
std::vector<std::pair<uint32_t, std::string>> KitFiles(uint32_t base, uint16_t frames)
{
    contentkit::TrackEvent wait;
    wait.duration = frames;
    contentkit::Track t;
    t.flags = 0x8003;
    t.value = 0xFFFF;
    t.events = {wait};
    contentkit::TrackList l;
    l.tracks = {t};
    std::vector<std::pair<uint32_t, std::string>> files;
    std::vector<uint32_t> actions;
    for (uint32_t n = 0; n < 4; ++n)
    {
        files.push_back({base + 5 + n, contentkit::TrackListWriter::Write(l)});
        contentkit::ActionItem item;
        item.lists = {base + 5 + n, 0, 0, 0, 0, 0, 0, 0};
        contentkit::Action a;
        a.items = {item};
        files.push_back({base + 1 + n, contentkit::ActionWriter::Write(a)});
        actions.push_back(base + 1 + n);
    }
    files.push_back({base, contentkit::ActionWriter::Kit(actions)});
    return files;
}

/// The entries of the object's action kit.
std::vector<const ACT_tdst_Action*> KitActions(OBJ_tdst_GameObject* o)
{
    const ACT_tdst_ActionKit* kit = ANI_GetAnim(o)->pst_ActionKit;
    return std::vector<const ACT_tdst_Action*>(kit->apst_Actions, kit->apst_Actions + kit->uw_NbActions);
}

// An actor with its own kit plays actions 1 and 2 of the cinematic's kit
// while the path plays and has its own back after it, playing again the
// action it played before.
TEST(ScriptedPath, AnActorTakesTheCinematicsActionsAndGetsItsOwnBack)
{
    constexpr uint32_t kActorKit = 0x3d00f500u, kCineKit = 0x3d00f520u, kCineObject = 0x3d00f540u;
    Words w = ActorPathWords();
    w.O(offsetof(PathVars, mao_CineKit), kCineObject)
        .I(offsetof(PathVars, mai_FirstCineAction), 1)
        .I(offsetof(PathVars, mai_LastCineAction), 2);
    PathScene s(w, [&](CameraHost& h) {
        AddActorAndPlace(h);
        h.world.wordObjects.back().actionKitKey = kActorKit;
        herotest::HeroWorld::WordObject cine{kCineObject, 0x3d00c4f1u, {}};
        cine.actionKitKey = kCineKit;
        h.world.wordObjects.push_back(cine);
        for (auto& f : KitFiles(kActorKit, 60)) h.world.extraFiles.push_back(f);
        for (auto& f : KitFiles(kCineKit, 90)) h.world.extraFiles.push_back(f);
    });
    OBJ_tdst_GameObject* actor = s.host->world.Other(kActorKey);
    OBJ_tdst_GameObject* cine = s.host->world.Other(kCineObject);
    s.host->world.Animate();  // the animation step attaches the objects' kits, as before a first frame
    const std::vector<const ACT_tdst_Action*> own = KitActions(actor), cinematic = KitActions(cine);
    ASSERT_EQ(own.size(), 4u);
    for (size_t n = 0; n < 4; ++n) ASSERT_NE(own[n], cinematic[n]) << n;
    AI_EvalFunc_ACTSetAction_C(actor, 3);
    s.Start();
    ASSERT_EQ(s.P().mb_Playing, 1);
    const std::vector<const ACT_tdst_Action*> during = KitActions(actor);
    EXPECT_EQ(during[0], own[0]);
    EXPECT_EQ(during[1], cinematic[1]);
    EXPECT_EQ(during[2], cinematic[2]);
    EXPECT_EQ(during[3], own[3]);
    EXPECT_EQ(s.P().mai_SavedAction[0], 3);
    s.RunToEnd();
    ASSERT_EQ(s.P().mb_Playing, 0);
    EXPECT_EQ(KitActions(actor), own) << "its own actions back";
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(actor), 3) << "the action it played before";
}

/// A second world of the container (no objects of its own), loaded after the
/// kit as a world list loads each of its worlds: read, merged into the super
/// world (the kit's), entered in the world table. The end gives the objects
/// that went into it back to the super world and unloads it, as a later list
/// that lacks it does.
struct OtherWorld
{
    static constexpr uint32_t kKey = 0x3d00f4a0u, kObjectsKey = 0x3d00f4a1u;
    static void AddFiles(CameraHost& h)
    {
        contentkit::Wow wow;
        wow.objectListKey = kObjectsKey;
        h.world.extraFiles.push_back({kKey, contentkit::WriteWow(wow, false)});
        h.world.extraFiles.push_back({kObjectsKey, contentkit::WriteObjectList({}, false)});
    }
    explicit OtherWorld(std::vector<OBJ_tdst_GameObject*> visitors)
        : visitors(std::move(visitors)), w(WOR_LoadWorldForMerge(kKey))
    {
        if (!w) return;
        MergeWorld(WOR_gpst_SuperWorld, w);
        WOR_AddToWorldTable(w);
    }
    ~OtherWorld()
    {
        for (OBJ_tdst_GameObject* o : visitors) AI_EvalFunc_OBJResetWorld_C(o);
        if (!w) return;
        WOR_RemoveWorld(WOR_gpst_SuperWorld, w);
        WOR_World_Free(w);
    }
    std::vector<OBJ_tdst_GameObject*> visitors;
    WOR_tdst_World* w;
};

// The companion (main actor 1) is not copied onto its place: it is placed
// through its own procedure at the place's position and sight, and goes into
// the place's world, her own or another one a list loaded.
TEST(ScriptedPath, TheCompanionIsPlacedThroughItsOwnProcedure)
{
    for (const bool elsewhere : {false, true})
    {
        SCOPED_TRACE(elsewhere ? "the place in another world" : "the place in her world");
        PathScene s(ActorPathWords(), [](CameraHost& h) {
            AddCompanionAndPlace(h);
            h.superWorld = true;
            OtherWorld::AddFiles(h);
        });
        OBJ_tdst_GameObject* companion = s.host->world.Other(kActorKey);
        OBJ_tdst_GameObject* place = s.host->world.markers[0].object;
        OtherWorld other({companion, place});
        ASSERT_NE(other.w, nullptr);
        // The scripts' own move of an object into a loaded world.
        if (elsewhere) AI_EvalFunc_OBJSetWorld_C(place, int32_t(OtherWorld::kKey));
        WOR_tdst_World* placeWorld = elsewhere ? other.w : &s.host->world.world;
        ASSERT_EQ(place->pst_World, placeWorld);
        ASSERT_EQ(companion->pst_World, &s.host->world.world);
        const V there{4, -2, 1}, away{-1, 7, 0}, sight{0.6f, -0.6f, 0.5f}, up{0, 0, 1};
        AI_EvalFunc_OBJSetPos_C(place, &there);
        AI_EvalFunc_OBJSetSightUp_C(place, &sight, &up);
        AI_EvalFunc_OBJSetPos_C(companion, &away);
        AI_EvalFunc_AISetMainActor_C(companion, 1);
        struct Leave
        {
            ~Leave() { AI_EvalFunc_AISetMainActor_C(nullptr, 1); }
        } leave;
        s.Start();
        ASSERT_EQ(s.P().mb_Playing, 1);
        // At the place, facing its sight made horizontal, back on her main
        // track, in its world.
        const V at = cam::PosOf(companion), looks = cam::SightOf(companion), placed = cam::SightOf(place);
        EXPECT_NEAR(at.x, 4.0f, 1e-5f);
        EXPECT_NEAR(at.y, -2.0f, 1e-5f);
        EXPECT_NEAR(at.z, 1.0f, 1e-5f);
        const float flat = std::sqrt(placed.x * placed.x + placed.y * placed.y);
        EXPECT_NEAR(looks.x, placed.x / flat, 1e-4f);
        EXPECT_NEAR(looks.y, placed.y / flat, 1e-4f);
        EXPECT_NEAR(looks.z, 0.0f, 1e-4f);
        const AI_tdst_Function* track = AI_ValueToFunction(AI_InstanceOfObject(companion)->aul_TrackFunctions[2]);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->ul_Key, 0x3300068cu) << "back on her main track";
        EXPECT_EQ(companion->pst_World, placeWorld);
        EXPECT_EQ(AI_EvalFunc_OBJSameWorld_C(companion, place), 1);
    }
}

// The end gives the hero the weapon the path names: he is dressed for its kind.
TEST(ScriptedPath, TheEndDressesTheHeroInThePathsWeapon)
{
    constexpr uint32_t kWeaponKey = 0x3d00f405u, kWeaponModelKey = 0x3d00f406u;
    Words w = PathWords();
    w.O(offsetof(PathVars, mo_HeroWeapon), kWeaponKey).I(offsetof(PathVars, mi_HeroWeaponKind), 3);
    PathScene s(w, [](CameraHost& h) {
        // A weapon of kind 3 (its kind word at 0x1c).
        h.world.wordObjects.push_back({kWeaponKey, kWeaponModelKey, {{0x1c, 3}}});
    });
    ASSERT_NE(s.host->world.Other(kWeaponKey), nullptr);
    EXPECT_NE(s.host->world.Vars().Get(hero::i_WeaponKind), 3);
    s.Start();
    ASSERT_EQ(s.P().mb_Playing, 1);
    s.RunToEnd();
    EXPECT_EQ(s.host->world.Vars().Get(hero::i_WeaponKind), 3);
}

// The restore (start-up event 5) of a path with auto start: mode 0 arms it
// and asks the manager for it, which plays it at once; mode 1 leaves it
// unarmed, mode 2 arms it; neither of those asks, so it waits.
TEST(ScriptedPath, AnAutoStartArmsByItsModeAndMode0AsksTheManager)
{
    const struct
    {
        int32_t mode, armed;
        bool plays;
    } cases[] = {{0, 1, true}, {1, 0, false}, {2, 1, false}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode);
        Words w = PathWords();
        w.I(offsetof(PathVars, mb_AutoStart), 1).I(offsetof(PathVars, mi_AutoStartMode), k.mode);
        PathScene s(w);
        for (int i = 0; i < 5 && !s.P().mb_Playing; ++i) s.host->Frame();
        EXPECT_EQ(s.P().mb_Armed, k.armed);
        EXPECT_EQ(s.P().mb_Playing, k.plays ? 1 : 0);
        EXPECT_EQ(s.host->M().mi_CurrentState == 4, k.plays) << "the manager plays it";
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(s.host->cameraObject) == s.p, k.plays);
    }
}

TEST(ScriptedPath, TheServicesStayInsideTheTables)
{
    PathScene s;
    OBJ_tdst_GameObject* hero = s.host->world.hero;
    ScriptedPath_fnv_SetActor(s.p, hero, 10);
    ScriptedPath_fnv_SetActor(s.p, hero, -1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.P().mao_Actors[i], 0u) << i;
    EXPECT_EQ(s.P().mi_ReplayMode, 0) << "the word after the table is untouched";
    ScriptedPath_fnv_SetActor(s.p, hero, 9);
    EXPECT_EQ(AI_ValueToObject(s.P().mao_Actors[9]), hero);
    EXPECT_EQ(s.P().mab_ActorAssigned[9], 1);
    int32_t is = 0;
    ScriptedPath_fnb_IsActor(s.p, &is, hero);
    EXPECT_EQ(is, 1);
    ScriptedPath_fnb_IsActor(s.p, &is, s.host->cameraObject);
    EXPECT_EQ(is, 0);
    V pos{1, 1, 1};
    ScriptedPath_fnv_GetPlacementPos(s.p, &pos, 10);
    EXPECT_EQ(pos.x, 0.0f);
    EXPECT_EQ(pos.z, 0.0f);
    // Two listeners at most: the third slot is never filled.
    int32_t added[3] = {-1, -1, -1};
    for (int32_t& a : added) ScriptedPath_fnb_AddListener(s.p, &a, hero);
    EXPECT_EQ(added[0], 1);
    EXPECT_EQ(added[1], 1);
    EXPECT_EQ(added[2], 0);
    EXPECT_EQ(s.P().mao_EndListeners[2], 0u);
    float focale = 0;
    ScriptedPath_fnf_GetFocale(s.p, &focale);
    EXPECT_FLOAT_EQ(focale, 1.3f);
}
}  // namespace
