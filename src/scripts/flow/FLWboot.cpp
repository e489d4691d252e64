// The Boot model of the first world list: it waits for the front end's
// profile, takes the settings of a saved game when the list reports one,
// builds the pages of the in-game message boxes, plays the boot movies one
// step per frame and asks the universe for the main-menu world list, which
// loads on the universe's next frame.

#include <cmath>
#include <cstring>
#include <string>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfrontend.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFsave.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "engine/Text/TEXT.h"
#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWmainmenu.h"
#include "scripts/flow/UniverseVars.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
using flow::BootVars;

/// Universe words the boot and the settings use (word n at byte 4 n).
constexpr uint32_t kSaveExtraWord = 2, kNavInvertedWord = 4, kFlagsWord = 44, kTutorialsWord = 48,
                   kFreeLookWord = 61, kSettingsWord = 63;
/// Front-end status entries: the save list, the profile, a save possible.
constexpr int32_t kListStatus = 1, kProfileStatus = 2, kSavePossible = 5;
/// The message boxes: owner object, text bank and its line.
constexpr uint32_t kBoxOwnerKey = 0x0b0044f7u, kBoxBankKey = 0x0b00461du, kBoxLine = 8;
constexpr uint32_t kSettingsBankKey = 0x0b008c4eu, kSettingsTitle = 37;
/// Slot fields: the list's count of saved games; a game's settings, and
/// whether it is used.
constexpr int32_t kSlotCount = 1, kSlotSettings = 6, kSlotUsed = 8, kSlots = 10;
/// Action that answers a box item.
constexpr int32_t kConfirmAction = 0;

// The whole word must lie inside the variable block: word 63 needs 256 bytes. The sum is done in
// 64 bits so that a large n cannot wrap round and pass the test.
uint32_t* UniverseWord(uint32_t n)
{
    AI_tdst_Instance* g = AI_GlobalInstance();
    return g && g->puc_Variables && (uint64_t(n) + 1) * 4 <= g->ul_VariableSize
               ? reinterpret_cast<uint32_t*>(g->puc_Variables + 4 * n)
               : nullptr;
}

// A word that does not exist reads as 0, so callers cannot tell it from a stored 0.
uint32_t UGet(uint32_t n)
{
    const uint32_t* w = UniverseWord(n);
    return w ? *w : 0;
}

// Without the universe or the word the write is dropped silently.
void USet(uint32_t n, uint32_t value)
{
    if (uint32_t* w = UniverseWord(n)) *w = value;
}

AI_tdst_Function* Track(uint32_t key)
{
    return AI_ValueToFunction(AI_ResolveKey('\'', key));
}

// When the key finds no function the current track stays in place, and the caller is done for this
// frame either way.
int ChangeTo(uint32_t key)
{
    if (AI_tdst_Function* next = Track(key)) AI_EvalFunc_AITrackCurChange_C(next);
    return AI_Cl_CompiledDone;
}

bool ProfileReady()
{
    const int32_t status = AI_EvalFunc_SAVGetStatus_C(kProfileStatus);
    return status == 1 || status == 2;
}

/// The category volume of a slider level 0..9, in dB.
float LevelToDecibels(int32_t level)
{
    // Level 0 needs its own answer because the logarithm of 0 has no finite value. Levels 10 to
    // 15, which fit the four-bit setting, are held at full volume by the next test.
    if (level <= 0) return -96.0f;
    if (level >= 9) return 0.0f;
    // The constant is about 10 to the power 4.8, whose 96 dB cancel the 96 subtracted, leaving 20
    // log10(level / 9): level 3 gives about -9.5 dB and level 1 about -19.1 dB.
    return float(20.0 * std::log10(63095.734375 * double(level) / 9.0) - 96.0);
}

