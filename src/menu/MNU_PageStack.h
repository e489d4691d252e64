#pragma once

// The stack of shown pages. A covering entry hides every entry below it:
// only the pages from the topmost covering entry up are drawn and updated; a
// non-covering page shows over the pages below it. Input goes to the top
// page only. The stack refers to pages and never frees them.

#include "menu/MNU_Types.h"

#include <vector>

class MNU_CPage;

class MNU_CPageStack
{
public:
    /// notify: page handlers hear of pushes, removals, covering and
    /// uncovering; transitions: a pushed page restarts its time line and
    /// plays, a removed one stops.
    MNU_CPageStack(uint8_t notify = 1, uint8_t transitions = 1) : m_bNotify(notify), m_bTransitions(transitions) {}

    /// The first page always covers.
    void Push(MNU_CPage* page, uint8_t covering);
    /// Removes the top page; with through set, every page down to and
    /// including the topmost covering one.
    void RemoveTop(uint8_t through);
    /// Empties the stack without showing any page again: the visible pages
    /// are hidden (top first) and stop; the pages a covering page hid were
    /// told so when it covered them. For teardown, when what the pages read
    /// on showing may already be gone.
    void RemoveAll();
    /// The top page, or with bottom set the lowest visible one; null when empty.
    MNU_CPage* GetTopPage(uint8_t bottom) const;
    void Update(float frameTime);
    void Draw();

    void OnKeyDown(const MNU_tdst_KeyEvent& key);
    void OnKeyUp(const MNU_tdst_KeyEvent& key);
    void OnPointerDown(const MNU_tdst_PointerEvent& pointer);
    void OnPointerUp(const MNU_tdst_PointerEvent& pointer);
    void OnPointerDoubleClick(const MNU_tdst_PointerEvent& pointer);
    void OnPointerMove(const MNU_tdst_PointerEvent& pointer);
    void SetPointerPosition(const MNU_tdst_Point& position);

    int32_t GetCount() const { return m_iCount; }
    int32_t GetFirstVisible() const { return m_iFirstVisible; }
    MNU_tdst_Point GetPointerPosition() const { return {m_wPointerX, m_wPointerY}; }

private:
    struct Entry
    {
        MNU_CPage* pPage;
        uint8_t bCovering;
    };
    void MoveTopToPointer();

    std::vector<Entry> m_Entries;
    int32_t m_iCount = 0;
    int32_t m_iFirstVisible = 0;
    uint8_t m_bNotify;
    uint8_t m_bTransitions;
    int16_t m_wPointerX = 0;
    int16_t m_wPointerY = 0;
};
