// AI collision report functions: existence, normals, points, materials and
// other parties of the current world's reports for the function object.

#include "ai/functions/AIFcolreport.h"

#include <vector>

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "collision/COLcontext.h"
#include "collision/COLreport.h"
#include "engine/WORld/WORworld.h"

namespace
{
// Answer of the vector functions below when there is no world or nothing was found, so a script
// reads zeros and not leftover memory.
constexpr MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

// Read anew at each use, not cached. The functions that ask the reports test it for null first and
// then answer a neutral value of their own: 0, -1, null or the zero vector.
WOR_tdst_World* World()
{
    return WOR_gpst_CurrentWorld;
}

// Turns the out-pointer form into one returning by value, for the function row. v needs no initial
// value because the wrapped function zeroes it before anything else.
MATH_tdst_Vector Normal(OBJ_tdst_GameObject* object, int32_t mask)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_COLGetReportNormal_C(object, mask, &v);
    return v;
}

// Same adapter for the average. It drops the 1 or 0 the wrapped function answers, so the script
// gets the vector alone.
MATH_tdst_Vector AverageNormal(OBJ_tdst_GameObject* object, int32_t mask)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_COLGetReportAverageNormal_C(object, mask, &v);
    return v;
}

MATH_tdst_Vector AI_EvalFunc_COLFindReportPointByMaterial(OBJ_tdst_GameObject* object, int32_t bits,
                                                          const AI_tdst_IntRef* index)
{
    // Preset to -1, so a search that leaves it alone still hands the script -1 and not a plausible
    // index.
    int32_t i = -1;
    // The search has to run before index->Set, since it fills i as well as answering the point.
    const MATH_tdst_Vector p = World() ? COL_Report_FindMaterialPoint(object, World(), uint32_t(bits), &i) : kZero;
    index->Set(World() ? i : -1);
    return p;
}

// Without a world the answer is 0.0, which a script can't tell from a material holding that value.
float AI_EvalFunc_COLGetReportMaterialFloat1(OBJ_tdst_GameObject* object, int32_t mask)
{
    return World() ? COL_Report_GetMaterialValue1(object, World(), uint32_t(mask)) : 0.0f;
}

float AI_EvalFunc_COLGetReportMaterialFloat2(OBJ_tdst_GameObject* object, int32_t mask)
{
    return World() ? COL_Report_GetMaterialValue2(object, World(), uint32_t(mask)) : 0.0f;
}

int32_t AI_EvalFunc_COLGetReportMaterialValue(OBJ_tdst_GameObject* object, int32_t mask)
{
    return World() ? COL_Report_GetMaterialValue(object, World(), uint32_t(mask)) : 0;
}

// Here -1 stands for no world, where the value readers above answer 0.
int32_t AI_EvalFunc_COLReportFindByMaterialId(OBJ_tdst_GameObject* object, int32_t mask, int32_t id)
{
    return World() ? COL_Report_FindByMaterialId(object, World(), uint32_t(mask), uint32_t(id)) : -1;
}

int32_t AI_EvalFunc_COLGetFacingReportOthers(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* direction,
                                             int32_t mask, const AI_tdst_ObjectArray* array)
{
    // A null puc_First ends the call with 0 before the scratch buffer is made.
    if (!World() || !array->puc_First) return 0;
    // Results go to a scratch buffer as long as the script array, and AI_ObjectArray_Fill then
    // moves them over. The same capacity is given to the collector as its limit.
    std::vector<OBJ_tdst_GameObject*> out(array->ul_Capacity);
    const uint32_t n =
        COL_Report_CollectTouching(object, World(), out.data(), array->ul_Capacity, direction, uint32_t(mask));
    AI_ObjectArray_Fill(array, out.data(), n);
    return int32_t(n);
}

