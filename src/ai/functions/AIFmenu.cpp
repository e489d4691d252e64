// AI in-game menu functions (see AIFmenu.h).

#include "ai/functions/AIFmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/AIhandler.h"
#include "ai/functions/AIFstringarg.h"
#include "ai/functions/AIfunctions.h"
#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Text/TEXT.h"
#include "pc/frontend/PCMenuBridge.h"

namespace
{
// Gives scripts integer-indexed access to in-game menus: pages, items, labels, actions, triggers
// and fades live in one manager, and scripts hold only their indices. Each call looks the index up
// again through small helpers, and a failed lookup usually makes the call do nothing or return -1.
// Scripts create the parts first, then link them by index, then open a page. The table at the end
// ties script function numbers to these functions; a few are also exported for direct calls from
// C++.
constexpr size_t kAccumulatorSize = 256;

// Reads the global pointer afresh on every call. It can be null, so code that uses the manager
// directly tests it first.
ScriptMenuMgr* Mgr()
{
    return ScriptMenu_gpst_Manager;
}

// Null without a manager; callers also treat a null from the lookup as "no such page". The item,
// label, action and fade helpers below follow the same pattern.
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

ScriptMenuFade* Fade(int32_t index)
{
    return Mgr() ? Mgr()->Fades.Get(index) : nullptr;
}

ScriptMenuListPage* ListPage(int32_t index)
{
    // static_cast checks nothing at run time, so the kind must be tested first. A page of another
    // kind gives null, which makes the list functions treat it like a missing page.
    ScriptMenuPage* page = Page(index);
    return page && page->GetKind() == 2 ? static_cast<ScriptMenuListPage*>(page) : nullptr;
}
}  // namespace

// ------------------------------------------------------------ pages

void AI_EvalFunc_MENUDestroyAll_C(OBJ_tdst_GameObject* owner)
{
    // Removal goes by owner, so this must be the same object that was passed to the create calls.
    if (Mgr()) Mgr()->RemoveOwnerItems(owner);
}

int32_t AI_EvalFunc_MENUIsPageOpen_C()
{
    return Mgr() && Mgr()->IsPageOpen() ? 1 : 0;
}

// Returns the new page's index, or -1 without a manager. The name goes only to the PC frontend,
// paired with the index; the page itself is created from the owner alone.
int32_t AI_EvalFunc_MENUCreatePage_C(OBJ_tdst_GameObject* owner, const char* name)
{
    if (!Mgr()) return -1;
    const int32_t index = ScriptMenu_CreatePage(owner);
    PC_OnScriptPageCreated(name, index);
    return index;
}

void AI_EvalFunc_MENUOpenPage_C(int32_t page, int32_t a, int32_t b)
{
    if (ScriptMenuPage* p = Page(page)) p->Open(a, b, nullptr);
    // Runs outside the lookup test, so the frontend receives the index even when no page was found
    // for it.
    PC_OnScriptPageOpened(page);
}

void AI_EvalFunc_MENUClosePage_C(int32_t page, int32_t a)
{
    if (!Mgr()) return;
    // -1 stands for the page on top. Top() is called on the manager directly, hence the early
    // return above, and its result is tested like any lookup.
    ScriptMenuPage* p = page == -1 ? Mgr()->Top() : Page(page);
    if (p) p->Close(a, nullptr, 1);
}

int32_t AI_EvalFunc_MENUPageAddItem_C(int32_t page, int32_t item, int32_t list, int32_t focus)
{
    if (ScriptMenuPage* p = Page(page)) p->AddItem(Item(item), list, focus);
    // Returns the item index unchanged even when the page was not found, so the result does not
    // tell whether the item was added.
    return item;
}

// ------------------------------------------------------------ list pages

