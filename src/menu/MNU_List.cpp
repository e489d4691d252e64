/*
 * Lays out, hit-tests and draws a scrolling list from the item vector, the selection and up to
 * three linked areas. ComputeMetrics is the centre: drawing, box, cursor and pointer code call it
 * first, then read the rectangles, draw count and first row it stores. Input changes the selection
 * and calls Focus or Activate on the instance, which informs its handlers. Pressed and hovered
 * parts are kept between pointer events and decide both what a release does and which state each
 * row or zone is drawn in.
 */
#include "menu/MNU_List.h"

#include "menu/MNU_Area.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_Button.h"
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Visitor.h"

#include <algorithm>

#define MNU_MODULE "Common/MNU_List"

namespace
{
// Rectangle fields go left, right, top, bottom. The result has no size but keeps the place where a
// missing part would have been.
MNU_tdst_Rect EmptyAt(int32_t x, int32_t y)
{
    return {int16_t(x), int16_t(x), int16_t(y), int16_t(y)};
}

int32_t Width(const MNU_tdst_Rect& r)
{
    return r.right - r.left;
}

int32_t Height(const MNU_tdst_Rect& r)
{
    return r.bottom - r.top;
}
}  // namespace

MNU_CList::MNU_CList() : MNU_CWidget(std::make_unique<MNU_CPositionState>()) {}

void MNU_CList::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitList(this);
}

// ---------------------------------------------------------------------------
// Items and columns

int32_t MNU_CList::AddItem(const std::u16string& label, int32_t value)
{
    m_Items.push_back(Item{label, value, {}});
    // Later items leave the selection alone. After Clear the next item added is selected again.
    if (m_Items.size() == 1) m_iSelection = 0;
    return int32_t(m_Items.size()) - 1;
}

// Column names and the scroll position survive. The next layout clamps the first row to the new
// item count.
void MNU_CList::Clear()
{
    m_Items.clear();
    m_iSelection = -1;
}

// A lookup with a side effect: an unknown name becomes a new column, and once one column exists
// the rows are drawn cell by cell.
int32_t MNU_CList::GetColumnIndex(const char* szElementName)
{
    MNU_ASSERT(szElementName);
    if (!szElementName) return -1;
    for (size_t i = 0; i < m_ColumnNames.size(); ++i)
        if (m_ColumnNames[i] == szElementName) return int32_t(i);
    m_ColumnNames.emplace_back(szElementName);
    return int32_t(m_ColumnNames.size()) - 1;
}

void MNU_CList::SetCellText(int32_t item, int32_t column, const char16_t* szLabel)
{
    MNU_ASSERT(szLabel);
    if (szLabel) SetCell(item, column, szLabel);
}

void MNU_CList::SetCell(int32_t iItemIndex, int32_t iColumnIndex, const std::u16string& text)
{
    MNU_ASSERT(iItemIndex >= 0 && iItemIndex < int32_t(m_Items.size()));
    MNU_ASSERT(iColumnIndex >= 0 && iColumnIndex < int32_t(m_ColumnNames.size()));
    // The asserts report a bad index; these tests also keep it from reaching the vectors.
    if (iItemIndex < 0 || iItemIndex >= int32_t(m_Items.size())) return;
    if (iColumnIndex < 0 || iColumnIndex >= int32_t(m_ColumnNames.size())) return;
    std::vector<Cell>& cells = m_Items[size_t(iItemIndex)].m_Columns;
    // Grows to the full column count at once: with three columns, the first text set on an item
    // creates three cells, two of them blank.
    if (cells.size() < m_ColumnNames.size()) cells.resize(m_ColumnNames.size());
    cells[size_t(iColumnIndex)].m_Text = text;
}

// ---------------------------------------------------------------------------
// Selection

bool MNU_CList::SelectPrevious()
{
    // Covers both the first row and no selection (-1).
    if (m_Items.empty() || m_iSelection <= 0) return false;
    --m_iSelection;
    return true;
}

bool MNU_CList::SelectNext()
{
    if (m_Items.empty() || IsLastSelected()) return false;
    // With no selection this goes from -1 to 0, the first item.
    ++m_iSelection;
    return true;
}

bool MNU_CList::SelectFirst()
{
    if (m_Items.empty() || m_iSelection == 0) return false;
    m_iSelection = 0;
    return true;
}

