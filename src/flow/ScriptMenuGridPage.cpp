// Grid pages: focusable items in a rows x columns table (see ScriptMenuPage.h).
// The row wraps at the row count and the column at the column count.

#include <algorithm>

#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuPage.h"

namespace
{
// Keeps a current row and column over a row-major table of item pointers and turns direction codes
// into focus changes. SetCell registers an item with the base page and places it in the table.
// Navigate moves the position, then focuses the nearest filled cell at or before it. Forget
// empties the cells of destroyed items, so that navigation does not reach them.
int32_t Wrap(int32_t value, int32_t count)
{
    if (count <= 0) return 0;
    value %= count;
    // The remainder keeps the sign of the value: -1 with count 4 stays -1 and becomes 3 here.
    return value < 0 ? value + count : value;
}
}  // namespace

ScriptMenuGridPage::ScriptMenuGridPage(OBJ_tdst_GameObject* owner, int32_t rows, int32_t columns)
    : ScriptMenuPage(owner), m_lRows(rows > 0 ? rows : 0), m_lColumns(columns > 0 ? columns : 0)
{
    // Bounded so that a script's counts cannot ask for an unbounded table.
    if (int64_t(m_lRows) * m_lColumns > 65536) m_lRows = m_lColumns = 0;
    m_Cells.assign(size_t(m_lRows) * size_t(m_lColumns), nullptr);
}

void ScriptMenuGridPage::Open(int32_t resetFocus, int32_t how, ScriptMenuPage* parent)
{
    // Read before the base Open, so that the test sees the state the page had before this call.
    const bool closed = m_lState == Closed;
    ScriptMenuPage::Open(resetFocus, how, parent);
    if (!closed) return;
    m_lRow = m_lRows > 0 ? m_lRows - 1 : 0;
    m_lColumn = 0;
}

void ScriptMenuGridPage::SetCell(ScriptMenuItem* item, int32_t makeDefault, int32_t column, int32_t row)
{
    if (!item) return;
    AddItem(item, 0, makeDefault);
    // An item outside the table has still been added to the page; it just gets no cell.
    if (column >= 0 && column < m_lColumns && row >= 0 && row < m_lRows)
        m_Cells[size_t(row) * size_t(m_lColumns) + size_t(column)] = item;
}

void ScriptMenuGridPage::Navigate(int32_t direction)
{
    switch (direction)
    {
    case 0: m_lRow = Wrap(m_lRow - 1, m_lRows); break;
    case 1: m_lRow = Wrap(m_lRow + 1, m_lRows); break;
    case 2:
        if (m_lRow == 6) return;
        // The jump sets a column that the shared step below then moves on from: column 6 becomes 5
        // and ends at 4, while 3 and 4 become 2 and end at 1.
        if (m_lRow == 5 && m_lColumn == 6) m_lColumn = Wrap(5, m_lColumns);
        else if (m_lRow == 5 && (m_lColumn == 3 || m_lColumn == 4)) m_lColumn = Wrap(2, m_lColumns);
        m_lColumn = Wrap(m_lColumn - 1, m_lColumns);
        break;
    case 3:
        if (m_lRow == 6) return;
        // Same scheme to the right: column 2 becomes 4 and ends at 5; column 5 becomes 6 and, with
        // seven columns, wraps to 0.
        if (m_lRow == 5 && m_lColumn == 5) m_lColumn = Wrap(6, m_lColumns);
        else if (m_lRow == 5 && m_lColumn == 2) m_lColumn = Wrap(4, m_lColumns);
        m_lColumn = Wrap(m_lColumn + 1, m_lColumns);
        break;
    default: return;
    }
    const int64_t start = int64_t(m_lRow) * m_lColumns + m_lColumn;
    // Searches backwards, across row ends too; the row and column stay where they are even if the
    // cell found lies elsewhere. An empty table starts at -1 and skips the loop.
    for (int64_t cell = std::min<int64_t>(start, int64_t(m_Cells.size()) - 1); cell >= 0; --cell)
        if (m_Cells[size_t(cell)])
        {
            SetFocus(m_Cells[size_t(cell)]);
            return;
        }
    SetFocus(nullptr);
}

void ScriptMenuGridPage::Forget(const ScriptMenuGone& gone)
{
    ScriptMenuPage::Forget(gone);
    for (ScriptMenuItem*& cell : m_Cells) ScriptMenu_Forget(cell, gone);
}
