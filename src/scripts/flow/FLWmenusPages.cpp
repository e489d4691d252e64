// The page builder of the in-game menu scripts: pages and items made on
// the page being built, from the builder state held in the Menus object's
// variables (the page, the builder position, the text flags, the label size
// and the next line of the owner's text object), and the actions bound to
// the menu's input triggers.

#include "scripts/flow/FLWmenus.h"

#include <iterator>

#include "ai/functions/AIFmenu.h"
#include "engine/Text/TEXT.h"
#include "ai/AIstruct.h"
#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuFade.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "flow/ScriptMenuTrigger.h"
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
/// The move and back sounds of the menu's sound actions.
constexpr uint32_t kMoveSound = 0xf00e0006u, kBackSound = 0xf00e0005u;
constexpr int32_t kMenuSoundCategory = 0;
constexpr int32_t kMessageId = 50, kBackCode = 7;
/// Page transitions: alpha out on closing, alpha in on opening after a delay.
constexpr float kPlainFadeSeconds = 0.1f, kPlainFadeDelay = 0.05f, kLegendFadeSeconds = 0.2f, kLegendFadeDelay = 0.1f;
constexpr int32_t kPlainTextFlags = 2053, kTitleTextFlags = 2052;
constexpr float kPlainWidth = -1.0f, kTitleWidth = -1.2f, kTitleStep = 0.1f;
constexpr float kLegendX = 0.075f, kLegendY = 0.925f, kLegendLineStep = 0.055f;

ScriptMenuMgr* Mgr()
{
    return ScriptMenu_gpst_Manager;
}

ScriptMenuTrigger* TriggerOf(const flow::MenusVars& v, flow::MenuTrigger which)
{
    return Mgr()->Triggers.Get(v.ai_Triggers[which]);
}

/// The action fires on either trigger (a press or its stick direction).
void Bind(ScriptMenuAction* action, const flow::MenusVars& v, flow::MenuTrigger press, flow::MenuTrigger stick)
{
    if (!action) return;
    for (flow::MenuTrigger t : {press, stick})
        if (ScriptMenuTrigger* trigger = TriggerOf(v, t)) action->m_Triggers.push_back(trigger);
}

/// A "set" group of the two actions (either may be -1).
ScriptMenuAction* Group(OBJ_tdst_GameObject* owner, int32_t first, int32_t second)
{
    return Mgr()->Actions.Get(ScriptMenu_CreateActionGroup(owner, first, second));
}

/// The page's transitions: alpha out on its close event, alpha in after the
/// delay on its open event.
void AddTransitions(OBJ_tdst_GameObject* owner, int32_t page, float seconds, float delay)
{
    ScriptMenuPage* p = Mgr()->Pages.Get(page);
    if (!p) return;
    p->AddFade(Mgr()->Fades.Get(ScriptMenu_CreateFade(owner, ScriptMenuFade::Alpha, 255, 0, seconds, 0.0f, 0.0f)),
               ScriptMenuPage::EventClose);
    p->AddFade(Mgr()->Fades.Get(ScriptMenu_CreateFade(owner, ScriptMenuFade::Alpha, 0, 255, seconds, delay, 0.0f)),
               ScriptMenuPage::EventOpen);
}

/// A new page becomes the page being built, its builder position and
/// first line those given.
int32_t StartPage(flow::MenusVars& v, OBJ_tdst_GameObject* owner, const char* name, int32_t firstString, float x,
                  float y, float spacing)
{
    const int32_t page = AI_EvalFunc_MENUCreatePage_C(owner, name);
    v.i_BuildPage = page;
    v.i_ToggleCount = 0;
    v.i_StringIndex = firstString;
    v.af_Position[0] = x;
    v.af_Position[1] = y;
    v.af_Position[2] = 0.0f;
    v.f_Spacing = spacing;
    return page;
}

/// The label draws the text at the position into the next line of the
/// owner's text object; past its last line the label gets nothing.
void AddLine(flow::MenusVars& v, OBJ_tdst_GameObject* owner, int32_t label, const TEXT_tdst_Ref* text,
             const MATH_tdst_Vector& position)
{
    if (v.i_StringIndex >= 0 && v.i_StringIndex < kStringCount)
    {
        if (text)
            AI_EvalFunc_MENULabelAddText_C(owner, label, *text, v.i_StringIndex, kLineFont, v.i_TextFlags,
                                           int32_t(kNormalColor), int32_t(kFocusColor), &position, &v.v_LabelSize);
    }
    else
        Trace("Menus fn_PageAddFadableItem: Index of string too high");
    v.i_StringIndex += 1;
}