void AI_EvalFunc_MENUAppendText_C(const char* s)
{
    if (!Mgr() || !s) return;
    std::string& text = Mgr()->sz_Accumulated;
    const size_t length = std::strlen(s);
    // Text is added whole or not at all, keeping the total at 255 characters or fewer. The first
    // test must come first: with length above 256 the unsigned subtraction would wrap to a huge
    // value and let the text in. Example: with 200 characters stored, 55 more pass (200 < 201),
    // but 56 are dropped (200 < 200 fails).
    if (length < kAccumulatorSize && text.size() < kAccumulatorSize - length) text += s;
}

void AI_EvalFunc_MENUListAddEntry_C(int32_t page, const char* s)
{
    if (ScriptMenuListPage* p = ListPage(page)) p->AddEntry(s);
}

namespace
{
// An empty list gives 0, while -1 means that the index is not a list page.
int32_t ListCount(int32_t page)
{
    const ScriptMenuListPage* p = ListPage(page);
    return p ? int32_t(p->m_Entries.size()) : -1;
}

int32_t ListFirstVisible(int32_t page)
{
    const ScriptMenuListPage* p = ListPage(page);
    return p ? p->FirstShown() : -1;
}

int32_t ListCurrentIndex(int32_t page)
{
    const ScriptMenuListPage* p = ListPage(page);
    return p ? p->m_lSelected : -1;
}

void ListReset(int32_t page)
{
    if (ScriptMenuListPage* p = ListPage(page)) p->Reset();
}

void ListRemoveEntry(int32_t page, const char* s)
{
    if (ScriptMenuListPage* p = ListPage(page)) p->RemoveEntry(s);
}

void ListRefresh(int32_t page)
{
    if (ScriptMenuListPage* p = ListPage(page)) p->RefreshTexts();
}

// Written directly as a node handler: it takes its own argument, pushes its own result and returns
// the next node, work that the handler templates do for the plain functions in the table.
AI_tdst_Node* ListCurrentEntry(AI_tdst_Node* node)
{
    // Must come before AI_TakeInt, which fetches the page argument.
    AI_ResetFuncRegisters();
    const ScriptMenuListPage* p = ListPage(AI_TakeInt());
    const char* entry = "";
    if (const char* current = p ? p->CurrentEntry() : nullptr)
    {
        // The entry is copied into a buffer of the manager, so the pushed string does not point
        // into the list, whose entries can be removed or reset. There is one such buffer, so the
        // next read overwrites it. The manager cannot be null here, because p was found through
        // it.
        char* copy = Mgr()->ac_ReadEntry;
        // The "%s" format keeps percent signs in an entry from being read as conversions. An entry
        // too long for the buffer is cut and still terminated. sizeof is right only while
        // ac_ReadEntry is an array, not a pointer.
        std::snprintf(copy, sizeof Mgr()->ac_ReadEntry, "%s", current);
        entry = copy;
    }
    const uint32_t w = AI_StringToValue(entry);
    // A string is pushed on every path, including when there is no list page or no current entry.
    AI_PushValue(&w, AI_Cw_RowString);
    return node + 1;
}
}  // namespace

// ------------------------------------------------------------ the rest, file-local

