// AI in-game menu functions (see AIFmenu.h).

#include "ai/functions/AIFmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/AIhandler.h"
#include "ai/functions/AIFstringarg.h"
#include "ai/functions/AIfunctions.h"
#include "engine/ENGine/pending/ENGpendingGameFlow.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Text/TEXT.h"
#include "pc/frontend/PCMenuBridge.h"

namespace
{
constexpr size_t kAccumulatorSize = 256;

ScriptMenuMgr* Mgr()
{
    return ScriptMenu_gpst_Manager;
}

ScriptMenuPage* Page(int32_t index)
{
    return Mgr() ? Mgr()->Pages.Get(index) : nullptr;
}

ScriptMenuItem* Item(int32_t index)
{
    return Mgr() ? Mgr()->Items.Get(index) : nullptr;
}

ScriptMenuLabel* Label(int32_t index)
{
    return Mgr() ? Mgr()->Labels.Get(index) : nullptr;
}

ScriptMenuAction* Action(int32_t index)
{
    return Mgr() ? Mgr()->Actions.Get(index) : nullptr;
}

ScriptMenuPage* ListPage(int32_t index)
{
    ScriptMenuPage* page = Page(index);
    return page && page->l_Kind == 2 ? page : nullptr;
}

std::string Text(const char* s)
{
    return s ? s : "";
}

int32_t AddAction(ScriptMenuAction action)
{
    return Mgr() ? Mgr()->Actions.Add(std::move(action)) : -1;
}

ScriptMenuAction NewAction(OBJ_tdst_GameObject* owner, const char* name, ScriptMenuActionKind kind)
{
    ScriptMenuAction a;
    a.p_Owner = owner;
    a.sz_Name = Text(name);
    a.e_Kind = kind;
    return a;
}

int32_t AddTrigger(ScriptMenuTrigger trigger)
{
    return Mgr() ? Mgr()->Triggers.Add(trigger) : -1;
}
}  // namespace

// ------------------------------------------------------------ pages

void AI_EvalFunc_MENUDestroyAll_C(OBJ_tdst_GameObject* owner)
{
    if (Mgr()) Mgr()->RemoveOwnerItems(owner);
}

int32_t AI_EvalFunc_MENUIsPageOpen_C()
{
    return Mgr() && Mgr()->GetCurrentPage() != 0 ? 1 : 0;
}

int32_t AI_EvalFunc_MENUCreatePage_C(OBJ_tdst_GameObject* owner, const char* name)
{
    if (!Mgr()) return -1;
    const int32_t index = Mgr()->CreatePage(owner);
    PC_OnScriptPageCreated(name, index);
    return index;
}

void AI_EvalFunc_MENUOpenPage_C(int32_t page, int32_t a, int32_t b)
{
    if (Mgr()) Mgr()->OpenPage(page, a, b);
    PC_OnScriptPageOpened(page);
}

void AI_EvalFunc_MENUClosePage_C(int32_t page, int32_t a)
{
    if (!Mgr()) return;
    if (page == -1) page = Mgr()->GetCurrentPage();
    Mgr()->ClosePage(page, a);
}

int32_t AI_EvalFunc_MENUPageAddItem_C(int32_t page, int32_t item, int32_t list, int32_t focus)
{
    ScriptMenuPage* p = Page(page);
    if (!p || !Item(item)) return item;
    if (list == 0)
    {
        p->Focusable.push_back(item);
        if (focus || p->l_DefaultFocus == 0) p->l_DefaultFocus = item;
    }
    else if (list == 1)
        p->Others.push_back(item);
    return item;
}

// ------------------------------------------------------------ list pages

void AI_EvalFunc_MENUAppendText_C(const char* s)
{
    if (!Mgr() || !s) return;
    std::string& text = Mgr()->sz_Accumulated;
    const size_t length = std::strlen(s);
    if (length < kAccumulatorSize && text.size() < kAccumulatorSize - length) text += s;
}

void AI_EvalFunc_MENUListAddEntry_C(int32_t page, const char* s)
{
    ScriptMenuPage* p = ListPage(page);
    if (!p) return;
    std::string entry = Text(s);
    if (entry.empty())
    {
        entry.swap(Mgr()->sz_Accumulated);
        if (entry.empty()) return;
    }
    p->Entries.push_back(std::move(entry));
}