/// An item with the focus fades and a label, in the page's list; with a
/// text the label draws it at the builder position into the next line of
/// the owner's text object.
int32_t AddItem(flow::MenusVars& v, OBJ_tdst_GameObject* owner, const TEXT_tdst_Ref* text, int32_t list)
{
    ScriptMenuMgr* mgr = Mgr();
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
    AddLine(v, owner, label, text, {v.af_Position[0], v.af_Position[1], v.af_Position[2]});
    v.i_LastLabel = label;
    AI_EvalFunc_MENUPageAddItem_C(v.i_BuildPage, item, list, 0);
    return item;
}
}  // namespace

void Menus_fnv_CreateTriggers(OBJ_tdst_GameObject* menus)
{
    flow::MenusVars* v = flow::MenusOf(menus);
    if (!v || !Mgr()) return;
    using flow::MenuTrigger;
    static constexpr struct
    {
        MenuTrigger which;
        bool stick;
        int32_t input;
    } kTriggers[] = {{flow::kTriggerConfirm, false, 0},    {flow::kTriggerPress3, false, 3},
                     {flow::kTriggerUpPress, false, 12},   {flow::kTriggerUpStick, true, 0},
                     {flow::kTriggerDownPress, false, 14}, {flow::kTriggerDownStick, true, 1},
                     {flow::kTriggerLeftPress, false, 15}, {flow::kTriggerLeftStick, true, 2},
                     {flow::kTriggerRightPress, false, 13}, {flow::kTriggerRightStick, true, 3},
                     {flow::kTriggerPause, false, 9},      {flow::kTriggerBack, false, 1}};
    for (const auto& t : kTriggers)
        v->ai_Triggers[t.which] = t.stick ? ScriptMenu_CreateStickTrigger(menus, 0, 0, t.input)
                                          : ScriptMenu_CreatePressTrigger(menus, 0, t.input);
    v->i_MoveSound = ScriptMenu_CreateSoundAction(menus, kMenuSoundCategory, kMoveSound);
    v->i_BackSound = ScriptMenu_CreateSoundAction(menus, kMenuSoundCategory, kBackSound);
}

void Menus_fn_PageCreate(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner, int32_t firstString,
                         float x, float y, float spacing)
{
    *out = -1;
    flow::MenusVars* v = flow::MenusOf(menus);
    if (!v || !Mgr()) return;
    const int32_t page = StartPage(*v, owner, "", firstString, x, y, spacing);
    // The empty title item holds the page's first line; its label carries
    // the backdrop and the backdrop's fade, so that the page shows the
    // backdrop and its alpha transitions fade it.
    v->i_TextFlags = kPlainTextFlags;
    v->v_LabelSize = {kPlainWidth, 0.0f, 0.0f};
    AddItem(*v, owner, nullptr, 1);
    if (ScriptMenuLabel* label = Mgr()->Labels.Get(v->i_LastLabel))
        for (int32_t effect : {v->i_BackdropEffect, v->i_FadeEffect}) label->AddEffect(uint16_t(effect));
    AddTransitions(owner, page, kPlainFadeSeconds, kPlainFadeDelay);
    v->af_Position[1] += kTitleStep;
    *out = page;
}

void Menus_fn_PageCreateWithLegend(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner,
                                   uint32_t titleKey, uint32_t titleIndex, int32_t firstString, float x, float y,
                                   float spacing, int32_t legend)
{
    *out = -1;
    flow::MenusVars* v = flow::MenusOf(menus);
    if (!v || !Mgr()) return;
    // The front end knows some pages by their titles.
    const TEXT_tdst_Ref title{titleKey, titleIndex};
    const char* name = TEXT_GetString(&title);
    const int32_t page = StartPage(*v, owner, name ? name : "", firstString, x, y, spacing);
    v->i_TextFlags = kTitleTextFlags;
    v->v_LabelSize = {kTitleWidth, 0.0f, 0.0f};
    AddItem(*v, owner, &title, 1);
    if (legend)
    {
        // One hint line a flag, each lower than the one before, of the pause
        // menu's texts (flag 0x10: of the settings pages' texts).
        const float savedX = v->af_Position[0], savedY = v->af_Position[1];
        v->af_Position[0] = kLegendX;
        v->af_Position[1] = kLegendY;
        const struct
        {
            int32_t flag;
            uint32_t key, index;
        } hints[] = {{1, v->ai_MenuTexts[0], v->ai_MenuTexts[1] + 9},
                     {2, v->ai_MenuTexts[0], v->ai_MenuTexts[1] + 8},
                     {(legend & 2) ? 0 : 4, v->ai_MenuTexts[0], v->ai_MenuTexts[1] + 10},
                     {8, v->ai_MenuTexts[0], v->ai_MenuTexts[1] + 13},
                     {0x10, v->ai_SettingsTexts[0], v->ai_SettingsTexts[1] + 49}};
        for (const auto& h : hints)
        {
            if (!(legend & h.flag)) continue;
            const TEXT_tdst_Ref hint{h.key, h.index};
            AddItem(*v, owner, &hint, 1);
            v->af_Position[1] += kLegendLineStep;
        }
        v->af_Position[0] = savedX;
        v->af_Position[1] = savedY;
    }
    if (legend & 1)
    {
        // Going back plays the back sound and tells the Menus object (50, 7, page).
        AI_tdst_Message back{};
        back.l_Id = kMessageId;
        back.l_Int1 = kBackCode;
        back.l_Int2 = page;
        if (ScriptMenuAction* group = Group(owner, v->i_BackSound, ScriptMenu_CreateMessageAction(menus, &back)))
        {
            Bind(group, *v, flow::kTriggerBack, flow::kTriggerBack);
            if (ScriptMenuPage* p = Mgr()->Pages.Get(page)) p->AddAction(group);
        }
    }
    AddTransitions(owner, page, kLegendFadeSeconds, kLegendFadeDelay);
    v->af_Position[1] += kTitleStep;
    *out = page;
}


