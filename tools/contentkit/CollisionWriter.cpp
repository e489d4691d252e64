/*
 * Serialises collision structures through a small byte buffer that applies the byte order and
 * drops editor bytes in stream form. Each public function fills its own buffer and returns its
 * content, so calls don't affect one another; WriteCobFile embeds the result of WriteLineEventSet.
 * Most counts come from the lists themselves, but a zone set writes its counts as given, and the
 * caller must keep them in step with its lists.
 */
#include "contentkit/CollisionWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
class Bytes
{
public:
    explicit Bytes(const CollisionForm& form) : m_Form(form) {}
    void U8(uint8_t v) { m_Out.push_back(char(v)); }
    void U16(uint16_t v)
    {
        if (m_Form.bigEndian) v = uint16_t((v >> 8) | (v << 8));
        m_Out.append(reinterpret_cast<const char*>(&v), 2);
    }
    void U32(uint32_t v)
    {
        if (m_Form.bigEndian) v = __builtin_bswap32(v);
        m_Out.append(reinterpret_cast<const char*>(&v), 4);
    }
    void F32(float f)
    {
        uint32_t u;
        // Going through the float's bits lets U32 swap it like any other word.
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Vec(const Vec3& v)
    {
        for (float f : v) F32(f);
    }
    void Raw(const std::string& s) { m_Out += s; }
    /// Editor-only bytes: written in the container form only.
    void EditorU8(uint8_t v)
    {
        if (!m_Form.stream) U8(v);
    }
    bool Stream() const { return m_Form.stream; }
    // Moves the bytes out, so this is the last call on a buffer.
    std::string Take() { return std::move(m_Out); }

private:
    CollisionForm m_Form;
    std::string m_Out;
};

void Triangles(Bytes& b, const CobFile& cob)
{
    b.U32(uint32_t(cob.points.size()));
    for (const Vec3& p : cob.points) b.Vec(p);
    b.U32(uint32_t(cob.normals.size()));
    for (const Vec3& n : cob.normals) b.Vec(n);
    b.U32(uint32_t(cob.elements.size()));
    for (const CobElement& e : cob.elements)
    {
        // The count has 16 bits, so an element can hold at most 65535 triangles.
        b.U16(uint16_t(e.triangles.size()));
        b.U16(e.word);
        b.U32(e.value);
        for (const Short3& t : e.triangles)
            for (uint16_t i : t) b.U16(i);
    }
    const bool block = b.Stream() || cob.neighbourBlock;
    // Leaving here also skips the octree, even when flag 0x8 is set.
    if (!block) return;
    // Only the container form marks the block; in the stream it follows the elements directly.
    if (!b.Stream()) b.U32(0xFFFEDCBAu);
    for (const CobElement& e : cob.elements)
        for (size_t t = 0; t < e.triangles.size(); ++t)
            for (uint16_t w : t < e.neighbours.size() ? e.neighbours[t] : Short3{}) b.U16(w);
    if (!(cob.flags & 0x8)) return;
    b.U32(uint32_t(cob.octree.size()));
    for (const CobOctreeNode& n : cob.octree)
    {
        b.U32(uint32_t(n.entries.size()));
        // The maximum corner comes before the minimum, the reverse of the order in the structure.
        b.Vec(n.max);
        b.Vec(n.min);
        for (const CobOctreeEntry& e : n.entries)
        {
            b.U16(e.element);
            b.U16(uint16_t(e.triangles.size()));
            for (uint16_t t : e.triangles) b.U16(t);
        }
    }
}

void Zone(Bytes& b, const ZoneEntry& z, bool own)
{
    b.U8(z.flags);
    b.U8(z.kind);
    b.U8(z.byte2);
    b.U8(z.tag);
    // Zones owned by a zone set carry one more editor byte than those of a descriptor.
    if (own) b.EditorU8(0);
    // The length is written in both forms, the name's bytes only in the container form.
    b.U32(uint32_t(z.name.size()));
    if (!b.Stream()) b.Raw(z.name);
    b.EditorU8(0);
    for (float f : z.shape) b.F32(f);
}
}  // namespace

