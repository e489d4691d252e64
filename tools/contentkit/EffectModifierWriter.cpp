/*
 * Serialises modifier settings into the byte blocks a loader would read. Each function makes a
 * fresh Out for the requested form, appends the fields in file order and returns the bytes. Out
 * hides byte order and the words that only the container layout has, while the functions decide by
 * version or kind which fields exist. Nothing is padded or tagged, so the order of the calls is
 * the format itself.
 */
#include "contentkit/EffectModifierWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
struct Out
{
    // Held by reference, so an Out must not outlive the form it was made with; here each one lives
    // inside a single call.
    const ModifierForm& form;
    std::string bytes;

    void U32(uint32_t v)
    {
        // The value is appended from memory, so this relies on a little-endian host: only
        // big-endian output needs the swap.
        if (form.bigEndian) v = __builtin_bswap32(v);
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    }
    void U16(uint16_t v)
    {
        if (form.bigEndian) v = __builtin_bswap16(v);
        bytes.append(reinterpret_cast<const char*>(&v), 2);
    }
    void U8(uint8_t v) { bytes.push_back(char(v)); }
    void F(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void V(const float v[3])
    {
        F(v[0]);
        F(v[1]);
        F(v[2]);
    }
    // For words that the container layout has and the speed-mode layout leaves out. Using U32 in
    // its place would shift every later field of a stream block by four bytes.
    void SU32(uint32_t v)
    {
        if (!form.stream) U32(v);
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

std::string WaterBlock(const std::vector<uint8_t>* rowMask, const std::vector<uint8_t>* columnMask,
                       const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(0);
    o.U32(rowMask ? 1 : 0);
    // The column mask is written only along with a row mask. With a row mask and no column mask, a
    // zero length follows the row bytes; without a row mask the block is just two words.
    if (rowMask)
    {
        o.U32(uint32_t(rowMask->size()));
        o.bytes.append(rowMask->begin(), rowMask->end());
        const std::vector<uint8_t> none;
        const std::vector<uint8_t>& c = columnMask ? *columnMask : none;
        o.U32(uint32_t(c.size()));
        o.bytes.append(c.begin(), c.end());
    }
    return o.bytes;
}

std::string WaterSurfaceBlock(const WaterSurfaceFields& f, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(f.version);
    o.M(f.matrix);
    o.F(f.damping);
    o.F(f.speed);
    o.F(f.impulseScale);
    o.F(f.impulseLimit);
    o.F(f.rainStrength);
    o.U32(f.rainDrops);
    o.U32(f.resolution);
    o.F(f.nearDistance);
    o.F(f.farDamping);
    o.U32(f.noRainWhenFar);
    o.F(f.farDistance);
    if (f.version >= 4) o.U32(f.extra);
    return o.bytes;
}

std::string WakeBlock(uint32_t version, uint32_t timed, float amplitude, float period, const uint32_t keys[3],
                      const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(version);
    o.U32(0);
    // Older versions end here with 8 bytes. From version 2 the block is 15 words, 60 bytes, in
    // which the two fractions and the numbers between the keys are fixed and not settable.
    if (version < 2) return o.bytes;
    o.U32(timed);
    o.F(amplitude);
    o.F(period);
    o.F(0.5f);
    o.F(0.25f);
    o.U32(keys[0]);
    o.U32(1);
    o.U32(2);
    o.U32(keys[1]);
    o.U32(3);
    o.U32(4);
    o.U32(keys[2]);
    o.U32(5);
    return o.bytes;
}

std::string LagAxisBlock(float stored, const float rates[3], float stored2, const ModifierForm& form)
{
    Out o{form, {}};
    o.SU32(0);
    o.F(stored);
    o.V(rates);
    o.F(stored2);
    return o.bytes;
}

std::string LagChainBlock(uint32_t count, float directionRate, float lengthRate, float rateStep,
                          const std::vector<uint32_t>& indices, const ModifierForm& form)
{
    Out o{form, {}};
    o.SU32(0);
    o.U32(count);
    o.F(directionRate);
    o.F(lengthRate);
    o.F(rateStep);
    // The block always has 20 slots: missing indices become 0 and those past the twentieth are
    // dropped. The count written above is the caller's and is not checked against the list.
    for (size_t i = 0; i < 20; ++i) o.U32(i < indices.size() ? indices[i] : 0);
    return o.bytes;
}

std::string EmitBlock(uint32_t stored, uint32_t options, uint32_t targetKey, const ModifierForm& form)
{
    Out o{form, {}};
    // Unlike the leading word of the lag and trail blocks, this zero is written in both layouts,
    // so the block is always 16 bytes.
    o.U32(0);
    o.U32(stored);
    o.U32(options);
    o.U32(targetKey);
    return o.bytes;
}

std::string TrailBlock(uint32_t version, uint32_t flags, const std::vector<TrailPointRecord>& points,
                       uint32_t materialKey, uint32_t widthMode, float period, uint32_t stored, const float offset[3],
                       const ModifierForm& form)
{
    Out o{form, {}};
    o.SU32(0);
    o.U32(version);
    o.U32(flags);
    o.U32(uint32_t(points.size()));
    for (const TrailPointRecord& p : points)
    {
        o.U32(p.bone);
        o.F(p.width);
    }
    o.U32(materialKey);
    // Each version keeps the fields of the one before and appends its own. Version 4 with two
    // points is 14 words in a stream, 56 bytes, and 60 bytes in a container.
    if (version >= 1) o.U32(widthMode);
    if (version >= 2) o.F(period);
    if (version >= 3) o.U32(stored);
    if (version >= 4) o.V(offset);
    return o.bytes;
}

std::string GlowBlock(uint32_t version, float querySize, float size, float pull, const float offset[3], float min,
                      float max, uint32_t materialKey, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(version);
    o.F(querySize);
    // The two zero words sit between the floats and not at the end, so they move every field
    // behind them.
    if (version <= 2) o.U32(0);
    o.F(size);
    if (version <= 2) o.U32(0);
    o.F(pull);
    o.V(offset);
    o.F(min);
    o.F(max);
    o.U32(materialKey);
    return o.bytes;
}

// Versions only add fields at the end. The sizes are 16 bytes for version 0, then 28, 32, 36, 68,
// 132, 136, 140, 144, 172 and 184 for version 10, the same in both layouts.
std::string ScatterBlock(const ScatterFields& f, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(0);
    o.U32(f.version);
    o.F(f.baseSize);
    o.F(f.size2);
    if (f.version >= 1)
    {
        o.F(f.normalOffset);
        o.F(f.threshold);
        o.U32(uint32_t(f.levels));
    }
    if (f.version >= 2) o.U32(f.mask);
    if (f.version >= 3) o.F(f.jitter);
    // 32 bytes that no field of ScatterFields controls; they only hold the place, and the layers
    // of version 5 start right behind them.
    if (f.version >= 4) o.bytes.append(32, '\x5A');
    if (f.version >= 5)
        for (int i = 0; i < 4; ++i)
        {
            o.U32(f.layerMaterial[i]);
            o.F(f.layerScale[i]);
            o.F(f.layerJitter[i]);
            o.F(f.layerSecond[i]);
        }
    if (f.version >= 6) o.F(f.alphaScale);
    if (f.version >= 7) o.U32(f.flags);
    if (f.version >= 8) o.F(f.viewPush);
    if (f.version >= 9)
    {
        o.F(f.alphaGrazing);
        o.F(f.alphaFacing);
        o.U32(f.groundMode);
        o.F(f.waveAmplitude);
        o.F(f.wavePhase);
        o.F(f.wavePhaseSpeed);
        o.F(f.waveFrequency);
    }
    if (f.version >= 10)
    {
        o.F(1);
        o.F(1);
        o.F(f.secondPhaseSpeed);
    }
    return o.bytes;
}

std::string StrandsBlock(const StrandFields& f, const ModifierForm& form)
{
    Out o{form, {}};
    o.U32(f.version);
    if (f.version == 0) return o.bytes;
    o.U32(f.flags);
    o.U32(f.kind);
    switch (f.kind)
    {
    case 1:
        // This kind stores v before u, the reverse of the default case.
        o.U32(f.v);
        o.U32(f.u);
        break;
    case 3:
        o.SU32(0);
        // All floats are written while the count is a whole division, so the list must hold a
        // multiple of six: 12 floats give a count of 2.
        o.U32(uint32_t(f.explicitPoints.size() / 6));
        for (float x : f.explicitPoints) o.F(x);
        break;
    case 4:
        o.U16(uint16_t(f.u));
        o.F(0);
        o.U32(f.referenceKey);
        // The gap before the next word depends on version and layout: two bytes from version 3,
        // one byte in an older container block, none in an older stream. The fields behind it are
        // therefore not aligned.
        if (f.version > 2)
            o.U16(uint16_t(f.v));
        else if (!form.stream)
            o.U8(0);
        o.SU32(0);
        if (f.version > 5) o.U16(uint16_t(f.bone));
        o.U32(f.skinCount);
        if (f.version > 6)
            o.bytes.append(f.skin.begin(), f.skin.end());
        else
            for (uint32_t i = 0; i < f.skinCount; ++i) o.U32(0);
        break;
    default:
        o.U32(f.u);
        o.U32(f.v);
        break;
    }
    for (float p : f.params) o.F(p);
    for (uint32_t c : f.colours) o.U32(c);
    o.U32(f.materialKey);
    if (f.version > 1) o.U32(f.instance);
    return o.bytes;
}

std::string SpreadBlock(const SpreadFields& f, const ModifierForm& form)
{
    Out o{form, {}};
    const uint32_t v = f.version;
    o.U32(v);
    o.U32(f.instance);
    o.U32(f.subKind);
    switch (f.subKind)
    {
    case 0:
        o.U32(f.options);
        o.F(f.duration);
        if (v > 2) o.F(f.closeDuration);
        // This word exists only in versions 4 to 7 and only in the container layout.
        if (v > 3 && v <= 7 && !form.stream) o.F(0);
        o.U32(f.keys[0]);
        if (v > 4) o.U32(f.keys[1]);
        if (v > 0) o.U32(f.keys[2]);
        if (v > 5)
        {
            o.F(f.fadeIn);
            o.F(f.hold);
            o.F(f.param4);
        }
        if (v > 6)
        {
            o.F(f.sharpness);
            o.U32(f.target);
        }
        if (v > 7)
        {
            o.F(f.noiseFrequency);
            o.F(f.noiseAmplitude);
            o.F(f.paletteScale);
            o.F(f.fadeOut);
            o.F(f.fadeIn2);
        }
        if (v >= 10) o.U32(f.firstSub);
        // Later versions also insert fields in the middle: this word of version 17 stands before
        // one that came with version 11. Each test must stay at its place in the order.
        if (v >= 17) o.U32(f.secondSub);
        if (v > 10) o.U32(f.startBone);
        if (v >= 10)
        {
            // Links carry three components before version 14 and seven from then on. One link
            // takes 32 bytes in versions 10 to 12, 33 in version 13, 69 in version 14 and 77 from
            // version 15, where end time and axis scale join.
            const int k = v < 14 ? 3 : 7;
            o.U32(uint32_t(f.links.size()));
            for (const SpreadLinkRecord& l : f.links)
            {
                o.F(l.startTime);
                for (int j = 0; j < k; ++j) o.F(l.start[j]);
                for (int j = 0; j < k; ++j) o.F(l.end[j]);
                o.U8(0);
                for (int j = 0; j < k; ++j) o.U8(l.next[j]);
                if (v > 12) o.U8(l.mask);
                if (v > 14)
                {
                    o.F(l.endTime);
                    o.F(l.axisScale);
                }
            }
        }
        if (v > 11) o.U32(f.levelOffset);
        if (v >= 16) o.U32(f.referenceKey);
        break;
    case 1:
        for (int i = 0; i < 3; ++i) o.U32(f.placedKeys[i]);
        o.F(f.delay);
        // Version 9 has three placed keys and three offsets; the fourth key and offset come
        // together from version 10, behind the first three and not among them.
        if (v > 8)
            for (int i = 0; i < 3; ++i) o.V(f.offsets[i]);
        if (v >= 10)
        {
            o.U32(f.placedKeys[3]);
            o.V(f.offsets[3]);
        }
        break;
    case 2:
        o.V(f.vector);
        o.F(f.value);
        break;
    default:
        o.U32(f.firstValue);
        o.U32(f.subMaterial);
        break;
    }
    return o.bytes;
}

}  // namespace contentkit
