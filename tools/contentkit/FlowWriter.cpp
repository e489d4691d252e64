/*
 * Turns a fixed table of variables for each game-flow layout into the variable list of an AI
 * model, and packs zero-ended text for tracks. A table names only some of its buffer's words:
 * FlowVariables walks it in order, puts fillers into the gaps so that the list reaches the end of
 * the buffer struct, and takes initial values from the model first and the table second.
 * MarkSavedUniverseWords is a second pass over a list already built. The string functions work
 * apart from the tables.
 */
#include "contentkit/FlowWriter.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "scripts/flow/FLWmenusVars.h"
#include "scripts/flow/FLWmainmenu.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"

namespace contentkit
{
namespace
{
struct Row
{
    const char* name;
    // Counted in 4-byte words from the start of the buffer, so the byte offset is four times this.
    // For an array it is the place of the first dimension word; the elements start one or two
    // words later.
    uint32_t word;
    uint16_t type;      ///< 0x21 integer, 0x22 float, 0x25 vector, 0x28 object
    uint32_t dims[2];   ///< an AI array's dimensions (slowest first); {0, 0} one value
    uint32_t initial;   ///< the layout's default of every element
};

// Initial values are kept as raw bits, so a float's -1.0 needs its own pattern: the bits of the
// integer -1 would read as a NaN.
constexpr uint32_t kMinusOne = 0xFFFFFFFFu, kFloatMinusOne = 0xBF800000u;

// Rows of this and the other tables must ascend by word without overlapping: FlowVariables writes
// them as listed and adds a filler only where a row starts beyond the last one's end. Here
// i_SpawnId ends at byte 4 and ul_GameFlags starts at 4 * 37 = 148, so a filler pad_4 of 36 words
// goes between them.
constexpr Row kUniverseRows[] = {
    {"i_SpawnId", 0, 0x21, {0, 0}, kMinusOne},          {"ul_GameFlags", 37, 0x21, {0, 0}, 0},
    {"i_ChangeMarker", 41, 0x21, {0, 0}, 0},            {"b_DebugKeys", 54, 0x21, {0, 0}, 0},
    {"b_ScriptMode", 55, 0x21, {0, 0}, 0},              {"ul_RequestedWOL", 60, 0x21, {0, 0}, 0},
    {"ul_Settings", 63, 0x21, {0, 0}, 0},
    {"i_ChangeDelay", 64, 0x21, {0, 0}, 0},             {"i_ChangeMovie", 66, 0x21, {0, 0}, kMinusOne},
    {"ul_CheckpointWOL", 68, 0x21, {0, 0}, kMinusOne},  {"b_ReinitRequest", 69, 0x21, {0, 0}, 0},
    {"i_CameraInsertFrequency", 71, 0x21, {0, 0}, 0},   {"ul_CurrentWOL", 74, 0x21, {0, 0}, 0},
};

// An array's dimension words count towards its room: af_ReleaseTime at word 21 takes 2 of them and
// 2 * 16 floats, so it ends where av_PrevStick0Rest starts, at word 55.
constexpr Row kGlobalRows[] = {
    {"af_PrevStick1Len", 1, 0x22, {2, 0}, 0},           {"av_PrevStick1", 4, 0x25, {2, 0}, 0},
    {"av_Stick0Rest", 11, 0x25, {2, 0}, 0},             {"af_PrevRestLen", 18, 0x22, {2, 0}, 0},
    {"af_ReleaseTime", 21, 0x22, {2, 16}, 0},           {"av_PrevStick0Rest", 55, 0x25, {2, 0}, 0},
    {"af_MoveStart", 62, 0x22, {2, 0}, 0},              {"b_FlushInput", 66, 0x21, {0, 0}, 0},
    {"f_ControlsLock", 67, 0x22, {0, 0}, 0},            {"af_RestLen", 68, 0x22, {2, 0}, 0},
    {"af_PressTime", 71, 0x22, {2, 16}, 0},             {"af_PrevStick0Len", 105, 0x22, {2, 0}, 0},
    {"b_Stick0Moving0", 109, 0x21, {0, 0}, 0},          {"b_Stick0Moving1", 110, 0x21, {0, 0}, 0},
    {"av_PrevStick0", 111, 0x25, {2, 0}, 0},            {"i_GlowEffectId", 118, 0x21, {0, 0}, kMinusOne},
    {"f_BlackFadeStart", 119, 0x22, {0, 0}, kFloatMinusOne}, {"i_FrameWord", 120, 0x21, {0, 0}, 0},
    {"av_Stick0", 121, 0x25, {2, 0}, 0},                {"ul_EndSequenceWOL", 128, 0x21, {0, 0}, kMinusOne},
    {"i_DeathMovie", 129, 0x21, {0, 0}, kMinusOne},     {"i_EndSequenceKind", 130, 0x21, {0, 0}, 0},
    {"b_Trace", 131, 0x21, {0, 0}, 0},                  {"ul_DebugToggles", 132, 0x21, {0, 0}, 0},
    {"i_FlashCountdown", 133, 0x21, {0, 0}, 0},         {"af_Stick1Len", 134, 0x22, {2, 0}, 0},
    {"i_CinematicCount", 137, 0x21, {0, 0}, 0},         {"f_FlashStart", 138, 0x22, {0, 0}, kFloatMinusOne},
    {"i_BackupCountdown", 140, 0x21, {0, 0}, kMinusOne}, {"ao_WeaponHitFx", 141, 0x28, {6, 0}, 0},
    {"i_OutlineEffectId", 148, 0x21, {0, 0}, kMinusOne}, {"b_EndSequenceDone", 149, 0x21, {0, 0}, 0},
    {"av_Stick1", 150, 0x25, {2, 0}, 0},                {"ao_SurfaceFx", 157, 0x28, {5, 0}, 0},
    {"ul_Flags", 163, 0x21, {0, 0}, 0},                 {"af_Stick0Len", 164, 0x22, {2, 0}, 0},
    {"i_FreeCountdown", 167, 0x21, {0, 0}, kMinusOne},  {"f_ResetStart", 168, 0x22, {0, 0}, 0},
    {"ao_FootStepFx", 169, 0x28, {5, 2}, 0},            {"ao_ImpactFx", 181, 0x28, {5, 2}, 0},
    {"i_SignalEdge", 193, 0x21, {0, 0}, 0},             {"f_ReloadStart", 194, 0x22, {0, 0}, kFloatMinusOne},
    {"i_WhiteFadeId", 195, 0x21, {0, 0}, kMinusOne},    {"b_Signal", 196, 0x21, {0, 0}, 0},
};

// The Menus object: floats -1.0 while closed, the saved time scale 1.0.
constexpr uint32_t kFloatOne = 0x3F800000u;
constexpr Row kMenusRows[] = {
    {"f_OpenTime", 1, 0x22, {0, 0}, kFloatMinusOne},    {"b_BackdropShown", 7, 0x21, {0, 0}, 0},
    {"i_BackdropEffect", 34, 0x21, {0, 0}, 0},          {"i_ToggleCount", 36, 0x21, {0, 0}, 0},
    {"f_PadHoldTime", 39, 0x22, {0, 0}, 0},             {"b_SavePossible", 51, 0x21, {0, 0}, 0},
    {"i_NarrationLine", 59, 0x21, {0, 0}, 0},           {"f_HintSeconds", 60, 0x22, {0, 0}, kFloatMinusOne},
    {"b_OpenedByScript", 78, 0x21, {0, 0}, 0},          {"i_FadeEffect", 87, 0x21, {0, 0}, 0},
    {"i_SliderSound", 96, 0x21, {0, 0}, 0},             {"i_SaveStep", 98, 0x21, {0, 0}, 0},
    {"i_SoundPage", 111, 0x21, {0, 0}, 0},              {"b_PadRequest", 116, 0x21, {0, 0}, 0},
    {"b_EventPlayerPaused", 117, 0x21, {0, 0}, 0},      {"i_ScriptedPage", 138, 0x21, {0, 0}, 0},
    {"b_PadPermission", 151, 0x21, {0, 0}, 0},          {"b_MenuOn", 191, 0x21, {0, 0}, 0},
    {"i_PauseIgnore", 192, 0x21, {0, 0}, 0},            {"f_SavedTimeScale", 193, 0x22, {0, 0}, kFloatOne},
    {"i_PausePage", 194, 0x21, {0, 0}, 0},              {"i_SaveValue", 206, 0x21, {0, 0}, 0},
    {"i_SaveBox", 207, 0x21, {0, 0}, 0},
};

// Boot, credits and main menu.
constexpr Row kBootRows[] = {{"i_MovieStep", 12, 0x21, {0, 0}, 0}};
constexpr Row kCreditsRows[] = {
    {"f_StepStart", 0, 0x22, {0, 0}, kFloatMinusOne}, {"i_Lines", 1, 0x21, {0, 0}, 0},
    {"b_EndRequest", 2, 0x21, {0, 0}, 0},             {"ul_TextKey", 3, 0x21, {0, 0}, 0},
    {"ul_TextIndex", 4, 0x21, {0, 0}, 0},
};
// The al_Sequence rows are eight single words without a dimension word, unlike the arrays of 126,
// which take 127 words each: aul_Names fills words 10 to 136 and f_SequenceTime follows at 137.
constexpr Row kMainMenuRows[] = {
    {"i_MainPage", 4, 0x21, {0, 0}, kMinusOne},       {"i_LoadItem", 5, 0x21, {0, 0}, kMinusOne},
    {"f_EnterStart", 6, 0x22, {0, 0}, kFloatMinusOne}, {"i_Cinematic", 9, 0x21, {0, 0}, 0},
    {"aul_Names", 10, 0x21, {126, 0}, 0},             {"f_SequenceTime", 137, 0x22, {0, 0}, 0},
    {"al_Sequence0", 140, 0x21, {0, 0}, 0},           {"al_Sequence1", 141, 0x21, {0, 0}, 0},
    {"al_Sequence2", 142, 0x21, {0, 0}, 0},           {"al_Sequence3", 143, 0x21, {0, 0}, 0},
    {"al_Sequence4", 144, 0x21, {0, 0}, 0},           {"al_Sequence5", 145, 0x21, {0, 0}, 0},
    {"al_Sequence6", 146, 0x21, {0, 0}, 0},           {"al_Sequence7", 147, 0x21, {0, 0}, 0},
    {"i_SequenceCount", 148, 0x21, {0, 0}, 0},        {"o_NewGameTarget149", 149, 0x28, {0, 0}, 0},
    {"o_CameraSpot", 150, 0x28, {0, 0}, 0},           {"f_LastInput", 151, 0x22, {0, 0}, kFloatMinusOne},
    {"i_FirstLevelPage", 154, 0x21, {0, 0}, kMinusOne}, {"al_Spawn", 155, 0x21, {126, 0}, kMinusOne},
    {"i_LoadPage", 283, 0x21, {0, 0}, kMinusOne},
    {"i_LoadLabel", 284, 0x21, {0, 0}, kMinusOne},    {"i_SelectedSlot", 286, 0x21, {0, 0}, 0},
    {"i_MoviePage", 301, 0x21, {0, 0}, kMinusOne},    {"aul_List", 302, 0x21, {126, 0}, kMinusOne},
    {"i_Effect", 429, 0x21, {0, 0}, kMinusOne},
    {"b_Input", 430, 0x21, {0, 0}, 0},                {"ul_TextKey", 433, 0x21, {0, 0}, 0},
    {"ul_TextIndex", 434, 0x21, {0, 0}, 0},           {"o_NewGameTarget435", 435, 0x28, {0, 0}, 0},
    {"al_LevelItem", 438, 0x21, {126, 0}, kMinusOne}, {"i_TitlePage", 566, 0x21, {0, 0}, kMinusOne},
};

// The presence of an entry decides, not its value, so a model can set 0 over a default of -1. The
// key must be the word's exact byte offset.
uint32_t Word(const FlowModel& model, uint32_t offset, uint32_t fallback)
{
    auto it = model.initWords.find(offset);
    return it == model.initWords.end() ? fallback : it->second;
}

// Fillers pass through here too, so an initial word the model gives for an unnamed offset still
// reaches the list.
AiVariable Plain(std::string name, uint16_t type, uint32_t offset, uint32_t words, uint32_t fallback,
                 const FlowModel& model)
{
    AiVariable v;
    v.name = std::move(name);
    v.type = type;
    // A vector counts as one element though it holds three words; a filler counts each of its
    // words. FlowVariables replaces this value for arrays.
    v.elementWord = type == 0x25 ? 1 : words;
    for (uint32_t k = 0; k < words; ++k) v.words.push_back(Word(model, offset + 4 * k, fallback));
    return v;
}

uint32_t WordsOf(uint16_t type)
{
    return type == 0x25 ? 3 : 1;
}
}  // namespace

// Variables are found by name, so renaming one of these rows in kUniverseRows would silently lose
// its flag. The flags are overwritten, not combined.
void MarkSavedUniverseWords(AiVars& universe)
{
    constexpr uint16_t kSaved = 0x10;
    for (AiVariable& v : universe.variables)
        if (v.name == "i_SpawnId" || v.name == "ul_GameFlags" || v.name == "ul_Settings" ||
            v.name == "ul_CheckpointWOL")
            v.flags = kSaved;
}

AiVars FlowVariables(const FlowModel& model)
{
    // The universe is the starting choice, which is why its case below only breaks.
    const Row* rows = kUniverseRows;
    size_t n = std::size(kUniverseRows);
    uint32_t end = sizeof(flow::UniverseVars);
    switch (model.layout)
    {
    case FlowLayout::Universe: break;
    case FlowLayout::Global:
        rows = kGlobalRows, n = std::size(kGlobalRows), end = sizeof(flow::GlobalVars);
        break;
    case FlowLayout::Menus: rows = kMenusRows, n = std::size(kMenusRows), end = sizeof(flow::MenusVars); break;
    case FlowLayout::Boot: rows = kBootRows, n = std::size(kBootRows), end = sizeof(flow::BootVars); break;
    case FlowLayout::Credits:
        rows = kCreditsRows, n = std::size(kCreditsRows), end = sizeof(flow::CreditsVars);
        break;
    case FlowLayout::MainMenu:
        rows = kMainMenuRows, n = std::size(kMainMenuRows), end = sizeof(flow::MainMenuVars);
        break;
    }
    AiVars vars;
    // The first byte not yet covered by a variable; each row moves it to its own end.
    uint32_t at = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Row& row = rows[i];
        const uint32_t offset = 4 * row.word;
        if (offset > at) vars.variables.push_back(Plain("pad_" + std::to_string(at), 0x21, at, (offset - at) / 4, 0, model));
        if (row.dims[0])
        {
            const uint32_t nDims = row.dims[1] ? 2 : 1;
            const uint32_t count = row.dims[0] * (row.dims[1] ? row.dims[1] : 1);
            // The elements begin behind the dimension words, and the model's initial words are
            // looked up from here on.
            const uint32_t first = offset + 4 * nDims;
            AiVariable v = Plain(row.name, row.type, first, count * WordsOf(row.type), row.initial, model);
            // The element count sits in the low bits and the number of dimensions from bit 30 up:
            // {2, 16} gives 32 | 2 << 30 = 0x80000020.
            v.elementWord = count | nDims << 30;
            // Put in front only after Plain has read the elements, so their offsets stay right.
            // The sizes come from the table alone; a model's initial word at such an offset is
            // ignored.
            v.words.insert(v.words.begin(), row.dims, row.dims + nDims);
            vars.variables.push_back(v);
            at = first + 4 * count * WordsOf(row.type);
        }
        else
        {
            vars.variables.push_back(Plain(row.name, row.type, offset, WordsOf(row.type), row.initial, model));
            at = offset + 4 * WordsOf(row.type);
        }
    }
    // Extends the list to the struct's full size. The test also keeps the unsigned difference from
    // wrapping round.
    if (end > at) vars.variables.push_back(Plain("pad_" + std::to_string(at), 0x21, at, (end - at) / 4, 0, model));
    std::copy(model.initTracks, model.initTracks + 5, vars.initTracks);
    vars.events = !model.eventProcs.empty();
    vars.eventProcs = model.eventProcs;
    return vars;
}

// An empty string still leaves its zero byte, so the strings after it keep their index. A zero
// byte inside a string would split it in two.
std::string TrackStrings(const std::vector<std::string>& strings)
{
    std::string out;
    for (const std::string& s : strings)
    {
        out += s;
        out += '\0';
    }
    return out;
}

std::string MainMenuLevelData(const std::vector<std::string>& names, const std::vector<LevelRow>& contentRows)
{
    std::vector<std::string> strings(names.begin(), names.end());
    // Fixes the index at which the content rows start: missing names become empty strings, and
    // names beyond kLevelRows are dropped.
    strings.resize(flow::kLevelRows);
    for (const LevelRow& row : contentRows)
    {
        char text[24];
        // The cast prints a negative spawn as eight digits: list 0x1A with spawn -1 gives
        // "0000001A FFFFFFFF", 17 characters and the ending zero, which fit the buffer.
        std::snprintf(text, sizeof text, "%08X %08X", row.list, uint32_t(row.spawn));
        strings.emplace_back(text);
    }
    return TrackStrings(strings);
}
}  // namespace contentkit
