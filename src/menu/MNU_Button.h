#pragma once

// Buttons do not draw themselves: a button element shows a BUTTON or
// CHECKBOX area of its package at its own position, with the area's time line
// moved to the frame of the button's current display state, and its label
// and material put into that area's text and image elements. Several buttons
// can share one area because each sets the area's time before drawing.

#include "menu/MNU_Area.h"
#include "menu/MNU_Widget.h"

#include <string>
#include <vector>

class MNU_CMaterial;

/// A button template: one frame number per display state.
class MNU_CButton : public MNU_CArea
{
public:
    MNU_CButton();
    void Accept(MNU_CVisitor& visitor) override;
    int32_t GetKind() const override { return MNU_E_BUTTON; }
    /// Moves the time line to the frame of the state.
    void GotoState(int32_t iStateIndex, bool runActions);
    /// GotoState on a BUTTON or CHECKBOX area; other kinds keep their time.
    /// Answers whether area is one of them.
    static bool GotoAreaState(MNU_CArea* area, int32_t iStateIndex, bool runActions);
    std::vector<int32_t> m_Timings;
};

/// A check box template: five more frames for the checked states.
class MNU_CCheckBox : public MNU_CButton
{
public:
    MNU_CCheckBox();
    void Accept(MNU_CVisitor& visitor) override;
    int32_t GetKind() const override { return MNU_E_CHECKBOX; }
};

/// Shows a linked area at the instance's position.
class MNU_CAreaInstance : public MNU_CWidget
{
public:
    MNU_CAreaInstance();
    void Accept(MNU_CVisitor& visitor) override;
    void Draw() override;
    int32_t GetType() const override { return MNU_E_AREAINST; }
    void GetBox(MNU_tdst_Rect* box) override;
    /// A synchronized instance moves its area's time line with its own.
    void SetTime(float t) override;
    MNU_CAreaLink& GetLink() { return m_Link; }
    uint8_t m_bSynchronized = 0;

protected:
    MNU_CAreaLink m_Link;
};

class MNU_CButtonInstance : public MNU_CAreaInstance
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    void Draw() override;
    int32_t GetType() const override { return MNU_E_BUTTONINST; }
    void GetBox(MNU_tdst_Rect* pBox) override;
    bool OnKeyDown(MNU_CFocusable* pElement, const MNU_tdst_KeyEvent& key) override;
    bool OnKeyUp(MNU_CFocusable* pElement, const MNU_tdst_KeyEvent& key) override;
    bool OnPointerDown(MNU_CFocusable* pElement, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerUp(MNU_CFocusable* pElement, const MNU_tdst_PointerEvent& pointer) override;
    bool OnDoubleClick(MNU_CFocusable* pElement, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerMove(MNU_CFocusable* pElement, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerEnter(MNU_CFocusable* pElement) override;
    bool OnPointerLeave(MNU_CFocusable* pElement) override;
    /// Moves a button area to the instance's display state and remembers
    /// the time it reached.
    void OnStateChanged(MNU_CFocusable* pFocusable) override;

    float m_fAreaTime = 0;
    std::u16string m_Label;
    MNU_CMaterial* m_pMaterial = nullptr;
    uint8_t m_bInput = 1;

private:
    /// Runs draw(element) over the linked area's elements at the remembered
    /// time with the label and material overrides set.
    template <class Each>
    void ForEachWithOverrides(Each&& each);
};

class MNU_CCheckBoxInstance : public MNU_CButtonInstance
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    int32_t GetType() const override { return MNU_E_CHECKBOXINST; }
};

class MNU_CRadioButtonInstance : public MNU_CCheckBoxInstance
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    int32_t GetType() const override { return MNU_E_RADIOBUTTONINST; }
};