bool MNU_CList::SelectLast()
{
    if (m_Items.empty() || IsLastSelected()) return false;
    m_iSelection = int32_t(m_Items.size()) - 1;
    return true;
}

bool MNU_CList::IsLastSelected() const
{
    // An empty list without a selection counts as being at its end, which keeps the footer zone
    // blocked.
    if (m_Items.empty()) return m_iSelection == -1;
    return m_iSelection == int32_t(m_Items.size()) - 1;
}

// ---------------------------------------------------------------------------
// Layout and hit tests

void MNU_CList::ComputeFirstItem()
{
    const int32_t count = int32_t(m_Items.size());
    const int32_t draw = m_metrics.m_iDrawCount;
    // A reference to the stored value: without centring, the new first row is worked out from the
    // previous one, so the view moves only when it has to.
    int32_t& first = m_metrics.m_iFirstItem;
    if (m_ucFlags & FLAG_KEEP_CENTERED)
    {
        // With 10 items, 5 drawn and item 6 selected, the first row is 6 - 2 = 4. With item 8
        // selected it would be 6, but 6 + 5 passes the end, so it becomes 5.
        first = std::max(m_iSelection - draw / 2, 0);
        if (first + draw >= count) first = count - draw;
    }
    else if (m_iSelection >= 0)
    {
        // Scrolls just far enough. If rows 2 to 6 are shown and item 7 is selected, the first row
        // becomes 7 - 5 + 1 = 3.
        if (m_iSelection < first) first = m_iSelection;
        else if (m_iSelection > first + draw - 1) first = m_iSelection - draw + 1;
    }
    // No selection after the items were replaced must not leave the rows
    // past the end.
    first = std::clamp(first, 0, std::max(count - draw, 0));
}

void MNU_CList::ComputeMetrics()
{
    const MNU_tdst_Point position = m_pState->GetPosition();
    // A running origin: each part is placed here, then moves it on by its own size, so the order
    // header, rows, footer matters.
    int32_t ox = position.x, oy = position.y;
    const bool sideways = m_ePlacement == E_LEFT_AND_RIGHT;
    auto placed = [&](const MNU_CArea* area) {
        MNU_tdst_Rect rect = area->GetBounds();
        MNU_Offset(rect, ox, oy);
        return rect;
    };
    // Moves along one axis only: to the right when the zones are at the sides, otherwise down.
    auto advance = [&](const MNU_tdst_Rect& past) { sideways ? ox += Width(past) : oy += Height(past); };
    // Centres the zone across the rows, or the rows across a wider zone.
    auto centre = [&](MNU_tdst_Rect& zone) {
        const int32_t zoneSize = sideways ? Height(zone) : Width(zone);
        const int32_t rowsSize = sideways ? Height(m_RowsRect) : Width(m_RowsRect);
        // The smaller of the two is moved. Rows 200 wide over a footer 100 wide shift the footer
        // right by 50; a wider footer would shift the rows instead.
        MNU_tdst_Rect& moved = zoneSize < rowsSize ? zone : m_RowsRect;
        const int32_t by = std::abs(rowsSize - zoneSize) / 2;
        MNU_Offset(moved, sideways ? 0 : by, sideways ? by : 0);
    };

    const MNU_CArea* header = m_HeaderLink.GetArea();
    m_HeaderRect = header ? placed(header) : EmptyAt(ox, oy);
    if (header) advance(m_HeaderRect);

    if (const MNU_CArea* item = m_ItemLink.GetArea())
    {
        // Never more rows than there are items. This has to be set before ComputeFirstItem, which
        // reads it.
        m_metrics.m_iDrawCount = std::clamp(m_iVisibleRows, 0, int32_t(m_Items.size()));
        ComputeFirstItem();
        m_RowsRect = placed(item);
        // The height follows the visible row count, not the items: 5 visible rows of height 20
        // take 100 even with 2 items, so the footer stays in place as the list fills.
        m_RowsRect.bottom = int16_t(m_RowsRect.top + Height(m_RowsRect) * std::max(m_iVisibleRows, 0));
        advance(m_RowsRect);
    }
    else
    {
        m_RowsRect = EmptyAt(ox, oy);
        // Without an item area there are no rows; a draw count of 0 keeps later loops from
        // running.
        m_metrics = Metrics{};
    }

    const MNU_CArea* footer = m_FooterLink.GetArea();
    m_FooterRect = footer ? placed(footer) : EmptyAt(ox, oy);
    // Centring waits until the parts are placed, since it compares their sizes and may move the
    // rows.
    if (footer) centre(m_FooterRect);
    if (header) centre(m_HeaderRect);
}