/// The movie of the step in the track's data: the first, the next two, the
/// one that cannot be skipped and the last, in that order.
const char* MovieName(int32_t index)
{
    // Static so that the returned pointer outlives the call; the next call overwrites it. The copy
    // also gives the movie player a terminated string, which a view does not promise.
    static std::string name;
    const std::vector<std::string_view> names = flow::TrackStrings(flow::kBootMoviesKey);
    name = index < int32_t(names.size()) ? std::string(names[size_t(index)]) : std::string();
    return name.c_str();
}

void PlayMovie(int32_t index, int32_t skippable)
{
    const char* name = MovieName(index);
    // An absent and an empty name are treated alike: logged and skipped. The caller moves to its
    // next step regardless, so missing data cannot stop the boot.
    if (!*name)
    {
        ERR_LogPrintf("[Content error] Boot_trk_Movies (0x%08X): no movie name %d in the track's data\n",
                      flow::kBootMoviesKey, index);
        return;
    }
    AI_EvalFunc_VIDEOPlayFile_C(name, skippable, 0);
}

// ---------------------------------------------------------------- message-box pages
ScriptMenuLabel* NewTextLabel(OBJ_tdst_GameObject* owner, const char* text)
{
    // The manager is used unchecked here; NewTextItem, the caller, has tested it first.
    ScriptMenuLabel* label = ScriptMenu_gpst_Manager->Labels.Get(ScriptMenu_CreateLabel(owner));
    if (!label) return nullptr;
    if (ScriptMenuStringText* element = ScriptMenu_New<ScriptMenuStringText>())
    {
        element->SetText(text);
        label->AddText(element);
    }
    return label;
}

using flow::NewTextItem;

/// Items and their answers per mode (0: the item answers nothing).
struct BoxShape
{
    int32_t items;
    // Entries beyond the item count are zero and not read.
    int32_t answers[3];
};
// Indexed by box mode. The item counts add up to 1 + 1 + 2 + 3 + 1 = 8, the number of texts the
// five boxes take from the track's data.
constexpr BoxShape kBoxShapes[5] = {{1, {0}}, {1, {1}}, {2, {1, 2}}, {3, {1, 2, 3}}, {1, {0}}};

// "next" is shared by all modes, so the texts are dealt out in order: mode 0 takes text 0, mode 1
// text 1, mode 2 texts 2 and 3, mode 3 texts 4 to 6 and mode 4 text 7.
void BuildBox(OBJ_tdst_GameObject* owner, int32_t mode, const std::vector<std::string_view>& texts, size_t& next)
{
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    ScriptMenuPage* page = mgr.Pages.Get(AI_EvalFunc_MENUCreatePage_C(owner, "MessageBox"));
    if (!page) return;
    TEXT_tdst_Ref line;
    TEXT_MakeRef(kBoxBankKey, kBoxLine, &line);
    const char* lineText = TEXT_GetString(&line);
    // The title item (the other kind) carries the title and the background line.
    ScriptMenuItem* title = NewTextItem(owner, "");
    // The title's label may be missing even when the item exists, so both are tested before the
    // second text is added.
    if (title && title->m_pMain)
        if (ScriptMenuStringText* background = ScriptMenu_New<ScriptMenuStringText>())
        {
            background->SetText(lineText ? lineText : "");
            title->m_pMain->AddText(background);
        }
    if (title) page->AddItem(title, 1, 0);
    const BoxShape& shape = kBoxShapes[mode];
    for (int32_t i = 0; i < shape.items; ++i)
    {
        // With too few texts the item is still built, with an empty one.
        const std::string text = next < texts.size() ? std::string(texts[next++]) : std::string();
        ScriptMenuItem* item = NewTextItem(owner, text.c_str());
        // The text has been consumed by now, so a failed item does not shift the texts of those
        // after it.
        if (!item) continue;
        // An item with answer 0 gets no action but is still added to the page.
        if (shape.answers[i] != 0)
            if (ScriptMenuAction* answer = mgr.Actions.Get(ScriptMenu_CreateAnswerAction(owner, shape.answers[i])))
            {
                if (ScriptMenuTrigger* press = mgr.Triggers.Get(ScriptMenu_CreatePressTrigger(owner, 0, kConfirmAction)))
                    answer->m_Triggers.push_back(press);
                item->m_Actions.push_back(answer);
            }
        page->AddItem(item, 0, i == 0 ? 1 : 0);
    }
    // Registered under its mode only once the items are in place.
    mgr.RegisterBoxPage(mode, page);
}

