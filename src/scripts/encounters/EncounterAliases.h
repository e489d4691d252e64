#pragma once
// Names other scripts call the fight manager's procedures by: each is the
// one body it names, answering through a return value where the caller
// expects one.

#include <cstdint>

#include "ai/AIstruct.h"
#include "scripts/encounters/managers/FightManagerNetwork.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/hero/HeroFightManager.h"

/// 1 while the fight is suspended and the point lies less than 15 from the hero.
inline int32_t Fight_Manager_fnb_IsNearSuspendPoint(OBJ_tdst_GameObject* manager, const MATH_tdst_Vector& point)
{
    int32_t out = 0;
    Fight_Manager_fnb_IsSuspendedNear(manager, &out, point);
    return out;
}

/// The hero died: the game flow is asked to end the fight.
inline void Fight_Manager_fnv_MarkHeroDead(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject*)
{
    Fight_Manager_fnv_RequestEnd(manager);
}

/// Whether the target (the hero) may be attacked by teleport, the asking soldier left out.
inline void Fight_Manager_fnb_CanTeleportAttack(OBJ_tdst_GameObject* manager, int32_t* out,
                                                OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* asking)
{
    Fight_Manager_fnb_MayTeleportAttack(manager, out, target, asking);
}

inline void Fight_Manager_fnv_StampTeleport(OBJ_tdst_GameObject* manager)
{
    Fight_Manager_fnv_NoteTeleportAttack(manager);
}

inline void Fight_Manager_fnv_StampTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target)
{
    Fight_Manager_fnv_StampTargetHit(manager, target);
}

inline void Fight_Manager_fnv_NoteAttackStart(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, float seconds)
{
    Fight_Manager_fnv_StartAttack(manager, target, seconds);
}

inline void Fight_Manager_fnv_NoteNearAttack(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target,
                                             const MATH_tdst_Vector& position)
{
    Fight_Manager_fnv_StampEngagement(manager, target, position);
}

inline float Fight_Manager_fnf_GetCrowdValue(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, int32_t code)
{
    float out = 0.0f;
    Fight_Manager_fnf_GetCrowding(manager, &out, target, code);
    return out;
}

inline void Fight_Manager_fni_LayoutCountNear(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target)
{
    Fight_Manager_fni_CountNearOccupants(manager, out, target);
}

inline void Fight_Manager_fni_CountFreeAttackerSlots(OBJ_tdst_GameObject* manager, int32_t* out,
                                                     OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* actor)
{
    Fight_Manager_fni_CountFreeSlots(manager, out, target, actor);
}

inline void Fight_Manager_fnv_ReleaseAttackSlots(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    Fight_Manager_fnv_ReleaseActorSlots(manager, actor);
}

inline void Fight_Manager_fnv_LayoutNotifyOccupants(OBJ_tdst_GameObject* manager, int32_t t,
                                                    const AI_tdst_Message* message)
{
    Fight_Manager_fnv_SendToOccupants(manager, t, message);
}

inline OBJ_tdst_GameObject* Fight_Manager_fno_ChooseTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* first,
                                                          OBJ_tdst_GameObject* second)
{
    OBJ_tdst_GameObject* out = nullptr;
    Fight_Manager_fno_ChooseTarget(manager, &out, first, second);
    return out;
}

/// The enemies' stamp (kind 2) or data word (kind 1); the target is not used.
inline void Fight_Manager_fnv_SetStampOfKind(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject*, int32_t kind,
                                             float value)
{
    Fight_Manager_fnv_SetData(manager, 0, kind, value);
}

/// A soldier's death counts as one event in both counters.
inline void Fight_Manager_fnv_CountKill(OBJ_tdst_GameObject* manager)
{
    Fight_Manager_fnv_CountEvent(manager);
}

/// No attack on the target frees before the seconds have passed.
inline void Fight_Manager_fnv_HoldTargetTimers(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target,
                                               float seconds)
{
    Fight_Manager_fnv_BlockAttacks(manager, target, seconds);
}

