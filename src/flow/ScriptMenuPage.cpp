// In-game menu pages and their transitions (see ScriptMenuPage.h).

#include "flow/ScriptMenuPage.h"

#include <algorithm>
#include <vector>

#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuFade.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuMgr.h"

namespace
{
// Moves pages through opening, covering, uncovering and closing. Open, Cover, Uncover and Close
// set the state, notify the items and start the fades; FrameStep then ends the transition on a
// later frame, once the fades are over and, for opening and closing, the items report done. Pages
// are tied together by m_pParent and by the engine's stack, and a page does not finish opening or
// closing while its parent is in transition. A box page takes the same steps inside the Open or
// Close call.
ScriptMenuMgr* Mgr()
{
    return ScriptMenu_gpst_Manager;
}

bool IsTop(const ScriptMenuPage* page)
{
    return Mgr() && Mgr()->Top() == page;
}

void RestartActionWatch()
{
    if (Mgr()) Mgr()->m_ActionWatch.Restart();
}
}  // namespace

// ------------------------------------------------------------ building

ScriptMenuItem* ScriptMenuPage::AddItem(ScriptMenuItem* item, int32_t kind, int32_t makeDefault)
{
    if (!item) return item;
    if (kind == 0)
    {
        m_Focusable.push_back(item);
        // The first focusable item becomes the default even unasked, and a later one replaces it
        // only on request: adding three with makeDefault 0, 1, 0 leaves the second.
        if (makeDefault || !m_pDefault) m_pDefault = item;
    }
    else if (kind == 1)
        m_Others.push_back(item);
    return item;
}

void ScriptMenuPage::AddFade(ScriptMenuFade* fade, int32_t event)
{
    if (fade && event >= 0 && event < Events) m_Fades[event].push_back(fade);
}

void ScriptMenuPage::AddAction(ScriptMenuAction* action)
{
    if (action) m_Actions.push_back(action);
}

// Frame steps dereference these pointers without further checks, so a new field that points to a
// menu element needs its own line here.
void ScriptMenuPage::Forget(const ScriptMenuGone& gone)
{
    ScriptMenu_ForgetIn(m_Actions, gone);
    ScriptMenu_ForgetIn(m_Focusable, gone);
    ScriptMenu_ForgetIn(m_Others, gone);
    for (auto& fades : m_Fades) ScriptMenu_ForgetIn(fades, gone);
    ScriptMenu_Forget(m_pParent, gone);
    ScriptMenu_Forget(m_pDefault, gone);
    ScriptMenu_Forget(m_pFocused, gone);
    ScriptMenu_Forget(m_pCloseTarget, gone);
}

