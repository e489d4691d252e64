/*
 * Runs a slider made of a decrease button, a track, an increase button and a thumb, each drawn by
 * an optional area. The value is kept as a float, and most decisions about change go through its
 * whole value. ComputeLayout places the part rectangles from the areas' bounds, the slider's
 * position and the value; HitTest, drawing and the cursor position read these rectangles, so it
 * has to run before them. Input handlers note the whole value first, change the float and then let
 * ReportChange activate the instance if the whole value differs.
 */
#include "menu/MNU_Slider.h"

#include "menu/MNU_Area.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_Button.h"
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Visitor.h"

#include <algorithm>
#include <cmath>

#define MNU_MODULE "Common/MNU_Slider"

namespace
{
/// v truncated toward zero; NaN gives 0 and magnitudes stop at 2^30, so a
/// value the front end wrote out of range cannot overflow the conversion.
int32_t Truncate(double v)
{
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, -1073741824.0, 1073741824.0));
}
}  // namespace

MNU_CSlider::MNU_CSlider() : MNU_CWidget(std::make_unique<MNU_CPositionState>()) {}

void MNU_CSlider::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitSlider(this);
}

// ---------------------------------------------------------------------------
// Value

void MNU_CSlider::SetRange(int32_t min, int32_t max)
{
    MNU_ASSERT(min < max);
    // A refused range leaves the old one in place, which keeps max above min for the division in
    // ComputeLayout. The value itself is not moved into the new range here.
    if (min >= max) return;
    m_iMin = min;
    m_iMax = max;
}

int32_t MNU_CSlider::GetWholeValue() const
{
    // Adding 0.5 before the truncation makes 2.4 count as 2 and 2.5 as 3.
    return Truncate(double(m_fValue) + 0.5);
}

bool MNU_CSlider::CanIncrease() const
{
    // With a maximum of 10, a value of 9.6 already counts as 10 for an integer slider and can't
    // increase, while a continuous slider still can.
    return (m_ucFlags & FLAG_INTEGER) ? GetWholeValue() < m_iMax : m_fValue < float(m_iMax);
}

bool MNU_CSlider::CanDecrease() const
{
    return (m_ucFlags & FLAG_INTEGER) ? m_iMin < GetWholeValue() : float(m_iMin) < m_fValue;
}

void MNU_CSlider::Increment()
{
    // Limits first, then lands on a whole number even for a continuous slider: 3.4 becomes 4, and
    // 9.7 with a maximum of 10 becomes 10.
    m_fValue = float(Truncate(double(std::min(m_fValue + 1.0f, float(m_iMax))) + 0.5));
}

void MNU_CSlider::Decrement()
{
    m_fValue = float(Truncate(double(std::max(m_fValue - 1.0f, float(m_iMin))) + 0.5));
}

void MNU_CSlider::SetValueFromPoint(const MNU_tdst_Point& point)
{
    // Reads the track as last placed, so ComputeLayout must have run. For a range of 0 to 10 and a
    // track from 100 to 300, a point at 150 gives 2.5; points beyond an end give that end's value.
    // Nothing is rounded here, even for an integer slider.
    const MNU_tdst_Rect& track = GetPartRect(PART_TRACK);
    const bool vertical = m_eOrientation == E_VERTICAL;
    const int32_t at = vertical ? point.y : point.x;
    const int32_t start = vertical ? track.top : track.left;
    const int32_t end = vertical ? track.bottom : track.right;
    // A track without length has only its ends.
    if (at < start || end <= start) m_fValue = float(at <= start ? m_iMin : m_iMax);
    else if (at > end) m_fValue = float(m_iMax);
    else m_fValue = float(m_iMin) + float(m_iMax - m_iMin) * float(at - start) / float(end - start);
}

void MNU_CSlider::ReportChange(MNU_CFocusable* instance, int32_t before)
{
    // Small drag steps stay silent: from 2.1 to 2.4 nothing is reported, from 2.4 to 2.6 the
    // instance is activated once.
    if (instance && GetWholeValue() != before) instance->Activate();
}

// ---------------------------------------------------------------------------
// Layout and hit test

