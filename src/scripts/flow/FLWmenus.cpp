// The in-game menu scripts: pausing the game around the menu, opening and
// closing it on the pause button or on a script's request, the front end's
// messages, the narration of an opening, the backdrop and the pad-message
// permission.

#include "scripts/flow/FLWmenus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsave.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Text/TEXT.h"
#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "flow/ScriptMenuTrigger.h"
#include "platform/crt/CRTrand.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/small/MenuWatchersProcs.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/FLWsavepoint.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/flow/FLWinterface.h"

namespace flow
{
void (*g_MenusTrace)(const char* text) = nullptr;

MenusVars* MenusOf(OBJ_tdst_GameObject* menus)
{
    return AI_VariablesAs<MenusVars>(menus);
}
}  // namespace flow

namespace
{
using flow::UWord;
using flow::UGet;
using flow::USet;
using flow::MenusVars;

constexpr uint32_t kInterfaceKey = 0x0e00027fu, kFightManagerKey = 0x08002717u;
constexpr int32_t kEveryFlag = -1, kPauseAction = 9, kMessageId = 50, kIdleId = 111, kWatchId = 110;
constexpr int32_t kVoice = 1, kEffects = 2, kMusic = 0;
constexpr int32_t kCloseSound = int32_t(0xf0070073u), kLanguageSound = int32_t(0xf0070070u),
                  kMoveSound = int32_t(0xf00e0006u), kVoiceTestLine = int32_t(0xf00a0001u);
constexpr int32_t kFadeParam = 23005, kSliderParam = 23004;
constexpr float kFadeStep = 0.166667f;
/// Backdrop effects switched with the menu: 87..91 on the objects of
/// words 44..48, and 65, 66 switched off with it.
constexpr int32_t kHiddenEffectFirst = 87, kHiddenEffects = 5, kExtraBackdrop[] = {65, 66};

/// The Menus object with its variables, current for the scope.
class Target
{
public:
    explicit Target(OBJ_tdst_GameObject* menus) : m_Object(menus), m_Vars(flow::MenusOf(menus))
    {
        if (m_Vars) m_Scope.emplace(menus);
    }
    explicit operator bool() const { return m_Vars != nullptr; }
    MenusVars& V() { return *m_Vars; }
    OBJ_tdst_GameObject* O() const { return m_Object; }

private:
    OBJ_tdst_GameObject* m_Object;
    MenusVars* m_Vars;
    std::optional<AI2C_ScopedTarget> m_Scope;
};

/// Word n of the Menus object's variables (the page words the builder fills).
int32_t& MenusWord(MenusVars& v, uint32_t n)
{
    return reinterpret_cast<int32_t*>(&v)[n];
}

/// The on/off items show their setting and the camera insert frequency
/// its effect.
void RefreshValues(MenusVars& v, OBJ_tdst_GameObject* self);

/// Page words: options, controls, pad, language.
constexpr uint32_t kOptionsPage = 42, kControlsPage = 31, kPadPage = 32, kLanguagePage = 205;

AI_tdst_Function* TrackOfKey(uint32_t key)
{
    return AI_ValueToFunction(AI_ResolveKey('\'', key));
}


float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

void StopSound(int32_t& instance, float fade)
{
    if (instance > 0) SND_Stop(instance, fade);
    instance = 0;
}

/// The volume sliders show their category's level.
void RefreshSliders(MenusVars& v, OBJ_tdst_GameObject* self)
{
    for (int32_t c = 0; c < 3; ++c)
    {
        const int32_t level = flow::settings::VolumeToLevel(SND_GetCategoryVolume(c));
        AI_EvalFunc_SFXSetFloat_C(self, v.ai_SliderEffects[c], kSliderParam, float(level) / 9.0f);
    }
}

/// Option -n / n: the slider of category n - 1 one level down / up.
void MoveSlider(MenusVars& v, OBJ_tdst_GameObject* self, int32_t option)
{
    const int32_t category = std::abs(option) - 1;
    const int32_t level = flow::settings::VolumeToLevel(SND_GetCategoryVolume(category));
    const int32_t moved = std::clamp(level + (option > 0 ? 1 : -1), 0, 9);
    if (moved != level)
    {
        SND_SetCategoryVolume(category, flow::settings::LevelToVolume(moved));
        AI_EvalFunc_SNDPlay_C(self, kMusic, kMoveSound);
        if (category == kVoice && AI_EvalFunc_SNDIsVoiceQueueEmpty_C() && !SND_IsPlaying(v.i_SliderSound))
            v.i_SliderSound = AI_EvalFunc_SNDPlay_C(self, kVoice, kVoiceTestLine);
    }
    RefreshSliders(v, self);
}

void Toggle(uint32_t word)
{
    USet(word, UGet(word) ? 0 : 1);
}

/// Option changes of message 50/2.
void Option(MenusVars& v, OBJ_tdst_GameObject* self, int32_t value)
{
    using namespace flow::menuword;
    switch (value)
    {
    case 4: Toggle(b_FreeLookInverted); break;
    case 5: Toggle(b_NavInverted); break;
    case 6:
    case 7:
    {
        const int32_t now = UGet(i_CameraInsertFrequency);
        const int32_t moved = now + (value == 6 ? 1 : -1);
        if (moved >= 0 && moved <= 3)
        {
            Menus_fnv_SetCameraInsertFrequency(self, moved);
            AI_EvalFunc_SNDPlay_C(self, kMusic, kMoveSound);
        }
        break;
    }
    case 8: AI_EvalFunc_INOSetPadOption_C(AI_EvalFunc_INOGetPadOption_C() ? 0 : 1); break;
    case 9: Toggle(b_Tutorials); break;
    case 1000: Toggle(b_DebugKeys); break;
    case 1001: Toggle(b_HudEnabled); break;
    case 1002: Toggle(b_DebugOption); break;
    case 1003:
        // The message-box test from its first text, in the slot that keeps
        // the menu on while it runs.
        if (AI_tdst_Function* track = TrackOfKey(flow::kBoxTestKey))
        {
            MenusWord(v, flow::menus::kBoxTest) = 0;
            AI_EvalFunc_AITrackChange_C(flow::kMenusFadeSlot, track);
        }
        break;
    case -3:
    case -2:
    case -1:
    case 1:
    case 2:
    case 3: MoveSlider(v, self, value); break;
    default: break;
    }
    RefreshValues(v, self);
}

/// Entering a page (50/3): its settings go into the settings word, then it opens.
void EnterPage(MenusVars& v, OBJ_tdst_GameObject* self, int32_t page)
{
    if (page == v.i_SoundPage)
    {
        RefreshSliders(v, self);
        Menus_fnv_StoreVolumes(self);
    }
    else if (page == MenusWord(v, kOptionsPage))
        Menus_fnv_StoreTutorials(self);
    else if (page == MenusWord(v, kControlsPage))
        Menus_fnv_StoreAxis(self);
    else if (page == MenusWord(v, kPadPage))
        Menus_fnv_StorePad(self);
    else if (page == MenusWord(v, kLanguagePage))
        Menus_fnv_StoreLanguage(self);
    RefreshValues(v, self);
    AI_EvalFunc_MENUOpenPage_C(page, 1, 0);
}

/// Leaving a page with back (50/7) puts its settings back from the word.
void LeavePage(MenusVars& v, OBJ_tdst_GameObject* self, int32_t page)
{
    using namespace flow::menuword;
    const uint32_t s = uint32_t(UGet(ul_Settings));
    if (page == v.i_SoundPage)
    {
        Menus_fnv_ApplyVolumes(self);
        StopSound(v.i_SliderSound, 0.5f);
        StopSound(v.i_MusicSliderSound, 0.5f);
        AI_EvalFunc_AITrackClear_C(flow::kMenusFadeSlot);
        return;
    }
    if (page == MenusWord(v, kOptionsPage)) USet(b_Tutorials, s & flow::settings::kTutorialsOffBit ? 0 : 1);
    if (page == MenusWord(v, kControlsPage)) Menus_fnv_ApplyAxis(self);
    if (page == MenusWord(v, kPadPage)) AI_EvalFunc_INOSetPadOption_C(s & flow::settings::kPadBit ? 1 : 0);
    RefreshValues(v, self);
}

void Message(MenusVars& v, OBJ_tdst_GameObject* self, const AI_tdst_Message& m)
{
    using namespace flow::menuword;
    if (m.l_Id == kIdleId || m.l_Id == kWatchId)
    {
        if (AI_tdst_Function* track = TrackOfKey(m.l_Id == kIdleId ? flow::kMenusIdleKey : flow::kMenusPauseWatchKey))
            AI_EvalFunc_AITrackChange_C(flow::kMenusWatchSlot, track);
        return;
    }
    if (m.l_Id != kMessageId) return;
    const int32_t arg = m.l_Int2;
    switch (m.l_Int1)
    {
    case 0:
        USet(b_ReturnToMenu, 1);
        Menus_fnv_CloseToGame(self);
        Global_fnv_ReloadWOL(flow::GlobalObject(), uint32_t(arg));
        break;
    case 1:
        if (arg >= 0 && arg < TEXT_GetLanguageCount() && arg != TEXT_GetLanguage())
        {
            TEXT_SetLanguage(arg);
            AI_EvalFunc_SNDPlay_C(self, kMusic, kLanguageSound);
            if (v.b_MenuOn) Menus_fnv_PauseMusic(self);
        }
        AI_EvalFunc_MENUClosePage_C(-1, 0);
        break;
    case 2: Option(v, self, arg); break;
    case 3: EnterPage(v, self, arg); break;
    case 6:
        if (v.b_MenuOn && v.f_OpenTime > 0.0f) v.f_OpenTime = -1.0f;
        Menus_fnv_CloseToGame(self);
        Global_fnv_ReloadLatestCheckpoint(flow::GlobalObject());
        break;
    case 7: LeavePage(v, self, arg); break;
    case 20: Menus_fnv_WriteSave(self, arg); break;
    case 1013:
        StopSound(v.i_SliderSound, 0.5f);
        StopSound(v.i_MusicSliderSound, 0.5f);
        AI_EvalFunc_AITrackClear_C(flow::kMenusFadeSlot);
        break;
    case 2000:
        USet(b_FreeLookInverted, arg);
        Menus_fnv_StoreAxis(self);
        break;
    case 2001:
        USet(b_NavInverted, arg);
        Menus_fnv_StoreAxis(self);
        break;
    case 2002:
        Menus_fnv_SetCameraInsertFrequency(self, arg);
        Menus_fnv_StoreAxis(self);
        break;
    case 2003: USet(b_DebugKeys, arg); break;
    case 2004: USet(b_HudEnabled, arg); break;
    case 2005: USet(b_DebugOption, arg); break;
    case 2006:
        USet(b_Tutorials, arg);
        Menus_fnv_StoreTutorials(self);
        break;
    default: return;
    }
    if (m.l_Int1 >= 2000) RefreshValues(v, self);
}

/// The frame time, the pad-message permission and the backdrop: what both
/// watch tracks do.
void Housekeeping(OBJ_tdst_GameObject* self)
{
    Menus_fnv_PadMessagePermission(self);
    Menus_fnv_UpdateBackdrop(self, 0);
}

/// The last closing's fade-out still waits to resume the game: an opening
/// now finds the game paused already and must not pause it a second time.
bool ResumePending()
{
    const AI_tdst_Instance* i = AI_gpst_CurrentInstance;
    const AI_tdst_Function* f = i ? AI_ValueToFunction(i->aul_TrackFunctions[flow::kMenusFadeSlot]) : nullptr;
    return f && f->ul_Key == flow::kMenusFadeOutKey;
}

bool FadeSlotEmpty()
{
    const AI_tdst_Instance* i = AI_gpst_CurrentInstance;
    return !i || !AI_ValueToFunction(i->aul_TrackFunctions[flow::kMenusFadeSlot]);
}
}  // namespace

