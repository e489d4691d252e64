#pragma once
// Head-up display animator sets (effect type 24): up to 64 animators per set,
// each with a level, flags, a colour byte, material indices and a stopwatch
// that drives its show-and-fade cycle. Object animators draw a game object in
// screen space; gauges (bar, counter, arc, quad) build meshes in the effects'
// work geometry.

#include <cstdint>

#include "base/core/Clock.h"
#include "gfx/FXtypes.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct FX_tdst_AnimatorSet;

constexpr int32_t FX_Cl_AnimatorSlots = 64;

class FX_CAnimator
{
public:
    FX_CAnimator(uint32_t flags) : ul_Flags(flags) {}
    virtual ~FX_CAnimator() = default;
    virtual void Draw(FX_tdst_AnimatorSet* set) = 0;
    virtual float GetCount() { return 0.0f; }
    virtual void SetCount(float) {}
    virtual void SetRect(float, float, float, float) {}
    virtual void SetPlacement(float, float, float, float, uint8_t, uint8_t) {}

    uint32_t ul_Flags;
    float f_Value = 0.0f;
    float f_Shift = 0.0f;
    uint8_t uc_Color = 255;
    uint8_t uc_Alpha = 0;
    uint8_t uc_Material1 = 255;
    uint8_t uc_Material2 = 0;
    ixo::Stopwatch st_ShowTimer;
};

// Object animators.
class FX_CObjectAnimator : public FX_CAnimator
{
public:
    FX_CObjectAnimator(uint32_t flags, OBJ_tdst_GameObject* object) : FX_CAnimator(flags), pst_Object(object) {}
    void Draw(FX_tdst_AnimatorSet* set) override;
    virtual void ApplyToLayer(void* layer);
    virtual float LayerFactor() { return 1.0f; }
    OBJ_tdst_GameObject* pst_Object;
};
class FX_CObjectValueAnimator : public FX_CObjectAnimator
{
public:
    using FX_CObjectAnimator::FX_CObjectAnimator;
    float LayerFactor() override { return f_Value; }
};
class FX_CObjectScrollAnimator : public FX_CObjectAnimator
{
public:
    FX_CObjectScrollAnimator(uint32_t flags, OBJ_tdst_GameObject* object, float start, float end)
        : FX_CObjectAnimator(flags, object), f_ScrollStart(start), f_ScrollEnd(end)
    {
    }
    void ApplyToLayer(void* layer) override;
    float f_ScrollStart, f_ScrollEnd;
};

// Gauges.
class FX_CGaugeAnimator : public FX_CAnimator
{
public:
    FX_CGaugeAnimator(uint32_t flags, float x, float y, float w, float h, uint8_t m1, uint8_t m2);
    void Draw(FX_tdst_AnimatorSet* set) override;
    float GetCount() override { return f_Count; }
    void SetCount(float value) override { f_Count = value; }
    void SetPlacement(float x, float y, float w, float h, uint8_t m1, uint8_t m2) override;
    /// Builds the mesh in the work geometry at a pixel rectangle; answers its vertex count.
    virtual int32_t BuildMesh(FX_tdst_AnimatorSet* set, float X, float Y, float W, float H, float depth) = 0;
    virtual void Layer7(FX_tdst_AnimatorSet*) {}
    virtual void Layer8(FX_tdst_AnimatorSet*) {}
    virtual void Layer9(FX_tdst_AnimatorSet*) {}