namespace
{
int32_t TopPageState()
{
    const ScriptMenuPage* p = Mgr() ? Mgr()->Top() : nullptr;
    return p ? p->m_lState : -1;
}

// The unnamed string is the script's name argument. It is not used, but it must stay in the
// signature so that rows and columns keep their places in the argument list. The other create
// functions below do the same.
int32_t CreateGridPage(OBJ_tdst_GameObject* owner, const char*, int32_t rows, int32_t columns)
{
    return ScriptMenu_CreateGridPage(owner, rows, columns);
}

int32_t CreateListPage(OBJ_tdst_GameObject* owner, const char*)
{
    return ScriptMenu_CreateListPage(owner);
}

int32_t CreateItem(OBJ_tdst_GameObject* owner, const char*)
{
    return ScriptMenu_CreateItem(owner);
}

int32_t CreateLabel(OBJ_tdst_GameObject* owner, const char*)
{
    return ScriptMenu_CreateLabel(owner);
}

int32_t CreateActionGroup(OBJ_tdst_GameObject* owner, const char*, int32_t first, int32_t second)
{
    return ScriptMenu_CreateActionGroup(owner, first, second);
}

int32_t CreateFocusAction(OBJ_tdst_GameObject* owner, const char*, int32_t item)
{
    return ScriptMenu_CreateFocusAction(owner, item);
}

int32_t CreatePageAction(OBJ_tdst_GameObject* owner, const char*)
{
    return ScriptMenu_CreateAction32(owner);
}

int32_t CreateCloseAction(OBJ_tdst_GameObject* owner, const char*, int32_t mode, int32_t page, int32_t value)
{
    return ScriptMenu_CreateCloseAction(owner, mode, page, value);
}

int32_t CreateOpenAction(OBJ_tdst_GameObject* owner, const char*, int32_t page, int32_t resetFocus, int32_t how)
{
    return ScriptMenu_CreateOpenAction(owner, page, resetFocus, how);
}

int32_t CreateMessageAction(OBJ_tdst_GameObject* owner, const char*, AI_tdst_Message* message)
{
    return ScriptMenu_CreateMessageAction(owner, message);
}

/// The event is kept as 0 while the sound is off.
int32_t CreateSoundAction(OBJ_tdst_GameObject* owner, const char*, int32_t category, int32_t event)
{
    // The sound state is read once, at creation. An action made while the sound is off is given
    // event 0, and turning the sound on later does not bring the event back.
    return ScriptMenu_CreateSoundAction(owner, category, SND_IsSoundOn() ? uint32_t(event) : 0);
}

int32_t CreateAnswerAction(OBJ_tdst_GameObject* owner, const char*, int32_t answer)
{
    return ScriptMenu_CreateAnswerAction(owner, answer);
}

int32_t CreateFade(OBJ_tdst_GameObject* owner, const char*, int32_t kind, int32_t from, int32_t to, float duration,
                   float delay, float hold)
{
    return ScriptMenu_CreateFade(owner, kind, from, to, duration, delay, hold);
}

int32_t AddPressTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t action)
{
    return ScriptMenu_CreatePressTrigger(owner, pad, action);
}

int32_t AddReleaseTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t action)
{
    return ScriptMenu_CreateReleaseTrigger(owner, pad, action);
}

int32_t AddStickTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t stick, int32_t direction)
{
    return ScriptMenu_CreateStickTrigger(owner, pad, stick, direction);
}

// Drops the item index that the exported function returns, so the script call has no result.
void PageAddItemDropped(int32_t page, int32_t item, int32_t list, int32_t focus)
{
    AI_EvalFunc_MENUPageAddItem_C(page, item, list, focus);
}

void PageAddAction(int32_t page, int32_t action)
{
    if (ScriptMenuPage* p = Page(page)) p->AddAction(Action(action));
}

void PageSetTransition(int32_t page, int32_t fade, int32_t event)
{
    if (ScriptMenuPage* p = Page(page)) p->AddFade(Fade(fade), event);
}

void PageSetFocus(int32_t page, int32_t item)
{
    // -1 puts the focus back on the page's default item instead of looking up an item.
    if (ScriptMenuPage* p = Page(page)) p->SetFocus(item == -1 ? p->m_pDefault : Item(item));
}

int32_t GetFocusItem(int32_t page)
{
    return ScriptMenu_GetFocusedItemIndex(page);
}

// Column comes before row here, while CreateGridPage takes rows before columns. Pages whose kind
// is not 1 are ignored, since the cast to a grid page would be invalid for them.
void GridPageSetCell(int32_t page, int32_t item, int32_t focus, int32_t column, int32_t row)
{
    ScriptMenuPage* p = Page(page);
    if (p && p->GetKind() == 1) static_cast<ScriptMenuGridPage*>(p)->SetCell(Item(item), focus, column, row);
}

void ItemAddWidget(int32_t item, int32_t action)
{
    ScriptMenuItem* i = Item(item);
    // Both lookups must succeed, so no null pointer enters the item's action list.
    if (ScriptMenuAction* a = Action(action); i && a) i->m_Actions.push_back(a);
}

