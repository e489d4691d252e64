#pragma once

// Element states: what a keyframe gives an element at its frame, and what a
// widget holds as its current look. Each element kind has one state kind
// (chosen by the factory): position states for hosts and focusables,
// rectangles for placeholders, images and texts. Keyframe interpolation
// computes every field through the interpolator; values stored into integer
// fields are truncated.

#include "menu/MNU_Types.h"

#include <cstdint>

class MNU_CState;
class MNU_CVisitor;

/// One segment of keyframe interpolation: from pst_Start (at the current
/// keyframe) to pst_End (at the next), elapsed seconds into a segment of
/// duration seconds, with the next keyframe's curve.
struct MNU_tdst_Interpolation
{
    float f_Duration = 0;
    float f_Elapsed = 0;
    int32_t l_Kind = MNU_E_NONE;
    int32_t l_One = 1;
    const MNU_CState* pst_Start = nullptr;
    const MNU_CState* pst_End = nullptr;
};

class MNU_CState
{
public:
    virtual ~MNU_CState() = default;
    virtual void Accept(MNU_CVisitor& visitor);
    /// Sets this state between the record's start and end (same kind).
    virtual void Interpolate(const MNU_tdst_Interpolation& record);
    virtual void CopyFrom(const MNU_CState& source);
    /// Adds source's position to this state's.
    virtual void Offset(const MNU_CState& source);
    virtual MNU_tdst_Point GetPosition() const { return {}; }
    virtual void SetPosition(int16_t, int16_t) {}
    void SetRotation(float rotation) { f_Rotation = rotation; }
    float GetRotation() const { return f_Rotation; }

    float f_Rotation = 0;
};

class MNU_CPositionState : public MNU_CState
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    /// x and y only: rotation is neither interpolated nor copied.
    void Interpolate(const MNU_tdst_Interpolation& record) override;
    void CopyFrom(const MNU_CState& source) override;
    void Offset(const MNU_CState& source) override;
    MNU_tdst_Point GetPosition() const override { return {x, y}; }
    void SetPosition(int16_t newX, int16_t newY) override
    {
        x = newX;
        y = newY;
    }

    int16_t x = 0;
    int16_t y = 0;
};

class MNU_CRectState : public MNU_CState
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    void Interpolate(const MNU_tdst_Interpolation& record) override;
    void CopyFrom(const MNU_CState& source) override;
    void Offset(const MNU_CState& source) override;
    MNU_tdst_Point GetPosition() const override { return {left, top}; }
    /// Moves the rectangle: right and bottom follow by the same amounts.
    void SetPosition(int16_t x, int16_t y) override;
    MNU_tdst_Rect GetRect() const { return {left, right, top, bottom}; }

    int16_t left = 0;
    int16_t right = 20;
    int16_t top = 20;
    int16_t bottom = 0;
};

class MNU_CImageState : public MNU_CRectState
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    void Interpolate(const MNU_tdst_Interpolation& record) override;
    void CopyFrom(const MNU_CState& source) override;

    int16_t w_CenterX = 5;
    int16_t w_CenterY = 5;
    float f_TilingX = 1;
    float f_TilingY = 1;
    float f_OffsetX = 0;
    float f_OffsetY = 0;
    uint32_t aul_Colors[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

class MNU_CTextState : public MNU_CRectState
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    void Interpolate(const MNU_tdst_Interpolation& record) override;
    void CopyFrom(const MNU_CState& source) override;

    uint32_t ul_Color = 0xFFFFFFFF;
    uint32_t ul_ShadowColor = 0xFFFFFFFF;
    float f_Height = 10;
    int8_t c_ShadowX = 0;
    int8_t c_ShadowY = 0;
    float f_VerticalOffset = 0;  ///< a fraction of the text block's height
    int32_t l_ExtraOffset = 0;   ///< no package sets it
};
