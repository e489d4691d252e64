// The shader assembler: the renderer's texts assemble, round-trip through
// the token words and compile on the device; malformed texts are refused
// with the line named.

#include "gpu_shaderbuild.h"
#include "gpu_shadertexts.h"
#include "gpu_support.h"

#include <string>

#include "platform/gpu/GPUshader.h"

using namespace gputest;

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

// ps.1.1 text 8 writes constant c7: a pixel program's result reaches the
// target, and a constant set again reaches the next draw of the same program.
TEST_F(DeviceTest, PixelShaderConstantReachesTheTarget)
{
    std::vector<uint32_t> tokens;
    ASSERT_EQ(GPU_AssembleShader(c_PixelTexts[7], strlen(c_PixelTexts[7]) + 1, &tokens, nullptr), GPU_OK);
    GPU_PixelShader* ps = nullptr;
    ASSERT_EQ(dev->CreatePixelShader(tokens.data(), &ps), GPU_OK);
    dev->SetPixelShader(ps);
    const struct
    {
        float c7[4];
        uint32_t expected;
    } draws[] = {{{1.0f, 0.5f, 0.25f, 1.0f}, 0xFFFF8040u}, {{0.25f, 1.0f, 0.5f, 0.5f}, 0x8040FF80u}};
    for (const auto& draw : draws)
    {
        dev->SetPixelShaderConstantF(7, draw.c7, 1);
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0, 1.0f, 0);
        DrawQuad(0, 0, 4, 4, 0xFF000000u);
        uint32_t got = Pixel(1, 1);
        EXPECT_TRUE(Near(got, draw.expected, 1)) << "expected " << Hex(draw.expected) << ", got " << Hex(got);
    }
    dev->SetPixelShader(nullptr);
    ps->Release();
}

// A stage without a texture reads opaque black, in a pixel program and in the
// fixed stages alike, and a texture set again is read again: binding and
// unbinding between draws switches the program each draw uses.
TEST_F(DeviceTest, StagesWithoutTextureReadOpaqueBlack)
{
    const char* const text = "ps.1.1\ntex t0\ntex t1\nadd r0, t0, t1\n";
    std::vector<uint32_t> tokens;
    ASSERT_EQ(GPU_AssembleShader(text, strlen(text) + 1, &tokens, nullptr), GPU_OK);
    GPU_PixelShader* ps = nullptr;
    ASSERT_EQ(dev->CreatePixelShader(tokens.data(), &ps), GPU_OK);
    GPU_Texture* a = MakeTexture(2, 2, std::vector<uint32_t>(4, 0x40102030u));
    GPU_Texture* b = MakeTexture(2, 2, std::vector<uint32_t>(4, 0x20405060u));
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_ADD);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
    struct Step
    {
        const char* name;
        bool pixelProgram;
        GPU_Texture *stage0, *stage1;
        uint32_t expected;
    } steps[] = {
        {"program, stage 1 empty", true, a, nullptr, 0xFF102030u},
        {"program, both stages", true, a, b, 0x60507090u},
        {"program, both empty", true, nullptr, nullptr, 0xFF000000u},
        {"program, stage 0 empty", true, nullptr, b, 0xFF405060u},
        {"program, both stages again", true, a, b, 0x60507090u},
        {"fixed stage empty", false, nullptr, nullptr, 0xFF010203u},
        {"fixed stage", false, a, nullptr, 0x40112233u},
        {"fixed stage empty again", false, nullptr, nullptr, 0xFF010203u},
        {"fixed stage again", false, b, nullptr, 0x20415263u},
    };
    // The pixel program is set only when the kind of step changes, so only
    // the textures tell the device which program to draw with.
    bool withProgram = true;
    dev->SetPixelShader(ps);
    for (const Step& step : steps)
    {
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0, 1.0f, 0);
        if (step.pixelProgram != withProgram)
            dev->SetPixelShader(step.pixelProgram ? ps : nullptr);
        withProgram = step.pixelProgram;
        dev->SetTexture(0, step.stage0);
        dev->SetTexture(1, step.stage1);
        DrawQuad(0, 0, 2, 2, 0x00010203u);
        const uint32_t got = Pixel(1, 1);
        EXPECT_TRUE(Near(got, step.expected, 1)) << step.name << ": expected " << Hex(step.expected) << ", got " << Hex(got);
    }
    dev->SetPixelShader(nullptr);
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, nullptr);
    a->Release();
    b->Release();
    ps->Release();
}
