// The credits roll of the credits world list: sixteen string slots of the
// object's text show a window of the credits bank that moves up one line
// every half second of AI time, fading at both ends; the roll ends eleven
// steps after the bank's last line, or at the next step after a press of
// action 0 or 9, and reloads the main-menu world list.

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtextdisplay.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "engine/Text/TEXT.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWmainmenu.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/flow/FLWinterface.h"

namespace
{
using flow::CreditsVars;

constexpr uint32_t kCameraKey = 0xcc000403u, kMenusKey = 0x0e0001f6u, kInterfaceKey = 0x0e00027fu;
constexpr uint32_t kStartSound = 0xf00701d4u, kLastLineSound = 0xf00701d5u;
constexpr uint32_t kCameraParked = 0x400000u;
constexpr int32_t kEffectId = 500, kCloseMenusId = 111, kEveryFlag = -1, kSlots = 16;
constexpr uint32_t kHeadingColour = 0xff22587eu, kLineColour = 0xff5f7078u;
/// Universe words the end of the roll clears.
constexpr uint32_t kReturnWord = 39, kFlagsWord = 44, kWord77 = 77;
constexpr uint32_t kCreditsFlag = 0x10000000u;

// Replaces word n with (old & keep) | value: the default keep of 0 overwrites the whole word,
// while EndRoll passes ~kCreditsFlag with value 0 to drop one bit and leave the others. Nothing is
// written when there is no global instance or the word would end past its variables; the size test
// is done in 64 bits so a large n can't wrap.
void SetUniverseWord(uint32_t n, uint32_t value, uint32_t keep = 0)
{
    AI_tdst_Instance* g = AI_GlobalInstance();
    if (!g || !g->puc_Variables || (uint64_t(n) + 1) * 4 > g->ul_VariableSize) return;
    uint32_t* w = reinterpret_cast<uint32_t*>(g->puc_Variables + 4 * n);
    *w = (*w & keep) | value;
}

/// Text d of the bank from the reference on; null beyond it.
const char* Line(const CreditsVars& v, int32_t d)
{
    TEXT_tdst_Ref ref;
    TEXT_MakeRef(v.ul_TextKey, v.ul_TextIndex + uint32_t(d), &ref);
    return TEXT_GetString(&ref);
}

int32_t LineCount(const CreditsVars& v)
{
    TEXT_tdst_Ref ref;
    TEXT_MakeRef(v.ul_TextKey, v.ul_TextIndex, &ref);
    return int32_t(TEXT_GetCountFrom(&ref));
}

void ShowLine(OBJ_tdst_GameObject* self, const CreditsVars& v, int32_t slot, int32_t d, int32_t count)
{
    if (d < 0 || d >= count)
    {
        AI_EvalFunc_STRSetString_C(self, slot, "");
        return;
    }
    const char* text = Line(v, d);
    AI_EvalFunc_STRSetString_C(self, slot, text ? text : "");
    const char* previous = d > 0 ? Line(v, d - 1) : nullptr;
    const bool heading = d > 0 && (!previous || !*previous);
    const int32_t chars = AI_EvalFunc_STRGetCharCount_C(self, slot);
    AI_EvalFunc_STRSetCharsColor_C(self, slot, 0, chars, int32_t(heading ? kHeadingColour : kLineColour));
    const MATH_tdst_Vector offset{-0.8f, 1.0f, 0.0f};
    AI_EvalFunc_STRSetCharsOffset_C(self, slot, 0, chars, &offset);
    AI_EvalFunc_STRSetStringFlags_C(self, slot, 5);
}

/// The end of the roll: the world and AI time back, the main menu reloaded.
int EndRoll(OBJ_tdst_GameObject* self)
{
    // Only the credits bit of the flags word is cleared, whereas the other two words are zeroed
    // whole. Objects and time, stopped by Credits_trk_Setup, are started again before the reload
    // is requested.
    SetUniverseWord(kReturnWord, 0);
    SetUniverseWord(kWord77, 0);
    SetUniverseWord(kFlagsWord, 0, ~kCreditsFlag);
    AI_EvalFunc_WORActivateObjects_C(0, kEveryFlag);
    AI_EvalFunc_TIMEResume_C();
    Global_fnv_ReloadWOL(flow::GlobalObject(), flow::kMainMenuListKey);
    (void)self;
    return AI_EvalFunc_AITrackCurClear_C();
}
}  // namespace

namespace flow
{
CreditsVars* CreditsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<CreditsVars>(object);
}
}  // namespace flow