namespace
{
int32_t ListCount(int32_t page)
{
    const ScriptMenuPage* p = ListPage(page);
    return p ? int32_t(p->Entries.size()) : -1;
}

int32_t FirstVisible(const ScriptMenuPage& p)
{
    return p.l_Row < 1 ? p.l_Current : p.l_Current - p.l_Row;
}

int32_t ListFirstVisible(int32_t page)
{
    const ScriptMenuPage* p = ListPage(page);
    return p ? FirstVisible(*p) : -1;
}

int32_t ListCurrentIndex(int32_t page)
{
    const ScriptMenuPage* p = ListPage(page);
    return p ? p->l_Current : -1;
}

void ListReset(int32_t page)
{
    if (ScriptMenuPage* p = ListPage(page)) p->l_Current = p->l_Row = 0;
}

void ListRemoveEntry(int32_t page, const char* s)
{
    ScriptMenuPage* p = ListPage(page);
    if (!p) return;
    const auto found = std::find(p->Entries.begin(), p->Entries.end(), Text(s));
    if (found == p->Entries.end()) return;
    p->Entries.erase(found);
    const int32_t last = int32_t(p->Entries.size()) - 1;
    p->l_Current = std::clamp(p->l_Current, 0, std::max(last, 0));
    p->l_Row = std::min(p->l_Row, p->l_Current);
}

/// Rows are the page's focusable items: each shows the entry at the first
/// visible one plus its row through its label's first string element.
void ListRefresh(int32_t page)
{
    ScriptMenuPage* p = ListPage(page);
    if (!p) return;
    const int32_t first = FirstVisible(*p);
    p->RowTexts.clear();
    for (size_t row = 0; row < p->Focusable.size(); ++row)
    {
        const int64_t at = int64_t(first) + int64_t(row);
        p->RowTexts.push_back(at >= 0 && at < int64_t(p->Entries.size()) ? p->Entries[size_t(at)] : " ");
        const ScriptMenuItem* item = Item(p->Focusable[row]);
        ScriptMenuLabel* label = item ? Label(item->l_Label) : nullptr;
        if (label && !label->Elements.empty() && !label->Elements[0].b_TextRef)
            label->Elements[0].sz_Text = p->RowTexts.back();
    }
}

AI_tdst_Node* ListCurrentEntry(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const ScriptMenuPage* p = ListPage(AI_TakeInt());
    const char* entry = "";
    if (p && p->l_Current >= 0 && p->l_Current < int32_t(p->Entries.size()))
    {
        char* copy = Mgr()->ac_ReadEntry;
        std::snprintf(copy, sizeof Mgr()->ac_ReadEntry, "%s", p->Entries[size_t(p->l_Current)].c_str());
        entry = copy;
    }
    const uint32_t w = AI_StringToValue(entry);
    AI_PushValue(&w, AI_Cw_RowString);
    return node + 1;
}
}  // namespace

// ------------------------------------------------------------ the rest, file-local

