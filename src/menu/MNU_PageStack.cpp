/*
 * Keeps the shown pages in order, works out which of them are visible and passes input to the top
 * one. Entry 0 always covers, so a stack that isn't empty has a covering entry for m_iFirstVisible
 * to point at. The last pointer position is kept even while the stack is empty and is replayed as
 * a move whenever the top page changes, except in RemoveAll.
 */
#include "menu/MNU_PageStack.h"

#include "menu/MNU_Assert.h"
#include "menu/MNU_Page.h"

#define MNU_MODULE "Common/MNU_PageStack"

void MNU_CPageStack::Push(MNU_CPage* pPage, uint8_t covering)
{
    MNU_ASSERT(pPage);
    if (!pPage) return;
    const bool covers = covering || m_Entries.empty();
    // Only visible pages are told, top first; those further down were hidden by an earlier
    // covering page. This comes before push_back, so the new page isn't among them.
    if (m_bNotify)
        for (int32_t i = m_iCount - 1; i >= m_iFirstVisible; --i)
        {
            if (covers) m_Entries[i].pPage->NotifyHide();
            else m_Entries[i].pPage->NotifyCovered(pPage);
        }
    m_Entries.push_back({pPage, uint8_t(covers)});
    // m_iCount still holds the old count, which is the index of the new entry: with two pages
    // below, the new one is entry 2.
    if (covers) m_iFirstVisible = m_iCount;
    ++m_iCount;
    if (m_bNotify) pPage->NotifyShow();
    if (m_bTransitions)
    {
        pPage->SetTime(0, true);
        pPage->m_bPlaying = 1;
    }
    // Gives the new page its hovered instance without waiting for the pointer to move.
    MoveTopToPointer();
}

void MNU_CPageStack::RemoveTop(uint8_t through)
{
    bool coveringRemoved = false;
    // With A covering, B covering, then C and D not, RemoveTop(0) takes D and tells C and B they
    // are uncovered; RemoveTop(1) takes D, C and B and shows A again.
    while (!m_Entries.empty())
    {
        MNU_CPage* top = m_Entries.back().pPage;
        if (m_bNotify) top->NotifyHide();
        if (m_bTransitions) top->m_bPlaying = 0;
        if (m_Entries.back().bCovering) coveringRemoved = true;
        else if (m_bNotify)
            for (int32_t i = m_iCount - 2; i >= 0; --i)
            {
                m_Entries[i].pPage->NotifyUncovered(top);
                if (m_Entries[i].bCovering) break;
            }
        m_Entries.pop_back();
        --m_iCount;
        if (!through || coveringRemoved) break;
    }
    m_iFirstVisible = 0;
    for (int32_t i = m_iCount - 1; i >= 0; --i)
        if (m_Entries[i].bCovering)
        {
            m_iFirstVisible = i;
            break;
        }
    // Only a covering page hid the pages below it. Under a non-covering one they stayed visible,
    // so they are neither restarted nor shown again.
    if (coveringRemoved)
        for (int32_t i = m_iFirstVisible; i < m_iCount; ++i)
        {
            if (m_bTransitions) m_Entries[i].pPage->SetTime(0, true);
            if (m_bNotify) m_Entries[i].pPage->NotifyShow();
        }
    if (!m_Entries.empty()) MoveTopToPointer();
}

void MNU_CPageStack::RemoveAll()
{
    // Kept aside because the loop sets the member to 0, an index that stays valid while pages
    // remain.
    const int32_t firstVisible = m_iFirstVisible;
    while (!m_Entries.empty())
    {
        // Each page leaves before it hears of it: a handler that looks at
        // the stack finds it without that page.
        MNU_CPage* top = m_Entries.back().pPage;
        const bool visible = m_iCount - 1 >= firstVisible;
        m_Entries.pop_back();
        --m_iCount;
        m_iFirstVisible = 0;
        if (!visible) continue;
        if (m_bNotify) top->NotifyHide();
        if (m_bTransitions) top->m_bPlaying = 0;
    }
    m_iCount = 0;
}

MNU_CPage* MNU_CPageStack::GetTopPage(uint8_t bottom) const
{
    if (m_Entries.empty()) return nullptr;
    return bottom ? m_Entries[m_iFirstVisible].pPage : m_Entries.back().pPage;
}

void MNU_CPageStack::Update(float frameTime)
{
    // The count is read on each step, so a page pushed by a handler during the pass is updated in
    // it too.
    for (int32_t i = m_iFirstVisible; i < m_iCount; ++i) m_Entries[i].pPage->Update(frameTime);
}

void MNU_CPageStack::Draw()
{
    if (m_Entries.empty()) return;
    // Drawn from the bottom up, so that higher pages land on top and the top page's cursor comes
    // last.
    for (int32_t i = m_iFirstVisible; i < m_iCount; ++i) m_Entries[i].pPage->Draw();
    m_Entries.back().pPage->DrawCursor(GetPointerPosition());
}

// The stack must not be empty; callers check this or have just pushed a page.
void MNU_CPageStack::MoveTopToPointer()
{
    MNU_tdst_PointerEvent move;
    move.x = m_wPointerX;
    move.y = m_wPointerY;
    m_Entries.back().pPage->OnPointerMove(move);
}

void MNU_CPageStack::OnKeyDown(const MNU_tdst_KeyEvent& key)
{
    if (!m_Entries.empty()) m_Entries.back().pPage->OnKeyDown(key);
}

void MNU_CPageStack::OnKeyUp(const MNU_tdst_KeyEvent& key)
{
    if (!m_Entries.empty()) m_Entries.back().pPage->OnKeyUp(key);
}

void MNU_CPageStack::OnPointerDown(const MNU_tdst_PointerEvent& pointer)
{
    m_wPointerX = pointer.x;
    m_wPointerY = pointer.y;
    if (!m_Entries.empty()) m_Entries.back().pPage->OnPointerDown(pointer);
}

void MNU_CPageStack::OnPointerUp(const MNU_tdst_PointerEvent& pointer)
{
    m_wPointerX = pointer.x;
    m_wPointerY = pointer.y;
    if (!m_Entries.empty()) m_Entries.back().pPage->OnPointerUp(pointer);
}

void MNU_CPageStack::OnPointerDoubleClick(const MNU_tdst_PointerEvent& pointer)
{
    m_wPointerX = pointer.x;
    m_wPointerY = pointer.y;
    if (!m_Entries.empty()) m_Entries.back().pPage->OnDoubleClick(pointer);
}

void MNU_CPageStack::OnPointerMove(const MNU_tdst_PointerEvent& pointer)
{
    m_wPointerX = pointer.x;
    m_wPointerY = pointer.y;
    if (!m_Entries.empty()) m_Entries.back().pPage->OnPointerMove(pointer);
}

void MNU_CPageStack::SetPointerPosition(const MNU_tdst_Point& position)
{
    m_wPointerX = position.x;
    m_wPointerY = position.y;
    if (!m_Entries.empty()) MoveTopToPointer();
}

#undef MNU_MODULE
