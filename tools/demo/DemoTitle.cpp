#include "DemoTitle.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "DemoCamera.h"
#include "DemoEncounters.h"
#include "DemoFlow.h"
#include "DemoHero.h"
#include "DemoLevels.h"
#include "contentkit/AiWriter.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/FlowWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/TextWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/flow/FLWmainmenu.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/flow/FLWsavepoint.h"
#include "scripts/flow/UniverseVars.h"

namespace demo
{
namespace
{
// The banks the flow scripts read.
constexpr uint32_t kInGameBank = 0x0B00411Fu, kOptionsBank = 0x0B0041CDu, kMainMenuBank = flow::kMainMenuBankKey,
                   kDebugBank = 0x0B00449Cu, kBoxLineBank = 0x0B00461Du, kSettingsBank = 0x0B008C4Eu,
                   kCreditsBank = flow::kCreditsBankKey;
/// The message boxes' owner (its key is the scripts').
constexpr uint32_t kBoxOwnerKey = 0x0b0044f7u;

// Objects of the flow models, each with its instance, model and variables.
struct ModelKeys
{
    uint32_t object, instance, model, vars;
};
constexpr ModelKeys kBoot{0x00D0F110u, 0x00D0F111u, 0x00D0F112u, 0x00D0F113u};
constexpr ModelKeys kBoxOwner{kBoxOwnerKey, 0x00D0F115u, 0x00D0F116u, 0x00D0F117u};
constexpr ModelKeys kMenus{flow::kMenusKey, 0x00D0F121u, 0x00D0F122u, 0x00D0F123u};
constexpr ModelKeys kMainMenu{0x00D0F130u, 0x00D0F131u, 0x00D0F132u, 0x00D0F133u};
constexpr CheckpointKeys kCheckpoint{kTitleCheckpointKey, 0x00D0F151u, 0x00D0F152u, 0x00D0F153u};
// The lists' worlds and object lists.
constexpr uint32_t kBootWorld = 0x00D0F160u, kBootObjects = 0x00D0F161u;
constexpr uint32_t kMainMenuWorld = 0x00D0F170u, kMainMenuObjects = 0x00D0F171u;

/// The boot movies in the video folder: the first, the next two, the one
/// that cannot be skipped (not played on this platform's road) and the last.
const std::vector<std::string> kBootMovies = {"koologo.int", "studio.int", "intro.int", "legal.int", "koo_out.int"};

/// Texts by index; the indices between are empty.
std::vector<std::string> Texts(const std::map<uint32_t, std::string>& texts)
{
    std::vector<std::string> out(texts.empty() ? 0 : texts.rbegin()->first + 1);
    for (const auto& [index, text] : texts) out[index] = text;
    return out;
}

contentkit::TextBank Bank(uint32_t key, const std::map<uint32_t, std::string>& texts)
{
    // The tables' keys follow the bank's low half, clear of other content.
    return contentkit::TextBank{key, {contentkit::TextLanguage{0x00D10000u | (key & 0xFFFFu),
                                                               0x00D20000u | (key & 0xFFFFu), Texts(texts)}}};
}

/// A flow model's object: its variables from the kit's layout, its tracks
/// (compiled: their files hold no nodes, only their local data), an AI
/// object taking messages at the place.
void AddModel(contentkit::ContainerWriter& c, const ModelKeys& k, const contentkit::FlowModel& layout,
              const std::vector<uint32_t>& tracks, const std::map<uint32_t, std::string>& data = {},
              const float (&at)[3] = {0.0f, 0.0f, 0.0f})
{
    const contentkit::AiWriter ai;
    c.AddFile(k.instance, ai.Instance(k.model, 0));
    std::vector<contentkit::AiModelEntry> entries = {{k.vars, ".ova"}};
    for (uint32_t t : tracks) entries.push_back({t, ".ofc"});
    c.AddFile(k.model, ai.Model(entries));
    c.AddFile(k.vars, ai.Vars(contentkit::FlowVariables(layout)));
    for (uint32_t t : tracks)
    {
        contentkit::AiFunction f;
        if (const auto it = data.find(t); it != data.end()) f.data = it->second;
        c.AddFile(t, ai.Function(f));
    }
    contentkit::Gao gao = contentkit::PlacedGao(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_Msg);
    std::copy(at, at + 3, gao.matrix.t);
    gao.ext.aiKey = k.instance;
    c.AddFile(k.object, contentkit::WriteGao(gao, false));
}

void AddList(contentkit::ContainerWriter& c, uint32_t list, uint32_t world, uint32_t objectList, const char* name,
             const std::vector<uint32_t>& objects)
{
    contentkit::Wow wow;
    wow.name = name;
    wow.capacity = 64;
    wow.objectListKey = objectList;
    wow.textBankKey = kFlowTextListKey;
    c.AddFile(world, contentkit::WriteWow(wow, false));
    c.AddFile(objectList, contentkit::WriteObjectList(objects, false));
    c.AddFile(list, contentkit::WriteWol({{world, false}}));
}

/// The spot the title camera takes: at kTitleSpotAt, its sight (-J) north
/// and a little down towards the hero's chest, its up (K) square to it.
contentkit::Gao TitleSpot()
{
    contentkit::Gao spot = contentkit::PlacedGao(0);
    spot.name = "title camera";
    const float dy = kHeroStart[1] - kTitleSpotAt[1], dz = 0.9f - kTitleSpotAt[2];
    const float length = std::hypot(dy, dz), c = dy / length, d = -dz / length;
    const float axes[12] = {-1, 0, 0, 0, 0, -c, d, 0, 0, d, c, 0};
    std::copy(axes, axes + 12, spot.matrix.axes);
    std::copy(kTitleSpotAt, kTitleSpotAt + 3, spot.matrix.t);
    spot.matrix.type = 6;
    return spot;
}
}  // namespace

void AddFlowTexts(contentkit::ContainerWriter& c)
{
    // The front end knows the pause (0), scripted (4) and save-slot (10)
    // pages and the save (8), confirm (19) and saving (17) boxes by these
    // texts: they differ from each other and from the main menu's title.
    const contentkit::TextBank inGame = Bank(kInGameBank, {{0, "Paused"},
                                                           {1, "Continue"},
                                                           {2, "Options"},
                                                           {3, "Quit to the main menu"},
                                                           {4, "You have fallen"},
                                                           {5, "Retry from the checkpoint"},
                                                           {6, "Quit to the main menu"},
                                                           {8, "Save the game?"},
                                                           {9, "Watch the vision"},
                                                           {10, "Choose a save slot"},
                                                           {11, "Do not save"},
                                                           {12, "Save"},
                                                           {17, "Saving..."},
                                                           {19, "Continue without saving?"}});
    std::map<uint32_t, std::string> options = {{0, "Options"},   {1, "Sound"},          {3, "Controls"},
                                               {4, "Pad"},       {5, "Language"},       {31, "On"},
                                               {32, "Off"},      {34, "Camera inserts"}, {45, "Game"},
                                               {46, "Tutorials"}};
    const char* const languages[] = {"English", "French", "German", "Spanish", "Italian"};
    for (uint32_t i = 0; i < 5; ++i) options[39 + i] = languages[i];
    const contentkit::TextBank mainMenu = Bank(kMainMenuBank, {{0, "Kaelor of Ostrel"},
                                                               {1, "Press Enter"},
                                                               {3, "New Game"},
                                                               {4, "Load Game"},
                                                               {6, "Options"},
                                                               {7, "Debug"},
                                                               {8, "Level Select"},
                                                               {10, "Bonus"},
                                                               {11, "Unlocked"},
                                                               {12, "Gallery"},
                                                               {14, "Cinematics"},
                                                               {17, "Credits"},
                                                               {18, "Prologue"},
                                                               {20, "Chapter 1"},
                                                               {21, "Chapter 2"},
                                                               {22, "Chapter 3"},
                                                               {23, "Epilogue"}});
    const contentkit::TextBank debug =
        Bank(kDebugBank, {{3, "Debug keys"}, {16, "Debug"}, {17, "Interface"}, {18, "Debug option"}, {19, "Test"}});
    const contentkit::TextBank boxLine = Bank(kBoxLineBank, {{8, ""}});
    const contentkit::TextBank settings = Bank(kSettingsBank, {{37, "Settings restored from your saved game"}});
    const contentkit::TextBank credits =
        Bank(kCreditsBank, {{0, "Kaelor of Ostrel"}, {1, "demo edition"}, {2, ""}, {3, "made with the content kit"}});
    const contentkit::TextBank result = Bank(kResultBankKey, {{26, "Press Enter to go on"},
                                                              {32, "There is no saved game"},
                                                              {33, "Saving is not possible now"}});
    contentkit::AddTextList(c, kFlowTextListKey,
                            {inGame, Bank(kOptionsBank, options), mainMenu, debug, boxLine, settings, credits, result,
                             TutorialTextBank()});
}

std::vector<uint32_t> AddMenusAndBoxes(contentkit::ContainerWriter& c)
{
    // The Menus object builds its pages and binds its effects, then watches
    // the pause button; its words name the banks of its pages and boxes.
    contentkit::FlowModel menus;
    menus.layout = contentkit::FlowLayout::Menus;
    menus.initTracks[flow::kMenusMainSlot] = flow::kMenusBuildKey;
    menus.initTracks[flow::kMenusWatchSlot] = flow::kMenusBindActionsKey;
    const std::pair<uint32_t, std::pair<uint32_t, uint32_t>> references[] = {
        {118, {kInGameBank, 0}},     {29, {kOptionsBank, 0}},   {71, {kDebugBank, 0}},
        {153, {kOptionsBank, 1}},    {155, {kOptionsBank, 3}},  {130, {kOptionsBank, 4}},
        {202, {kOptionsBank, 0}},    {214, {kResultBankKey, 0}}, {2, {kResultBankKey, 0}}};
    for (const auto& [word, reference] : references)
    {
        menus.initWords[4 * word] = reference.first;
        menus.initWords[4 * (word + 1)] = reference.second;
    }
    // Inside the demo room's sector (so that it is active there), out of
    // the way.
    AddModel(c, kMenus, menus,
             {flow::kMenusMainKey, flow::kMenusPauseWatchKey, flow::kMenusIdleKey, flow::kMenusBuildKey,
              flow::kMenusBindActionsKey, flow::kMenusDestroyKey, flow::kMenusFadeInKey, flow::kMenusOpeningKey,
              flow::kMenusFadeOutKey, flow::kSaveDoneKey, flow::kBoxTestKey},
             {}, {-5.0f, -5.0f, 0.5f});

    // The message-box owner builds the box pages after each load, their
    // item texts in its track's data in mode order.
    contentkit::FlowModel boxes;
    boxes.layout = contentkit::FlowLayout::Boot;
    boxes.initTracks[0] = flow::kBootBuildBoxesKey;
    AddModel(c, kBoxOwner, boxes, {flow::kBootBuildBoxesKey},
             {{flow::kBootBuildBoxesKey,
               contentkit::TrackStrings({"OK", "OK", "Yes", "No", "Save", "Do not save", "Watch the vision", "..."})}},
             {-5.0f, -5.0f, 0.5f});
    return {kMenus.object, kBoxOwner.object};
}

void AddBootList(contentkit::ContainerWriter& c, const std::vector<uint32_t>& boxes)
{
    contentkit::FlowModel boot;
    boot.layout = contentkit::FlowLayout::Boot;
    boot.initTracks[0] = flow::kBootWaitProfileKey;
    AddModel(c, kBoot, boot,
             {flow::kBootWaitProfileKey, flow::kBootBranchKey, flow::kBootReadSettingsKey, flow::kBootMoviesKey,
              flow::kBootScriptModeKey},
             {{flow::kBootMoviesKey, contentkit::TrackStrings(kBootMovies)}});
    std::vector<uint32_t> objects = {kBoot.object};
    objects.insert(objects.end(), boxes.begin(), boxes.end());
    AddList(c, flow::kFirstListKey, kBootWorld, kBootObjects, "Boot", objects);
}

void AddMainMenuList(contentkit::ContainerWriter& c, const std::vector<uint32_t>& roomObjects,
                     const std::vector<uint32_t>& menusAndBoxes, uint32_t demoList)
{
    c.AddFile(kTitleSpotKey, contentkit::WriteGao(TitleSpot(), false));
    // Round the hero's feet: once a new game enables it, he is inside.
    AddCheckpointTrigger(c, kCheckpoint, kHeroStart, false, demoList, false);

    // The level table: every content row loads the demo list at its start.
    contentkit::FlowModel menu;
    menu.layout = contentkit::FlowLayout::MainMenu;
    menu.initTracks[0] = flow::kMainMenuInitKey;
    menu.initTracks[1] = flow::kMainMenuBuildPagesKey;
    menu.initTracks[2] = flow::kMainMenuSetupKey;
    menu.initWords[offsetof(flow::MainMenuVars, ul_NewGameTarget149)] = kTitleCheckpointKey;
    menu.initWords[offsetof(flow::MainMenuVars, ul_CameraSpot)] = kTitleSpotKey;
    // The button sequence (held action 10): up, up, down, down, left,
    // right, left, right.
    const int32_t sequence[8] = {12, 12, 14, 14, 15, 13, 15, 13};
    for (int i = 0; i < 8; ++i) menu.initWords[offsetof(flow::MainMenuVars, al_Sequence) + 4 * i] = uint32_t(sequence[i]);
    std::vector<std::string> names(flow::kLevelRows, "Demo room");
    std::vector<contentkit::LevelRow> rows;
    for (int32_t row = 3; row <= 124; ++row) rows.push_back({demoList, -1});
    AddModel(c, kMainMenu, menu,
             {flow::kMainMenuInitKey, flow::kMainMenuBuildPagesKey, flow::kMainMenuSetupKey, flow::kMainMenuMainKey,
              flow::kMainMenuEnterKey, flow::kMainMenuIdleKey, flow::kMainMenuLoadKey, flow::kMainMenuLoadPageKey,
              flow::kMainMenuWatchLoadPageKey, flow::kMainMenuDestroyKey},
             {{flow::kMainMenuInitKey, contentkit::MainMenuLevelData(names, rows)}});

    // The hero's start and per-frame tracks list him with the actor and
    // fight managers, ask the fight manager about its fight and raise the
    // time-rewind manager's stored time, and the camera reads the actor
    // manager's lists: the title holds those managers too, before the
    // camera as in the room.
    std::vector<uint32_t> objects = roomObjects;
    const auto camera = std::find(objects.begin(), objects.end(), kGameCameraKey);
    objects.insert(camera, {contentkit::kActorManagerKey, kFightManagerKey, kRewindManagerKey});
    objects.insert(objects.end(), menusAndBoxes.begin(), menusAndBoxes.end());
    objects.insert(objects.end(), {kMainMenu.object, kTitleSpotKey, kTitleCheckpointKey});
    AddList(c, flow::kMainMenuListKey, kMainMenuWorld, kMainMenuObjects, "Main menu", objects);
}
}  // namespace demo
