#pragma once
// Writers of the modifier list of a game object (the raw bytes that go into
// GaoExtended::modifierList) and of each modifier type's block, in the
// container layout or, with stream set, the speed-mode layout; either byte
// order.

#include <array>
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

/// Type 27: noParameters != 0 writes the one word alone.
struct WindFields
{
    uint32_t noParameters = 0;
    float minStrength = 0, maxStrength = 1, levelRandomness = 0, bias = 0, jitter = 0, gustFrequency = 1;
    float halfWidth = 10, halfDepth = 10, noiseAmplitude = 0, noiseFrequency = 1;
};
std::string WindSourceBlock(const WindFields& w, const ModifierForm& form);
/// The linked wind receiver's 8-byte block of an object file.
std::string LinkedWindBlock(uint32_t linkedKey, const ModifierForm& form);

/// A dynamic bone block (type 22, and inside types 33 and 34).
struct BoneLimitFields
{
    float a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 0}, d[3] = {0, 0, 0};
};
struct DynamicBoneFields
{
    uint32_t version = 1, flags = 8;
    float inertia = 1, velocity = 1;
    float gravity[3] = {0, 0, -10};
    std::vector<BoneLimitFields> limits;
    float wind = 2;
    /// Written as the limit count when set (a count the limits do not match).
    int64_t countOverride = -1;
};
std::string DynamicBoneBlock(const DynamicBoneFields& b, const ModifierForm& form);
/// Type 33: version, entries {bone index, rest matrix, bone}.
struct BoneSetEntry
{
    uint32_t bone = 0;
    Matrix rest;
    DynamicBoneFields dyn;
};
std::string BoneSetBlock(uint32_t version, float stored, const std::vector<BoneSetEntry>& entries,
                         const ModifierForm& form, int64_t countOverride = -1);
/// Type 34.
struct BoneCopy
{
    Matrix restLocal, placement;
    DynamicBoneFields dyn;
};
struct BoneCopiesFields
{
    uint32_t version = 2, impactSound = 0xFFFFFFFFu;
    float impactThreshold = 225, pushRadius2 = 1, pushFactor = 2, verticalPush = -8;
    std::vector<BoneCopy> copies;
    int64_t countOverride = -1;
};
std::string BoneCopiesBlock(const BoneCopiesFields& f, const ModifierForm& form);
/// Type 19: version 0 writes nothing after the version.
struct SpringFields
{
    uint32_t version = 2;
    float stiffness = 10, damping = 0.1f;
    float boxMin[3] = {-2, 0, 0}, boxMax[3] = {2, 2, 2}, gravity[3] = {0, 0, -10};
    float wind = 5;
};
std::string SpringBlock(const SpringFields& f, const ModifierForm& form);
/// Type 10: format 1 writes the gravity's z alone.
struct VerletChainFields
{
    uint32_t format = 2;
    float restLength = 1;
    float gravity[3] = {0, 0, -10};
    uint32_t valueC = 0;
    float floor = -1000;
    uint32_t valueB = 0, valueA = 0, flags = 0, linkCount = 0;
    int32_t anchor = -1;
    int32_t links[50] = {};
};
std::string VerletChainBlock(const VerletChainFields& f, const ModifierForm& form);
/// Type 18.
struct ClothParticle
{
    uint32_t flags = 0, binding = 0;
    float u = 0, v = 0;
};
struct ClothStick
{
    uint32_t a = 0, b = 0;
    float rest = 0;
};
struct ClothPlane
{
    float normal[3] = {0, 0, 1};
    float d = 0;
};
struct ClothFields
{
    uint32_t format = 3, flags = 0, iterations = 2, stickIterations = 2;
    float gravity[3] = {0, 0, -5};
    float smoothing = 1;
    float windMin[3] = {0, 0, 0}, windMax[3] = {0, 0, 0};
    float noise[4] = {0.8f, 0.8f, 1.2f, 1.2f};
    float restFriction = 0.5f, slideFriction = 0.95f;
    std::vector<ClothParticle> particles;
    std::vector<ClothStick> sticks;
    std::vector<ClothPlane> planes;
    int64_t particleCountOverride = -1;
};
std::string ClothBlock(const ClothFields& f, const ModifierForm& form);
/// Type 29.
struct BridgeTableEntry
{
    uint8_t segment = 0;
    float weight = 0;
};
struct BridgeFields
{
    uint32_t format = 0, flags = 0;
    float segmentLength = 1, weight = 60, windScale = 20;
    float gravity[3] = {0, 0, -25};
    std::vector<std::array<float, 3>> points;
    std::vector<BridgeTableEntry> vertexTable, collisionTable;
    int64_t pointCountOverride = -1;
};
std::string BridgeBlock(const BridgeFields& f, const ModifierForm& form);
/// Type 20.
struct RopeNode
{
    uint32_t kind = 0, object = 0;
};
struct RopeFields
{
    uint32_t format = 4;
    float amplitude = 0.785398f, period = 0.75f, damping = 0.05f, stiffness = 10, valueD = 10, valueE = 0.5f;
    float segmentLength = 1;
    float gravity[3] = {0, 0, -10};
    uint32_t valueF = 0, valueG = 0, flags = 0x20;
    std::vector<RopeNode> nodes;
    int64_t nodeCountOverride = -1;
};
std::string RopeBlock(const RopeFields& f, const ModifierForm& form);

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
