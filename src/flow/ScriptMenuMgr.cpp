// The in-game menu engine: pools, page stack, frame update and removal by
// owner (see ScriptMenuMgr.h).

#include "flow/ScriptMenuMgr.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuFade.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuPage.h"
#include "flow/ScriptMenuTrigger.h"
#include "sdk/ERRors/ERRlog.h"

// Holds all menu elements in one pool per type, along with the page stack and the running fades.
// The factories at the end create elements and hand out pool indexes, or -1 without a manager.
// Update runs once per frame: triggers first, then the top page, then the fades. Removal by owner
// takes pages off the stack, destroys the elements and then has the survivors drop their pointers
// to them.
ScriptMenuMgr* ScriptMenu_gpst_Manager = nullptr;

namespace
{
constexpr int32_t kMaxNesting = 64;

/// Triggers come from the general heap, every other element from the engine allocator.
template <typename T>
void DestroyElement(T* element)
{
    ScriptMenu_Delete(element);
}

template <>
void DestroyElement<ScriptMenuTrigger>(ScriptMenuTrigger* element)
{
    delete element;
}

/// Label text elements die with their label; others may point at them.
template <typename T>
void NoteParts(const T*, ScriptMenuGone&)
{
}

// Has to run while the label is still alive, because its text list is read here.
template <>
void NoteParts<ScriptMenuLabel>(const ScriptMenuLabel* label, ScriptMenuGone& gone)
{
    for (const ScriptMenuText* text : label->m_Texts) gone.insert(text);
}

template <typename T>
void ForgetIn(T* element, const ScriptMenuGone& gone)
{
    element->Forget(gone);
}

// The explicit instantiation of the pool compiles Forget for triggers as well, so this empty
// version is needed even though ForgetEverywhere does not sweep them.
template <>
void ForgetIn<ScriptMenuTrigger>(ScriptMenuTrigger*, const ScriptMenuGone&)
{
}

// ScriptMenuLabel has no Forget method, so the general version would not compile for it.
template <>
void ForgetIn<ScriptMenuLabel>(ScriptMenuLabel*, const ScriptMenuGone&)
{
}
}  // namespace

// ------------------------------------------------------------ pools

template <typename T>
int32_t ScriptMenuPool<T>::Add(T* element)
{
    // The first empty slot is reused, so the index of a removed element can later name a new one.
    // Live elements keep theirs.
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (!m_Slots[i])
        {
            m_Slots[i] = element;
            return int32_t(i);
        }
    m_Slots.push_back(element);
    return int32_t(m_Slots.size() - 1);
}

template <typename T>
int32_t ScriptMenuPool<T>::IndexOf(const T* element) const
{
    // Without this test a null pointer would match the first empty slot.
    if (!element) return -1;
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i] == element) return int32_t(i);
    return -1;
}

template <typename T>
void ScriptMenuPool<T>::Remove(const OBJ_tdst_GameObject* owner, ScriptMenuGone& gone)
{
    // A null owner matches every element.
    for (T*& element : m_Slots)
        if (element && (!owner || element->p_Owner == owner))
        {
            // Only the address is kept. It is compared later, never followed, so it may outlive
            // the element.
            gone.insert(element);
            NoteParts(element, gone);
            DestroyElement(element);
            // The slot is emptied rather than erased, because scripts address elements by index
            // and the others must not shift.
            element = nullptr;
        }
}

template <typename T>
void ScriptMenuPool<T>::Forget(const ScriptMenuGone& gone)
{
    for (T* element : m_Slots)
        if (element) ForgetIn(element, gone);
}

// The pool's methods are defined in this source file, so other files can link to them only for the
// types instantiated here.
template class ScriptMenuPool<ScriptMenuPage>;
template class ScriptMenuPool<ScriptMenuTrigger>;
template class ScriptMenuPool<ScriptMenuAction>;
template class ScriptMenuPool<ScriptMenuItem>;
template class ScriptMenuPool<ScriptMenuFade>;
template class ScriptMenuPool<ScriptMenuLabel>;

// ------------------------------------------------------------ nesting

ScriptMenuNesting::ScriptMenuNesting()
{
    if (ScriptMenu_gpst_Manager) ++ScriptMenu_gpst_Manager->m_lDepth;
}

ScriptMenuNesting::~ScriptMenuNesting()
{
    if (ScriptMenu_gpst_Manager) --ScriptMenu_gpst_Manager->m_lDepth;
}

