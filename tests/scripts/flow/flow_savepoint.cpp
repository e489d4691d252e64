// The save point and the save road of the Menus object on kit-written
// objects: the trigger message starts the save point's sequence, which asks
// the Menus object for the save box; the box's kind follows the save value;
// the save steps wait half a second each and end with the box shown by the
// in-game menu engine; the box is refused while a menu page is open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "contentkit/AiWriter.h"
#include "contentkit/FlowWriter.h"
#include "contentkit/TextWriter.h"
#include "engine/Text/TEXT.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/OBJects/OBJgameobject.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "scripts/flow/FLWsavepoint.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/support/HeroWorld.h"

namespace
{
using herotest::HeroWorld;
namespace mw = flow::menus;

constexpr uint32_t kPointKey = 0x3d1f0600u, kPointModel = 0x3d7b0601u, kMenusModel = 0x3d7b0602u;
constexpr uint32_t kUniverseModel = 0x3d7b0603u, kUniverseVars = 0x3d7b0604u;
/// The in-game menus' text bank (texts "IG0" to "IG19") in its text list.
constexpr uint32_t kTextList = 0x0b000001u, kInGameBank = 0x0b00411fu;

/// A test track that runs the save step machine as the Menus main track does.
constexpr uint32_t kStepTrackKey = 0x3d1f06ffu;

int32_t Word(OBJ_tdst_GameObject* o, uint32_t n)
{
    return AI_Word(AI_InstanceOfObject(o)->puc_Variables + 4 * n);
}

int StepTrack()
{
    return Menus_fnb_SaveStep(AI_gpst_CurrentGameObject) ? AI_Cl_Yield : AI_Cl_CompiledDone;
}

const CompiledEntry kTestRows[] = {{kStepTrackKey, &StepTrack}};
const AI_tdst_CompiledTable kTestTable{"savepoint test", kTestRows, 1};

/// The program's tables plus the step track, for the test's life.
struct StepRegistry
{
    StepRegistry()
    {
        for (const AI_tdst_CompiledTable* const* t = AI_gapst_CompiledTables; *t; ++t) tables.push_back(*t);
        tables.push_back(&kTestTable);
        tables.push_back(nullptr);
        AI_BuildCompiledFunctionsFrom(tables.data());
    }
    ~StepRegistry() { AI_BuildCompiledFunctions(); }
    std::vector<const AI_tdst_CompiledTable*> tables;
};

/// The in-game menu engine for the test's life; the traces of the save road kept.
struct Engine
{
    Engine()
    {
        ScriptMenu_Create();
        s_Traces.clear();
        flow::g_SaveTrace.pfn_Trace = [](const char* t) { s_Traces.emplace_back(t); };
    }
    ~Engine()
    {
        flow::g_SaveTrace.pfn_Trace = nullptr;
        ScriptMenu_Destroy();
    }
    static inline std::vector<std::string> s_Traces;
};

/// A world with the Menus object (its save-road words, the step track in
/// slot 0 when asked) and a save point of the trigger, tens and units.
struct SaveWorld
{
    SaveWorld(uint32_t trigger, int32_t tens, int32_t units, bool stepTrack = false, bool texts = false)
    {
        w.room = {HeroWorld::Floor()};
        // The universe as the global instance: the game's pause for the
        // save box works on the worlds the engine loaded.
        const contentkit::AiWriter ai;
        w.extraFiles.push_back({flow::kUniverseKey, ai.Instance(kUniverseModel, 0)});
        w.extraFiles.push_back({kUniverseModel, ai.Model({{kUniverseVars, ".ova"}})});
        w.extraFiles.push_back({kUniverseVars, ai.Vars(contentkit::FlowVariables(contentkit::FlowModel{}))});
        w.globalAIKey = flow::kUniverseKey;
        HeroWorld::WordObject menus{flow::kMenusKey, kMenusModel, {}};
        if (texts)
        {
            // The save box texts are the in-game bank's from text 0 on.
            menus.words = {{4 * mw::kBoxBank, kInGameBank}, {4 * mw::kBoxBankIndex, 0}};
            AddTexts();
        }
        menus.wordCount = 216;
        if (stepTrack) menus.initTracks[0] = kStepTrackKey;
        menus.functionKeys = {kStepTrackKey, flow::kSaveDoneKey};
        menus.identity = OBJ_C_IdentityFlag_Msg;
        w.wordObjects.push_back(menus);
        HeroWorld::WordObject point{kPointKey, kPointModel,
                                    {{0, trigger}, {4, uint32_t(units)}, {8, uint32_t(tens)}}};
        point.initTracks[1] = flow::kSavePointInitKey;
        point.functionKeys = {flow::kSavePointListenKey, flow::kSavePointEnableKey, flow::kSavePointInitKey,
                              flow::kSavePointRunKey};
        point.identity = OBJ_C_IdentityFlag_Msg;
        w.wordObjects.push_back(point);
        w.Load();
        menu = w.Other(flow::kMenusKey);
        savePoint = w.Other(kPointKey);
        if (texts)
        {
            TEXT_Init();
            TEXT_LoadWorldBank(kTextList);
            m_Texts = true;
        }
    }
    ~SaveWorld()
    {
        if (m_Texts) TEXT_FreeBanks(1);
    }
    /// The text list and its bank as files of the world's container.
    void AddTexts()
    {
        std::vector<std::string> strings;
        for (int i = 0; i < 20; ++i) strings.push_back("IG" + std::to_string(i));
        const contentkit::TextBank bank{kInGameBank, {contentkit::TextLanguage{0x00c10100u, 0x00c10101u, strings}}};
        w.extraFiles.push_back({kTextList, contentkit::TextListFile({{kInGameBank, ".txg"}})});
        w.extraFiles.push_back({kInGameBank, contentkit::TextBankFile(bank, false, 0)});
        w.extraFiles.push_back({0x00c10100u, contentkit::TextOffsetTable(strings, false)});
        w.extraFiles.push_back({0x00c10101u, contentkit::TextStringBuffer(strings)});
    }
    bool m_Texts = false;
    // The world first: its set-up builds the program's registry, which the
    // step registry then extends.
    HeroWorld w;
    StepRegistry registry;
    Engine engine;
    OBJ_tdst_GameObject* menu = nullptr;
    OBJ_tdst_GameObject* savePoint = nullptr;
};

TEST(SavePoint, OnlyItsTriggerMessageStartsTheSequenceThatAsksForTheSaveBox)
{
    const struct
    {
        const char* name;
        uint32_t trigger;
        int32_t id, value;
        bool starts;
    } cases[] = {
        {"the id", 77, 77, 0, true},
        {"the id, any value", 77, 77, 9, true},
        {"the id and the value asked", (5u << 16) | 77, 77, 5, true},
        {"the id with another value", (5u << 16) | 77, 77, 4, false},
        {"another id", 77, 78, 0, false},
    };
    for (const auto& c : cases)
    {
        SaveWorld s(c.trigger, 2, 4);
        AI_EvalFunc_MSGSendId2_C(s.savePoint, c.id, c.value, 0);
        for (int f = 0; f < 10; ++f) s.w.Frame();
        int32_t done = 0;
        SavePoint_fnb_IsDone(s.savePoint, &done);
        EXPECT_EQ(done, c.starts ? 1 : 0) << c.name;
        EXPECT_EQ(Word(s.menu, mw::kSaveBox), c.starts ? mw::kBoxRunning : 0) << c.name;
        EXPECT_EQ(Word(s.menu, mw::kSaveValue), c.starts ? 24 : 0) << c.name;
        EXPECT_EQ(Word(s.menu, mw::kSaveStep), c.starts ? -7 : 0) << c.name;
    }
}

TEST(SavePoint, TheBoxIsAskedForOnlyAfterTheDelayFrames)
{
    SaveWorld s(77, 1, 2);
    AI_EvalFunc_MSGSendId2_C(s.savePoint, 77, 0, 0);
    int frames = 0;
    while (Word(s.menu, mw::kSaveBox) == 0 && frames < 20)
    {
        s.w.Frame();
        ++frames;
    }
    // The listen frame, then steps 1, 2, 3, 4 and 8 on frames of their own.
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(Word(s.menu, mw::kSaveValue), 12);
}

TEST(SaveGameMessageBox, TheSaveValueChoosesTheFirstStep)
{
    const struct
    {
        int32_t tens, units, value, step;
    } cases[] = {
        {0, 7, 7, -7}, {9, 9, 99, -7}, {24, 4, 244, -7}, {10, 0, 100, -3}, {15, 3, 153, -3}, {24, 5, 245, -3},
    };
    for (const auto& c : cases)
    {
        SaveWorld s(77, 0, 0);
        SaveGameMessageBox(s.menu, c.tens, c.units);
        EXPECT_EQ(Word(s.menu, mw::kSaveValue), c.value) << c.tens << " " << c.units;
        EXPECT_EQ(Word(s.menu, mw::kSaveStep), c.step) << c.value;
        EXPECT_EQ(Word(s.menu, mw::kSaveBox), mw::kBoxRunning) << c.value;
    }
}

TEST(SaveGameMessageBox, IsRefusedAndTracedWhileAMenuPageIsOpen)
{
    SaveWorld s(77, 0, 0);
    const int32_t page = ScriptMenu_CreatePage(s.menu);
    ScriptMenu_gpst_Manager->Pages.Get(page)->Open(1, 0, nullptr);
    ASSERT_TRUE(ScriptMenu_gpst_Manager->IsPageOpen());
    SaveGameMessageBox(s.menu, 2, 4);
    EXPECT_EQ(Word(s.menu, mw::kSaveStep), 0);
    EXPECT_EQ(Word(s.menu, mw::kSaveBox), 0);
    EXPECT_EQ(Word(s.menu, mw::kSaveValue), 0);
    ASSERT_FALSE(Engine::s_Traces.empty());
    EXPECT_EQ(Engine::s_Traces.back(), "SaveGameMessageBox cannot open if menu is already on");
}

TEST(SaveSteps, EachFadeStepWaitsHalfASecondThenTheBoxOfTheValueOpens)
{
    const struct
    {
        int32_t tens, units;
        std::vector<int32_t> steps;  ///< the steps passed through before the box
        int32_t mode;
    } cases[] = {
        {24, 4, {-7, -3, -2}, 2},
        {2, 4, {-7, -3, -2}, 2},
        {15, 0, {-3, -2}, 3},
    };
    for (const auto& c : cases)
    {
        SaveWorld s(77, 0, 0, true);
        SaveGameMessageBox(s.menu, c.tens, c.units);
        std::vector<int32_t> seen{Word(s.menu, mw::kSaveStep)};
        std::vector<int> framesPerStep;
        int frames = 0;
        while (Word(s.menu, mw::kSaveStep) <= 0 && frames < 200)
        {
            s.w.Frame();
            ++frames;
            if (Word(s.menu, mw::kSaveStep) != seen.back())
            {
                seen.push_back(Word(s.menu, mw::kSaveStep));
                framesPerStep.push_back(frames);
                frames = 0;
            }
        }
        ASSERT_GT(Word(s.menu, mw::kSaveStep), 0) << "the box handle is the step";
        seen.pop_back();
        // The first frame runs the first step; the steps that wait hold
        // the track for 0.5 s (30 frames of 1/60 s).
        EXPECT_EQ(seen, c.steps) << c.tens * 10 + c.units;
        for (size_t i = 1; i < framesPerStep.size(); ++i)
            EXPECT_NEAR(framesPerStep[i], 30, 1) << "step " << seen[i] << " of " << c.tens * 10 + c.units;
        EXPECT_EQ(ScriptMenu_gpst_Manager->GetShownBoxMode(), c.mode) << c.tens * 10 + c.units;
        EXPECT_EQ(Word(s.menu, mw::kMenuOn), 1);
    }
}
/// The front end's menu manager, bare: it tells the script boxes apart by
/// their titles and takes the player's answers.
struct FrontEnd
{
    FrontEnd()
    {
        PC_gpst_MenuManager = &menus;
        EndMovie();
    }
    ~FrontEnd()
    {
        PC_gpst_MenuManager = nullptr;
        EndMovie();
    }
    /// A movie asked for earlier ends as the engine's step ends one whose
    /// file cannot open (the kit world has no movies).
    static void EndMovie()
    {
        VIDEO_Close();
        VIDEO_Update();
    }
    PCMenuManager menus;
};

/// Runs frames until the save step is a box handle (at most 200 frames).
int32_t RunToBox(SaveWorld& s)
{
    for (int f = 0; f < 200 && Word(s.menu, mw::kSaveStep) <= 0; ++f) s.w.Frame();
    return Word(s.menu, mw::kSaveStep);
}

TEST(SaveBox, TheVisionAnswerPlaysTheValuesMovieThenShowsTheBoxAgain)
{
    FrontEnd front;
    SaveWorld s(77, 0, 0, true, true);
    SaveGameMessageBox(s.menu, 15, 0);
    const int32_t first = RunToBox(s);
    ASSERT_GT(first, 0);
    ASSERT_EQ(ScriptMenu_gpst_Manager->GetShownBoxMode(), 3);
    // The save confirmation of the front end answers the third button.
    ASSERT_EQ(VIDEO_gb_Playing.load(), 0) << "no movie before the answer";
    PC_SetScriptMessageBoxAnswer(3);
    std::vector<int32_t> steps;
    std::string movie;
    for (int f = 0; f < 200 && (Word(s.menu, mw::kSaveStep) <= 0 || steps.empty()); ++f)
    {
        s.w.Frame();
        const int32_t step = Word(s.menu, mw::kSaveStep);
        if (steps.empty() || steps.back() != step) steps.push_back(step);
        if (movie.empty() && VIDEO_gb_Playing) movie = VIDEO_GetFileName();
    }
    ASSERT_FALSE(steps.empty());
    const int32_t second = steps.back();
    steps.pop_back();
    EXPECT_EQ(steps, (std::vector<int32_t>{-1, -4, -3, -2}));
    EXPECT_NE(movie.find("Vis_150"), std::string::npos) << movie;
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first) << "a new box";
    EXPECT_EQ(ScriptMenu_gpst_Manager->GetShownBoxMode(), 3);
}

