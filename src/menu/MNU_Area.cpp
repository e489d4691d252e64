/*
 * Runs the time line of an area: Update advances the time of a playing area, SetTime passes it to
 * the elements, and Draw walks them in stored order. A cursor draws the same way, under one extra
 * display-stack entry.
 */
#include "menu/MNU_Area.h"

#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_Visitor.h"
#include "menu/MNU_Widget.h"

#include <algorithm>

void MNU_CArea::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitArea(this);
}

void MNU_CArea::SetTime(float time, bool runActions)
{
    m_fTime = time;
    // The index and the size are read afresh on each pass, so the loop stays valid if the vector
    // grows during a call.
    for (size_t i = 0; i < m_Elements.size(); ++i) m_Elements[i]->SetTime(time, m_iFrameDuration, runActions);
}

void MNU_CArea::Update(float frameTime)
{
    if (m_bPlaying) SetTime(m_fTime + frameTime, true);
}

void MNU_CArea::Draw()
{
    if (!m_bVisible) return;
    for (const auto& element : m_Elements) element->Draw();
}

void MNU_CArea::SetVisible(uint8_t visible, bool alsoElements)
{
    m_bVisible = visible;
    if (alsoElements)
        for (const auto& element : m_Elements) element->m_bVisible = visible;
}

MNU_tdst_Rect MNU_CArea::GetBounds() const
{
    // Starting from the zero rectangle keeps the origin inside the result: a single box (10, 10,
    // 50, 40) gives (0, 0, 50, 40).
    MNU_tdst_Rect bounds{0, 0, 0, 0};
    for (const auto& element : m_Elements)
    {
        MNU_tdst_Rect box{0, 0, 0, 0};
        element->GetWidget()->GetBox(&box);
        bounds.left = std::min(bounds.left, box.left);
        bounds.top = std::min(bounds.top, box.top);
        bounds.right = std::max(bounds.right, box.right);
        bounds.bottom = std::max(bounds.bottom, box.bottom);
    }
    return bounds;
}

void MNU_CCursor::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitCursor(this);
}

void MNU_CCursor::Draw()
{
    MNU_CPositionState hotSpot;
    hotSpot.SetPosition(m_wHotSpotX, m_wHotSpotY);
    MNU_CPositionState entry;
    // The hot spot goes into the entry before the push, and the Drop below leaves the caller's
    // stack as it was.
    MNU_CDisplayStack::Apply(entry, hotSpot);
    MNU_CDisplayStack::Push(entry);
    MNU_CArea::Draw();
    MNU_CDisplayStack::Drop();
}
