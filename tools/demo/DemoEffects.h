#pragma once
// The demo's effect content: two posts, a chimney and an object that its own
// AI moves on a circle (the demo's effects script hangs a beam, smoke puffs
// and a ribbon on them), and a grass patch whose material's texture is a
// reference texture carrying scatter values, so that the rasteriser covers
// it with small sprites.

#include <cstdint>
#include <utility>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{

constexpr uint32_t kGrassTexture = 0x00D00701u;   ///< kind 4: scatter values over the floor texture
constexpr uint32_t kGrassMaterial = 0x00D00702u;
constexpr uint32_t kGrassGeometry = 0x00D00703u;
/// The posts' and the chimney's collision box, and their sets (west post,
/// east post, chimney).
constexpr uint32_t kPropCobKey = 0x00D00704u;
constexpr uint32_t kPostSetKeys[3] = {0x00D00705u, 0x00D00706u, 0x00D00707u};
/// Their game material in the room's list (stone).
constexpr uint32_t kPropMaterial = 1;
/// The posts and the chimney are solid 1 m boxes (kPropBox, in their
/// frames), standing off the lanes the hero, the companion and the camera
/// take: the posts side by side in the room's south-west corner against the
/// south wall (the beam runs between their tops), the chimney in the north
/// room, west of the doorway.
constexpr float kPropBox[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
constexpr float kPostWestAt[3] = {-5.25f, -5.25f, 0.5f};
constexpr float kPostEastAt[3] = {-4.25f, -5.25f, 0.5f};
constexpr float kChimneyAt[3] = {-4.5f, 7.25f, 0.5f};
/// Where the mover stands in the data: the centre of the circle its AI keeps
/// it on (from (-2.5, -1) the circle stays left of the line from the camera
/// to the box).
constexpr float kMoverStart[3] = {-2.5f, -1.0f, 1.2f};

/// The objects with their keys: copies of shown (a box) as posts, chimney
/// and mover (with its AI instance), and the grass patch.
std::vector<std::pair<uint32_t, contentkit::Gao>> EffectObjects(const contentkit::Gao& shown);
/// The mover's AI files, the props' collision (its material from the room's
/// game materials) and the grass patch's texture, material and geometry.
void AddEffectContent(contentkit::ContainerWriter& container, uint32_t gameMaterialsKey);

}  // namespace demo
