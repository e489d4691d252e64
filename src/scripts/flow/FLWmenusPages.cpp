// The page builder of the in-game menu scripts: items made on the page
// being built, from the builder state held in the Menus object's variables
// (the page, the builder position, the text flags, the label size and the
// next line of the owner's text object).

#include "scripts/flow/FLWmenus.h"

#include "ai/functions/AIFmenu.h"
#include "engine/Text/TEXT.h"
#include "flow/ScriptMenuFade.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuMgr.h"
#include "scripts/flow/FLWmenusVars.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{
/// Lines of the owner's text object that the builder's labels may take.
constexpr int32_t kStringCount = 64;
constexpr float kFocusFadeSeconds = 0.15f;
/// The labels' colours (alpha on top): the text at rest and with the focus.
constexpr uint32_t kNormalColor = 0xff9a9a9au, kFocusColor = 0xffffffffu;
/// The line keeps the font its text object gives it.
constexpr int32_t kLineFont = -1;

void Trace(const char* text)
{
    if (flow::g_MenusTrace) flow::g_MenusTrace(text);
}
}  // namespace

void Menus_fn_PageAddFadableItem(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner,
                                 uint32_t textKey, uint32_t textIndex, int32_t list)
{
    *out = -1;
    flow::MenusVars* v = flow::MenusOf(menus);
    ScriptMenuMgr* mgr = ScriptMenu_gpst_Manager;
    if (!v || !mgr) return;
    const int32_t item = ScriptMenu_CreateItem(owner);
    const int32_t focusIn =
        ScriptMenu_CreateFade(owner, ScriptMenuFade::FocusColor, 0, 255, kFocusFadeSeconds, 0.0f, 0.0f);
    const int32_t focusOut =
        ScriptMenu_CreateFade(owner, ScriptMenuFade::FocusColor, 255, 0, kFocusFadeSeconds, 0.0f, 0.0f);
    const int32_t label = ScriptMenu_CreateLabel(owner);
    if (ScriptMenuItem* i = mgr->Items.Get(item))
    {
        i->AddFade(mgr->Fades.Get(focusIn), ScriptMenuItem::FocusIn);
        i->AddFade(mgr->Fades.Get(focusOut), ScriptMenuItem::FocusOut);
        i->m_pMain = mgr->Labels.Get(label);
    }
    // The label's text goes into the next line of the owner's text object;
    // past its last line the label stays empty.
    if (v->i_StringIndex >= 0 && v->i_StringIndex < kStringCount)
    {
        const MATH_tdst_Vector position{v->af_Position[0], v->af_Position[1], v->af_Position[2]};
        AI_EvalFunc_MENULabelAddText_C(owner, label, TEXT_tdst_Ref{textKey, textIndex}, v->i_StringIndex, kLineFont,
                                       v->i_TextFlags, int32_t(kNormalColor), int32_t(kFocusColor), &position,
                                       &v->v_LabelSize);
    }
    else
        Trace("Menus fn_PageAddFadableItem: Index of string too high");
    v->i_StringIndex += 1;
    v->i_LastLabel = label;
    AI_EvalFunc_MENUPageAddItem_C(v->i_BuildPage, item, list, 0);
    *out = item;
}
