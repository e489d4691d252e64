// List pages: a window of text entries over the focusable items (see
// ScriptMenuPage.h). The current entry is the selected one.

#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"

#include <algorithm>

namespace
{
/// The entry's text in the row's label: its last text element.
void ShowInRow(ScriptMenuItem* row, const char* text)
{
    ScriptMenuLabel* label = row ? row->m_pMain : nullptr;
    if (!label || label->m_Texts.empty()) return;
    // Goes through the label, so its other elements are redrawn too. A reference element in last
    // place would ignore the string.
    label->SetElementText(int32_t(label->m_Texts.size()) - 1, text);
}
}  // namespace

void ScriptMenuListPage::Open(int32_t resetFocus, int32_t how, ScriptMenuPage* parent)
{
    const bool closed = m_lState == Closed;
    ScriptMenuPage::Open(resetFocus, how, parent);
    if (!closed) return;
    m_lSelected = m_lScroll = 0;
    RefreshTexts();
}

void ScriptMenuListPage::AddEntry(const char* text)
{
    std::string entry = text ? text : "";
    if (entry.empty() && ScriptMenu_gpst_Manager)
    {
        // An empty text takes the manager's accumulated string instead. The swap leaves that
        // string empty, so the next entry starts afresh; if it was empty too, no entry is added.
        entry.swap(ScriptMenu_gpst_Manager->sz_Accumulated);
        if (entry.empty()) return;
    }
    m_Entries.push_back(std::move(entry));
}

void ScriptMenuListPage::RemoveEntry(const char* text)
{
    // Only the first match goes; equal entries further down stay.
    const auto found = std::find(m_Entries.begin(), m_Entries.end(), std::string(text ? text : ""));
    if (found == m_Entries.end()) return;
    m_Entries.erase(found);
    // Removing from three entries with index 2 selected leaves index 1. An emptied list ends at 0,
    // which CurrentEntry reports as null.
    m_lSelected = std::clamp(m_lSelected, 0, std::max(int32_t(m_Entries.size()) - 1, 0));
    // The focused row may not exceed the selected index, or the first row would ask for a negative
    // entry.
    m_lScroll = std::min(m_lScroll, m_lSelected);
    Navigate(0);
}

void ScriptMenuListPage::Reset()
{
    m_lSelected = m_lScroll = 0;
    if (!m_Focusable.empty()) SetFocus(m_Focusable.front());
}

void ScriptMenuListPage::Navigate(int32_t direction)
{
    const int32_t rows = int32_t(m_Focusable.size()), half = rows / 2;
    const int32_t last = int32_t(m_Entries.size()) - 1;
    if (direction == 1 || direction == 3)
    {
        // m_lScroll is the index of the focused row. The focus moves down only as far as the
        // middle row; after that the texts move instead. With 5 rows and 10 entries, three steps
        // down give rows 1, 2, 2 and entries 1, 2, 3.
        if (m_lSelected < half && m_lSelected < last && m_lScroll + 1 < rows)
            SetFocus(m_Focusable[size_t(++m_lScroll)]);
        if (m_lSelected < last) ++m_lSelected;
    }
    else if (direction == 0 || direction == 2)
    {
        // Mirrors the way down: the focus leaves the middle row only once the selection is back in
        // the first half.
        if (m_lScroll > 0 && half >= m_lSelected) SetFocus(m_Focusable[size_t(--m_lScroll)]);
        if (m_lSelected > 0) --m_lSelected;
    }
    RefreshTexts();
}

void ScriptMenuListPage::RefreshTexts()
{
    // The entry shown in the first row: selection 3 on row 2 starts at entry 1.
    int32_t entry = m_lSelected - m_lScroll;
    for (ScriptMenuItem* row : m_Focusable)
    {
        const bool shown = entry >= 0 && entry < int32_t(m_Entries.size());
        // Rows without an entry get a space, which replaces the text they showed before.
        ShowInRow(row, shown ? m_Entries[size_t(entry)].c_str() : " ");
        ++entry;
    }
}

const char* ScriptMenuListPage::CurrentEntry() const
{
    return m_lSelected >= 0 && m_lSelected < int32_t(m_Entries.size()) ? m_Entries[size_t(m_lSelected)].c_str()
                                                                         : nullptr;
}