void Menus_fnv_PauseGame(OBJ_tdst_GameObject* menus)
{
    Target t(menus);
    if (!t) return;
    MenusVars& v = t.V();
    v.f_SavedTimeScale = AI_EvalFunc_TIMEGetScale_C();
    AI_EvalFunc_TIMESetScale_C(1.0f);
    AI_EvalFunc_TIMEPause_C();
    AI_EvalFunc_WORDeactivateObjects_C(0, kEveryFlag);
    // The menu's own tracks watch the pause button and the pages: it stays on.
    AI_EvalFunc_OBJActivate_C(menus);
    GameInterfaceManager_fnv_Deactivate(flow::FlowObject(kInterfaceKey));
    v.b_EventPlayerPaused = AI_EvalFunc_EVEPlayerIsStarting_C() && !AI_EvalFunc_EVEPlayerIsActive_C() ? 1 : 0;
    if (v.b_EventPlayerPaused) AI_EvalFunc_EVEPlayerPause_C();
    SND_PauseCategory(kVoice);
    SND_PauseCategory(kEffects);
}

void fnv_ResumeGameFromMenu(OBJ_tdst_GameObject* menus)
{
    Target t(menus);
    if (!t) return;
    MenusVars& v = t.V();
    SND_ResumeCategory(kVoice);
    SND_ResumeCategory(kEffects);
    AI_EvalFunc_INOFlush_C(0);
    if (v.b_EventPlayerPaused) AI_EvalFunc_EVEPlayerResume_C();
    GameInterfaceManager_fnv_Activate(flow::FlowObject(kInterfaceKey));
    AI_EvalFunc_WORActivateObjects_C(0, kEveryFlag);
    AI_EvalFunc_TIMEResume_C();
    AI_EvalFunc_TIMESetScale_C(v.f_SavedTimeScale);
    v.f_SavedTimeScale = 1.0f;
}