// Items may share a label; listing it once keeps a fade from getting the same target twice.
std::vector<ScriptMenuLabel*> ScriptMenuPage::Labels()
{
    std::vector<ScriptMenuLabel*> labels;
    ForEachItem([&labels](ScriptMenuItem* item) {
        for (ScriptMenuLabel* label : {item->m_pMain, item->m_pAlternate})
            if (label && std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
    });
    return labels;
}

void ScriptMenuPage::StartFades(int32_t event)
{
    if (IsBox() || m_Fades[event].empty()) return;
    // A page's fades act on every label of its items, so its alpha fades
    // bring the whole page in and out.
    const std::vector<ScriptMenuLabel*> labels = Labels();
    for (ScriptMenuFade* fade : m_Fades[event])
    {
        fade->SetTargets(labels);
        fade->Start();
    }
}

bool ScriptMenuPage::FadesActive(int32_t event) const
{
    for (const ScriptMenuFade* fade : m_Fades[event])
        if (fade->IsActive()) return true;
    return false;
}

ScriptMenuItem* ScriptMenuPage::NextFocusable() const
{
    // With five items and the third focused, this tries the fourth and fifth, then the second and
    // first, and never the focused one itself. If the focus is null or not in the list, the search
    // runs backwards from the last item.
    const auto at = std::find(m_Focusable.begin(), m_Focusable.end(), m_pFocused);
    if (at != m_Focusable.end())
        for (auto i = at + 1; i != m_Focusable.end(); ++i)
            if ((*i)->CanFocus()) return *i;
    for (auto i = at; i != m_Focusable.begin();)
        if ((*--i)->CanFocus()) return *i;
    return nullptr;
}

// ------------------------------------------------------------ transitions

bool ScriptMenuPage::PlaceOnStack(int32_t resetFocus, int32_t how, ScriptMenuPage* parent)
{
    ScriptMenuMgr* mgr = Mgr();
    if (parent)
    {
        m_pParent = parent != this ? parent : nullptr;
        mgr->Push(this);
        return true;
    }
    ScriptMenuPage* top = mgr->Top();
    ScriptMenuPage* found = top && top != this && top->m_lState == Opened ? top : nullptr;
    if (found && how == 3)
    {
        // The open page closes first and carries this page as its target, with resetFocus as the
        // close value. This page stays Closed and off the stack until FinishClosing opens it.
        found->Close(1, this, resetFocus);
        return false;
    }
    m_pParent = found;
    // Pushed before the old page is closed, so that page is no longer the top: its Close skips
    // LeaveTopOnClose, and its own parent stays covered.
    mgr->Push(this);
    if (found && how == 0) found->Cover();
    else if (found && how == 1) found->Close(0, nullptr, 1);
    return true;
}

void ScriptMenuPage::Open(int32_t resetFocus, int32_t how, ScriptMenuPage* parent)
{
    ScriptMenuNesting nesting;
    if (m_lState != Closed || !Mgr() || nesting.TooDeep()) return;
    if (!PlaceOnStack(resetFocus, how, parent)) return;
    m_lState = Opening;
    if (!m_pFocused || resetFocus) m_pFocused = m_pDefault;
    if (!m_pFocused || !m_pFocused->CanFocus()) m_pFocused = NextFocusable();
    if (!m_pFocused) return;
    StartFades(EventOpen);
    const bool box = IsBox();
    ForEachItem([box](ScriptMenuItem* item) { item->OnOpen(box); });
    if (box) SettleBox(Opened);
}

void ScriptMenuPage::LeaveTopOnClose(int32_t mode)
{
    ScriptMenuMgr* mgr = Mgr();
    const bool stacked = mgr->IsScriptBoxStacked();
    // The parent uncovers while this page is still closing; this page keeps its place on the stack
    // until FinishClosing pops it.
    if (m_pParent && !stacked)
    {
        m_pParent->Uncover();
        return;
    }
    if (mode != 0) return;
    mgr->Pop();
    if (stacked) return;
    ScriptMenuPage* top = mgr->Top();
    if (top && top->m_lState != Opened)
    {
        // A closed page underneath is taken off and reopened with this page as its parent. It then
        // goes back on top, and its frame steps also drive this page's closing.
        mgr->Pop();
        top->Open(0, 0, this);
    }
    else
        mgr->Push(this);
}

void ScriptMenuPage::Close(int32_t mode, ScriptMenuPage* target, int32_t value)
{
    ScriptMenuNesting nesting;
    if (m_lState != Opened || !Mgr() || nesting.TooDeep()) return;
    m_lCloseMode = mode;
    m_pCloseTarget = target;
    m_lCloseValue = value;
    m_lState = Closing;
    const bool box = IsBox();
    ForEachItem([box](ScriptMenuItem* item) { item->OnClose(box); });
    if (IsTop(this)) LeaveTopOnClose(mode);
    if (m_pFocused) m_pFocused->OnFocusOut(box);
    StartFades(EventClose);
    if (!box) return;
    SettleBox(Closed);
    if (m_pParent && m_pParent->m_lState == Uncovering && !m_pParent->FadesActive(EventUncover))
    {
        RestartActionWatch();
        m_pParent->m_lState = Opened;
    }
}

void ScriptMenuPage::Cover()
{
    if (m_lState != Opened) return;
    m_lState = Covering;
    const bool box = IsBox();
    if (m_pFocused) m_pFocused->OnFocusOut(box);
    ForEachItem([box](ScriptMenuItem* item) { item->OnCover(box); });
    StartFades(EventCover);
}

void ScriptMenuPage::Uncover()
{
    if (m_lState != Covered) return;
    m_lState = Uncovering;
    const bool box = IsBox();
    ForEachItem([box](ScriptMenuItem* item) { item->OnUncover(box); });
    if (m_pFocused) m_pFocused->OnFocusIn(box);
    StartFades(EventUncover);
}

// A parent in transition costs a pass: when a box opens over a page without cover fades, pass one
// turns the parent Covered and holds the box, and pass two opens it.
void ScriptMenuPage::SettleBox(int32_t until)
{
    // Without fades a box's transition needs one step; a few more cover a
    // page whose items never let it finish.
    for (int i = 0; i < 4 && m_lState != until; ++i) FrameStep();
}

void ScriptMenuPage::SetFocus(ScriptMenuItem* item)
{
    ScriptMenuNesting nesting;
    if (item == m_pFocused || !item || nesting.TooDeep()) return;
    // An item that refuses the focus gets its actions run once, which may make it focusable,
    // before the second test decides.
    if (!item->CanFocus()) item->RunActions(this);
    if (!item->CanFocus()) return;
    ScriptMenuItem* old = m_pFocused;
    m_pFocused = item;
    // Before the page is open only the choice is stored; StepOpening sends OnFocusIn when it
    // finishes.
    if (m_lState != Opened) return;
    const bool box = IsBox();
    if (old) old->OnFocusOut(box);
    item->OnFocusIn(box);
}

// ------------------------------------------------------------ frame step

void ScriptMenuPage::FrameStep()
{
    ScriptMenuNesting nesting;
    if (nesting.TooDeep()) return;
    bool ready = true;
    if (m_pParent && m_pParent->m_lState != Opened && m_pParent->m_lState != Covered)
    {
        // Only the top page is stepped by the engine, so pages below advance through this
        // recursion. The parent's step uses up this frame for the child's own opening or closing,
        // even if the parent settles in it.
        m_pParent->FrameStep();
        ready = false;
    }
    switch (m_lState)
    {
    case Opening: StepOpening(ready); break;
    case Opened: StepOpen(); break;
    case Covering:
        if (FadesActive(EventCover)) break;
        RestartActionWatch();
        m_lState = Covered;
        break;
    case Uncovering:
        if (FadesActive(EventUncover)) break;
        RestartActionWatch();
        m_lState = Opened;
        break;
    case Closing: StepClosing(ready); break;
    default: break;
    }
}

void ScriptMenuPage::StepOpening(bool ready)
{
    if (FadesActive(EventOpen)) return;
    RestartActionWatch();
    bool done = true;
    // OpenDone stands before done so that it is called on every item, even after one has answered
    // false.
    ForEachItem([&done](ScriptMenuItem* item) { done = item->OpenDone() && done; });
    if (!done || !ready || !m_pFocused) return;
    m_pFocused->OnFocusIn(IsBox());
    m_lState = Opened;
}

void ScriptMenuPage::StepOpen()
{
    // Uncover ignores a parent that is not Covered, so no action may close this page before the
    // covering is complete.
    if (m_pParent && m_pParent->m_lState != Covered) return;
    ForEachItem([](ScriptMenuItem* item) { item->IdleStep(); });
    if (m_pFocused && m_pFocused->CanFocus())
    {
        m_pFocused->RunActions(this);
        // An action can close or cover the page, and the state test then stops the remaining ones.
        for (size_t i = 0; i < m_Actions.size() && m_lState == Opened; ++i) m_Actions[i]->Run(this);
        return;
    }
    if (ScriptMenuItem* next = NextFocusable()) SetFocus(next);
    else Close(0, nullptr, 1);
}

void ScriptMenuPage::StepClosing(bool ready)
{
    if (FadesActive(EventClose)) return;
    bool done = true;
    ForEachItem([&done](ScriptMenuItem* item) { done = item->CloseDone() && done; });
    if (!done || !ready) return;
    RestartActionWatch();
    FinishClosing();
}

void ScriptMenuPage::FinishClosing()
{
    ScriptMenuMgr* mgr = Mgr();
    ScriptMenuPage* parent = m_pParent;
    ScriptMenuPage* target = m_pCloseTarget;
    const int32_t mode = m_lCloseMode, value = m_lCloseValue;
    // The state and close fields are reset first, with copies kept above, because the calls below
    // can open or close pages again, this one included.
    m_lState = Closed;
    m_lCloseMode = 0;
    m_pCloseTarget = nullptr;
    m_lCloseValue = 1;
    if (mgr->Top() == this)
    {
        mgr->Pop();
        // The chain runs one page at a time. With A, B and C stacked as parents and C closed in
        // mode 1 with target T, C finishes and closes B, B closes A, and A, having no parent,
        // clears the stack and opens T with value as its resetFocus.
        if (parent && mode != 0) parent->Close(1, target, value);
        else if (!parent && mode != 0)
        {
            mgr->ClearStack();
            if (target) target->Open(value, 0, nullptr);
        }
    }
    else if (!IsBox())
    {
        ScriptMenuPage* top = mgr->Top();
        // Another page took the top, so this one is cut out of the chain: if P replaced F, whose
        // parent is G, P's parent becomes G. The branch below keeps a page from becoming its own
        // parent.
        if (top && top != parent) top->m_pParent = parent;
        else if (top) top->m_pParent = nullptr;
    }
}
