#pragma once
// The content of the small placed-object models (screen flash, frame
// counters, bone attachment, actor registration, back-and-forth mover,
// soldier watch, grants, burst flash, shock rings): their variables files with the registered functions, the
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
/// An action grant: its merge on slot 0 (content moves it to the removal).
EnemyModel ActionGrantModel();
/// A weapon grant of the weapon object: its track on slot 0.
EnemyModel WeaponGrantModel(uint32_t weaponKey);
/// A burst flash, not triggered: its wait on slot 0.
EnemyModel BurstFlashModel();
/// A shock wave of the core scale, the rings' scales 1 to 5: its start on
/// slot 0.
EnemyModel ShockRingsModel(float coreScale, const float (&ringScales)[5]);
inline constexpr uint32_t kActionGrantModelKey = 0x3d6b0307u, kWeaponGrantModelKey = 0x3d6b0308u,
                          kBurstFlashModelKey = 0x3d6b0309u, kShockRingsModelKey = 0x3d6b030au;
/// The shock wave's ring and core objects.
inline constexpr uint32_t kShockRingKey = 0x0e00101au, kShockCoreKey = 0x0e00101bu;
inline constexpr uint32_t kScreenFlashModelKey = 0x3d6b0301u, kFrameCountersModelKey = 0x3d6b0302u,
                          kBoneAttachmentModelKey = 0x3d6b0303u, kActorRegistrationModelKey = 0x3d6b0304u,
                          kPingPongMoverModelKey = 0x3d6b0305u, kSoldierWatchModelKey = 0x3d6b0306u;
/// The object a bone attachment copies.
inline constexpr uint32_t kBoneAttachmentSourceKey = 0x057cc7ffu;
}  // namespace contentkit