void ItemAddFade(int32_t item, int32_t fade, int32_t event)
{
    if (ScriptMenuItem* i = Item(item)) i->AddFade(Fade(fade), event);
}

void ItemSetLabel(int32_t item, int32_t label)
{
    // The result is stored untested, so a lookup that gives null leaves the item without a main
    // label. ItemShowLabel and ItemSetLabelColor test for that case.
    if (ScriptMenuItem* i = Item(item)) i->m_pMain = Label(label);
}

void ItemSetSecondLabel(int32_t item, int32_t label)
{
    if (ScriptMenuItem* i = Item(item)) i->m_pAlternate = Label(label);
}

void ItemShowLabel(int32_t item, int32_t flag)
{
    const ScriptMenuItem* i = Item(item);
    if (i && i->m_pMain) i->m_pMain->SetVisible(flag != 0);
}

void ItemSetLabelColor(int32_t page, int32_t item, int32_t color)
{
    const ScriptMenuItem* i = Item(item);
    // With item -1 the colour goes to the default item of the page; for any other item the page
    // argument is ignored.
    if (item == -1)
        if (const ScriptMenuPage* p = Page(page)) i = p->m_pDefault;
    if (i && i->m_pMain) i->m_pMain->SetNormalColor(uint32_t(color));
}

void ItemSetTextRef(int32_t item, TEXT_tdst_Ref ref)
{
    const ScriptMenuItem* i = Item(item);
    // The text goes to the label that AnimatedLabel() picks, which need not be m_pMain, and
    // nothing happens if it picks none.
    if (ScriptMenuLabel* label = i ? i->AnimatedLabel() : nullptr) label->SetLastTextRef(ref);
}

void ActionAddAction(int32_t action, int32_t added)
{
    if (ScriptMenuAction* a = Action(action)) a->AddChild(Action(added));
}

void WidgetAddEntry(int32_t action, int32_t trigger)
{
    ScriptMenuAction* a = Action(action);
    // Triggers have no lookup helper of their own, so the manager is tested here.
    ScriptMenuTrigger* t = Mgr() ? Mgr()->Triggers.Get(trigger) : nullptr;
    if (a && t) a->m_Triggers.push_back(t);
}

/// A text element drawing into line slot of owner's text object.
template <typename T>
T* Element(OBJ_tdst_GameObject* owner, int32_t slot, int32_t font, int32_t flags, int32_t color, int32_t focusColor,
           const MATH_tdst_Vector* position, const MATH_tdst_Vector* size)
{
    T* e = ScriptMenu_New<T>();
    if (!e) return nullptr;
    e->p_Object = owner;
    e->m_lLine = slot;
    e->m_lFont = font;
    // Only the low 16 bits of the flags are kept: 0x12345 becomes 0x2345.
    e->m_uwFlags = uint16_t(flags);
    e->m_ulNormal = uint32_t(color);
    e->m_ulFocus = uint32_t(focusColor);
    // Position and size are copied by value, so the caller's vectors need not outlive the call,
    // but neither pointer may be null.
    e->m_Position = *position;
    e->m_Size = *size;
    return e;
}

void LabelAddTextBox(OBJ_tdst_GameObject* owner, int32_t label, const char* s, int32_t slot, int32_t font,
                     int32_t flags, int32_t color, int32_t focusColor, const MATH_tdst_Vector* position,
                     const MATH_tdst_Vector* size)
{
    ScriptMenuLabel* l = Label(label);
    // Leaves before the element is created, so an unknown label does not cause an element to be
    // made that nothing holds.
    if (!l) return;
    auto* e = Element<ScriptMenuStringText>(owner, slot, font, flags, color, focusColor, position, size);
    if (e) e->SetText(s);
    l->AddText(e);
}

void LabelAddValue(int32_t label, int32_t value)
{
    // The value is cut to 16 bits: 70000 arrives as 4464.
    if (ScriptMenuLabel* l = Label(label)) l->AddEffect(uint16_t(value));
}

