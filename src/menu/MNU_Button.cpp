/*
 * Connects the focus state of a menu item to the look of its button or check box area, and turns
 * input into focus calls. Each state index maps to a frame on the area's time line. When the state
 * changes, an instance moves the linked area to that frame and remembers the resulting time. Draw
 * and GetBox later bring the area back to that time and put the instance's own label and material
 * over the elements through the static fields of MNU_CDrawContext. The input handlers call the
 * MNU_CWidget version first, then act on the focusable element.
 */
#include "menu/MNU_Button.h"

#include "menu/MNU_Assert.h"
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Visitor.h"

#include <algorithm>

#define MNU_MODULE "Common/MNU_Button"

namespace
{
void Move(MNU_tdst_Rect& box, const MNU_CState& by)
{
    const MNU_tdst_Point p = by.GetPosition();
    MNU_Offset(box, p.x, p.y);
}
}  // namespace

// Entries are frame numbers, one for each state of MNU_CFocusable, in state order.
MNU_CButton::MNU_CButton() : m_Timings{0, 10, 20, 30, 40}
{
    MNU_ASSERT(m_Timings.size() == size_t(MNU_CFocusable::NB_STATES));
}

void MNU_CButton::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitButton(this);
}

void MNU_CButton::GotoState(int32_t iStateIndex, bool runActions)
{
    MNU_ASSERT(iStateIndex >= 0 && iStateIndex < int32_t(m_Timings.size()));
    if (iStateIndex < 0 || iStateIndex >= int32_t(m_Timings.size())) return;
    // Frames become seconds through the frame duration in milliseconds: state 2 is frame 20, and
    // at 100 ms a frame that is 20 * 100 / 1000 = 2 seconds.
    SetTime(float(m_Timings[iStateIndex]) * float(m_iFrameDuration) / 1000.0f, runActions);
}

bool MNU_CButton::GotoAreaState(MNU_CArea* area, int32_t iStateIndex, bool runActions)
{
    // The kind test has to come before the cast, because a link can also lead to an area that has
    // no timings.
    if (!area || (area->GetKind() != MNU_E_BUTTON && area->GetKind() != MNU_E_CHECKBOX)) return false;
    static_cast<MNU_CButton*>(area)->GotoState(iStateIndex, runActions);
    return true;
}

MNU_CCheckBox::MNU_CCheckBox()
{
    // The five button timings stay in front, so indexes 0 to 4 mean the same frames as for a
    // button and 5 to 9 are the added ones.
    m_Timings.insert(m_Timings.end(), {50, 60, 70, 80, 90});
    MNU_ASSERT(m_Timings.size() == size_t(MNU_CCheckable::NB_STATES));
}

void MNU_CCheckBox::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitCheckBox(this);
}

MNU_CAreaInstance::MNU_CAreaInstance() : MNU_CWidget(std::make_unique<MNU_CPositionState>()) {}

void MNU_CAreaInstance::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitAreaInstance(this);
}

void MNU_CAreaInstance::Draw()
{
    MNU_CArea* area = m_Link.GetArea();
    if (!area) return;
    MNU_CDisplayStack::Push(*m_pState);
    area->Draw();
    MNU_CDisplayStack::Drop();
}

void MNU_CAreaInstance::GetBox(MNU_tdst_Rect* box)
{
    MNU_CArea* area = m_Link.GetArea();
    *box = MNU_tdst_Rect{0, 0, 0, 0};
    if (!area) return;
    *box = area->GetBounds();
    // The area's bounds are relative to the instance, so they are shifted by its position.
    Move(*box, *m_pState);
}

void MNU_CAreaInstance::SetTime(float t)
{
    if (m_bSynchronized && m_Link.GetArea()) m_Link.GetArea()->SetTime(t, true);
}

void MNU_CButtonInstance::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitButtonInstance(this);
}

// Calls each on the linked area's elements with this instance's overrides in place. The callers
// check first that the link leads to an area, as it is not tested here.
template <class Each>
void MNU_CButtonInstance::ForEachWithOverrides(Each&& each)
{
    MNU_CArea* area = m_Link.GetArea();
    // Another instance may have left the same area at a different time. Actions stay off, since
    // drawing or measuring must not run them again.
    area->SetTime(m_fAreaTime, false);
    for (const auto& element : area->GetElements())
    {
        MNU_CDrawContext::pTextOverride = m_Label.empty() ? nullptr : &m_Label;
        MNU_CDrawContext::pImageOverride = m_pMaterial;
        each(element.get());
        // The overrides are static, so they are cleared after each element to keep them from
        // reaching whatever is drawn or measured next.
        MNU_CDrawContext::pTextOverride = nullptr;
        MNU_CDrawContext::pImageOverride = nullptr;
    }
}

void MNU_CButtonInstance::Draw()
{
    if (!m_Link.GetArea()) return;
    MNU_CDisplayStack::Push(*m_pState);
    ForEachWithOverrides([](MNU_CElement* element) { element->Draw(); });
    MNU_CDisplayStack::Drop();
}

