// The shader assembler: the renderer's texts assemble, round-trip through
// the token words and compile on the device; malformed texts are refused
// with the line named.

#include "gpu_shadertexts.h"
#include "gpu_support.h"

#include <string>

#include "platform/gpu/GPUshader.h"

using namespace gputest;

namespace
{

std::string Format(const char* fmt, std::initializer_list<int> args)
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

std::string Decl(const char* usage, int reg)
{
    return std::string("dcl_") + usage + " v" + std::to_string(reg) + "\n";
}

std::string Light(int type, int slot)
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
std::string BuildVertexText(uint32_t f, bool invertFog)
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
std::vector<uint32_t> FlagSets()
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

} // namespace

TEST(GpuShaderAssembler, RendererVertexTextsAssembleAndRoundTrip)
{
    for (uint32_t f : FlagSets())
        for (bool invert : {false, true})
        {
            std::string text = BuildVertexText(f, invert);
            GPU_ShaderProgram program;
            std::string errors;
            ASSERT_EQ(GPU_ParseShader(text.c_str(), text.size() + 1, &program, &errors), GPU_OK)
                << "flags " << Hex(f) << ": " << errors << "\n" << text;
            std::vector<uint32_t> tokens;
            GPU_EncodeShader(program, &tokens);
            GPU_ShaderProgram back;
            ASSERT_TRUE(GPU_DecodeShader(tokens.data(), &back));
            std::vector<uint32_t> again;
            GPU_EncodeShader(back, &again);
            EXPECT_EQ(tokens, again) << "flags " << Hex(f);
        }
}

TEST(GpuShaderAssembler, ParsesOperandDetails)
{
    const char* text = "vs_1_1\ndcl_position v0\nmov a0.x, v0.x\nmad r0.xw, -c[a0.x + 1 + 42].zzzw, r1.xy, c[4 + 1]\n";
    GPU_ShaderProgram p;
    std::string errors;
    ASSERT_EQ(GPU_ParseShader(text, strlen(text), &p, &errors), GPU_OK) << errors;
    ASSERT_EQ(p.instrs.size(), 2u);
    const GPU_ShaderInstr& mad = p.instrs[1];
    EXPECT_EQ(mad.dst.mask, 0x9);
    EXPECT_TRUE(mad.src[0].relative);
    EXPECT_TRUE(mad.src[0].negate);
    EXPECT_EQ(mad.src[0].index, 43);
    EXPECT_EQ(mad.src[0].swizzle[3], 3);
    EXPECT_EQ(mad.src[1].swizzle[2], 1) << "a short swizzle repeats its last component";
    EXPECT_EQ(mad.src[2].index, 5);
}

TEST(GpuShaderAssembler, RefusesMalformedTextsNamingTheLine)
{
    struct Case
    {
        const char* text;
        const char* where;
    } cases[] = {
        {"vs_2_0\nmov r0, v0\n", "line 1"},
        {"vs_1_1\nmov r0, v0\nfoo r0, v0\n", "line 3"},
        {"vs_1_1\nmov r12, v0\n", "line 2"},
        {"vs_1_1\nmov r0, c[192]\n", "line 2"},
        {"vs_1_1\nmov r0.yx, v0\n", "line 2"},
        {"vs_1_1\nmov v0, r0\n", "line 2"},
        {"vs_1_1\nmov r0, oPos\n", "line 2"},
        {"vs_1_1\nmad r0, v0, v1\n", "line 2"},
        {"ps.1.1\nmul_x4 r0, v0, t0\n", "line 2"},
        {"ps.1.1\ntex r0\n", "line 2"},
        {"ps.1.1\nmov r0, c8\n", "line 2"},
        {"ps.1.1\ndef c0, 1.0, 2.0\n", "line 2"},
    };
    for (const Case& c : cases)
    {
        GPU_ShaderProgram p;
        std::string errors;
        EXPECT_EQ(GPU_ParseShader(c.text, strlen(c.text), &p, &errors), GPU_E_INVALIDCALL) << c.text;
        EXPECT_EQ(errors.rfind(c.where, 0), 0u) << c.text << " gave '" << errors << "'";
    }
}

TEST_F(DeviceTest, RendererShadersCompileOnTheDevice)
{
    for (uint32_t f : FlagSets())
    {
        std::string text = BuildVertexText(f, false);
        std::vector<uint32_t> tokens;
        std::string errors;
        ASSERT_EQ(GPU_AssembleShader(text.c_str(), text.size() + 1, &tokens, &errors), GPU_OK) << errors;
        GPU_VertexShader* vs = nullptr;
        ASSERT_EQ(dev->CreateVertexShader(tokens.data(), &vs), GPU_OK) << "flags " << Hex(f);
        vs->Release();
    }
    std::string water = std::string(c_VsHeader) + c_VsWater + c_VsTrailer;
    std::vector<uint32_t> tokens;
    ASSERT_EQ(GPU_AssembleShader(water.c_str(), water.size() + 1, &tokens, nullptr), GPU_OK);
    GPU_VertexShader* vs = nullptr;
    ASSERT_EQ(dev->CreateVertexShader(tokens.data(), &vs), GPU_OK);
    int n = 1;
    for (const char* text : c_PixelTexts)
    {
        std::string errors;
        ASSERT_EQ(GPU_AssembleShader(text, strlen(text) + 1, &tokens, &errors), GPU_OK) << "pixel text " << n << ": " << errors;
        GPU_PixelShader* ps = nullptr;
        ASSERT_EQ(dev->CreatePixelShader(tokens.data(), &ps), GPU_OK);
        // Linking happens at the first draw: draw one quad with it.
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0, 1.0f, 0);
        dev->SetPixelShader(ps);
        DrawQuad(0, 0, 2, 2, 0xFFFFFFFFu);
        dev->SetPixelShader(nullptr);
        ps->Release();
        n++;
    }
    vs->Release();
}

// ps.1.1 text 8 writes constant c7: a pixel program's result reaches the target.
TEST_F(DeviceTest, PixelShaderConstantReachesTheTarget)
{
    std::vector<uint32_t> tokens;
    ASSERT_EQ(GPU_AssembleShader(c_PixelTexts[7], strlen(c_PixelTexts[7]) + 1, &tokens, nullptr), GPU_OK);
    GPU_PixelShader* ps = nullptr;
    ASSERT_EQ(dev->CreatePixelShader(tokens.data(), &ps), GPU_OK);
    const float c7[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    dev->SetPixelShaderConstantF(7, c7, 1);
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->SetPixelShader(ps);
    DrawQuad(0, 0, 4, 4, 0xFF000000u);
    uint32_t got = Pixel(1, 1);
    EXPECT_TRUE(Near(got, 0xFFFF8040u, 1)) << Hex(got);
    dev->SetPixelShader(nullptr);
    ps->Release();
}
