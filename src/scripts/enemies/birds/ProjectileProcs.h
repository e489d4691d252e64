#pragma once
// The projectile model (Projectile): its registered functions and the
// procedures the launchers and the encounter managers call. A projectile
// is launched by its messages (a target, then one of the launches 500 to
// 502), flies straight, on a ballistic jump or along a quadratic arc,
// hurts the first actor it touches (never its thrower), sticks or shatters,
// and, thrown by a soldier or the companion, is destroyed 15 s after its
// impact; the others wait in their launcher's pool for a recycle.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
int Projectile_Init();         ///< 0x32000f90
int Projectile_Start();        ///< 0x32000f91
int Projectile_Detach();       ///< 0x32000f92: event 6
int Projectile_Trk_Launch();   ///< 0x32000f93
int Projectile_Trk_Messages(); ///< 0x32000f94
int Projectile_Trk_Flight();   ///< 0x32000f95
int Projectile_Trk_Stuck();    ///< 0x32000f96
int Projectile_Trk_Shatter();  ///< 0x32000f97
int Projectile_Trk_Destroy();  ///< 0x32001fb7
int Projectile_Trk_Visible();  ///< 0x3200347a

// ---------------------------------------------------------------- procedures
void Projectile_fnv_ShowMesh(OBJ_tdst_GameObject* projectile, int32_t on);
void Projectile_fnv_SetTrails(OBJ_tdst_GameObject* projectile, int32_t on);
/// The quadratic Bezier point of P0, P1, P2 at t.
void Projectile_fnv_GetArcPoint(OBJ_tdst_GameObject* projectile, MATH_tdst_Vector* out, const MATH_tdst_Vector* p0,
                                const MATH_tdst_Vector* p1, const MATH_tdst_Vector* p2, float t);
/// True while it has not hit anything since its last recycle.
void Projectile_fnb_IsUnspent(OBJ_tdst_GameObject* projectile, int32_t* out);
/// The sender of its launch message (null for none).
void Projectile_fno_GetThrower(OBJ_tdst_GameObject* projectile, OBJ_tdst_GameObject** out);
/// Back in the pool: unspent, hidden, zones off, slot 2 empty.
void Projectile_fnv_Recycle(OBJ_tdst_GameObject* projectile);
