/*
 * Builds one preset record by poking fields at fixed offsets into a zero-filled string. Nothing is
 * appended, so the order of the pokes is free, and bytes 4 to 127 stay zero. SoundProjectFile
 * joins the records end to end, so a change of length would shift the presets that follow.
 */
#include "contentkit/sound/ReverbPresetWriter.h"

#include "contentkit/sound/SoundProjectWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
void PokeFloat(std::string* bytes, uint32_t offset, float value)
{
    // Takes the float's bit pattern; a plain conversion would store 1.49 as 1.
    uint32_t word;
    std::memcpy(&word, &value, 4);
    PokeU32(bytes, offset, word);
}
}  // namespace

std::string ReverbPresetRecord(const SoundReverbPreset& p)
{
    std::string out(236, '\0');
    PokeU32(&out, 0, p.id);
    // Negative levels are stored as two's complement: -1000 becomes 0xFFFFFC18.
    PokeU32(&out, 128, uint32_t(p.room));
    PokeU32(&out, 132, uint32_t(p.roomHF));
    PokeU32(&out, 136, uint32_t(p.roomLF));
    PokeFloat(&out, 140, p.roomRolloff);
    PokeFloat(&out, 144, p.decayTime);
    PokeFloat(&out, 148, p.decayHFRatio);
    PokeFloat(&out, 152, p.decayLFRatio);
    PokeU32(&out, 156, uint32_t(p.reflections));
    PokeFloat(&out, 160, p.reflectionsDelay);
    for (uint32_t i = 0; i < 3; ++i) PokeFloat(&out, 164 + 4 * i, p.reflectionsPan[i]);
    PokeU32(&out, 176, uint32_t(p.reverb));
    PokeFloat(&out, 180, p.reverbDelay);
    for (uint32_t i = 0; i < 3; ++i) PokeFloat(&out, 184 + 4 * i, p.reverbPan[i]);
    PokeFloat(&out, 196, p.environmentSize);
    PokeFloat(&out, 200, p.environmentDiffusion);
    PokeFloat(&out, 204, p.echoTime);
    PokeFloat(&out, 208, p.echoDepth);
    PokeFloat(&out, 212, p.modulationTime);
    PokeFloat(&out, 216, p.modulationDepth);
    PokeFloat(&out, 220, p.hfReference);
    PokeFloat(&out, 224, p.lfReference);
    PokeFloat(&out, 228, p.airAbsorptionHF);
    PokeU32(&out, 232, p.flags);
    return out;
}

}  // namespace contentkit
