/*
 * Blends, copies and shifts the looks of menu elements. Interpolate takes a record with a start
 * and an end state, casts both to the target's own kind, and passes each pair of fields through
 * the shared interpolator before writing the result into the target. Image and text states first
 * run the rectangle step, which in turn runs the base step for rotation. Accept hands the state to
 * the visitor method for its kind, and Offset and position copies go through the virtual
 * GetPosition, so they work across kinds.
 */
#include "menu/MNU_State.h"

#include "menu/MNU_Assert.h"
#include "menu/MNU_Interpolator.h"
#include "menu/MNU_Visitor.h"

#include <cmath>
#include <limits>

#define MNU_MODULE "Common/MNU_State"

namespace
{
float Ease(float a, float b, const MNU_tdst_Interpolation& r)
{
    return MNU_CInterpolator::GetInstance()->Compute(a, b, r);
}

// Interpolated integer fields are truncated; a value outside the field's
// range (only from content with extreme numbers) is clamped to it.
template <class T>
T EaseInt(T a, T b, const MNU_tdst_Interpolation& r)
{
    // The negated tests also catch NaN, which fails both comparisons and so gives the lowest
    // value; converting it or an out-of-range float to an integer would be undefined. For int8_t,
    // 300.0 gives 127 and -3.7 gives -3.
    float v = Ease(float(a), float(b), r);
    if (!(v > float(std::numeric_limits<T>::min()))) return std::numeric_limits<T>::min();
    if (!(v < float(std::numeric_limits<T>::max()))) return std::numeric_limits<T>::max();
    return T(v);
}

// A colour interpolated channel by channel, recombined lowest byte first.
uint32_t EaseColor(uint32_t a, uint32_t b, const MNU_tdst_Interpolation& r)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        // Each byte is eased as a wider integer, so the blend never carries into the neighbouring
        // channel. An eased 127.5 is stored as 127, and only the low 8 bits are kept.
        int32_t channel = EaseInt<int32_t>(int32_t((a >> shift) & 0xFF), int32_t((b >> shift) & 0xFF), r);
        result |= uint32_t(channel & 0xFF) << shift;
    }
    return result;
}

// Casts a state to the kind the caller needs. For a null pointer or another kind the assertion
// fails; where execution continues past it, the caller reads a shared state holding the kind's
// default values. A derived kind passes, so an image state is accepted as a rectangle.
template <class S>
const S& Same(const MNU_CState* state)
{
    const S* s = dynamic_cast<const S*>(state);
    MNU_ASSERT(s);
    static const S s_Default;
    return s ? *s : s_Default;
}

template <class S>
void Pair(const MNU_tdst_Interpolation& r, const S** start, const S** end)
{
    *start = &Same<S>(r.pst_Start);
    *end = &Same<S>(r.pst_End);
}
}  // namespace

void MNU_CState::Accept(MNU_CVisitor&) {}

void MNU_CState::Interpolate(const MNU_tdst_Interpolation& r)
{
    // Both pointers are dereferenced without a check, so the record must carry a start and an end
    // state.
    f_Rotation = Ease(r.pst_Start->f_Rotation, r.pst_End->f_Rotation, r);
}

void MNU_CState::CopyFrom(const MNU_CState& source)
{
    f_Rotation = source.f_Rotation;
}

void MNU_CState::Offset(const MNU_CState&) {}

void MNU_CPositionState::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitPositionState(this);
}

void MNU_CPositionState::Interpolate(const MNU_tdst_Interpolation& r)
{
    const MNU_CPositionState *a, *b;
    Pair(r, &a, &b);
    x = EaseInt(a->x, b->x, r);
    y = EaseInt(a->y, b->y, r);
}

void MNU_CPositionState::CopyFrom(const MNU_CState& source)
{
    // Reads through GetPosition, so any kind may be the source: a rectangle gives its left and
    // top, a plain state gives 0, 0.
    MNU_tdst_Point p = source.GetPosition();
    x = p.x;
    y = p.y;
}

void MNU_CPositionState::Offset(const MNU_CState& source)
{
    MNU_tdst_Point p = source.GetPosition();
    x = int16_t(x + p.x);
    y = int16_t(y + p.y);
}

