#pragma once
// The Menus object's variables (content key 0x0e0001f6, model `Menus`):
// word n at byte 4 n. The pause menu's state, the page builder's state and
// the pages and effects the menu scripts made; the save box's words are the
// save flow's. Also the universe words the menus keep: the player's settings
// and the packed settings word that travels in saved games.

#include <cstddef>
#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace flow
{
constexpr uint32_t kMenusKey = 0x0e0001f6u;

struct MenusVars
{
    uint32_t pad_0;
    float f_OpenTime;  ///< AI time the menu opened; -1.0 closed (a close request)
    uint32_t pad_2[5];
    int32_t b_BackdropShown;
    uint32_t pad_8[8];
    int32_t i_BuildPage;  ///< page being built
    uint32_t pad_17[10];
    int32_t i_MoveSound;  ///< sound action of the move sound
    uint32_t pad_28;
    uint32_t ai_SettingsTexts[2];  ///< text bank and first index of the settings pages
    uint32_t pad_31[3];
    int32_t i_BackdropEffect;
    uint32_t pad_35;
    int32_t i_ToggleCount;  ///< togglable items of the page being built
    int32_t i_LastItem;
    uint32_t pad_38;
    float f_PadHoldTime;  ///< AI time the pad-message hold counts from
    uint32_t pad_40[4];
    uint32_t ao_Hidden[5];  ///< objects hidden while the menu shows
    uint32_t pad_49[2];
    int32_t b_SavePossible;  ///< save status 5, read every frame
    uint32_t pad_52[7];
    int32_t i_NarrationLine;  ///< instance of the narration voice line
    float f_HintSeconds;      ///< seconds the opening hint stays; -1.0 after
    uint32_t pad_61[17];
    int32_t b_OpenedByScript;
    int32_t i_LastLabel;
    MATH_tdst_Vector v_LabelSize;
    uint32_t pad_83[4];
    int32_t i_FadeEffect;  ///< backdrop fade (type 23; float 23005 the fade)
    uint32_t pad_88[5];
    int32_t i_StringIndex;  ///< next line of the owner's text object
    uint32_t pad_94;
    int32_t i_MusicSliderSound;
    int32_t i_SliderSound;  ///< the slider test sound
    uint32_t pad_97;
    int32_t i_SaveStep;  ///< the save flow's step; 0 none runs
    uint32_t pad_99[11];
    int32_t i_BackSound;  ///< sound action of the back sound
    int32_t i_SoundPage;
    uint32_t pad_112[4];
    int32_t b_PadRequest;
    int32_t b_EventPlayerPaused;  ///< the menu paused the event-track player
    uint32_t ai_MenuTexts[2];  ///< text bank and first index of the pause menu
    uint32_t pad_120[9];
    float f_PadRequestTime;
    uint32_t pad_130[8];
    int32_t i_ScriptedPage;  ///< page of the scripted opening
    uint32_t pad_139;
    int32_t ai_Toggles[10];
    uint32_t pad_150;
    int32_t b_PadPermission;
    uint32_t pad_152[19];
    int32_t ai_Triggers[12];  ///< the menu's input triggers (MenuTrigger order)
    uint32_t pad_183[7];
    float f_Spacing;
    int32_t b_MenuOn;
    int32_t i_PauseIgnore;     ///< frames the pause button is ignored
    float f_SavedTimeScale;    ///< AI time scale while the menu is on
    int32_t i_PausePage;       ///< first page of the pause menu
    uint32_t pad_195;
    int32_t ai_SliderEffects[3];  ///< music, voice, effects
    uint32_t pad_199[7];
    int32_t i_SaveValue;
    int32_t i_SaveBox;  ///< 1 while a save message box runs
    float af_Position[3];
    int32_t i_TextFlags;
    int32_t b_PadHold;
    int32_t b_RefreshTutorials;
    uint32_t pad_214[2];
};
static_assert(offsetof(MenusVars, f_OpenTime) == 1 * 4);
static_assert(offsetof(MenusVars, b_BackdropShown) == 7 * 4);
static_assert(offsetof(MenusVars, i_BuildPage) == 16 * 4);
static_assert(offsetof(MenusVars, i_MoveSound) == 27 * 4);
static_assert(offsetof(MenusVars, ai_SettingsTexts) == 29 * 4);
static_assert(offsetof(MenusVars, i_BackdropEffect) == 34 * 4);
static_assert(offsetof(MenusVars, i_ToggleCount) == 36 * 4);
static_assert(offsetof(MenusVars, f_PadHoldTime) == 39 * 4);
static_assert(offsetof(MenusVars, ao_Hidden) == 44 * 4);
static_assert(offsetof(MenusVars, b_SavePossible) == 51 * 4);
static_assert(offsetof(MenusVars, i_NarrationLine) == 59 * 4);
static_assert(offsetof(MenusVars, f_HintSeconds) == 60 * 4);
static_assert(offsetof(MenusVars, b_OpenedByScript) == 78 * 4);
static_assert(offsetof(MenusVars, v_LabelSize) == 80 * 4);
static_assert(offsetof(MenusVars, i_FadeEffect) == 87 * 4);
static_assert(offsetof(MenusVars, i_StringIndex) == 93 * 4);
static_assert(offsetof(MenusVars, i_SliderSound) == 96 * 4);
static_assert(offsetof(MenusVars, i_SaveStep) == 98 * 4);
static_assert(offsetof(MenusVars, i_BackSound) == 110 * 4);
static_assert(offsetof(MenusVars, b_PadRequest) == 116 * 4);
static_assert(offsetof(MenusVars, b_EventPlayerPaused) == 117 * 4);
static_assert(offsetof(MenusVars, ai_MenuTexts) == 118 * 4);
static_assert(offsetof(MenusVars, f_PadRequestTime) == 129 * 4);
static_assert(offsetof(MenusVars, i_ScriptedPage) == 138 * 4);
static_assert(offsetof(MenusVars, ai_Toggles) == 140 * 4);
static_assert(offsetof(MenusVars, b_PadPermission) == 151 * 4);
static_assert(offsetof(MenusVars, ai_Triggers) == 171 * 4);
static_assert(offsetof(MenusVars, f_Spacing) == 190 * 4);
static_assert(offsetof(MenusVars, b_MenuOn) == 191 * 4);
static_assert(offsetof(MenusVars, i_PauseIgnore) == 192 * 4);
static_assert(offsetof(MenusVars, f_SavedTimeScale) == 193 * 4);
static_assert(offsetof(MenusVars, i_PausePage) == 194 * 4);
static_assert(offsetof(MenusVars, ai_SliderEffects) == 196 * 4);
static_assert(offsetof(MenusVars, i_SaveValue) == 206 * 4);
static_assert(offsetof(MenusVars, i_SaveBox) == 207 * 4);
static_assert(offsetof(MenusVars, af_Position) == 208 * 4);
static_assert(offsetof(MenusVars, b_PadHold) == 212 * 4);
static_assert(offsetof(MenusVars, b_RefreshTutorials) == 213 * 4);
static_assert(sizeof(MenusVars) == 216 * 4);

/// The menu's input triggers of pad 0, in their order in the variables:
/// presses of actions 0, 3, 12, 14, 15, 13, 9 and 1 and the movement
/// stick's directions 0 to 3 (up, down, left, right).
enum MenuTrigger : int32_t
{
    kTriggerConfirm,
    kTriggerPress3,
    kTriggerUpPress,
    kTriggerUpStick,
    kTriggerDownPress,
    kTriggerDownStick,
    kTriggerLeftPress,
    kTriggerLeftStick,
    kTriggerRightPress,
    kTriggerRightStick,
    kTriggerPause,
    kTriggerBack,
    kTriggerCount,
};

/// The Menus object's variables, null without them.
MenusVars* MenusOf(OBJ_tdst_GameObject* menus);

/// Universe words the menus keep (word numbers of the global instance's
/// buffer).
namespace menuword
{
constexpr uint32_t ul_SaveExtra = 2, b_NavInverted = 4, b_DebugOption = 38, b_ReturnToMenu = 39, b_HudEnabled = 47,
                   b_Tutorials = 48, ai_NarrationCount = 49, b_DebugKeys = 54, i_NarrationAct = 58,
                   b_FreeLookInverted = 61, ul_Settings = 63, i_CameraInsertFrequency = 71;
}

/// Fields of the settings word.
namespace settings
{
constexpr uint32_t kCameraMask = 0x3u, kFreeLookBit = 1u << 2, kNavBit = 1u << 3, kLanguageShift = 4,
                   kLanguageMask = 0xF0u, kPadBit = 1u << 8, kTutorialsOffBit = 1u << 9, kExtraMask = 0xF000u;
/// Shift of the volume level of category 0 (music), 1 (voice), 2 (effects).
constexpr uint32_t VolumeShift(int32_t category)
{
    return category == 0 ? 24u : category == 1 ? 20u : 16u;
}
/// Levels 0..9 of the sliders as category volumes (dB) and back.
float LevelToVolume(int32_t level);
int32_t VolumeToLevel(float decibels);
}  // namespace settings
}  // namespace flow