void MNU_CButtonInstance::GetBox(MNU_tdst_Rect* pBox)
{
    MNU_ASSERT(pBox);
    if (!pBox) return;
    *pBox = MNU_tdst_Rect{0, 0, 0, 0};
    if (!m_Link.GetArea()) return;
    MNU_tdst_Rect bounds{0, 0, 0, 0};
    // Measuring goes through the same overrides as drawing, so the box follows the instance's
    // label and material and not the template's.
    ForEachWithOverrides([&](MNU_CElement* element) {
        MNU_tdst_Rect box{0, 0, 0, 0};
        element->GetWidget()->GetBox(&box);
        MNU_Unite(bounds, box);
    });
    Move(bounds, *m_pState);
    *pBox = bounds;
}

void MNU_CButtonInstance::OnStateChanged(MNU_CFocusable* pFocusable)
{
    MNU_ASSERT(pFocusable);
    MNU_CArea* area = m_Link.GetArea();
    // Actions run here, once for each state change. An area that is neither button nor check box
    // leaves the remembered time as it was.
    if (!pFocusable || !MNU_CButton::GotoAreaState(area, pFocusable->GetState(), true)) return;
    m_fAreaTime = area->m_fTime;
}

bool MNU_CButtonInstance::OnKeyDown(MNU_CFocusable* pElement, const MNU_tdst_KeyEvent& key)
{
    MNU_CWidget::OnKeyDown(pElement, key);
    // The result depends on m_bInput alone: true when input is off, false when it is on, even
    // without an element. The other handlers follow the same rule.
    if (!m_bInput || !pElement) return !m_bInput;
    switch (key.l_Key)
    {
    case MNU_KEY_LEFT: pElement->MoveFocus(MNU_E_LEFT); break;
    case MNU_KEY_UP: pElement->MoveFocus(MNU_E_UP); break;
    case MNU_KEY_RIGHT: pElement->MoveFocus(MNU_E_RIGHT); break;
    case MNU_KEY_DOWN: pElement->MoveFocus(MNU_E_DOWN); break;
    default: break;
    }
    return false;
}

bool MNU_CButtonInstance::OnKeyUp(MNU_CFocusable* pElement, const MNU_tdst_KeyEvent& key)
{
    MNU_CWidget::OnKeyUp(pElement, key);
    if (!m_bInput || !pElement) return !m_bInput;
    // Confirm and cancel act on release, while the arrow keys move the focus on press.
    if (MNU_IsConfirmKey(key.l_Key)) pElement->Activate();
    else if (MNU_IsCancelKey(key.l_Key)) pElement->Cancel();
    return false;
}

bool MNU_CButtonInstance::OnPointerDown(MNU_CFocusable* pElement, const MNU_tdst_PointerEvent& pointer)
{
    MNU_CWidget::OnPointerDown(pElement, pointer);
    if (!m_bInput || !pElement) return !m_bInput;
    pElement->SetPressed(1);
    return false;
}

bool MNU_CButtonInstance::OnPointerUp(MNU_CFocusable* pElement, const MNU_tdst_PointerEvent& pointer)
{
    MNU_CWidget::OnPointerUp(pElement, pointer);
    if (!m_bInput || !pElement) return !m_bInput;
    // The pressed state is cleared before Activate, so the activation already sees the element
    // released.
    pElement->SetPressed(0);
    pElement->Activate();
    return false;
}

bool MNU_CButtonInstance::OnDoubleClick(MNU_CFocusable* pElement, const MNU_tdst_PointerEvent& pointer)
{
    MNU_CWidget::OnDoubleClick(pElement, pointer);
    return !m_bInput;
}

bool MNU_CButtonInstance::OnPointerMove(MNU_CFocusable* pElement, const MNU_tdst_PointerEvent& pointer)
{
    MNU_CWidget::OnPointerMove(pElement, pointer);
    return !m_bInput;
}

bool MNU_CButtonInstance::OnPointerEnter(MNU_CFocusable* pElement)
{
    MNU_CWidget::OnPointerEnter(pElement);
    if (!m_bInput || !pElement) return !m_bInput;
    pElement->SetActive(1);
    return false;
}

bool MNU_CButtonInstance::OnPointerLeave(MNU_CFocusable* pElement)
{
    MNU_CWidget::OnPointerLeave(pElement);
    if (!m_bInput || !pElement) return !m_bInput;
    pElement->SetActive(0);
    // Leaving also clears the pressed state, so a button held down while the pointer moves off
    // does not stay pressed.
    pElement->SetPressed(0);
    return false;
}

void MNU_CCheckBoxInstance::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitCheckBoxInstance(this);
}

void MNU_CRadioButtonInstance::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitRadioButtonInstance(this);
}

#undef MNU_MODULE