bool ScriptMenuNesting::TooDeep() const
{
    // Depth 64 is still accepted; the 65th nested level is too deep. Without a manager nothing
    // counts as too deep.
    return ScriptMenu_gpst_Manager && ScriptMenu_gpst_Manager->m_lDepth > kMaxNesting;
}

// ------------------------------------------------------------ engine

ScriptMenuMgr::~ScriptMenuMgr()
{
    // After ScriptMenu_Destroy the pools are already empty and this finds nothing more to destroy.
    RemoveOwnerItems(nullptr);
}

void ScriptMenuMgr::Push(ScriptMenuPage* page)
{
    if (m_lStackCount >= Cl_MaxStack)
    {
        ERR_LogPrintf("[Warning] ScriptMenuMgr::Push() - page %d refused: %d pages are stacked\n",
                      Pages.IndexOf(page), Cl_MaxStack);
        // A refused page is not on the stack, so Update does not step it.
        return;
    }
    m_apStack[m_lStackCount++] = page;
}

void ScriptMenuMgr::Pop()
{
    if (m_lStackCount > 0) m_apStack[--m_lStackCount] = nullptr;
}

void ScriptMenuMgr::StepFades()
{
    if (!m_FadeWatch.IsRunning()) m_FadeWatch.Start();
    // Sampled once, so all fades stepped in this frame measure their progress against the same
    // time.
    m_ulFadeTime = m_FadeWatch.GetElapsed();
    // A finishing fade erases itself from this list. Going backwards, only fades already stepped
    // shift down: if index 2 of three goes, index 1 is still the next one. The second size test
    // covers a step that removes several.
    for (size_t i = m_RunningFades.size(); i-- > 0;)
        if (i < m_RunningFades.size()) m_RunningFades[i]->FrameStep();
}

bool ScriptMenuMgr::Update()
{
    for (ScriptMenuTrigger* trigger : Triggers.Slots())
        if (trigger) trigger->Test();
    // Read after the triggers have run, so a page they opened or closed already counts in this
    // frame.
    if (ScriptMenuPage* top = Top()) top->FrameStep();
    // Comes last, so fades started by a trigger or the page get their first step in the same
    // frame. That step only moves them to running.
    StepFades();
    return m_lStackCount != 0;
}

void ScriptMenuMgr::RemoveOwnerItems(const OBJ_tdst_GameObject* owner)
{
    // Closes the gaps and keeps the order: with owners A, B, A, removing A leaves B at position 0.
    // This must come before the pools are emptied, because it reads the owner from each page. A
    // null owner keeps none.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_lStackCount; ++i)
        if (owner && m_apStack[i] && m_apStack[i]->p_Owner != owner) m_apStack[kept++] = m_apStack[i];
    for (int32_t i = kept; i < m_lStackCount; ++i) m_apStack[i] = nullptr;
    m_lStackCount = kept;
    // One reset is enough however many boxes match. It also has to happen while the box pages
    // still exist.
    for (const ScriptMenuBoxMode& box : m_aBoxes)
        if (box.p_Page && (!owner || box.p_Page->p_Owner == owner))
        {
            ResetBoxState();
            break;
        }
    // One set collects the addresses from all six pools, so a single sweep afterwards can clear
    // references between different element types.
    ScriptMenuGone gone;
    Pages.Remove(owner, gone);
    Triggers.Remove(owner, gone);
    Actions.Remove(owner, gone);
    Items.Remove(owner, gone);
    Fades.Remove(owner, gone);
    Labels.Remove(owner, gone);
    ForgetEverywhere(gone);
    if (owner) return;
    Pages.FreeArray();
    Triggers.FreeArray();
    Actions.FreeArray();
    Items.FreeArray();
    Fades.FreeArray();
    Labels.FreeArray();
    // The swap with a temporary also releases the vector's memory, which clear() would keep.
    std::vector<ScriptMenuFade*>().swap(m_RunningFades);
}

/// Survivors drop their pointers to what one removal destroyed, so that no
/// later step reaches a freed element.
void ScriptMenuMgr::ForgetEverywhere(const ScriptMenuGone& gone)
{
    if (gone.empty()) return;
    Pages.Forget(gone);
    Actions.Forget(gone);
    Items.Forget(gone);
    Fades.Forget(gone);
    // Destroyed fades may still be listed as running; the next StepFades would call them.
    ScriptMenu_ForgetIn(m_RunningFades, gone);
    for (ScriptMenuBoxMode& box : m_aBoxes)
    {
        ScriptMenu_Forget(box.p_Page, gone);
        for (ScriptMenuText*& text : box.ap_Texts) ScriptMenu_Forget(text, gone);
        ScriptMenu_Forget(box.p_Background, gone);
    }
}