int Credits_trk_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (CreditsVars* v = flow::CreditsOf(self))
    {
        v->ul_TextKey = flow::kCreditsBankKey;
        v->ul_TextIndex = 0;
    }
    // Deleting the effect first frees the id, so running the track again does not create a second
    // effect under it.
    AI_EvalFunc_SFXDelete_C(self, kEffectId);
    AI_EvalFunc_SFXCreate_C(self, 17, kEffectId);
    AI_EvalFunc_SFXSetFlag_C(self, kEffectId, 0, 1);
    return AI_EvalFunc_AITrackCurClear_C();
}

int Credits_trk_Setup()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    GameInterfaceManager_fnv_Deactivate(flow::FlowObject(kInterfaceKey));
    if (OBJ_tdst_GameObject* menus = flow::FlowObject(kMenusKey)) AI_EvalFunc_MSGSendId2_C(menus, kCloseMenusId, 0, 0);
    if (OBJ_tdst_GameObject* camera = flow::FlowObject(kCameraKey))
    {
        AI_EvalFunc_OBJDeactivate_C(camera);
        AI_EvalFunc_OBJSetControlFlags_C(camera, int32_t(kCameraParked), 0);
        const MATH_tdst_Vector far{100000.0f, 100000.0f, 100000.0f};
        AI_EvalFunc_OBJSetPos_C(camera, &far);
    }
    AI_EvalFunc_TIMEPause_C();
    AI_EvalFunc_WORDeactivateObjects_C(0, kEveryFlag);
    // This must come after the world-wide deactivation, which would otherwise switch off the
    // credits object too.
    AI_EvalFunc_OBJActivate_C(self);
    AI_EvalFunc_SNDPlay_C(self, 0, int32_t(kStartSound));
    return AI_EvalFunc_AITrackCurClear_C();
}

int Credits_trk_Roll()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    CreditsVars* v = flow::CreditsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    const float now = AI_EvalFunc_TIMEGet_C();
    // A negative start means no step has been timed yet, so p is forced past 1 and a step runs at
    // once. Otherwise p is the fraction of the half second gone: 0.25 s after the start gives 0.5.
    float p = v->f_StepStart < 0.0f ? 10.0f : 2.0f * (now - v->f_StepStart);
    if (p < 0.0f) p = 0.0f;
    // The press is latched because it lasts a frame, while Credits_trk_Step, which acts on it,
    // runs only when p reaches 1.
    if (AI_EvalFunc_INOIsActionJustPressed_C(0, 0) || AI_EvalFunc_INOIsActionJustPressed_C(0, 9)) v->b_EndRequest = 1;
    if (p >= 1.0f)
    {
        const int status = Credits_trk_Step();
        // The status of EndRoll travels up through here; anything but done leaves before the slots
        // are laid out again.
        if (status != AI_Cl_CompiledDone) return status;
        p = 0.0f;
    }
    for (int32_t i = 0; i < kSlots; ++i)
    {
        // Slot i slides up by one row as p goes from 0 to 1. Slot 1 nears 0.15 at the end of a
        // step, which is where slot 0 starts the next one, so moving the texts down by one slot
        // index shows no jump.
        const MATH_tdst_Vector at{0.5f, 0.125f - (p - 0.5f) * 0.05f + 0.05f * float(i), 0.2f};
        AI_EvalFunc_STRSetStringPosition_C(self, i, &at);
        const int32_t chars = AI_EvalFunc_STRGetCharCount_C(self, i);
        // Slots 0 to 3 fade out and 12 to 15 fade in, a quarter of 255 per row. Slot 3 goes from
        // 255 towards 191, and slot 2 starts at 191, so a line keeps its alpha when it changes
        // slot. With p in [0, 1) the results stay within 0..255.
        if (i <= 3) AI_EvalFunc_STRSetCharsAlpha_C(self, i, 0, chars, int32_t((1.0f - p + float(i)) * 255.0f / 4.0f));
        if (i >= 12) AI_EvalFunc_STRSetCharsAlpha_C(self, i, 0, chars, int32_t((15.0f + p - float(i)) * 255.0f / 4.0f));
    }
    if (v->i_Lines == 0) GameInterfaceManager_fnv_Deactivate(flow::FlowObject(kInterfaceKey));
    return AI_Cl_CompiledDone;
}

int Credits_trk_Step()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    CreditsVars* v = flow::CreditsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    const int32_t count = LineCount(*v);
    for (int32_t i = 0; i < kSlots; ++i) ShowLine(self, *v, i, v->i_Lines + i - kSlots, count);
    v->i_Lines += 1;
    // The equality holds for a single step, so the event is sent once.
    if (v->i_Lines == count) AI_EvalFunc_SNDPlay_C(self, 0, int32_t(kLastLineSound));
    if (v->i_Lines - 11 > count || v->b_EndRequest) return EndRoll(self);
    v->f_StepStart = AI_EvalFunc_TIMEGet_C();
    return AI_Cl_CompiledDone;
}
