#pragma once

// The slider widget: a value between a minimum and a maximum shown as a
// thumb on a track between a decrease and an increase button (each part an
// area, any of them may be absent). Keys step the value (or move the focus
// when it cannot step), the buttons step it, a press on the track sets it
// from the point and the thumb drags it. Whenever the whole value (the value
// rounded half up) changes, the instance's Activate runs. The front end
// reads and writes the value and flags directly.

#include "menu/MNU_Element.h"
#include "menu/MNU_Widget.h"

class MNU_CSlider : public MNU_CWidget
{
public:
    enum : uint8_t
    {
        FLAG_FOCUSED = 0x01,
        FLAG_ENABLED = 0x02,
        FLAG_DRAGGING = 0x04,
        FLAG_INTEGER = 0x08,
    };
    enum : int32_t
    {
        PART_NONE = 0,
        PART_DECREASE = 1,
        PART_INCREASE = 2,
        PART_THUMB = 3,
        PART_TRACK = 4,
    };
    /// Orientation (tag type 10).
    enum : int32_t
    {
        E_HORIZONTAL = 0,
        E_VERTICAL = 1,
    };

    MNU_CSlider();
    void Accept(MNU_CVisitor& visitor) override;
    void Draw() override;
    int32_t GetType() const override { return MNU_E_SLIDER; }
    /// The union of the present parts' rectangles.
    void GetBox(MNU_tdst_Rect* pRect) override;
    bool OnKeyDown(MNU_CFocusable* instance, const MNU_tdst_KeyEvent& key) override;
    bool OnPointerDown(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerUp(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerMove(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerLeave(MNU_CFocusable* instance) override;
    /// Copies the instance's focused and enabled bits.
    void OnStateChanged(MNU_CFocusable* pFocusable) override;
    /// True while the thumb is dragged.
    bool WantsCapture() const override { return m_ucFlags & FLAG_DRAGGING; }
    /// The thumb's middle, a quarter of its height above its bottom.
    void GetCursorPosition(MNU_tdst_Point* point) override;

    /// min must be below max; the value is kept.
    void SetRange(int32_t min, int32_t max);
    int32_t GetMin() const { return m_iMin; }
    int32_t GetMax() const { return m_iMax; }
    /// The value plus 0.5, truncated toward zero.
    int32_t GetWholeValue() const;
    bool CanIncrease() const;
    bool CanDecrease() const;
    void Increment();
    void Decrement();
    /// The value at point along the track.
    void SetValueFromPoint(const MNU_tdst_Point& point);
    /// The parts' rectangles from the widget's position and the value.
    void ComputeLayout();
    /// The part under point (PART_NONE while disabled).
    int32_t HitTest(const MNU_tdst_Point& point) const;

    MNU_CAreaLink& GetDecreaseLink() { return m_Links[0]; }
    MNU_CAreaLink& GetIncreaseLink() { return m_Links[1]; }
    MNU_CAreaLink& GetThumbLink() { return m_Links[2]; }
    MNU_CAreaLink& GetTrackLink() { return m_Links[3]; }
    /// The rectangle of a part (PART_DECREASE .. PART_TRACK).
    const MNU_tdst_Rect& GetPartRect(int32_t part) const { return m_Rects[part - 1]; }
    int32_t GetPressedPart() const { return m_iPressed; }
    int32_t GetHoveredPart() const { return m_iHovered; }

    float m_fValue = 0;
    int32_t m_iMargin = 0;
    int32_t m_eOrientation = E_HORIZONTAL;
    uint8_t m_ucFlags = FLAG_ENABLED | FLAG_INTEGER;

private:
    bool IsEnabled() const { return m_ucFlags & FLAG_ENABLED; }
    MNU_CArea* Area(int32_t part) const { return m_Links[part - 1].GetArea(); }
    int32_t PartState(int32_t part) const;
    /// Activate when the whole value differs from before.
    void ReportChange(MNU_CFocusable* instance, int32_t before);
    void ArrowKey(MNU_CFocusable* instance, bool alongAxis, bool increase, int32_t direction);

    MNU_CAreaLink m_Links[4];  ///< decrease, increase, thumb, track
    int32_t m_iMin = 0;
    int32_t m_iMax = 10;
    int32_t m_iPressed = PART_NONE;
    int32_t m_iHovered = PART_NONE;
    MNU_tdst_Rect m_Rects[4] = {};
};