namespace
{
int32_t TopPageState()
{
    const ScriptMenuPage* p = Mgr() ? Page(Mgr()->GetCurrentPage()) : nullptr;
    return p ? p->l_State : -1;
}

int32_t CreateGridPage(OBJ_tdst_GameObject* owner, const char*, int32_t rows, int32_t columns)
{
    return Mgr() ? Mgr()->CreateGridPage(owner, rows, columns) : -1;
}

int32_t CreateListPage(OBJ_tdst_GameObject* owner, const char*)
{
    return Mgr() ? Mgr()->CreateListPage(owner) : -1;
}

int32_t CreateItem(OBJ_tdst_GameObject* owner, const char* name)
{
    ScriptMenuItem item;
    item.p_Owner = owner;
    item.sz_Name = Text(name);
    return Mgr() ? Mgr()->Items.Add(std::move(item)) : -1;
}

int32_t CreateLabel(OBJ_tdst_GameObject* owner, const char* name)
{
    ScriptMenuLabel label;
    label.p_Owner = owner;
    label.sz_Name = Text(name);
    return Mgr() ? Mgr()->Labels.Add(std::move(label)) : -1;
}

int32_t CreateActionGroup(OBJ_tdst_GameObject* owner, const char* name, int32_t first, int32_t second)
{
    ScriptMenuAction a = NewAction(owner, name, ScriptMenuActionKind::Group);
    a.Children = {first, second};
    return AddAction(std::move(a));
}

int32_t CreateFocusAction(OBJ_tdst_GameObject* owner, const char* name, int32_t item)
{
    ScriptMenuAction a = NewAction(owner, name, ScriptMenuActionKind::Focus);
    a.l_Item = item;
    return AddAction(std::move(a));
}

int32_t CreatePageAction(OBJ_tdst_GameObject* owner, const char* name)
{
    return AddAction(NewAction(owner, name, ScriptMenuActionKind::Page));
}

/// An action that opens or closes page with (a, b).
int32_t AddPageAction(OBJ_tdst_GameObject* owner, const char* name, ScriptMenuActionKind kind, int32_t page, int32_t a,
                      int32_t b)
{
    ScriptMenuAction action = NewAction(owner, name, kind);
    action.l_Page = page;
    action.l_A = a;
    action.l_B = b;
    return AddAction(std::move(action));
}

int32_t CreateCloseAction(OBJ_tdst_GameObject* owner, const char* name, int32_t a, int32_t page, int32_t b)
{
    return AddPageAction(owner, name, ScriptMenuActionKind::Close, page, a, b);
}

int32_t CreateOpenAction(OBJ_tdst_GameObject* owner, const char* name, int32_t page, int32_t a, int32_t b)
{
    return AddPageAction(owner, name, ScriptMenuActionKind::Open, page, a, b);
}

int32_t CreateMessageAction(OBJ_tdst_GameObject* owner, const char* name, AI_tdst_Message* message)
{
    ScriptMenuAction a = NewAction(owner, name, ScriptMenuActionKind::Message);
    a.st_Message = *message;
    return AddAction(std::move(a));
}

/// The event is kept as 0 while the sound is off.
int32_t CreateSoundAction(OBJ_tdst_GameObject* owner, const char* name, int32_t category, int32_t event)
{
    ScriptMenuAction a = NewAction(owner, name, ScriptMenuActionKind::Sound);
    a.l_Category = category;
    a.ul_Event = SND_IsSoundOn() ? uint32_t(event) : 0;
    return AddAction(std::move(a));
}

int32_t CreateAnswerAction(OBJ_tdst_GameObject* owner, const char* name, int32_t answer)
{
    ScriptMenuAction a = NewAction(owner, name, ScriptMenuActionKind::Answer);
    a.l_Answer = answer;
    return AddAction(std::move(a));
}

/// Durations in seconds become microsecond ticks of the game clock.
int32_t CreateFade(OBJ_tdst_GameObject* owner, const char*, int32_t kind, int32_t from, int32_t to, float d0, float d1,
                   float d2)
{
    ScriptMenuFade fade;
    fade.p_Owner = owner;
    fade.l_Kind = kind;
    fade.l_From = from;
    fade.l_To = to;
    const float seconds[3] = {d0, d1, d2};
    for (int i = 0; i < 3; ++i)
    {
        // Saturated: scripts may pass any float, NaN included (0).
        const double us = double(seconds[i]) * 1000000.0;
        fade.all_Ticks[i] = !(us == us) ? 0 : us >= 9.0e18 ? INT64_MAX : us <= -9.0e18 ? INT64_MIN : int64_t(us);
    }
    return Mgr() ? Mgr()->Fades.Add(fade) : -1;
}

int32_t AddPressTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t action)
{
    return AddTrigger({owner, 0, pad, action, 0, 0});
}

int32_t AddReleaseTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t action)
{
    return AddTrigger({owner, 1, pad, action, 0, 0});
}

int32_t AddStickTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t stick, int32_t direction)
{
    return AddTrigger({owner, 2, pad, 0, stick, direction});
}

void PageAddItemDropped(int32_t page, int32_t item, int32_t list, int32_t focus)
{
    AI_EvalFunc_MENUPageAddItem_C(page, item, list, focus);
}

void PageAddAction(int32_t page, int32_t action)
{
    if (ScriptMenuPage* p = Page(page); p && Action(action)) p->Actions.push_back(action);
}

void PageSetTransition(int32_t page, int32_t fade, int32_t slot)
{
    if (ScriptMenuPage* p = Page(page)) p->Transitions.emplace_back(fade, slot);
}

void PageSetFocus(int32_t page, int32_t item)
{
    ScriptMenuPage* p = Page(page);
    if (p) p->l_Focus = item == -1 ? p->l_DefaultFocus : item;
}

