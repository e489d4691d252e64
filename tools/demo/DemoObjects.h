#pragma once
// The lever-and-door puzzle of the demo room: a doorway in the north wall
// (the wall's west piece keeps its key; an east piece and a lintel join
// it), the north room behind it (floor, three walls; the room's third lamp
// lights it through the doorway), the door D
// (a 2 x 0.2 x 2.4 panel in the doorway that rises 2.2 m when it opens,
// its notice key 200, its navigation line 32 closed and 0 open) and the
// rotating lever L the hero turns by its bar (a grip line event): at its
// upper limit (90 degrees) it asks D to open, back at its lower limit to
// close it.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
inline constexpr uint32_t kLeverKey = 0x00D0E001u, kDoorKey = 0x00D0E002u;
/// Where the lever's pivot and the door's middle stand. The bar points
/// west at rest, its end over the hero's lane north of his start: pushed
/// north it turns toward the north wall (its angle rising), the hero
/// staying clear of that wall and the east one at the upper limit.
inline constexpr float kLeverAt[3] = {5.0f, 3.6f, 0.0f};
inline constexpr float kDoorAt[3] = {0.0f, 6.0f, 1.2f};
inline constexpr float kDoorRise = 2.2f;
inline constexpr float kBarLength = 1.5f, kBarHeight = 1.0f;
/// The door's colour (0x00RRGGBB), shown by nothing else in the room.
inline constexpr uint32_t kDoorColour = 0x0020C8E0u;
/// The north wall's west piece: x from -6 to -1 (its collision box, in its object's frame).
inline constexpr float kNorthWestPieceAt[3] = {-3.5f, 6.0f, 1.5f};
/// The control bit that keeps an object's bounding volume as its file gives
/// it (the engine's recompute from the look skips it).
inline constexpr uint32_t kVolumeFrozen = 0x02000000;
inline constexpr float kNorthPieceBox[6] = {-2.5f, -0.25f, -1.5f, 2.5f, 0.25f, 1.5f};

/// Writes the doorway's pieces, the north room, the door and the lever
/// (shapes drawn with the room's multi-material, collision objects with
/// the room's game materials); answers the keys of the objects to list in
/// the room's world.
std::vector<uint32_t> AddDemoObjects(contentkit::ContainerWriter& container, uint32_t roomMaterialKey,
                                     uint32_t gameMaterialsKey);
/// The collision set of the north wall's west piece (kNorthPieceBox).
uint32_t NorthWestPieceSet();

/// In the north room's north-east, clear of the walks that end north of
/// the doorway and go west from there and of the walk east along its south
/// side: blade trap B, a kind-8 blade started with the world, sliding
/// kTrapTravel along its sight (east) and back at 2 m/s, striking again
/// after 1 s; its hit zone (zone 3) a sphere of kTrapHitRadius about the
/// blade, low over the floor, where the hero's zone 2 is. The blade is the
/// copy of its kind's blade template that the trap's set-up puts on the
/// bone of channel 10 of the trap's skeleton; its own zone 3 lies inside
/// the trap's. By the north wall
/// east of the blade's reach, reservoir P, a kind-0 power reservoir (amount
/// 50) floating over its plinth, its west face a life source.
inline constexpr uint32_t kTrapKey = 0x00D0E003u, kReservoirKey = 0x00D0E004u;
inline constexpr float kTrapAt[3] = {1.6f, 9.9f, 0.0f};
inline constexpr float kTrapTravel = 1.2f, kTrapHitRadius = 0.6f, kTrapHitHeight = 0.3f;
inline constexpr float kReservoirAt[3] = {4.0f, 11.45f, 1.0f};
/// Jar J in the north room's north-west, beside the lane along the north
/// wall: a breakable of
/// kind 0 (its break saved by its owner key), a block of kJarHalf in
/// kJarColour, shown by nothing else in the room, that the hero's sword
/// breaks; 3 s after its break it is made inactive.
inline constexpr uint32_t kJarKey = 0x00D0E005u;
inline constexpr float kJarAt[3] = {-4.6f, 10.55f, 0.4f};
inline constexpr float kJarHalf[3] = {0.2f, 0.2f, 0.4f};
inline constexpr uint32_t kJarColour = 0x0010E020u;
/// Writes the jar (drawn in its own colour, its collision object with the
/// room's game materials); answers its key.
uint32_t AddNorthRoomJar(contentkit::ContainerWriter& container, uint32_t gameMaterialsKey);
/// Writes the trap and the reservoir; answers the keys of the objects to
/// list in the room's world (after every earlier one: their keys keep
/// their places).
std::vector<uint32_t> AddNorthRoomTrapAndReservoir(contentkit::ContainerWriter& container, uint32_t roomMaterialKey,
                                                   uint32_t gameMaterialsKey);
}  // namespace demo
