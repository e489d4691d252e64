// Light functions: the colour, ranges and flag bits of the light an object
// carries, and one bit of the current display's draw mask.

#include "ai/functions/AIFlight.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdisplay.h"
#include "gfx/LIGHTlight.h"

namespace
{
/// Draw-mask bit the scripts switch.
constexpr uint32_t kScriptDrawBit = 0x4000;

// Reads and changes the light an object carries, plus one bit of the current display's draw mask.
// Calls on an object reach the light through LightOf, or through RangedLightOf for the range
// values. An object without a fitting light is no error: setters do nothing and getters answer 0.
// Changes are written straight into the light or display record, and kLightRows binds the
// functions to their numbers.
LIGHT_tdst_Light* LightOf(OBJ_tdst_GameObject* o)
{
    // The identity flag is tested first, so the lookup runs only for objects marked as having
    // lights.
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights) ? LIGHT_pst_OfObject(o) : nullptr;
}

/// Kinds with range values: omni, spot and fog zone.
LIGHT_tdst_Light* RangedLightOf(OBJ_tdst_GameObject* o)
{
    LIGHT_tdst_Light* l = LightOf(o);
    // A missing light is given kind 1, which the next line rejects, so one test covers both cases.
    const uint32_t kind = l ? l->ul_Flags & LIGHT_Cul_KindMask : 1;
    return kind == 0 || kind == 2 || kind == 3 ? l : nullptr;
}
}  // namespace

void AI_EvalFunc_LIGHTSetRange_C(OBJ_tdst_GameObject* object, float first, float second)
{
    LIGHT_tdst_Light* l = RangedLightOf(object);
    if (!l) return;
    // A negative value leaves that range as it is: (-1, 20) changes only f_Far.
    if (first >= 0.0f) l->f_Near = first;
    if (second >= 0.0f) l->f_Far = second;
}

void AI_EvalFunc_LIGHTSetFlag_C(OBJ_tdst_GameObject* object, int32_t bit, int32_t on)
{
    LIGHT_tdst_Light* l = LightOf(object);
    if (!l) return;
    // The bit number is taken modulo 32, since a shift by 32 or more is undefined; 33 selects bit
    // 1.
    const uint32_t mask = 1u << (uint32_t(bit) & 31);
    // The kind sits in the same word, so switching a bit within LIGHT_Cul_KindMask changes which
    // kind RangedLightOf sees.
    l->ul_Flags = on ? (l->ul_Flags | mask) : (l->ul_Flags & ~mask);
}

namespace
{
// Functions only the interpreter calls.
int32_t GetColor(OBJ_tdst_GameObject* o)
{
    const LIGHT_tdst_Light* l = LightOf(o);
    // An object without a light and a light whose colour word is 0 give the same answer.
    return l ? int32_t(l->ul_Colour) : 0;
}
void SetColor(OBJ_tdst_GameObject* o, int32_t colour)
{
    if (LIGHT_tdst_Light* l = LightOf(o)) l->ul_Colour = uint32_t(colour);
}
float GetNear(OBJ_tdst_GameObject* o)
{
    const LIGHT_tdst_Light* l = RangedLightOf(o);
    return l ? l->f_Near : 0.0f;
}
float GetFar(OBJ_tdst_GameObject* o)
{
    const LIGHT_tdst_Light* l = RangedLightOf(o);
    return l ? l->f_Far : 0.0f;
}
int32_t TestFlag(OBJ_tdst_GameObject* o, int32_t bit)
{
    const LIGHT_tdst_Light* l = LightOf(o);
    return l && (l->ul_Flags >> (uint32_t(bit) & 31) & 1u) ? 1 : 0;
}
int32_t SetDrawMaskBit(int32_t mode)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d) return 0;
    // The state is read before the change, so a script can restore it later by passing the answer
    // back as mode.
    const int32_t before = (d->ul_DisplayDrawMask & kScriptDrawBit) ? 1 : 0;
    // Any mode other than 0 and 1 changes nothing and so serves as a pure query.
    if (mode == 1) d->ul_DisplayDrawMask |= kScriptDrawBit;
    if (mode == 0) d->ul_DisplayDrawMask &= ~kScriptDrawBit;
    return before;
}

const AI_tdst_FunctionRow kLightRows[] = {
    AI_ROW(0x2134, LIGHTGetColor, AI_ObjHandler<GetColor>),
    AI_ROW(0x2135, LIGHTSetColor, AI_ObjHandler<SetColor>),
    AI_ROW(0x2136, LIGHTSetRange, AI_ObjHandler<AI_EvalFunc_LIGHTSetRange_C>),
    AI_ROW(0x2137, LIGHTGetNear, AI_ObjHandler<GetNear>),
    AI_ROW(0x2138, LIGHTGetFar, AI_ObjHandler<GetFar>),
    AI_ROW(0x213b, LIGHTSetFlag, AI_ObjHandler<AI_EvalFunc_LIGHTSetFlag_C>),
    AI_ROW(0x213c, LIGHTTestFlag, AI_ObjHandler<TestFlag>),
    AI_ROW(0x2142, DISPSetDrawMaskBit, AI_Handler<SetDrawMaskBit>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_LightFunctions{"AIFlight.cpp", kLightRows, sizeof kLightRows / sizeof kLightRows[0]};
