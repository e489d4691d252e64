#pragma once
// C implementations of the AI line-event functions over the current world's
// two line-event lists (n: 0 or 1). Another list number, an entry index not
// below the list's count or an element of another kind answers the neutral
// value (0, -1, null or the zero vector); editors then do nothing.

#include <cstdint>

#include "ai/functions/AIFobjectarray.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Queries placed by the object; 1 when at least one element was listed.
int32_t AI_EvalFunc_COLFindLineEventsSphere_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* centre,
                                              float radius);
int32_t AI_EvalFunc_COLFindLineEventsSphereLocal_C(OBJ_tdst_GameObject* object, int32_t n,
                                                   const MATH_tdst_Vector* centre, float radius);
int32_t AI_EvalFunc_COLFindLineEventsBox_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* a,
                                           const MATH_tdst_Vector* b);
int32_t AI_EvalFunc_COLFindLineEventsWorldBox_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* a,
                                                const MATH_tdst_Vector* b);
int32_t AI_EvalFunc_COLFindLineEventsRect_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* point,
                                            float a, float b);
int32_t AI_EvalFunc_COLFindLineEventsQuad_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* centre,
                                            const MATH_tdst_Vector* axisA, const MATH_tdst_Vector* axisB);

int32_t AI_EvalFunc_COLGetLineEventCount_C(int32_t n);
int32_t AI_EvalFunc_COLGetLineEventKind_C(int32_t n, int32_t i);
int32_t AI_EvalFunc_COLGetLineEventFlags_C(int32_t n, int32_t i);
OBJ_tdst_GameObject* AI_EvalFunc_COLGetLineEventObject_C(int32_t n, int32_t i);
/// End point `end` in world coordinates (the other one for a reversed entry).
MATH_tdst_Vector AI_EvalFunc_COLGetLineEventEnd_C(int32_t n, int32_t i, int32_t end);
/// The element's third vector in world orientation.
MATH_tdst_Vector AI_EvalFunc_COLGetLineEventPoint_C(int32_t n, int32_t i);
float AI_EvalFunc_COLGetLineEventSize_C(int32_t n, int32_t i);
int32_t AI_EvalFunc_COLGetLineEventValue_C(int32_t n, int32_t i);
MATH_tdst_Vector AI_EvalFunc_COLGetLineEventQueryPoint_C(int32_t n, int32_t i);
MATH_tdst_Vector AI_EvalFunc_COLGetLineEventClosestPoint_C(int32_t n, int32_t i, const MATH_tdst_Vector* position);
int32_t AI_EvalFunc_COLFindNearestLineEvent_C(int32_t n, const MATH_tdst_Vector* position, int32_t kind,
                                              int32_t flags);
void AI_EvalFunc_COLOrientLineEvent_C(int32_t n, int32_t i, const MATH_tdst_Vector* direction);
void AI_EvalFunc_COLChainLineEvents_C(int32_t n, int32_t i, int32_t j);
/// The first entry joined to entry i at the side (0: its end, 1: its
/// start), oriented to flow on; -1 when none.
int32_t AI_EvalFunc_COLFindNextLineEvent_C(int32_t n, int32_t i, int32_t kind, int32_t flags, int32_t side);
int32_t AI_EvalFunc_COLFindBestNextLineEvent_C(int32_t n, int32_t i, int32_t kind, int32_t flags,
                                               const MATH_tdst_Vector* direction, int32_t side);
/// The points where the elements meet the sphere and their entry indices,
/// at most capacity (and the arrays' room); answers the number written.
int32_t AI_EvalFunc_COLIntersectLineEvents_C(int32_t n, const MATH_tdst_Vector* centre, float radius, int32_t kind,
                                             int32_t flags, const AI_tdst_IntArray* entries,
                                             const AI_tdst_VectorArray* points, int32_t capacity);
int32_t AI_EvalFunc_COLIntersectLineEventsLocal_C(int32_t n, const MATH_tdst_Vector* centre, float radius,
                                                  int32_t kind, int32_t flags, const AI_tdst_IntArray* entries,
                                                  const AI_tdst_VectorArray* points, int32_t capacity);
