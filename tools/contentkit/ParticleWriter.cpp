/*
 * Serialises a particle generator into its versioned payload, wraps that in a graphic-object file,
 * and links an object to such a file by key. The payload is written in one pass. An effective
 * version, V, first picks between an old and a newer field order and then decides which optional
 * fields appear, so both the order of the writes and the version tests define the format.
 */
#include "contentkit/ParticleWriter.h"

#include <cstring>

#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"

namespace contentkit
{

namespace
{

struct Out
{
    bool big;
    std::string bytes;
    void U32(uint32_t v) { PutU32(bytes, v, big); }
    void U16(uint16_t v)
    {
        // Splitting by shifts makes the result independent of the host: 0x1234 gives 34 12, or 12
        // 34 when big.
        const char lo = char(v & 0xFF), hi = char(v >> 8);
        bytes.push_back(big ? hi : lo);
        bytes.push_back(big ? lo : hi);
    }
    void U8(uint8_t v) { bytes.push_back(char(v)); }
    void F(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
};

}  // namespace

std::string WriteParticlePayload(const ParticleGenerator& g, uint32_t version, bool bigEndian)
{
    Out o{bigEndian, {}};
    o.U32(g.capacity);
    uint32_t V = version;
    if (version < 21)
    {
        // Below 21 the payload carries its own version, which may differ from the header's and
        // governs every test below. From 21 on no such word is written and the header version is
        // used.
        V = g.payloadVersion ? g.payloadVersion : version;
        o.U32(V);
    }
    const float ranges[14] = {g.speedMin, g.speedMax, g.angle1,   g.angle2,   g.widthMin, g.widthMax, g.heightMin,
                              g.heightMax, g.lifeBMin, g.lifeBMax, g.lifeCMin, g.lifeCMax, g.lifeAMin, g.lifeAMax};
    const float planes[8] = {g.floorHeight, g.floorBounce, g.ceilingHeight, g.ceilingBounce,
                             g.angleMin,    g.angleMax,    g.spinMin,       g.spinMax};
    auto shapeBlock = [&] {
        o.U8(g.shape);
        o.U8(g.velocityMode);
        o.F(g.axisOffset);
        for (float f : g.shapeSize) o.F(f);
    };
    auto motion = [&] {
        for (float f : ranges) o.F(f);
        for (float f : g.gravity) o.F(f);
        o.F(g.friction);
        o.F(g.growth);
    };
    if (V <= 11)
    {
        // Version 9 keeps only the low 16 bits of the flags: 0x12340 is stored as 0x2340.
        if (V == 9)
            o.U16(uint16_t(g.flags));
        else
            o.U32(g.flags);
        shapeBlock();
        o.F(g.rate);
        motion();
        if (V == 11)
            for (uint32_t c : g.colours) o.U32(c);
        else
            o.U32(g.colours[0]);
        for (float f : planes) o.F(f);
        o.U32(g.shapeKey);
    }
    else
    {
        o.U32(g.flags);
        // Starts at version 20; writing it earlier would shift every later field by four bytes.
        if (V > 19) o.U32(g.flags2);
        shapeBlock();
        o.F(g.rate);
        motion();
        for (uint32_t c : g.colours) o.U32(c);
        for (float f : planes) o.F(f);
        o.U8(g.columns);
        o.U8(g.rows);
        o.U8(g.framePeriod);
        o.U32(g.shapeKey);
        o.U32(g.subKeys[0]);
        o.U16(g.subCounts[0]);
        o.U32(g.subKeys[1]);
        o.U16(g.subCounts[1]);
        // The third key and count exist from version 16, directly after the first two pairs.
        if (V > 15)
        {
            o.U32(g.subKeys[2]);
            o.U16(g.subCounts[2]);
        }
        if (V > 13) o.U32(g.instanceKey);
        if (V > 14)
            for (float f : g.moreAngles) o.F(f);
        if (V >= 17)
        {
            o.U8(g.cameraAxis1);
            o.U8(g.cameraAxis2);
        }
    }
    // These tests stand outside the branches but cannot pass for versions up to 11.
    if (V > 17) o.U32(g.soundKey);
    if (V > 18) o.U32(g.unusedWord);
    if (V > 21)
    {
        o.U8(g.motionMode);
        for (float f : g.motion) o.F(f);
        // Only version 23 and up put the scale between the motion values and the centre.
        if (V > 22) o.F(g.attractorScale);
        for (float f : g.attractorCentre) o.F(f);
    }
    return o.bytes;
}

std::string WriteParticleGenerator(const ParticleGenerator& g, uint32_t version, bool bigEndian)
{
    return WriteGraphicObject(11, version, WriteParticlePayload(g, version, bigEndian), bigEndian);
}

void ShowParticles(Gao& object, uint32_t generatorKey)
{
    constexpr uint32_t kBase = 0x1000, kVisual = 0x4000;
    // Or-ed in, so identity flags already set on the object are kept.
    object.identity |= kBase | kVisual;
    object.visual.goKey = generatorKey;
    object.visual.drawMask = 0xFFFFFFFFu;
}

}  // namespace contentkit