int32_t AI_EvalFunc_COLGetReportNormals(OBJ_tdst_GameObject* object, const AI_tdst_VectorArray* array, int32_t mask)
{
    if (!World()) return 0;
    std::vector<MATH_tdst_Vector> out(array->ul_Capacity);
    const uint32_t n =
        COL_Report_CollectDistinctNormals(object, World(), out.data(), array->ul_Capacity, uint32_t(mask));
    AI_VectorArray_Fill(array, out.data(), n);
    // The answer is held to the array's capacity: with room for 4, an n of 6 answers 4 and an n of
    // 3 answers 3.
    return int32_t(n < array->ul_Capacity ? n : array->ul_Capacity);
}

int32_t AI_EvalFunc_COLCountReportNormals(OBJ_tdst_GameObject* object, int32_t mask)
{
    return World() ? int32_t(COL_Report_CountDistinctNormals(object, World(), uint32_t(mask))) : 0;
}

// The tolerance form with a tolerance of 0; its handling of the index and of a missing world
// applies here too.
OBJ_tdst_GameObject* AI_EvalFunc_COLFindReportAgainst(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* direction,
                                                      const AI_tdst_IntRef* index)
{
    return AI_EvalFunc_COLFindReportAgainstTol_C(object, direction, 0.0f, index);
}

// Differs from COLFindReportAgainst in the search it runs: COL_Report_FindMostOpposed in place of
// COL_Report_FindNearestWall, also with tolerance 0.
OBJ_tdst_GameObject* AI_EvalFunc_COLFindReportAgainst2(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* direction,
                                                       const AI_tdst_IntRef* index)
{
    // Without a world the index is still written, as 0. Tell a miss by the null object, not by the
    // index.
    int32_t i = 0;
    OBJ_tdst_GameObject* other = World() ? COL_Report_FindMostOpposed(object, World(), direction, 0.0f, &i) : nullptr;
    index->Set(i);
    return other;
}
}  // namespace

// The context is one global, so the threshold isn't tied to a calling object and stays in force
// until it is written again.
void AI_EvalFunc_COLSetGlobalParam_C(float value)
{
    COL_gst_Context.f_FloorThreshold = value;
}

int32_t AI_EvalFunc_COLReportExists_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    // The cast keeps the bits of an index mask, which is negative as a script integer: report 3 is
    // 0x80000003, arrives as -2147483645 and becomes 0x80000003 again. The && keeps a null world
    // from reaching the report call.
    return World() && COL_Report_ObjectHas(object, World(), uint32_t(mask)) ? 1 : 0;
}

void AI_EvalFunc_COLGetReportNormal_C(OBJ_tdst_GameObject* object, int32_t mask, MATH_tdst_Vector* out)
{
    *out = kZero;
    if (World()) COL_Report_GetNormal(object, World(), out, uint32_t(mask));
}

int32_t AI_EvalFunc_COLGetReportAverageNormal_C(OBJ_tdst_GameObject* object, int32_t mask, MATH_tdst_Vector* out)
{
    *out = kZero;
    // The result is 1 or 0 from the report call; out was zeroed first, so without a world it holds
    // the zero vector.
    return World() && COL_Report_GetAverageNormal(object, World(), uint32_t(mask), out) ? 1 : 0;
}

int32_t AI_EvalFunc_COLFindReportNormal_C(OBJ_tdst_GameObject* object, int32_t mask, const MATH_tdst_Vector* direction,
                                          float tolerance, const AI_tdst_VectorRef* out)
{
    MATH_tdst_Vector n = kZero;
    const bool found = World() && COL_Report_FindNormal(object, World(), uint32_t(mask), direction, tolerance, &n);
    // The script's vector is written on both outcomes. A miss stores zeros whatever the search may
    // have left in n, so an old value never survives the call.
    out->Set(found ? n : kZero);
    return found ? 1 : 0;
}

MATH_tdst_Vector AI_EvalFunc_COLGetReportPoint_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    // The report call answers a pointer, null when it has no point; the vector is copied out
    // before returning. A point at the origin looks the same as none, so ask COLReportExists where
    // that matters.
    const MATH_tdst_Vector* p = World() ? COL_Report_GetPoint(object, World(), uint32_t(mask)) : nullptr;
    return p ? *p : kZero;
}