    float f_X, f_Y, f_Width, f_Height;
    float f_Count = 0.0f;
    uint8_t uc_MaterialByte1, uc_MaterialByte2;
    float af_Params[4] = {0.578125f, 0.21875f, 5.0f, 0.05f};
    int32_t l_Vertices = 0;  ///< of the mesh built last
};
class FX_CBarAnimator : public FX_CGaugeAnimator
{
public:
    FX_CBarAnimator(uint32_t flags, float x, float y, float w, float h, uint8_t m1, uint8_t m2);
    int32_t BuildMesh(FX_tdst_AnimatorSet* set, float X, float Y, float W, float H, float depth) override;
    void Layer7(FX_tdst_AnimatorSet* set) override;
    void Layer8(FX_tdst_AnimatorSet* set) override;
    void Layer9(FX_tdst_AnimatorSet* set) override;
    /// The level limit (Rc + Lc + 0.03 - 1) / S + O.
    float Limit() const;
};
class FX_CCounterAnimator : public FX_CGaugeAnimator
{
public:
    FX_CCounterAnimator(uint32_t flags, float x, float y, float w, float h, uint8_t m1, uint8_t m2)
        : FX_CGaugeAnimator(flags, x, y, w, h, m1, m2)
    {
    }
    int32_t BuildMesh(FX_tdst_AnimatorSet* set, float X, float Y, float W, float H, float depth) override;
    void Layer7(FX_tdst_AnimatorSet* set) override;
    void Layer8(FX_tdst_AnimatorSet* set) override;
    void Layer9(FX_tdst_AnimatorSet* set) override;
    /// trunc(count + 0.3); 0 outside 0..15.
    int32_t Shown() const;
};
class FX_CArcAnimator : public FX_CGaugeAnimator
{
public:
    FX_CArcAnimator(uint32_t flags, float x, float y, float w, float h, uint8_t m1, uint8_t m2)
        : FX_CGaugeAnimator(flags, x, y, w, h, m1, m2)
    {
    }
    int32_t BuildMesh(FX_tdst_AnimatorSet* set, float X, float Y, float W, float H, float depth) override;
    void Layer9(FX_tdst_AnimatorSet* set) override;
};
class FX_CQuadAnimator : public FX_CGaugeAnimator
{
public:
    FX_CQuadAnimator(uint32_t flags, float x, float y, float w, float h, uint8_t m1, uint8_t m2);
    void SetRect(float left, float top, float right, float bottom) override;
    int32_t BuildMesh(FX_tdst_AnimatorSet* set, float X, float Y, float W, float H, float depth) override;
    void Layer8(FX_tdst_AnimatorSet* set) override;
    void Layer9(FX_tdst_AnimatorSet* set) override;
};

/// Type 24's payload. The slots hold pointers (8 bytes each on this
/// platform), so the record is larger than the 32-bit layout.
struct FX_tdst_AnimatorSet
{
    MATH_tdst_Vector st_Offset;  ///< 24200
    float f_Param24000;          ///< 24000
    float f_Opacity;             ///< 24001
    FX_CAnimator* apo_Slots[FX_Cl_AnimatorSlots];
    OBJ_tdst_GameObject* pst_Owner;  ///< the effect's owner: its visual's material draws the gauges
};

extern const FX_tdst_TypeOps FX_gst_AnimatorSetOps;

/// Show cycle and drawing of one set (the type's render).
void FX_AnimatorSet_Render(FX_tdst_AnimatorSet* set);
/// Layer colour of an animator: A from the set opacity, the opacity byte and the colour byte.
uint32_t FX_ul_AnimatorColour(const FX_tdst_AnimatorSet* set, uint8_t alpha, uint8_t colour);

// Accessors (calling object, effect id, slot).
uint32_t FX_Animator_GetFlags(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot);
void FX_Animator_SetFlags(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t set, uint32_t mask);
float FX_Animator_GetValue(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot);
void FX_Animator_SetValue(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, float value);
float FX_Animator_GetShift(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot);
void FX_Animator_SetShift(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, float value);
void FX_Animator_SetByteParams(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, int32_t material2, int32_t colour,
                               int32_t material1);
void FX_Animator_Reset(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot);
float FX_Animator_Evaluate(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot);
void FX_Animator_SetMode(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, float value);
void FX_Animator_SetRange(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, float a, float b, float c, float d);
void FX_Animator_SetShape(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, float x, float y, float w, float h,
                          int32_t m1, int32_t m2);
/// Stores animator in slot (destroying the one there); destroys it when the
/// effect or the slot does not exist.
void FX_Animator_Attach(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, FX_CAnimator* animator);
void FX_AttachAnimatorA(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot);
void FX_AttachAnimatorB(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags);
void FX_AttachAnimatorC(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags, float start, float end);
void FX_AttachAnimatorD(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags, float x, float y,
                        float w, float h, int32_t m1, int32_t m2);
void FX_AttachAnimatorE(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags, float x, float y,
                        float w, float h, int32_t m1, int32_t m2);
void FX_AttachAnimatorF(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags, float x, float y,
                        float w, float h, int32_t m1, int32_t m2);
void FX_AttachAnimatorG(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags, float x, float y,
                        float w, float h, int32_t m1, int32_t m2);
