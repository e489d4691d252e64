// In-game menu actions (see ScriptMenuAction.h).

#include "flow/ScriptMenuAction.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDinterface.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "flow/ScriptMenuTrigger.h"

// Carries out menu actions: focus, navigation, opening and closing pages, messages, sounds and box
// answers. Each run is gated by RunCheck, which also updates the timing, so calling it twice for
// one run can change the result. Its stopwatch belongs to the manager and is shared, so a
// triggered run of one action also restarts the time other delays are measured on. Forget clears
// pointers to destroyed elements.
bool ScriptMenuAction::RunCheck()
{
    ScriptMenuMgr* mgr = ScriptMenu_gpst_Manager;
    if (!mgr) return false;
    const uint64_t e = mgr->m_ActionWatch.GetElapsed();
    // A reading below the last run means the stopwatch was restarted. With delay 500 and last run
    // 1200 the action is due at 1700, but after a restart at 500.
    if (e < m_ulLastRun) m_ulLastRun = 0;
    if (m_ulDelay && e < m_ulLastRun + m_ulDelay) return false;
    if (!m_Triggers.empty())
    {
        for (const ScriptMenuTrigger* trigger : m_Triggers)
            if (trigger->HasFired())
            {
                mgr->m_ActionWatch.Restart();
                return true;
            }
        return false;
    }
    if (m_ulDelay) m_ulLastRun = e;
    return true;
}

ScriptMenuGroupAction::ScriptMenuGroupAction(OBJ_tdst_GameObject* owner, ScriptMenuAction* first,
                                             ScriptMenuAction* second)
    : ScriptMenuAction(owner)
{
    AddChild(first);
    AddChild(second);
}

void ScriptMenuGroupAction::AddChild(ScriptMenuAction* child)
{
    if (child && child != this) m_Children.push_back(child);
}

void ScriptMenuGroupAction::Run(ScriptMenuPage* page)
{
    // The running flag is tested first, so a nested call neither restarts the stopwatch nor uses
    // up the delay.
    if (m_bRunning || !RunCheck()) return;
    m_bRunning = true;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        ScriptMenuAction* child = m_Children[i];
        // A navigate child takes its directions from the group's triggers, while its own delay and
        // triggers still gate it.
        if (child->GetKind() == 2) child->NavigateStep(page, m_Triggers);
        else child->Run(page);
    }
    m_bRunning = false;
}

void ScriptMenuGroupAction::Forget(const ScriptMenuGone& gone)
{
    ScriptMenuAction::Forget(gone);
    ScriptMenu_ForgetIn(m_Children, gone);
}

void ScriptMenuFocusAction::Run(ScriptMenuPage* page)
{
    if (page && RunCheck()) page->SetFocus(m_pItem);
}

void ScriptMenuFocusAction::Forget(const ScriptMenuGone& gone)
{
    ScriptMenuAction::Forget(gone);
    ScriptMenu_Forget(m_pItem, gone);
}

void ScriptMenuNavigateAction::NavigateStep(ScriptMenuPage* page, const std::vector<ScriptMenuTrigger*>& triggers)
{
    if (!page || !RunCheck()) return;
    for (const ScriptMenuTrigger* trigger : triggers)
        if (trigger->GetKind() == ScriptMenuTrigger::Stick)
            page->Navigate(static_cast<const ScriptMenuStickTrigger*>(trigger)->m_lDirection);
}

void ScriptMenuCloseAction::Run(ScriptMenuPage* page)
{
    if (page && RunCheck()) page->Close(m_lMode, m_pTarget, m_lValue);
}

void ScriptMenuCloseAction::Forget(const ScriptMenuGone& gone)
{
    ScriptMenuAction::Forget(gone);
    ScriptMenu_Forget(m_pTarget, gone);
}

void ScriptMenuOpenAction::Run(ScriptMenuPage*)
{
    // Testing the target first keeps an action whose page was forgotten from touching the
    // stopwatch.
    if (m_pTarget && RunCheck()) m_pTarget->Open(m_lResetFocus, m_lHow, nullptr);
}

void ScriptMenuOpenAction::Forget(const ScriptMenuGone& gone)
{
    ScriptMenuAction::Forget(gone);
    ScriptMenu_Forget(m_pTarget, gone);
}

void ScriptMenuMessageAction::Run(ScriptMenuPage*)
{
    if (!RunCheck()) return;
    AI_tdst_MessageBox* box = p_Owner && p_Owner->pst_Extended ? p_Owner->pst_Extended->p_MessageBox : nullptr;
    // Valid slots are 0 to 4; at count 5 the message is dropped.
    if (box && box->i_Count >= 0 && box->i_Count < 5) box->ast_Messages[box->i_Count++] = m_Message;
}

void ScriptMenuSoundAction::Run(ScriptMenuPage*)
{
    if (RunCheck() && SND_IsSoundOn()) SND_PlayEvent(p_Owner, m_lCategory, m_ulEvent, 0);
}

void ScriptMenuAnswerAction::Run(ScriptMenuPage* page)
{
    // Storing the answer also closes the message box.
    if (page && RunCheck()) ScriptMenu_SetBoxAnswer(page, m_lValue);
}