int32_t AI_EvalFunc_COLGetReportPoints_C(OBJ_tdst_GameObject* object, const AI_tdst_VectorArray* array, int32_t capacity,
                                         int32_t mask)
{
    // The sign is tested before the cast below, which would turn a capacity of -1 into 4294967295.
    if (!World() || capacity <= 0) return 0;
    // The smaller of the script's limit and the array's length: a capacity of 10 on an array of 4
    // gives 4, a capacity of 2 gives 2.
    const uint32_t room = uint32_t(capacity) < array->ul_Capacity ? uint32_t(capacity) : array->ul_Capacity;
    std::vector<MATH_tdst_Vector> out(room);
    // This collector takes the world before the object, the reverse of the single-report readers.
    const uint32_t n = COL_Report_CollectPoints(World(), object, out.data(), room, uint32_t(mask));
    AI_VectorArray_Fill(array, out.data(), n);
    return int32_t(n);
}

int32_t AI_EvalFunc_COLGetReportMaterialFilter_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    return World() ? int32_t(COL_Report_GetMaterialFlags(object, World(), uint32_t(mask))) : 0;
}

int32_t AI_EvalFunc_COLGetReportMaterialType_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    return World() ? COL_Report_GetMaterialType(object, World(), uint32_t(mask)) : 0;
}

// Answers -1 without a world, unlike the type and filter readers, which answer 0; it is the same
// value as for a missing material.
int32_t AI_EvalFunc_COLGetReportMaterialId_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    return World() ? COL_Report_GetMaterialId(object, World(), uint32_t(mask)) : -1;
}

// A found report comes back in index form and can be passed as the mask of another report
// function. That form has the top bit set and so is negative as well: report 0 is -2147483648.
// Compare with -1 to detect a miss; a test for below zero would reject every hit.
int32_t AI_EvalFunc_COLReportFindByMaterial_C(OBJ_tdst_GameObject* object, int32_t mask, int32_t bits)
{
    return World() ? COL_Report_FindByMaterialFlags(object, World(), uint32_t(mask), uint32_t(bits)) : -1;
}

OBJ_tdst_GameObject* AI_EvalFunc_COLGetReportOtherObject_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    return World() ? COL_Report_GetOtherObject(object, World(), uint32_t(mask)) : nullptr;
}

int32_t AI_EvalFunc_COLGetReportOthers_C(OBJ_tdst_GameObject* object, const AI_tdst_ObjectArray* array,
                                         int32_t capacity, int32_t mask)
{
    if (!World() || capacity <= 0) return 0;
    // Same limit as in COLGetReportOthers' point counterpart: the buffer, the collector and the
    // answer all keep to the smaller of the two sizes.
    const uint32_t room = uint32_t(capacity) < array->ul_Capacity ? uint32_t(capacity) : array->ul_Capacity;
    std::vector<OBJ_tdst_GameObject*> out(room);
    const uint32_t n = COL_Report_CollectOthers(World(), object, uint32_t(mask), out.data(), room);
    AI_ObjectArray_Fill(array, out.data(), n);
    return int32_t(n);
}

OBJ_tdst_GameObject* AI_EvalFunc_COLFindReportAgainstTol_C(OBJ_tdst_GameObject* object,
                                                           const MATH_tdst_Vector* direction, float tolerance,
                                                           const AI_tdst_IntRef* index)
{
    int32_t i = 0;
    OBJ_tdst_GameObject* other =
        World() ? COL_Report_FindNearestWall(object, World(), direction, tolerance, &i) : nullptr;
    // Written even when no object was found, so the script's variable changes on each call;
    // without a world it becomes 0.
    index->Set(i);
    return other;
}