void MNU_CRectState::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitRectState(this);
}

void MNU_CRectState::Interpolate(const MNU_tdst_Interpolation& r)
{
    const MNU_CRectState *a, *b;
    Pair(r, &a, &b);
    MNU_CState::Interpolate(r);
    left = EaseInt(a->left, b->left, r);
    right = EaseInt(a->right, b->right, r);
    top = EaseInt(a->top, b->top, r);
    bottom = EaseInt(a->bottom, b->bottom, r);
}

void MNU_CRectState::CopyFrom(const MNU_CState& source)
{
    const MNU_CRectState& s = Same<MNU_CRectState>(&source);
    // Only the rectangle part is taken, so an image or text state can also be the source.
    f_Rotation = s.f_Rotation;
    left = s.left;
    right = s.right;
    top = s.top;
    bottom = s.bottom;
}

void MNU_CRectState::Offset(const MNU_CState& source)
{
    MNU_tdst_Point p = source.GetPosition();
    // All four edges move by the same amounts, which keeps the size; the rotation is left alone.
    left = int16_t(left + p.x);
    right = int16_t(right + p.x);
    top = int16_t(top + p.y);
    bottom = int16_t(bottom + p.y);
}

void MNU_CRectState::SetPosition(int16_t x, int16_t y)
{
    // The far edges must move first, because the shift is measured from the old left and top. With
    // left 10, right 30 and x 15, right becomes 35 before left becomes 15.
    right = int16_t(right + (x - left));
    bottom = int16_t(bottom + (y - top));
    left = x;
    top = y;
}

void MNU_CImageState::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitImageState(this);
}

void MNU_CImageState::Interpolate(const MNU_tdst_Interpolation& r)
{
    const MNU_CImageState *a, *b;
    Pair(r, &a, &b);
    // Fills the edges and rotation from the same record; the cast to rectangles succeeds there
    // because image states derive from them.
    MNU_CRectState::Interpolate(r);
    w_CenterX = EaseInt(a->w_CenterX, b->w_CenterX, r);
    w_CenterY = EaseInt(a->w_CenterY, b->w_CenterY, r);
    f_TilingX = Ease(a->f_TilingX, b->f_TilingX, r);
    f_TilingY = Ease(a->f_TilingY, b->f_TilingY, r);
    f_OffsetX = Ease(a->f_OffsetX, b->f_OffsetX, r);
    f_OffsetY = Ease(a->f_OffsetY, b->f_OffsetY, r);
    for (int i = 0; i < 4; ++i) aul_Colors[i] = EaseColor(a->aul_Colors[i], b->aul_Colors[i], r);
}

void MNU_CImageState::CopyFrom(const MNU_CState& source)
{
    // The whole state is assigned, rotation and edges included. A source of another kind would
    // reset all of it to the defaults.
    const MNU_CImageState& s = Same<MNU_CImageState>(&source);
    *this = s;
}

void MNU_CTextState::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitTextState(this);
}

void MNU_CTextState::Interpolate(const MNU_tdst_Interpolation& r)
{
    const MNU_CTextState *a, *b;
    Pair(r, &a, &b);
    MNU_CRectState::Interpolate(r);
    ul_Color = EaseColor(a->ul_Color, b->ul_Color, r);
    ul_ShadowColor = EaseColor(a->ul_ShadowColor, b->ul_ShadowColor, r);
    f_Height = Ease(a->f_Height, b->f_Height, r);
    // The shadow offsets are 8-bit fields, so eased values are held to -128..127.
    c_ShadowX = EaseInt(a->c_ShadowX, b->c_ShadowX, r);
    c_ShadowY = EaseInt(a->c_ShadowY, b->c_ShadowY, r);
    f_VerticalOffset = Ease(a->f_VerticalOffset, b->f_VerticalOffset, r);
    l_ExtraOffset = EaseInt(a->l_ExtraOffset, b->l_ExtraOffset, r);
}

void MNU_CTextState::CopyFrom(const MNU_CState& source)
{
    const MNU_CTextState& s = Same<MNU_CTextState>(&source);
    *this = s;
}

#undef MNU_MODULE
