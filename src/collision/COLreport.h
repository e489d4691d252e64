#pragma once
// The world's collision report table: one record per contact found in the
// current frame between a moving object (A) and the geometry of another (B).
// The contact tests append reports through the collision context; the
// resolution pass filters them and applies their pushes; scripts and the
// engine then ask the table questions through the queries below until the
// next frame's pass starts over at index 0.
//
// Query masks: with REQUIRED = mask & 0x3FF9C7FF and EXCLUDED = 0x80063800 &
// ~mask, a report with flags F matches when F holds every REQUIRED bit and no
// EXCLUDED bit; so refused, no-push, filtered and superseded reports are left
// out unless asked for, and asking never requires them. A mask with the top
// bit set is a report handle (index | 0x80000000) that selects that report
// directly; a handle whose index is not below the report count selects
// nothing. The mask 0xFFFF makes the material getters answer the last ray
// hit's material.

#include <cstdint>

#include "collision/COLstruct.h"

struct COL_tdst_Context;
struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

// Report flags.
constexpr uint32_t COL_Cul_ReportFace = 0x1;
constexpr uint32_t COL_Cul_ReportEdge0 = 0x2;
constexpr uint32_t COL_Cul_ReportEdge1 = 0x4;
constexpr uint32_t COL_Cul_ReportEdge2 = 0x8;
constexpr uint32_t COL_Cul_ReportTriangle = 0xF;
constexpr uint32_t COL_Cul_ReportSwept = 0x10;
constexpr uint32_t COL_Cul_ReportStatic = 0x20;
constexpr uint32_t COL_Cul_ReportFloor = 0x40;
constexpr uint32_t COL_Cul_ReportWall = 0x80;
constexpr uint32_t COL_Cul_ReportSphere = 0x100;
constexpr uint32_t COL_Cul_ReportBox = 0x200;
constexpr uint32_t COL_Cul_ReportCylinder = 0x400;
constexpr uint32_t COL_Cul_ReportSuperseded = 0x1000;
constexpr uint32_t COL_Cul_ReportFiltered = 0x2000;
constexpr uint32_t COL_Cul_ReportNoPush = 0x40000;
constexpr uint32_t COL_Cul_ReportCeiling = 0x100000;
constexpr uint32_t COL_Cul_ReportProbe = 0x400000;
constexpr uint32_t COL_Cul_ReportRefused = 0x80000000;
constexpr uint32_t COL_Cul_ReportHandle = 0x80000000;

/// The strict mask rule.
bool COL_Report_MatchMask(uint32_t flags, uint32_t mask);
/// The loose rule of the list queries: no excluded bit, and at least one
/// required bit when any is required.
bool COL_Report_MatchMaskLoose(uint32_t flags, uint32_t mask);
/// The report a handle selects, or null (not a handle, index not below the
/// count, no table).
COL_tdst_Report* COL_Report_FromHandle(WOR_tdst_World* world, uint32_t handle);

/// Appends a report built from the context (world, A, B, current collision
/// object and element, A's zone set, the iteration's first report index).
/// Dropped when the table holds 1000. Marks it filtered (0x2000) when its
/// material's filter bits meet A's zone-set filter mask; a static wall
/// (0x20 | 0x80) supersedes, or is superseded by, the first earlier static
/// wall of A with the same material and a normal within dot 0.98.
void COL_Report_Add(const MATH_tdst_Vector* point, const MATH_tdst_Vector* normal, const MATH_tdst_Vector* push,
                    uint32_t value, uint32_t flags, int32_t triangle, int32_t element, COL_tdst_Context* context);

