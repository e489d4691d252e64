// The in-game menu scripts on a kit world with the hero, the universe (the
// global instance, its settings word saved with the game), the Global and
// the Menus object whose set-up builds its pages and effects, the in-game
// menu engine and the game's sound on a loopback output: the volume
// sliders' levels and their decibels, the settings word through a real
// saved game of a profile, the pause button's quiet frames, the scripted
// opening, and bad settings clamped with their traces.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIsavebuffer.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsave.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/AiWriter.h"
#include "contentkit/FlowWriter.h"
#include "contentkit/SaveWriter.h"
#include "contentkit/TextWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/Text/TEXT.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "gfx/FXmanager.h"
#include "ai/functions/AIFsfx.h"
#include "pc/PCProfile.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/PCShellHooks.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/flow/FLWmainmenu.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/FLWsavepoint.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/hero/hero_tone_bank.h"
#include "scripts/support/EnemyWorld.h"
#include "ScriptedClock.h"
#include "support/TestSupport.h"

namespace
{
using flow::MenusVars;
using herotest::HeroWorld;

constexpr uint32_t kMenusModel = 0x3d7b0001u, kUniverseModel = 0x3d7b0002u, kUniverseVars = 0x3d7b0003u;
/// The in-game menus' text bank, the save box's texts.
constexpr uint32_t kInGameBank = 0x0b00411fu;
constexpr uint32_t kBoxOwnerKey = 0x0b0044f7u, kBoxOwnerModel = 0x3d7b0004u, kResultTextList = 0x3d7b0010u,
                   kResultBankKey = 0x3d7b0011u;
constexpr int32_t kPause = 9, kMessage = 50;
/// Universe words by byte offset.
constexpr uint32_t kSaveExtraAt = 4 * flow::menuword::ul_SaveExtra, kSettingsAt = 4 * flow::menuword::ul_Settings;
/// Sounds the menus play (the move and close sounds, the voice test line).
constexpr uint32_t kMenuSounds[] = {0xf00e0006u, 0xf0070073u, 0xf00a0001u};

std::vector<std::string>* g_Traces = nullptr;
std::string g_Root;

class Menus : public herotest::ToneRoad
{
protected:
    void SetUp() override
    {
        herotest::ToneRoad::SetUp();
        if (IsSkipped()) return;
        traces.clear();
        m_Mark = AI_gf_TimeMark;
        m_MarkUs = AI_gull_TimeMarkUs;
        g_Traces = &traces;
        flow::g_MenusTrace = [](const char* text) { g_Traces->push_back(text); };
        g_Root = m_Dir.Path();
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        PC_gst_ShellHooks.pfn_GetCurrentDir = [] { return g_Root.c_str(); };
        PCHD_LoadProfileList();
        ASSERT_EQ(PCHD_CreateNewProfile(u"Tester"), 0u);
        ASSERT_TRUE(PCHD_SetCurrentProfile(u"Tester"));
        PCHD_ClearSaveStatus();
        AI_ClearSaveBuffer();
        ScriptMenu_Create();
    }
    void TearDown() override
    {
        // A menu left open or still fading out resumes the game, so the AI
        // clock's pauses end with the test.
        if (MenusVars* v = menusObject ? flow::MenusOf(menusObject) : nullptr)
        {
            if (v->b_MenuOn)
                Menus_fnv_CloseToGame(menusObject);
            else if (TrackIn(flow::kMenusFadeSlot) == flow::kMenusFadeOutKey)
                fnv_ResumeGameFromMenu(menusObject);
        }
        beforeAI = nullptr;
        menusObject = nullptr;
        if (m_Texts) TEXT_FreeBanks(1);
        m_Texts = false;
        world.reset();
        // The menu's pauses moved the AI clock's marks: later worlds start from the same clock.
        AI_gf_TimeMark = m_Mark;
        AI_gull_TimeMarkUs = m_MarkUs;
        ScriptMenu_Destroy();
        TEXT_SetLanguage(0);
        AI_EvalFunc_INOSetPadOption_C(0);
        PCHD_FreeSaveList();
        // A case after this one starts with a new profile and no save.
        PCHD_DeleteProfile(u"Tester");
        PCHD_FreeProfileList();
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        flow::g_MenusTrace = nullptr;
        g_Traces = nullptr;
        herotest::ToneRoad::TearDown();
    }

