#pragma once
// C implementations of the modifier functions compiled scripts call. Each
// reaches one modifier type on a given object (the function object, the
// argument, its initial or current father, or the object with its skeleton
// group) and does nothing, answering 0, 0.0 or no object, when that object
// has no such modifier.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct MDF_tdst_Rope;

/// The data of the object's first rope (type 20), null without one.
MDF_tdst_Rope* MDF_FindRopeData(OBJ_tdst_GameObject* object);

/// Trails (type 9) of the object and of its skeleton group: on clears the
/// disabled bit, off sets it. Key -1 reaches every trail; another key the
/// trails whose fourth data word (the word trail files leave unused, 0)
/// equals it.
void AI_EvalFunc_MDF9Enable_C(OBJ_tdst_GameObject* object, int32_t key, int32_t on);
/// Every matching trail: the width of each point whose bone number is the
/// entry key (every point for -1) := value.
void AI_EvalFunc_MDF9SetValue_C(OBJ_tdst_GameObject* object, int32_t key, int32_t entryKey, float value);
/// The stored value of the first matching trail in walk order; -1 when none.
int32_t AI_EvalFunc_MDF9GetInfo_C(OBJ_tdst_GameObject* object, int32_t key);
/// Segment length x node count of the rope of the object's initial father,
/// else of the object's own rope; 0 without either.
float AI_EvalFunc_MDF20GetLength_C(OBJ_tdst_GameObject* object);
/// Type 25: the object is put at the position and the chain ending at it
/// solved; without a chain only the object moves.
void AI_EvalFunc_MDF25MoveAndSolve_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position);
/// Type 25: where the animation last put the chain's end (saved pose); the
/// zero vector without a chain.
MATH_tdst_Vector AI_EvalFunc_MDF25GetSavedEndPos_C(OBJ_tdst_GameObject* object);
/// Type 11: the object reference of every sprite scatter of the object := other.
void AI_EvalFunc_MDF11SetObject_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
/// Type 23: parameter n of the strands modifier of the id.
void AI_EvalFunc_MDF23SetParam_C(OBJ_tdst_GameObject* object, int32_t id, int32_t n, float value);
/// Type 23: colour parameter n (0 to 2; others change nothing) of the strands modifier of the id.
void AI_EvalFunc_MDF23SetColor_C(OBJ_tdst_GameObject* object, int32_t id, int32_t n, int32_t value);
/// Type 28 (the spread effect) of the key, else the object's last type-28
/// modifier: parameter n, the mask index (the effect's mode), flag 0..2,
/// a request, the reference object and the emission frame. A guard other
/// than 0, a negative index or request does nothing.
void AI_EvalFunc_MDF28SetParam_C(OBJ_tdst_GameObject* object, int32_t key, int32_t n, float value);
float AI_EvalFunc_MDF28GetParam_C(OBJ_tdst_GameObject* object, int32_t key, int32_t n);
void AI_EvalFunc_MDF28SetInt_C(OBJ_tdst_GameObject* object, int32_t key, int32_t guard, int32_t value);
void AI_EvalFunc_MDF28SetFlag_C(OBJ_tdst_GameObject* object, int32_t key, int32_t n, int32_t value);
void AI_EvalFunc_MDF28Request_C(OBJ_tdst_GameObject* object, int32_t key, int32_t request);
void AI_EvalFunc_MDF28SetObject_C(OBJ_tdst_GameObject* object, int32_t key, int32_t guard,
                                  OBJ_tdst_GameObject* reference);
void AI_EvalFunc_MDF28SetMatrix_C(OBJ_tdst_GameObject* object, int32_t key, int32_t guard, const MATH_tdst_Vector* t,
                                  const MATH_tdst_Vector* i, const MATH_tdst_Vector* j, const MATH_tdst_Vector* k);
/// Type 31 (instance copies): the record count, record n's matrix (the
/// translation and the three axes), its source object index (0..4; a
/// negative one is refused) and its enabled flag, and source object n
/// (0..4). A record past the count or below 0 is left alone and reads 0.
void AI_EvalFunc_MDF31SetCount_C(OBJ_tdst_GameObject* object, int32_t count);
void AI_EvalFunc_MDF31SetMatrix_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* t,
                                  const MATH_tdst_Vector* i, const MATH_tdst_Vector* j, const MATH_tdst_Vector* k);
void AI_EvalFunc_MDF31SetObjectIndex_C(OBJ_tdst_GameObject* object, int32_t n, int32_t index);
int32_t AI_EvalFunc_MDF31GetObjectIndex_C(OBJ_tdst_GameObject* object, int32_t n);
void AI_EvalFunc_MDF31SetEnabled_C(OBJ_tdst_GameObject* object, int32_t n, int32_t value);
OBJ_tdst_GameObject* AI_EvalFunc_MDF31GetObject_C(OBJ_tdst_GameObject* object, int32_t n);
/// Type 18: the object the particle cloth last reported in contact; null
/// when the object lacks identity flag 0x2000 or has no cloth.
OBJ_tdst_GameObject* AI_EvalFunc_MDFType18GetContact_C(OBJ_tdst_GameObject* object);
/// Type 18: the cloth's mean motion (MDF_Type18_GetMeanMotion); 0 without one.
float AI_EvalFunc_MDFType18GetMeanMotion_C(OBJ_tdst_GameObject* object);
/// Type 18: with identity flag 0x2000 and extended data, the two vectors
/// become the first cloth's force range; otherwise nothing.
void AI_EvalFunc_MDF18SetForces_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* low,
                                  const MATH_tdst_Vector* high);
/// Type 18: with identity flag 0x2000 and extended data, every cloth of
/// the object is reset (its reinit operation); otherwise nothing.
void AI_EvalFunc_MDF18Reset_C(OBJ_tdst_GameObject* object);