int32_t MNU_CList::HitTestItems(const MNU_tdst_Point& point) const
{
    const MNU_CArea* item = m_ItemLink.GetArea();
    // Uses the stored rectangles, so ComputeMetrics must have run for the current state.
    if (!item || !MNU_Contains(m_RowsRect, point)) return -1;
    const MNU_tdst_Rect bounds = item->GetBounds();
    // Only drawn rows are tried, so a point in the blank space below the last item gives -1.
    for (int32_t iButtonIndex = 0; iButtonIndex < m_metrics.m_iDrawCount; ++iButtonIndex)
    {
        // With rows starting at 100, height 20 and first item 4, a point at y 145 falls in the
        // third row (140 to 160) and gives item 6.
        const int32_t top = m_RowsRect.top + iButtonIndex * Height(bounds);
        const MNU_tdst_Rect row{m_RowsRect.left, int16_t(m_RowsRect.left + Width(bounds)), int16_t(top),
                                int16_t(top + Height(bounds))};
        if (!MNU_Contains(row, point)) continue;
        MNU_ASSERT(m_metrics.m_iFirstItem + iButtonIndex < int32_t(m_Items.size()));
        return m_metrics.m_iFirstItem + iButtonIndex;
    }
    return -1;
}

int32_t MNU_CList::HitTest(const MNU_tdst_Point& point) const
{
    // A zone that cannot scroll is not reported, and the point is then tested against the rows.
    if (m_HeaderLink.GetArea() && MNU_Contains(m_HeaderRect, point) && m_iSelection != 0) return PART_HEADER;
    if (m_FooterLink.GetArea() && MNU_Contains(m_FooterRect, point) && !IsLastSelected()) return PART_FOOTER;
    return HitTestItems(point);
}

void MNU_CList::GetBox(MNU_tdst_Rect* pRect)
{
    MNU_ASSERT(pRect);
    if (!pRect) return;
    // Refreshes the layout, and with it the scroll position, so the box fits the widget's current
    // place.
    ComputeMetrics();
    *pRect = m_HeaderRect;
    MNU_Unite(*pRect, m_RowsRect);
    MNU_Unite(*pRect, m_FooterRect);
}

void MNU_CList::GetCursorPosition(MNU_tdst_Point* point)
{
    ComputeMetrics();
    const MNU_CArea* item = m_ItemLink.GetArea();
    if (!item || m_iSelection < 0)
    {
        MNU_CWidget::GetCursorPosition(point);
        return;
    }
    // Converts the item index to a drawn row: item 6 with first item 4 is row 2. For rows starting
    // at 100 with height 20, its bottom is 160 and the cursor's y is 155.
    const int32_t iCurrentItemButton = m_iSelection - m_metrics.m_iFirstItem;
    MNU_ASSERT(iCurrentItemButton < m_metrics.m_iDrawCount);
    if (iCurrentItemButton < 0 || iCurrentItemButton >= m_metrics.m_iDrawCount)
    {
        MNU_CWidget::GetCursorPosition(point);
        return;
    }
    const MNU_tdst_Rect bounds = item->GetBounds();
    const int32_t bottom = m_RowsRect.top + (iCurrentItemButton + 1) * Height(bounds);
    point->x = int16_t(m_RowsRect.left + Width(bounds) / 2);
    point->y = int16_t(bottom - Height(bounds) / 4);
}

// ---------------------------------------------------------------------------
// Input

void MNU_CList::Reselect(MNU_CFocusable* instance)
{
    // The instance usually has the focus already; the repeated call is what tells OnFocus handlers
    // about the new selection.
    instance->Focus();
    // Scrolling may have put another item under the pointer, so the remembered parts no longer
    // apply.
    m_iPressed = m_iHovered = PART_NONE;
}

