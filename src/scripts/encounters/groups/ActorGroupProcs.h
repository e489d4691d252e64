#pragma once
// An encounter group (model Actor_Group): registered functions (run as the
// current object) and the procedures other scripts call (each makes the
// group the current object for its duration).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

int Actor_Group_trk_Boot();
/// The body content names under several rows: the group receives messages.
int Actor_Group_trk_ReceiveMessages();
int Actor_Group_trk_Engaged();
int Actor_Group_trk_Idle();
int Actor_Group_trk_Messages();
int Actor_Group_trk_OnRemove();

/// A member notice (2/526 from a spawner); out = 1 for one, else 0.
void Actor_Group_fnb_HandleNotice(OBJ_tdst_GameObject* group, int32_t* out, const AI_tdst_Message* message);
/// Tells every member below the capacity whether it is recruited (up to the
/// quota); out = the number recruited.
void Actor_Group_fni_Recruit(OBJ_tdst_GameObject* group, int32_t* out);
/// Every member is released (2/550 with 3.0); the recruited list empties.
void Actor_Group_fnv_ReleaseAll(OBJ_tdst_GameObject* group);
/// 1 when the group is enabled and the hero stands in one of its zones.
int32_t Actor_Group_fnb_IsHeroInZone(OBJ_tdst_GameObject* group);
/// Takes the actor out of every list (out = whether it was in one), tells
/// the spawner, and a member of the soldier model forgets the group and
/// dies with the flag as its rewind grant.
void Actor_Group_fnb_RemoveActor(OBJ_tdst_GameObject* group, int32_t* out, OBJ_tdst_GameObject* actor,
                                 int32_t flag);
void Actor_Group_fnv_ForgetSpawner(OBJ_tdst_GameObject* group);
/// The hero's position + 4 x the wait offset + (0, 0, 2) for the holder of
/// spot 0 (an empty spot 0 is taken); (0, 0, 0) otherwise or without offset.
void Actor_Group_fnv_GetWaitSpot(OBJ_tdst_GameObject* group, MATH_tdst_Vector* out, OBJ_tdst_GameObject* actor);
/// The actor's spot around the hero by his behaviour state; (0, 0, 0) when
/// every spot is another's.
void Actor_Group_fnv_GetWaitSpotAroundHero(OBJ_tdst_GameObject* group, MATH_tdst_Vector* out,
                                           OBJ_tdst_GameObject* actor);
/// Counts to 0; every member, recruited entry and waiting spot removed with flag 0.
void Actor_Group_fnv_Dissolve(OBJ_tdst_GameObject* group);

// ---------------------------------------------------------------- the names the flying attackers use
// A bird's sector is an encounter group (the same model and words): the
// group's tracked actor is the sector's anchor, its wait offset and spots
// the sector's offset and attack slots.

inline constexpr auto& Sector_fnb_RemoveActor = Actor_Group_fnb_RemoveActor;
inline constexpr auto& Sector_fnv_GetApproachPoint = Actor_Group_fnv_GetWaitSpotAroundHero;
inline constexpr auto& Sector_fnv_GetHoverPoint = Actor_Group_fnv_GetWaitSpot;
/// 1 when the group is enabled and its tracked actor meets one of its zones.
inline void Sector_fnb_IsCloseIn(OBJ_tdst_GameObject* sector, int32_t* out)
{
    *out = Actor_Group_fnb_IsHeroInZone(sector);
}