    /// The world: the universe with its initial words (byte offset ->
    /// value), the Menus object building its pages and binding its effects.
    void Open(std::map<uint32_t, uint32_t> universeWords = {})
    {
        // Every sound the menus play is one looping tone of the bank.
        contentkit::SoundBank bank = herotest::ToneBank({});
        for (uint32_t id : kMenuSounds) bank.events.push_back(contentkit::SoundPlayEvent(id, 0, false));
        for (uint32_t id : extraTones) bank.events.push_back(contentkit::SoundPlayEvent(id, 0, false));
        std::filesystem::create_directories(m_Dir / "Sound");
        WriteStartBank(bank);
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
        world = std::make_unique<HeroWorld>();
        world->room = {HeroWorld::Floor()};
        contentkit::FlowModel universe;
        universe.initWords = std::move(universeWords);
        contentkit::AiVars vars = contentkit::FlowVariables(universe);
        for (contentkit::AiVariable& v : vars.variables)
            if (v.name == "ul_Settings") v.flags = AI_Cuc_VarSaved;
        const contentkit::AiWriter ai;
        world->extraFiles.push_back({flow::kUniverseKey, ai.Instance(kUniverseModel, 0)});
        world->extraFiles.push_back({kUniverseModel, ai.Model({{kUniverseVars, ".ova"}})});
        world->extraFiles.push_back({kUniverseVars, ai.Vars(vars)});
        world->globalAIKey = flow::kUniverseKey;

        contentkit::FlowModel menus;
        menus.layout = contentkit::FlowLayout::Menus;
        if (!resultTexts.empty())
        {
            // The result bank of words 214, 215 from its text 0, and the
            // message-box pages built by their owner as the boot builds them.
            menus.initWords[4 * flow::menus::kResultBank] = kResultBankKey;
            menus.initWords[4 * flow::menus::kResultBankIndex] = 0;
            const contentkit::TextBank bank{kResultBankKey,
                                            {contentkit::TextLanguage{kResultBankKey + 1, kResultBankKey + 2, resultTexts}}};
            std::vector<contentkit::TextListEntry> banks{{kResultBankKey, ".txg"}};
            if (inGameTexts)
            {
                std::vector<std::string> strings;
                for (int i = 0; i < 20; ++i) strings.push_back("IG" + std::to_string(i));
                const contentkit::TextBank inGame{kInGameBank,
                                                  {contentkit::TextLanguage{kResultBankKey + 3, kResultBankKey + 4, strings}}};
                world->extraFiles.push_back({kInGameBank, contentkit::TextBankFile(inGame, false, 0)});
                world->extraFiles.push_back({kResultBankKey + 3, contentkit::TextOffsetTable(strings, false)});
                world->extraFiles.push_back({kResultBankKey + 4, contentkit::TextStringBuffer(strings)});
                banks.push_back({kInGameBank, ".txg"});
                menus.initWords[4 * flow::menus::kBoxBank] = kInGameBank;
                menus.initWords[4 * flow::menus::kBoxBankIndex] = 0;
            }
            world->extraFiles.push_back({kResultTextList, contentkit::TextListFile(banks)});
            world->extraFiles.push_back({kResultBankKey, contentkit::TextBankFile(bank, false, 0)});
            world->extraFiles.push_back({kResultBankKey + 1, contentkit::TextOffsetTable(resultTexts, false)});
            world->extraFiles.push_back({kResultBankKey + 2, contentkit::TextStringBuffer(resultTexts)});
            contentkit::FlowModel boxes;
            boxes.layout = contentkit::FlowLayout::Boot;
            boxes.initTracks[0] = flow::kBootBuildBoxesKey;
            HeroWorld::WordObject owner{kBoxOwnerKey, kBoxOwnerModel, {}};
            owner.vars = contentkit::FlowVariables(boxes);
            owner.functionKeys = {flow::kBootBuildBoxesKey};
            owner.position = {0.0f, 2.0f, -600.0f};
            world->wordObjects.push_back(owner);
        }
        menus.initTracks[flow::kMenusMainSlot] = flow::kMenusBuildKey;
        menus.initTracks[flow::kMenusWatchSlot] = flow::kMenusBindActionsKey;
        HeroWorld::WordObject o{flow::kMenusKey, kMenusModel, {}};
        o.vars = contentkit::FlowVariables(menus);
        o.functionKeys = {flow::kMenusMainKey,      flow::kMenusPauseWatchKey, flow::kMenusIdleKey,
                          flow::kMenusBuildKey,     flow::kMenusBindActionsKey, flow::kMenusDestroyKey,
                          flow::kMenusFadeInKey,    flow::kMenusOpeningKey,    flow::kMenusFadeOutKey,
                          flow::kSaveDoneKey,       flow::kBoxTestKey};
        o.identity = OBJ_C_IdentityFlag_Msg;
        o.wordCount = sizeof(MenusVars) / 4;
        o.position = {0.0f, 0.0f, -600.0f};
        world->wordObjects.push_back(o);
        for (const HeroWorld::WordObject& extra : extraObjects) world->wordObjects.push_back(extra);
        world->Load();
        menusObject = world->Other(flow::kMenusKey);
        ASSERT_NE(flow::MenusOf(menusObject), nullptr);
        if (!resultTexts.empty())
        {
            TEXT_Init();
            TEXT_LoadWorldBank(kResultTextList);
            m_Texts = true;
        }
        // The set-up's half-second wait, then the pause watch runs.
        for (int f = 0; f < 40; ++f) Frame();
        ASSERT_EQ(TrackIn(flow::kMenusWatchSlot), flow::kMenusPauseWatchKey);
        ASSERT_EQ(TrackIn(flow::kMenusMainSlot), flow::kMenusMainKey);
    }

    /// One frame as the engine runs it: the in-game menu engine, then (after
    /// the test's look, when it has one) the AI.
    void Frame()
    {
        ScriptMenu_gpst_Manager->Update();
        if (beforeAI) beforeAI();
        world->Frame();
    }
    /// The action pressed for one frame, then let go for one.
    void Press(int32_t action)
    {
        world->pad.Button(action, true);
        Frame();
        world->pad.Button(action, false);
        Frame();
    }
    /// The fades end; a closed menu has passed its quiet frames for the
    /// pause button.
    void Settle(flowtest::ScriptedClock& clock)
    {
        clock.Advance(0.5f);
        for (int f = 0; f < 20; ++f) Frame();
    }
    /// The page of the word opened by its message (50, 3, page) as the
    /// options items open them, the pause menu opened first when it is off;
    /// true when it is on top.
    bool OpenPage(uint32_t word, flowtest::ScriptedClock& clock)
    {
        if (!M().b_MenuOn)
        {
            PressPause();
            for (int f = 0; f < 10; ++f) Frame();
            Settle(clock);
        }
        Send(3, Page(word));
        Settle(clock);
        return ScriptMenu_gpst_Manager->GetCurrentPage() == Page(word);
    }
    MenusVars& M() const { return *flow::MenusOf(menusObject); }
    static uint32_t Settings() { return uint32_t(UWord(flow::menuword::ul_Settings)); }
    static int32_t UWord(uint32_t n)
    {
        const AI_tdst_Instance* g = AI_GlobalInstance();
        return reinterpret_cast<const int32_t*>(g->puc_Variables)[n];
    }
    uint32_t TrackIn(int32_t slot) const
    {
        const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(menusObject)->aul_TrackFunctions[slot]);
        return f ? f->ul_Key : 0;
    }
    /// A front-end message (50, code, argument), handled on the next frame.
    void Send(int32_t code, int32_t argument)
    {
        AI_EvalFunc_MSGSendId2_C(menusObject, kMessage, code, argument);
        Frame();
    }
    /// The pause button pressed for one frame, then let go for one.
    void PressPause()
    {
        world->pad.Button(kPause, true);
        Frame();
        world->pad.Button(kPause, false);
        Frame();
    }
    int32_t Page(uint32_t word) const { return reinterpret_cast<const int32_t*>(&M())[word]; }
    bool Traced(const std::string& text) const
    {
        for (const std::string& t : traces)
            if (t == text) return true;
        return false;
    }