void MNU_CSlider::ComputeLayout()
{
    // Each pass starts again from the areas' own bounds, so offsets from earlier layouts don't add
    // up. A part without an area gets an empty rectangle and takes no room in the row.
    for (int32_t part = PART_DECREASE; part <= PART_TRACK; ++part)
        m_Rects[part - 1] = Area(part) ? Area(part)->GetBounds() : MNU_tdst_Rect{0, 0, 0, 0};
    const int32_t rangeSize = m_iMax - m_iMin;
    MNU_ASSERT(rangeSize > 0);
    const MNU_tdst_Point origin = m_pState->GetPosition();
    const bool vertical = m_eOrientation == E_VERTICAL;
    // Across the slider every part is centred in a band as deep as the deepest.
    int32_t band = 0;
    for (const MNU_tdst_Rect& r : m_Rects) band = std::max<int32_t>(band, vertical ? r.right : r.bottom);
    for (MNU_tdst_Rect& r : m_Rects)
    {
        // Moves the near edge to the origin plus half the spare depth: in a band of 20, a part
        // from 0 to 12 starts 4 past the origin.
        if (vertical) MNU_Offset(r, origin.x + (r.left + band - r.right) / 2 - r.left, 0);
        else MNU_Offset(r, 0, origin.y + (r.top + band - r.bottom) / 2 - r.top);
    }
    // Along it: decrease button, track and increase button end to end.
    auto start = [vertical](const MNU_tdst_Rect& r) -> int32_t { return vertical ? r.top : r.left; };
    auto end = [vertical](const MNU_tdst_Rect& r) -> int32_t { return vertical ? r.bottom : r.right; };
    auto place = [&](MNU_tdst_Rect& r, int32_t at) {
        MNU_Offset(r, vertical ? 0 : at - r.left, vertical ? at - r.top : 0);
    };
    MNU_tdst_Rect& decrease = m_Rects[PART_DECREASE - 1];
    MNU_tdst_Rect& track = m_Rects[PART_TRACK - 1];
    MNU_tdst_Rect& thumb = m_Rects[PART_THUMB - 1];
    place(decrease, vertical ? origin.y : origin.x);
    place(track, end(decrease));
    place(m_Rects[PART_INCREASE - 1], end(track));
    // The way the thumb can go, with the margin kept free at both ends: a track of 200, a thumb of
    // 20 and a margin of 5 leave 170.
    const int32_t travel = (end(track) - start(track)) - (end(thumb) - start(thumb)) - 2 * m_iMargin;
    int32_t offset = 0;
    // A horizontal integer slider makes its thumb jump between whole values: with a travel of 170
    // and a range of 0 to 10, value 3 gives 51. The product is taken in 64 bits because travel
    // times value can exceed 32. The other sliders place the thumb by the float value.
    if (rangeSize > 0 && !vertical && (m_ucFlags & FLAG_INTEGER))
        offset = Truncate(double(int64_t(travel) * (int64_t(GetWholeValue()) - m_iMin) / rangeSize));
    else if (rangeSize > 0)
        offset = Truncate(double(float(travel) * (m_fValue - float(m_iMin)) / float(rangeSize)));
    place(thumb, start(track) + m_iMargin + offset);
}

int32_t MNU_CSlider::HitTest(const MNU_tdst_Point& point) const
{
    if (!IsEnabled()) return PART_NONE;
    // The area check matters because edges count as inside, so the empty rectangle of a missing
    // part would still hold one point.
    auto in = [&](int32_t part) { return Area(part) && MNU_Contains(GetPartRect(part), point); };
    // A button at its limit is passed over, so it can be neither pressed nor hovered.
    if (in(PART_DECREASE) && CanDecrease()) return PART_DECREASE;
    if (in(PART_INCREASE) && CanIncrease()) return PART_INCREASE;
    // Tested before the track because the thumb lies on it and would otherwise never be hit.
    if (in(PART_THUMB)) return PART_THUMB;
    if (in(PART_TRACK)) return PART_TRACK;
    return PART_NONE;
}

void MNU_CSlider::GetBox(MNU_tdst_Rect* pRect)
{
    MNU_ASSERT(pRect);
    if (!pRect) return;
    ComputeLayout();
    const MNU_tdst_Point origin = m_pState->GetPosition();
    *pRect = {origin.x, origin.x, origin.y, origin.y};
    bool first = true;
    for (int32_t part = PART_DECREASE; part <= PART_TRACK; ++part)
    {
        if (!Area(part)) continue;
        // The first part replaces the starting rectangle instead of being united with it, so the
        // bare origin doesn't widen the box. Without parts the box stays an empty one at the
        // origin.
        if (first) *pRect = GetPartRect(part);
        else MNU_Unite(*pRect, GetPartRect(part));
        first = false;
    }
}

void MNU_CSlider::GetCursorPosition(MNU_tdst_Point* point)
{
    ComputeLayout();
    const MNU_tdst_Rect& thumb = GetPartRect(PART_THUMB);
    point->x = int16_t(thumb.left + (thumb.right - thumb.left) / 2);
    // A quarter of the height above the bottom edge: a thumb from 100 to 120 gives 115.
    point->y = int16_t(thumb.bottom - (thumb.bottom - thumb.top) / 4);
}

// ---------------------------------------------------------------------------
// Input

void MNU_CSlider::ArrowKey(MNU_CFocusable* instance, bool alongAxis, bool increase, int32_t direction)
{
    // An arrow across the slider, or one pushing past its limit, moves the focus instead, so the
    // keyboard can leave the slider.
    if (alongAxis && increase && CanIncrease()) Increment();
    else if (alongAxis && !increase && CanDecrease()) Decrement();
    else instance->MoveFocus(direction);
}