bool MNU_CList::OnKeyDown(MNU_CFocusable* instance, const MNU_tdst_KeyEvent& key)
{
    MNU_CWidget::OnKeyDown(instance, key);
    // Gives true when the list is not interactive, and false for an interactive list without an
    // instance.
    if (!IsInteractive() || !instance) return !IsInteractive();
    bool changed = false;
    switch (key.l_Key)
    {
    case MNU_KEY_END: changed = SelectLast(); break;
    case MNU_KEY_HOME: changed = SelectFirst(); break;
    case MNU_KEY_LEFT: instance->MoveFocus(MNU_E_LEFT); break;
    case MNU_KEY_RIGHT: instance->MoveFocus(MNU_E_RIGHT); break;
    case MNU_KEY_UP:
        changed = SelectPrevious();
        // At the first row the key leaves the list and goes to the neighbour above. Down does the
        // same at the last row.
        if (!changed) instance->MoveFocus(MNU_E_UP);
        break;
    case MNU_KEY_DOWN:
        changed = SelectNext();
        if (!changed) instance->MoveFocus(MNU_E_DOWN);
        break;
    default: break;
    }
    // Only a changed selection is reported here; MoveFocus does its own notifying.
    if (changed) Reselect(instance);
    return false;
}

bool MNU_CList::OnKeyUp(MNU_CFocusable* instance, const MNU_tdst_KeyEvent& key)
{
    MNU_CWidget::OnKeyUp(instance, key);
    if (!IsInteractive() || !instance) return !IsInteractive();
    // Confirm and cancel act on release, and other keys return before the pressed and hovered
    // parts are reset.
    if (MNU_IsConfirmKey(key.l_Key)) instance->Activate();
    else if (MNU_IsCancelKey(key.l_Key)) instance->Cancel();
    else return false;
    m_iPressed = m_iHovered = PART_NONE;
    return true;
}

bool MNU_CList::OnPointerDown(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer)
{
    MNU_CWidget::OnPointerDown(instance, pointer);
    if (!IsInteractive()) return true;
    // Items, selection or position may have changed since the last draw, so the rectangles are
    // refreshed before the hit test.
    ComputeMetrics();
    m_iPressed = m_iHovered = HitTest({pointer.x, pointer.y});
    return false;
}

bool MNU_CList::OnPointerUp(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer)
{
    MNU_CWidget::OnPointerUp(instance, pointer);
    if (!IsInteractive() || !instance) return !IsInteractive();
    ComputeMetrics();
    const MNU_tdst_Point point{pointer.x, pointer.y};
    // A zone scrolls only if the press began on it and the release is on it too.
    if (m_HeaderLink.GetArea() && MNU_Contains(m_HeaderRect, point) && m_iPressed == PART_HEADER)
    {
        if (SelectPrevious()) instance->Focus();
    }
    else if (m_FooterLink.GetArea() && MNU_Contains(m_FooterRect, point) && m_iPressed == PART_FOOTER)
    {
        if (SelectNext()) instance->Focus();
    }
    else
    {
        const int32_t row = HitTestItems(point);
        // The test for row >= 0 is needed because a miss and PART_NONE are both -1 and would
        // otherwise match.
        if (row >= 0 && row == m_iPressed)
        {
            // Written before Focus and Activate, so handlers of either read the new selection.
            m_iSelection = row;
            instance->Focus();
        }
        instance->Activate();
    }
    m_iPressed = PART_NONE;
    return false;
}

bool MNU_CList::OnPointerMove(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer)
{
    MNU_CWidget::OnPointerMove(instance, pointer);
    if (!IsInteractive()) return true;
    ComputeMetrics();
    m_iHovered = HitTest({pointer.x, pointer.y});
    // Dragging off the pressed part drops the press for good: press row 3, move to row 4 and back,
    // and the release does not select row 3.
    if (m_iHovered != m_iPressed) m_iPressed = PART_NONE;
    return false;
}

bool MNU_CList::OnPointerLeave(MNU_CFocusable* instance)
{
    MNU_CWidget::OnPointerLeave(instance);
    if (!IsInteractive()) return true;
    m_iPressed = m_iHovered = PART_NONE;
    return false;
}

void MNU_CList::OnStateChanged(MNU_CFocusable* pFocusable)
{
    MNU_ASSERT(pFocusable);
    if (!pFocusable) return;
    // A local copy of the bit, since ItemState has no instance to ask when drawing.
    if (pFocusable->IsFocused()) m_ucFlags |= FLAG_FOCUSED;
    else m_ucFlags &= uint8_t(~FLAG_FOCUSED);
}

// ---------------------------------------------------------------------------
// Drawing