namespace
{
// Ties each script function number to its handler. Normal and AverageNormal stand in for the two
// functions that write through a plain vector pointer, while the script reference types are passed
// straight to the functions that take them.
const AI_tdst_FunctionRow kColreportRows[] = {
    AI_ROW(0x2aff, COLReportExists, AI_ObjHandler<AI_EvalFunc_COLReportExists_C>),
    AI_ROW(0x2b00, COLGetReportNormal, AI_ObjHandler<Normal>),
    AI_ROW(0x2b05, COLGetReportOtherObject, AI_ObjHandler<AI_EvalFunc_COLGetReportOtherObject_C>),
    AI_ROW(0x2b06, COLGetReportMaterialFilter, AI_ObjHandler<AI_EvalFunc_COLGetReportMaterialFilter_C>),
    AI_ROW(0x2b07, COLGetReportMaterialFloat1, AI_ObjHandler<AI_EvalFunc_COLGetReportMaterialFloat1>),
    AI_ROW(0x2b08, COLGetReportMaterialFloat2, AI_ObjHandler<AI_EvalFunc_COLGetReportMaterialFloat2>),
    AI_ROW(0x2b09, COLGetReportMaterialValue, AI_ObjHandler<AI_EvalFunc_COLGetReportMaterialValue>),
    AI_ROW(0x2b0e, COLGetFacingReportOthers, AI_ObjHandler<AI_EvalFunc_COLGetFacingReportOthers>),
    AI_ROW(0x2b10, COLFindReportAgainst, AI_ObjHandler<AI_EvalFunc_COLFindReportAgainst>),
    AI_ROW(0x2b15, COLGetReportPoint, AI_ObjHandler<AI_EvalFunc_COLGetReportPoint_C>),
    AI_ROW(0x2b16, COLFindReportPointByMaterial, AI_ObjHandler<AI_EvalFunc_COLFindReportPointByMaterial>),
    AI_ROW(0x2b1d, COLFindReportAgainst2, AI_ObjHandler<AI_EvalFunc_COLFindReportAgainst2>),
    AI_ROW(0x2b1e, COLGetReportMaterialId, AI_ObjHandler<AI_EvalFunc_COLGetReportMaterialId_C>),
    AI_ROW(0x2b20, COLFindReportNormal, AI_ObjHandler<AI_EvalFunc_COLFindReportNormal_C>),
    AI_ROW(0x2b21, COLReportFindByMaterial, AI_ObjHandler<AI_EvalFunc_COLReportFindByMaterial_C>),
    AI_ROW(0x2b22, COLReportFindByMaterialId, AI_ObjHandler<AI_EvalFunc_COLReportFindByMaterialId>),
    AI_ROW(0x2b25, COLGetReportMaterialType, AI_ObjHandler<AI_EvalFunc_COLGetReportMaterialType_C>),
    AI_ROW(0x2b28, COLGetReportOthers, AI_ObjHandler<AI_EvalFunc_COLGetReportOthers_C>),
    AI_ROW(0x2b2b, COLGetReportPoints, AI_ObjHandler<AI_EvalFunc_COLGetReportPoints_C>),
    AI_ROW(0x2b7b, COLGetReportNormals, AI_ObjHandler<AI_EvalFunc_COLGetReportNormals>),
    AI_ROW(0x2b7d, COLFindReportAgainstTol, AI_ObjHandler<AI_EvalFunc_COLFindReportAgainstTol_C>),
    AI_ROW(0x2b7e, COLCountReportNormals, AI_ObjHandler<AI_EvalFunc_COLCountReportNormals>),
    AI_ROW(0x2b7f, COLGetReportAverageNormal, AI_ObjHandler<AverageNormal>),
};
}  // namespace

// extern is needed because a const object at namespace scope is otherwise private to its source
// file. The row count comes from the array's size, so a new row needs no second edit.
extern const AI_tdst_FunctionTable AI_gst_ColReportFunctions{"AIFcolreport.cpp", kColreportRows, sizeof kColreportRows / sizeof kColreportRows[0]};