TEST(SaveBox, TheSaveBoxesKindFollowsItsValueOnTheFrontEnd)
{
    const struct
    {
        int32_t tens, units;
        int32_t mode;
        bool vision;
    } cases[] = {{24, 4, 2, false}, {3, 1, 2, false}, {12, 0, 3, true}};
    for (const auto& c : cases)
    {
        FrontEnd front;
        SaveWorld s(77, 0, 0, true, true);
        SaveGameMessageBox(s.menu, c.tens, c.units);
        ASSERT_GT(RunToBox(s), 0);
        EXPECT_EQ(ScriptMenu_gpst_Manager->GetShownBoxMode(), c.mode) << c.tens * 10 + c.units;
        // The front end takes the box by its title, the save box's text 8.
        EXPECT_EQ(front.menus.GetBoxHookKind(), 1) << c.tens * 10 + c.units;
        EXPECT_EQ(front.menus.m_bTimedSaveConfirm != 0, c.vision) << c.tens * 10 + c.units;
    }
}
TEST(SaveBox, LeavingWithoutSavingConfirmsThenFadesBackToTheGame)
{
    FrontEnd front;
    SaveWorld s(77, 0, 0, true, true);
    SaveGameMessageBox(s.menu, 2, 4);
    ASSERT_GT(RunToBox(s), 0);
    // "Do not save": the confirm box (its title the bank's text 19), which
    // the front end answers "confirm" at once.
    PC_SetScriptMessageBoxAnswer(2);
    std::vector<int32_t> steps;
    int32_t confirmBox = 0;
    for (int f = 0; f < 200 && !(steps.size() > 1 && steps.back() == 0); ++f)
    {
        s.w.Frame();
        const int32_t step = Word(s.menu, mw::kSaveStep);
        if (steps.empty() || steps.back() != step) steps.push_back(step);
        if (!confirmBox) confirmBox = Word(s.menu, mw::kConfirmBox);
    }
    EXPECT_GT(confirmBox, 0) << "the confirm box was open";
    EXPECT_EQ(steps, (std::vector<int32_t>{0, -5, -6, 0}));
    EXPECT_EQ(Word(s.menu, mw::kConfirmBox), 0);
    EXPECT_EQ(Word(s.menu, mw::kSaveBox), mw::kBoxLeft);
    EXPECT_EQ(Word(s.menu, mw::kMenuOn), 0);
    EXPECT_EQ(Word(s.menu, mw::kPauseDelay), 15) << "the pause button rests after the box";
}
}  // namespace
