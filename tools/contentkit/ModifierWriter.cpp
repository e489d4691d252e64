/*
 * Turns modifier settings into raw bytes, one string per modifier block, and joins finished blocks
 * into a terminated list. Each block function fills a local Out field by field, so the order of
 * the calls is the layout. The form decides the byte order and whether padding and ignored words
 * appear, so a list and the blocks in it must be built with the same form. Version or format words
 * often decide which fields follow, and several blocks end right after that word. Some counts can
 * be overridden, which changes the written number but not the records after it.
 */
#include "contentkit/ModifierWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
// Keeps the form by reference, so an Out must not outlive the form it was made with. Here each one
// is a local of the function that received the form.
struct Out
{
    const ModifierForm& form;
    std::string bytes;

    void U32(uint32_t v)
    {
        // The append copies host memory, so the swap yields big-endian output on a little-endian
        // host: 0x11223344 comes out as 44 33 22 11 without it and 11 22 33 44 with it.
        if (form.bigEndian) v = __builtin_bswap32(v);
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void U8(uint8_t v) { bytes.push_back(char(v)); }
    void F(float f)
    {
        uint32_t u;
        // Copies the bit pattern rather than converting the value, so 1.0f becomes 0x3F800000 and
        // then goes through the same byte swap as the integers.
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    // For words that only the container layout holds. In the stream the value is dropped and later
    // fields move up four bytes.
    void SU32(uint32_t v)
    {
        if (!form.stream) U32(v);
    }
    void SPad(size_t n)
    {
        if (!form.stream) bytes.append(n, '\0');
    }
    void M(const Matrix& m)
    {
        for (float f : m.axes) F(f);
        for (float f : m.t) F(f);
        F(m.w);
        U32(m.type);
    }
};
}  // namespace

std::string ModifierList(const std::vector<ModifierRecord>& records, const ModifierForm& form)
{
    Out o{form, {}};
    for (const ModifierRecord& r : records)
    {
        o.U32(r.type);
        o.U32(r.flags);
        // The block goes in as it stands, with no length and no swapping, so a reader can find the
        // next record only by parsing this block exactly.
        o.bytes += r.block;
    }
    // Written even when there are no records: an empty list is four FF bytes, the same in both
    // byte orders.
    o.U32(0xFFFFFFFFu);
    return o.bytes;
}

std::string SnapBlock(uint32_t otherKey, const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                      const ModifierForm& form)
{
    Out o{form, {}};
    // Container only, so two pairs give 28 bytes in the container and 24 in the stream.
    o.SU32(0);
    o.U32(otherKey);
    o.U32(uint32_t(pairs.size()));
    for (auto& p : pairs)
    {
        o.U32(p.first);
        o.U32(p.second);
    }
    return o.bytes;
}

std::string SineBlock(uint32_t size, uint32_t flags, float phase, float amplitude, float frequency, float speed,
                      int32_t element, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(size);
    o.U32(flags);
    o.F(phase);
    o.F(amplitude);
    o.F(frequency);
    o.F(speed);
    o.I32(element);
    return o.bytes;
}

std::string SkipWordBlock(const ModifierForm& form)
{
    Out o{form, {}};
    // The stream block is therefore an empty string, and such a record consists of its type and
    // flags alone.
    o.SU32(0);
    return o.bytes;
}

std::string IKBlock(uint32_t root, uint32_t end, float first, float second, uint32_t third, uint32_t flags,
                    const ModifierForm& form)
{
    Out o{form, {}};
    // Uses U32 and not SU32: this zero is present in both layouts, which makes the block 28 bytes
    // either way.
    o.U32(0);
    o.U32(root);
    o.U32(end);
    o.F(first);
    o.F(second);
    o.U32(third);
    o.U32(flags);
    return o.bytes;
}

std::string MorphBlock(uint32_t mode, uint32_t value, uint32_t vertexCount, const std::vector<MorphTarget>& targets,
                       const std::vector<MorphChannel>& channels, const float wave[2], const float rate[4],
                       const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(mode);
    o.U32(value);
    o.U32(vertexCount);
    o.U32(uint32_t(targets.size()));
    o.U32(uint32_t(channels.size()));
    // wave is read only in modes 2 and 3, and rate only in mode 3, so the other modes never touch
    // these pointers.
    if (mode == 2 || mode == 3)
    {
        o.F(wave[0]);
        o.F(wave[1]);
    }
    if (mode == 3)
        for (int i = 0; i < 4; ++i) o.F(rate[i]);
    for (const MorphTarget& t : targets)
    {
        // This is the only count for the target. The offsets follow without one, so they must hold
        // three floats per index: two indices need six floats, and any other number shifts
        // everything after them.
        o.U32(uint32_t(t.indices.size()));
        o.SPad(64);
        for (uint32_t i : t.indices) o.U32(i);
        for (float f : t.offsets) o.F(f);
    }
    for (const MorphChannel& c : channels)
    {
        // The count comes first but the keys come last, after the weight, the position and the
        // container's padding.
        o.U32(uint32_t(c.keys.size()));
        o.F(c.weight);
        o.F(c.position);
        o.SPad(64);
        for (uint32_t k : c.keys) o.U32(k);
    }
    return o.bytes;
}

std::string ShadowBlock(const ShadowFields& s, const ModifierForm& form)
{
    Out o{form, {}};
    o.SU32(0);
    o.U32(s.flags);
    o.U32(s.textureKey);
    o.F(s.p1);
    o.F(s.p2);
    // Present in both layouts, while the eight zero bytes after it are container only.
    o.U32(0);
    o.SPad(8);
    o.F(s.p3);
    o.U32(s.colour);
    o.U32(s.p5);
    for (float f : s.vec) o.F(f);
    o.F(s.p6);
    o.U32(s.p7);
    o.U8(s.p8);
    // Brings the container block back to a multiple of four, 68 bytes in all. The stream block
    // ends on the single byte, at 53.
    o.SPad(3);
    return o.bytes;
}

std::string CameraBoundBlock(uint32_t format, uint32_t mode, float distance, int32_t number, uint32_t targetKey,
                             float value1, float value2, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(format);
    o.U32(mode);
    o.F(distance);
    // The format word fixes the length: 28 adds the number and gives 28 bytes, 4 leaves out the
    // two values and gives 16, and other formats give 24.
    if (format == 28) o.I32(number);
    o.U32(targetKey);
    if (format != 4)
    {
        o.F(value1);
        o.F(value2);
    }
    return o.bytes;
}

std::string MirrorBlock(uint32_t axis, float plane, const ModifierForm& form)
{
    Out o{form, {}};
    o.SU32(0);
    o.U32(axis);
    o.F(plane);
    return o.bytes;
}

std::string ChainBlock(uint32_t stored, float reach, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(0);
    o.U32(0);
    o.U32(stored);
    o.F(reach);
    return o.bytes;
}

std::string NoiseScaleBlock(const float min[3], const float max[3], const float speed[3], const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(0);
    for (int i = 0; i < 3; ++i) o.F(min[i]);
    for (int i = 0; i < 3; ++i) o.F(max[i]);
    for (int i = 0; i < 3; ++i) o.F(speed[i]);
    return o.bytes;
}

std::string InstancesBlock(const uint32_t keys[5], const std::vector<InstanceRecord>& records,
                           const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(0);
    for (int i = 0; i < 5; ++i) o.U32(keys[i]);
    o.U32(uint32_t(records.size()));
    for (const InstanceRecord& r : records)
    {
        o.M(r.matrix);
        o.U32(r.object);
        o.U32(r.enabled);
    }
    return o.bytes;
}

std::string WindSourceBlock(const WindFields& w, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(w.noParameters);
    // Any non-zero word is written unchanged and ends the block at 4 bytes. Zero leads to the full
    // 48.
    if (w.noParameters) return o.bytes;
    o.U32(0);
    for (float f : {w.minStrength, w.maxStrength, w.levelRandomness, w.bias, w.jitter, w.gustFrequency, w.halfWidth,
                    w.halfDepth, w.noiseAmplitude, w.noiseFrequency})
        o.F(f);
    return o.bytes;
}

std::string LinkedWindBlock(uint32_t linkedKey, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(0);
    o.U32(linkedKey);
    return o.bytes;
}

namespace
{
void V(Out& o, const float v[3])
{
    for (int i = 0; i < 3; ++i) o.F(v[i]);
}
// Appends to the caller's Out, so a bone inside a set or a copy list gets the same layout and byte
// order as a bone block of its own.
void Bone(Out& o, const DynamicBoneFields& b)
{
    o.U32(b.version);
    o.U32(b.flags);
    o.F(b.inertia);
    o.F(b.velocity);
    V(o, b.gravity);
    // An override of 0 or more replaces only the number. With an override of 5 and two limits, the
    // word says 5 and two limit records follow.
    o.U32(b.countOverride >= 0 ? uint32_t(b.countOverride) : uint32_t(b.limits.size()));
    for (const BoneLimitFields& l : b.limits)
    {
        V(o, l.a);
        V(o, l.b);
        // d goes out before c, unlike the order in the struct. Reordering these calls would
        // exchange the two vectors in the output.
        V(o, l.d);
        V(o, l.c);
        o.SPad(16);
    }
    // Only version 1 exactly has this last float, so the bone's length depends on its version as
    // well as on its limits.
    if (b.version == 1) o.F(b.wind);
}
}  // namespace

std::string DynamicBoneBlock(const DynamicBoneFields& b, const ModifierForm& form)
{
    Out o{form, {}};
    Bone(o, b);
    return o.bytes;
}

std::string BoneSetBlock(uint32_t version, float stored, const std::vector<BoneSetEntry>& entries,
                         const ModifierForm& form, int64_t countOverride)
{
    Out o{form, {}};
    o.U32(version);
    // Versions other than 1 consist of the version word alone, and the entries are ignored.
    if (version != 1) return o.bytes;
    o.U32(countOverride >= 0 ? uint32_t(countOverride) : uint32_t(entries.size()));
    o.F(stored);
    for (const BoneSetEntry& e : entries)
    {
        o.U32(e.bone);
        o.M(e.rest);
        Bone(o, e.dyn);
    }
    return o.bytes;
}

std::string BoneCopiesBlock(const BoneCopiesFields& f, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(f.version);
    // Versions 0 and 1 go on without the impact pair, version 2 has it, and later versions stop
    // here.
    if (f.version > 2) return o.bytes;
    if (f.version == 2)
    {
        o.U32(f.impactSound);
        o.F(f.impactThreshold);
    }
    o.F(f.pushRadius2);
    o.F(f.pushFactor);
    o.F(f.verticalPush);
    o.U32(f.countOverride >= 0 ? uint32_t(f.countOverride) : uint32_t(f.copies.size()));
    for (const BoneCopy& c : f.copies)
    {
        o.M(c.restLocal);
        o.M(c.placement);
        Bone(o, c.dyn);
    }
    return o.bytes;
}

std::string SpringBlock(const SpringFields& f, const ModifierForm& form)
{
    Out o{form, {}};
    o.SU32(0);
    o.U32(f.version);
    if (f.version == 0) return o.bytes;
    o.F(f.stiffness);
    o.F(f.damping);
    V(o, f.boxMin);
    V(o, f.boxMax);
    V(o, f.gravity);
    if (f.version == 2) o.F(f.wind);
    return o.bytes;
}

std::string VerletChainBlock(const VerletChainFields& f, const ModifierForm& form)
{
    Out o{form, {}};
    o.SU32(0);
    o.U32(f.format);
    if (f.format == 0) return o.bytes;
    o.F(f.restLength);
    // Format 1 holds one gravity float where later formats hold three, so its block is 8 bytes
    // shorter.
    if (f.format == 1)
        o.F(f.gravity[2]);
    else
        V(o, f.gravity);
    o.U32(f.valueC);
    o.F(f.floor);
    o.U32(f.valueB);
    o.U32(f.valueA);
    o.U32(f.flags);
    o.U32(f.linkCount);
    o.I32(f.anchor);
    // All 50 links are written whatever linkCount says, so this part is always 200 bytes.
    for (int32_t l : f.links) o.I32(l);
    return o.bytes;
}

std::string ClothBlock(const ClothFields& f, const ModifierForm& form)
{
    Out o{form, {}};
    o.SU32(0);
    o.U32(f.format);
    if (f.format == 0) return o.bytes;
    if (f.format == 3) o.U32(f.flags);
    o.U32(f.iterations);
    o.U32(f.stickIterations);
    // All three counts precede the arrays, so particles, sticks and planes must follow in this
    // same order. The override changes only the particle count word.
    o.U32(f.particleCountOverride >= 0 ? uint32_t(f.particleCountOverride) : uint32_t(f.particles.size()));
    o.U32(uint32_t(f.sticks.size()));
    o.U32(uint32_t(f.planes.size()));
    V(o, f.gravity);
    o.F(f.smoothing);
    V(o, f.windMin);
    V(o, f.windMax);
    for (float n : f.noise) o.F(n);
    if (f.format > 1)
    {
        o.F(f.restFriction);
        o.F(f.slideFriction);
    }
    for (const ClothParticle& p : f.particles)
    {
        o.U32(p.flags);
        o.U32(p.binding);
        o.F(p.u);
        o.F(p.v);
    }
    for (const ClothStick& st : f.sticks)
    {
        o.U32(st.a);
        o.U32(st.b);
        o.F(st.rest);
    }
    for (const ClothPlane& pl : f.planes)
    {
        V(o, pl.normal);
        o.F(pl.d);
    }
    return o.bytes;
}

std::string BridgeBlock(const BridgeFields& f, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(f.format);
    if (f.format != 0) return o.bytes;
    o.U32(f.flags);
    o.U32(f.pointCountOverride >= 0 ? uint32_t(f.pointCountOverride) : uint32_t(f.points.size()));
    o.F(f.segmentLength);
    o.F(f.weight);
    o.F(f.windScale);
    V(o, f.gravity);
    for (const auto& p : f.points) V(o, p.data());
    o.SU32(0);
    // Iterates over pointers to the two tables so that neither vector is copied. The vertex table
    // must come first.
    for (const auto* table : {&f.vertexTable, &f.collisionTable})
    {
        o.U32(uint32_t(table->size()));
        for (const BridgeTableEntry& e : *table)
        {
            // Entries are packed at five bytes with no padding in either layout, so the floats are
            // generally unaligned.
            o.U8(e.segment);
            o.F(e.weight);
        }
    }
    return o.bytes;
}

std::string RopeBlock(const RopeFields& f, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(f.format);
    // Higher formats put their extra pairs in front: format 4 writes all three pairs, 3 the last
    // two, 2 only the last, and 1 none.
    if (f.format > 3)
    {
        o.F(f.amplitude);
        o.F(f.period);
    }
    if (f.format > 2)
    {
        o.F(f.damping);
        o.F(f.stiffness);
    }
    if (f.format > 1)
    {
        o.F(f.valueD);
        o.F(f.valueE);
    }
    // None of the tests above pass for format 0, so its block is just the format word.
    if (f.format == 0) return o.bytes;
    o.F(f.segmentLength);
    V(o, f.gravity);
    o.U32(f.valueF);
    o.U32(f.valueG);
    o.U32(f.flags);
    o.U32(f.nodeCountOverride >= 0 ? uint32_t(f.nodeCountOverride) : uint32_t(f.nodes.size()));
    for (const RopeNode& n : f.nodes)
    {
        o.U32(n.kind);
        // A node of kind 8 takes one word and the others two, so the node array has no fixed
        // stride.
        if (n.kind != 8) o.U32(n.object);
    }
    return o.bytes;
}

std::string SoundRecordBlock(uint32_t version, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(version);
    // With the version word and the padding below, the block is 192 bytes in the container and 108
    // in the stream.
    o.bytes.append(form.stream ? 104 : 124, '\0');
    o.SPad(64);
    return o.bytes;
}

std::string Type16Block(uint32_t version, const uint32_t values[9], const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(version);
    // Other versions return before values is read.
    if (version != 256) return o.bytes;
    for (int i = 0; i < 9; ++i) o.U32(values[i]);
    o.SPad(256);
    return o.bytes;
}

std::string VoiceBankBlock(uint32_t bankKey, const std::vector<uint32_t>& ids, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(0);
    o.U32(bankKey);
    o.U32(uint32_t(ids.size()));
    for (uint32_t id : ids) o.U32(id);
    return o.bytes;
}

std::string PortalBlock(bool present, uint32_t kind, uint32_t firstKey, uint32_t secondKey, uint32_t flags,
                        const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(present ? 1 : 0);
    if (!present) return o.bytes;
    o.U32(kind);
    o.U32(firstKey);
    o.U32(secondKey);
    o.U32(flags);
    return o.bytes;
}

std::string SoundZoneBlock(const SoundZoneFields& z, const ModifierForm& form)
{
    // Built apart from the output because the size word in front can be filled in only once the
    // rest is complete.
    Out body{form, {}};
    body.U32(z.flags);
    for (const auto* list : {&z.enter, &z.exit})
    {
        body.U32(uint32_t(list->size()));
        for (const SoundZoneEntry& e : *list)
        {
            body.U32(e.id);
            // Version 1 entries take 4 bytes and later ones 8.
            if (z.version >= 2) body.U32(e.kind);
        }
    }
    if (z.version == 2) body.bytes.append(16, '\0');
    if (z.version == 1) body.bytes.append(8, '\0');
    // No float count is written, so values must hold exactly as many floats as the shape byte
    // calls for.
    auto shape = [&](const SoundZoneShape& s) {
        body.U8(s.shape);
        for (float f : s.values) body.F(f);
    };
    shape(z.zone);
    // Versions 1 and 2 always carry the exit zone. Later versions write it only if there are exit
    // entries and flag 0x10 is clear.
    if (z.version < 3 || (!z.exit.empty() && !(z.flags & 0x10))) shape(z.exitZone);
    Out o{form, {}};
    // Counts the body only, not this word or the version. A default version 3 zone has 4 bytes of
    // flags, 8 of counts and 17 of shape, so 29 is stored and the result is 37 bytes long.
    o.U32(uint32_t(body.bytes.size()));
    o.U32(z.version);
    return o.bytes + body.bytes;
}

}  // namespace contentkit