int32_t GetFocusItem(int32_t page)
{
    const ScriptMenuPage* p = Page(page);
    return p && Item(p->l_Focus) ? p->l_Focus : 0;
}

void GridPageSetCell(int32_t page, int32_t item, int32_t focus, int32_t column, int32_t row)
{
    ScriptMenuPage* p = Page(page);
    if (!p || p->l_Kind != 1 || !Item(item)) return;
    AI_EvalFunc_MENUPageAddItem_C(page, item, 0, focus);
    if (column >= 0 && column < p->l_Columns && row >= 0 && row < p->l_Rows)
        p->Cells[size_t(column) + size_t(row) * size_t(p->l_Columns)] = item;
}

void ItemAddWidget(int32_t item, int32_t action)
{
    if (ScriptMenuItem* i = Item(item)) i->Actions.push_back(action);
}

void ItemAddFade(int32_t item, int32_t fade, int32_t slot)
{
    if (ScriptMenuItem* i = Item(item)) i->Fades.emplace_back(fade, slot);
}

void ItemSetLabel(int32_t item, int32_t label)
{
    if (ScriptMenuItem* i = Item(item)) i->l_Label = label;
}

void ItemSetSecondLabel(int32_t item, int32_t label)
{
    if (ScriptMenuItem* i = Item(item)) i->l_SecondLabel = label;
}

void ItemShowLabel(int32_t item, int32_t flag)
{
    if (ScriptMenuItem* i = Item(item)) i->b_LabelShown = flag != 0;
}

/// Its label when shown, else its second label when set, else its label when it has actions.
ScriptMenuLabel* ShownLabel(const ScriptMenuItem& item)
{
    if (item.b_LabelShown) return Label(item.l_Label);
    if (item.l_SecondLabel) return Label(item.l_SecondLabel);
    return item.Actions.empty() ? nullptr : Label(item.l_Label);
}

void ItemSetLabelColor(int32_t page, int32_t item, int32_t color)
{
    if (item == -1)
        if (const ScriptMenuPage* p = Page(page)) item = p->l_DefaultFocus;
    const ScriptMenuItem* i = Item(item);
    ScriptMenuLabel* label = i ? Label(i->l_Label) : nullptr;
    if (label)
        for (ScriptMenuElement& e : label->Elements) e.ul_Color = uint32_t(color);
}

void ItemSetTextRef(int32_t item, TEXT_tdst_Ref ref)
{
    const ScriptMenuItem* i = Item(item);
    ScriptMenuLabel* label = i ? ShownLabel(*i) : nullptr;
    if (!label) return;
    for (auto e = label->Elements.rbegin(); e != label->Elements.rend(); ++e)
        if (e->b_TextRef)
        {
            e->st_Ref = ref;
            return;
        }
}

void ActionAddAction(int32_t action, int32_t added)
{
    ScriptMenuAction* a = Action(action);
    if (a && a->e_Kind == ScriptMenuActionKind::Group) a->Children.push_back(added);
}

void WidgetAddEntry(int32_t action, int32_t trigger)
{
    if (ScriptMenuAction* a = Action(action)) a->Triggers.push_back(trigger);
}

ScriptMenuElement Element(OBJ_tdst_GameObject* owner, int32_t slot, int32_t font, int32_t flags, int32_t color,
                          int32_t focusColor, const MATH_tdst_Vector* position, const MATH_tdst_Vector* offsets)
{
    ScriptMenuElement e;
    e.p_Owner = owner;
    e.l_Slot = slot;
    e.l_Font = font;
    e.l_Flags = flags;
    e.ul_Color = uint32_t(color);
    e.ul_FocusColor = uint32_t(focusColor);
    e.st_Position = *position;
    e.st_Offsets = *offsets;
    return e;
}

void LabelAddTextBox(OBJ_tdst_GameObject* owner, int32_t label, const char* s, int32_t slot, int32_t font,
                     int32_t flags, int32_t color, int32_t focusColor, const MATH_tdst_Vector* position,
                     const MATH_tdst_Vector* offsets)
{
    ScriptMenuLabel* l = Label(label);
    if (!l) return;
    ScriptMenuElement e = Element(owner, slot, font, flags, color, focusColor, position, offsets);
    e.sz_Text = Text(s);
    l->Elements.push_back(std::move(e));
}

