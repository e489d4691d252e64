#pragma once
// The names the fight manager's wave attack calls the soldier by: each is
// the one body it names. A soldier is ready to lead a wave once it took as
// many hits as it bears; it may join one on the terms of any ordered attack;
// its wave attack is an ordered attack of the flags given, which goes on
// once it ended without a hurt; the wave's end clears its hit count.

#include "scripts/enemies/soldier/VeshManProcs.h"

inline constexpr auto& VeshMan_fnb_IsWaveReady = VeshMan_fnb_HitCountReached;
inline constexpr auto& VeshMan_fnb_MayJoinWave = VeshMan_fnb_MayStartAttack;
inline constexpr auto& VeshMan_fnb_IsAttacking = VeshMan_fnb_OrderedAttackRunning;
inline constexpr auto& VeshMan_fnb_WaveGoesOn = VeshMan_fnb_OrderedAttackOver;
inline constexpr auto& VeshMan_fnv_PrepareWaveAttack = VeshMan_fnv_ResetOrderedAttack;
inline constexpr auto& VeshMan_fnv_WaveAttack = VeshMan_fnv_HelpDefend;
inline constexpr auto& VeshMan_fnv_EndWave = VeshMan_fnv_ClearEnemyHitCount;
