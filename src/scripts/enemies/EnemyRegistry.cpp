// The enemy models' registered functions: a row per content key. The
// soldier's keys whose bodies later work writes name its pending track.

#include "ai/AIcompiled.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/soldier/VeshManDecide.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/enemies/soldier/VeshManTracks.h"

namespace
{
// Ties 32-bit content keys to the compiled functions that answer them and publishes the rows as
// one constant table named "enemies". A key stands for a row, not for a distinct function:
// VeshMan_SetTrackDone answers both 0x320007ca and 0x320017b8. Three of the actor manager's keys
// (0x080003ac, 0x32000868 and 0x32002fa0) are also written in ActorManager.cpp, which looks its
// own functions up by them, so a changed key has to change in both places.
constexpr CompiledEntry kEnemiesCompiled[] = {
    // The soldier (VeshMan).
    {0x320007cdu, &VeshMan_Trk_Init},
    {0x32000875u, &VeshMan_Trk_Frame},
    {0x320007bdu, &VeshMan_Trk_Messages},
    {0x320007ceu, &VeshMan_Trk_Hold},
    {0x320007ccu, &VeshMan_Register},
    {0x32001293u, &VeshMan_DieOnRemoval},
    {0x320007cau, &VeshMan_SetTrackDone},
    {0x320017b8u, &VeshMan_SetTrackDone},
    {0x3200582du, &VeshMan_SwayBoneEntry},
    {0x32002799u, &VeshMan_HoldOnTargetContact},
    {0x32003477u, &VeshMan_ResetBody},
    // Behaviour tracks.
    {0x320007beu, &VeshMan_Trk_Attack},
    {0x320007bfu, &VeshMan_Trk_Block},
    {0x320007c1u, &VeshMan_Trk_Strike},
    {0x320007c2u, &VeshMan_Trk_Strafe},
    {0x320007c3u, &VeshMan_Trk_HitReaction},
    {0x320007c4u, &VeshMan_Trk_Turn},
    {0x320007c6u, &VeshMan_Trk_Idle},
    {0x320007c9u, &VeshMan_Trk_GetUp},
    {0x320007d0u, &VeshMan_Trk_Fall},
    {0x320007d1u, &VeshMan_Trk_Thrown},
    {0x320007d2u, &VeshMan_Trk_Walk},
    {0x320007d3u, &VeshMan_Trk_Wait},
    {0x320007d4u, &VeshMan_Trk_Run},
    {0x32000da7u, &VeshMan_Trk_Action41},
    {0x320012aeu, &VeshMan_Trk_Stagger},
    {0x320012afu, &VeshMan_Trk_Down},
    {0x320012b3u, &VeshMan_Trk_Reaction84},
    {0x320012b5u, &VeshMan_Trk_Dying},
    {0x320017f4u, &VeshMan_Trk_Shatter},
    {0x320017f5u, &VeshMan_Trk_Slice},
    {0x32001f76u, &VeshMan_Trk_Teleport},
    {0x3200319fu, &VeshMan_Trk_Cinematic},
    {0x320007c8u, &VeshMan_Trk_Entry},
    // Body removal (slot 2); the decision and engage tracks.
    {0x32001ab9u, &VeshMan_Trk_BodyRemoval},
    {0x320007c0u, &VeshMan_Trk_FightDecision},
    {0x320007cfu, &VeshMan_Trk_ApproachDecision},
    {0x320007d5u, &VeshMan_Trk_FormationDecision},
    {0x320007d6u, &VeshMan_Trk_EngageForFight},
    {0x320007d8u, &VeshMan_Trk_EngageForApproach},
    {0x320007d9u, &VeshMan_Trk_EngageDecision},
    // The actor manager.
    {0x080003acu, &Actor_Manager_Trk_Messages},
    {0x080003adu, &Actor_Manager_TimerStart},
    {0x32000868u, &Actor_Manager_Trk_TimerWait},
    {0x320003a8u, &Actor_Manager_Init},
    {0x320003a9u, &Actor_Manager_StartUp},
    {0x32002fa0u, &Actor_Manager_OnRemoved},
};
// 41 soldier rows and 6 actor manager rows. Rows are counted, so the function with two keys counts
// twice. Adding or dropping a row stops the build until the sum is changed with it; a wrong or
// repeated key does not show here.
static_assert(std::size(kEnemiesCompiled) == 41 + 6);
}  // namespace

// A const object at namespace scope has internal linkage by default; declaring it extern first
// lets other source files link to the table.
extern const AI_tdst_CompiledTable kEnemiesCompiledTable;
// The row count comes from the array itself, 47 now, so it follows the rows.
const AI_tdst_CompiledTable kEnemiesCompiledTable{"enemies", kEnemiesCompiled,
                                                  sizeof kEnemiesCompiled / sizeof kEnemiesCompiled[0]};
