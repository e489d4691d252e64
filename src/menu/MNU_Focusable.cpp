/*
 * Keeps one byte of state flags per focusable and turns changes to it into calls outward. Most
 * changes first write the flag, then tell the owned widget through OnStateChanged, and focus
 * changes go on to the handlers afterwards, so both read the new state. Handlers are reached
 * through the Notify template, which the Notify... methods wrap with one callback each. Check
 * boxes add a checked flag on top, and radio buttons use the same neighbour links that move the
 * focus to find their group.
 */
#include "menu/MNU_Focusable.h"

#include "menu/MNU_Assert.h"
#include "menu/MNU_Visitor.h"
#include "menu/MNU_Widget.h"

#include <algorithm>

#define MNU_MODULE "Common/MNU_Focusable"

MNU_CFocusable::MNU_CFocusable(std::unique_ptr<MNU_CWidget> widget) : MNU_CElement(std::move(widget)) {}

void MNU_CFocusable::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitFocusable(this);
}

// The order of the tests is the priority. Flags 0x0E (enabled, pressed, focused) give
// MNU_E_PRESSED, and a disabled instance that still has its focused bit gives MNU_E_DISABLED.
int32_t MNU_CFocusable::GetState() const
{
    if (!(m_ucFlags & FLAG_ENABLED)) return MNU_E_DISABLED;
    if (m_ucFlags & FLAG_PRESSED) return MNU_E_PRESSED;
    if (m_ucFlags & FLAG_HIGHLIGHTED) return MNU_E_OVER;
    if (m_ucFlags & FLAG_FOCUSED) return MNU_E_SELECTED;
    return MNU_E_ENABLED;
}

// Does not stop when the instance is already focused: MNU_CList calls it again to report a new
// selection through OnFocus.
void MNU_CFocusable::Focus()
{
    if (!IsEnabled()) return;
    m_ucFlags |= FLAG_FOCUSED;
    m_pWidget->OnStateChanged(this);
    NotifyFocus();
}

// Works on a disabled instance too, because SetEnabled(0) leaves the focused bit set and it must
// still be possible to clear it.
void MNU_CFocusable::Unfocus()
{
    m_ucFlags &= uint8_t(~FLAG_FOCUSED);
    m_pWidget->OnStateChanged(this);
    NotifyLoseFocus();
}

void MNU_CFocusable::Activate()
{
    if (IsEnabled()) NotifyActivate();
}

void MNU_CFocusable::Cancel()
{
    if (IsEnabled()) NotifyCancel();
}

void MNU_CFocusable::SetEnabled(uint8_t enabled)
{
    if (IsEnabled() == (enabled != 0)) return;
    // Disabling turns flags 0x1E into 0x08: pressed and highlighted go, focused stays. Enabling
    // restores only the enabled bit.
    if (enabled) m_ucFlags |= FLAG_ENABLED;
    else m_ucFlags &= uint8_t(~(FLAG_ENABLED | FLAG_PRESSED | FLAG_HIGHLIGHTED));
    m_pWidget->OnStateChanged(this);
}

// Sets a single flag without notifying handlers; a disabled instance ignores it.
void MNU_CFocusable::ChangeBit(uint8_t bit, uint8_t on)
{
    if (!IsEnabled() || ((m_ucFlags & bit) != 0) == (on != 0)) return;
    // The test above proved that the bit differs from the wanted value, so flipping it gives that
    // value. This holds for a mask of one bit only.
    m_ucFlags ^= bit;
    m_pWidget->OnStateChanged(this);
}

void MNU_CFocusable::SetPressed(uint8_t pressed)
{
    ChangeBit(FLAG_PRESSED, pressed);
}

void MNU_CFocusable::SetFocused(uint8_t focused)
{
    ChangeBit(FLAG_FOCUSED, focused);
}

void MNU_CFocusable::SetActive(uint8_t active)
{
    ChangeBit(FLAG_HIGHLIGHTED, active);
}

void MNU_CFocusable::SetDefault(bool isDefault)
{
    if (isDefault) m_ucFlags |= FLAG_DEFAULT;
    else m_ucFlags &= uint8_t(~FLAG_DEFAULT);
}

// The direction is an index into m_Neighbors, so values outside up to right are refused before the
// array is read.
MNU_CFocusable* MNU_CFocusable::MoveFocus(int32_t direction)
{
    if (direction < MNU_E_UP || direction > MNU_E_RIGHT) return this;
    std::vector<MNU_CFocusable*> passed;
    MNU_CFocusable* target = m_Neighbors[direction];
    while (target && !target->TakesFocus())
    {
        // Neighbour links may form a ring. If none of its members takes the focus, the walk would
        // never end without the list of those already passed.
        if (target == this || std::find(passed.begin(), passed.end(), target) != passed.end()) return this;
        passed.push_back(target);
        target = target->m_Neighbors[direction];
    }
    if (!target || target == this) return this;
    // The old holder loses the focus before the new one gains it, so handlers see OnLoseFocus
    // first and OnFocus second.
    Unfocus();
    target->Focus();
    return target;
}

void MNU_CFocusable::AddHandler(MNU_CFocusableHandler* handler)
{
    MNU_ASSERT(handler);
    if (handler) m_FocusHandlers.push_back(handler);
}