int32_t ScriptMenuMgr::GetCurrentPage() const
{
    // IndexOf turns a null top page into -1.
    return Pages.IndexOf(Top());
}

OBJ_tdst_GameObject* ScriptMenuMgr::GetPageOwner(int32_t index) const
{
    const ScriptMenuPage* page = Pages.Get(index);
    return page ? page->p_Owner : nullptr;
}

void ScriptMenuMgr::SetMessageBoxAnswer(int32_t answer)
{
    SetBoxAnswer(Top(), answer);
}

void ScriptMenu_Create()
{
    // A second call keeps the existing manager and its elements.
    if (!ScriptMenu_gpst_Manager) ScriptMenu_gpst_Manager = new ScriptMenuMgr;
}

void ScriptMenu_Destroy()
{
    ScriptMenuMgr* mgr = ScriptMenu_gpst_Manager;
    if (!mgr) return;
    // This removal runs while the global pointer is still set; the destructor's own removal runs
    // after it has been cleared.
    mgr->RemoveOwnerItems(nullptr);
    // A script may still hold the string handle of the entry it last read.
    AI_Handle_Forget(mgr->ac_ReadEntry);
    // Cleared before the delete, so code that tests the global pointer no longer finds the manager
    // while it is being destroyed.
    ScriptMenu_gpst_Manager = nullptr;
    delete mgr;
}

// ------------------------------------------------------------ factories

namespace
{
template <typename T, typename... Args>
int32_t AddTo(ScriptMenuPool<T>& pool, Args&&... args)
{
    return pool.Add(ScriptMenu_New<T>(std::forward<Args>(args)...));
}

template <typename K, typename... Args>
int32_t AddPage(Args&&... args)
{
    ScriptMenuMgr* mgr = ScriptMenu_gpst_Manager;
    // The manager is tested before the page is built, so no element is created without a pool to
    // own it.
    return mgr ? mgr->Pages.Add(ScriptMenu_New<K>(std::forward<Args>(args)...)) : -1;
}

template <typename K, typename... Args>
int32_t AddAction(Args&&... args)
{
    ScriptMenuMgr* mgr = ScriptMenu_gpst_Manager;
    return mgr ? mgr->Actions.Add(ScriptMenu_New<K>(std::forward<Args>(args)...)) : -1;
}

template <typename K, typename... Args>
int32_t AddTrigger(Args&&... args)
{
    ScriptMenuMgr* mgr = ScriptMenu_gpst_Manager;
    // Plain new has to match the plain delete in DestroyElement for triggers; the other factories
    // go through ScriptMenu_New and ScriptMenu_Delete.
    return mgr ? mgr->Triggers.Add(new (std::nothrow) K(std::forward<Args>(args)...)) : -1;
}

ScriptMenuAction* ActionAt(int32_t index)
{
    return ScriptMenu_gpst_Manager ? ScriptMenu_gpst_Manager->Actions.Get(index) : nullptr;
}

ScriptMenuPage* PageAt(int32_t index)
{
    return ScriptMenu_gpst_Manager ? ScriptMenu_gpst_Manager->Pages.Get(index) : nullptr;
}

uint64_t Ticks(float seconds)
{
    const double ticks = double(seconds) * double(ixo::Clock::GetInstance()->GetTicksPerSecond());
    // Written as a negated test so that NaN gives 0 too, like zero and negative times.
    if (!(ticks > 0.0)) return 0;
    // Limits the value just below 2 to the power of 64, since converting a larger double would be
    // undefined. At 1,000,000 ticks per second, 0.5 seconds gives 500,000.
    return ticks >= 1.8e19 ? UINT64_MAX : uint64_t(ticks);
}
}  // namespace

int32_t ScriptMenu_CreatePage(OBJ_tdst_GameObject* owner)
{
    return AddPage<ScriptMenuPage>(owner);
}

int32_t ScriptMenu_CreateGridPage(OBJ_tdst_GameObject* owner, int32_t rows, int32_t columns)
{
    return AddPage<ScriptMenuGridPage>(owner, rows, columns);
}

