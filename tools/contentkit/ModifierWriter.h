#pragma once
// Writers of the modifier list of a game object (the raw bytes that go into
// GaoExtended::modifierList) and of each modifier type's block, in the
// container layout or, with stream set, the speed-mode layout; either byte
// order.

#include <cstdint>
#include <string>
#include <vector>

#include "contentkit/WorldWriter.h"

namespace contentkit
{

struct ModifierForm
{
    bool stream = false;
    bool bigEndian = false;
};

/// One record: type id, flag word, then the type's block.
struct ModifierRecord
{
    uint32_t type = 0;
    uint32_t flags = 0;
    std::string block;
};

/// The records one after the other, then the 0xFFFFFFFF terminator.
std::string ModifierList(const std::vector<ModifierRecord>& records, const ModifierForm& form);

/// Type 0: other object key and the (own, other) vertex index pairs.
std::string SnapBlock(uint32_t otherKey, const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                      const ModifierForm& form);
/// Type 1: size word (28 with the element, 24 without), flags, phase,
/// amplitude, frequency, speed, element.
std::string SineBlock(uint32_t size, uint32_t flags, float phase, float amplitude, float frequency, float speed,
                      int32_t element, const ModifierForm& form);
/// Types 2 and 5: the one ignored word (absent in the stream).
std::string SkipWordBlock(const ModifierForm& form);
/// Type 3: root, end, lengths, third object, flags.
std::string IKBlock(uint32_t root, uint32_t end, float first, float second, uint32_t third, uint32_t flags,
                    const ModifierForm& form);

struct MorphTarget
{
    std::vector<uint32_t> indices;
    std::vector<float> offsets;  ///< three per index
};
struct MorphChannel
{
    std::vector<uint32_t> keys;
    float weight = 0, position = 0;
};
/// Type 4.
std::string MorphBlock(uint32_t mode, uint32_t value, uint32_t vertexCount, const std::vector<MorphTarget>& targets,
                       const std::vector<MorphChannel>& channels, const float wave[2], const float rate[4],
                       const ModifierForm& form);
/// Type 6: the fields the reader keeps.
struct ShadowFields
{
    uint32_t flags = 0x45184, textureKey = 0xFFFFFFFFu;
    float p1 = 1, p2 = 1, p3 = 2;
    uint32_t colour = 0, p5 = 0;
    float vec[3] = {0, 0, 0};
    float p6 = 1;
    uint32_t p7 = 0;
    uint8_t p8 = 0;
};
std::string ShadowBlock(const ShadowFields& s, const ModifierForm& form);
/// Type 7: format word 28 (with target number), 4 (no values) or other.
std::string CameraBoundBlock(uint32_t format, uint32_t mode, float distance, int32_t number, uint32_t targetKey,
                             float value1, float value2, const ModifierForm& form);
/// Type 12.
std::string MirrorBlock(uint32_t axis, float plane, const ModifierForm& form);
/// Type 25.
std::string ChainBlock(uint32_t stored, float reach, const ModifierForm& form);
/// Type 26: minimum, maximum and speed vectors.
std::string NoiseScaleBlock(const float min[3], const float max[3], const float speed[3], const ModifierForm& form);
/// Type 31: object keys and records {matrix, object number, enabled}.
struct InstanceRecord
{
    Matrix matrix;
    uint32_t object = 0, enabled = 0;
};
std::string InstancesBlock(const uint32_t keys[5], const std::vector<InstanceRecord>& records,
                           const ModifierForm& form);

/// Type 8: the version word (266 for a valid block), then the record the
/// reader skips (124 bytes, 104 in the stream, then 64 the stream lacks).
std::string SoundRecordBlock(uint32_t version, const ModifierForm& form);
/// Type 16: version 256 with the nine values (state first), then 256 bytes
/// the stream lacks; any other version is written alone.
std::string Type16Block(uint32_t version, const uint32_t values[9], const ModifierForm& form);
/// Type 35: unused word, bank key, the sound editor ids.
std::string VoiceBankBlock(uint32_t bankKey, const std::vector<uint32_t>& ids, const ModifierForm& form);
/// Type 36: present word 0 alone, or 1 with kind, keys and flags.
std::string PortalBlock(bool present, uint32_t kind, uint32_t firstKey, uint32_t secondKey, uint32_t flags,
                        const ModifierForm& form);
/// Type 15: one zone, a box {upper, lower} or a sphere {centre, radius}.
struct SoundZoneShape
{
    uint8_t shape = 2;
    std::vector<float> values{0, 0, 0, 1};
};
struct SoundZoneEntry
{
    uint32_t id = 0, kind = 2;  ///< version 1 writes no kind
};
struct SoundZoneFields
{
    uint32_t version = 3, flags = 0;
    std::vector<SoundZoneEntry> enter, exit;
    SoundZoneShape zone;
    /// Written by version 3 only when there are exit entries and the zone is
    /// not directional; always by versions 1 and 2.
    SoundZoneShape exitZone;
};
std::string SoundZoneBlock(const SoundZoneFields& z, const ModifierForm& form);

}  // namespace contentkit
