/*
 * Serialises game objects, worlds and lists into byte strings, either in the full container layout
 * or in the shorter stream layout. The public writers each create a byte sink and push fields
 * through it in file order; nothing is kept between calls. For a game object, the identity flags
 * and the version decide which blocks follow the header, and the same sink passes through the
 * base, visual and extended helpers. Calls whose names begin with S write nothing in stream mode,
 * so one code path yields both layouts. The order of the calls is the format, so moving a line
 * changes the files.
 */
#include "contentkit/WorldWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
// Append-only sink. The stream flag is fixed when the sink is made, because a file that mixed both
// layouts could not be parsed.
struct Out
{
    std::string bytes;
    bool stream;

    // Copies the value as it lies in memory, so the output is little-endian only on a
    // little-endian host.
    void U32(uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
    void U16(uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); }
    void U8(uint8_t v) { bytes.push_back(char(v)); }
    void F(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    /// An editor-only field: left out of the stream.
    void SU32(uint32_t v)
    {
        if (!stream) U32(v);
    }
    void SPad(size_t n)
    {
        if (!stream) bytes.append(n, '\0');
    }
    void Tag(const char* t) { bytes.append(t, 4); }
    void M(const Matrix& m)
    {
        for (float f : m.axes) F(f);
        for (float f : m.t) F(f);
        F(m.w);
        U32(m.type);
    }
    // The length precedes the characters and no terminator follows.
    void Name(const std::string& s)
    {
        U32(uint32_t(s.size()));
        bytes += s;
    }
};

void Visual(Out& o, const GaoVisual& v, uint32_t V)
{
    o.U32(v.goKey);
    o.U32(v.materialKey);
    o.U32(v.drawMask);
    if (V >= 3) o.U8(v.displayByte2);
    if (V >= 5) o.U8(v.displayByte0);
    o.U32(v.layerWord);
    o.U32(uint32_t(v.values.size()));
    for (uint32_t x : v.values) o.U32(x);
    // Below version 4 a set presence bit means that the block is left out. A layerWord of 0x0300
    // gives 0x03, which drops the blockAWord part and the light map; from version 4 on, presence
    // is 0 and all four parts are written.
    uint32_t presence = V < 4 ? (v.layerWord >> 8) & 0xFF : 0;
    if (!(presence & 0x01))
    {
        o.SU32(v.blockAWord);
        if (v.blockAWord == 1) o.SPad(8);
    }
    if (!(presence & 0x02))
    {
        o.SU32(0);
        o.U32(v.lightMapKey);
        o.SU32(uint32_t(v.lightMapGroups.size()));
        for (uint32_t c : v.lightMapGroups)
        {
            o.SU32(c);
            // Six zero words per counted item, in the container only: a count of 2 gives 48 bytes.
            o.SPad(24 * c);
        }
    }
    if (!(presence & 0x04)) o.U32(v.keyC);
    if (!(presence & 0x20)) o.U32(v.keyD);
    // These two bytes go into both layouts, unlike the SPad filler.
    if (V >= 4 && V <= 6) o.bytes.append(2, '\0');
    // The container refers to the colours by key, while the stream carries them inline: a word of
    // 0 for none, or 1, the size and the bytes. The colourKey is therefore not written to a
    // stream.
    if (V >= 7)
    {
        o.SU32(0);
        o.SU32(0);
        o.SU32(v.colourKey);
        o.SU32(0);
        if (o.stream)
        {
            o.U32(v.inlineColour.empty() ? 0 : 1);
            if (!v.inlineColour.empty())
            {
                o.U32(uint32_t(v.inlineColour.size()));
                o.bytes += v.inlineColour;
            }
        }
    }
}

void Extended(Out& o, const Gao& g)
{
    const GaoExtended& e = g.ext;
    o.U32(e.groupKey);
    // Only announces the list; its raw bytes come near the end, after the flag-dependent blocks.
    o.U32(e.modifierList.empty() ? 0 : 1);
    o.U32(e.value48);
    o.U32(e.value52);
    o.SPad(20);
    o.U16(e.initialMask);
    o.SPad(2);
    o.U8(e.byte44);
    o.U8(e.byte45);
    o.U16(e.recordFlags);
    uint32_t id = g.identity;
    if (id & 0x20) o.U32(e.aiKey);
    if (id & 0x2000000) o.U32(e.eventsKey);
    if (id & 0x8000000) o.U32(0);
    if (id & 0x20000000)
    {
        o.U32(e.paramSize);
        // A size of 12 writes three words and 20 writes five; the limit of 5 is the length of the
        // array.
        for (uint32_t i = 0; i < e.paramSize / 4 && i < 5; ++i) o.U32(e.params[i]);
    }
    if (id & 0x40000) o.U32(e.linksKey);
    if (id & 0x10) o.U32(e.lightKey);
    if (id & 0x40)
    {
        o.U32(0);
        for (uint32_t w : e.script) o.U32(w);
    }
    o.bytes += e.modifierList;
    // This block hangs on the state byte, not on the identity flags.
    if (g.stateByte & 0x10) o.bytes += e.windBlock;
}

void Base(Out& o, const Gao& g)
{
    uint32_t id = g.identity;
    if (id & 0x4000) Visual(o, g.visual, g.version);
    if (id & 0x400000)
    {
        o.U32(g.fatherKey);
        o.M(g.localMatrix);
    }
    if (id & 0x2)
    {
        for (uint32_t w : g.animWords) o.U32(w);
        if (g.version >= 2)
        {
            o.U32(uint32_t(g.boneVisuals.size()));
            for (const GaoVisual& b : g.boneVisuals)
            {
                // A bone with goKey 0 shrinks to a single 0 word. The default key 0xFFFFFFFF
                // counts as present.
                o.U32(b.goKey ? 1 : 0);
                if (b.goKey) Visual(o, b, g.version);
            }
        }
        o.U32(g.actionKitKey);
    }
    if (id & 0x200000)
    {
        // Picks the form of the additional entries: key and value pairs, or whole matrices.
        // Without bit 0x200000 neither form nor its count is written.
        if (id & 0x1000000)
        {
            o.U32(uint32_t(g.addRefs.size()));
            for (auto [k, v] : g.addRefs)
            {
                o.U32(k);
                o.U32(v);
            }
        }
        else
        {
            o.U32(uint32_t(g.addMatrices.size()));
            for (const Matrix& m : g.addMatrices)
            {
                o.M(m);
                o.SPad(64);
            }
        }
    }
}
}  // namespace

