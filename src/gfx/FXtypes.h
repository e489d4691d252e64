#pragma once
// The effect types' own operations, registered one row per type in
// FX_gapst_TypeOps (FXtypes.cpp). A type whose row is null creates nothing
// (every creation answers -1). The manager keeps the fixed per-type facts
// (default flags, parameter ranges, which types never finish).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct FX_tdst_Effect;
struct OBJ_tdst_GameObject;

constexpr uint32_t FX_Cul_TypeCount = 28;  ///< rows 0..27; 0 and 27 stay empty
/// Descriptor bit: the parameter goes to the type's own setter.
constexpr uint16_t FX_Cuw_DescSetter = 0x4000;
constexpr uint16_t FX_Cuw_DescInt8 = 0x1000;
constexpr uint16_t FX_Cuw_DescInt16 = 0x2000;
/// A descriptor naming no field: writes change nothing, reads answer 0.
constexpr uint16_t FX_Cuw_DescNone = 0xFFFF;

struct FX_tdst_TypeOps
{
    /// A payload (from the default allocator, freed by the manager with
    /// MEM_Free), or null when the effect cannot be created.
    void* (*pfn_Create)(OBJ_tdst_GameObject* owner);
    /// Extra free work before the payload is freed; null for none.
    void (*pfn_Free)(FX_tdst_Effect* effect);
    /// Draws the effect; 0 reports it finished. Null draws nothing and answers 1.
    int32_t (*pfn_Render)(FX_tdst_Effect* effect);
    /// The light flares' overlay part; null for other types.
    void (*pfn_RenderOverlay)(FX_tdst_Effect* effect);
    /// Own setters (descriptor without bit 14).
    void (*pfn_SetFloat)(void* payload, int32_t param, float value, uint16_t descriptor);
    void (*pfn_SetInt)(void* payload, int32_t param, int32_t value, uint16_t descriptor);
    void (*pfn_SetVector)(void* payload, int32_t param, const MATH_tdst_Vector* value, uint16_t descriptor);
    /// The payload flag word of a flare that may fade out (flag 0x20), else null.
    uint32_t* (*pfn_FadeFlags)(void* payload);
    /// Marks the palette of a map panel to be rewritten.
    void (*pfn_InvalidatePalette)(void* payload);
    /// Descriptor tables: 21 float, 20 integer, 20 vector, 2 object; null: none.
    const uint16_t* puw_FloatDesc;
    const uint16_t* puw_IntDesc;
    const uint16_t* puw_VectorDesc;
    const uint16_t* puw_ObjectDesc;
};

/// Payload flags of a flare: fade-out allowed, delete when faded out.
constexpr uint32_t FX_Cul_FlareFadeAllowed = 0x20;
constexpr uint32_t FX_Cul_FlareDeleteWhenFaded = 0x4000000;

/// One row per type; types register here (FXtypes.cpp).
extern const FX_tdst_TypeOps* FX_gapst_TypeOps[FX_Cul_TypeCount];
