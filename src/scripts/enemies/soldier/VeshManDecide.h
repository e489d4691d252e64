#pragma once
// What the soldier's decision tracks (slot 2) and engage tracks (slot 4, or
// 2 when an order installs them) share inside this folder: the entry-flag
// rules that turn a chosen entry into a behaviour change, the order step,
// and the track keys.

#include <cstdint>

#include "scripts/enemies/soldier/VeshManVars.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- tracks, by content key
int VeshMan_Trk_FightDecision();     ///< 0x320007c0, slot 2
int VeshMan_Trk_ApproachDecision();  ///< 0x320007cf, slot 2
int VeshMan_Trk_FormationDecision(); ///< 0x320007d5, slot 2
int VeshMan_Trk_EngageForFight();    ///< 0x320007d6
int VeshMan_Trk_EngageForApproach(); ///< 0x320007d8
int VeshMan_Trk_EngageDecision();    ///< 0x320007d9

namespace enemy::soldier
{
inline constexpr uint32_t kFightTrackKey = 0x320007c0u, kApproachTrackKey = 0x320007cfu,
                          kFormationTrackKey = 0x320007d5u, kEngageFightKey = 0x320007d6u,
                          kEngageApproachKey = 0x320007d8u, kEngageDecisionKey = 0x320007d9u;

/// Which consistency report a behaviour change makes.
enum class Chooser
{
    Fight,  ///< an attack chosen without a target is reported
    Other,  ///< any attack chosen is reported
};

/// The entry-flag rules for the chosen entry and its transition value
/// (20 keep, 5 or 2 may change), by the current entry's flags; the entry is
/// applied when they allow it. An entry of -1 is reported at most once per
/// 0.5 s.
void ApplyEntryRules(OBJ_tdst_GameObject* self, Vars& v, int32_t entry, int32_t blend, Chooser chooser);
/// The behaviour change of the entry: the behaviour, its entry flags and
/// the action request (forced when asked).
void ChangeTo(OBJ_tdst_GameObject* self, Vars& v, int32_t entry, bool force);
/// The order step: the waiting orders processed (keep, prefer), then applied.
void OrderStep(OBJ_tdst_GameObject* self, int32_t keep, int32_t prefer);
/// An order built by the fight manager (kind 2 attack, 3 wait) for the
/// actor, posted to the soldier, then the order step (0, 0).
void PostOrder(OBJ_tdst_GameObject* self, int32_t kind, OBJ_tdst_GameObject* actor);
/// Whether the fight manager is idle.
bool ManagerIdle();
/// Slot 2 or 4 set to the soldier function of the key; slot 4 emptied.
void SetTrack(int32_t slot, uint32_t key);
}  // namespace enemy::soldier