void Menus_fn_PageAddFadableItem(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner,
                                 uint32_t textKey, uint32_t textIndex, int32_t list)
{
    *out = -1;
    flow::MenusVars* v = flow::MenusOf(menus);
    if (!v || !Mgr()) return;
    const TEXT_tdst_Ref text{textKey, textIndex};
    *out = AddItem(*v, owner, &text, list);
}

void Menus_fn_PageAddBlankItem(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner, int32_t list)
{
    *out = -1;
    flow::MenusVars* v = flow::MenusOf(menus);
    if (!v || !Mgr()) return;
    *out = AddItem(*v, owner, nullptr, list);
}

void Menus_fn_PageLinkToggles(OBJ_tdst_GameObject* menus, OBJ_tdst_GameObject* owner)
{
    flow::MenusVars* v = flow::MenusOf(menus);
    if (!v || !Mgr()) return;
    const int32_t count = v->i_ToggleCount;
    if (count < 2 || count > int32_t(std::size(v->ai_Toggles))) return;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptMenuItem* item = Mgr()->Items.Get(v->ai_Toggles[i]);
        if (!item) continue;
        const int32_t up = ScriptMenu_CreateFocusAction(owner, v->ai_Toggles[(i + count - 1) % count]);
        const int32_t down = ScriptMenu_CreateFocusAction(owner, v->ai_Toggles[(i + 1) % count]);
        Bind(Mgr()->Actions.Get(up), *v, flow::kTriggerUpPress, flow::kTriggerUpStick);
        Bind(Mgr()->Actions.Get(down), *v, flow::kTriggerDownPress, flow::kTriggerDownStick);
        if (ScriptMenuAction* group = Group(owner, up, down)) item->m_Actions.push_back(group);
    }
}

void Menus_fn_ItemAddConfirmAction(OBJ_tdst_GameObject* menus, OBJ_tdst_GameObject* owner, int32_t action,
                                   int32_t item)
{
    flow::MenusVars* v = flow::MenusOf(menus);
    if (!v || !Mgr()) return;
    ScriptMenuItem* i = Mgr()->Items.Get(item);
    if (!i || !Mgr()->Actions.Get(action)) return;
    ScriptMenuAction* group = Group(owner, action, v->i_MoveSound);
    if (!group) return;
    Bind(group, *v, flow::kTriggerConfirm, flow::kTriggerConfirm);
    i->m_Actions.push_back(group);
}

void Menus_fn_ItemAddLeftRightActions(OBJ_tdst_GameObject* menus, OBJ_tdst_GameObject*, int32_t left, int32_t right,
                                      int32_t item)
{
    flow::MenusVars* v = flow::MenusOf(menus);
    if (!v || !Mgr()) return;
    ScriptMenuItem* i = Mgr()->Items.Get(item);
    if (!i) return;
    const struct
    {
        int32_t action;
        flow::MenuTrigger press, stick;
    } sides[] = {{left, flow::kTriggerLeftPress, flow::kTriggerLeftStick},
                 {right, flow::kTriggerRightPress, flow::kTriggerRightStick}};
    for (const auto& side : sides)
        if (ScriptMenuAction* a = Mgr()->Actions.Get(side.action))
        {
            Bind(a, *v, side.press, side.stick);
            i->m_Actions.push_back(a);
        }
}

void Menus_fn_LabelAddText(OBJ_tdst_GameObject* menus, OBJ_tdst_GameObject* owner, int32_t label, uint32_t textKey,
                           uint32_t textIndex, float x, float y)
{
    flow::MenusVars* v = flow::MenusOf(menus);
    if (!v || !Mgr() || !Mgr()->Labels.Get(label)) return;
    const TEXT_tdst_Ref text{textKey, textIndex};
    AddLine(*v, owner, label, &text, {x, y, v->af_Position[2]});
}
