#pragma once
// Writers of the blocks of the water and visual-effect modifier types
// (9, 11, 13, 14, 17, 21, 23, 24, 28, 30, 32), in the container layout or,
// with stream set, the speed-mode layout; either byte order.

#include <cstdint>
#include <string>
#include <vector>

#include "contentkit/ModifierWriter.h"

namespace contentkit
{

/// Type 17: the ignored word, has-mask, and the row and column masks.
std::string WaterBlock(const std::vector<uint8_t>* rowMask, const std::vector<uint8_t>* columnMask,
                       const ModifierForm& form);

struct WaterSurfaceFields
{
    uint32_t version = 4;
    Matrix matrix{};
    float damping = 0.9f, speed = 2, impulseScale = 1, impulseLimit = 1, rainStrength = -0.1f;
    uint32_t rainDrops = 0, resolution = 300;
    float nearDistance = 0, farDamping = 0.8f;
    uint32_t noRainWhenFar = 0;
    float farDistance = 0;
    uint32_t extra = 0;
};
/// Type 21.
std::string WaterSurfaceBlock(const WaterSurfaceFields& f, const ModifierForm& form);

/// Type 24: version 2 and later carry the timed mode and the stored fields.
std::string WakeBlock(uint32_t version, uint32_t timed, float amplitude, float period, const uint32_t keys[3],
                      const ModifierForm& form);

/// Type 13: the two stored values and the three return rates.
std::string LagAxisBlock(float stored, const float rates[3], float stored2, const ModifierForm& form);
/// Type 14: count, direction rate, length rate, rate step, 20 group indices.
std::string LagChainBlock(uint32_t count, float directionRate, float lengthRate, float rateStep,
                          const std::vector<uint32_t>& indices, const ModifierForm& form);
/// Type 30.
std::string EmitBlock(uint32_t stored, uint32_t options, uint32_t targetKey, const ModifierForm& form);

struct TrailPointRecord
{
    uint32_t bone = 0;
    float width = 1;
};
/// Type 9: the fields present in the version.
std::string TrailBlock(uint32_t version, uint32_t flags, const std::vector<TrailPointRecord>& points,
                       uint32_t materialKey, uint32_t widthMode, float period, uint32_t stored, const float offset[3],
                       const ModifierForm& form);

/// Type 32: versions 2 and below carry two more words (48 bytes; 40 from 3).
std::string GlowBlock(uint32_t version, float querySize, float size, float pull, const float offset[3], float min,
                      float max, uint32_t materialKey, const ModifierForm& form);

struct ScatterFields
{
    uint32_t version = 10;
    float baseSize = 0.02f, size2 = 1.5f, normalOffset = 0.1f, threshold = 0;
    int32_t levels = 2;
    uint32_t mask = 0xFFFFFFFFu;
    float jitter = 0;
    uint32_t layerMaterial[4] = {0, 1, 2, 3};
    float layerScale[4] = {1, 1, 1, 1}, layerJitter[4] = {0, 0, 0, 0}, layerSecond[4] = {1, 1, 1, 1};
    float alphaScale = 1;
    uint32_t flags = 0;
    float viewPush = 0, alphaGrazing = 1, alphaFacing = 1;
    uint32_t groundMode = 0;
    float waveAmplitude = 0, wavePhase = 0, wavePhaseSpeed = 0, waveFrequency = 0;
    float secondPhaseSpeed = 0;
};
/// Type 11: the fields present in the version.
std::string ScatterBlock(const ScatterFields& f, const ModifierForm& form);

struct StrandFields
{
    uint32_t version = 4, flags = 0, kind = 0;
    uint32_t u = 1, v = 1;
    std::vector<float> explicitPoints;  ///< kind 3: six floats a strand
    uint32_t referenceKey = 0, bone = 0;
    std::vector<uint8_t> skin;          ///< kind 4: 20 bytes a record (version 7 on)
    uint32_t skinCount = 0;
    float params[13] = {1, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    uint32_t colours[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF808080u};
    uint32_t materialKey = 0xFFFFFFFFu, instance = 0;
};
/// Type 23: the fields present in the version and kind.
std::string StrandsBlock(const StrandFields& f, const ModifierForm& form);

struct SpreadLinkRecord
{
    float startTime = 0, endTime = 0, axisScale = 0;
    float start[7] = {}, end[7] = {};
    uint8_t next[7] = {255, 255, 255, 255, 255, 255, 255};
    uint8_t mask = 15;
};
struct SpreadFields
{
    uint32_t version = 17, instance = 1, subKind = 0;
    // Sub-kind 0.
    uint32_t options = 0;
    float duration = 1, closeDuration = 0.5f;
    uint32_t keys[3] = {0, 0, 0};
    float fadeIn = 0, hold = 0, param4 = 0, sharpness = 0;
    uint32_t target = 0;
    float noiseFrequency = 0, noiseAmplitude = 0, paletteScale = 0, fadeOut = 0, fadeIn2 = 0;
    uint32_t firstSub = 0, secondSub = 0xFFFFFFFFu, startBone = 0;
    std::vector<SpreadLinkRecord> links;
    uint32_t levelOffset = 0, referenceKey = 0;
    // Sub-kind 1.
    uint32_t placedKeys[4] = {0, 0, 0, 0};
    float offsets[4][3] = {};
    float delay = 0;
    // Sub-kinds 2 and 3.
    float vector[3] = {0, 0, 0};
    float value = 0;
    uint32_t firstValue = 0, subMaterial = 0;
};
/// Type 28: the fields present in the version and sub-kind.
std::string SpreadBlock(const SpreadFields& f, const ModifierForm& form);

}  // namespace contentkit
