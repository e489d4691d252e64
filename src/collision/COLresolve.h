#pragma once
// Report resolution of one collision iteration: the iteration's reports are
// filtered (one floor and one wall kept per object, mutual pushes between
// movable objects), their pushes applied, the on-ground and wall flags of
// the dynamics set, objects named for another iteration, and objects left
// against walls nudged towards them so that the contact lasts.

struct COL_tdst_Context;
struct COL_tdst_Report;
struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

void COL_ResolveRound(COL_tdst_Context* context);
void COL_FilterReports(COL_tdst_Context* context);
/// Appends the reversed report that pushes B back; true when appended (never
/// on a full table).
bool COL_Report_AddMutual(COL_tdst_Report* report, COL_tdst_Context* context);
/// Two pushable bodies of this frame's reports whose spheres still overlap
/// after the pass's iterations (one of them held by static geometry took the
/// other's push and was put back) are moved apart: the one that ran into the
/// other goes back along the contact normal. The reports are unchanged.
void COL_SeparatePushablePairs(WOR_tdst_World* world);
/// The camera object of the world's current view, or null.
OBJ_tdst_GameObject* COL_World_CameraObject(WOR_tdst_World* world);