void CreateBoxEffects(OBJ_tdst_GameObject* owner)
{
    // Removing the effect before creating it under the same number, 11 here and 10 below, lets the
    // boxes be built again without leaving an older one behind.
    AI_EvalFunc_SFXDelete_C(owner, 11);
    AI_EvalFunc_SFXCreate_C(owner, 23, 11);
    AI_EvalFunc_SFXSetInt_C(owner, 11, 23100, 2);
    AI_EvalFunc_SFXSetInt_C(owner, 11, 23101, -3);
    const float floats[4] = {0.0f, 0.0f, 0.9f, 0.85f};
    // Parameters 23000 to 23003 receive 0, 0, 0.9 and 0.85 in that order.
    for (int32_t i = 0; i < 4; ++i) AI_EvalFunc_SFXSetFloat_C(owner, 11, 23000 + i, floats[i]);
    AI_EvalFunc_SFXSetFlag_C(owner, 11, 0, 0);
    AI_EvalFunc_SFXDelete_C(owner, 10);
    AI_EvalFunc_SFXCreate_C(owner, 17, 10);
    AI_EvalFunc_SFXSetFlag_C(owner, 10, 0, 0);
}
}  // namespace

namespace flow
{
// The result can be null, so the tracks test it before touching the movie step.
BootVars* BootOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<BootVars>(object);
}

// Null without a manager or an item. An item whose label could not be made is returned with an
// empty m_pMain.
ScriptMenuItem* NewTextItem(OBJ_tdst_GameObject* owner, const char* text)
{
    if (!ScriptMenu_gpst_Manager) return nullptr;
    ScriptMenuItem* item = ScriptMenu_gpst_Manager->Items.Get(ScriptMenu_CreateItem(owner));
    if (item) item->m_pMain = NewTextLabel(owner, text);
    return item;
}

// Stores the bank and line as a reference in the label, where NewTextItem stores a fixed string.
// If the label fails, the item comes back without text; if the item fails, the result is null.
ScriptMenuItem* NewRefItem(OBJ_tdst_GameObject* owner, uint32_t bank, uint32_t index)
{
    if (!ScriptMenu_gpst_Manager) return nullptr;
    ScriptMenuItem* item = ScriptMenu_gpst_Manager->Items.Get(ScriptMenu_CreateItem(owner));
    ScriptMenuLabel* label = ScriptMenu_gpst_Manager->Labels.Get(ScriptMenu_CreateLabel(owner));
    if (!item || !label) return item;
    if (ScriptMenuRefText* element = ScriptMenu_New<ScriptMenuRefText>())
    {
        TEXT_MakeRef(bank, index, &element->m_Ref);
        label->AddText(element);
    }
    item->m_pMain = label;
    return item;
}

// Splits the track's data at its zero bytes. Empty strings are kept so that later ones hold their
// index: the six bytes "ab", 0, 0, "cd" give "ab", "" and "cd". The views point into the track's
// data and are valid only while that stays loaded.
std::vector<std::string_view> TrackStrings(uint32_t trackKey)
{
    std::vector<std::string_view> out;
    const AI_tdst_Function* f = AI_ValueToFunction(AI_ResolveKey('\'', trackKey));
    if (!f || !f->pc_Data || f->ul_DataSize == 0) return out;
    const char* p = reinterpret_cast<const char*>(f->pc_Data);
    const char* end = p + f->ul_DataSize;
    while (p < end)
    {
        // Bounded by the bytes left, so a last string without a terminator ends at the end of the
        // data.
        const size_t length = strnlen(p, size_t(end - p));
        out.emplace_back(p, length);
        p += length + 1;
    }
    return out;
}
}  // namespace flow