    std::vector<std::string> traces;
    OBJ_tdst_GameObject* menusObject = nullptr;
    float m_Mark = 0.0f;
    uint64_t m_MarkUs = 0;
    /// More events of the tone bank.
    std::vector<uint32_t> extraTones;
    /// More objects of the world.
    std::vector<HeroWorld::WordObject> extraObjects;
    /// Runs in each frame between the menu engine and the AI.
    std::function<void()> beforeAI;
    /// Not empty: the Menus object's result bank holds these texts, and the
    /// message-box pages are built.
    std::vector<std::string> resultTexts;
    /// With resultTexts: the save box's texts are the in-game bank's
    /// ("IG0" to "IG19", in the same text list), which the front end
    /// knows the save box by.
    bool inGameTexts = false;
    bool m_Texts = false;
};

constexpr uint32_t kSoundPageWord = 111, kControlsPageWord = 31;

TEST_F(Menus, SliderLevelsGiveTheirDecibelsAndTheStoredLevelsComeBack)
{
    // Level l: 20 log10(63095.734375 l / 9) - 96 dB, -96 dB at 0, 0 dB at 9.
    const float kDecibels[10] = {-96.0f,      -19.084850f, -13.064250f, -9.542425f, -7.043650f,
                                 -5.105450f,  -3.521825f,  -2.182889f,  -1.023050f, 0.0f};
    Open();
    for (int32_t category = 0; category < 3; ++category)
    {
        const int32_t slider = category + 1;
        for (int i = 0; i < 10; ++i) Send(2, -slider);
        EXPECT_FLOAT_EQ(SND_GetCategoryVolume(category), -96.0f) << "the slider stops at level 0";
        for (int32_t level = 0; level <= 9; ++level)
        {
            if (level > 0) Send(2, slider);
            EXPECT_NEAR(SND_GetCategoryVolume(category), kDecibels[level], 0.001f) << category << " level " << level;
            Send(3, Page(kSoundPageWord));
            EXPECT_EQ((Settings() >> flow::settings::VolumeShift(category)) & 0xFu, uint32_t(level))
                << category << " level " << level;
        }
        Send(2, slider);
        EXPECT_FLOAT_EQ(SND_GetCategoryVolume(category), 0.0f) << "the slider stops at level 9";
    }
}

TEST_F(Menus, TheSettingsWordTravelsWholeInASavedGame)
{
    struct Case
    {
        const char* name;
        int32_t camera, freeLook, nav, language, pad, tutorials;
        uint32_t extra;           ///< ul_SaveExtra
        uint32_t before;          ///< ul_Settings as loaded
        int32_t volumes[3];       ///< music, voice, effects levels
        uint32_t saved;
    };
    const Case cases[] = {
        {"every bit", 3, 1, 1, 4, 1, 0, 0xf000u, 0xc00u, {9, 9, 9}, 0x0999ff4fu},
        {"mixed", 2, 0, 1, 3, 0, 1, 0x5000u, 0u, {7, 3, 0}, 0x0730503au},
        {"all clear", 0, 0, 0, 0, 0, 1, 0u, 0u, {0, 0, 0}, 0u},
        {"free look, language 1, effects 5", 1, 1, 0, 1, 0, 1, 0x2000u, 0u, {0, 0, 5}, 0x00052015u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Open({{kSaveExtraAt, c.extra}, {kSettingsAt, c.before}});
        for (int32_t s = 0; s < 3; ++s)
        {
            for (int i = 0; i < 10; ++i) Send(2, -(s + 1));
            for (int i = 0; i < c.volumes[s]; ++i) Send(2, s + 1);
        }
        Send(2002, c.camera);
        Send(2000, c.freeLook);
        Send(2001, c.nav);
        Send(2006, c.tutorials);
        Send(1, c.language);
        if (c.pad) Send(2, 8);
        Send(20, -1);
        ASSERT_EQ(AI_EvalFunc_SAVGetStatus_C(0), 1) << "written";
        EXPECT_EQ(Settings(), c.saved) << std::hex << Settings();

        // Everything changes after the save.
        Send(2002, (c.camera + 1) % 4);
        Send(2000, !c.freeLook);
        Send(2006, !c.tutorials);
        Send(2, c.volumes[0] < 9 ? 1 : -1);
        Send(3, Page(kSoundPageWord));
        Send(3, Page(kControlsPageWord));
        ASSERT_NE(Settings(), c.saved);

        PCHD_LoadSaveList();
        AI_EvalFunc_SAVLoadGame_C(0);
        ASSERT_EQ(AI_EvalFunc_SAVGetStatus_C(3), 1) << "read";
        ASSERT_TRUE(AI_EvalFunc_SAVReadBuffer_C());
        EXPECT_EQ(Settings(), c.saved) << std::hex << Settings();
    }
}

TEST_F(Menus, ThePauseButtonIsIgnoredForFifteenFramesAfterEachChange)
{
    struct Case
    {
        const char* name;
        bool open;     ///< the press follows an opening (else a closing)
        int press;     ///< frames after the change's frame that the press comes
        bool changes;  ///< the press opens or closes the menu
    };
    const Case cases[] = {
        {"after opening, on the 15th frame", true, 15, false},
        {"after opening, on the 16th frame", true, 16, true},
        {"after closing, on the 15th frame", false, 15, false},
        {"after closing, on the 16th frame", false, 16, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Open();
        world->pad.Button(kPause, true);
        Frame();
        ASSERT_EQ(M().b_MenuOn, 1) << "the press opens the menu";
        if (!c.open)
        {
            world->pad.Button(kPause, false);
            for (int f = 0; f < 20; ++f) Frame();
            ASSERT_EQ(M().b_MenuOn, 1) << "the pause page keeps it open";
            world->pad.Button(kPause, true);
            Frame();
            ASSERT_EQ(M().b_MenuOn, 0) << "the press closes the menu";
        }
        // Presses on every other frame of the quiet time count for nothing;
        // the frame before the last press sees the button up.
        for (int f = 1; f < c.press; ++f)
        {
            world->pad.Button(kPause, f % 2 == 0 && f < c.press - 1);
            Frame();
            ASSERT_EQ(M().b_MenuOn, c.open ? 1 : 0) << "frame " << f;
        }
        world->pad.Button(kPause, true);
        Frame();
        EXPECT_EQ(M().b_MenuOn != (c.open ? 1 : 0), c.changes);
        world->pad.Button(kPause, false);
        Frame();
        const bool paused = M().b_MenuOn || TrackIn(flow::kMenusFadeSlot) == flow::kMenusFadeOutKey;
        EXPECT_EQ(AI_gi_PauseCount, paused ? 1 : 0) << "the game is paused once at most";
    }
}

TEST_F(Menus, TheGameStandsStillWhileThePauseMenuShowsAndGoesOnAfter)
{
    Open();
    const float scale = AI_EvalFunc_TIMEGetScale_C();
    PressPause();
    EXPECT_EQ(M().b_MenuOn, 1);
    EXPECT_GT(AI_gi_PauseCount, 0);
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(AI_EvalFunc_MENUIsPageOpen_C(), 1) << "the pause page opens once the backdrop is full";
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_GT(AI_gi_PauseCount, 0) << "still paused";
    PressPause();
    EXPECT_EQ(M().b_MenuOn, 0);
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(TrackIn(flow::kMenusFadeSlot), 0u) << "the fade-out watcher ran";
    EXPECT_EQ(AI_gi_PauseCount, 0) << "the game resumed";
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), scale);
}

