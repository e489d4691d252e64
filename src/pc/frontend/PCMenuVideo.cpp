// The video option pages. Unlike the other option pages they edit a working
// copy of the video settings and apply it only when the player leaves with
// Yes or takes the defaults; gamma alone is applied at once. A change that
// resets the display device is followed by a timed validation question whose
// expiry (or No) brings the previous settings back.

#include "menu/MNU_Util.h"
#include "pc/GameSettingsMgr.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/frontend/PCMenuPages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace pcfrontend
{
namespace
{
// Names the box the page is waiting for. It is set before the box opens and read by TakeAnswer on
// the next OnShow; the two validation states follow settings that have already been applied.
enum : int32_t
{
    VIDEO_NONE = 0,
    VIDEO_DEFAULTS = 2,
    VIDEO_DEFAULTS_VALIDATION = 3,
    VIDEO_BACK = 5,
    VIDEO_BACK_VALIDATION = 6,
    VIDEO_SAVE_FAILED = 7,
};
enum : int32_t
{
    // No tab chosen yet, so the next OnShow picks the effects tab.
    TAB_NONE = 0,
    TAB_BASIC = 1,
    TAB_EFFECTS = 2,
};
// Switches of the video record.
enum : uint32_t
{
    SW_PINCH = 0,
    SW_SMART_BLUR = 1,
    SW_COLOUR_DIFFUSION = 2,
    SW_MOTION_SMOOTHING = 3,
    SW_MOTION_BLUR = 4,
    SW_LIGHTMAPS = 5,
    SW_HALO = 6,
    SW_WATER = 7,
    SW_FOG = 8,
    SW_VSYNC = 9,
    SW_TEXTURE_QUALITY = 10,
};
// Options of the video record.
enum : uint32_t
{
    OPT_FILTERING = 0,
    OPT_EFFECTS = 1,
    OPT_SHADOWS = 3,
};
constexpr size_t kMaxModes = 64;
constexpr uint32_t kCapsFog = 0x8000, kCapsGamma = 0x01000000;

struct Mode
{
    uint32_t width, height, depth;
    // Compares width first, then height, then depth, which puts 800x600 before 1024x768 on the
    // resolution slider.
    bool operator<(const Mode& o) const
    {
        return std::tie(width, height, depth) < std::tie(o.width, o.height, o.depth);
    }
};

// g_Working takes the player's edits. g_Backup holds the settings to return to; Back compares the
// two to see whether anything changed, so they must be made equal whenever settings are taken
// over.
PC_tdst_VideoSettings g_Working{}, g_Backup{};
int32_t g_iState = VIDEO_NONE;
int32_t g_iTab = TAB_NONE;
std::vector<Mode> g_Modes;
// Index into g_Modes and position of the resolution slider, -1 when the working resolution is not
// in the list.
int32_t g_iSelectedMode = -1;

GameSettingsMgr& Settings()
{
    return *PC_gpst_GameSettingsMgr;
}

// Builds item names: "Item", 2 and "_Label" give "Item2_Label".
std::string Name(const char* prefix, int32_t row, const char* suffix)
{
    return prefix + std::to_string(row) + suffix;
}

/// Row texts of a tab: the label key and three choice keys ("" blank and hidden).
struct RowTexts
{
    const char* label;
    const char* choices[3];
};

// The basic tab has three rows; the empty fourth blanks the label and hides the choices the
// effects tab shows there.
constexpr RowTexts kBasicRows[4] = {{"Filtering", {"Filtering1", "Filtering2", "Filtering3"}},
                                    {"VSync", {"VSync1", "VSync2", ""}},
                                    {"TextureQuality", {"TextureQuality1", "TextureQuality2", ""}},
                                    {"", {"", "", ""}}};
constexpr RowTexts kEffectsRows[4] = {{"SpecialFX", {"SpecialFX1", "SpecialFX2", "SpecialFX3"}},
                                      {"Shadow", {"Shadow1", "Shadow2", "Shadow3"}},
                                      {"Water", {"Water1", "Water2", ""}},
                                      {"Fog", {"Fog1", "Fog2", ""}}};

std::u16string VideoText(const char* key)
{
    // An empty key gives one blank instead of a text lookup.
    return *key ? LocalTextW("P_VideoMenu", key) : u" ";
}

// Swaps the row texts and hides choices without a key. It does not set checks or enabled states,
// so Refresh must follow, as it does in both callers.
void SetTab(int32_t tab)
{
    if (tab == g_iTab) return;
    g_iTab = tab;
    const RowTexts* rows = tab == TAB_BASIC ? kBasicRows : kEffectsRows;
    for (int32_t r = 1; r <= 4; ++r)
    {
        PC_SetItemText(Name("Item", r, "_Label").c_str(), VideoText(rows[r - 1].label).c_str());
        for (int32_t c = 1; c <= 3; ++c)
        {
            const std::string item = Name("Item", r, "_Choice") + std::to_string(c);
            const char* key = rows[r - 1].choices[c - 1];
            PC_SetItemLabel(item.c_str(), VideoText(key).c_str());
            PC_SetItemVisible(item.c_str(), *key != '\0');
        }
    }
    PC_SetItemVisible("ShmueButton2", tab == TAB_BASIC);
    PC_SetItemVisible("ShmueButton", tab != TAB_BASIC);
}

/// Checks row r's choices for the level (2, 1, 0 from choice 1) or on/off.
void CheckLevel(int32_t row, uint32_t level)
{
    // Choice 1 is the highest level: level 2 checks choice 1 and level 0 checks choice 3. A level
    // above 2 checks none.
    for (int32_t c = 1; c <= 3; ++c)
        PC_SetItemChecked((Name("Item", row, "_Choice") + std::to_string(c)).c_str(), level == uint32_t(3 - c));
}

// Choice 1 stands for on and choice 2 for off; any value but 0 counts as on. Both are greyed out
// together when the option is not enabled.
void CheckSwitch(int32_t row, uint32_t on, bool enabled)
{
    for (int32_t c = 1; c <= 2; ++c)
    {
        const std::string item = Name("Item", row, "_Choice") + std::to_string(c);
        PC_SetItemChecked(item.c_str(), (on != 0) == (c == 1));
        PC_SetItemEnabled(item.c_str(), enabled);
    }
}

// Reads the display modes anew, sorts them and finds the working resolution among them. Earlier
// indexes into g_Modes may no longer fit afterwards.
void RebuildModes()
{
    const GameSettingsMgr& s = Settings();
    g_Modes.clear();
    PC_tdst_DisplayMode mode;
    // The limit counts modes kept, so a mode that can't be read does not use up a place.
    for (uint32_t i = 0; i < s.GetDisplayModeCount(1) && g_Modes.size() < kMaxModes; ++i)
        if (s.GetDisplayMode(i, 1, &mode)) g_Modes.push_back({mode.ul_Width, mode.ul_Height, 32});
    std::sort(g_Modes.begin(), g_Modes.end());
    // Must follow the sort, as the selection is an index into the sorted list. The depth has to
    // match too, and listed modes all have 32, so a working depth of 16 selects none.
    g_iSelectedMode = -1;
    for (size_t i = 0; i < g_Modes.size(); ++i)
        if (g_Modes[i].width == g_Working.ul_Width && g_Modes[i].height == g_Working.ul_Height &&
            g_Modes[i].depth == g_Working.ul_Depth)
            g_iSelectedMode = int32_t(i);
}

void RefreshModes()
{
    RebuildModes();
    // A resolution outside the list is kept in g_Working and shown as not set.
    if (g_iSelectedMode < 0) PC_SetItemText("ResolutionVal", LocalTextW("P_VideoMenu", "NotSet").c_str());
    else
    {
        const Mode& m = g_Modes[size_t(g_iSelectedMode)];
        char text[48];
        std::snprintf(text, sizeof text, "%ux%ux%u", m.width, m.height, m.depth);
        PC_SetItemText("ResolutionVal", Latin1(text).c_str());
    }
    // The upper end is at least 1, so the range is never empty: five modes give 0 to 4, one mode
    // or none gives 0 to 1. ChooseMode ignores a position without a mode.
    PC_SetSliderRange("ResolutionSlider", 0, std::max(int32_t(g_Modes.size()) - 1, 1));
    PC_SetSliderValue("ResolutionSlider", std::max(g_iSelectedMode, 0));
}

// Brings the page's items in line with g_Working and the current tab. It changes no setting, so it
// can be called after every edit.
void Refresh()
{
    const GameSettingsMgr& s = Settings();
    const PC_tdst_VideoSettings& w = g_Working;
    PC_SetItemVisible("Advanced", 0);
    if (g_iTab == TAB_BASIC)
    {
        CheckLevel(1, w.aul_Options[OPT_FILTERING]);
        CheckSwitch(2, w.aul_Switches[SW_VSYNC], s.IsVideoOptionSupported(SW_VSYNC));
        CheckSwitch(3, w.aul_Switches[SW_TEXTURE_QUALITY], true);
    }
    else
    {
        CheckLevel(1, w.aul_Options[OPT_EFFECTS]);
        CheckLevel(2, w.aul_Options[OPT_SHADOWS]);
        // The rows are shared by the tabs, and on the basic tab this one is VSync, which may have
        // disabled its choices.
        for (int32_t c = 1; c <= 3; ++c) PC_SetItemEnabled(("Item2_Choice" + std::to_string(c)).c_str(), 1);
        CheckSwitch(3, w.aul_Switches[SW_WATER], s.IsVideoOptionSupported(SW_WATER));
        CheckSwitch(4, w.aul_Switches[SW_FOG], (s.GetCapabilities() & kCapsFog) != 0);
    }
    // The button of the tab on show is disabled, leaving only the other one to press.
    PC_SetItemEnabled("Basic", g_iTab == TAB_EFFECTS);
    PC_SetItemEnabled("Effects", g_iTab == TAB_BASIC);
    // Sets the slider only when it differs, so a slider the player has just moved is not written
    // again.
    if (PC_GetSliderValue("GammaSlider") != int32_t(w.ul_Gamma)) PC_SetSliderValue("GammaSlider", int32_t(w.ul_Gamma));
    char gamma[32];
    // Gamma is kept in hundredths: 85 is shown as 0.85.
    std::snprintf(gamma, sizeof gamma, "%.2f", double(w.ul_Gamma) / 100.0);
    PC_SetItemText("GammaVal", Latin1(gamma).c_str());
    PC_SetItemEnabled("GammaSlider", (s.GetCapabilities() & kCapsGamma) != 0);
    RefreshModes();
}

void ChooseMode(int32_t index)
{
    // The list is rebuilt before the index is used, so the bounds check applies to the modes
    // available now.
    RebuildModes();
    if (index < 0 || size_t(index) >= g_Modes.size()) return;
    const Mode& m = g_Modes[size_t(index)];
    g_iSelectedMode = index;
    g_Working.ul_Width = m.width;
    g_Working.ul_Height = m.height;
    g_Working.ul_Depth = m.depth;
    g_Working.ul_FullScreen = 1;
    if (m.depth == 16) g_Working.aul_Switches[SW_COLOUR_DIFFUSION] = 0;
    else if (g_Working.aul_Options[OPT_EFFECTS] == 2)
        g_Working.aul_Switches[SW_COLOUR_DIFFUSION] = Settings().IsVideoOptionSupported(SW_COLOUR_DIFFUSION, m.depth);
}

/// The effects tab's first row: a level and the switches it sets.
void ChooseEffectsLevel(uint32_t level)
{
    // One line per level, in the order of kIndexes. Level 1, for example, turns on all but motion
    // blur and halo. The level indexes this table, so it must be 0 to 2.
    static constexpr uint32_t kSwitches[3][6] = {
        // pinch, smart blur, motion smoothing, motion blur, lightmaps, halo
        {0, 1, 0, 0, 0, 0},
        {1, 1, 1, 0, 1, 0},
        {1, 1, 1, 1, 1, 1},
    };
    static constexpr uint32_t kIndexes[6] = {SW_PINCH, SW_SMART_BLUR, SW_MOTION_SMOOTHING, SW_MOTION_BLUR, SW_LIGHTMAPS,
                                             SW_HALO};
    g_Working.aul_Options[OPT_EFFECTS] = level;
    for (int i = 0; i < 6; ++i) g_Working.aul_Switches[kIndexes[i]] = kSwitches[level][i];
    // Colour diffusion is kept out of the table because the highest level turns it on only where
    // it is supported.
    g_Working.aul_Switches[SW_COLOUR_DIFFUSION] = level == 2 && Settings().IsVideoOptionSupported(SW_COLOUR_DIFFUSION);
}

/// A choice item of row r, column c; false for other items.
bool ChooseItem(MNU_CFocusable* item)
{
    int32_t r = 0, c = 0;
    // "Item2_Choice1" gives row 2 and choice 1. The bounds keep level within 0 to 2, which
    // ChooseEffectsLevel relies on.
    if (std::sscanf(item->GetName(), "Item%d_Choice%d", &r, &c) != 2 || r < 1 || r > 4 || c < 1 || c > 3) return false;
    PC_tdst_VideoSettings& w = g_Working;
    const bool basic = g_iTab == TAB_BASIC;
    // Choice 1 is level 2 or on, choice 2 is level 1 or off, choice 3 is level 0. Two-way rows
    // ignore choice 3.
    const uint32_t level = uint32_t(3 - c), on = c == 1 ? 1 : 0;
    if (r == 1 && basic) w.aul_Options[OPT_FILTERING] = level;
    else if (r == 1) ChooseEffectsLevel(level);
    else if (r == 2 && basic && c < 3) w.aul_Switches[SW_VSYNC] = on;
    else if (r == 2 && !basic) w.aul_Options[OPT_SHADOWS] = level;
    else if (r == 3 && c < 3) w.aul_Switches[basic ? SW_TEXTURE_QUALITY : SW_WATER] = on;
    else if (r == 4 && c < 3 && !basic) w.aul_Switches[SW_FOG] = on;
    return true;
}

// Forgets the tab and the question before closing, so the next visit starts on the effects tab
// with a fresh copy of the settings.
void Leave()
{
    g_iTab = TAB_NONE;
    g_iState = VIDEO_NONE;
    Menus().CloseTop(0);
}

void Validate(int32_t state)
{
    // The settings are already applied at this point; the state tells TakeAnswer which of the two
    // ways to go on when the box closes.
    g_iState = state;
    Menus().ShowMessageBox(PC_BOX_TIMED, "VideoApplyValidation", PC_BOX_DEFAULT_NO);
}

/// Acts on a closed box; false when OnShow stops there.
bool TakeAnswer(bool* freshCopy)
{
    GameSettingsMgr& s = Settings();
    // Taken before anything else, since Validate and a failed save can give g_iState a new value.
    const int32_t state = g_iState;
    // Every box this page opened is answered here, the failed save's too.
    const bool asked = state != VIDEO_NONE;
    const int32_t answer = asked ? Menus().TakeMessageBoxAnswer() : PC_ANSWER_NONE;
    *freshCopy = state == VIDEO_NONE;
    switch (state)
    {
    case VIDEO_DEFAULTS:
        *freshCopy = true;
        // The defaults are applied directly and not through g_Working, so OnShow has to copy the
        // manager's settings again afterwards.
        if (answer != PC_ANSWER_YES) return true;
        {
            PC_tdst_VideoSettings defaults{};
            s.SetDefaultVideo(&defaults);
            // A true result means the display was reset, so the player has to confirm the picture
            // before the profile is saved.
            if (s.ApplyVideoSettings(&defaults)) return Validate(VIDEO_DEFAULTS_VALIDATION), false;
        }
        return SaveCurrentProfile(&g_iState, VIDEO_SAVE_FAILED);
    case VIDEO_DEFAULTS_VALIDATION:
        // Anything but a Yes, running out of time included, puts the previous settings back.
        if (answer != PC_ANSWER_YES) s.ApplyVideoSettings(&g_Backup);
        g_Working = answer == PC_ANSWER_YES ? s.GetVideoSettings() : g_Backup;
        // Both copies now equal the settings in force, so Back won't ask about changes.
        g_Backup = g_Working;
        if (!SaveCurrentProfile(&g_iState, VIDEO_SAVE_FAILED)) return false;
        *freshCopy = answer == PC_ANSWER_NO;
        return true;
    case VIDEO_BACK:
        if (answer == PC_ANSWER_YES)
        {
            // g_Backup is left alone here: if the validation question is not answered with Yes, it
            // is what gets restored.
            const bool changed = s.ApplyVideoSettings(&g_Working);
            g_Working = s.GetVideoSettings();
            if (changed) return Validate(VIDEO_BACK_VALIDATION), false;
            // The page closes only after the profile is saved. On failure it stays, and the failed
            // save's box comes back through this function.
            if (SaveCurrentProfile(&g_iState, VIDEO_SAVE_FAILED)) Leave();
            return false;
        }
        // Gamma was already applied while the slider moved and must be put back; the other edits
        // were never applied and are simply dropped.
        if (answer == PC_ANSWER_NO) return s.PreviewGamma(g_Backup.ul_Gamma), Leave(), false;
        // Cancel returns to the page with freshCopy false, so the player's edits are kept.
        return true;
    case VIDEO_BACK_VALIDATION:
        if (answer != PC_ANSWER_YES) s.ApplyVideoSettings(&g_Backup);
        // After the question the page closes with either the new or the restored settings, and the
        // profile is saved in both cases.
        if (SaveCurrentProfile(&g_iState, VIDEO_SAVE_FAILED)) Leave();
        return false;
    // Nothing was asked, or a failed save was reported: OnShow carries on, and only the first case
    // takes a fresh copy.
    default: return true;
    }
}
}  // namespace

// The two settings copies can stay: with no question open, the next OnShow overwrites them.
void ResetVideoPageState()
{
    g_iState = VIDEO_NONE;
    g_iTab = TAB_NONE;
    g_Modes.clear();
    g_iSelectedMode = -1;
}

bool VideoItemHandler::OnActivate(MNU_CFocusable* item)
{
    if (IsNamed(item, "ResolutionSlider")) ChooseMode(PC_GetSliderValue("ResolutionSlider"));
    else if (IsNamed(item, "GammaSlider"))
    {
        // The slider value is held to 0 to 100 before it is made unsigned.
        g_Working.ul_Gamma = uint32_t(std::clamp(PC_GetSliderValue("GammaSlider"), 0, 100));
        Settings().PreviewGamma(g_Working.ul_Gamma);
    }
    else
    {
        // Checked before the sound, so that unknown items stay silent and unhandled.
        const bool known = IsNamed(item, "Back") || IsNamed(item, "DefaultSettings") || IsNamed(item, "Basic") ||
                           IsNamed(item, "Effects") || std::strncmp(item->GetName(), "Item", 4) == 0;
        if (!known) return false;
        PC_PlayMenuSound(PC_SOUND_ACTIVATE);
        if (IsNamed(item, "Back"))
        {
            // A bytewise comparison of the whole record. If nothing differs the page closes
            // without asking or applying anything.
            if (std::memcmp(&g_Working, &g_Backup, sizeof g_Working) == 0) return Leave(), true;
            g_iState = VIDEO_BACK;
            return Menus().ShowMessageBox(PC_BOX_YES_NO_CANCEL, "VideoBackConfrim", PC_BOX_DEFAULT_CANCEL), true;
        }
        if (IsNamed(item, "DefaultSettings"))
        {
            g_iState = VIDEO_DEFAULTS;
            return Menus().ShowMessageBox(PC_BOX_YES_NO, "VideoDefaultConfirm", PC_BOX_DEFAULT_NO), true;
        }
        if (IsNamed(item, "Basic") || IsNamed(item, "Effects")) SetTab(IsNamed(item, "Basic") ? TAB_BASIC : TAB_EFFECTS);
        else if (!ChooseItem(item)) return false;
    }
    // Shows what the edit led to, side effects included, and moves the sliders back in line with
    // the working copy.
    Refresh();
    return true;
}

bool VideoPageHandler::OnShow(MNU_CPage* page)
{
    bool freshCopy = false;
    // An answered box comes first, because it may close the page or open another box, and then
    // nothing here may be refreshed.
    if (!TakeAnswer(&freshCopy)) return false;
    if (freshCopy)
    {
        g_Working = Settings().GetVideoSettings();
        g_Backup = g_Working;
    }
    // Cleared only after TakeAnswer has used it; otherwise the next OnShow would take the same
    // question as still open.
    g_iState = VIDEO_NONE;
    // After a box the tab is still set, so the player returns to the one in use.
    if (g_iTab == TAB_NONE) SetTab(TAB_EFFECTS);
    Refresh();
    MNU_CUtil::InitPageFocus(page);
    return false;
}

// ------------------------------------------------------------ advanced page

namespace
{
// Maps item names to switches. Each name with "On" or "Off" added is an item of the page, such as
// "PinchOn".
constexpr struct
{
    const char* name;
    uint32_t sw;
} kAdvancedSwitches[] = {{"Pinch", SW_PINCH},
                         {"SmartBlur", SW_SMART_BLUR},
                         {"ColorDiffusion", SW_COLOUR_DIFFUSION},
                         {"MotionSmooth", SW_MOTION_SMOOTHING},
                         {"MotionBlur", SW_MOTION_BLUR},
                         {"Lightmaps", SW_LIGHTMAPS},
                         {"HaloOcclusion", SW_HALO}};

// Shows the switches of g_Working, the same working copy the main video page edits. An option that
// is not supported at the working depth keeps its value but is greyed out.
void RefreshAdvanced()
{
    const GameSettingsMgr& s = Settings();
    for (const auto& a : kAdvancedSwitches)
    {
        bool enabled = s.IsVideoOptionSupported(a.sw, g_Working.ul_Depth);
        if (a.sw == SW_COLOUR_DIFFUSION) enabled = enabled && g_Working.ul_Depth != 16;
        for (const char* suffix : {"On", "Off"})
        {
            const std::string item = std::string(a.name) + suffix;
            // The second letter tells "On" from "Off": On is checked when the switch is set, Off
            // when it is 0.
            PC_SetItemChecked(item.c_str(), (g_Working.aul_Switches[a.sw] != 0) == (suffix[1] == 'n'));
            PC_SetItemEnabled(item.c_str(), enabled);
        }
    }
    PC_SetItemChecked("BitDepth16", g_Working.ul_Depth == 16);
    PC_SetItemChecked("BitDepth32", g_Working.ul_Depth == 32);
    // The depth is shown here but can't be picked.
    PC_SetItemEnabled("BitDepth16", 0);
    PC_SetItemEnabled("BitDepth32", 0);
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The length is tested first, since the start position would wrap around for a text shorter
    // than the suffix.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}
}  // namespace

bool VideoAdvancedItemHandler::OnActivate(MNU_CFocusable* item)
{
    // Nothing is applied or lost here: the edits stay in g_Working, and the main video page asks
    // about them when the player leaves it.
    if (IsNamed(item, "Back")) return Menus().CloseTop(0), true;
    const std::string name = item->GetName();
    if (IsNamed(item, "BitDepth16")) g_Working.ul_Depth = 16, g_Working.aul_Switches[SW_COLOUR_DIFFUSION] = 0;
    else if (IsNamed(item, "BitDepth32")) g_Working.ul_Depth = 32;
    else
    {
        bool known = false;
        for (const auto& a : kAdvancedSwitches)
            if (name.rfind(a.name, 0) == 0 && (EndsWith(name, "On") || EndsWith(name, "Off")))
                g_Working.aul_Switches[a.sw] = EndsWith(name, "On") ? 1 : 0, known = true;
        if (!known) return false;
    }
    RefreshAdvanced();
    return true;
}

// Takes no fresh copy, so the page shows the edits already made on the main video page.
bool VideoAdvancedPageHandler::OnShow(MNU_CPage* page)
{
    RefreshAdvanced();
    MNU_CUtil::InitPageFocus(page);
    return false;
}
}  // namespace pcfrontend