void Menus_fnv_PauseMusic(OBJ_tdst_GameObject*)
{
    SND_PauseCategory(kMusic);
}

void Menus_fnv_ResumeMusic(OBJ_tdst_GameObject*)
{
    SND_ResumeCategory(kMusic);
}

void Menus_fnv_OpenPauseMenu(OBJ_tdst_GameObject* menus)
{
    Target t(menus);
    if (!t) return;
    MenusVars& v = t.V();
    if (!ResumePending()) Menus_fnv_PauseGame(menus);
    v.i_PauseIgnore = flow::kPauseIgnoreFrames;
    v.b_MenuOn = 1;
    v.f_OpenTime = Now();
    v.f_HintSeconds = 7.0f;
    Menus_fnv_PauseMusic(menus);
    if (AI_tdst_Function* fadeIn = TrackOfKey(flow::kMenusFadeInKey))
        AI_EvalFunc_AITrackChange_C(flow::kMenusFadeSlot, fadeIn);
}

namespace
{
/// What closing the pause menu and closing to the game share.
void CloseCommon(MenusVars& v, OBJ_tdst_GameObject* self)
{
    AI_EvalFunc_MENUClosePage_C(-1, 1);
    v.i_PauseIgnore = flow::kPauseIgnoreFrames;
    if (v.b_MenuOn)
    {
        StopSound(v.i_NarrationLine, 0.0f);
        StopSound(v.i_SliderSound, 0.0f);
        AI_EvalFunc_SNDPlay_C(self, kMusic, kCloseSound);
        v.b_MenuOn = 0;
    }
    v.f_OpenTime = -1.0f;
    v.f_HintSeconds = -1.0f;
    // A scripted opening kept the pause button off until its page closed.
    v.b_OpenedByScript = 0;
}
}  // namespace

void Menus_fnv_ClosePauseMenu(OBJ_tdst_GameObject* menus)
{
    Target t(menus);
    if (!t) return;
    CloseCommon(t.V(), menus);
    if (AI_tdst_Function* fadeOut = TrackOfKey(flow::kMenusFadeOutKey))
        AI_EvalFunc_AITrackChange_C(flow::kMenusFadeSlot, fadeOut);
}

void Menus_fnv_CloseToGame(OBJ_tdst_GameObject* menus)
{
    Target t(menus);
    if (!t) return;
    MenusVars& v = t.V();
    const bool paused = v.b_MenuOn != 0;
    AI_EvalFunc_INOFlush_C(0);
    CloseCommon(v, menus);
    AI_EvalFunc_AITrackClear_C(flow::kMenusFadeSlot);
    if (paused)
    {
        Menus_fnv_ResumeMusic(menus);
        fnv_ResumeGameFromMenu(menus);
    }
}

void Menus_fnv_OpenScripted(OBJ_tdst_GameObject*)
{
    OBJ_tdst_GameObject* menus = flow::FlowObject(flow::kMenusKey);
    Target t(menus);
    if (!t) return;
    MenusVars& v = t.V();
    v.b_OpenedByScript = 1;
    if (v.b_MenuOn)
    {
        AI_EvalFunc_MENUOpenPage_C(v.i_ScriptedPage, 1, 1);
        Menus_fnv_PlayNarration(menus);
    }
    else
    {
        SND_StopCategory(kVoice);
        SND_StopCategory(kEffects);
        if (!ResumePending()) Menus_fnv_PauseGame(menus);
        v.b_MenuOn = 1;
        int32_t suspended = 0;
        Fight_Manager_fnv_CancelSuspension(flow::FlowObject(kFightManagerKey), &suspended);
        if (!suspended) AI_EvalFunc_SNDStopState_C(0);
        AI_EvalFunc_SNDStopState_C(6);
        if (AI_tdst_Function* opening = TrackOfKey(flow::kMenusOpeningKey))
            AI_EvalFunc_AITrackChange_C(flow::kMenusFadeSlot, opening);
    }
    v.f_OpenTime = Now();
    v.f_HintSeconds = 10.0f;
}

