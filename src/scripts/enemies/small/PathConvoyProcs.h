#pragma once
// The path convoy (PathConvoy): an object that travels a link set from its
// root along the first link of every node, at a speed that alternates
// between two randomly drawn regimes, with up to five carried objects that
// move with it, stops of 5 s at flagged links, and the hero's screen effect
// raised while it is near him.

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
int PathConvoy_Init();           ///< 0x010000a1
int PathConvoy_Place();          ///< 0x010000a2
int PathConvoy_Trk_Messages();   ///< 0x010000a3
int PathConvoy_Trk_Travel();     ///< 0x010000a4
int PathConvoy_Launch();         ///< 0x320029c1
int PathConvoy_CleanUp();        ///< 0x32002ee0

// ---------------------------------------------------------------- procedures
/// Duplicates the missing carried objects from their templates.
void PathConvoy_fnv_CreateCarried(OBJ_tdst_GameObject* convoy);
/// Raises the hero's screen effect by the convoy's distance to him: fully
/// within 3, nothing beyond 10.
void PathConvoy_fnv_UpdateHeroEffect(OBJ_tdst_GameObject* convoy);
