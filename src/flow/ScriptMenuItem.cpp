// In-game menu items (see ScriptMenuItem.h).

#include "flow/ScriptMenuItem.h"

#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuFade.h"
#include "flow/ScriptMenuLabel.h"

// Turns page transitions into label visibility and fades. A transition picks one label, aims the
// fades of its event at it and starts them; at once, it only switches visibility or focus.
// OpenDone and CloseDone then tell whether the fades of that event have ended.
ScriptMenuLabel* ScriptMenuItem::AnimatedLabel() const
{
    if (CanFocus()) return m_pMain;
    if (m_pAlternate) return m_pAlternate;
    return m_Fades[IdleOther].empty() ? nullptr : m_pMain;
}

void ScriptMenuItem::AddFade(ScriptMenuFade* fade, int32_t event)
{
    if (fade && event >= 0 && event < Events) m_Fades[event].push_back(fade);
}

void ScriptMenuItem::StartFades(int32_t event, ScriptMenuLabel* label)
{
    for (ScriptMenuFade* fade : m_Fades[event])
    {
        // The target changes even for a fade that is already active; Start is then ignored, so the
        // fade carries on with its old progress on the new label.
        fade->SetTarget(label);
        fade->Start();
    }
}

void ScriptMenuItem::AbortFades(int32_t event)
{
    for (ScriptMenuFade* fade : m_Fades[event]) fade->Abort();
}

bool ScriptMenuItem::FadesActive(int32_t event) const
{
    // A fade counts from Start on, before its first frame step, so a check right after starting
    // already sees it.
    for (const ScriptMenuFade* fade : m_Fades[event])
        if (fade->IsActive()) return true;
    return false;
}

void ScriptMenuItem::ShowOnly(ScriptMenuLabel* shown, ScriptMenuLabel* hidden)
{
    // When both are the same label it must not be hidden first, or it would be switched off and on
    // again.
    if (hidden && hidden != shown) hidden->SetVisible(false);
    if (shown) shown->SetVisible(true);
}

void ScriptMenuItem::OnOpen(bool atOnce)
{
    const bool main = CanFocus() || (!m_pAlternate && !m_Fades[IdleOther].empty());
    ScriptMenuLabel* shown = main ? m_pMain : m_pAlternate;
    ShowOnly(shown, main ? m_pAlternate : m_pMain);
    if (atOnce) return;
    if (!m_lNoIdle) StartFades(CanFocus() ? IdleFocusable : IdleOther, AnimatedLabel());
    StartFades(Open, shown);
}

void ScriptMenuItem::OnClose(bool atOnce)
{
    if (!atOnce)
    {
        // The labels stay visible while the close fades play; CloseDone hides them afterwards.
        StartFades(Close, AnimatedLabel());
        return;
    }
    if (m_pMain) m_pMain->SetVisible(false);
    if (m_pAlternate) m_pAlternate->SetVisible(false);
}

void ScriptMenuItem::OnCover(bool atOnce)
{
    if (!atOnce) StartFades(Cover, AnimatedLabel());
}

void ScriptMenuItem::OnUncover(bool atOnce)
{
    if (!atOnce) StartFades(Uncover, AnimatedLabel());
}

void ScriptMenuItem::OnFocusIn(bool atOnce)
{
    // The label's focus mark makes a repeated call harmless: the fades are not started again.
    if (!m_pMain || m_pMain->m_lFocusShown) return;
    m_pMain->ShowFocus();
    if (atOnce) return;
    // Focus-in and focus-out fades would otherwise write to the same label in the same frames.
    AbortFades(FocusOut);
    StartFades(FocusIn, AnimatedLabel());
}

void ScriptMenuItem::OnFocusOut(bool atOnce)
{
    if (!m_pMain || !m_pMain->m_lFocusShown) return;
    m_pMain->HideFocus();
    if (atOnce) return;
    AbortFades(FocusIn);
    StartFades(FocusOut, AnimatedLabel());
}

void ScriptMenuItem::IdleStep()
{
    if (CanFocus())
    {
        ShowOnly(m_pMain, m_pAlternate);
        AbortFades(IdleOther);
        // Start does nothing on an active fade, so repeated calls restart an idle fade only once
        // it has ended, which makes it loop.
        StartFades(IdleFocusable, AnimatedLabel());
        return;
    }
    if (m_pAlternate) ShowOnly(m_pAlternate, m_pMain);
    else if (m_pMain && m_Fades[IdleOther].empty()) m_pMain->SetVisible(false);
    AbortFades(IdleFocusable);
    StartFades(IdleOther, AnimatedLabel());
}

bool ScriptMenuItem::OpenDone() const
{
    return !FadesActive(Open);
}

bool ScriptMenuItem::CloseDone()
{
    // With no close fades bound, the first call already hides the labels and returns true.
    if (FadesActive(Close)) return false;
    if (m_pMain) m_pMain->SetVisible(false);
    if (m_pAlternate) m_pAlternate->SetVisible(false);
    return true;
}

void ScriptMenuItem::RunActions(ScriptMenuPage* page)
{
    // Index and size are read afresh each round, so the loop still works if an action adds to this
    // list.
    for (size_t i = 0; i < m_Actions.size(); ++i) m_Actions[i]->Run(page);
}

void ScriptMenuItem::Forget(const ScriptMenuGone& gone)
{
    ScriptMenu_ForgetIn(m_Actions, gone);
    for (auto& fades : m_Fades) ScriptMenu_ForgetIn(fades, gone);
    ScriptMenu_Forget(m_pMain, gone);
    ScriptMenu_Forget(m_pAlternate, gone);
}