TEST_F(Menus, ThePauseButtonDoesNothingWhileASaveBoxRuns)
{
    resultTexts = {"no save possible"};  // the box pages are built
    Open();
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    // The save point's request: fades, then the two-button box.
    SaveGameMessageBox(menusObject, 2, 4);
    for (int f = 0; f < 300 && Page(flow::menus::kSaveStep) <= 0; ++f) Frame();
    const int32_t box = Page(flow::menus::kSaveStep);
    ASSERT_GT(box, 0) << "the box's handle is the save step";
    ASSERT_EQ(mgr.GetShownBoxMode(), 2);
    for (int f = 0; f < 2 * flow::kPauseIgnoreFrames; ++f) Frame();
    PressPause();
    for (int f = 0; f < 5; ++f) Frame();
    EXPECT_EQ(mgr.GetShownBoxMode(), 2) << "the box stays";
    EXPECT_EQ(Page(flow::menus::kSaveStep), box);
    EXPECT_TRUE(M().b_MenuOn);
}

TEST_F(Menus, AScriptedOpeningKeepsThePauseButtonOff)
{
    Open();
    Menus_fnv_OpenScripted(world->Other(flow::kGlobalKey));
    EXPECT_EQ(M().b_OpenedByScript, 1);
    EXPECT_EQ(M().b_MenuOn, 1);
    EXPECT_EQ(TrackIn(flow::kMenusFadeSlot), flow::kMenusOpeningKey);
    for (int f = 0; f < 30; ++f) PressPause();
    EXPECT_EQ(M().b_MenuOn, 1) << "the pause button does nothing";
    EXPECT_EQ(AI_EvalFunc_MENUIsPageOpen_C(), 1) << "the scripted page opened";
}

TEST_F(Menus, ACameraFrequencyAboveThreeIsStoredAsThreeWithItsTrace)
{
    Open();
    Send(2002, 7);
    EXPECT_TRUE(Traced("Camera insert frequency out of range"));
    EXPECT_EQ(Settings() & flow::settings::kCameraMask, 3u);
    EXPECT_EQ(UWord(flow::menuword::i_CameraInsertFrequency), 3);
    traces.clear();
    Send(2, 6);
    EXPECT_FALSE(Traced("Camera insert frequency out of range")) << "moving up from 3 stays 3";
    EXPECT_EQ(UWord(flow::menuword::i_CameraInsertFrequency), 3);
}

TEST_F(Menus, ASavedLanguageTheGameLacksBecomesTheFirstWithItsTrace)
{
    Open();
    struct Case
    {
        uint32_t language;
        bool refused;
    };
    for (const Case c : {Case{7, true}, Case{5, true}, Case{4, false}})
    {
        SCOPED_TRACE(c.language);
        traces.clear();
        contentkit::AiSave save;
        save.version = 0x000500c8u;
        const uint32_t word = c.language << flow::settings::kLanguageShift | 0x3u;
        contentkit::AppendSaveWord(save.variables, word);
        const std::string bytes = contentkit::WriteAiSave(save);
        PCHD_LoadSaveList();
        ASSERT_TRUE(PCHD_SaveGame(PCHD_GetSaveCount() ? 0 : -1, 1, bytes.data(), uint32_t(bytes.size())));
        PCHD_LoadSaveList();
        AI_EvalFunc_SAVLoadGame_C(0);
        ASSERT_EQ(AI_EvalFunc_SAVGetStatus_C(3), 1);
        ASSERT_TRUE(AI_EvalFunc_SAVReadBuffer_C());
        ASSERT_EQ(Settings(), word);
        Menus_fnv_ApplySettings(menusObject);
        EXPECT_EQ(Traced("Language not valid"), c.refused);
        EXPECT_EQ((Settings() & flow::settings::kLanguageMask) >> flow::settings::kLanguageShift,
                  c.refused ? 0u : c.language);
    }
}
// A save over a read-only save file fails: the front end's box says
// "SaveFailed_ReadOnly", the file stays as it was, and once the box is
// answered the save road fades back to the game, which runs again.
TEST_F(Menus, AfterASaveOverAReadOnlyFileFailsTheBoxSaysSoTheFileStaysAndThePlayGoesOn)
{
    resultTexts = {"no save possible"};  // the box pages are built
    inGameTexts = true;
    Open();
    struct FrontEnd
    {
        FrontEnd() { PC_gpst_MenuManager = &menus; }
        ~FrontEnd() { PC_gpst_MenuManager = nullptr; }
        PCMenuManager menus;
    } front;
    PCHD_SetSaveStatus(5, true);  // the front end reports a save possible
    // The earlier save, through the profile, then marked read-only.
    contentkit::AiSave earlier;
    earlier.version = 0x000500c8u;
    contentkit::AppendSaveWord(earlier.variables, 0x3u);
    const std::string bytes = contentkit::WriteAiSave(earlier);
    PCHD_LoadSaveList();
    ASSERT_TRUE(PCHD_SaveGame(-1, 1, bytes.data(), uint32_t(bytes.size())));
    std::filesystem::path file;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_Dir.Path()))
        if (e.path().extension() == ".SAV") file = e.path();
    ASSERT_FALSE(file.empty());
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    struct Writable
    {
        std::filesystem::path file;
        ~Writable()
        {
            std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
    } writable{file};
    const std::string before = kootest::ReadFile(file);

    // The save point's box; "save", then the save page's choice of that save.
    SaveGameMessageBox(menusObject, 2, 4);
    for (int f = 0; f < 300 && Page(flow::menus::kSaveStep) <= 0; ++f) Frame();
    ASSERT_GT(Page(flow::menus::kSaveStep), 0) << "the box is up";
    ASSERT_GT(AI_gi_PauseCount, 0) << "the game stands still under the box";
    PC_SetScriptMessageBoxAnswer(1);
    for (int f = 0; f < 10 && Page(flow::menus::kSaveStep) > 0; ++f) Frame();
    ASSERT_EQ(Page(flow::menus::kSaveStep), 0) << "the box left for the save page";
    PCHD_LoadSaveList();  // as the save page reads it
    Send(20, 0);
    for (int f = 0; f < 10 && front.menus.GetMessageBoxTextName() != "SaveFailed_ReadOnly"; ++f) Frame();
    EXPECT_EQ(front.menus.GetMessageBoxTextName(), "SaveFailed_ReadOnly");
    EXPECT_EQ(kootest::ReadFile(file), before) << "the earlier save is left as it was";
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_GT(AI_gi_PauseCount, 0) << "still paused while the box shows";
    EXPECT_EQ(M().b_MenuOn, 1);

    // The player's OK: the road fades back to the game.
    front.menus.CloseMessageBox(PC_ANSWER_OK);
    std::vector<int32_t> steps;
    // The fade to the game (-5), half a second later the give-back (-6), then rest.
    for (int f = 0; f < 120 && !(steps.size() > 1 && steps.back() == 0); ++f)
    {
        Frame();
        const int32_t step = Page(flow::menus::kSaveStep);
        if (steps.empty() || steps.back() != step) steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{-5, -6, 0}));
    EXPECT_EQ(Page(flow::menus::kSaveBox), flow::menus::kBoxLeft) << "left without saving";
    EXPECT_EQ(M().b_MenuOn, 0);
    EXPECT_EQ(AI_gi_PauseCount, 0) << "the game resumed";
    for (int f = 0; f < 20; ++f) Frame();
    PressPause();
    EXPECT_EQ(M().b_MenuOn, 1) << "the pause button works again";
    EXPECT_EQ(kootest::ReadFile(file), before);
}
}  // namespace

