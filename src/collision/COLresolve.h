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
/// The camera object of the world's current view, or null.
OBJ_tdst_GameObject* COL_World_CameraObject(WOR_tdst_World* world);
