// The front end's local texts as the kit writes them: one section per page
// with the text of every item the page shows (its labels and texts, keyed by
// item name; texts the pages set themselves get a blank), and one section
// per message box.

#include "contentkit/menu/FrontEndMenus.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace contentkit
{
namespace
{
using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes a header line in brackets and one key=value line per entry, in the order given. Nothing
// is escaped, so a line break inside a value would start a new line of the file and a key must not
// contain an equals sign. The section ends with a line break, which lets callers join sections
// with a plain +.
std::string Section(const std::string& name, const Entries& entries)
{
    std::string text = "[" + name + "]\n";
    for (const auto& [key, value] : entries) text += key + "=" + value + "\n";
    return text;
}

// Builds the section of a box with a choice. ConfirmQuit, for instance, gets the lines Text, Yes
// and No; with cancel set, a Cancel line follows as the fourth.
std::string Question(const char* name, const char* text, bool cancel)
{
    Entries entries{{"Text", text}, {"Yes", "Yes"}, {"No", "No"}};
    if (cancel) entries.push_back({"Cancel", "Cancel"});
    return Section(name, entries);
}

// The one-button counterpart of Question: its only choice is OK.
std::string Notice(const char* name, const char* text)
{
    return Section(name, {{"Text", text}, {"OK", "OK"}});
}

std::string MainPages()
{
    // The keys are item names and the values what the player reads, so the two may differ: the
    // item Back of this page is labelled Profiles. Translate or reword the right-hand side only.
    // SaveTime is a printf format for two integers, where 2 and 5 give 2h05; a new wording must
    // keep both conversions in this order.
    return Section("P_MainMenu", {{"PageTitle", "Kaelor of Ostrel"}, {"NewGame", "New game"}, {"LoadGame", "Load game"},
                                  {"Options", "Options"}, {"Credits", "Credits"}, {"Quit", "Quit"}, {"Back", "Profiles"},
                                  {"SpecialLoad", "Levels"}}) +
           Section("P_CreateProfile", {{"PageTitle", "New profile"}, {"NameLabel", "Type a name: letters and digits"},
                                       {"Create", "Create"}, {"Back", "Back"}, {"Quit", "Quit"}}) +
           Section("P_ProfileMenu", {{"PageTitle", "Profiles"}, {"Select", "Select"}, {"CreateNew", "New profile"},
                                     {"Delete", "Delete"}, {"Quit", "Quit"}}) +
           Section("P_LoadSavedGame", {{"PageTitle", "Load a game"}, {"SaveTime", "%dh%02d"}, {"Load", "Load"},
                                       {"Delete", "Delete"}, {"Back", "Back"}});
}

std::string LevelPage()
{
    Entries page{{"PageTitle", "Levels"}, {"Prev15", "Previous"}, {"Next15", "Next"}, {"Back", "Back"}};
    // The level names go into a section of their own, apart from the page's items.
    Entries maps;
    // Keys count from 0 and labels from 1: level 0 is SL_000 with "Level 1", and level 125 is
    // SL_125 with "Level 126".
    for (int level = 0; level < 126; ++level)
    {
        // Seven characters and the terminator. The keys made here need six, such as SL_125, and
        // snprintf would cut a longer one instead of overrunning the buffer.
        char key[8];
        std::snprintf(key, sizeof key, "SL_%03d", level);
        maps.push_back({key, "Level " + std::to_string(level + 1)});
    }
    return Section("P_SpecialLoad", page) + Section("MapNames", maps);
}

std::string PlayPages()
{
    // SaveTime has the same two-integer format as on the load page, so the two should change
    // together. SaveGameDesc is a single space, not an empty value.
    return Section("P_InGameMenu", {{"PageTitle", "Paused"}, {"Continue", "Continue"}, {"Options", "Options"},
                                    {"MainMenu", "Main menu"}}) +
           Section("P_PreInGameMenu", {{"Title", "Paused"}}) +
           Section("P_GameOver", {{"PageTitle", "Game over"}, {"Retry", "Retry"}, {"Quit", "Quit"}}) +
           Section("P_SaveGame", {{"PageTitle", "Save the game"}, {"SaveTime", "%dh%02d"}, {"EmptySlot", "New save"},
                                  {"SaveGameDesc", " "}, {"Save", "Save"}, {"Delete", "Delete"}, {"Back", "Back"}}) +
           Section("P_SaveConfirmation", {{"Text", "Save the game?"}, {"Yes", "Yes"}, {"No", "No"},
                                          {"ReplayVision", "Replay"}});
}

std::string SoundAndGamePages()
{
    // IF_0 to IF_3 name the four hint frequencies from Never to Always, counted from 0;
    // FrequencyVal is the blank.
    Entries game{{"PageTitle", "Game"}, {"Tutorials", "Tutorials"}, {"TutorialsOn", "On"}, {"TutorialsOff", "Off"},
                 {"FrequencyLabel", "Hints"}, {"FrequencyVal", " "}, {"IF_0", "Never"}, {"IF_1", "Rarely"},
                 {"IF_2", "Often"}, {"IF_3", "Always"}, {"DefaultSettings", "Defaults"}, {"Back", "Back"}};
    // The package's debugging switches, which the page hides.
    for (const char* name : {"SetupMenu", "Cheats", "Interface", "WorkInProgress"})
    {
        // Each name yields a pair such as CheatsOn and CheatsOff. There is no label entry, unlike
        // the switches of the advanced video page.
        game.push_back({std::string(name) + "On", "On"});
        game.push_back({std::string(name) + "Off", "Off"});
    }
    // The pages follow one another as separate sections, so keys such as Back and DefaultSettings
    // can recur without clashing.
    return Section("P_Options", {{"PageTitle", "Options"}, {"Sounds", "Sound"}, {"Video", "Video"},
                                 {"Controls", "Controls"}, {"Game", "Game"}, {"Back", "Back"}}) +
           Section("P_SoundsMenu",
                   {{"PageTitle", "Sound"}, {"MusicLabel", "Music"}, {"VoicesLabel", "Voices"}, {"EffectsLabel", "Effects"},
                    {"MusicVal", " "}, {"VoicesVal", " "}, {"EffectsVal", " "}, {"3DAudioLabel", "3D sound"},
                    {"3DAudioOn", "On"}, {"3DAudioOff", "Off"}, {"EAXLabel", "Reverb (EAX)"}, {"EAXOn", "On"},
                    {"EAXOff", "Off"}, {"VirtualizationLabel", "Virtualisation"}, {"VirtualizationNone", "None"},
                    {"VirtualizationLight", "Light"}, {"VirtualizationFull", "Full"}, {"DefaultSettings", "Defaults"},
                    {"Back", "Back"}}) +
           Section("P_GameOptions", game);
}

std::string VideoPages()
{
    Entries video{{"PageTitle", "Video"}, {"Basic", "Basic"}, {"Effects", "Effects"}, {"ResolutionLabel", "Resolution"},
                  {"ResolutionVal", " "}, {"GammaLabel", "Brightness"}, {"GammaVal", " "}, {"NotSet", "Not set"},
                  {"Advanced", "Advanced"}, {"DefaultSettings", "Defaults"}, {"Back", "Back"}};
    // Each setting has its label under the bare name and its choices under the name with a number
    // from 1 up. The numbers run from the highest quality down, so for the settings with two
    // states 1 is On and 2 is Off, not 0 and 1. Filtering, SpecialFX and Shadow have three
    // choices, the others two.
    const Entries rows{{"Filtering", "Filtering"}, {"Filtering1", "Best"}, {"Filtering2", "Good"}, {"Filtering3", "Fast"},
                       {"VSync", "Vertical sync"}, {"VSync1", "On"}, {"VSync2", "Off"}, {"TextureQuality", "Textures"},
                       {"TextureQuality1", "High"}, {"TextureQuality2", "Low"}, {"SpecialFX", "Effects"},
                       {"SpecialFX1", "High"}, {"SpecialFX2", "Medium"}, {"SpecialFX3", "Low"}, {"Shadow", "Shadows"},
                       {"Shadow1", "High"}, {"Shadow2", "Medium"}, {"Shadow3", "Off"}, {"Water", "Water"},
                       {"Water1", "On"}, {"Water2", "Off"}, {"Fog", "Fog"}, {"Fog1", "On"}, {"Fog2", "Off"}};
    // The rows go into the same section as the page's other items, after Back, so their keys must
    // not repeat any of those.
    video.insert(video.end(), rows.begin(), rows.end());
    Entries advanced{{"PageTitle", "Advanced video"}, {"BitDepthLabel", "Colour depth"}, {"BitDepth16", "16 bits"},
                     {"BitDepth32", "32 bits"}, {"Back", "Back"}};
    const std::pair<const char*, const char*> switches[] = {
        {"Pinch", "Pinch"},           {"SmartBlur", "Smart blur"},       {"ColorDiffusion", "Colour diffusion"},
        {"MotionSmooth", "Smoothing"}, {"MotionBlur", "Motion blur"},    {"Lightmaps", "Light maps"},
        {"HaloOcclusion", "Halos"}};
    // Every switch becomes three entries: Pinch gives PinchLabel, PinchOn and PinchOff. Adding a
    // pair to the table is enough to get all three.
    for (const auto& [name, label] : switches)
    {
        advanced.push_back({std::string(name) + "Label", label});
        advanced.push_back({std::string(name) + "On", "On"});
        advanced.push_back({std::string(name) + "Off", "Off"});
    }
    return Section("P_VideoMenu", video) + Section("P_VideoAdvanced", advanced);
}

std::string ControlsPage()
{
    // This page has two titles, one for the keyboard and one for the game pad, in place of the
    // usual PageTitle.
    Entries controls{{"TitleKeyboard", "Keyboard and mouse"}, {"TitleGamepad", "Game pad"}, {"Keyboard", "Keyboard"},
                     {"Gamepad", "Game pad"}, {"ActionUp", "Up"}, {"ActionDown", "Down"}, {"MouseLabel", "Mouse"},
                     {"MouseVal", " "}, {"FreeLookLabel", "Free look"}, {"FLNormal", "Normal"},
                     {"FLInverted", "Inverted"}, {"NavigationLabel", "Moving"}, {"NavNormal", "Normal"},
                     {"NavInverted", "Inverted"}, {"DefaultSettings", "Defaults"}, {"Back", "Back"}};
    Entries actions;
    // Covers actions 0 to 45. The label repeats the number of the key, both counted from 0, unlike
    // the level names.
    for (int action = 0; action < 46; ++action)
        actions.push_back({"Action_" + std::to_string(action), "Action " + std::to_string(action)});
    return Section("P_ControlsMenu", controls) + Section("Actions", actions);
}

std::string Boxes()
{
    // Placeholders such as {0} and the | sign are written out unchanged; nothing here fills them
    // in, so a reworded text has to keep them. VideoApplyValidation is built with Section directly
    // because it needs two countdown lines besides its buttons, a plural and a singular one, each
    // a format for one integer. SaveSucceded has a text and no button at all.
    std::string texts = Question("ConfirmQuit", "Quit the game?", false) +
                        Question("ConfirmInGameQuit", "Leave the game for the main menu?", false) +
                        Question("ConfirmGameOverQuit", "Leave for the main menu?", false) +
                        Question("ConfirmProfileDelete", "Delete the profile {0}?|It cannot be undone.", false) +
                        Question("SaveAbortConfirm", "Continue without saving?", false) +
                        Question("SaveDeleteConfirm", "Delete this saved game?", false) +
                        Question("SaveOverwriteConfirm", "Replace this saved game?", false) +
                        Question("BindReplaceConfirm", "{0} is used by {1}.|Give it to {2}?", false) +
                        Section("VideoApplyValidation", {{"Text", "Keep this display mode?"}, {"Yes", "Yes"}, {"No", "No"},
                                                         {"Line4", "%d seconds left"}, {"Line4S", "%d second left"}}) +
                        Section("SaveSucceded", {{"Text", "Game saved."}});
    // These boxes share one question and are the only ones with Cancel, a third answer beside
    // keeping the changes or not.
    for (const char* name : {"SoundApplyConfirm", "GameOptionsBackConfrim", "VideoBackConfrim", "ControlsBackConfrim"})
        texts += Question(name, "Keep the changes?", true);
    // The same wording for four boxes, with just Yes and No.
    for (const char* name : {"SoundDefaultConfirm", "GameOptionsDefaultConfirm", "VideoDefaultConfirm",
                             "GameSettingsDefaultConfirm"})
        texts += Question(name, "Use the default settings?", false);
    const std::pair<const char*, const char*> notices[] = {
        {"ProfileEmptyName", "Type a name first."},
        {"ProfileInvalidName", "A name holds only letters and digits."},
        {"ProfileAlreadyExists", "The profile {0} already exists."},
        {"ProfileReservedName", "The name {0} cannot be used."},
        {"ProfileCreationFailed", "The profile could not be created."},
        {"ProfileLoadError", "The profile could not be read:|its options are the defaults now."},
        {"ProfileSavingFailed", "The profile could not be saved."},
        {"SaveFailed_ReadOnly", "The save folder is read-only."},
        {"SaveFailed_WriteFailed", "The game could not be saved."},
        {"LoadFailed_InvalidData", "The saved game is damaged."},
        {"LoadFailed_ReadFailed", "The saved game could not be read."}};
    // Each pair of the table becomes a section with its text and an OK line, so a new notice needs
    // only a new pair.
    for (const auto& [name, text] : notices) texts += Notice(name, text);
    return texts;
}
}  // namespace

std::string FrontEndMenuTexts()
{
    // Every part ends with a line break, so each following header starts on a line of its own and
    // no separator is needed.
    return MainPages() + LevelPage() + PlayPages() + SoundAndGamePages() + VideoPages() + ControlsPage() + Boxes();
}

}  // namespace contentkit
