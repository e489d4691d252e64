#pragma once
// The renderer's vertex-shader texts built from the fragments of
// gpu_shadertexts.h for a set of feature flags, and the table of 64 flag sets
// the shader tests run.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "gpu_shadertexts.h"

namespace gputest
{

inline std::string Format(const char* fmt, std::initializer_list<int> args)
{
    std::string out;
    auto it = args.begin();
    for (const char* p = fmt; *p; p++)
    {
        if (p[0] == '%' && p[1] == 'd')
        {
            out += std::to_string(it != args.end() ? *it++ : 0);
            p++;
        }
        else
            out += *p;
    }
    return out;
}

inline std::string Decl(const char* usage, int reg)
{
    return std::string("dcl_") + usage + " v" + std::to_string(reg) + "\n";
}

inline std::string Light(int type, int slot)
{
    int a = 4 * slot;
    switch (type)
    {
    case 1: return Format(c_VsLight1, {27 + a, 16, 28 + a});
    case 2: return Format(c_VsLight2, {26 + a, 29 + a, 29 + a, 27 + a, 16, 16, 28 + a});
    case 3: return Format(c_VsLight3, {26 + a, 29 + a, 29 + a, 16, 16, 28 + a});
    default: return Format(c_VsLight4, {26 + a, 29 + a, 29 + a, 27 + a, 29 + a, 29 + a, 27 + a, 16, 16, 28 + a});
    }
}

// The renderer's vertex-shader text for a set of feature flags.
inline std::string BuildVertexText(uint32_t f, bool invertFog)
{
    uint32_t n = (f >> 20) & 7;
    std::string s = c_VsHeader;
    s += Decl("position", 0);
    if (f & 0x80000) s += Decl("normal", 2);
    if (f & 0x20000) s += Decl("color0", 3);
    if (f & 0x4000) s += Decl("blendweight", 1) + Decl("blendindices", 7);
    if (f & 0x10000)
        s += Decl("texcoord0", 10) + Decl("texcoord1", 9);
    else
        for (uint32_t i = 0; i < n && i < 4; i++)
            s += Decl(("texcoord" + std::to_string(i)).c_str(), 9 + (int)i);
    if (f & 0x8000000) s += Decl("psize", 4);
    if (!(f & 0x40000))
        s += c_VsPassPos;
    else if (f & 0x4000)
        s += Format(c_VsSkinning, {42, 42, 42, 42, 42, 42, 42, 42, 42, 8, 0, 0, 0, 0, 4, 4, 4});
    else
        s += Format(c_VsTransformPos, {0});
    if (f & 0x2)
    {
        s += Format(c_VsAmbient, {25});
        for (int slot = 0; slot < 4; slot++)
        {
            int type = (int)((f >> (2 + 3 * slot)) & 7);
            if (!type)
                continue;
            if (slot == 0 && !(f & 0x4000))
                s += Format(c_VsEyePos, {4}) + Format(c_VsEyeNormal, {8});
            s += Light(type > 4 ? 4 : type, slot);
        }
        s += c_VsOutLight;
    }
    else if ((f & 0x20000) && !(f & 0x10000000))
        s += Format(c_VsCopyColour, {0, 3});
    if (f & 0x10000000)
        s += Format(c_VsShadowMap, {12, 12, 12, 12, 16, 16});
    else if (n > 0)
        s += (f & 0x1) ? Format(c_VsTexTransform, {0, 9, 12, 0, 9, 12}) : Format(c_VsCopyTex, {0, 9});
    if (f & 0x80000)
    {
        if (f & 0x1000000) s += Format(c_VsChrome, {0, 17, 0, 17});
        if (f & 0x2000000) s += Format(c_VsChrome, {1, 17, 1, 17});
    }
    if (f & 0x4000000) s += Format(c_VsDepthOffset, {4, 19, 21});
    s += invertFog ? Format(c_VsFogA, {4, 20, 20, 16, 16, 16, 20}) : Format(c_VsFogB, {4, 20, 20, 16, 16, 20, 20, 16});
    if (!(f & 0x4000) && (f & 0x40000) && !(f & 0x4000000))
        s += c_VsOutPos;
    if (f & 0x8000000)
        s += Format(c_VsEyePos, {4}) + Format(c_VsPointSize, {4, 19});
    return s + c_VsTrailer;
}

// 64 flag sets covering every fragment: each bit of the index switches on one group.
inline std::vector<uint32_t> FlagSets()
{
    const uint32_t groups[6] = {0x80000 | 0x2 | 0x4 | (3 << 5) | (2 << 8) | (4 << 11), 0x4000, 0x1 | 0x200000,
                                0x80000 | 0x1000000 | 0x2000000, 0x4000000 | 0x20000, 0x8000000 | 0x10000};
    std::vector<uint32_t> sets;
    for (uint32_t i = 0; i < 64; i++)
    {
        uint32_t f = 0x40000 | 0x100000;
        for (int g = 0; g < 6; g++)
            if (i & (1u << g))
                f |= groups[g];
        if (i == 63)
            f = 0x10000000 | 0x20000 | 0x100000; // shadow-map projection, untransformed
        if (i == 62)
            f = 0x20000 | 0x100000;              // pre-transformed pass-through
        sets.push_back(f);
    }
    return sets;
}

} // namespace gputest
