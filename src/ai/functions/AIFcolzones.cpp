// AI collision zone and collision-set functions: masks, zone geometry, tags
// and flags, and the zone set's script bytes.

#include "ai/functions/AIFcolzones.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "collision/COLpasscore.h"
#include "collision/COLzone.h"

namespace
{
// The single bit of a zone's uc_Flags that the two flag functions below set and clear; they leave
// the other bits as they were.
constexpr uint8_t kScriptZoneFlag = 0x10;
constexpr uint32_t kNbZoneNumbers = COL_Cul_ZoneIndexTableSize;

// Clears first and sets afterwards, so a bit named in both masks ends up set. With old 0x0F, set
// 0x10 and clear 0x03 the result is 0x1C. Width then drops bits the target field can't hold.
uint32_t Changed(uint32_t old, int32_t set, int32_t clear, uint32_t width)
{
    return (uint32_t(set) | (old & ~uint32_t(clear))) & width;
}

/// The zone of number n, or null (negative numbers name no zone).
COL_tdst_Zone* Zone(OBJ_tdst_GameObject* object, int32_t n)
{
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    return n < 0 ? nullptr : COL_Zone_Find(object, uint32_t(n), nullptr);
}

// Null for a missing zone and for any shape other than a box, so callers need only one test.
const COL_tdst_ZoneBox* BoxZone(OBJ_tdst_GameObject* object, int32_t n)
{
    const COL_tdst_Zone* zone = Zone(object, n);
    // The kind decides what p_Shape points to; without this test the cast below would read another
    // shape's data as box corners.
    if (!zone || zone->uc_Kind != COL_C_Kind_Box) return nullptr;
    return static_cast<const COL_tdst_ZoneBox*>(zone->p_Shape);
}

/// The zone map's entry of n; 0 when there is no map or n is out of range.
uint32_t MapEntry(OBJ_tdst_GameObject* object, int32_t n)
{
    const COL_tdst_ZoneSet* set = COL_pst_Zones(object);
    // The tests run from the outside in, each guarding the next access, and n is checked for being
    // negative before it is compared as unsigned.
    if (!set || !set->pst_Descriptor || !set->pst_Descriptor->puc_IndexTable || n < 0 || uint32_t(n) >= kNbZoneNumbers)
        return 0;
    return set->pst_Descriptor->puc_IndexTable[n];
}

// Answers the zone's kind number, or 0 when there is no such zone.
int32_t AI_EvalFunc_COLGetZoneShape(OBJ_tdst_GameObject* object, int32_t n)
{
    const COL_tdst_Zone* zone = Zone(object, n);
    return zone ? zone->uc_Kind : 0;
}

void AI_EvalFunc_COLSetZoneFlag(OBJ_tdst_GameObject* object, int32_t n)
{
    if (COL_tdst_Zone* zone = Zone(object, n)) zone->uc_Flags |= kScriptZoneFlag;
}

void AI_EvalFunc_COLClearZoneFlag(OBJ_tdst_GameObject* object, int32_t n)
{
    // The complement is computed as an int, so it is cut back to a byte: 0xEF. Flags of 0x13
    // become 0x03.
    if (COL_tdst_Zone* zone = Zone(object, n)) zone->uc_Flags &= uint8_t(~kScriptZoneFlag);
}

// Only the low byte is kept, so 300 is stored as 44. COLGetZoneSetByte reads the same field back,
// and an object without a zone set is left alone.
void AI_EvalFunc_COLSetZoneSetByte(OBJ_tdst_GameObject* object, int32_t value)
{
    if (COL_tdst_ZoneSet* set = COL_pst_Zones(object)) set->uc_Priority = uint8_t(value);
}

int32_t AI_EvalFunc_COLGetZoneSetByte(OBJ_tdst_GameObject* object)
{
    const COL_tdst_ZoneSet* set = COL_pst_Zones(object);
    return set ? set->uc_Priority : 0;
}

void AI_EvalFunc_COLSetZoneSetBytes(OBJ_tdst_GameObject* object, int32_t a, int32_t b)
{
    if (COL_tdst_ZoneSet* set = COL_pst_Zones(object))
    {
        // The arguments land in reverse: the second goes to uc_Byte24 and the first to uc_Byte25.
        // Keep this order, as scripts pass them by position.
        set->uc_Byte24 = uint8_t(b);
        set->uc_Byte25 = uint8_t(a);
    }
}

void AI_EvalFunc_COLSetZoneSetSwitch(OBJ_tdst_GameObject* object, int32_t on)
{
    // Any non-zero argument is stored as 1, so the field holds just 0 or 1 after this call.
    if (COL_tdst_ZoneSet* set = COL_pst_Zones(object)) set->ul_Nudge = on ? 1u : 0u;
}

void AI_EvalFunc_COLResetPass() {}
}  // namespace

