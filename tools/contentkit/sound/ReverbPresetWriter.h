#pragma once
// Writes a project's 236-byte reverb preset: the preset id, then from byte
// 128 the room levels (millibels), the room roll-off, decay, reflections
// and reverb fields, the environment size and diffusion, echo, modulation,
// the two reference frequencies, the air absorption and the flags.

#include <array>
#include <cstdint>
#include <string>

namespace contentkit
{

struct SoundReverbPreset
{
    uint32_t id = 0;
    int32_t room = -1000, roomHF = -100, roomLF = 0;
    float roomRolloff = 0.0f;
    float decayTime = 1.49f, decayHFRatio = 0.83f, decayLFRatio = 1.0f;
    int32_t reflections = -2602;
    float reflectionsDelay = 0.007f;
    std::array<float, 3> reflectionsPan = {0, 0, 0};
    int32_t reverb = 200;
    float reverbDelay = 0.011f;
    std::array<float, 3> reverbPan = {0, 0, 0};
    float environmentSize = 7.5f, environmentDiffusion = 1.0f;
    float echoTime = 0.25f, echoDepth = 0.0f, modulationTime = 0.25f, modulationDepth = 0.0f;
    float hfReference = 5000.0f, lfReference = 250.0f, airAbsorptionHF = -5.0f;
    uint32_t flags = 0x3F;
};

std::string ReverbPresetRecord(const SoundReverbPreset& preset);

}  // namespace contentkit
