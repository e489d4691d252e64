/*
 * Builds the bytes of graphic objects in memory and returns them as strings. A typical writer
 * collects its payload in an Out, which carries the byte order and the form, then hands it to
 * WriteGraphicObject for the type id and version in front. The sequence of append calls is the
 * layout itself, so a word added, dropped or moved shifts all that follows it. Version tests
 * choose which words exist, and the stream form mostly differs by the words that go through
 * Out::S.
 */
#include "contentkit/GraphicWriter.h"

#include <cstring>

#include "contentkit/ContainerWriter.h"

namespace contentkit
{

std::string WriteGraphicObject(uint32_t type, uint32_t version, const std::string& payload, bool bigEndian)
{
    std::string out;
    PutU32(out, type, bigEndian);
    PutU32(out, version, bigEndian);
    return out + payload;
}

// Only the two words here follow bigEndian. The vertex bytes are copied as they are, so the caller
// supplies them in the target order and count x stride long.
std::string WriteColourVertices(uint32_t count, uint32_t stride, const std::string& data, bool bigEndian)
{
    std::string out;
    PutU32(out, count, bigEndian);
    PutU32(out, stride, bigEndian);
    return out + data;
}

// With a block of 3 vertices of stride 4, the block is 8 + 12 = 20 bytes and the file 28: present
// word, size word, block.
std::string WriteColourBufferFile(const std::string& block, bool bigEndian)
{
    std::string out;
    PutU32(out, block.empty() ? 0 : 1, bigEndian);
    if (block.empty()) return out;
    PutU32(out, uint32_t(block.size()), bigEndian);
    return out + block;
}

}  // namespace contentkit