void LabelAddText(OBJ_tdst_GameObject* owner, int32_t label, TEXT_tdst_Ref ref, int32_t slot, int32_t font,
                  int32_t flags, int32_t color, int32_t focusColor, const MATH_tdst_Vector* position,
                  const MATH_tdst_Vector* offsets)
{
    ScriptMenuLabel* l = Label(label);
    if (!l) return;
    ScriptMenuElement e = Element(owner, slot, font, flags, color, focusColor, position, offsets);
    e.b_TextRef = true;
    e.st_Ref = ref;
    l->Elements.push_back(std::move(e));
}

void LabelAddValue(int32_t label, int32_t value)
{
    if (ScriptMenuLabel* l = Label(label)) l->Values.push_back(uint16_t(value));
}

void LabelSetElementText(int32_t label, int32_t element, const char* s)
{
    ScriptMenuLabel* l = Label(label);
    if (l && element >= 0 && element < int32_t(l->Elements.size()) && !l->Elements[size_t(element)].b_TextRef)
        l->Elements[size_t(element)].sz_Text = Text(s);
}

void SetMessageBoxPage(int32_t mode, int32_t page)
{
    if (Mgr() && mode >= 0 && mode < ScriptMenuMgr::Cl_Modes) Mgr()->al_BoxPages[mode] = page;
}

int32_t OpenMessageBox(const char* title, int32_t mode, int32_t defaultButton, const char* t0, const char* t1,
                       const char* t2)
{
    if (!Mgr()) return -1;
    const char* const texts[3] = {t0, t1, t2};
    const int32_t number = Mgr()->OpenMessageBox(title, mode, defaultButton, texts);
    PC_OnScriptMessageBox(title, mode);
    return number;
}

int32_t CloseMessageBox(int32_t)
{
    if (Mgr()) Mgr()->CloseMessageBox();
    return 0;
}

int32_t GetMessageBoxResult(int32_t)
{
    return PC_GetScriptMessageBoxResult();
}

void OpenPage(int32_t page, int32_t a, int32_t b)
{
    AI_EvalFunc_MENUOpenPage_C(page, a, b);
}

void ClosePage(int32_t page, int32_t a)
{
    AI_EvalFunc_MENUClosePage_C(page, a);
}

void AppendText(const char* s)
{
    AI_EvalFunc_MENUAppendText_C(s);
}

void ListAddEntry(int32_t page, const char* s)
{
    AI_EvalFunc_MENUListAddEntry_C(page, s);
}

