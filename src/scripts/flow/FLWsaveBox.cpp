// The save road of the Menus object: SaveGameMessageBox opens it, the save
// step (word 98) runs it from the Menus main track. Negative steps are fades
// and waits; a positive step is the handle of the open save box, polled
// until answered. The answers lead to the front end's save pages (a chosen
// slot writes the save and Menus_trk_SaveDone waits for its result), to the
// vision movie and back to the box, or to the confirm-no-save box; step -5
// and -6 fade out and give the game back. The quit box of the pause menu is
// polled here too.

#include <cstdio>
#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfrontend.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFsave.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "engine/Text/TEXT.h"
#include "flow/ScriptMenuMgr.h"
#include "pc/PCProfile.h"
#include "pc/frontend/PCMenuBridge.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/FLWsavepoint.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/flow/FLWmenus.h"
#include "sdk/ERRors/ERRlog.h"

namespace flow
{
SaveTrace g_SaveTrace;
}  // namespace flow

namespace
{
using flow::WordOf;
using flow::Get;
using flow::Set;
using namespace flow::menus;

/// Save steps (word 98); a positive step is the open save box's handle.
constexpr int32_t kFadeToVision = -1, kOpenBox = -2, kShowMenu = -3, kPlayVision = -4, kFadeToGame = -5,
                  kGiveBack = -6, kFadeIn = -7;
/// Box answers as the scripts read them.
constexpr int32_t kNoBox = 0x10000, kOtherBox = 0x20000;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kHold = 10000000.0f, kStepWait = 0.5f;
constexpr int32_t kSaveVoice = int32_t(0xF00A0006u), kLeaveVoice = int32_t(0xF00A0007u);
/// Box texts: offsets in the save box bank (words 118, 119) and the result bank (214, 215).
constexpr uint32_t kTitle = 8, kVisionText = 9, kNoText = 11, kYesText = 12, kConfirmTitle = 19;
constexpr uint32_t kResultTitle = 33, kResultText = 26;
/// The message-box test shows the result bank's texts 0 to 24 as titles.
constexpr int32_t kLastBoxTestText = 24;
/// The engine's shown box mode while no box shows.
constexpr int32_t kNoBoxMode = 6;
/// Universe words: back to the main menu, the settings word.
constexpr uint32_t kReturnToMenuWord = 39, kSettingsWord = 63;


/// True when the object carries the Menus words of the save road.
bool IsMenus(OBJ_tdst_GameObject* menu)
{
    return WordOf(menu, kResultBankIndex) != nullptr;
}

uint8_t* UniverseWord(uint32_t n)
{
    flow::UniverseVars* u = flow::Universe();
    return u ? reinterpret_cast<uint8_t*>(u) + 4 * n : nullptr;
}

void Trace(const char* text)
{
    if (flow::g_SaveTrace.pfn_Trace) flow::g_SaveTrace.pfn_Trace(text);
}

/// Text offset of the bank whose reference the two words hold ("" when the
/// bank or the text is missing).
const char* Text(OBJ_tdst_GameObject* menu, uint32_t bankWord, uint32_t offset)
{
    TEXT_tdst_Ref ref;
    TEXT_MakeRef(uint32_t(Get(menu, bankWord)), uint32_t(Get(menu, bankWord + 1)) + offset, &ref);
    const char* s = ref.ul_Key == 0xFFFFFFFFu ? nullptr : TEXT_GetString(&ref);
    return s ? s : "";
}

/// Opens a message box of the in-game menu engine; its handle (-1 without engine).
int32_t OpenBox(const char* title, int32_t mode, int32_t defaultButton, const char* t0, const char* t1,
                const char* t2)
{
    ScriptMenuMgr* engine = ScriptMenu_gpst_Manager;
    if (!engine) return -1;
    const char* const lines[3] = {t0, t1, t2};
    return engine->OpenMessageBox(title, mode, defaultButton, lines);
}

int32_t BoxResult()
{
    return PC_GetScriptMessageBoxResult();
}

/// The one-button box of the result bank that says no save is possible.
void ShowNoSaveBox(OBJ_tdst_GameObject* menu)
{
    OpenBox(Text(menu, kResultBank, kResultTitle), 1, 0, Text(menu, kResultBank, kResultText), "", "");
}

/// Values below 100 and 244 give the two-button box; the others add the vision.
bool IsTwoButton(int32_t value)
{
    return value < 100 || value == 244;
}

/// The white fade of effect 14: floats 25000, 25002 and 25001.
void Fade(OBJ_tdst_GameObject* menu, float a, float b, float c)
{
    flow::CreateScreenFade(menu, flow::kWhiteFadeId, kWhite, c);
    AI_EvalFunc_SFXSetFloat_C(menu, flow::kWhiteFadeId, 25000, a);
    AI_EvalFunc_SFXSetFloat_C(menu, flow::kWhiteFadeId, 25002, b);
}

bool Wait(OBJ_tdst_GameObject* menu, int32_t next)
{
    Set(menu, kSaveStep, next);
    AI_EvalFunc_TIMEWait_C(kStepWait);
    return true;
}

/// Step -6: the white fade goes, the menu is off and the game runs again.
void GiveBack(OBJ_tdst_GameObject* menu)
{
    AI_EvalFunc_SFXDelete_C(menu, flow::kWhiteFadeId);
    AI_EvalFunc_SFXCreateType25_C(int32_t(kWhite), 0.2f, 0.5f, 0.0f);
    Set(menu, kPauseDelay, 15);
    Set(menu, kMenuOn, 0);
    Menus_fnv_ResumeMusic(menu);
    Menus_fnv_UpdateBackdrop(menu, 1);
    fnv_ResumeGameFromMenu(menu);
    Set(menu, kSaveStep, 0);
}

/// The traces of an answer that is no button.
void TraceOddAnswer(const char* procedure, int32_t answer)
{
    char text[96];
    const char* what = answer == kNoBox ? "No MessageBox" : answer == kOtherBox ? "Wrong MessageBox" : "Error";
    std::snprintf(text, sizeof text, "%s: %s", procedure, what);
    Trace(text);
}

AI_tdst_Function* TrackOfKey(uint32_t key)
{
    return AI_ValueToFunction(AI_ResolveKey('\'', key));
}
}  // namespace

