/*
 * Routes key and pointer input to a page's focusable instances and tells its handlers about
 * showing, hiding, covering and updates. Pointer input goes to the capturing instance if there is
 * one, otherwise to whatever FindInstanceAt finds. After a key, press, release or double click has
 * reached a widget, the page reads the focus back from the instances, since the widget may have
 * moved it. Presses, releases and double clicks then ask the widget whether it wants the capture.
 */
#include "menu/MNU_Page.h"

#include "menu/MNU_Assert.h"
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Util.h"
#include "menu/MNU_Visitor.h"
#include "menu/MNU_Widget.h"

#define MNU_MODULE "Common/MNU_Page"

void MNU_CPage::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitPage(this);
}

template <class Call>
void MNU_CPage::Notify(Call&& call)
{
    // Walks from the last handler added to the first and stops at the first true. With A, B and C
    // added in that order, C is told first, and a true from B keeps A from being told. A handler
    // added during the walk is not told in this round.
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        // The size is read again because a call may have changed the list.
        if (i >= m_Handlers.size()) continue;
        if (m_Handlers[i]->m_bEnabled && call(m_Handlers[i])) return;
    }
}

void MNU_CPage::Update(float frameTime)
{
    MNU_CArea::Update(frameTime);
    if (!m_Cursors.empty()) m_Cursors.back()->Update(frameTime);
    Notify([&](MNU_CPageHandler* h) { return h->OnUpdate(this, frameTime); });
}

void MNU_CPage::AddHandler(MNU_CPageHandler* handler)
{
    MNU_ASSERT(handler);
    if (handler) m_Handlers.push_back(handler);
}

void MNU_CPage::AddFocusableHandler(MNU_CFocusableHandler* handler)
{
    for (const auto& element : m_Elements)
        if (MNU_CUtil::IsFocusableType(element.get())) static_cast<MNU_CFocusable*>(element.get())->AddHandler(handler);
}

void MNU_CPage::AddElementHandler(MNU_CElementHandler* handler)
{
    for (const auto& element : m_Elements) element->AddHandler(handler);
}

void MNU_CPage::PushCursor(MNU_CCursor* cursor, uint8_t playing)
{
    MNU_ASSERT(cursor);
    if (!cursor) return;
    cursor->SetTime(0, true);
    cursor->m_bPlaying = playing;
    m_Cursors.push_back(cursor);
}

MNU_CCursor* MNU_CPage::TakeLastCursor()
{
    if (m_Cursors.empty()) return nullptr;
    MNU_CCursor* last = m_Cursors.back();
    m_Cursors.pop_back();
    return last;
}

void MNU_CPage::DrawCursor(const MNU_tdst_Point& position)
{
    if (m_Cursors.empty()) return;
    MNU_CPositionState pointer;
    pointer.SetPosition(position.x, position.y);
    MNU_CPositionState entry;
    MNU_CDisplayStack::Apply(entry, pointer);
    MNU_CDisplayStack::Push(entry);
    m_Cursors.back()->Draw();
    MNU_CDisplayStack::Drop();
}

void MNU_CPage::RefreshFocus()
{
    // If no instance has its focused bit set, m_pFocused keeps its old value.
    for (const auto& element : m_Elements)
        if (MNU_CUtil::IsFocusableType(element.get()) && static_cast<MNU_CFocusable*>(element.get())->IsFocused())
        {
            m_pFocused = static_cast<MNU_CFocusable*>(element.get());
            return;
        }
}

MNU_CFocusable* MNU_CPage::FindInstanceAt(const MNU_tdst_Point& point) const
{
    // Later elements count as lying above earlier ones, so the backward walk lets the last of two
    // overlapping instances win.
    for (size_t i = m_Elements.size(); i-- > 0;)
    {
        MNU_CElement* element = m_Elements[i].get();
        if (!MNU_CUtil::IsFocusableType(element) || !element->m_bVisible) continue;
        MNU_tdst_Rect box{0, 0, 0, 0};
        element->GetWidget()->GetBox(&box);
        if (MNU_Contains(box, point)) return static_cast<MNU_CFocusable*>(element);
    }
    return nullptr;
}

void MNU_CPage::UpdateCapture(MNU_CFocusable* pElement)
{
    MNU_ASSERT(pElement);
    m_pCaptured = pElement && pElement->GetWidget()->WantsCapture() ? pElement : nullptr;
}