void Menus_fnv_UpdateBackdrop(OBJ_tdst_GameObject* menus, int32_t immediate)
{
    Target t(menus);
    if (!t) return;
    MenusVars& v = t.V();
    const bool on = v.b_MenuOn != 0;
    if (on != (v.b_BackdropShown != 0))
    {
        AI_EvalFunc_SFXSetFlag_C(menus, v.i_BackdropEffect, 0, on);
        for (int32_t i = 0; i < kHiddenEffects; ++i)
            if (OBJ_tdst_GameObject* o = AI_ValueToObject(v.ao_Hidden[i]))
                AI_EvalFunc_SFXSetFlag_C(o, kHiddenEffectFirst + i, 0, on);
        if (!on)
            for (int32_t id : kExtraBackdrop) AI_EvalFunc_SFXSetFlag_C(menus, id, 0, 0);
        v.b_BackdropShown = on;
    }
    const float target = on ? 1.0f : 0.0f;
    const float fade = AI_EvalFunc_SFXGetFloat_C(menus, v.i_FadeEffect, kFadeParam);
    const float moved = immediate ? target : fade + std::clamp(target - fade, -kFadeStep, kFadeStep);
    AI_EvalFunc_SFXSetFloat_C(menus, v.i_FadeEffect, kFadeParam, moved);
    AI_EvalFunc_SFXSetFlag_C(menus, v.i_FadeEffect, 0, moved > 0.0f);
}

void Menus_fnv_PadMessagePermission(OBJ_tdst_GameObject* menus)
{
    Target t(menus);
    if (!t) return;
    MenusVars& v = t.V();
    const float now = Now();
    bool give = false;
    if (v.b_PadRequest && now - v.f_PadRequestTime >= 0.2f && AI_EvalFunc_WORGetLetterbox_C() <= 0.0f)
        give = !v.b_PadPermission;
    else if (!v.b_PadPermission && !v.b_PadHold && now - v.f_PadHoldTime >= 2.5f)
    {
        constexpr uint32_t kHeroPadWord = 449;
        AI_tdst_Instance* hero = AI_InstanceOfObject(flow::MainActor(0));
        give = hero && hero->puc_Variables && (kHeroPadWord + 1) * 4 <= hero->ul_VariableSize &&
               AI_Word(hero->puc_Variables + 4 * kHeroPadWord) != 0;
    }
    if (!give) return;
    v.b_PadRequest = 0;
    v.f_PadRequestTime = 0.0f;
    v.b_PadHold = 0;
    v.b_PadPermission = 1;
    AI_EvalFunc_INOSetPadMessageFlag_C(1);
}

void Menus_fnv_PlayNarration(OBJ_tdst_GameObject* menus)
{
    Target t(menus);
    if (!t) return;
    using namespace flow::menuword;
    const int32_t act = UGet(i_NarrationAct);
    if (act == 8) return;
    const auto count = [](int32_t i) { return UGet(ai_NarrationCount + 1 + uint32_t(i)); };
    const auto add = [](int32_t i) { USet(ai_NarrationCount + 1 + uint32_t(i), UGet(ai_NarrationCount + 1 + uint32_t(i)) + 1); };
    // Counters A..D are universe words 50..53 (word 49 is the array's dimension).
    const int32_t a = count(0), b = count(1), c = count(2), d = count(3);
    const uint32_t list = flow::Universe() ? flow::Universe()->ul_CurrentWOL : 0;
    const float x = float(CRT_rand()) / 32767.0f;
    AI_tdst_Instance* companion = AI_InstanceOfObject(flow::MainActor(1));
    const bool companionState4 = companion && companion->puc_Variables && 43 * 4 <= companion->ul_VariableSize &&
                                 AI_Word(companion->puc_Variables + 42 * 4) == 4;
    AI_tdst_Instance* hero = AI_InstanceOfObject(flow::MainActor(0));
    const int32_t heroState =
        hero && hero->puc_Variables && 903 * 4 <= hero->ul_VariableSize ? AI_Word(hero->puc_Variables + 902 * 4) : 0;
    uint32_t line = 0;
    if ((act == 1 || act == 2) && a + b < -2)
    {
        line = 0xf00b0015u;
        add(act == 1 ? 0 : 1);
    }
    else if (act == 1 && a == 0 && list != 0x2200b5afu)
    {
        line = 0xf00b001fu;
        add(0);
    }
    else if (act == 2 && b == 0 && list == 0x2200b675u)
    {
        line = 0xf00b0020u;
        add(1);
    }
    else if (act == 3 && list == 0x4d0006e2u && c < 0)
    {
        if (c == -2 || c == -1)
        {
            line = c == -2 ? 0xf00b000fu : 0xf00b000du;
            add(2);
        }
    }
    else if (act >= 4 && act <= 7)
    {
        if (d != 0 || act == 7 || list == 0x4d000a1eu)
            line = x < 0.2f ? 0xf00b001bu : 0xf00b0017u;
        else
            line = 0xf00b0021u;
    }
    else if (companionState4 && x < 0.5f)
        line = 0xf00b0018u;
    else
    {
        if (x < 0.2f)
            line = heroState == 0 ? 0xf00b001du : heroState == 1 ? 0xf00b0019u : heroState == 2 ? 0xf00b001eu : 0xf00b001au;
        else
            line = 0xf00b0017u;
        if (act == 3) add(2);
    }
    if (line) t.V().i_NarrationLine = AI_EvalFunc_SNDPlay_C(menus, kVoice, int32_t(line));
}

void fnv_PlaySituationVoice(OBJ_tdst_GameObject* object)
{
    Menus_fnv_PlayNarration(object);
}

int Menus_trk_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MenusVars* v = flow::MenusOf(self);
    if (!v) return AI_Cl_CompiledDone;
    v->b_SavePossible = AI_EvalFunc_SAVGetStatus_C(5);
    // The save road's step waits its half second before the messages.
    if (Menus_fnb_SaveStep(self)) return AI_Cl_Yield;
    if (v->b_RefreshTutorials)
    {
        v->b_RefreshTutorials = 0;
        RefreshValues(*v, self);
    }
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        Message(*v, self, m);
    }
    return AI_Cl_CompiledDone;
}

