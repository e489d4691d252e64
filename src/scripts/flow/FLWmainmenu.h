#pragma once
// The scripts that frame the game outside play: the boot (first world list:
// profile wait, settings of a saved game, message-box pages, boot movies,
// then the main menu), the main menu (its pages, the level table, the front
// end's messages, loading a saved game) and the credits roll. Their variable
// buffers are pinned below; the movie names, level names and item texts are
// the local data of their tracks (strings one after the other, each ended
// by a zero byte).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- boot
int Boot_trk_WaitProfile();
int Boot_trk_Branch();
int Boot_trk_ReadSettings();
int Boot_trk_ScriptMode();
int Boot_trk_Movies();
int Boot_trk_BuildBoxes();
int Boot_trk_EnablePadMessages();
/// Applies the universe's ul_Settings as they stand: category volumes,
/// axis inversions, camera insert frequency, pad option, tutorials, text
/// language (a language beyond the count is traced and kept).
void Boot_fnv_ApplySettings(OBJ_tdst_GameObject* object);

// ---------------------------------------------------------------- credits
int Credits_trk_Init();
int Credits_trk_Setup();
int Credits_trk_Roll();
int Credits_trk_Step();

// ---------------------------------------------------------------- main menu
int MainMenu_trk_Setup();
int MainMenu_trk_BuildPages();
int MainMenu_trk_Init();
int MainMenu_trk_Main();
int MainMenu_trk_Enter();
int MainMenu_trk_Idle();
int MainMenu_trk_LoadPage();
int MainMenu_trk_Load();
int MainMenu_trk_WatchLoadPage();
int MainMenu_trk_Destroy();
/// Builds the level-select pages of the owner: one "LoadGame" page per 30
/// entries, two columns of 15; out := the first page (-1 without the menu
/// engine or entries).
void Menus_fn_BuildLoadMapPages(OBJ_tdst_GameObject* owner, int32_t* out, int32_t count, const char* title,
                                int32_t firstString, float y, float spacing);
/// An item and its label with an empty text; the item is kept in word 439 +
/// entry of the owner; out := the label.
void Menus_fn_CreateLoadMapEntry(OBJ_tdst_GameObject* owner, int32_t* outLabel, int32_t entry);
void MainMenu_fnv_CheckButtonSequence(OBJ_tdst_GameObject* object);