// Unpacks the settings word: bits 0-1 camera insert frequency, 2 free look, 3 inverted navigation,
// 4-7 language, 8 pad option, 9 tutorials off, and 16-19, 20-23, 24-27 the volumes of categories
// 2, 1 and 0. For example 0x09990210 means full volume in all three, tutorials off and language 1.
// The word has to be stored before the call.
void Boot_fnv_ApplySettings(OBJ_tdst_GameObject* object)
{
    AI2C_ScopedTarget scope(object);
    const uint32_t s = UGet(kSettingsWord);
    AI_EvalFunc_SNDSetCategoryVolume_C(0, LevelToDecibels(int32_t((s >> 24) & 15)));
    AI_EvalFunc_SNDSetCategoryVolume_C(1, LevelToDecibels(int32_t((s >> 20) & 15)));
    AI_EvalFunc_SNDSetCategoryVolume_C(2, LevelToDecibels(int32_t((s >> 16) & 15)));
    // The bit is stored in place, so this word becomes 4 or 0 and the next 8 or 0, never 1.
    USet(kFreeLookWord, s & 0x4u);
    USet(kNavInvertedWord, s & 0x8u);
    if (flow::UniverseVars* u = flow::Universe()) u->i_CameraInsertFrequency = int32_t(s & 3u);
    AI_EvalFunc_INOSetPadOption_C(int32_t((s >> 8) & 1u));
    // Inverted: a set bit writes 0, a clear one 1.
    USet(kTutorialsWord, (s & 0x200u) ? 0u : 1u);
    const int32_t language = int32_t((s >> 4) & 15u);
    // Four bits allow 0 to 15. A number beyond the languages present is logged and the current
    // language stays; the other settings are applied by then.
    if (language < TEXT_GetLanguageCount())
        TEXT_SetLanguage(language);
    else
        ERR_LogPrintf("Boot_fnv_ApplySettings: Language not valid (%d)\n", language);
}

int Boot_trk_WaitProfile()
{
    if (!ProfileReady()) return AI_Cl_CompiledDone;
    return ChangeTo(flow::kBootBranchKey);
}

// Tests the profile again, so it waits here too if the status has changed since the last track.
// When a save is possible the settings are read first, otherwise the movies start at once.
int Boot_trk_Branch()
{
    if (!ProfileReady()) return AI_Cl_CompiledDone;
    if (AI_EvalFunc_SAVGetStatus_C(kSavePossible) == 1) return ChangeTo(flow::kBootReadSettingsKey);
    if (BootVars* v = flow::BootOf(AI_gpst_CurrentGameObject)) v->i_MovieStep = 0;
    return ChangeTo(flow::kBootMoviesKey);
}

int Boot_trk_ReadSettings()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const int32_t status = AI_EvalFunc_SAVGetStatus_C(kListStatus);
    // 0 keeps the track waiting for the list; any answer other than 0 or 1 sends it back to wait
    // for the profile.
    if (status == 0) return AI_Cl_CompiledDone;
    if (status != 1) return ChangeTo(flow::kBootWaitProfileKey);
    // Slot field 1 counts the saved games of the list; without any no slot
    // is looked at (the used and settings fields answer 1 for every slot).
    if (AI_EvalFunc_SAVGetStatus_C(kSavePossible) == 1 && AI_EvalFunc_SAVGetSlotInfo_C(0, kSlotCount) > 0)
    {
        // Only the first used slot supplies the settings: with slots 2 and 5 used, slot 2 wins.
        int32_t first = -1;
        uint32_t extra = 0;
        for (int32_t slot = 0; slot < kSlots; ++slot)
        {
            if (!AI_EvalFunc_SAVGetSlotInfo_C(slot, kSlotUsed)) continue;
            const uint32_t settings = uint32_t(AI_EvalFunc_SAVGetSlotInfo_C(slot, kSlotSettings));
            if (first < 0) first = slot;
            // Bits 12 to 15 are gathered from every used slot instead: 0x1000 in one and 0x4000 in
            // another give 0x5000.
            extra |= settings & 0xf000u;
        }
        if (first >= 0)
        {
            USet(kSettingsWord, uint32_t(AI_EvalFunc_SAVGetSlotInfo_C(first, kSlotSettings)));
            // Must follow the write above, since the procedure reads the settings from the
            // universe word. It also sets the language before the title below is looked up.
            Boot_fnv_ApplySettings(self);
            TEXT_tdst_Ref ref;
            TEXT_MakeRef(kSettingsBankKey, kSettingsTitle, &ref);
            const char* title = TEXT_GetString(&ref);
            const char* const lines[3] = {"", "", ""};
            if (ScriptMenu_gpst_Manager) ScriptMenu_gpst_Manager->OpenMessageBox(title ? title : "", 0, 0, lines);
            USet(kSaveExtraWord, extra);
        }
    }
    if (BootVars* v = flow::BootOf(self)) v->i_MovieStep = 0;
    return ChangeTo(flow::kBootMoviesKey);
}

