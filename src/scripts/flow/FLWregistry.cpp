// The game-flow models' registered functions.

#include "ai/AIcompiled.h"
#include "scripts/flow/FLWprocs.h"

namespace
{
constexpr CompiledEntry kFlowCompiled[] = {
    {flow::kChangeMapKey, &Universe_trk_ChangeMap},
    {flow::kGlobalInitKey, &Global_trk_Init},
    {flow::kGlobalMainKey, &Global_trk_Main},
    {flow::kGlobalReloadKey, &Global_trk_Reload},
    {flow::kOutlineKey, &Global_trk_CreateOutlineEffect},
    {flow::kGlowKey, &Global_trk_CreateGlowEffect},
    {flow::kResetPostEffectsKey, &trk_ResetPostEffects},
    {flow::kMapChangeWatchKey, &MapChangeTrigger_trk_Watch},
    {flow::kCheckpointMessagesKey, &CheckpointTrigger_trk_Messages},
    {flow::kCheckpointWatchKey, &CheckpointTrigger_trk_Watch},
    {flow::kCheckpointArmKey, &CheckpointTrigger_trk_Arm},
    {flow::kStartPointKey, &StartPoint_trk_Place},
    {flow::kSoundSwitchInitKey, &SoundSwitch_trk_Init},
    {flow::kSoundSwitchStoreKey, &SoundSwitch_trk_Store},
    {flow::kSoundBurstKey, &SoundBurst_trk_Play},
    {flow::kSetOrder30Key, &trk_SetOrder30},
    {flow::kAmbienceKey, &Ambience_trk_Messages},
    {flow::kNothingKey, &trk_Nothing},
};
}  // namespace

extern const AI_tdst_CompiledTable kFlowCompiledTable;
const AI_tdst_CompiledTable kFlowCompiledTable{"flow", kFlowCompiled, sizeof kFlowCompiled / sizeof kFlowCompiled[0]};