// Edits single bits of the 16-bit mask through Changed, where a bit in both arguments ends up set.
// Bits above 0xFFFF are dropped.
void AI_EvalFunc_COLChangeFilterMask_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    if (COL_tdst_ZoneSet* z = COL_pst_Zones(object)) z->uw_FilterMask = uint16_t(Changed(z->uw_FilterMask, set, clear, 0xFFFF));
}

// Replaces the whole mask, unlike COLChangeFilterMask, which keeps the bits it isn't told to
// touch.
void AI_EvalFunc_COLSetFilterMask_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    if (COL_tdst_ZoneSet* z = COL_pst_Zones(object)) z->uw_FilterMask = uint16_t(mask);
}

// An object without a zone set answers 0, the same as an empty mask.
int32_t AI_EvalFunc_COLGetFilterMask_C(OBJ_tdst_GameObject* object)
{
    const COL_tdst_ZoneSet* z = COL_pst_Zones(object);
    return z ? z->uw_FilterMask : 0;
}

// Same rule as for the filter mask, applied to the separate uw_ActiveMask.
void AI_EvalFunc_COLChangeActiveZones_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    if (COL_tdst_ZoneSet* z = COL_pst_Zones(object)) z->uw_ActiveMask = uint16_t(Changed(z->uw_ActiveMask, set, clear, 0xFFFF));
}

int32_t AI_EvalFunc_COLGetActiveZones_C(OBJ_tdst_GameObject* object)
{
    const COL_tdst_ZoneSet* z = COL_pst_Zones(object);
    return z ? z->uw_ActiveMask : 0;
}

void AI_EvalFunc_COLSetZonesOffset_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* offset)
{
    const COL_tdst_ZoneSet* z = COL_pst_Zones(object);
    // A zone set may have no matrix; the call then does nothing and doesn't create one.
    if (!z || !z->pst_Matrix) return;
    // Replaces the translation instead of adding to it, so repeated calls don't build up. The set
    // is const here, but the matrix it points to isn't.
    z->pst_Matrix->T = *offset;
    // Has to follow the write to T, so that the matrix type is worked out with the new translation
    // in place.
    MATH_UpdateMatrixType(z->pst_Matrix);
}

void AI_EvalFunc_COLSetZoneSize_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* size)
{
    // Negative numbers are stopped here because the zone call takes an unsigned number. The size
    // is passed as a vector, though COLGetZoneSize answers a single float.
    if (n >= 0) COL_Zone_SetSize(object, uint32_t(n), size);
}

void AI_EvalFunc_COLSetZoneCenter_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* point)
{
    if (n >= 0) COL_Zone_SetCenter(object, uint32_t(n), point);
}

float AI_EvalFunc_COLGetZoneSize_C(OBJ_tdst_GameObject* object, int32_t n)
{
    return n < 0 ? 0.0f : COL_Zone_GetSize(object, uint32_t(n));
}