int Menus_trk_PauseWatch()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MenusVars* v = flow::MenusOf(self);
    if (!v) return AI_Cl_CompiledDone;
    const bool saving = v->i_SaveBox == 1 || v->i_SaveStep != 0;
    if (v->i_PauseIgnore > 0)
        v->i_PauseIgnore -= 1;
    else if (!v->b_OpenedByScript && !saving && AI_EvalFunc_INOIsActionJustPressed_C(0, kPauseAction))
    {
        if (!v->b_MenuOn && AI_EvalFunc_WORGetLetterbox_C() <= 0.0f)
            Menus_fnv_OpenPauseMenu(self);
        else if (v->b_MenuOn)
        {
            if (v->f_OpenTime > 0.0f) v->f_OpenTime = -1.0f;
            Menus_fnv_ClosePauseMenu(self);
        }
    }
    if (v->b_MenuOn && !AI_EvalFunc_MENUIsPageOpen_C() && FadeSlotEmpty() && !saving)
    {
        if (v->f_OpenTime > 0.0f) v->f_OpenTime = -1.0f;
        Menus_fnv_ClosePauseMenu(self);
    }
    if (v->f_HintSeconds >= 0.0f && v->f_OpenTime >= 0.0f && Now() - v->f_OpenTime >= v->f_HintSeconds)
        v->f_HintSeconds = -1.0f;
    Housekeeping(self);
    return AI_Cl_CompiledDone;
}