const AI_tdst_FunctionRow kMenuRows[] = {
    AI_ROW(0x3ee4, MENUDestroyAll, AI_ObjHandler<AI_EvalFunc_MENUDestroyAll_C>),
    AI_ROW(0x3ee5, MENUIsPageOpen, AI_Handler<AI_EvalFunc_MENUIsPageOpen_C>),
    AI_ROW(0x3ee6, MENUCreatePage, AI_ObjHandler<AI_EvalFunc_MENUCreatePage_C>),
    AI_ROW(0x3ee7, MENUCreateItem, AI_ObjHandler<CreateItem>),
    AI_ROW(0x3ee9, MENUCreateLabel, AI_ObjHandler<CreateLabel>),
    AI_ROW(0x3eea, MENUGetTopPageState, AI_Handler<TopPageState>),
    AI_ROW(0x3eee, MENUCreateActionGroup, AI_ObjHandler<CreateActionGroup>),
    AI_ROW(0x3eef, MENUCreateFocusAction, AI_ObjHandler<CreateFocusAction>),
    AI_ROW(0x3ef0, MENUCreateCloseAction, AI_ObjHandler<CreateCloseAction>),
    AI_ROW(0x3ef1, MENUCreateOpenAction, AI_ObjHandler<CreateOpenAction>),
    AI_ROW(0x3ef2, MENUCreateMessageAction, AI_ObjHandler<CreateMessageAction>),
    AI_ROW(0x3ef3, MENUCreateSoundAction, AI_ObjHandler<CreateSoundAction>),
    AI_ROW(0x3ef4, MENUCreateAnswerAction, AI_ObjHandler<CreateAnswerAction>),
    AI_ROW(0x3ef8, MENUCreateFade, AI_ObjHandler<CreateFade>),
    AI_ROW(0x3f02, MENUOpenPage, AI_Handler<OpenPage>),
    AI_ROW(0x3f03, MENUClosePage, AI_Handler<ClosePage>),
    AI_ROW(0x3f04, MENUPageAddItem, AI_Handler<PageAddItemDropped>),
    AI_ROW(0x3f06, MENUPageAddAction, AI_Handler<PageAddAction>),
    AI_ROW(0x3f07, MENUPageSetTransition, AI_Handler<PageSetTransition>),
    AI_ROW(0x3f0c, MENUItemAddWidget, AI_Handler<ItemAddWidget>),
    AI_ROW(0x3f0d, MENUItemAddFade, AI_Handler<ItemAddFade>),
    AI_ROW(0x3f0e, MENUItemSetLabel, AI_Handler<ItemSetLabel>),
    AI_ROW(0x3f0f, MENUItemSetSecondLabel, AI_Handler<ItemSetSecondLabel>),
    AI_ROW(0x3f15, MENUActionAddAction, AI_Handler<ActionAddAction>),
    AI_ROW(0x3f16, MENUWidgetAddEntry, AI_Handler<WidgetAddEntry>),
    AI_ROW(0x3f17, MENUAddPressTrigger, AI_ObjHandler<AddPressTrigger>),
    AI_ROW(0x3f18, MENUAddStickTrigger, AI_ObjHandler<AddStickTrigger>),
    AI_ROW(0x3f20, MENULabelAddTextBox, AI_ObjHandler<LabelAddTextBox>),
    AI_ROW(0x3f21, MENULabelAddText, AI_ObjHandler<LabelAddText>),
    AI_ROW(0x3f22, MENULabelAddValue, AI_Handler<LabelAddValue>),
    AI_ROW(0x3f24, MENULabelSetElementText, AI_Handler<LabelSetElementText>),
    AI_ROW(0x3f25, MENUItemSetTextRef, AI_Handler<ItemSetTextRef>),
    AI_ROW(0x3f26, MENUAddReleaseTrigger, AI_ObjHandler<AddReleaseTrigger>),
    AI_ROW(0x3f29, MENUGetFocusItem, AI_Handler<GetFocusItem>),
    AI_ROW(0x3f2a, MENUItemSetLabelColor, AI_Handler<ItemSetLabelColor>),
    AI_ROW(0x3f34, MENUPageSetFocus, AI_Handler<PageSetFocus>),
    AI_ROW(0x3f35, MENUItemShowLabel, AI_Handler<ItemShowLabel>),
    AI_ROW(0x3f36, MENUSetMessageBoxPage, AI_Handler<SetMessageBoxPage>),
    AI_ROW(0x3f37, MENUOpenMessageBox, AI_Handler<OpenMessageBox>),
    AI_ROW(0x3f38, MENUCloseMessageBox, AI_Handler<CloseMessageBox>),
    AI_ROW(0x3f39, MENUGetMessageBoxResult, AI_Handler<GetMessageBoxResult>),
    AI_ROW(0x3f56, MENUListGetCount, AI_Handler<ListCount>),
    AI_ROW(0x3f57, MENUListRemoveEntry, AI_Handler<ListRemoveEntry>),
    AI_ROW(0x3f58, MENUListRefresh, AI_Handler<ListRefresh>),
    AI_ROW(0x3f59, MENUListGetFirstVisibleIndex, AI_Handler<ListFirstVisible>),
    AI_ROW(0x3f5a, MENUAppendText, AI_Handler<AppendText>),
    AI_ROW(0x3f5b, MENUListGetCurrentIndex, AI_Handler<ListCurrentIndex>),
    AI_ROW(0x3f5c, MENUCreateGridPage, AI_ObjHandler<CreateGridPage>),
    AI_ROW(0x3f5d, MENUCreateListPage, AI_ObjHandler<CreateListPage>),
    AI_ROW(0x3f5e, MENUGridPageSetCell, AI_Handler<GridPageSetCell>),
    AI_ROW(0x3f5f, MENUListAddEntry, AI_Handler<ListAddEntry>),
    AI_ROW(0x3f60, MENUCreatePageAction, AI_ObjHandler<CreatePageAction>),
    AI_ROW(0x3f66, MENUListReset, AI_Handler<ListReset>),
    AI_ROW(0x3f67, MENUListGetCurrentEntry, ListCurrentEntry),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_MenuFunctions{"AIFmenu.cpp", kMenuRows, sizeof kMenuRows / sizeof kMenuRows[0]};
