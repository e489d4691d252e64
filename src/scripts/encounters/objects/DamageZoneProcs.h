#pragma once
// The damage zone (model IO_DamageZone): a hazard that hurts the actors
// touching it while it is on. It asks the Actor_Manager to test its actors
// against the zone's volume and to send each touching one the hit message
// built here, then waits its period before it can hit again. Switched by
// 110/111 and 2/206/207, or by two messages of the designer's choice; the
// on state is stored through the owner key.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

/// Row 780, slot 0.
int IO_DamageZone_MessageTrack();
/// Row 781, slot 2 while on.
int IO_DamageZone_ActiveTrack();
/// Row 782.
int IO_DamageZone_Init();
/// Row 783.
int IO_DamageZone_Start();
/// Row 784.
int IO_DamageZone_Save();

/// The 52-byte hit message for the actor: id 1 from the zone, value 1 the
/// hit value, value 3 the descriptor of the zone's kind, value 4 its value,
/// vector 1 the zone's place (kind 2: the centre of the cell under the actor).
void IO_DamageZone_fnv_BuildHitMessage(OBJ_tdst_GameObject* zone, AI_tdst_Message* out, OBJ_tdst_GameObject* actor);
void IO_DamageZone_fnv_RestoreState(OBJ_tdst_GameObject* zone);
void IO_DamageZone_fnv_SaveState(OBJ_tdst_GameObject* zone);

/// The Actor_Manager's name for the hit message it sends touching actors.
inline constexpr auto& IO_Trap_fnv_MakeHurtMessage = IO_DamageZone_fnv_BuildHitMessage;