void LabelSetElementText(int32_t label, int32_t element, const char* s)
{
    if (ScriptMenuLabel* l = Label(label)) l->SetElementText(element, s);
}

void SetMessageBoxPage(int32_t mode, int32_t page)
{
    if (Mgr()) Mgr()->RegisterBoxPage(mode, Page(page));
}

int32_t OpenMessageBox(const char* title, int32_t mode, int32_t defaultButton, const char* t0, const char* t1,
                       const char* t2)
{
    if (!Mgr()) return -1;
    // This array lives only until the function returns, so the manager must not keep a pointer to
    // it. It has three slots whatever the mode.
    const char* const texts[3] = {t0, t1, t2};
    return Mgr()->OpenMessageBox(title, mode, defaultButton, texts);
}

// The argument is ignored and the result is 0 whether or not a box was open.
int32_t CloseMessageBox(int32_t)
{
    if (Mgr()) Mgr()->CloseMessageBox();
    return 0;
}

// Asks only the PC frontend and ignores the argument. The exported version below also falls back
// on the manager's answer.
int32_t GetMessageBoxResult(int32_t)
{
    return PC_GetScriptMessageBoxResult();
}

}  // namespace

// Counterpart of LabelAddTextBox for a text reference instead of a string: the same element setup,
// with the reference stored in m_Ref.
void AI_EvalFunc_MENULabelAddText_C(OBJ_tdst_GameObject* owner, int32_t label, TEXT_tdst_Ref ref, int32_t slot,
                                    int32_t font, int32_t flags, int32_t color, int32_t focusColor,
                                    const MATH_tdst_Vector* position, const MATH_tdst_Vector* size)
{
    ScriptMenuLabel* l = Label(label);
    if (!l) return;
    auto* e = Element<ScriptMenuRefText>(owner, slot, font, flags, color, focusColor, position, size);
    if (e) e->m_Ref = ref;
    l->AddText(e);
}

int32_t AI_EvalFunc_MENUOpenMessageBox_C(const char* title, int32_t mode, int32_t defaultButton, const char* t0,
                                         const char* t1, const char* t2)
{
    return OpenMessageBox(title, mode, defaultButton, t0, t1, t2);
}

int32_t AI_EvalFunc_MENUGetMessageBoxResult_C(int32_t box)
{
    // A non-zero frontend result wins and the manager is not asked. Example: frontend 1 gives 1;
    // frontend 0 with manager answer 2 gives 2; frontend 0 without a manager gives 0.
    if (const int32_t r = GetMessageBoxResult(box)) return r;
    return Mgr() ? Mgr()->GetMessageBoxAnswer() : 0;
}

namespace
{
void OpenPage(int32_t page, int32_t a, int32_t b)
{
    AI_EvalFunc_MENUOpenPage_C(page, a, b);
}

void ClosePage(int32_t page, int32_t a)
{
    AI_EvalFunc_MENUClosePage_C(page, a);
}

// Forwards to the exported function, so script calls obey the same length limit as direct ones.
void AppendText(const char* s)
{
    AI_EvalFunc_MENUAppendText_C(s);
}

void ListAddEntry(int32_t page, const char* s)
{
    AI_EvalFunc_MENUListAddEntry_C(page, s);
}

// Each row joins a function number, a script name and a handler. Functions whose first parameter
// is the owning object need AI_ObjHandler and the others AI_Handler; ListCurrentEntry is already a
// handler and goes in bare. The numbers rise down the table, with gaps.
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
    AI_ROW(0x3f21, MENULabelAddText, AI_ObjHandler<AI_EvalFunc_MENULabelAddText_C>),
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

// A const object at namespace scope is local to its file by default; extern makes this one visible
// to others. The row count is computed from the array, so a new row needs no change here.
extern const AI_tdst_FunctionTable AI_gst_MenuFunctions{"AIFmenu.cpp", kMenuRows, sizeof kMenuRows / sizeof kMenuRows[0]};