void SaveGameMessageBox(OBJ_tdst_GameObject* menu, int32_t tens, int32_t units)
{
    if (!IsMenus(menu)) return;
    if (AI_EvalFunc_MENUIsPageOpen_C() == 1)
    {
        Trace("SaveGameMessageBox cannot open if menu is already on");
        return;
    }
    Menus_fnv_PauseGame(menu);
    if (tens < 10) AI_EvalFunc_SNDPlay_C(menu, 1, kSaveVoice);
    const int32_t value = tens * 10 + units;
    Set(menu, kSaveValue, value);
    if (IsTwoButton(value))
        Set(menu, kSaveStep, kFadeIn);
    else
    {
        flow::CreateScreenFade(menu, flow::kWhiteFadeId, kWhite, kHold);
        AI_EvalFunc_SFXSetFloat_C(menu, flow::kWhiteFadeId, 25000, 0.0f);
        Set(menu, kSaveStep, kShowMenu);
    }
    Set(menu, kSaveBox, kBoxRunning);
}

void Menus_fnv_OpenSaveBox(OBJ_tdst_GameObject* menu)
{
    if (!IsMenus(menu)) return;
    const int32_t value = Get(menu, kSaveValue);
    AI_EvalFunc_PCSetSavePoint_C(value);
    const char* title = Text(menu, kBoxBank, kTitle);
    const char* yes = Text(menu, kBoxBank, kYesText);
    const char* no = Text(menu, kBoxBank, kNoText);
    const int32_t box = IsTwoButton(value) ? OpenBox(title, 2, 0, yes, no, "")
                                           : OpenBox(title, 3, 0, yes, no, Text(menu, kBoxBank, kVisionText));
    Set(menu, kSaveStep, box);
}

void fn_SaveGameProcess(OBJ_tdst_GameObject* menu)
{
    if (!IsMenus(menu)) return;
    const int32_t answer = BoxResult();
    if (answer == 0) return;
    if (answer == 1)
    {
        Menus_fnv_PauseMusic(menu);
        if (Get(menu, kSavePossible))
        {
            // The box leaves for the save pages; a chosen slot writes the
            // save, a back from them opens the box again.
            if (ScriptMenu_gpst_Manager) ScriptMenu_gpst_Manager->CloseMessageBox();
            AI_EvalFunc_MENUOpenPage_C(Get(menu, kSlotPage), 1, 0);
            Set(menu, kMenuOn, 1);
            Set(menu, kSaveStep, 0);
        }
        else
        {
            ShowNoSaveBox(menu);
            Set(menu, kSaveStep, kOpenBox);
        }
        return;
    }
    if (answer == 3)
    {
        Set(menu, kSaveStep, kFadeToVision);
        return;
    }
    if (answer != 2) TraceOddAnswer("fn_SaveGameProcess", answer);
    const int32_t confirm = OpenBox(Text(menu, kBoxBank, kConfirmTitle), 2, 1, Text(menu, kBoxBank, kYesText),
                                    Text(menu, kBoxBank, kNoText), "");
    Set(menu, kConfirmBox, confirm);
    Set(menu, kSaveStep, 0);
}

void fn_ConfirmNoSaveMBProcess(OBJ_tdst_GameObject* menu)
{
    if (!IsMenus(menu) || Get(menu, kConfirmBox) == 0) return;
    const int32_t answer = BoxResult();
    if (answer == 0) return;
    Set(menu, kConfirmBox, 0);
    if (answer == 1)
    {
        AI_EvalFunc_MENUClosePage_C(-1, 0);
        Set(menu, kSaveStep, kFadeToGame);
        if (AI_EvalFunc_SNDIsVoiceQueueEmpty_C())
            AI_EvalFunc_SNDPlay_C(menu, 1, kLeaveVoice);
        Set(menu, kSaveBox, kBoxLeft);
        return;
    }
    if (answer != 2) TraceOddAnswer("fn_ConfirmNoSaveMBProcess", answer);
    Menus_fnv_OpenSaveBox(menu);
}

