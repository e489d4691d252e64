#pragma once

// Focusable instances: buttons, check boxes, radio buttons, edit boxes,
// lists and sliders. A focusable can hold its page's keyboard focus, has a
// state (enabled, pressed, focused, highlighted), knows its neighbours in the
// four directions and tells its handlers what the user did with it. Handlers
// are asked from the last added to the first; a disabled one is skipped and
// the first that answers true ends the notification. Neither neighbours nor
// handlers are owned.

#include "menu/MNU_Element.h"

#include <array>

class MNU_CFocusable;

class MNU_CFocusableHandler
{
public:
    virtual ~MNU_CFocusableHandler() = default;
    virtual bool OnFocus(MNU_CFocusable*) { return false; }
    virtual bool OnLoseFocus(MNU_CFocusable*) { return false; }
    virtual bool OnActivate(MNU_CFocusable*) { return false; }
    virtual bool OnCancel(MNU_CFocusable*) { return false; }
    virtual bool OnKeyDown(MNU_CFocusable*, const MNU_tdst_KeyEvent&) { return false; }
    virtual bool OnKeyUp(MNU_CFocusable*, const MNU_tdst_KeyEvent&) { return false; }
    virtual bool OnPointerDown(MNU_CFocusable*, const MNU_tdst_PointerEvent&) { return false; }
    virtual bool OnPointerUp(MNU_CFocusable*, const MNU_tdst_PointerEvent&) { return false; }
    virtual bool OnDoubleClick(MNU_CFocusable*, const MNU_tdst_PointerEvent&) { return false; }
    virtual bool OnPointerMove(MNU_CFocusable*, const MNU_tdst_PointerEvent&) { return false; }
    virtual bool OnPointerEnter(MNU_CFocusable*) { return false; }
    virtual bool OnPointerLeave(MNU_CFocusable*) { return false; }
    uint8_t m_bEnabled = 1;
};

class MNU_CFocusable : public MNU_CElement
{
public:
    enum : uint8_t
    {
        FLAG_DEFAULT = 0x01,
        FLAG_ENABLED = 0x02,
        FLAG_PRESSED = 0x04,
        FLAG_FOCUSED = 0x08,
        FLAG_HIGHLIGHTED = 0x10,
    };
    static constexpr int NB_STATES = 5;

    explicit MNU_CFocusable(std::unique_ptr<MNU_CWidget> widget);
    void Accept(MNU_CVisitor& visitor) override;
    virtual int32_t GetState() const;
    /// Enabled: sets the focused bit, tells the widget, notifies OnFocus.
    virtual void Focus();
    /// Clears the focused bit (enabled or not), tells the widget, notifies.
    virtual void Unfocus();
    virtual void Activate();
    virtual void Cancel();

    void SetEnabled(uint8_t enabled);
    void SetPressed(uint8_t pressed);
    void SetFocused(uint8_t focused);
    void SetActive(uint8_t active);
    /// Follows the neighbours of a direction past disabled or hidden
    /// instances to the next one that takes the focus and moves the focus
    /// there; answers who has it after.
    MNU_CFocusable* MoveFocus(int32_t direction);

    using MNU_CElement::AddHandler;
    void AddHandler(MNU_CFocusableHandler* handler);

    void NotifyFocus();
    void NotifyLoseFocus();
    void NotifyActivate();
    void NotifyCancel();
    void NotifyKeyDown(const MNU_tdst_KeyEvent& key);
    void NotifyKeyUp(const MNU_tdst_KeyEvent& key);
    void NotifyPointerDown(const MNU_tdst_PointerEvent& pointer);
    void NotifyPointerUp(const MNU_tdst_PointerEvent& pointer);
    void NotifyDoubleClick(const MNU_tdst_PointerEvent& pointer);
    void NotifyPointerMove(const MNU_tdst_PointerEvent& pointer);
    void NotifyPointerEnter();
    void NotifyPointerLeave();

    uint8_t GetFlags() const { return m_ucFlags; }
    bool IsEnabled() const { return m_ucFlags & FLAG_ENABLED; }
    bool IsFocused() const { return m_ucFlags & FLAG_FOCUSED; }
    /// Enabled and shown: a hidden instance is passed over like a disabled
    /// one by focus moves and takes no pointer input.
    bool TakesFocus() const { return IsEnabled() && m_bVisible; }
    /// The default flag comes from the package (the instance takes the focus
    /// when its page is shown).
    void SetDefault(bool isDefault);

    /// Names of the neighbours in the order up, down, left, right, kept from
    /// the package until MNU_CUtil::ResolveNeighbors; null afterwards.
    std::unique_ptr<std::array<std::string, 4>> m_NeighborTags;
    std::array<MNU_CFocusable*, 4> m_Neighbors{};

protected:
    /// Calls call(handler) from the last handler to the first, skipping
    /// disabled ones, until one answers true.
    template <class Call>
    void Notify(Call&& call);
    void ChangeBit(uint8_t bit, uint8_t on);

    uint8_t m_ucFlags = FLAG_ENABLED;
    std::vector<MNU_CFocusableHandler*> m_FocusHandlers;
};

/// A check box element: a focusable with a checked flag, whose display
/// states continue with the five checked ones.
class MNU_CCheckable : public MNU_CFocusable
{
public:
    static constexpr int NB_STATES = 10;

    using MNU_CFocusable::MNU_CFocusable;
    void Accept(MNU_CVisitor& visitor) override;
    int32_t GetState() const override;
    /// Toggles the checked flag, then notifies OnActivate.
    void Activate() override;
    virtual void SetChecked(uint8_t checked);
    bool IsChecked() const { return m_bChecked; }

protected:
    uint8_t m_bChecked = 0;
};

/// A radio button: checking it unchecks every radio button reachable from it
/// through neighbours.
class MNU_CRadioButton : public MNU_CCheckable
{
public:
    using MNU_CCheckable::MNU_CCheckable;
    void Accept(MNU_CVisitor& visitor) override;
    /// Checks an unchecked radio button, then notifies OnActivate.
    void Activate() override;
    void SetChecked(uint8_t checked) override;
};