// Without the universe, or in any other mode, the track simply runs again.
int Boot_trk_ScriptMode()
{
    const flow::UniverseVars* u = flow::Universe();
    if (u && u->b_ScriptMode == 3) return ChangeTo(flow::kBootWaitProfileKey);
    return AI_Cl_CompiledDone;
}

// One step per run, and the numbers are not in playing order: from 0 the path is 1, 5, 6, 3, 4.
// Each movie step sets its successor before returning, so no movie is requested twice.
int Boot_trk_Movies()
{
    BootVars* v = flow::BootOf(AI_gpst_CurrentGameObject);
    if (!v) return AI_Cl_CompiledDone;
    switch (v->i_MovieStep)
    {
    case 0: v->i_MovieStep = 1; break;
    case 1:
        PlayMovie(0, 1);
        v->i_MovieStep = 5;
        break;
    case 5:
        PlayMovie(1, 1);
        v->i_MovieStep = 6;
        break;
    case 6:
        PlayMovie(2, 1);
        v->i_MovieStep = 3;
        break;
    case 2:
        PlayMovie(3, 0);
        v->i_MovieStep = 3;
        break;
    case 3:
        PlayMovie(4, 1);
        // Or-ed in so that the other flags in the word survive.
        USet(kFlagsWord, UGet(kFlagsWord) | 0x2u);
        v->i_MovieStep = 4;
        break;
    case 4:
        if (flow::UniverseVars* u = flow::Universe())
        {
            // Checkpoint and request get the same list, so both point at the main menu when the
            // change is made.
            u->ul_CheckpointWOL = u->ul_RequestedWOL = flow::kMainMenuListKey;
            u->i_SpawnId = -1;
            u->i_ChangeDelay = flow::kChangeNow;
        }
        AI_EvalFunc_INOSetPadMessageFlag_C(0);
        // Removing the track here keeps the request from being posted again on the next frame.
        return AI_EvalFunc_AITrackCurClear_C();
    default: break;
    }
    return AI_Cl_CompiledDone;
}

int Boot_trk_BuildBoxes()
{
    // The track is not cleared on this path, so the building is tried again until the menu manager
    // exists.
    if (!ScriptMenu_gpst_Manager) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* owner = flow::FlowObject(kBoxOwnerKey);
    if (!owner) owner = AI_gpst_CurrentGameObject;
    const std::vector<std::string_view> texts = flow::TrackStrings(flow::kBootBuildBoxesKey);
    size_t next = 0;
    // Ascending order matters, because the texts in the track's data are laid out mode by mode.
    for (int32_t mode = 0; mode < 5; ++mode) BuildBox(owner, mode, texts, next);
    CreateBoxEffects(owner);
    return AI_EvalFunc_AITrackCurClear_C();
}

// Runs once and removes itself; it turns back on the flag that the last movie step turns off.
int Boot_trk_EnablePadMessages()
{
    AI_EvalFunc_INOSetPadMessageFlag_C(1);
    return AI_EvalFunc_AITrackCurClear_C();
}