void MNU_CPage::OnKeyDown(const MNU_tdst_KeyEvent& key)
{
    if (!m_pFocused) return;
    m_pFocused->GetWidget()->OnKeyDown(m_pFocused, key);
    RefreshFocus();
}

void MNU_CPage::OnKeyUp(const MNU_tdst_KeyEvent& key)
{
    if (!m_pFocused) return;
    m_pFocused->GetWidget()->OnKeyUp(m_pFocused, key);
    RefreshFocus();
}

void MNU_CPage::OnPointerDown(const MNU_tdst_PointerEvent& pointer)
{
    MNU_CFocusable* target = m_pCaptured ? m_pCaptured : FindInstanceAt({pointer.x, pointer.y});
    // Stored even when null, so that a press on empty ground forgets the earlier one and the
    // release that follows reaches no widget.
    m_pPressed = target;
    if (!target) return;
    // True means the widget has dealt with the focus itself and the page only reads it back; false
    // makes the page move the focus to the pressed instance.
    if (target->GetWidget()->OnPointerDown(target, pointer)) RefreshFocus();
    else
    {
        if (m_pFocused) m_pFocused->Unfocus();
        m_pFocused = target;
        target->Focus();
    }
    UpdateCapture(target);
}

void MNU_CPage::OnPointerUp(const MNU_tdst_PointerEvent& pointer)
{
    if (m_pCaptured)
    {
        // The copy keeps the instance for UpdateCapture should m_pCaptured change during the
        // widget's call. No hit test is made here, so the captor gets the release wherever the
        // pointer is.
        MNU_CFocusable* captured = m_pCaptured;
        captured->GetWidget()->OnPointerUp(captured, pointer);
        RefreshFocus();
        m_pPressed = nullptr;
        UpdateCapture(captured);
        return;
    }
    MNU_CFocusable* under = FindInstanceAt({pointer.x, pointer.y});
    // A release counts only over the instance that took the press: pressing A and releasing over B
    // tells neither.
    if (under && under == m_pPressed)
    {
        under->GetWidget()->OnPointerUp(under, pointer);
        RefreshFocus();
        UpdateCapture(under);
    }
    m_pPressed = nullptr;
}

void MNU_CPage::OnDoubleClick(const MNU_tdst_PointerEvent& pointer)
{
    MNU_CFocusable* target = m_pCaptured ? m_pCaptured : FindInstanceAt({pointer.x, pointer.y});
    if (!target) return;
    target->GetWidget()->OnDoubleClick(target, pointer);
    RefreshFocus();
    UpdateCapture(target);
}

void MNU_CPage::OnPointerMove(const MNU_tdst_PointerEvent& pointer)
{
    // During a capture the hover stays as it is, so no other instance is entered or left.
    if (m_pCaptured)
    {
        m_pCaptured->GetWidget()->OnPointerMove(m_pCaptured, pointer);
        return;
    }
    MNU_CFocusable* under = FindInstanceAt({pointer.x, pointer.y});
    if (under != m_pHovered)
    {
        // The old instance is left before the new one is entered, so two are never hovered at
        // once.
        if (m_pHovered) m_pHovered->GetWidget()->OnPointerLeave(m_pHovered);
        m_pHovered = under;
        if (under) under->GetWidget()->OnPointerEnter(under);
    }
    if (under) under->GetWidget()->OnPointerMove(under, pointer);
}

void MNU_CPage::NotifyShow()
{
    Notify([this](MNU_CPageHandler* h) { return h->OnShow(this); });
}

void MNU_CPage::NotifyHide()
{
    if (m_pHovered)
    {
        MNU_CFocusable* hovered = m_pHovered;
        // Cleared before the call, so the page already has no hovered instance while the widget
        // handles the leave. The focus is not touched here.
        m_pHovered = nullptr;
        hovered->GetWidget()->OnPointerLeave(hovered);
    }
    m_pCaptured = nullptr;
    Notify([this](MNU_CPageHandler* h) { return h->OnHide(this); });
}

void MNU_CPage::NotifyCovered(MNU_CPage* above)
{
    Notify([&](MNU_CPageHandler* h) { return h->OnCovered(this, above); });
}

void MNU_CPage::NotifyUncovered(MNU_CPage* removed)
{
    Notify([&](MNU_CPageHandler* h) { return h->OnUncovered(this, removed); });
}

#undef MNU_MODULE