int Menus_trk_Idle()
{
    Housekeeping(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- Global hooks of the save box and the encounters
void Global_fnv_EmptyHook(OBJ_tdst_GameObject*) {}

int32_t Global_fnb_TestStateBits(OBJ_tdst_GameObject* global, int32_t mask)
{
    // The game-state word is the Global's word 132 (byte 528), the word its
    // debug toggles also live in.
    const flow::GlobalVars* v = flow::GlobalOf(global);
    return v && (v->ul_DebugToggles & uint32_t(mask)) != 0 ? 1 : 0;
}

namespace
{
/// What a page's confirm (a press of action 0) also does besides its items'
/// actions: nothing, close the page with the back sound (the group kept in
/// word 6), or, on the sound page, the same closing that also tells the
/// Menus object (50, 1013, sound page) to stop the slider sounds.
enum class ConfirmCloses : uint8_t
{
    No,
    Page,
    SoundPage,
};
/// The pages of the pause menu by their word (pause, options, scripted
/// opening, then sound, game, controls, pad, language, debug, save slots),
/// each with its title (text offset of the bank whose reference the two
/// words from bankWord hold) and its legend flags. The front end knows the
/// pause, scripted and save-slot pages by their titles. A page over the
/// pause or options page never opens over another such page: those share
/// the lines of the Menus object's text object after the first three
/// pages' lines.
struct PageTitle
{
    uint32_t word, bankWord, offset;
    int32_t legend;
    ConfirmCloses closes;
    bool sharesLines = true;
};
constexpr PageTitle kPages[] = {
    {194, 118, 0, 2, ConfirmCloses::No, false}, {42, 29, 0, 3, ConfirmCloses::No, false},
    {138, 118, 4, 2, ConfirmCloses::No, false}, {111, 153, 0, 5, ConfirmCloses::SoundPage},
    {83, 29, 45, 3, ConfirmCloses::No},         {31, 155, 0, 5, ConfirmCloses::Page},
    {32, 130, 0, 5, ConfirmCloses::Page},       {205, 29, 5, 5, ConfirmCloses::No},
    {88, 71, 16, 1, ConfirmCloses::Page},       {199, 118, 10, 3, ConfirmCloses::No}};
/// Word of the group that closes the controls, pad and debug pages.
constexpr uint32_t kClosePageGroupWord = 6;
/// Where the pages' lines start and how far apart their rows stand.
constexpr float kPageX = 0.1f, kPageY = 0.2f, kRowSpacing = 0.07f;

/// What an on/off item shows, and the texts of on and off: offsets of the
/// bank whose reference the two words from bankWord hold.
enum class Shows : uint8_t
{
    Nothing,
    Tutorials,
    FreeLook,
    Nav,
    PadOption,
    DebugKeys,
    Hud,
    DebugOption,
};
struct OnOffTexts
{
    uint32_t bankWord, on, off;
};
constexpr OnOffTexts kSettingsOnOff{29, 31, 32}, kControlsOnOff{155, 3, 4};

/// What an item does: its confirm closes every page of the menu, its
/// confirm sends a message (50, code, argument) to the Menus object, or
/// left sends (50, code, leftArgument) and right (50, code, argument).
enum class ItemKind : uint8_t
{
    ClosesMenu,
    Confirm,
    Sides,
};
/// The items of the pages: the page's word, the text (bank reference word,
/// offset), the word that keeps the item and its action, the argument a
/// page's word when argumentWord is set. A row of count items steps the
/// text offset, the item's word and the argument by one an item (count
/// kPerLanguage: one item a text language). A main-menu-only item is built
/// only while the current world list is the main menu's.
struct PageItem
{
    uint32_t pageWord, bankWord, offset, itemWord;
    ItemKind kind;
    int32_t code = 0, argument = 0, leftArgument = 0;
    bool argumentWord = false;
    int32_t count = 1;
    bool mainMenuOnly = false;
    /// An on/off item: its label also shows the on or off text at its right.
    Shows shows = Shows::Nothing;
    OnOffTexts texts = kSettingsOnOff;
    /// An effect id its label shows and hides with it (a level display), -1 none.
    int32_t display = -1;
};
constexpr uint32_t kMainMenuList = 0x0e00016cu;
/// The bank word of items without a text (their label stays empty).
constexpr uint32_t kNoText = 0;
constexpr uint32_t kNoTextKey = 0xffffffffu;
constexpr int32_t kPerLanguage = -1;
/// The language items' words run from 21 up to the word before the move sound's.
constexpr int32_t kMaxLanguages = 6;

constexpr PageItem ClosesMenu(uint32_t page, uint32_t bank, uint32_t offset, uint32_t item)
{
    return {page, bank, offset, item, ItemKind::ClosesMenu};
}
constexpr PageItem Sends(uint32_t page, uint32_t bank, uint32_t offset, uint32_t item, int32_t code,
                         int32_t argument, int32_t count = 1)
{
    return {page, bank, offset, item, ItemKind::Confirm, code, argument, 0, false, count};
}
/// Confirm opens the page of that word (50, 3, page).
constexpr PageItem Opens(uint32_t page, uint32_t bank, uint32_t offset, uint32_t item, uint32_t pageWord,
                         bool mainMenuOnly = false)
{
    return {page, bank, offset, item, ItemKind::Confirm, 3, int32_t(pageWord), 0, true, 1, mainMenuOnly};
}
constexpr PageItem Sides(uint32_t page, uint32_t bank, uint32_t offset, uint32_t item, int32_t code, int32_t left,
                         int32_t right, Shows shows = Shows::Nothing, OnOffTexts texts = kSettingsOnOff)
{
    return {page, bank, offset, item, ItemKind::Sides, code, right, left, false, 1, false, shows, texts};
}
/// Left and right move the level its display effect shows.
constexpr PageItem Level(uint32_t page, uint32_t bank, uint32_t offset, uint32_t item, int32_t code, int32_t left,
                         int32_t right, int32_t display)
{
    return {page, bank, offset, item, ItemKind::Sides, code, right, left, false, 1, false, Shows::Nothing,
            kSettingsOnOff, display};
}

constexpr int32_t kToMainMenu = int32_t(kMainMenuList);
constexpr PageItem kItems[] = {
    // pause
    ClosesMenu(194, 118, 1, 8), Opens(194, 118, 2, 120, 42), Sends(194, 118, 3, 97, 0, kToMainMenu),
    Opens(194, 71, 16, 52, 88),
    // scripted opening
    Sends(138, 118, 5, 69, 6, 0), Sends(138, 118, 6, 26, 0, kToMainMenu),
    // options
    Opens(42, 29, 1, 204, 111), Opens(42, 29, 45, 76, 83), Opens(42, 29, 3, 5, 31), Opens(42, 29, 4, 4, 32),
    Opens(42, 29, 5, 121, 205, true),
    // sound: the sliders of music, voice and effects, one level down or up
    Level(111, 153, 1, 10, 2, -1, 1, 70), Level(111, 153, 2, 11, 2, -2, 2, 71), Level(111, 153, 3, 12, 2, -3, 3, 72),
    // game: tutorials on/off
    Sides(83, 29, 46, 126, 2, 9, 9, Shows::Tutorials),
    // controls: free look and navigation inverted, the camera insert frequency
    Sides(31, 155, 1, 65, 2, 4, 4, Shows::FreeLook, kControlsOnOff),
    Sides(31, 155, 2, 66, 2, 5, 5, Shows::Nav, kControlsOnOff), Level(31, 29, 34, 14, 2, 7, 6, 69),
    // pad option
    Sides(32, 202, 11, 68, 2, 8, 8, Shows::PadOption),
    // language i
    Sends(205, 29, 39, 21, 1, 0, kPerLanguage),
    // debug
    Sides(88, 71, 3, 189, 2, 1000, 1000, Shows::DebugKeys), Sides(88, 71, 17, 35, 2, 1001, 1001, Shows::Hud),
    Sides(88, 71, 18, 49, 2, 1002, 1002, Shows::DebugOption),
    Sends(88, 71, 19, 57, 2, 1003),
    // save slots 0..9
    Sends(199, kNoText, 0, 160, 20, 0, 10),
};

int32_t RowCount(const PageItem& item)
{
    return item.count == kPerLanguage ? std::min(TEXT_GetLanguageCount(), kMaxLanguages) : item.count;
}

/// A message action (50, code, argument) to the Menus object.
int32_t MessageAction(OBJ_tdst_GameObject* self, int32_t code, int32_t argument)
{
    AI_tdst_Message m{};
    m.l_Id = kMessageId;
    m.l_Int1 = code;
    m.l_Int2 = argument;
    return ScriptMenu_CreateMessageAction(self, &m);
}

/// The action runs on a press of action 0 whichever item has the focus.
void BindToConfirm(const MenusVars& v, int32_t action)
{
    ScriptMenuAction* a = ScriptMenu_gpst_Manager->Actions.Get(action);
    ScriptMenuTrigger* t = ScriptMenu_gpst_Manager->Triggers.Get(v.ai_Triggers[flow::kTriggerConfirm]);
    if (a && t) a->m_Triggers.push_back(t);
}

/// The items' actions, the left and right ones with the move sound (the
/// confirm builder adds it to its own).
void BindItems(MenusVars& v, OBJ_tdst_GameObject* self)
{
    for (const PageItem& item : kItems)
        for (int32_t i = 0; i < RowCount(item); ++i)
        {
            const int32_t target = MenusWord(v, item.itemWord + uint32_t(i));
            if (target < 0) continue;  // not built
            const int32_t argument = (item.argumentWord ? MenusWord(v, uint32_t(item.argument)) : item.argument) + i;
            switch (item.kind)
            {
            case ItemKind::ClosesMenu:
                Menus_fn_ItemAddConfirmAction(self, self, ScriptMenu_CreateCloseAction(self, 1, -1, 0), target);
                break;
            case ItemKind::Confirm:
                Menus_fn_ItemAddConfirmAction(self, self, MessageAction(self, item.code, argument), target);
                break;
            case ItemKind::Sides:
            {
                const int32_t left = ScriptMenu_CreateActionGroup(
                    self, MessageAction(self, item.code, item.leftArgument), v.i_MoveSound);
                const int32_t right =
                    ScriptMenu_CreateActionGroup(self, MessageAction(self, item.code, argument), v.i_MoveSound);
                Menus_fn_ItemAddLeftRightActions(self, self, left, right, target);
                break;
            }
            }
        }
}

/// The closing groups of the pages whose confirm closes them, among their
/// back actions.
void BindPageClosings(MenusVars& v, OBJ_tdst_GameObject* self)
{
    const int32_t closePage = ScriptMenu_CreateActionGroup(self, ScriptMenu_CreateCloseAction(self, 0, -1, 0),
                                                           v.i_BackSound);
    BindToConfirm(v, closePage);
    MenusWord(v, kClosePageGroupWord) = closePage;
    const int32_t closeSound = ScriptMenu_CreateActionGroup(
        self, ScriptMenu_CreateActionGroup(self, ScriptMenu_CreateCloseAction(self, 0, -1, 0), v.i_BackSound),
        MessageAction(self, 1013, v.i_SoundPage));
    BindToConfirm(v, closeSound);
    for (const PageTitle& p : kPages)
    {
        if (p.closes == ConfirmCloses::No) continue;
        ScriptMenuPage* page = ScriptMenu_gpst_Manager->Pages.Get(MenusWord(v, p.word));
        ScriptMenuAction* group =
            ScriptMenu_gpst_Manager->Actions.Get(p.closes == ConfirmCloses::Page ? closePage : closeSound);
        if (page && group) page->AddAction(group);
    }
}
constexpr uint32_t kMessageBoxOwner = 0x0b0044f7u;
constexpr int32_t kBackdropId = 85, kBackdropFadeId = 93, kSliderIds[] = {70, 71, 72}, kCameraDisplayId = 69;
constexpr uint32_t kSliderWords[] = {196, 197, 198};
/// The on/off texts stand this far right of their item's text.
constexpr float kValueX = 0.35f;
/// The pad page's picture item: the button names of word 130's texts +1
/// and +3..+12, in two columns around the pad.
constexpr uint32_t kPadPictureBankWord = 130;
constexpr uint32_t kPadButtonTexts[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr float kPictureColumnX[] = {0.15f, 0.75f}, kPictureY = 0.5f, kPictureRow = 0.06f;

bool IsOn(Shows shows)
{
    using namespace flow::menuword;
    switch (shows)
    {
    case Shows::Tutorials: return UGet(b_Tutorials) != 0;
    case Shows::FreeLook: return UGet(b_FreeLookInverted) != 0;
    case Shows::Nav: return UGet(b_NavInverted) != 0;
    case Shows::PadOption: return AI_EvalFunc_INOGetPadOption_C() != 0;
    case Shows::DebugKeys: return UGet(b_DebugKeys) != 0;
    case Shows::Hud: return UGet(b_HudEnabled) != 0;
    case Shows::DebugOption: return UGet(b_DebugOption) != 0;
    case Shows::Nothing: break;
    }
    return false;
}

TEXT_tdst_Ref OnOffText(MenusVars& v, const PageItem& item, bool on)
{
    return {uint32_t(MenusWord(v, item.texts.bankWord)),
            uint32_t(MenusWord(v, item.texts.bankWord + 1)) + (on ? item.texts.on : item.texts.off)};
}

void RefreshValues(MenusVars& v, OBJ_tdst_GameObject* self)
{
    if (!ScriptMenu_gpst_Manager) return;
    for (const PageItem& item : kItems)
    {
        if (item.shows == Shows::Nothing) continue;
        const ScriptMenuItem* i = ScriptMenu_gpst_Manager->Items.Get(MenusWord(v, item.itemWord));
        // The on/off text is the last text of the item's label.
        if (i && i->m_pMain) i->m_pMain->SetLastTextRef(OnOffText(v, item, IsOn(item.shows)));
    }
    const int32_t frequency = UGet(flow::menuword::i_CameraInsertFrequency);
    AI_EvalFunc_SFXSetFloat_C(self, kCameraDisplayId, kSliderParam, float(frequency) / 3.0f);
}

/// A level display (type 23) at the height, hidden: the label of the item
/// just made shows and hides it with the item.
void AddDisplay(MenusVars& v, OBJ_tdst_GameObject* self, int32_t id, float y)
{
    AI_EvalFunc_SFXCreate_C(self, 23, id);
    AI_EvalFunc_SFXSetInt_C(self, id, 23101, 3);
    AI_EvalFunc_SFXSetFloat_C(self, id, 23000, 0.4f);
    AI_EvalFunc_SFXSetFloat_C(self, id, 23001, y);
    AI_EvalFunc_SFXSetFloat_C(self, id, 23002, 0.24f);
    AI_EvalFunc_SFXSetFloat_C(self, id, 23003, 0.08f);
    AI_EvalFunc_SFXSetFlag_C(self, id, 0, 0);
    if (!ScriptMenu_gpst_Manager) return;
    if (ScriptMenuLabel* label = ScriptMenu_gpst_Manager->Labels.Get(v.i_LastLabel))
        label->AddEffect(uint16_t(id));
}

/// The extras of the item just made: its on/off text, its level display.
void AddItemExtras(MenusVars& v, OBJ_tdst_GameObject* self, const PageItem& item)
{
    const float row = v.af_Position[1] - v.f_Spacing;
    if (item.shows != Shows::Nothing)
    {
        const TEXT_tdst_Ref off = OnOffText(v, item, false);
        Menus_fn_LabelAddText(self, self, v.i_LastLabel, off.ul_Key, off.ul_Index, v.af_Position[0] + kValueX, row);
    }
    for (size_t s = 0; s < std::size(kSliderIds); ++s)
        if (item.display == kSliderIds[s])
        {
            // The sliders of music, voice and effects one under the other.
            MenusWord(v, kSliderWords[s]) = kSliderIds[s];
            AddDisplay(v, self, kSliderIds[s], 0.55f - 0.045f + 0.066667f * float(s));
        }
    if (item.display == kCameraDisplayId) AddDisplay(v, self, kCameraDisplayId, row);
}

/// The pad page's picture: an item that cannot take the focus, its label
/// naming the buttons.
void AddPadPicture(MenusVars& v, OBJ_tdst_GameObject* self)
{
    int32_t item = -1;
    Menus_fn_PageAddBlankItem(self, &item, self, 1);
    const uint32_t key = uint32_t(MenusWord(v, kPadPictureBankWord));
    const uint32_t first = uint32_t(MenusWord(v, kPadPictureBankWord + 1));
    constexpr size_t kPerColumn = (std::size(kPadButtonTexts) + 1) / 2;
    for (size_t i = 0; i < std::size(kPadButtonTexts); ++i)
        Menus_fn_LabelAddText(self, self, v.i_LastLabel, key, first + kPadButtonTexts[i],
                              kPictureColumnX[i / kPerColumn], kPictureY + kPictureRow * float(i % kPerColumn));
}
}  // namespace

int Menus_trk_Build()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MenusVars* v = flow::MenusOf(self);
    if (!v) return AI_Cl_CompiledDone;
    Menus_fnv_CreateTriggers(self);
    v->i_StringIndex = 0;
    const bool inMainMenu = flow::Universe() && flow::Universe()->ul_CurrentWOL == kMainMenuList;
    int32_t sharedLines = -1;
    for (const PageTitle& p : kPages)
    {
        if (p.sharesLines && sharedLines < 0) sharedLines = v->i_StringIndex;
        int32_t page = -1;
        Menus_fn_PageCreateWithLegend(self, &page, self, uint32_t(MenusWord(*v, p.bankWord)),
                                      uint32_t(MenusWord(*v, p.bankWord + 1)) + p.offset,
                                      p.sharesLines ? sharedLines : v->i_StringIndex, kPageX, kPageY, kRowSpacing,
                                      p.legend);
        MenusWord(*v, p.word) = page;
        bool linked = false;
        for (const PageItem& item : kItems)
        {
            if (item.pageWord != p.word) continue;
            for (int32_t i = 0; i < RowCount(item); ++i)
            {
                int32_t& word = MenusWord(*v, item.itemWord + uint32_t(i));
                if (item.mainMenuOnly && !inMainMenu)
                {
                    word = -1;  // its actions are not bound either
                    continue;
                }
                const bool text = item.bankWord != kNoText;
                Menus_fn_PageAddTogglableItem(
                    self, &word, self, text ? uint32_t(MenusWord(*v, item.bankWord)) : kNoTextKey,
                    text ? uint32_t(MenusWord(*v, item.bankWord + 1)) + item.offset + uint32_t(i) : 0);
                AddItemExtras(*v, self, item);
                linked = true;
            }
        }
        if (linked) Menus_fn_PageLinkToggles(self, self);
        if (p.word == kPadPage) AddPadPicture(*v, self);
    }
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int Menus_trk_BindActions()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MenusVars* v = flow::MenusOf(self);
    if (!v) return AI_Cl_CompiledDone;
    if (ScriptMenu_gpst_Manager)
    {
        BindItems(*v, self);
        BindPageClosings(*v, self);
    }
    // The backdrop and its fade, hidden.
    v->i_BackdropEffect = kBackdropId;
    AI_EvalFunc_SFXCreate_C(self, 17, kBackdropId);
    AI_EvalFunc_SFXSetFlag_C(self, kBackdropId, 0, 0);
    v->i_FadeEffect = kBackdropFadeId;
    AI_EvalFunc_SFXCreate_C(self, 23, kBackdropFadeId);
    AI_EvalFunc_SFXSetInt_C(self, kBackdropFadeId, 23100, 4);
    AI_EvalFunc_SFXSetInt_C(self, kBackdropFadeId, 23101, -2);
    AI_EvalFunc_SFXSetFloat_C(self, kBackdropFadeId, 23000, 0.0f);
    AI_EvalFunc_SFXSetFloat_C(self, kBackdropFadeId, 23001, 0.0f);
    AI_EvalFunc_SFXSetFloat_C(self, kBackdropFadeId, 23002, 1.0f);
    AI_EvalFunc_SFXSetFloat_C(self, kBackdropFadeId, 23003, 1.0f);
    AI_EvalFunc_SFXSetFloat_C(self, kBackdropFadeId, kFadeParam, 0.0f);
    AI_EvalFunc_SFXSetFlag_C(self, kBackdropFadeId, 0, 0);
    for (int32_t i = 0; i < kHiddenEffects; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(v->ao_Hidden[i]);
        if (!o) continue;
        const int32_t id = kHiddenEffectFirst + i;
        AI_EvalFunc_SFXCreate_C(o, 17, id);
        const MATH_tdst_Vector offset{-0.576f, -14.0f, -0.714f};
        AI_EvalFunc_SFXSetVector_C(o, id, 17200, &offset);
        AI_EvalFunc_SFXSetFlag_C(o, id, 8, 1);
        AI_EvalFunc_SFXSetFloat_C(o, id, 17000, 1.0f);
    }
    if (AI_tdst_Function* main = TrackOfKey(flow::kMenusMainKey)) AI_EvalFunc_AITrackChange_C(flow::kMenusMainSlot, main);
    if (AI_tdst_Function* watch = TrackOfKey(flow::kMenusPauseWatchKey)) AI_EvalFunc_AITrackCurChange_C(watch);
    AI_EvalFunc_TIMEWait_C(0.5f);
    return AI_Cl_CompiledDone;
}

int Menus_trk_Destroy()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MenusVars* v = flow::MenusOf(self);
    if (!v) return AI_Cl_CompiledDone;
    for (int32_t id : kSliderIds) AI_EvalFunc_SFXDelete_C(self, id);
    AI_EvalFunc_SFXDelete_C(self, kCameraDisplayId);
    AI_EvalFunc_SFXDelete_C(self, v->i_BackdropEffect);
    AI_EvalFunc_SFXDelete_C(self, v->i_FadeEffect);
    AI_EvalFunc_MENUDestroyAll_C(flow::FlowObject(kMessageBoxOwner));
    return AI_Cl_CompiledDone;
}