namespace flow
{
/// Content keys of the boot, credits and main-menu tracks.
constexpr uint32_t kBootWaitProfileKey = 0x0b015cecu, kBootBranchKey = 0x0b018dddu,
                   kBootReadSettingsKey = 0x0b015cefu, kBootScriptModeKey = 0xb2001d18u,
                   kBootMoviesKey = 0x0b015cf0u, kBootBuildBoxesKey = 0x0b015ce1u,
                   kBootPadMessagesKey = 0x0b015ce2u;
constexpr uint32_t kCreditsInitKey = 0x0b00a855u, kCreditsSetupKey = 0x0b00a856u, kCreditsRollKey = 0x0b00a865u,
                   kCreditsStepKey = 0x0b00a863u;
constexpr uint32_t kMainMenuSetupKey = 0x0b0044dcu, kMainMenuBuildPagesKey = 0x0b0044dau,
                   kMainMenuInitKey = 0x0b0044d9u, kMainMenuMainKey = 0x0b0044d6u, kMainMenuEnterKey = 0x0b004509u,
                   kMainMenuIdleKey = 0x0b0044e2u, kMainMenuLoadPageKey = 0x0b004f85u,
                   kMainMenuLoadKey = 0x0b004f87u, kMainMenuWatchLoadPageKey = 0x0b00b398u,
                   kMainMenuDestroyKey = 0x0b0044dbu;
/// The credits world list and its text bank; the main-menu text bank.
constexpr uint32_t kCreditsListKey = 0x0b00a848u, kCreditsBankKey = 0x0b00a85fu, kMainMenuBankKey = 0x0b0041d2u;
/// Rows of the main menu's level table; level-select entries per page.
constexpr int32_t kLevelRows = 126, kLevelsPerPage = 30;

/// The Boot object's variables: word 12 the movie step.
struct BootVars
{
    uint32_t pad_0[12];
    int32_t i_MovieStep;  ///< 0 start, then 1, 5, 6 (2), 3, 4
};
static_assert(offsetof(BootVars, i_MovieStep) == 12 * 4);
static_assert(sizeof(BootVars) == 13 * 4);

/// The Credits object's variables.
struct CreditsVars
{
    float f_StepStart;     ///< AI time the current step began; negative before the first
    int32_t i_Lines;       ///< steps done (line count)
    int32_t b_EndRequest;  ///< a button asked the roll to end
    uint32_t ul_TextKey;   ///< the credits bank reference: key, index
    uint32_t ul_TextIndex;
};
static_assert(offsetof(CreditsVars, b_EndRequest) == 2 * 4);
static_assert(offsetof(CreditsVars, ul_TextIndex) == 4 * 4);
static_assert(sizeof(CreditsVars) == 5 * 4);

/// The MainMenu object's variables; the four per-level arrays keep their AI
/// dimension word just before their first entry.
struct MainMenuVars
{
    int32_t i_UnlockedPage;  ///< -1: not built (the extras lack bit 0x1000)
    uint32_t pad_1[3];
    int32_t i_MainPage;
    int32_t i_LoadItem;  ///< the load page's item (the argument of its slot moves)
    float f_EnterStart;  ///< real time the entry wait began; -1 none
    int32_t i_BonusPage;
    int32_t i_CinematicStep;  ///< 0 none; 1, 2 the cinematic start's steps after its waits
    int32_t i_Cinematic;
    int32_t l_NamesDim;
    uint32_t aul_Names[kLevelRows];  ///< string values into the init track's data
    float f_SequenceTime;  ///< AI time of the button sequence's last step
    uint32_t pad_138[2];
    int32_t al_Sequence[8];
    int32_t i_SequenceCount;
    uint32_t ul_NewGameTarget149;
    uint32_t ul_CameraSpot;  ///< object whose place the camera takes in the main menu
    float f_LastInput;
    uint32_t pad_152[2];
    int32_t i_FirstLevelPage;
    int32_t l_SpawnDim;
    int32_t al_Spawn[kLevelRows];
    uint32_t pad_282;
    int32_t i_LoadPage;
    int32_t i_LoadLabel;
    uint32_t pad_285;
    int32_t i_SelectedSlot;
    uint32_t pad_287[14];
    int32_t i_MoviePage;
    int32_t l_ListDim;
    uint32_t aul_List[kLevelRows];
    int32_t i_Effect;
    int32_t b_Input;
    uint32_t pad_431[2];
    uint32_t ul_TextKey;
    uint32_t ul_TextIndex;
    uint32_t ul_NewGameTarget435;
    uint32_t pad_436[2];
    int32_t l_LevelItemDim;
    int32_t al_LevelItem[kLevelRows];
    uint32_t pad_565;
    int32_t i_TitlePage;
};
static_assert(offsetof(MainMenuVars, i_MainPage) == 4 * 4);
static_assert(offsetof(MainMenuVars, i_BonusPage) == 7 * 4);
static_assert(offsetof(MainMenuVars, i_LoadItem) == 5 * 4);
static_assert(offsetof(MainMenuVars, f_EnterStart) == 6 * 4);
static_assert(offsetof(MainMenuVars, i_CinematicStep) == 8 * 4);
static_assert(offsetof(MainMenuVars, i_Cinematic) == 9 * 4);
static_assert(offsetof(MainMenuVars, l_NamesDim) == 10 * 4);
static_assert(offsetof(MainMenuVars, f_SequenceTime) == 137 * 4);
static_assert(offsetof(MainMenuVars, al_Sequence) == 140 * 4);
static_assert(offsetof(MainMenuVars, i_SequenceCount) == 148 * 4);
static_assert(offsetof(MainMenuVars, ul_NewGameTarget149) == 149 * 4);
static_assert(offsetof(MainMenuVars, ul_CameraSpot) == 150 * 4);
static_assert(offsetof(MainMenuVars, f_LastInput) == 151 * 4);
static_assert(offsetof(MainMenuVars, i_FirstLevelPage) == 154 * 4);
static_assert(offsetof(MainMenuVars, al_Spawn) == 156 * 4);
static_assert(offsetof(MainMenuVars, i_LoadPage) == 283 * 4);
static_assert(offsetof(MainMenuVars, i_LoadLabel) == 284 * 4);
static_assert(offsetof(MainMenuVars, i_SelectedSlot) == 286 * 4);
static_assert(offsetof(MainMenuVars, i_MoviePage) == 301 * 4);
static_assert(offsetof(MainMenuVars, aul_List) == 303 * 4);
static_assert(offsetof(MainMenuVars, i_Effect) == 429 * 4);
static_assert(offsetof(MainMenuVars, b_Input) == 430 * 4);
static_assert(offsetof(MainMenuVars, ul_TextKey) == 433 * 4);
static_assert(offsetof(MainMenuVars, ul_NewGameTarget435) == 435 * 4);
static_assert(offsetof(MainMenuVars, al_LevelItem) == 439 * 4);
static_assert(offsetof(MainMenuVars, i_TitlePage) == 566 * 4);
static_assert(sizeof(MainMenuVars) == 567 * 4);

BootVars* BootOf(OBJ_tdst_GameObject* object);
CreditsVars* CreditsOf(OBJ_tdst_GameObject* object);
MainMenuVars* MainMenuOf(OBJ_tdst_GameObject* object);

/// An item of the in-game menu engine whose label shows the string, or
/// text index of the bank (a reference element); null without the engine.
class ScriptMenuItem* NewTextItem(OBJ_tdst_GameObject* owner, const char* text);
class ScriptMenuItem* NewRefItem(OBJ_tdst_GameObject* owner, uint32_t bank, uint32_t index);

/// The strings of a track's local data (empty when the track or its data
/// is missing).
std::vector<std::string_view> TrackStrings(uint32_t trackKey);
}  // namespace flow
