#pragma once
// The other names under which the hero, camera, enemy, encounter and game
// flow scripts call the companion's procedures: one body, several names.
// Keys bind functions; these names are for the code that calls them.

#include "scripts/companion/TalweProcs.h"

inline constexpr auto& Talwe_fn_vProjectPointOnPlane = Talwe_fnv_IntersectLinePlane;
inline constexpr auto& Talwe_fn_ProjectPointOnPlaneAlong = Talwe_fnv_IntersectLinePlane;
inline constexpr auto& Talwe_fnb_IsHeroInSight = Talwe_fnb_HeroCanSeeMe;
inline constexpr auto& Talwe_fnv_MakeRoomForHero = Talwe_fnv_TrySideStep;
inline constexpr auto& Talwe_fnv_ForgetTarget = Talwe_fnv_ClearObjectRefs;
inline constexpr auto& Talwe_fnb_IsInAttackAction = Talwe_fnb_IsHurtAction;
inline constexpr auto& Talwe_fno_GetHandBone = Talwe_fno_GetHead;
inline constexpr auto& Talwe_fnv_SetHeldObject = Talwe_fnv_SetFace;
inline constexpr auto& Talwe_fnv_ShowHeldObject = Talwe_fnv_Talk;
inline constexpr auto& Talwe_fnv_UpdateNearHero = Talwe_fnv_UpdateCallOut;
inline constexpr auto& Talwe_fnv_SetLifeDrain = Talwe_fnv_SetContinuousDamage;
inline constexpr auto& Talwe_fnv_ShowBoneObjects = Talwe_fnv_ShowGroupObjects;
inline constexpr auto& Talwe_fnb_IsPresent = Talwe_fnb_IsHurtOrFighting;