/// With mask bit 0x10000: state bit 0x2 of the object's zone set; else true
/// when a report of the object matches.
bool COL_Report_ObjectHas(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
/// The normal of the first match, negated when the object is B (a handle: as
/// stored); zero when none. True when found.
bool COL_Report_GetNormal(OBJ_tdst_GameObject* object, WOR_tdst_World* world, MATH_tdst_Vector* out, uint32_t mask);
/// The normalised sum of the matches' stored normals; a zero sum gives
/// COL_Report_GetNormal with the mask's required bits. True when any matched.
bool COL_Report_GetAverageNormal(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask,
                                 MATH_tdst_Vector* out);
/// The mean contact point of the matches. True when any matched.
bool COL_Report_GetAveragePoint(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask,
                                MATH_tdst_Vector* out);
/// The normal (negated for B) of the first match whose |normal . direction|
/// exceeds the tolerance. True when found.
bool COL_Report_FindNormal(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask,
                           const MATH_tdst_Vector* direction, float tolerance, MATH_tdst_Vector* out);
/// The contact point of the first match whose point is not zero; null when none.
MATH_tdst_Vector* COL_Report_GetPoint(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
/// The other party of the first match that has one (a handle: B, or A when
/// the object is B).
OBJ_tdst_GameObject* COL_Report_GetOtherObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
/// The other party of the first report of the object holding every bit of
/// mask; failing that of the last one holding every bit of second. Reports
/// flagged 0x80040000 (and 0x3000 unless mask holds 0x2000) are skipped.
OBJ_tdst_GameObject* COL_Report_FindOther(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask,
                                          uint32_t second);
/// The same query under the name the graphics library uses: the other party
/// of the object holding the preferred zone bits, else the fallback bits.
OBJ_tdst_GameObject* COL_FindZoneObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t preferred,
                                        uint32_t fallback);
uint32_t COL_Report_GetMaterialFlags(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
float COL_Report_GetMaterialValue1(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
float COL_Report_GetMaterialValue2(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
uint8_t COL_Report_GetMaterialValue(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
uint8_t COL_Report_GetMaterialType(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
int32_t COL_Report_GetMaterialId(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
/// Handle of the first match whose material flags meet any of bits; -1 when none.
int32_t COL_Report_FindByMaterialFlags(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask,
                                       uint32_t bits);
/// Handle of the first match whose material id is id; -1 when none.
int32_t COL_Report_FindByMaterialId(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask, uint32_t id);
/// The point of the first report of the object not flagged 0xF0000 whose
/// material flags meet any of bits (index: its report index); zero and -1
/// when none.
MATH_tdst_Vector COL_Report_FindMaterialPoint(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t bits,
                                              int32_t* index);
/// B of the object's wall report (as A, 0x80, none of 0x80053800, B set)
/// whose normal has the smallest dot product with the direction, provided it
/// is below 0.001 - tolerance (below 0 for a zero tolerance); null when none.
OBJ_tdst_GameObject* COL_Report_FindNearestWall(OBJ_tdst_GameObject* object, WOR_tdst_World* world,
                                                const MATH_tdst_Vector* direction, float tolerance, int32_t* index);
/// The same with the excluded set 0x80072000 (superseded walls take part).
OBJ_tdst_GameObject* COL_Report_FindMostOpposed(OBJ_tdst_GameObject* object, WOR_tdst_World* world,
                                                const MATH_tdst_Vector* direction, float tolerance, int32_t* index);
/// The distinct other parties of the object's matches (loose rule), at most
/// capacity; answers their number.
uint32_t COL_Report_CollectOthers(WOR_tdst_World* world, OBJ_tdst_GameObject* object, uint32_t mask,
                                  OBJ_tdst_GameObject** out, uint32_t capacity);
/// The contact points of the object's matches (loose rule), at most capacity.
uint32_t COL_Report_CollectPoints(WOR_tdst_World* world, OBJ_tdst_GameObject* object, MATH_tdst_Vector* out,
                                  uint32_t capacity, uint32_t mask);
/// The stored normals of the object's matches, each differing from those
/// already collected by more than 0.001 in some component; at most capacity
/// are written (out may be null), all are counted.
uint32_t COL_Report_CollectDistinctNormals(OBJ_tdst_GameObject* object, WOR_tdst_World* world,
                                           MATH_tdst_Vector* out, uint32_t capacity, uint32_t mask);
uint32_t COL_Report_CountDistinctNormals(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
/// A of each report whose B is the object, holding every required bit and,
/// for a non-zero direction, whose normal has a positive dot product with it;
/// at most capacity. 0 when the object has no collision set (identity 0x100).
uint32_t COL_Report_CollectTouching(OBJ_tdst_GameObject* object, WOR_tdst_World* world, OBJ_tdst_GameObject** out,
                                    uint32_t capacity, const MATH_tdst_Vector* direction, uint32_t required);

/// Removes every report naming the object (identity 0x100 or 0x200) as A or
/// B, filling each hole with the last report.
void COL_Report_RemoveObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world);