namespace
{
TEST_F(Menus, BackingOutOfAPageUndoesWhatChangedOnIt)
{
    struct Case
    {
        const char* name;
        uint32_t pageWord;
        int32_t option;
        int32_t (*read)();
    };
    const Case cases[] = {
        {"controls: free look", 31, 4, [] { return Menus::UWord(flow::menuword::b_FreeLookInverted); }},
        {"controls: navigation", 31, 5, [] { return Menus::UWord(flow::menuword::b_NavInverted); }},
        {"controls: camera insert frequency", 31, 6,
         [] { return Menus::UWord(flow::menuword::i_CameraInsertFrequency); }},
        {"options: tutorials", 42, 9, [] { return Menus::UWord(flow::menuword::b_Tutorials); }},
        {"pad: pad option", 32, 8, [] { return AI_EvalFunc_INOGetPadOption_C(); }},
    };
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t before = c.read();
        Send(3, Page(c.pageWord));
        Send(2, c.option);
        ASSERT_NE(c.read(), before) << "the option changed it";
        Send(7, Page(c.pageWord));
        EXPECT_EQ(c.read(), before) << "back puts it back";
    }
}
}  // namespace

namespace
{
/// Narration lines.
constexpr uint32_t kLineFirstAct = 0xf00b001fu, kLineAgain = 0xf00b0015u, kLineSecondAct = 0xf00b0020u,
                   kLineThirdA = 0xf00b000fu, kLineThirdB = 0xf00b000du, kLineLaterActs = 0xf00b0021u;
constexpr uint32_t kActAt = 4 * flow::menuword::i_NarrationAct, kCountAt = 4 * (flow::menuword::ai_NarrationCount + 1),
                   kCurrentListAt = 4 * 74;

TEST_F(Menus, TheNarrationLineFollowsTheActTheListAndTheLinesAlreadyPlayed)
{
    struct Case
    {
        const char* name;
        int32_t act;
        int32_t counts[4];  ///< A, B, C, D
        uint32_t list;
        uint32_t line;      ///< 0: none
        int32_t after[4];
    };
    const Case cases[] = {
        {"act 1, first time", 1, {0, 0, 0, 0}, 0x3d7b0100u, kLineFirstAct, {1, 0, 0, 0}},
        {"act 1, A + B below -2", 1, {-3, 0, 0, 0}, 0x3d7b0100u, kLineAgain, {-2, 0, 0, 0}},
        {"act 2, A + B below -2", 2, {0, -3, 0, 0}, 0x3d7b0100u, kLineAgain, {0, -2, 0, 0}},
        {"act 2, first time in its list", 2, {0, 0, 0, 0}, 0x2200b675u, kLineSecondAct, {0, 1, 0, 0}},
        {"act 3, C = -2 in its list", 3, {0, 0, -2, 0}, 0x4d0006e2u, kLineThirdA, {0, 0, -1, 0}},
        {"act 3, C = -1 in its list", 3, {0, 0, -1, 0}, 0x4d0006e2u, kLineThirdB, {0, 0, 0, 0}},
        {"act 3, C = -3 in its list: none", 3, {0, 0, -3, 0}, 0x4d0006e2u, 0u, {0, 0, -3, 0}},
        {"act 5, D clear", 5, {0, 0, 0, 0}, 0x3d7b0100u, kLineLaterActs, {0, 0, 0, 0}},
        {"act 8: none", 8, {0, 0, 0, 0}, 0x3d7b0100u, 0u, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::map<uint32_t, uint32_t> words{{kActAt, uint32_t(c.act)}, {kCurrentListAt, c.list}};
        for (uint32_t i = 0; i < 4; ++i) words[kCountAt + 4 * i] = uint32_t(c.counts[i]);
        extraTones = {kLineFirstAct, kLineAgain, kLineSecondAct, kLineThirdA, kLineThirdB, kLineLaterActs};
        Open(words);
        const int32_t before = SND_GetCategoryEventId(1);
        fnv_PlaySituationVoice(menusObject);
        EXPECT_EQ(uint32_t(SND_GetCategoryEventId(1)), c.line ? c.line : uint32_t(before));
        EXPECT_EQ(M().i_NarrationLine > 0, c.line != 0);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(UWord(flow::menuword::ai_NarrationCount + 1 + i), c.after[i]) << "count " << i;
    }
}

using ScriptedSoundClock = flowtest::ScriptedClock;

TEST_F(Menus, AScriptedOpeningDropsAPendingFightSuspensionWithItsSoundState)
{
    // The hero's timed power suspends the fight; a menu opened by a script
    // then resumes it and stops sound state 5. Without a suspension the
    // opening stops sound state 0 instead and leaves state 5 playing.
    constexpr uint32_t kStateMusic = 0xf00e0101u;
    constexpr uint32_t kFightManagerKey = 0x08002717u;
    const struct
    {
        const char* name;
        bool suspended;
        int32_t state;
        bool stops;
    } cases[] = {{"suspended, state 5 plays", true, 5, true},
                 {"not suspended, state 5 plays", false, 5, false},
                 {"not suspended, state 0 plays", false, 0, true},
                 {"suspended, state 0 plays", true, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ScriptedSoundClock clock;
        extraTones = {kStateMusic};
        extraObjects = {enemytest::FightManagerWordObject()};
        Open();
        OBJ_tdst_GameObject* fights = world->Other(kFightManagerKey);
        ASSERT_NE(fights, nullptr);
        if (c.suspended) Fight_Manager_fnv_SetPowerActive(fights, 1);
        ASSERT_EQ(Fight_Manager_fnb_IsFightSuspended(fights), c.suspended ? 1 : 0);
        AI_EvalFunc_SNDSetStateEvent_C(c.state, int32_t(kStateMusic));
        AI_EvalFunc_SNDSetState_C(c.state);
        Measure();
        CMusicManager* music = CMusicManager::GetInstance();
        ASSERT_EQ(music->GetPlayingSlot(), c.state);
        const int32_t instance = music->GetCurrentInstance();

        Menus_fnv_OpenScripted(world->Other(flow::kGlobalKey));
        EXPECT_EQ(Fight_Manager_fnb_IsFightSuspended(fights), 0) << "no suspension is left";
        // A stop fades out over a second of the sound's clock.
        for (int pass = 0; pass < 4; ++pass)
        {
            clock.Advance(0.5f);
            Measure();
        }
        EXPECT_EQ(SND_IsPlaying(instance), !c.stops);
    }
}
}  // namespace

namespace
{
TEST_F(Menus, ThePauseMenusItemsTakeTheFocusInTurnAndConfirmOpensTheOptionsPageAndItsPages)
{
    // The pages the build track makes and the actions the binding track
    // attaches: the pause page's four items in a ring (up and down wrap),
    // the second's confirm opens the options page over it, and the options
    // page's items open their pages the same way.
    constexpr uint32_t kPauseWord = 194, kOptionsWord = 42;
    constexpr uint32_t kItemWords[] = {8, 120, 97, 52};
    constexpr int32_t kUp = 12, kDown = 14, kConfirm = 0;
    ScriptedSoundClock clock;
    Open();
    PressPause();
    for (int f = 0; f < 10; ++f) Frame();
    ASSERT_EQ(ScriptMenu_gpst_Manager->GetCurrentPage(), Page(kPauseWord));
    // The page's opening fades end.
    clock.Advance(0.5f);
    Frame();
    Frame();
    const auto press = [&](int32_t action) {
        world->pad.Button(action, true);
        Frame();
        world->pad.Button(action, false);
        Frame();
    };
    const auto focused = [&] { return ScriptMenu_GetFocusedItemIndex(Page(kPauseWord)); };
    ASSERT_EQ(focused(), Page(kItemWords[0]));
    const struct
    {
        int32_t action;
        uint32_t itemWord;
    } steps[] = {{kDown, kItemWords[1]}, {kUp, kItemWords[0]}, {kUp, kItemWords[3]}, {kDown, kItemWords[0]},
                 {kDown, kItemWords[1]}};
    for (const auto& s : steps)
    {
        press(s.action);
        EXPECT_EQ(focused(), Page(s.itemWord)) << "after action " << s.action;
    }
    press(kConfirm);
    Frame();
    ASSERT_EQ(ScriptMenu_gpst_Manager->GetCurrentPage(), Page(kOptionsWord)) << "the options page opened";
    // On the options page: its third item, confirmed, opens the controls page.
    clock.Advance(0.5f);
    Frame();
    Frame();
    ASSERT_EQ(ScriptMenu_GetFocusedItemIndex(Page(kOptionsWord)), Page(204));
    press(kDown);
    press(kDown);
    EXPECT_EQ(ScriptMenu_GetFocusedItemIndex(Page(kOptionsWord)), Page(5));
    press(kConfirm);
    Frame();
    EXPECT_EQ(ScriptMenu_gpst_Manager->GetCurrentPage(), Page(kControlsPageWord)) << "the controls page opened";
}
}  // namespace

namespace
{
/// A message (50, code, argument) the menu engine queued for the Menus
/// object; the argument a page's word when page is set.
struct Sent
{
    int32_t code, argument;
    bool page = false;
};
/// An input on an item and the messages it queues; closes: the page closes.
struct Input
{
    int32_t action;
    std::vector<Sent> sent;
    bool closes = false;
};
struct ItemCase
{
    uint32_t word;
    std::vector<Input> inputs;
};
struct PageCase
{
    const char* name;
    uint32_t word;
    /// The items in their focus order (down goes to the next, and from the
    /// last back to the first).
    std::vector<ItemCase> items;
};

TEST_F(Menus, EachPagesItemsTakeTheFocusInTurnAndTheirInputsSendTheirMessages)
{
    // Every page opened by its message (50, 3, page) as the options items
    // open them; its items go down in a ring, left and right send their
    // option messages, and a confirm sends its message or closes the page.
    // The messages are read from the Menus object's box in the frame the
    // engine queues them, before its script takes them.
    constexpr int32_t kDown = 14, kConfirm = 0, kLeft = 15, kRight = 13;
    const auto sides = [&](int32_t left, int32_t right) {
        return std::vector<Input>{{kLeft, {{2, left}}}, {kRight, {{2, right}}}};
    };
    const Input closesOnConfirm{kConfirm, {}, true};
    std::vector<ItemCase> languages, slots;
    for (int32_t i = 0; i < TEXT_GetLanguageCount(); ++i)
        languages.push_back({21 + uint32_t(i), {{kConfirm, {{1, i}}, true}}});
    for (int32_t i = 0; i < 10; ++i) slots.push_back({160 + uint32_t(i), {}});
    // One slot's confirm: it writes a save of the profile.
    slots[2].inputs = {{kConfirm, {{20, 2}}, true}};
    const PageCase cases[] = {
        {"options, without the language item outside the main menu", 42, {{204, {}}, {76, {}}, {5, {}}, {4, {}}}},
        {"sound",
         111,
         {{10, sides(-1, 1)},
          {11, sides(-2, 2)},
          {12, {{kLeft, {{2, -3}}}, {kRight, {{2, 3}}}, {kConfirm, {{1013, 111, true}}, true}}}}},
        {"game", 83, {{126, sides(9, 9)}}},
        {"controls",
         31,
         {{65, sides(4, 4)}, {66, sides(5, 5)}, {14, {{kLeft, {{2, 7}}}, {kRight, {{2, 6}}}, closesOnConfirm}}}},
        {"pad", 32, {{68, {{kLeft, {{2, 8}}}, {kRight, {{2, 8}}}, closesOnConfirm}}}},
        {"language", 205, languages},
        {"debug",
         88,
         {{189, sides(1000, 1000)},
          {35, sides(1001, 1001)},
          {49, sides(1002, 1002)},
          {57, {{kConfirm, {{2, 1003}}, true}}}}},
        {"save slots", 199, slots},
    };

    ScriptedSoundClock clock;
    Open();
    using Messages = std::vector<std::pair<int32_t, int32_t>>;
    Messages seen;
    // Each frame keeps the messages the engine's actions queue before the
    // AI's frame takes them.
    beforeAI = [&] {
        const AI_tdst_MessageBox& box = *menusObject->pst_Extended->p_MessageBox;
        for (int32_t i = 0; i < box.i_Count; ++i)
            if (box.ast_Messages[i].l_Id == kMessage)
                seen.emplace_back(box.ast_Messages[i].l_Int1, box.ast_Messages[i].l_Int2);
    };
    const auto press = [&](int32_t action) { Press(action); };
    const auto wanted = [&](const Input& in) {
        Messages want;
        for (const Sent& m : in.sent) want.emplace_back(m.code, m.page ? Page(uint32_t(m.argument)) : m.argument);
        return want;
    };
    const auto settle = [&] { Settle(clock); };
    const auto openPage = [&](uint32_t word) { return OpenPage(word, clock); };
    EXPECT_EQ(Page(121), -1) << "the options page's language item is built only in the main menu";
    for (const PageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openPage(c.word));
        const auto focused = [&] { return ScriptMenu_GetFocusedItemIndex(Page(c.word)); };
        // Left and right on each item in turn, then down to the next.
        for (const ItemCase& item : c.items)
        {
            ASSERT_EQ(focused(), Page(item.word)) << "item " << item.word;
            for (const Input& in : item.inputs)
            {
                if (in.closes) continue;
                seen.clear();
                press(in.action);
                EXPECT_EQ(seen, wanted(in)) << "item " << item.word << " action " << in.action;
            }
            press(kDown);
        }
        EXPECT_EQ(focused(), Page(c.items[0].word)) << "down from the last item comes back to the first";
        // The confirms close the page: each on a page opened again.
        for (size_t k = 0; k < c.items.size(); ++k)
            for (const Input& in : c.items[k].inputs)
            {
                if (!in.closes) continue;
                if (ScriptMenu_gpst_Manager->GetCurrentPage() != Page(c.word))
                {
                    ASSERT_TRUE(openPage(c.word));
                }
                for (size_t d = 0; d < k; ++d) press(kDown);
                ASSERT_EQ(focused(), Page(c.items[k].word));
                seen.clear();
                press(in.action);
                EXPECT_EQ(seen, wanted(in)) << "confirm on item " << c.items[k].word;
                settle();
                EXPECT_NE(ScriptMenu_gpst_Manager->GetCurrentPage(), Page(c.word))
                    << "confirm on item " << c.items[k].word << " closed the page";
            }
    }
}

TEST_F(Menus, TheDebugPagesBoxTestShowsTheTwentyFiveResultTextsEachAfterTheLastIsAnswered)
{
    constexpr int32_t kDown = 14, kConfirm = 0, kPausePage = 194, kDebugPage = 88, kBoxTestItem = 57;
    for (int i = 0; i <= 26; ++i) resultTexts.push_back("result " + std::to_string(i));
    ScriptedSoundClock clock;
    Open();
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    ASSERT_NE(mgr.GetBoxMode(1).p_Page, nullptr) << "the box pages are built";
    ASSERT_TRUE(OpenPage(kDebugPage, clock));
    for (int k = 0; k < 3; ++k) Press(kDown);
    ASSERT_EQ(ScriptMenu_GetFocusedItemIndex(Page(kDebugPage)), Page(kBoxTestItem));
    EXPECT_EQ(mgr.GetShownBoxMode(), 6) << "no box before the confirm";
    Press(kConfirm);
    const auto title = [&] { return std::string(mgr.GetBoxMode(1).ap_Texts[0]->GetText()); };
    std::vector<std::string> titles;
    for (int box = 0; box < 30 && mgr.GetShownBoxMode() == 1; ++box)
    {
        titles.push_back(title());
        EXPECT_EQ(std::string(mgr.GetBoxMode(1).ap_Texts[1]->GetText()), "result 26") << titles.back();
        // Unanswered, the box stays.
        for (int f = 0; f < 5; ++f) Frame();
        EXPECT_EQ(title(), titles.back());
        Press(kConfirm);
        Frame();
    }
    std::vector<std::string> want;
    for (int i = 0; i <= 24; ++i) want.push_back("result " + std::to_string(i));
    EXPECT_EQ(titles, want);
    EXPECT_EQ(mgr.GetShownBoxMode(), 6);
    EXPECT_NE(TrackIn(flow::kMenusFadeSlot), flow::kBoxTestKey) << "the test track ended";
    Settle(clock);
    EXPECT_EQ(mgr.GetCurrentPage(), Page(kPausePage)) << "the pause page the debug page was opened over";
}
}  // namespace

namespace
{
/// The effect's shown flag (false when it does not exist).
bool EffectShown(int32_t id)
{
    const FX_tdst_Effect* e = FX_FindEffect(AI_SFXList(id), id);
    return e && (e->uw_Flags & FX_Cuw_Visible) != 0;
}

/// The text reference an item's label shows last (its on/off text).
TEXT_tdst_Ref LastRef(int32_t item)
{
    const ScriptMenuItem* i = ScriptMenu_gpst_Manager->Items.Get(item);
    if (!i || !i->m_pMain) return {0xffffffffu, 0};
    for (auto e = i->m_pMain->m_Texts.rbegin(); e != i->m_pMain->m_Texts.rend(); ++e)
        if ((*e)->GetKind() == 1) return static_cast<const ScriptMenuRefText*>(*e)->m_Ref;
    return {0xffffffffu, 0};
}

TEST_F(Menus, OnOffItemsShowTheirSettingAndLevelDisplaysShowWithTheirPage)
{
    // The pages built and bound by the real tracks, opened by their (50, 3,
    // page) message, the items driven by pad input: each on/off item's
    // label ends with the text of its setting's state, which follows left
    // and right; the sliders' and the camera frequency's displays show only
    // while their page is open and follow the level; the pad page's picture
    // names the buttons; every line of the Menus object's text object was
    // enough for the labels.
    constexpr int32_t kDown = 14, kConfirm = 0, kLeft = 15, kRight = 13, kBack = 1;
    using namespace flow::menuword;
    ScriptedSoundClock clock;
    Open();
    const auto press = [&](int32_t action) { Press(action); };
    const auto settle = [&] { Settle(clock); };
    const auto openPage = [&](uint32_t word) { return OpenPage(word, clock); };
    EXPECT_FALSE(Traced("Menus fn_PageAddFadableItem: Index of string too high"));

    const auto universe = [](uint32_t word) { return [word] { return UWord(word) != 0; }; };
    const struct
    {
        const char* name;
        uint32_t page, item;
        int32_t downs;
        std::function<bool()> on;
        uint32_t bankWord, onText, offText;
    } cases[] = {
        {"tutorials", 83, 126, 0, universe(b_Tutorials), 29, 31, 32},
        {"free look", 31, 65, 0, universe(b_FreeLookInverted), 155, 3, 4},
        {"navigation", 31, 66, 1, universe(b_NavInverted), 155, 3, 4},
        {"pad option", 32, 68, 0, [] { return AI_EvalFunc_INOGetPadOption_C() != 0; }, 29, 31, 32},
        {"debug keys", 88, 189, 0, universe(b_DebugKeys), 29, 31, 32},
        {"interface", 88, 35, 1, universe(b_HudEnabled), 29, 31, 32},
        {"debug option", 88, 49, 2, universe(b_DebugOption), 29, 31, 32},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openPage(c.page));
        for (int32_t d = 0; d < c.downs; ++d) press(kDown);
        ASSERT_EQ(ScriptMenu_GetFocusedItemIndex(Page(c.page)), Page(c.item));
        const auto text = [&](bool on) {
            return std::pair{uint32_t(Page(c.bankWord)), uint32_t(Page(c.bankWord + 1)) + (on ? c.onText : c.offText)};
        };
        const auto shown = [&] {
            const TEXT_tdst_Ref r = LastRef(Page(c.item));
            return std::pair{r.ul_Key, r.ul_Index};
        };
        const bool before = c.on();
        EXPECT_EQ(shown(), text(before)) << "on entering the page";
        for (int32_t action : {kRight, kLeft})
        {
            const bool was = c.on();
            press(action);
            ASSERT_NE(c.on(), was) << "action " << action << " toggles the setting";
            EXPECT_EQ(shown(), text(c.on())) << "after action " << action;
        }
        // Back (it undoes nothing here: both toggles were taken back), then
        // the page closes for the next case.
        press(kBack);
        EXPECT_EQ(c.on(), before);
        AI_EvalFunc_MENUClosePage_C(-1, 0);
        settle();
    }

