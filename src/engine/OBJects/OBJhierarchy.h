#pragma once
// Object matrices, the father hierarchy and the skeleton pose.
//
// An object's place is its global matrix. An attached object (identity
// 0x400000) also keeps a local matrix relative to its current father and gets
// its global matrix back from the father's every frame; the per-frame pass
// computes fathers before children whatever the table order, using pass
// stamps whose meaning flips with the parity of the world's counter, so no
// reset is ever needed. An animated object drives a skeleton: the bones of
// its skeleton group take their matrices from the owner's additional
// matrices, one per bone. A father chain that loops is a broken invariant and
// ends in the fatal report instead of an endless walk.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

// Matrix access.
OBJ_tdst_GameObject* OBJ_GetFather(OBJ_tdst_GameObject* object);
/// The first word of the hierarchy record: the father the object's data names
/// (a skeleton's owner for a bone); null for a link made at run time, or
/// without object, base data or hierarchy record.
OBJ_tdst_GameObject* OBJ_GetSkeletonLink(OBJ_tdst_GameObject* object);
MATH_tdst_Matrix* OBJ_GetInitialMatrix(OBJ_tdst_GameObject* object);
/// Address of the initial matrix's translation (identity 0x10000), else of
/// the global matrix's.
MATH_tdst_Vector* OBJ_GetInitialPositionPtr(OBJ_tdst_GameObject* object);
MATH_tdst_Matrix* OBJ_GetExtraMatrix(OBJ_tdst_GameObject* object);
MATH_tdst_Matrix* OBJ_GetLocalMatrix(OBJ_tdst_GameObject* object);
void OBJ_SetGlobalMatrix(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* m);
void OBJ_CopyGlobalMatrix(OBJ_tdst_GameObject* object, MATH_tdst_Matrix* out);
void OBJ_SetPosition(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v);
void OBJ_SetInitialPosition(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v);
void OBJ_SetInitialMatrix(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* m);
void OBJ_GetSight(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
void OBJ_GetInitialSight(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
void OBJ_GetXAxis(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
void OBJ_GetZAxis(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
void OBJ_SetScale(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* scale);
void OBJ_SetUniformScale(OBJ_tdst_GameObject* object, float scale);
/// Orient the global matrix: sight primary (keeping the present up, or the
/// given one), or up primary (keeping the present sight, or the given one).
/// The translation and scale are kept.
void OBJ_SetSight(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* sight);
void OBJ_SetUp(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* up);
void OBJ_SetSightAndUp(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up);
void OBJ_SetUpAndSight(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* up, const MATH_tdst_Vector* sight);

// Hierarchy.
/// Ends in the fatal report when following the current fathers (or the
/// initial fathers) from object comes back to an object already passed.
void OBJ_CheckFatherChain(OBJ_tdst_GameObject* object, bool initialFathers);
void OBJ_ComputeGlobalMatrix(OBJ_tdst_GameObject* object);
void OBJ_ComputeGlobalMatrixRecursive(OBJ_tdst_GameObject* object);
/// Product of the local matrices up the chain (then the top's global matrix
/// with withTop); 0 when the object is not attached to a father.
int OBJ_ComputeFatherGlobalMatrix(OBJ_tdst_GameObject* object, MATH_tdst_Matrix* out, bool withTop);
void OBJ_ComputeLocalMatrix(OBJ_tdst_GameObject* object);
void OBJ_RestoreInitialMatrix(OBJ_tdst_GameObject* object);
OBJ_tdst_GameObject* OBJ_GetRootFather(OBJ_tdst_GameObject* object);
void OBJ_World_ComputeHierarchy(WOR_tdst_World* world);
void OBJ_World_ComputeAllGlobalMatrices(WOR_tdst_World* world);
void OBJ_RebaseOnNewFather(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* newFather);
void OBJ_RebaseOnDetach(OBJ_tdst_GameObject* object);

// Pass stamps (bit 0x20, 0x40 or 0x80 of uc_PassStamps).
bool OBJ_IsPassStamped(const OBJ_tdst_GameObject* object, uint32_t counter, uint8_t bit);
void OBJ_SetPassStamp(OBJ_tdst_GameObject* object, uint32_t counter, uint8_t bit);
void OBJ_ClearPassStamp(OBJ_tdst_GameObject* object, uint32_t counter, uint8_t bit);
/// What the stamp's bit of uc_PassStamps holds once an object is stamped for
/// counter (for passes that test their stamps inline).
constexpr uint8_t OBJ_PassStampMark(uint32_t counter, uint8_t bit)
{
    return (counter & 1) ? uint8_t(0) : bit;
}
constexpr uint8_t OBJ_Cuc_StampDynamics = 0x40;
constexpr uint8_t OBJ_Cuc_StampHierarchy = 0x80;

// Skeleton.
OBJ_tdst_GameObject* OBJ_GetBoneObject(OBJ_tdst_GameObject* object, int32_t index);
/// Index in the object's bone group of the bone whose number is n (the look
/// bones are numbers 0 and 1), as the current bone map's number table gives
/// it; 255 when absent (also without a bone map).
int32_t OBJ_GetBoneIndex(OBJ_tdst_GameObject* object, int32_t n);
void OBJ_ComputeBoneMatrix(OBJ_tdst_GameObject* bone, OBJ_tdst_GameObject* owner, MATH_tdst_Matrix* slot, bool apply);
/// Sets the mode of a bone of the object's skeleton: -1 changes nothing; -2
/// shows the bone again and stores as its mode the first member of the bone's
/// group that shows the same graphic object (-2 stays when none does); -3
/// hides the bone, which stays linked; m >= 0 gives the bone the look of
/// member m of its group (visual, references into the owner's additional
/// matrices, modifiers). By number, the bone is OBJ_GetBoneObject (n) and the
/// mode is stored in the default and current bone maps at OBJ_GetBoneIndex
/// (n); by index, the bone is entry n of the bone group and the mode goes into
/// the current bone map only.
void OBJ_SetBoneMode(OBJ_tdst_GameObject* object, int32_t n, int32_t mode, bool byNumber);
/// Bit 0x01 of the animation's bone-visual flags: set when a bone of the
/// skeleton shows a geometry or level-of-detail object whose draw mask lacks 0x40.
void OBJ_RefreshSkeletonFlag(OBJ_tdst_GameObject* object);
/// Bits of the animation's first flag byte: the players' pose is on the bones
/// (cleared by an event pass that leaves the bones' keys out), posed this frame.
constexpr uint8_t OBJ_Cuc_AnimApplied = 0x01, OBJ_Cuc_AnimPosed = 0x02;
/// Poses the skeleton: the main player played where it stands unless its pose
/// is on the bones, the secondary action over it, the IK chains' poses saved
/// and AI event 3 sent unless the skip byte is set (which is cleared), then
/// each bone's engine- and display-pass modifiers and its matrix.
void OBJ_ComputeSkeletonPose(OBJ_tdst_GameObject* object);
/// Plays the secondary action where it stands over the pose, while it plays.
void OBJ_ApplySecondaryPlayers(OBJ_tdst_GameObject* object);
void OBJ_PoseFatherChain(OBJ_tdst_GameObject* object);
void OBJ_World_PosePass(WOR_tdst_World* world);
