#pragma once
// Writer of particle generators (graphic-object type 11), every version from
// 9 to 23, either byte order. Fields a version does not hold are not written.

#include <array>
#include <cstdint>
#include <string>

#include "contentkit/WorldWriter.h"

namespace contentkit
{

struct ParticleGenerator
{
    uint32_t capacity = 32;
    /// The payload's own version word, written for header versions below 21
    /// (0: the header version).
    uint32_t payloadVersion = 0;
    uint32_t flags = 0x40, flags2 = 0;
    uint8_t shape = 0, velocityMode = 0;
    float axisOffset = 0;
    std::array<float, 3> shapeSize{0, 0, 0};
    float rate = 10;
    float speedMin = 1, speedMax = 1, angle1 = 0, angle2 = 0;
    float widthMin = 0.1f, widthMax = 0.1f, heightMin = 0.1f, heightMax = 0.1f;
    float lifeBMin = 1, lifeBMax = 1, lifeCMin = 0, lifeCMax = 0, lifeAMin = 0, lifeAMax = 0;
    std::array<float, 3> gravity{0, 0, 0};
    float friction = 1, growth = 0;
    /// A start, B start, B end, C end (versions 9 and 10 write the first only).
    std::array<uint32_t, 4> colours{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    float floorHeight = 0, floorBounce = 0, ceilingHeight = 0, ceilingBounce = 0;
    float angleMin = 0, angleMax = 0, spinMin = 0, spinMax = 0;
    uint8_t columns = 1, rows = 1, framePeriod = 0;
    uint32_t shapeKey = 0xFFFFFFFF;
    std::array<uint32_t, 3> subKeys{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};  ///< phase C, death 1, death 2
    std::array<uint16_t, 3> subCounts{0, 0, 0};
    uint32_t instanceKey = 0xFFFFFFFF;
    std::array<float, 8> moreAngles{};
    uint8_t cameraAxis1 = 0, cameraAxis2 = 0;
    uint32_t soundKey = 0xFFFFFFFF;
    uint32_t unusedWord = 0;
    uint8_t motionMode = 0;
    std::array<float, 5> motion{0, 0, 0, 0, 0};
    float attractorScale = 1;
    std::array<float, 3> attractorCentre{0, 0, 0};
};

/// The payload after the 8-byte load header.
std::string WriteParticlePayload(const ParticleGenerator& g, uint32_t version, bool bigEndian = false);
/// The whole graphic-object file: header (type 11, version) and payload.
std::string WriteParticleGenerator(const ParticleGenerator& g, uint32_t version, bool bigEndian = false);

/// Makes the object show the generator file of the key: it gets the visual
/// identity flag and a visual naming the generator, drawn in every pass. The
/// object reader loads the generator through the visual, and the post-load
/// fix-up gives the object its emitter list.
void ShowParticles(Gao& object, uint32_t generatorKey);

}  // namespace contentkit