/// The attacker's turn counter in the target's layout + 1.
inline void Fight_Manager_fnv_CountAttackerAttack(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                                  OBJ_tdst_GameObject* target)
{
    Fight_Manager_fnv_AddTurn(manager, target, attacker);
}

/// The engage flag, kept when the actor is a layout target.
inline void Fight_Manager_fnv_SetTargetFlag(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor, int32_t value)
{
    int32_t out = 0;
    Fight_Manager_fnv_SetEngageDeclared(manager, &out, actor, value);
}

/// The order message is sent to the actor.
inline void Fight_Manager_fnv_TakeOrder(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                        const AI_tdst_Message* message)
{
    if (!message) return;
    AI_tdst_Message order = *message;
    Fight_Manager_fnv_GiveOrder(manager, actor, &order);
}

/// The number of the ray a slot's probe casts.
inline void Fight_Manager_fni_GetRayNumber(OBJ_tdst_GameObject* manager, int32_t* out, int32_t layout, int32_t slot,
                                           int32_t probe)
{
    Fight_Manager_fni_GetSlotNumber(manager, out, layout, slot, probe);
}

/// The slot marker on the last free grid step from the ring's centre towards it.
inline void Fight_Manager_fnb_PlaceSlotMarker(OBJ_tdst_GameObject* manager, int32_t* out, const MATH_tdst_Vector& centre,
                                              OBJ_tdst_GameObject* marker)
{
    Fight_Manager_fnb_PlaceOnFreeLine(manager, out, centre, marker);
}

/// 1 when the actor (identity flag 32) is of another team than the given one.
inline int32_t Fight_Manager_fnb_IsEnemy(OBJ_tdst_GameObject* manager, int32_t team, OBJ_tdst_GameObject* actor)
{
    int32_t out = 0;
    Fight_Manager_fnb_ActorStatusDiffers(manager, &out, team, actor);
    return out;
}

/// 1 when the actor (identity flag 32) is of another class (team) than the
/// given one: the same question as Fight_Manager_fnb_IsEnemy.
inline constexpr auto& Fight_Manager_fnb_ClassDiffers = Fight_Manager_fnb_IsEnemy;

/// A hurt message handed to the victim's model: its result code, 1 for a
/// plain delivery, 0 for a victim that runs no AI.
inline int32_t Fight_Manager_fni_DispatchHurt(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* victim,
                                              const AI_tdst_Message* message)
{
    if (!message) return 0;
    AI_tdst_Message hurt = *message;
    int32_t out = 0;
    Fight_Manager_fnb_DeliverToActor(manager, &out, victim, &hurt);
    return out;
}

/// The actor's combat state as its model keeps it (the combat move).
inline void Fight_Manager_fni_GetCombatState(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor)
{
    Fight_Manager_fni_GetActorCombatMove(manager, out, actor);
}

inline int32_t Fight_Manager_fni_GetActorGuardState(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    int32_t out = 0;
    Fight_Manager_fni_GetActorGuardState(manager, &out, actor);
    return out;
}

inline OBJ_tdst_GameObject* Fight_Manager_fno_GetProjectileOwner(OBJ_tdst_GameObject* manager,
                                                                 OBJ_tdst_GameObject* object)
{
    OBJ_tdst_GameObject* out = nullptr;
    Fight_Manager_fno_GetProjectileOwner(manager, &out, object);
    return out;
}

inline void NetRoot_fno_GetNextNode(OBJ_tdst_GameObject* root, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* node)
{
    Network_fno_NextNode(root, out, node);
}

inline void NetRoot_fni_GetLinkFlags(OBJ_tdst_GameObject* root, int32_t* out, OBJ_tdst_GameObject* from,
                                     OBJ_tdst_GameObject* to)
{
    Network_fni_GetLinkFlags(root, out, from, to);
}

/// The attackers bunched round the point step away from it.
inline constexpr auto& Fight_Manager_fnv_MakeRoom = Fight_Manager_fnv_SpreadBunchedAttackers;