std::string WriteGao(const Gao& g, bool stream)
{
    Out o{{}, stream};
    o.Tag(".gao");
    o.U32(g.version);
    o.U32(0);
    o.U32(g.identity);
    // The name stands here from version 2 on, and at the very end for versions 0 and 1.
    if (g.version >= 2) o.Name(g.name);
    o.U32(g.controlFlags);
    o.U8(g.stateByte);
    o.U8(g.displayLevel);
    o.SPad(2);
    o.U8(g.displayByte);
    o.U8(g.byte29);
    o.U8(g.typeFlags);
    o.U8(g.stampBits);
    o.M(g.matrix);
    o.SU32(0);
    int nbv = (g.identity & 0x80000) ? 12 : 6;
    for (int i = 0; i < nbv; ++i) o.F(g.bv[i]);
    uint32_t id = g.identity;
    bool base = (id & 0x1000) != 0;
    bool ext = (id & 0x2000) != 0;
    // Bits 0x1000 and 0x2000 gate whole blocks: a visual bit 0x4000 without 0x1000 writes nothing.
    if (base) Base(o, g);
    if (ext) Extended(o, g);
    if (id & 0x600) o.U32(g.zoneSetKey);
    if (id & 0x100) o.U32(g.collisionSetKey);
    if (g.version <= 1) o.Name(g.name);
    return o.bytes;
}

std::string WriteWow(const Wow& w, bool stream)
{
    Out o{{}, stream};
    o.Tag(".wow");
    o.U32(w.version);
    o.U32(w.capacity);
    o.SU32(0);
    // Cutting at 59 leaves at least one zero byte in the fixed 60-byte field.
    std::string name = w.name.substr(0, 59);
    name.resize(60, '\0');
    o.bytes += name;
    o.U32(w.keyListKey);
    o.M(w.matrix);
    o.U32(w.viewValueBits);
    o.U32(w.value);
    o.SU32(0);
    o.U32(w.byteValue);
    o.bytes.append(40, '\0');
    o.SU32(0);
    o.U32(w.gridKeyA);
    o.U32(w.gridKeyB);
    o.U32(w.objectListKey);
    o.U32(w.networkKey);
    o.U32(w.textBankKey);
    return o.bytes;
}

std::string WriteObjectList(const std::vector<uint32_t>& keys, bool stream)
{
    Out o{{}, stream};
    // No count is written, so the number of entries follows from the length: 8 bytes each in the
    // container, 4 in the stream.
    for (uint32_t k : keys)
    {
        o.U32(k);
        if (!stream) o.Tag(".gao");
    }
    return o.bytes;
}

std::string WriteKeyList(const std::vector<uint32_t>& keys, bool stream)
{
    Out o{{}, stream};
    for (uint32_t k : keys)
    {
        o.U32(k);
        o.SU32(0);
    }
    return o.bytes;
}

std::string WriteWol(const std::vector<WolEntry>& entries)
{
    Out o{{}, false};
    for (const WolEntry& e : entries)
    {
        o.U32(e.key);
        o.Tag(e.nested ? ".wol" : ".wow");
    }
    return o.bytes;
}

std::string WriteWorldListTable(const std::vector<ExpandedList>& lists)
{
    Out o{{}, false};
    o.U32(uint32_t(lists.size()));
    for (const ExpandedList& l : lists)
    {
        o.U32(l.key);
        o.U32(uint32_t(l.worlds.size()));
        for (uint32_t k : l.worlds) o.U32(k);
    }
    return o.bytes;
}

}  // namespace contentkit
