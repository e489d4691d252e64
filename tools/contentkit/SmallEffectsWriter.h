#pragma once
// The content of the small placed-object models (screen flash, frame
// counters, bone attachment, actor registration, back-and-forth mover,
// soldier watch): their variables files with the registered functions, the
// tracks on the slots a level's content puts them.

#include <cstdint>

#include "contentkit/EnemyWriter.h"

namespace contentkit
{
/// A screen flash: the follow track on slot 0, the fade on slot 1.
EnemyModel ScreenFlashModel();
/// Frame counters: the count on slot 0, all counters 0.
EnemyModel FrameCountersModel();
/// A bone attachment: its track on slot 0.
EnemyModel BoneAttachmentModel();
/// An actor registration: its track on slot 0.
EnemyModel ActorRegistrationModel();
/// A back-and-forth mover of the leg length and speed: its start on slot 0.
EnemyModel PingPongMoverModel(float distance, float speed);
/// A soldier watch: no track (content runs its two functions).
EnemyModel SoldierWatchModel();
inline constexpr uint32_t kScreenFlashModelKey = 0x3d6b0301u, kFrameCountersModelKey = 0x3d6b0302u,
                          kBoneAttachmentModelKey = 0x3d6b0303u, kActorRegistrationModelKey = 0x3d6b0304u,
                          kPingPongMoverModelKey = 0x3d6b0305u, kSoldierWatchModelKey = 0x3d6b0306u;
/// The object a bone attachment copies.
inline constexpr uint32_t kBoneAttachmentSourceKey = 0x057cc7ffu;
}  // namespace contentkit