    // The sliders' displays: hidden until the sound page opens, shown while
    // it is open (the first following its level), hidden once it closed.
    for (int32_t id : {70, 71, 72}) EXPECT_FALSE(EffectShown(id)) << "slider " << id << " before the page";
    ASSERT_TRUE(openPage(111));
    for (int32_t id : {70, 71, 72}) EXPECT_TRUE(EffectShown(id)) << "slider " << id << " on its page";
    const float music = AI_EvalFunc_SFXGetFloat_C(menusObject, 70, 23004);
    press(kLeft);
    EXPECT_NEAR(AI_EvalFunc_SFXGetFloat_C(menusObject, 70, 23004), music - 1.0f / 9.0f, 1e-4f);
    press(kConfirm);
    settle();
    ASSERT_NE(ScriptMenu_gpst_Manager->GetCurrentPage(), Page(111));
    for (int32_t id : {70, 71, 72}) EXPECT_FALSE(EffectShown(id)) << "slider " << id << " after the page closed";

    // The camera insert frequency's display on the controls page's third item.
    EXPECT_FALSE(EffectShown(69));
    ASSERT_TRUE(openPage(31));
    EXPECT_TRUE(EffectShown(69));
    press(kDown);
    press(kDown);
    ASSERT_EQ(ScriptMenu_GetFocusedItemIndex(Page(31)), Page(14));
    const int32_t frequency = UWord(i_CameraInsertFrequency);
    ASSERT_LT(frequency, 3);
    EXPECT_FLOAT_EQ(AI_EvalFunc_SFXGetFloat_C(menusObject, 69, 23004), float(frequency) / 3.0f);
    press(kRight);
    EXPECT_EQ(UWord(i_CameraInsertFrequency), frequency + 1);
    EXPECT_FLOAT_EQ(AI_EvalFunc_SFXGetFloat_C(menusObject, 69, 23004), float(frequency + 1) / 3.0f);
    press(kConfirm);
    settle();
    EXPECT_FALSE(EffectShown(69)) << "after the controls page closed";

    // The pad page's picture: one item that takes no focus, naming the
    // buttons with texts +1 and +3..+12 of word 130's reference.
    const ScriptMenuPage* pad = ScriptMenu_gpst_Manager->Pages.Get(Page(32));
    ASSERT_NE(pad, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> names, want;
    for (uint32_t k : {1u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u})
        want.emplace_back(uint32_t(Page(130)), uint32_t(Page(131)) + k);
    for (const ScriptMenuItem* item : pad->m_Others)
        if (item->m_pMain && item->m_pMain->m_Texts.size() > 1)
            for (const ScriptMenuText* t : item->m_pMain->m_Texts)
                if (t->GetKind() == 1)
                {
                    const TEXT_tdst_Ref r = static_cast<const ScriptMenuRefText*>(t)->m_Ref;
                    names.emplace_back(r.ul_Key, r.ul_Index);
                }
    EXPECT_EQ(names, want);
    for (const ScriptMenuItem* item : pad->m_Focusable) EXPECT_EQ(item, ScriptMenu_gpst_Manager->Items.Get(Page(68)));
}
}  // namespace