int32_t MNU_CList::ZoneState(int32_t part, bool blocked) const
{
    // Blocked comes first, so a zone that reaches its limit while held down is shown disabled, not
    // pressed.
    if (blocked || m_Items.empty()) return MNU_E_DISABLED;
    if (m_iPressed == part) return MNU_E_PRESSED;
    if (m_iHovered == part) return MNU_E_OVER;
    return MNU_E_ENABLED;
}

int32_t MNU_CList::ItemState(int32_t row) const
{
    if (row == m_iPressed) return MNU_E_PRESSED;
    if (row == m_iHovered) return MNU_E_OVER;
    // With the default flags the selected row stands out only while the list is focused;
    // FLAG_HIGHLIGHT_UNFOCUSED keeps it marked without the focus.
    const bool shown = (m_ucFlags & FLAG_HIGHLIGHT_SELECTED) && (m_ucFlags & (FLAG_HIGHLIGHT_UNFOCUSED | FLAG_FOCUSED));
    return row == m_iSelection && shown ? MNU_E_SELECTED : MNU_E_ENABLED;
}

void MNU_CList::DrawZone(MNU_CArea* area, const MNU_tdst_Rect& rect, int32_t state)
{
    MNU_CButton::GotoAreaState(area, state, false);
    // The push must be paired with the drop below, or later drawing would keep this zone's entry
    // on the stack.
    MNU_CDisplayStack::Push(rect.left, rect.top);
    area->Draw();
    MNU_CDisplayStack::Drop();
}

void MNU_CList::DrawItem(int32_t iIndex, int16_t x, int16_t y)
{
    MNU_CArea* area = m_ItemLink.GetArea();
    const Item& item = m_Items[size_t(iIndex)];
    const bool byColumn = !m_ColumnNames.empty();
    MNU_ASSERT(!byColumn || m_ColumnNames.size() == item.m_Columns.size());
    // All rows share one area, so its state is set again for each row just before drawing.
    MNU_CButton::GotoAreaState(area, ItemState(iIndex), false);
    m_iDrawnItem = iIndex;
    MNU_CDisplayStack::Push(x, y);
    // Points into the item itself, without a copy, so the items must not change until the pointer
    // is cleared at the end.
    MNU_CDrawContext::pTextOverride = &item.m_Label;
    if (!byColumn) area->Draw();
    else
        for (const auto& element : area->GetElements())
        {
            // Finds the column named like the element. With no match the index ends at the column
            // count, which is past the item's cells, so the element keeps the row label.
            size_t column = 0;
            while (column < m_ColumnNames.size() && m_ColumnNames[column] != element->GetName()) ++column;
            if (column < item.m_Columns.size())
            {
                MNU_CDrawContext::pTextOverride = &item.m_Columns[column].m_Text;
                MNU_CDrawContext::pImageOverride = item.m_Columns[column].m_pImage;
            }
            element->Draw();
            // Back to the label and no image, so one cell's content does not carry over to the
            // next element.
            MNU_CDrawContext::pTextOverride = &item.m_Label;
            MNU_CDrawContext::pImageOverride = nullptr;
        }
    // Cleared so that text drawn after this row does not show its label.
    MNU_CDrawContext::pTextOverride = nullptr;
    MNU_CDisplayStack::Drop();
}

void MNU_CList::Draw()
{
    m_iDrawnItem = 0;
    // The selection, row count and placement are public fields written without a setter, so their
    // changes take effect here.
    ComputeMetrics();
    if (MNU_CArea* header = m_HeaderLink.GetArea())
        DrawZone(header, m_HeaderRect, ZoneState(PART_HEADER, m_iSelection == 0));
    if (const MNU_CArea* item = m_ItemLink.GetArea())
    {
        // Rows are spaced as in HitTestItems; the two must stay in step, or clicks would land on a
        // different row than the one shown.
        const int32_t height = Height(item->GetBounds());
        for (int32_t i = 0; i < m_metrics.m_iDrawCount; ++i)
            DrawItem(m_metrics.m_iFirstItem + i, m_RowsRect.left, int16_t(m_RowsRect.top + i * height));
    }
    if (MNU_CArea* footer = m_FooterLink.GetArea())
        DrawZone(footer, m_FooterRect, ZoneState(PART_FOOTER, IsLastSelected()));
    m_iDrawnItem = 0;
}

#undef MNU_MODULE
