#pragma once

// The list widget: a column of item rows drawn from one item area, with a
// selection kept visible by scrolling, optional named columns whose cells
// feed the item area's text and image instances, and two optional scroll
// zones (button areas) before and after the rows. The front end fills it and
// reads or sets the selection and flags directly; the list tells its
// instance's handlers about selection changes (Focus again) and
// confirmation (Activate). Only the drawn rows are drawn; the item area is
// reused for each row with the overrides changed between rows.

#include "menu/MNU_Element.h"
#include "menu/MNU_Widget.h"

#include <string>
#include <vector>

class MNU_CList : public MNU_CWidget
{
public:
    enum : uint8_t
    {
        FLAG_INTERACTIVE = 0x01,
        FLAG_HIGHLIGHT_SELECTED = 0x02,
        FLAG_HIGHLIGHT_UNFOCUSED = 0x04,
        FLAG_KEEP_CENTERED = 0x08,
        FLAG_FOCUSED = 0x10,
    };
    /// Part codes besides item indices.
    enum : int32_t
    {
        PART_NONE = -1,
        PART_HEADER = -2,
        PART_FOOTER = -3,
    };
    /// Zone placement (tag type 9).
    enum : int32_t
    {
        E_TOP_AND_BOTTOM = 0,
        E_LEFT_AND_RIGHT = 1,
    };

    struct Cell
    {
        std::u16string m_Text;
        MNU_CMaterial* m_pImage = nullptr;
    };
    struct Item
    {
        std::u16string m_Label;
        int32_t m_iValue = 0;
        std::vector<Cell> m_Columns;
    };
    struct Metrics
    {
        int32_t m_iDrawCount = 0;
        int32_t m_iFirstItem = 0;
    };

    MNU_CList();
    void Accept(MNU_CVisitor& visitor) override;
    void Draw() override;
    int32_t GetType() const override { return MNU_E_LIST; }
    /// The union of the header zone, rows and footer zone rectangles.
    void GetBox(MNU_tdst_Rect* pRect) override;
    bool OnKeyDown(MNU_CFocusable* instance, const MNU_tdst_KeyEvent& key) override;
    bool OnKeyUp(MNU_CFocusable* instance, const MNU_tdst_KeyEvent& key) override;
    bool OnPointerDown(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerUp(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerMove(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerLeave(MNU_CFocusable* instance) override;
    /// Copies the instance's focused bit into FLAG_FOCUSED.
    void OnStateChanged(MNU_CFocusable* pFocusable) override;
    /// The selected row's middle, a quarter of its height above its bottom.
    void GetCursorPosition(MNU_tdst_Point* point) override;

    /// Appends an item without cells; the first item becomes the selection.
    int32_t AddItem(const std::u16string& label, int32_t value);
    void Clear();
    /// The column of name, appended when not yet known (exact match).
    int32_t GetColumnIndex(const char* szElementName);
    void SetCellText(int32_t item, int32_t column, const char16_t* szLabel);

    /// Each answers whether the selection changed; false on an empty list.
    bool SelectPrevious();
    bool SelectNext();
    bool SelectFirst();
    bool SelectLast();
    bool IsLastSelected() const;

    /// The header zone, rows and footer zone rectangles, the draw count and
    /// first row from the widget's position and the selection.
    void ComputeMetrics();
    /// The item under point among the drawn rows, or -1.
    int32_t HitTestItems(const MNU_tdst_Point& point) const;
    /// PART_HEADER, PART_FOOTER (each only while it can scroll), an item or -1.
    int32_t HitTest(const MNU_tdst_Point& point) const;

    MNU_CAreaLink& GetItemLink() { return m_ItemLink; }
    MNU_CAreaLink& GetHeaderLink() { return m_HeaderLink; }
    MNU_CAreaLink& GetFooterLink() { return m_FooterLink; }
    const std::vector<Item>& GetItems() const { return m_Items; }
    const std::vector<std::string>& GetColumnNames() const { return m_ColumnNames; }
    const MNU_tdst_Rect& GetHeaderRect() const { return m_HeaderRect; }
    const MNU_tdst_Rect& GetRowsRect() const { return m_RowsRect; }
    const MNU_tdst_Rect& GetFooterRect() const { return m_FooterRect; }
    const Metrics& GetMetrics() const { return m_metrics; }
    int32_t GetPressedPart() const { return m_iPressed; }
    int32_t GetHoveredPart() const { return m_iHovered; }

    int32_t m_iVisibleRows = 0;
    int32_t m_iSelection = -1;
    int32_t m_ePlacement = E_TOP_AND_BOTTOM;
    uint8_t m_ucFlags = FLAG_INTERACTIVE | FLAG_HIGHLIGHT_SELECTED;

private:
    bool IsInteractive() const { return m_ucFlags & FLAG_INTERACTIVE; }
    void SetCell(int32_t iItemIndex, int32_t iColumnIndex, const std::u16string& text);
    void ComputeFirstItem();
    int32_t ZoneState(int32_t part, bool blocked) const;
    int32_t ItemState(int32_t row) const;
    void DrawZone(MNU_CArea* area, const MNU_tdst_Rect& rect, int32_t state);
    void DrawItem(int32_t row, int16_t x, int16_t y);
    /// After a selection change: Focus again and forget the pointer parts.
    void Reselect(MNU_CFocusable* instance);

    MNU_CAreaLink m_ItemLink;
    MNU_CAreaLink m_HeaderLink;
    MNU_CAreaLink m_FooterLink;
    int32_t m_iPressed = PART_NONE;
    int32_t m_iHovered = PART_NONE;
    std::vector<Item> m_Items;
    std::vector<std::string> m_ColumnNames;
    MNU_tdst_Rect m_HeaderRect{0, 0, 0, 0};
    MNU_tdst_Rect m_RowsRect{0, 0, 0, 0};
    MNU_tdst_Rect m_FooterRect{0, 0, 0, 0};
    Metrics m_metrics;
    int32_t m_iDrawnItem = 0;
};