std::string WriteCobSetFile(const std::vector<uint32_t>& keys, uint8_t activeMask, const CollisionForm& form,
                            bool shortForm, uint8_t byte2, uint8_t byte3)
{
    Bytes b(form);
    // The short form holds nothing but the keys, so the mask and both bytes are dropped.
    if (!shortForm)
    {
        b.U8(uint8_t(keys.size()));
        b.U8(activeMask);
        b.U8(byte2);
        b.U8(byte3);
    }
    for (uint32_t k : keys) b.U32(k);
    return b.Take();
}

std::string WriteCobFile(const CobFile& cob, const CollisionForm& form)
{
    Bytes b(form);
    b.U32(cob.materialKey);
    b.U8(cob.kind);
    b.U8(cob.flags);
    // Kind 5 is a triangle mesh; other kinds write one value and as many floats as shape holds.
    if (cob.kind == 5)
        Triangles(b, cob);
    else
    {
        b.U32(cob.volumeValue);
        for (float f : cob.shape) b.F32(f);
    }
    if (!cob.lineEvents.empty()) b.Raw(WriteLineEventSet(cob.lineEvents, form));
    b.Raw(cob.tail);
    return b.Take();
}

std::string WriteLineEventSet(const std::vector<LineEventElement>& elements, const CollisionForm& form)
{
    Bytes b(form);
    b.U32(uint32_t(elements.size()));
    for (const LineEventElement& e : elements)
    {
        b.U32(e.classKind);
        // Bit 31 follows hasValue whatever the caller passed, so it agrees with the optional word
        // at the end: flags 0x80000001 without a value become 1.
        b.U32((e.flags & 0x7FFFFFFFu) | (e.hasValue ? 0x80000000u : 0u));
        b.Vec(e.p0);
        b.Vec(e.p1);
        b.Vec(e.direction);
        b.F32(e.size);
        if (e.hasValue) b.U32(e.value);
    }
    return b.Take();
}

std::string WriteGameMaterialFile(const std::vector<GameMaterialEntry>& materials, const CollisionForm& form)
{
    Bytes b(form);
    b.U32(uint32_t(materials.size()));
    // All ids come first, then the 16-byte bodies in the same order, so an id and its body share
    // an index.
    for (const GameMaterialEntry& m : materials) b.U32(m.id);
    for (const GameMaterialEntry& m : materials)
    {
        b.U32(m.flags);
        b.U32(m.value1);
        b.U32(m.value2);
        b.U8(m.value);
        b.U8(m.type);
        b.U16(m.word);
    }
    return b.Take();
}

std::string WriteZoneDescriptorFile(const ZoneDescriptorFile& d, const CollisionForm& form)
{
    Bytes b(form);
    b.U8(uint8_t(d.zones.size()));
    b.U8(d.byte1);
    b.EditorU8(0);
    b.EditorU8(0);
    // The table is always 16 bytes, however many zones there are.
    for (uint8_t i : d.indexTable) b.U8(i);
    for (const ZoneEntry& z : d.zones) Zone(b, z, false);
    return b.Take();
}

std::string WriteZoneSetFile(const ZoneSetFile& z, const CollisionForm& form)
{
    Bytes b(form);
    b.U32(z.descriptorKey);
    if (z.keyOnly) return b.Take();
    b.U8(z.zoneCount);
    b.U8(z.sharedCount);
    b.U8(z.ownCount);
    // When the counts disagree, such as 2 shared and 1 own against 4 zones, the file ends here
    // after 7 bytes.
    if (z.sharedCount + z.ownCount != z.zoneCount) return b.Take();
    b.U8(z.byte7);
    for (uint8_t i : z.indices) b.U8(i);
    for (const ZoneEntry& own : z.ownZones) Zone(b, own, true);
    // The default of -1 is written as 0xFFFF.
    b.U16(uint16_t(z.activeZone));
    b.U16(z.ownMask);
    b.EditorU8(0);
    b.EditorU8(0);
    b.U16(z.word20);
    b.U16(z.word22);
    b.U8(z.byte24);
    b.U8(z.byte25);
    return b.Take();
}

}  // namespace contentkit