int32_t ScriptMenu_CreateListPage(OBJ_tdst_GameObject* owner)
{
    return AddPage<ScriptMenuListPage>(owner);
}

int32_t ScriptMenu_CreateItem(OBJ_tdst_GameObject* owner)
{
    return ScriptMenu_gpst_Manager ? AddTo(ScriptMenu_gpst_Manager->Items, owner) : -1;
}

int32_t ScriptMenu_CreateLabel(OBJ_tdst_GameObject* owner)
{
    return ScriptMenu_gpst_Manager ? AddTo(ScriptMenu_gpst_Manager->Labels, owner) : -1;
}

int32_t ScriptMenu_CreateFade(OBJ_tdst_GameObject* owner, int32_t kind, int32_t from, int32_t to, float duration,
                              float delay, float hold)
{
    if (!ScriptMenu_gpst_Manager) return -1;
    // Any kind other than 1 becomes an alpha fade. The values keep only their low 8 bits, so 256
    // turns into 0 and 300 into 44.
    return AddTo(ScriptMenu_gpst_Manager->Fades, owner, kind == 1 ? 1 : 0, uint8_t(from), uint8_t(to),
                 Ticks(duration), Ticks(delay), Ticks(hold));
}

int32_t ScriptMenu_CreatePressTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t action)
{
    return AddTrigger<ScriptMenuPressTrigger>(owner, pad, action);
}

int32_t ScriptMenu_CreateReleaseTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t action)
{
    return AddTrigger<ScriptMenuReleaseTrigger>(owner, pad, action);
}

int32_t ScriptMenu_CreateStickTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t stick, int32_t direction)
{
    return AddTrigger<ScriptMenuStickTrigger>(owner, pad, stick, direction);
}

int32_t ScriptMenu_CreateActionGroup(OBJ_tdst_GameObject* owner, int32_t first, int32_t second)
{
    // Indexes are resolved to pointers now, so an element put into the same slot later does not
    // affect this action.
    return AddAction<ScriptMenuGroupAction>(owner, ActionAt(first), ActionAt(second));
}

int32_t ScriptMenu_CreateFocusAction(OBJ_tdst_GameObject* owner, int32_t item)
{
    ScriptMenuItem* target = ScriptMenu_gpst_Manager ? ScriptMenu_gpst_Manager->Items.Get(item) : nullptr;
    return AddAction<ScriptMenuFocusAction>(owner, target);
}

int32_t ScriptMenu_CreateAction32(OBJ_tdst_GameObject* owner)
{
    return AddAction<ScriptMenuNavigateAction>(owner);
}

int32_t ScriptMenu_CreateCloseAction(OBJ_tdst_GameObject* owner, int32_t mode, int32_t page, int32_t value)
{
    // Page -1 is passed on as null without a lookup.
    return AddAction<ScriptMenuCloseAction>(owner, mode, page == -1 ? nullptr : PageAt(page), value);
}

int32_t ScriptMenu_CreateOpenAction(OBJ_tdst_GameObject* owner, int32_t page, int32_t resetFocus, int32_t how)
{
    return AddAction<ScriptMenuOpenAction>(owner, PageAt(page), resetFocus, how);
}

int32_t ScriptMenu_CreateMessageAction(OBJ_tdst_GameObject* owner, const AI_tdst_Message* message)
{
    // A null message is replaced by a value-initialised one, so the action is created either way.
    const AI_tdst_Message copy = message ? *message : AI_tdst_Message{};
    return AddAction<ScriptMenuMessageAction>(owner, copy);
}

int32_t ScriptMenu_CreateSoundAction(OBJ_tdst_GameObject* owner, int32_t category, uint32_t event)
{
    return AddAction<ScriptMenuSoundAction>(owner, category, event);
}

int32_t ScriptMenu_CreateAnswerAction(OBJ_tdst_GameObject* owner, int32_t value)
{
    return AddAction<ScriptMenuAnswerAction>(owner, value);
}

int32_t ScriptMenu_GetFocusedItemIndex(int32_t page)
{
    const ScriptMenuPage* p = PageAt(page);
    if (!p) return 0;
    // The manager needs no test of its own here: PageAt returns a page only when there is one.
    const int32_t index = ScriptMenu_gpst_Manager->Items.IndexOf(p->m_pFocused);
    // No focused item gives 0, the same as an unknown page or the item in slot 0, so callers
    // cannot tell these cases apart.
    return index < 0 ? 0 : index;
}
