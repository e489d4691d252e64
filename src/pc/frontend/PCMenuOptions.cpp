// The sound and game option pages. Both follow the option-page pattern: a
// fresh visit backs the settings up, items change the live settings at once,
// "DefaultSettings" and "Back" ask through a message box whose answer the
// page's OnShow reads when the box closes (the question asked is kept in the
// page's confirmation state), and leaving with Yes saves the current profile.

#include "menu/MNU_Util.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCProfile.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/frontend/PCMenuPages.h"

#include <cstdio>
#include <string>

namespace pcfrontend
{
namespace
{
enum : int32_t
{
    OPTIONS_NONE = 0,
    OPTIONS_DEFAULTS = 1,
    OPTIONS_BACK = 2,
    OPTIONS_SAVE_FAILED = 3,
};

int32_t g_iSoundState = OPTIONS_NONE;
int32_t g_iGameState = OPTIONS_NONE;

GameSettingsMgr& Settings()
{
    return *PC_gpst_GameSettingsMgr;
}

constexpr struct
{
    const char* slider;
    const char* value;
} kVolumeItems[3] = {{"MusicSlider", "MusicVal"}, {"VoicesSlider", "VoicesVal"}, {"EffectsSlider", "EffectsVal"}};

void RefreshSounds()
{
    GameSettingsMgr& s = Settings();
    for (uint32_t n = 0; n < 3; ++n)
    {
        const int32_t v = int32_t(s.GetAudioValue(n) * 100.0f);
        PC_SetSliderValue(kVolumeItems[n].slider, v);
        PC_SetItemText(kVolumeItems[n].value, Percent(v).c_str());
    }
    static constexpr const char* kVirtualization[3] = {"VirtualizationNone", "VirtualizationLight",
                                                       "VirtualizationFull"};
    for (uint32_t i = 0; i < 3; ++i) PC_SetItemChecked(kVirtualization[i], s.GetVirtualization() == i);
    PC_SetItemChecked("3DAudioOn", s.Is3DSound());
    PC_SetItemChecked("3DAudioOff", !s.Is3DSound());
    PC_SetItemChecked("EAXOn", s.IsEAX());
    PC_SetItemChecked("EAXOff", !s.IsEAX());
    PC_SetItemEnabled("EAXOn", s.IsEAXAvailable());
    PC_SetItemEnabled("EAXOff", s.IsEAXAvailable());
}

void RefreshGameOptions()
{
    GameSettingsMgr& s = Settings();
    const int32_t frequency = int32_t(s.GetTutorialFrequency());
    PC_SetSliderValue("FrequencySlider", frequency);
    char key[16];
    std::snprintf(key, sizeof key, "IF_%d", frequency);
    PC_SetItemText("FrequencyVal", LocalTextW("P_GameOptions", key).c_str());
    PC_SetItemChecked("TutorialsOn", s.AreTutorialsOn());
    PC_SetItemChecked("TutorialsOff", !s.AreTutorialsOn());
}

/// What an option page does with its settings on the boxes' answers.
struct OptionActions
{
    void (*pfnDefaults)();  ///< puts and applies the defaults
    void (*pfnRestore)();   ///< back to the backup
    void (*pfnBackup)();    ///< a fresh visit's backup
};

/// Acts on the answer of the question the state asked (Yes to the defaults:
/// defaults and save; Yes to Back: save and leave; No to Back: restore and
/// leave; a fresh visit: backup). False when OnShow stops there; the state
/// is 0 afterwards unless a failed save set it.
bool TakeOptionAnswer(int32_t* state, const OptionActions& actions)
{
    const int32_t asked = *state;
    // Every box this page opened is answered here, the failed save's too:
    // an answer left over would pass for the next asker's.
    const int32_t answer = asked != OPTIONS_NONE ? Menus().TakeMessageBoxAnswer() : PC_ANSWER_NONE;
    if (asked == OPTIONS_DEFAULTS && answer == PC_ANSWER_YES)
    {
        actions.pfnDefaults();
        if (!SaveCurrentProfile(state, OPTIONS_SAVE_FAILED)) return false;
    }
    else if (asked == OPTIONS_BACK && answer == PC_ANSWER_YES)
    {
        if (SaveCurrentProfile(state, OPTIONS_SAVE_FAILED)) *state = OPTIONS_NONE, Menus().CloseTop(0);
        return false;
    }
    else if (asked == OPTIONS_BACK && answer == PC_ANSWER_NO)
    {
        actions.pfnRestore();
        *state = OPTIONS_NONE;
        Menus().CloseTop(0);
        return false;
    }
    else if (asked == OPTIONS_NONE) actions.pfnBackup();
    *state = OPTIONS_NONE;
    return true;
}
}  // namespace

std::u16string Percent(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", value);
    return Latin1(text);
}

float SliderLevel(int32_t value)
{
    if (value == 0) return 0.0f;
    const float level = (float(value) + 0.5f) / 100.0f;
    return level > 1.0f ? 1.0f : level;
}

bool SaveCurrentProfile(int32_t* state, int32_t failedState)
{
    const PCHD_tdst_ProfileEntry* profile = PCHD_GetCurrentProfile();
    if (profile && PCHD_SaveNamedProfile(profile->wc_Name)) return true;
    *state = failedState;
    Menus().ShowMessageBox(PC_BOX_OK, "ProfileSavingFailed", PC_BOX_DEFAULT_OK);
    return false;
}

void ResetOptionPageState()
{
    g_iSoundState = OPTIONS_NONE;
    g_iGameState = OPTIONS_NONE;
    ResetVideoPageState();
    ResetControlsPageState();
}

// ------------------------------------------------------------------ sounds

bool SoundsItemHandler::OnActivate(MNU_CFocusable* item)
{
    GameSettingsMgr& s = Settings();
    for (uint32_t n = 0; n < 3; ++n)
        if (IsNamed(item, kVolumeItems[n].slider))
        {
            s.SetVolume(n, SliderLevel(PC_GetSliderValue(kVolumeItems[n].slider)));
            return RefreshSounds(), true;
        }
    static constexpr const char* kVirtualization[3] = {"VirtualizationNone", "VirtualizationLight",
                                                       "VirtualizationFull"};
    bool handled = true;
    PC_PlayMenuSound(PC_SOUND_ACTIVATE);
    if (IsNamed(item, "Back"))
    {
        if (!s.IsAudioChanged()) return g_iSoundState = OPTIONS_NONE, Menus().CloseTop(0), true;
        g_iSoundState = OPTIONS_BACK;
        return Menus().ShowMessageBox(PC_BOX_YES_NO_CANCEL, "SoundApplyConfirm", PC_BOX_DEFAULT_CANCEL), true;
    }
    if (IsNamed(item, "DefaultSettings"))
    {
        g_iSoundState = OPTIONS_DEFAULTS;
        return Menus().ShowMessageBox(PC_BOX_YES_NO, "SoundDefaultConfirm", PC_BOX_DEFAULT_NO), true;
    }
    if (IsNamed(item, "3DAudioOn") || IsNamed(item, "3DAudioOff")) s.Set3DSound(IsNamed(item, "3DAudioOn"));
    else if (IsNamed(item, "EAXOn") || IsNamed(item, "EAXOff")) s.SetEAX(IsNamed(item, "EAXOn"));
    else
    {
        handled = false;
        for (uint32_t i = 0; i < 3; ++i)
            if (IsNamed(item, kVirtualization[i])) s.SetVirtualization(i), handled = true;
    }
    if (handled) RefreshSounds();
    return handled;
}

bool SoundsPageHandler::OnShow(MNU_CPage*)
{
    const OptionActions actions = {[] { Settings().SetDefaultAudio(), Settings().RestoreAudio(); },
                                   [] { Settings().RestoreAudio(); }, [] { Settings().BackupAudio(); }};
    if (!TakeOptionAnswer(&g_iSoundState, actions)) return false;
    RefreshSounds();
    return false;
}

// ------------------------------------------------------------ game options

bool GameOptionsItemHandler::OnActivate(MNU_CFocusable* item)
{
    GameSettingsMgr& s = Settings();
    if (IsNamed(item, "FrequencySlider"))
    {
        s.SetTutorialFrequency(uint32_t(PC_GetSliderValue("FrequencySlider")));
        return RefreshGameOptions(), true;
    }
    const bool on = IsNamed(item, "TutorialsOn");
    if (!IsNamed(item, "Back") && !IsNamed(item, "DefaultSettings") && !on && !IsNamed(item, "TutorialsOff"))
        return false;
    PC_PlayMenuSound(PC_SOUND_ACTIVATE);
    if (IsNamed(item, "Back"))
    {
        if (!s.IsGameSettingsChanged()) return g_iGameState = OPTIONS_NONE, Menus().CloseTop(0), true;
        g_iGameState = OPTIONS_BACK;
        Menus().ShowMessageBox(PC_BOX_YES_NO_CANCEL, "GameOptionsBackConfrim", PC_BOX_DEFAULT_CANCEL);
    }
    else if (IsNamed(item, "DefaultSettings"))
    {
        g_iGameState = OPTIONS_DEFAULTS;
        Menus().ShowMessageBox(PC_BOX_YES_NO, "GameOptionsDefaultConfirm", PC_BOX_DEFAULT_NO);
    }
    else
    {
        s.SetTutorials(on ? 1 : 0);
        RefreshGameOptions();
    }
    return true;
}

bool GameOptionsPageHandler::OnShow(MNU_CPage* page)
{
    const OptionActions actions = {[] { Settings().SetDefaultGameSettings(), Settings().RestoreGameSettings(); },
                                   [] { Settings().RestoreGameSettings(); }, [] { Settings().BackupGameSettings(); }};
    if (!TakeOptionAnswer(&g_iGameState, actions)) return false;
    // The package's debugging switches are never offered.
    for (const char* text : {"SetupMenu", "Cheats", "Interface", "WorkInProgress"})
    {
        PC_SetItemText(text, u" ");
        for (const char* suffix : {"On", "Off"}) PC_SetItemVisible((std::string(text) + suffix).c_str(), 0);
    }
    MNU_CUtil::InitPageFocus(page);
    RefreshGameOptions();
    return false;
}
}  // namespace pcfrontend