void fn_ConfirmQuitMBProcess(OBJ_tdst_GameObject* menu)
{
    if (!IsMenus(menu) || Get(menu, kQuitBox) == 0) return;
    const int32_t answer = BoxResult();
    if (answer == 0) return;
    Set(menu, kQuitBox, 0);
    if (answer == 1)
    {
        if (uint8_t* p = UniverseWord(kReturnToMenuWord))
        {
            const int32_t one = 1;
            std::memcpy(p, &one, 4);
        }
        Menus_fnv_CloseToGame(menu);
        Global_fnv_ReloadWOL(flow::GlobalObject(), flow::kMainMenuList);
    }
    else if (answer != 2)
        TraceOddAnswer("fn_ConfirmQuitMBProcess", answer);
}

bool Menus_fnb_SaveStep(OBJ_tdst_GameObject* menu)
{
    if (!IsMenus(menu)) return false;
    const int32_t step = Get(menu, kSaveStep);
    switch (step)
    {
    case 0:
        fn_ConfirmNoSaveMBProcess(menu);
        fn_ConfirmQuitMBProcess(menu);
        return false;
    case kFadeIn: Fade(menu, 0.5f, 0.0f, kHold); return Wait(menu, kShowMenu);
    case kShowMenu:
        Set(menu, kMenuOn, 1);
        Menus_fnv_UpdateBackdrop(menu, 1);
        Fade(menu, 0.0f, 0.5f, 0.0f);
        return Wait(menu, kOpenBox);
    case kOpenBox:
        AI_EvalFunc_SFXDelete_C(menu, flow::kWhiteFadeId);
        if (AI_EvalFunc_MENUIsPageOpen_C() != 1) Menus_fnv_OpenSaveBox(menu);
        return false;
    case kFadeToVision: Fade(menu, 0.5f, 0.0f, kHold); return Wait(menu, kPlayVision);
    case kPlayVision:
        if (AI_EvalFunc_MENUIsPageOpen_C() == 1) return false;
        AI_EvalFunc_VIDEOPlayNumber_C(0, Get(menu, kSaveValue), 1, 0);
        Set(menu, kSaveStep, kShowMenu);
        return false;
    case kFadeToGame: Fade(menu, 0.5f, 0.0f, kHold); return Wait(menu, kGiveBack);
    case kGiveBack: GiveBack(menu); return false;
    default:
        if (step > 0) fn_SaveGameProcess(menu);
        return false;
    }
}

void Menus_fnv_WriteSave(OBJ_tdst_GameObject* menu, int32_t slot)
{
    if (!IsMenus(menu)) return;
    Menus_fnv_StoreSettings(menu);
    AI_EvalFunc_SAVWriteBuffer_C();
    AI_EvalFunc_MENUClosePage_C(-1, 0);
    const uint8_t* settings = UniverseWord(kSettingsWord);
    const int32_t value = Get(menu, kSaveValue);
    AI_EvalFunc_SAVSaveGame_C(slot, value, settings ? AI_Word(settings) : 0);
    // 0 written; otherwise the profile layer's error (2: a read-only folder).
    const int32_t result = AI_EvalFunc_SAVGetStatus_C(0) == 1 ? 0 : int32_t(PCHD_GetLastError());
    ERR_LogPrintf("flow save slot %d value %u result %d\n", slot, uint32_t(value), result);
    AI2C_ScopedTarget scope(menu);
    if (AI_tdst_Function* done = TrackOfKey(flow::kSaveDoneKey)) AI_EvalFunc_AITrackChange_C(3, done);
}

int Menus_trk_SaveDone()
{
    OBJ_tdst_GameObject* menu = AI_gpst_CurrentGameObject;
    const int32_t status = AI_EvalFunc_SAVGetStatus_C(0);
    if (status != 1 && status != 2) return AI_Cl_CompiledDone;
    if (!AI_EvalFunc_PCPollSaveResult_C(status == 1 ? 1 : 0)) return AI_Cl_CompiledDone;
    // A failed write leaves the box state "left without saving".
    Set(menu, kSaveBox, status == 1 ? kBoxSaved : kBoxLeft);
    AI_EvalFunc_MENUClosePage_C(-1, 0);
    Set(menu, kSaveStep, kFadeToGame);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int Menus_trk_BoxTest()
{
    OBJ_tdst_GameObject* menu = AI_gpst_CurrentGameObject;
    const int32_t shown = Get(menu, kBoxTest);
    // The next box waits until the player has answered (closed) the last one.
    const ScriptMenuMgr* engine = ScriptMenu_gpst_Manager;
    if (shown > 0 && engine && engine->GetShownBoxMode() != kNoBoxMode) return AI_Cl_CompiledDone;
    if (shown > kLastBoxTestText)
    {
        AI_EvalFunc_AITrackCurClear_C();
        return AI_Cl_CompiledDone;
    }
    OpenBox(Text(menu, kResultBank, uint32_t(shown)), 1, 0, Text(menu, kResultBank, kResultText), "", "");
    Set(menu, kBoxTest, shown + 1);
    return AI_Cl_CompiledDone;
}
