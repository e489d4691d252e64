#pragma once
// An entry of an in-game page: a main label and an optional alternate one,
// the actions it runs while it has the focus, and fades bound to eight
// events. The animated label (main when focusable, else the alternate, else
// the main when it has idle fades of event 7) is the one its fades act on.
// Every transition is given whether its page shows a message box, in which
// case it happens at once, without fades.

#include <cstdint>
#include <vector>

#include "flow/ScriptMenuAlloc.h"

struct OBJ_tdst_GameObject;
class ScriptMenuAction;
class ScriptMenuFade;
class ScriptMenuLabel;
class ScriptMenuPage;

class ScriptMenuItem
{
public:
    enum Event : int32_t
    {
        Open = 0,
        Uncover = 1,
        Cover = 2,
        Close = 3,
        FocusIn = 4,
        FocusOut = 5,
        IdleFocusable = 6,
        IdleOther = 7,
        Events = 8,
    };

    explicit ScriptMenuItem(OBJ_tdst_GameObject* owner) : p_Owner(owner) {}

    bool CanFocus() const { return m_lFocusable != 0; }
    ScriptMenuLabel* AnimatedLabel() const;
    void AddFade(ScriptMenuFade* fade, int32_t event);

    void OnOpen(bool atOnce);
    void OnClose(bool atOnce);
    void OnCover(bool atOnce);
    void OnUncover(bool atOnce);
    void OnFocusIn(bool atOnce);
    void OnFocusOut(bool atOnce);
    void IdleStep();
    /// No open fade active.
    bool OpenDone() const;
    /// No close fade active; then both labels are hidden.
    bool CloseDone();
    void RunActions(ScriptMenuPage* page);
    void Forget(const ScriptMenuGone& gone);

    OBJ_tdst_GameObject* p_Owner;
    std::vector<ScriptMenuAction*> m_Actions;
    std::vector<ScriptMenuFade*> m_Fades[Events];
    int32_t m_lFocusable = 1;
    ScriptMenuLabel* m_pMain = nullptr;
    ScriptMenuLabel* m_pAlternate = nullptr;
    int32_t m_lNoIdle = 0;

private:
    void StartFades(int32_t event, ScriptMenuLabel* label);
    void AbortFades(int32_t event);
    bool FadesActive(int32_t event) const;
    /// Shows one label and hides the other (either may be null).
    static void ShowOnly(ScriptMenuLabel* shown, ScriptMenuLabel* hidden);
};