template <class Call>
void MNU_CFocusable::Notify(Call&& call)
{
    // Walks by index because a handler may add handlers during its call, which can reallocate the
    // vector and would invalidate iterators. Ones added meanwhile sit behind the index and are not
    // asked this time.
    for (size_t i = m_FocusHandlers.size(); i-- > 0;)
    {
        // The size is read again in case the list became shorter during a call.
        if (i >= m_FocusHandlers.size()) continue;
        MNU_CFocusableHandler* handler = m_FocusHandlers[i];
        if (handler->m_bEnabled && call(handler)) return;
    }
}

void MNU_CFocusable::NotifyFocus()
{
    Notify([this](MNU_CFocusableHandler* h) { return h->OnFocus(this); });
}

void MNU_CFocusable::NotifyLoseFocus()
{
    Notify([this](MNU_CFocusableHandler* h) { return h->OnLoseFocus(this); });
}

void MNU_CFocusable::NotifyActivate()
{
    Notify([this](MNU_CFocusableHandler* h) { return h->OnActivate(this); });
}

void MNU_CFocusable::NotifyCancel()
{
    Notify([this](MNU_CFocusableHandler* h) { return h->OnCancel(this); });
}

void MNU_CFocusable::NotifyKeyDown(const MNU_tdst_KeyEvent& key)
{
    Notify([&](MNU_CFocusableHandler* h) { return h->OnKeyDown(this, key); });
}

void MNU_CFocusable::NotifyKeyUp(const MNU_tdst_KeyEvent& key)
{
    Notify([&](MNU_CFocusableHandler* h) { return h->OnKeyUp(this, key); });
}

void MNU_CFocusable::NotifyPointerDown(const MNU_tdst_PointerEvent& pointer)
{
    Notify([&](MNU_CFocusableHandler* h) { return h->OnPointerDown(this, pointer); });
}

void MNU_CFocusable::NotifyPointerUp(const MNU_tdst_PointerEvent& pointer)
{
    Notify([&](MNU_CFocusableHandler* h) { return h->OnPointerUp(this, pointer); });
}

void MNU_CFocusable::NotifyDoubleClick(const MNU_tdst_PointerEvent& pointer)
{
    Notify([&](MNU_CFocusableHandler* h) { return h->OnDoubleClick(this, pointer); });
}

void MNU_CFocusable::NotifyPointerMove(const MNU_tdst_PointerEvent& pointer)
{
    Notify([&](MNU_CFocusableHandler* h) { return h->OnPointerMove(this, pointer); });
}

void MNU_CFocusable::NotifyPointerEnter()
{
    Notify([this](MNU_CFocusableHandler* h) { return h->OnPointerEnter(this); });
}

void MNU_CFocusable::NotifyPointerLeave()
{
    Notify([this](MNU_CFocusableHandler* h) { return h->OnPointerLeave(this); });
}

void MNU_CCheckable::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitCheckable(this);
}

int32_t MNU_CCheckable::GetState() const
{
    if (!m_bChecked) return MNU_CFocusable::GetState();
    if (!(m_ucFlags & FLAG_ENABLED)) return MNU_E_CHKDISABLED;
    if (m_ucFlags & FLAG_PRESSED) return MNU_E_CHKPRESSED;
    if (m_ucFlags & FLAG_HIGHLIGHTED) return MNU_E_CHKOVER;
    if (m_ucFlags & FLAG_FOCUSED) return MNU_E_CHKSELECTED;
    return MNU_E_CHKENABLED;
}

void MNU_CCheckable::Activate()
{
    if (!IsEnabled()) return;
    // The flag changes before the notification, so OnActivate handlers read the new value from
    // IsChecked.
    SetChecked(!m_bChecked);
    NotifyActivate();
}

// Compares truth values, so 1 and 2 count as the same and the widget hears of real changes only.
// The enabled flag is not consulted.
void MNU_CCheckable::SetChecked(uint8_t checked)
{
    if ((m_bChecked != 0) == (checked != 0)) return;
    m_bChecked = checked ? 1 : 0;
    m_pWidget->OnStateChanged(this);
}

void MNU_CRadioButton::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitRadioButton(this);
}

// A checked radio button ignores activation, with no notification, so the user cannot uncheck it
// directly.
void MNU_CRadioButton::Activate()
{
    if (!IsEnabled() || m_bChecked) return;
    SetChecked(1);
    NotifyActivate();
}

void MNU_CRadioButton::SetChecked(uint8_t checked)
{
    if (checked)
    {
        // Every radio button reachable through neighbours is unchecked.
        std::vector<MNU_CRadioButton*> group{this};
        // The vector is both the queue and the record of visited buttons. It grows inside the
        // loop, so its size is read on each pass.
        for (size_t i = 0; i < group.size(); ++i)
            for (MNU_CFocusable* neighbor : group[i]->m_Neighbors)
            {
                auto* radio = dynamic_cast<MNU_CRadioButton*>(neighbor);
                // The cast gives null for a missing neighbour and for other kinds of focusable, so
                // the search does not continue through them.
                if (!radio || std::find(group.begin(), group.end(), radio) != group.end()) continue;
                // The qualified call bypasses the override and changes only that button's own
                // flag.
                radio->MNU_CCheckable::SetChecked(0);
                group.push_back(radio);
            }
    }
    MNU_CCheckable::SetChecked(checked);
}

#undef MNU_MODULE