namespace contentkit
{

namespace
{

// Payload under construction. The writers fill it by position as {big, stream, bytes}, so the
// order of these members matters.
struct Out
{
    bool big;
    bool stream;
    std::string bytes;
    void U32(uint32_t v) { PutU32(bytes, v, big); }
    void U16(uint16_t v)
    {
        if (big)
        {
            bytes.push_back(char(v >> 8));
            bytes.push_back(char(v));
        }
        else
        {
            bytes.push_back(char(v));
            bytes.push_back(char(v >> 8));
        }
    }
    void U8(uint8_t v) { bytes.push_back(char(v)); }
    void F(float f)
    {
        // The float's bit pattern goes through U32, so floats get the same byte order as words.
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    /// A word the recorded stream leaves out.
    void S(uint32_t v = 0)
    {
        if (!stream) U32(v);
    }
    void M(const Matrix& m)
    {
        for (float f : m.axes) F(f);
        for (float f : m.t) F(f);
        F(m.w);
        U32(m.type);
    }
};

// Appends the prebuilt vertex block and index lists, for both the inline stream form and the
// separate buffer file. No triangle counts are written here; WriteGeometry puts them just before
// its call.
void Prebuilt(Out& o, const Geometry& g)
{
    const GeoPrebuilt& p = g.prebuilt;
    // Assembled apart because its byte size comes first. Four vertices of stride 32 give 12 + 128
    // = 140; when every field is zero or empty the block stays empty and the size word is 0.
    Out block{o.big, false, {}};
    if (p.vertexCount || p.stride || !p.vertices.empty() || p.format)
    {
        block.U32(p.format);
        block.U32(p.vertexCount);
        block.U32(p.stride);
        block.bytes += p.vertices;
    }
    o.U32(uint32_t(block.bytes.size()));
    o.bytes += block.bytes;
    o.U32(p.indexes ? 1 : 0);
    if (!p.indexes) return;
    for (const GeoElement& e : g.elements)
        for (const GeoTriangle& t : e.triangles)
            for (uint16_t i : t.points) o.U16(i);
}

}  // namespace

std::string WriteGeometry(const Geometry& g, uint32_t version, bool stream, bool bigEndian)
{
    Out o{bigEndian, stream, {}};
    if (version >= 4) o.U32(g.renderFlags);
    // Version 6 has five words that the stream omits and a zero in the place where version 7 and
    // later carry the options; versions 4 and 5 have neither.
    if (version == 6)
    {
        for (int i = 0; i < 5; ++i) o.S();
        o.U32(0);
    }
    else if (version >= 7)
    {
        o.U32(g.options);
    }
    const uint32_t points = uint32_t(g.points.size());
    o.U32(points);
    o.U32(g.colourCount);
    if (version >= 3) o.U32(g.hasColours ? 1 : 0);
    o.U32(uint32_t(g.uvs.size()));
    o.U32(uint32_t(g.elements.size()));
    o.S();
    if (version <= 1) o.U32(0);
    if (g.bones.empty())
    {
        o.U32(0);
    }
    else
    {
        // The skin block opens with this marker in place of the zero word written when there are
        // no bones. Bones follow last to first.
        o.U32(0xC0DE2002);
        o.U16(0);
        o.U16(uint16_t(g.bones.size()));
        for (auto b = g.bones.rbegin(); b != g.bones.rend(); ++b)
        {
            o.U16(b->index);
            o.U16(uint16_t(b->weights.size()));
            o.M(b->reference);
            for (const auto& [point, weight] : b->weights)
            {
                // Weight and point index share one word: the float's upper 16 bits stay and the
                // index takes the lower 16. Weight 0.5 (0x3F000000) on point 7 becomes 0x3F000007.
                // Weights with finer mantissa bits are truncated, so 0.3 is stored as about
                // 0.2988.
                uint32_t bits;
                std::memcpy(&bits, &weight, 4);
                o.U32((bits & 0xFFFF0000u) | point);
            }
        }
    }
    if (version >= 1) o.U32(g.hasNormals ? 1 : 0);
    for (const auto& p : g.points)
        for (float f : p) o.F(f);
    // The full form holds three floats per point whatever the flags, with zeros where normals has
    // no entry. The stream holds them only from version 3 on and only when hasNormals is set.
    const bool keepNormals = version >= 3 && g.hasNormals;
    for (uint32_t i = 0; i < points; ++i)
        for (int k = 0; k < 3; ++k)
        {
            const float f = i < g.normals.size() ? g.normals[i][k] : 0.0f;
            if (keepNormals)
                o.F(f);
            else if (!stream)
                o.F(f);
        }
    // Versions below 3 have no has-colours word, so their colours are written in both forms. From
    // version 3 on, a geometry without the flag keeps them in the full form only.
    const bool colourFlag = version < 3 || g.hasColours;
    // The count word above keeps colourCount unchanged, but at most one colour per point is
    // stored: a count of 10 with 8 points writes 10 and then 8 colours.
    const uint32_t stored = g.colourCount < points ? g.colourCount : points;
    for (uint32_t i = 0; i < stored; ++i)
    {
        const uint32_t c = i < g.colours.size() ? g.colours[i] : 0;
        if (colourFlag)
            o.U32(c);
        else
            o.S(c);
    }
    for (const auto& uv : g.uvs)
    {
        o.F(uv[0]);
        o.F(uv[1]);
    }
    for (const GeoElement& e : g.elements)
    {
        o.U32(uint32_t(e.triangles.size()));
        o.U32(e.materialId);
        if (version <= 1)
        {
            o.U32(0);
            o.U32(0);
        }
        for (int i = 0; i < 6; ++i) o.S();
    }
    // Triangles come in a second pass, after the headers of all elements; WriteElementSet instead
    // puts them right behind each element's count.
    for (const GeoElement& e : g.elements)
        for (const GeoTriangle& t : e.triangles)
        {
            for (uint16_t i : t.points) o.U16(i);
            for (uint16_t i : t.uvs) o.U16(i);
            o.U32(t.flags);
            o.S();
        }
    o.U32(g.flags);
    if (g.flags & 1)
        for (const GeoElement& e : g.elements)
        {
            o.U32(0);
            o.U32(uint32_t(e.strips.size()));
            for (const GeoStrip& s : e.strips)
            {
                const uint32_t n = uint32_t(s.pairs.size());
                // Bit 31 tells the two strip layouts apart. Five pairs give 0x80000005 with the
                // pairs next, or a plain 5 followed in the full form by five filler words before
                // the pairs.
                if (s.countOnly)
                {
                    o.U32(n | 0x80000000u);
                }
                else
                {
                    o.U32(n);
                    for (uint32_t i = 0; i < n; ++i) o.S(0xDDDDDDDD);
                }
                for (const auto& [p, uv] : s.pairs)
                {
                    o.U16(p);
                    o.U16(uv);
                }
            }
        }
    o.U32(g.spriteCountWord != 0xFFFFFFFF ? g.spriteCountWord : uint32_t(g.sprites.size()));
    // Records depend on the real number of sprites, not on spriteCountWord: none are written for 0
    // or for 256 and more. They go out last to first, like the bones.
    if (!g.sprites.empty() && g.sprites.size() < 256)
    {
        o.U32(0);
        for (auto s = g.sprites.rbegin(); s != g.sprites.rend(); ++s)
        {
            o.U32(s->ratio);
            o.U32(s->size);
            o.U32(s->materialId);
            o.U32(uint32_t(s->pairs.size()));
            o.S();
            for (const auto& [p, uv] : s->pairs)
            {
                o.U16(p);
                o.U16(uv);
            }
        }
    }
    if (version >= 7)
    {
        o.S();
        o.S();
        o.S(g.prebuiltKey);
        o.S();
    }
    // Here the stream carries the buffers inline, after a table of each element's material and
    // triangle count, which gives the lengths of the index lists.
    if (stream && (g.options & 0x4))
    {
        o.U32(uint32_t(g.elements.size()));
        for (const GeoElement& e : g.elements)
        {
            o.U32(e.materialId);
            o.U32(uint32_t(e.triangles.size()));
        }
        Prebuilt(o, g);
    }
    return WriteGraphicObject(1, version, o.bytes, bigEndian);
}

std::string WritePrebuiltBuffers(const Geometry& g, bool bigEndian)
{
    Out o{bigEndian, false, {}};
    Prebuilt(o, g);
    return o.bytes;
}

std::string WriteLayeredMaterial(const LayeredMaterial& m, uint32_t version, bool stream, bool bigEndian)
{
    Out o{bigEndian, stream, {}};
    o.S();
    o.S();
    o.U32(m.colour);
    o.S();
    o.S();
    o.U32(m.options);
    o.U32(m.hasLayers ? 1 : 0);
    o.U32(0);
    // Version 1 exists with and without this word, and padTo 64 selects the longer one. In the
    // full form with one layer it makes 8 + 36 + 20 = 64 bytes, against 60 without it.
    const bool extra = version >= 2 || (version == 1 && m.padTo == 64);
    if (extra) o.S();
    if (m.hasLayers)
        for (size_t i = 0; i < m.layers.size(); ++i)
        {
            const MatLayer& l = m.layers[i];
            // Layers carry no count: 1 here announces another layer and 0 marks the last.
            o.U16(i + 1 < m.layers.size() ? 1 : 0);
            o.U16(l.alpha);
            o.U32(l.flags);
            o.U32(l.uParams);
            o.U32(l.vParams);
            if (version >= 3) o.U32(l.animWord);
            o.U32(l.textureKey);
        }
    std::string out = WriteGraphicObject(5, version, o.bytes, bigEndian);
    // The length compared includes the 8-byte header. Longer content is left whole.
    if (m.padTo > out.size()) out.append(m.padTo - out.size(), '\0');
    return out;
}

std::string WriteMultiMaterial(const std::vector<uint32_t>& keys, bool bigEndian)
{
    Out o{bigEndian, false, {}};
    o.U32(uint32_t(keys.size()));
    for (uint32_t k : keys) o.U32(k);
    return WriteGraphicObject(4, 0, o.bytes, bigEndian);
}

std::string WriteLight(const Light& l, uint32_t version, bool stream, bool bigEndian)
{
    Out o{bigEndian, stream, {}};
    o.U32(l.flags);
    o.U32(l.colour);
    if (version >= 5) o.S();
    o.F(l.nearValue);
    o.F(l.farValue);
    o.F(l.third);
    o.F(l.fourth);
    if (version >= 1) o.F(l.fifth);
    if (version < 6) o.S();
    // The lists belong to lights whose low four flag bits equal 3, such as 0x203; the default
    // 0x200 writes none. Occluders need version 8, matrices version 9.
    if ((l.flags & 0xF) == 3)
    {
        if (version >= 8)
        {
            o.U32(uint32_t(l.occluders.size()));
            for (const auto& [key, p] : l.occluders)
            {
                o.U32(key);
                for (float f : p) o.F(f);
                o.S();
            }
        }
        if (version >= 9)
        {
            o.U32(uint32_t(l.matrices.size()));
            for (const Matrix& m : l.matrices)
            {
                for (int i = 0; i < 6; ++i) o.F(0.0f);
                o.M(m);
            }
        }
    }
    return WriteGraphicObject(2, version, o.bytes, bigEndian);
}

std::string WriteLevelOfDetail(uint8_t count, const std::array<uint8_t, 6>& thresholds,
                               const std::vector<uint32_t>& keys, bool stream, bool bigEndian)
{
    Out o{bigEndian, stream, {}};
    o.U8(count);
    // The extra byte makes count and thresholds 8 bytes, so the keys start on a word boundary; in
    // the stream they follow after 7.
    if (!stream) o.U8(0);
    for (uint8_t t : thresholds) o.U8(t);
    for (uint32_t k : keys) o.U32(k);
    return WriteGraphicObject(8, 0, o.bytes, bigEndian);
}

std::string WriteElementSet(uint32_t firstWord, uint32_t geometryKey, const std::vector<GeoElement>& elements,
                            uint32_t version, bool stream, bool bigEndian)
{
    Out o{bigEndian, stream, {}};
    o.U32(firstWord);
    o.U32(geometryKey);
    o.U32(uint32_t(elements.size()));
    for (const GeoElement& e : elements)
    {
        if (version >= 1) o.U32(e.materialId);
        o.U32(uint32_t(e.triangles.size()));
        for (const GeoTriangle& t : e.triangles)
        {
            for (uint16_t i : t.points) o.U16(i);
            for (uint16_t i : t.uvs) o.U16(i);
            o.U32(t.flags);
            o.S();
        }
    }
    return WriteGraphicObject(12, version, o.bytes, bigEndian);
}

// Version 0 is five fixed floats, 20 bytes of payload, and does not contain the keys. Version 1
// and later have 92 bytes, with the keys near the end.
std::string WriteTwoTexture(uint32_t version, uint32_t key1, uint32_t key2, bool bigEndian)
{
    Out o{bigEndian, false, {}};
    if (version >= 1) o.U32(7);
    for (int i = 0; i < 4; ++i) o.F(0.25f);
    if (version >= 1)
    {
        for (int i = 0; i < 6; ++i) o.F(0.5f);
        for (int i = 0; i < 6; ++i) o.U32(0);
        o.F(1.0f);
        o.F(1.0f);
    }
    o.F(0.5f);
    if (version >= 1)
    {
        o.U32(key1);
        o.U32(key2);
        o.U32(9);
    }
    return WriteGraphicObject(13, version, o.bytes, bigEndian);
}

std::string WriteType6(const std::array<uint32_t, 4>& values, bool bigEndian)
{
    Out o{bigEndian, false, {}};
    for (uint32_t v : values) o.U32(v);
    return WriteGraphicObject(6, 0, o.bytes, bigEndian);
}

std::string WriteTextObject(uint32_t capacity, bool bigEndian)
{
    std::string payload;
    PutU32(payload, capacity, bigEndian);
    return WriteGraphicObject(10, 0, payload, bigEndian);
}

}  // namespace contentkit