bool MNU_CSlider::OnKeyDown(MNU_CFocusable* instance, const MNU_tdst_KeyEvent& key)
{
    MNU_CWidget::OnKeyDown(instance, key);
    if (!instance) return false;
    const int32_t before = GetWholeValue();
    const bool vertical = m_eOrientation == E_VERTICAL;
    switch (key.l_Key)
    {
    case MNU_KEY_END:
        if (CanIncrease()) m_fValue = float(m_iMax);
        break;
    case MNU_KEY_HOME:
        if (CanDecrease()) m_fValue = float(m_iMin);
        break;
    case MNU_KEY_LEFT: ArrowKey(instance, !vertical, false, MNU_E_LEFT); break;
    case MNU_KEY_RIGHT: ArrowKey(instance, !vertical, true, MNU_E_RIGHT); break;
    case MNU_KEY_UP: ArrowKey(instance, vertical, false, MNU_E_UP); break;
    case MNU_KEY_DOWN: ArrowKey(instance, vertical, true, MNU_E_DOWN); break;
    default: break;
    }
    // Any key, even one the switch ignores, ends a press or drag in progress.
    m_iPressed = m_iHovered = PART_NONE;
    m_ucFlags &= uint8_t(~FLAG_DRAGGING);
    ReportChange(instance, before);
    return false;
}

bool MNU_CSlider::OnPointerDown(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer)
{
    MNU_CWidget::OnPointerDown(instance, pointer);
    ComputeLayout();
    m_iPressed = m_iHovered = HitTest({pointer.x, pointer.y});
    if (m_iPressed == PART_THUMB) m_ucFlags |= FLAG_DRAGGING;
    // False lets MNU_CPage::OnPointerDown move the focus to this instance.
    return false;
}

bool MNU_CSlider::OnPointerUp(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer)
{
    MNU_CWidget::OnPointerUp(instance, pointer);
    const int32_t before = GetWholeValue();
    ComputeLayout();
    const MNU_tdst_Point point{pointer.x, pointer.y};
    const int32_t part = HitTest(point);
    // The release must hit the part that was pressed. After a drag that ends off the thumb, the
    // value stays where the last move put it.
    if (part == m_iPressed)
    {
        if (part == PART_DECREASE) Decrement();
        else if (part == PART_INCREASE) Increment();
        else if (part == PART_TRACK || (part == PART_THUMB && (m_ucFlags & FLAG_DRAGGING))) SetValueFromPoint(point);
        ReportChange(instance, before);
    }
    m_iHovered = part;
    m_ucFlags &= uint8_t(~FLAG_DRAGGING);
    m_iPressed = PART_NONE;
    return false;
}

bool MNU_CSlider::OnPointerMove(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer)
{
    MNU_CWidget::OnPointerMove(instance, pointer);
    ComputeLayout();
    // While dragging, the value follows the pointer even off the track, with no hit test.
    // Returning early also keeps m_iPressed on the thumb for the release.
    if (m_ucFlags & FLAG_DRAGGING)
    {
        const int32_t before = GetWholeValue();
        SetValueFromPoint({pointer.x, pointer.y});
        ReportChange(instance, before);
        return false;
    }
    m_iHovered = HitTest({pointer.x, pointer.y});
    // Sliding off the pressed part drops the press for good; coming back to it does not restore
    // it.
    if (m_iPressed != m_iHovered) m_iPressed = PART_NONE;
    return false;
}

bool MNU_CSlider::OnPointerLeave(MNU_CFocusable* instance)
{
    MNU_CWidget::OnPointerLeave(instance);
    m_iPressed = m_iHovered = PART_NONE;
    return false;
}

void MNU_CSlider::OnStateChanged(MNU_CFocusable* pFocusable)
{
    MNU_ASSERT(pFocusable);
    if (!pFocusable) return;
    // Both bits are cleared first, so that losing the focus or being disabled also gets through.
    m_ucFlags &= uint8_t(~(FLAG_FOCUSED | FLAG_ENABLED));
    if (pFocusable->IsFocused()) m_ucFlags |= FLAG_FOCUSED;
    if (pFocusable->IsEnabled()) m_ucFlags |= FLAG_ENABLED;
}

// ---------------------------------------------------------------------------
// Drawing

int32_t MNU_CSlider::PartState(int32_t part) const
{
    // The first match wins: a focused thumb shows as pressed or hovered before it shows as
    // selected.
    if (!IsEnabled()) return MNU_E_DISABLED;
    if (part == PART_DECREASE && !CanDecrease()) return MNU_E_DISABLED;
    if (part == PART_INCREASE && !CanIncrease()) return MNU_E_DISABLED;
    if (m_iPressed == part) return MNU_E_PRESSED;
    if (m_iHovered == part) return MNU_E_OVER;
    if (part == PART_THUMB && (m_ucFlags & FLAG_FOCUSED)) return MNU_E_SELECTED;
    return MNU_E_ENABLED;
}

void MNU_CSlider::Draw()
{
    ComputeLayout();
    // The thumb comes last so that it is drawn over the track.
    for (int32_t part : {PART_DECREASE, PART_INCREASE, PART_TRACK, PART_THUMB})
    {
        MNU_CArea* area = Area(part);
        if (!area) continue;
        MNU_CButton::GotoAreaState(area, PartState(part), false);
        MNU_CDisplayStack::Push(GetPartRect(part).left, GetPartRect(part).top);
        area->Draw();
        MNU_CDisplayStack::Drop();
    }
}

#undef MNU_MODULE
