#pragma once
// The content of the small interactive models (proximity glow, curve
// preview, tilting post, motion sound, glow fade, pose follower, message
// relay, hover follower, chance set, paired animator, world portal, movie
// trigger): their variables files with the registered functions, on the
// events and slots a level's content puts them; and a glowing material for
// their objects.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "contentkit/EnemyWriter.h"

namespace contentkit
{
/// A proximity glow of the value: its initialisation on event 5, its idle
/// track on slot 0.
EnemyModel ProximityGlowModel(int32_t matchValue);
/// A curve preview of the control points: its start on slot 4.
EnemyModel CurvePreviewModel(Vec3 p0, Vec3 p1, Vec3 p2, bool show);
/// A tilting post of the lean angles (degrees, quarters 0 to 3 as the
/// content holds them): its initialisation on event 5.
EnemyModel TiltingPostModel(const float (&leanDegrees)[4]);
/// A motion sound of the sound event and threshold: its set-up on event 5.
EnemyModel MotionSoundModel(int32_t sound, float threshold);
/// A glow fade of the glowing object (content key; 0 none): its
/// initialisation on event 5.
EnemyModel GlowFadeModel(uint32_t glowingKey);
/// A pose follower: its update on slot 0; the pairs (source, follower
/// content keys) in the fixed places first, then the further ones.
EnemyModel PoseFollowerModel(const std::vector<std::pair<uint32_t, uint32_t>>& pairs);
/// A message relay of the outputs and inputs (content keys): its track on
/// slot 0.
EnemyModel MessageRelayModel(const uint32_t (&outputs)[2], const uint32_t (&inputs)[2]);
/// A hover follower of the anchor: its message track on slot 0.
EnemyModel HoverFollowerModel(uint32_t anchorKey);
/// A chance set: its initialisation on event 5; members, values and
/// percentages as given (members by content key, 0 none).
EnemyModel ChanceSetModel(const uint32_t (&members)[5], const int32_t (&values)[5], const int32_t (&percents)[5],
                          int32_t amount);
/// A paired animator of the leader and the second object: its
/// initialisation on event 5 (row 901, the shared message enabler, is the
/// content's), running from the start when asked.
EnemyModel PairedAnimatorModel(uint32_t leaderKey, uint32_t secondKey, bool runFromStart);
/// A world portal: its initialisation on event 5, its save track on event
/// 6; the world list, destination world, loader flag and owner key (-1 none).
EnemyModel WorldPortalModel(uint32_t worldListKey, uint32_t destWorldKey, int32_t loaderFlag, int32_t ownerKey);
/// A movie trigger of the movie kind and number awaiting the message (low
/// 16 bits the id, high 16 bits the value 3 when set) and then sending the
/// message (id and value 3 likewise) to the receivers (content keys; 0
/// none, 1 and 2 the main actors): its enable on event 5, its start on
/// slot 0; no number offset, no message to itself.
EnemyModel MovieTriggerModel(int32_t kind, int32_t number, int32_t awaited, int32_t toSend,
                             const uint32_t (&receivers)[2]);

inline constexpr uint32_t kProximityGlowModelKey = 0x3d6b0a01u, kCurvePreviewModelKey = 0x3d6b0a02u,
                          kTiltingPostModelKey = 0x3d6b0a03u, kMotionSoundModelKey = 0x3d6b0a04u,
                          kGlowFadeModelKey = 0x3d6b0a05u, kPoseFollowerModelKey = 0x3d6b0a06u,
                          kMessageRelayModelKey = 0x3d6b0a07u, kHoverFollowerModelKey = 0x3d6b0a08u,
                          kChanceSetModelKey = 0x3d6b0a09u, kPairedAnimatorModelKey = 0x3d6b0a0au,
                          kWorldPortalModelKey = 0x3d6b0a0bu, kMovieTriggerModelKey = 0x3d6b0a0cu;

/// The files of a multi-material of two layered sub-materials, each of one
/// layer (switched off), under the key and the two keys after it.
std::vector<std::pair<uint32_t, std::string>> GlowMaterialFiles(uint32_t multiKey);
/// The object shows the material (a visual without geometry).
void ShowMaterial(Gao& gao, uint32_t materialKey);
}  // namespace contentkit