MATH_tdst_Vector AI_EvalFunc_COLGetZoneCenter_C(OBJ_tdst_GameObject* object, int32_t n)
{
    // Preset to zeros, which is what a negative zone number answers.
    MATH_tdst_Vector c{0.0f, 0.0f, 0.0f};
    if (n >= 0) COL_Zone_GetCenter(object, uint32_t(n), &c);
    return c;
}

// Only box zones have corners to give; a missing zone or another shape answers the zero vector.
// COLGetZoneShape tells these cases apart.
MATH_tdst_Vector AI_EvalFunc_COLGetZoneMax_C(OBJ_tdst_GameObject* object, int32_t n)
{
    const COL_tdst_ZoneBox* box = BoxZone(object, n);
    return box ? box->st_Max : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

MATH_tdst_Vector AI_EvalFunc_COLGetZoneMin_C(OBJ_tdst_GameObject* object, int32_t n)
{
    const COL_tdst_ZoneBox* box = BoxZone(object, n);
    return box ? box->st_Min : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

int32_t AI_EvalFunc_COLGetZoneTag_C(OBJ_tdst_GameObject* object, int32_t n)
{
    // A map entry of 0xFF answers -1. MapEntry gives 0 for a missing map or a number out of range,
    // so those cases go on to the zone lookup and answer 0 if it finds nothing. A 0 can therefore
    // be a real tag or a missing zone.
    if (MapEntry(object, n) == 0xFF) return -1;
    const COL_tdst_Zone* zone = Zone(object, n);
    return zone ? zone->uc_Tag : 0;
}

void AI_EvalFunc_COLSetZoneTag_C(OBJ_tdst_GameObject* object, int32_t n, int32_t tag)
{
    // The tag is cut to a byte: -1 is stored as 255 and reads back as 255, so it can't be confused
    // with the -1 of COLGetZoneTag.
    if (COL_tdst_Zone* zone = Zone(object, n)) zone->uc_Tag = uint8_t(tag);
}

int32_t AI_EvalFunc_COLZoneExists_C(OBJ_tdst_GameObject* object, int32_t n)
{
    return Zone(object, n) ? 1 : 0;
}

void AI_EvalFunc_COLChangeActiveCobs_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    // This mask is 8 bits wide, not 16 like the zone masks, so a set argument of 0x100 has no
    // effect.
    if (COL_tdst_CobSet* cobs = COL_pst_Cobs(object)) cobs->uc_ActiveMask = uint8_t(Changed(cobs->uc_ActiveMask, set, clear, 0xFF));
}

int32_t AI_EvalFunc_COLGetActiveCobs_C(OBJ_tdst_GameObject* object)
{
    const COL_tdst_CobSet* cobs = COL_pst_Cobs(object);
    return cobs ? cobs->uc_ActiveMask : 0;
}

int32_t AI_EvalFunc_COLGetFirstCobByte_C(OBJ_tdst_GameObject* object)
{
    const COL_tdst_CobSet* cobs = COL_pst_Cobs(object);
    // Checks the count and the pointer table before touching entry 0, which may itself be null;
    // each of these cases answers 0.
    if (!cobs || !cobs->uc_Count || !cobs->ppst_Cobs || !cobs->ppst_Cobs[0]) return 0;
    return cobs->ppst_Cobs[0]->uc_Flags;
}

void AI_EvalFunc_COLSetFactor_C(float) {}

namespace
{
// Ties script function numbers to handlers. The functions that take no object use AI_Handler, the
// others AI_ObjHandler, so the choice must follow the function's first parameter.
const AI_tdst_FunctionRow kColzonesRows[] = {
    AI_ROW(0x2b0a, COLSetFactor, AI_Handler<AI_EvalFunc_COLSetFactor_C>),
    AI_ROW(0x2b0d, COLChangeFilterMask, AI_ObjHandler<AI_EvalFunc_COLChangeFilterMask_C>),
    AI_ROW(0x2b11, COLGetZoneSetByte, AI_ObjHandler<AI_EvalFunc_COLGetZoneSetByte>),
    AI_ROW(0x2b12, COLSetZoneSetByte, AI_ObjHandler<AI_EvalFunc_COLSetZoneSetByte>),
    AI_ROW(0x2b26, COLGetFilterMask, AI_ObjHandler<AI_EvalFunc_COLGetFilterMask_C>),
    AI_ROW(0x2b27, COLSetFilterMask, AI_ObjHandler<AI_EvalFunc_COLSetFilterMask_C>),
    AI_ROW(0x2b6b, COLSetZonesOffset, AI_ObjHandler<AI_EvalFunc_COLSetZonesOffset_C>),
    AI_ROW(0x2b80, COLResetPass, AI_Handler<AI_EvalFunc_COLResetPass>),
    AI_ROW(0x2b8e, COLSetZoneCenter, AI_ObjHandler<AI_EvalFunc_COLSetZoneCenter_C>),
    AI_ROW(0x2b8f, COLSetZoneSize, AI_ObjHandler<AI_EvalFunc_COLSetZoneSize_C>),
    AI_ROW(0x2b90, COLGetZoneTag, AI_ObjHandler<AI_EvalFunc_COLGetZoneTag_C>),
    AI_ROW(0x2b91, COLGetZoneSize, AI_ObjHandler<AI_EvalFunc_COLGetZoneSize_C>),
    AI_ROW(0x2b92, COLGetZoneShape, AI_ObjHandler<AI_EvalFunc_COLGetZoneShape>),
    AI_ROW(0x2b93, COLGetZoneMax, AI_ObjHandler<AI_EvalFunc_COLGetZoneMax_C>),
    AI_ROW(0x2b94, COLGetZoneMin, AI_ObjHandler<AI_EvalFunc_COLGetZoneMin_C>),
    AI_ROW(0x2b95, COLGetZoneCenter, AI_ObjHandler<AI_EvalFunc_COLGetZoneCenter_C>),
    AI_ROW(0x2b96, COLSetZoneFlag, AI_ObjHandler<AI_EvalFunc_COLSetZoneFlag>),
    AI_ROW(0x2b97, COLClearZoneFlag, AI_ObjHandler<AI_EvalFunc_COLClearZoneFlag>),
    AI_ROW(0x2b98, COLZoneExists, AI_ObjHandler<AI_EvalFunc_COLZoneExists_C>),
    AI_ROW(0x2baf, COLSetZoneTag, AI_ObjHandler<AI_EvalFunc_COLSetZoneTag_C>),
    AI_ROW(0x2bb6, COLGetFirstCobByte, AI_ObjHandler<AI_EvalFunc_COLGetFirstCobByte_C>),
    AI_ROW(0x2c24, COLChangeActiveZones, AI_ObjHandler<AI_EvalFunc_COLChangeActiveZones_C>),
    AI_ROW(0x2c25, COLGetActiveZones, AI_ObjHandler<AI_EvalFunc_COLGetActiveZones_C>),
    AI_ROW(0x2c26, COLChangeActiveCobs, AI_ObjHandler<AI_EvalFunc_COLChangeActiveCobs_C>),
    AI_ROW(0x2c27, COLGetActiveCobs, AI_ObjHandler<AI_EvalFunc_COLGetActiveCobs_C>),
    AI_ROW(0x2c28, COLSetZoneSetBytes, AI_ObjHandler<AI_EvalFunc_COLSetZoneSetBytes>),
    AI_ROW(0x2c29, COLSetZoneSetSwitch, AI_ObjHandler<AI_EvalFunc_COLSetZoneSetSwitch>),
};
}  // namespace

// extern gives the const table external linkage, so other source files can name it; the row count
// follows from the array.
extern const AI_tdst_FunctionTable AI_gst_ColZoneFunctions{"AIFcolzones.cpp", kColzonesRows, sizeof kColzonesRows / sizeof kColzonesRows[0]};
