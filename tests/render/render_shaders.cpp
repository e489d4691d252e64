// Generated vertex shaders: their texts, and what they compute when the
// shader interpreter of the GPU tests runs them; the pixel programs; the
// shader cache.

#include "support/RenderFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gpu_interp.h"
#include "platform/gpu/GPUshader.h"
#include "render/PCPixelShader.h"
#include "render/PCVertexShaderState.h"
#include "render/VertexShaderMgr.h"

using namespace rendertest;

namespace
{

// Builds into a local buffer and returns a copy, so the string outlives it. The text depends on
// the settings override in force as well as on the flags: the caps decide which fog lines come
// out, so a SettingsScope must already exist.
std::string Text(uint32_t flags)
{
    VSTextBuffer t;
    VertexShaderMgr::BuildText(flags, &t);
    return t.Text();
}

// Fog as the generated text computes it: c[16].x and c[16].y serve as 0 and 1, and r7.z is the
// eye-space depth. With c[20] = {1, 6, 0.8, 0.2} and a depth of 3.5: 2.5 * 0.2 = 0.5, times 0.8 is
// 0.4, 0.8 - 0.4 = 0.4, and oFog is 0.6.
const char c_FogB[] = "m4x4 r7, v0, c[4]\nsub r6.w, c[20].y, r7.z\nmul r6.w, r6.w, c[20].w\nmax r6.w, r6.w, "
                      "c[16].x\nmin r6.w, r6.w, c[16].y\nmul r6.w, r6.w, c[20].z\nsub r6.w, c[20].z, r6.w\nsub oFog, "
                      "c[16].y, r6.w\n";

// Puts chosen caps in force for the life of a block. The destructor passes nullptr instead of an
// earlier override, so scopes must follow one another and not nest.
class SettingsScope
{
public:
    explicit SettingsScope(uint32_t caps)
    {
        m_Settings.ul_Caps = caps;
        PCR_SetSettingsOverride(&m_Settings);
    }
    ~SettingsScope() { PCR_SetSettingsOverride(nullptr); }

private:
    PCR_tdst_Settings m_Settings;
};

} // namespace

TEST(VertexShaderText, TransformedPositionWithOneTextureSet)
{
    SettingsScope scope(0);
    // The whole text is compared, so register numbers, line order and the blank lines at both ends
    // all count. The position waits in r8 and reaches oPos only after the fog lines.
    std::string expected = std::string("vs_1_1\n\n") + "dcl_position v0\n" + "dcl_texcoord0 v9\n" +
                           "m4x4 r8, v0, c[0]\n" + "mov oT0, v9\n" + c_FogB + "mov oPos, r8\n" + "\n";
    EXPECT_EQ(Text(0x40000 | 0x100000), expected);
}

TEST(VertexShaderText, DeclarationsAndLightingRules)
{
    SettingsScope scope(0);
    // Second set first with no texture count still declares both sets, swapped.
    std::string t = Text(0x40000 | 0x10000);
    EXPECT_NE(t.find("dcl_texcoord0 v10\ndcl_texcoord1 v9\n"), std::string::npos);
    // Lighting with only slot 1 used: no eye-space position or normal.
    t = Text(0x40000 | 0x80000 | 0x2 | (1u << 5));
    EXPECT_EQ(t.find("s_pszTransformPosEye"), std::string::npos);
    // Each light slot has a three-bit type starting at bit 2, so 1u << 5 is type 1 in slot 1. Its
    // constants lie four registers above those of slot 0: direction c[27 + 4] = c[31], colour c[28
    // + 4] = c[32]. The mad adds onto r2, which lets several lights accumulate.
    EXPECT_NE(t.find("; s_pszDirectionalLight\ndp3 r9.x, r1.xyz, c[31]\nmax r9.x, r9, c[16].x\nmad r2, r9.x, c[32], r2\n"),
              std::string::npos);
    // Pre-transformed: the position passes through and no output position line follows.
    t = Text(0x100000);
    EXPECT_NE(t.find("mov r8, v0\nmov oPos, r8\n"), std::string::npos);
    // Without 0x40000 the matrix multiply into r8 must be gone; otherwise a position already on
    // the screen would be transformed a second time.
    EXPECT_EQ(t.find("m4x4 r8"), std::string::npos);
    // The processor-built flag changes nothing in the text.
    EXPECT_EQ(Text(0x40000 | 0x100000 | 0x8000), Text(0x40000 | 0x100000));
}

namespace
{

struct Vec
{
    float x, y, z, w;
};

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Dot4(const float* a, const float* b)
{
    return Dot3(a, b) + a[3] * b[3];
}

// The same limits the programs apply with max against c[16].x and min against c[16].y.
float Clamp01(float v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

/// Inputs and constants shared by every case: a vertex, a normal, a texture set,
/// a point size, blend data, and constants with no special structure.
struct Machine
{
    // The index is the register number: in[9] is what a program reads as v9, c[20] what it reads
    // as c[20]. Inputs not set in the constructor stay zero.
    float in[16][4] = {};
    float c[192][4] = {};

    Machine()
    {
        const float v0[4] = {0.3f, -0.7f, 1.9f, 1.0f}, v2[4] = {0.2f, 0.9f, -0.4f, 1.0f};
        memcpy(in[0], v0, sizeof(v0));
        memcpy(in[2], v2, sizeof(v2));
        // Blend weights that add up to 1, and row offsets for three matrices of three rows each,
        // which Skinned adds to c[42].
        const float v1[4] = {0.5f, 0.3f, 0.2f, 1.0f}, v7[4] = {0.0f, 3.0f, 6.0f, 0.0f};
        memcpy(in[1], v1, sizeof(v1));
        memcpy(in[7], v7, sizeof(v7));
        const float v3[4] = {0.1f, 0.6f, 0.8f, 0.5f}, v4[4] = {3.0f, 1, 1, 1}, v9[4] = {0.25f, 0.75f, 0, 1};
        memcpy(in[3], v3, sizeof(v3));
        memcpy(in[4], v4, sizeof(v4));
        memcpy(in[9], v9, sizeof(v9));
        // A repeatable pattern from -0.8 to 0.8 in steps of 0.1; for r = 1, k = 1 it gives 20 % 17
        // = 3, hence -0.5. It writes every register, so the constants with a fixed meaning must be
        // set after it.
        for (int r = 0; r < 192; r++)
            for (int k = 0; k < 4; k++) c[r][k] = 0.1f * (float)((r * 7 + k * 13) % 17) - 0.8f;
        const float c16[4] = {0, 1, 0.5f, 2};
        memcpy(c[16], c16, sizeof(c16));
        const float c20[4] = {1.0f, 6.0f, 0.8f, 0.2f};
        memcpy(c[20], c20, sizeof(c20));
        // Range data of the four light slots, in c[29], c[33], c[37] and c[41], just below the
        // skinning rows at c[42]. Attenuation (9 - dist) * 0.25 is full up to distance 5 and zero
        // from 9; the spot factor (cos - 0.3) * 2 is zero up to 0.3 and full from 0.8.
        for (int s = 0; s < 4; s++)
        {
            const float range[4] = {9.0f, 0.25f, 0.3f, 2.0f};
            memcpy(c[29 + 4 * s], range, sizeof(range));
        }
        // x caps the point size, z is the distance DepthOffset moves the vertex.
        c[19][0] = 1.5f;
        c[19][2] = 0.4f;
    }

    // The counterpart of m4x4: one dot product per row, from four consecutive registers.
    void Row4(const float* v, int first, float* out) const
    {
        for (int i = 0; i < 4; i++) out[i] = Dot4(v, c[first + i]);
    }
    void Eye(float* out) const { Row4(in[0], 4, out); }
    // Uses only the first three components of c[8] to c[10], so a translation in the fourth cannot
    // affect the normal. The transformed normal must not be zero, because it is divided by its
    // length.
    void EyeNormal(float* out) const
    {
        for (int i = 0; i < 3; i++) out[i] = Dot3(in[2], c[8 + i]);
        float len = std::sqrt(Dot3(out, out));
        for (int i = 0; i < 3; i++) out[i] /= len;
    }
};

// One row of the table below: the flags and caps a program is generated with, and the function
// that works out its expected outputs independently.
struct ProgramCase
{
    const char* name;
    uint32_t flags;
    bool invertFog;
    // Fills what the formulas give; the test compares the components named.
    void (*expect)(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* compare,
                   gputest::VertexOutputs* got);
};

// Appends pointers in pairs, the computed value first and the expected one second. They must point
// into got and want, not into locals, because the test reads them after this function has
// returned.
void ComparePos(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* cmp, gputest::VertexOutputs* got)
{
    m.Row4(m.in[0], 0, want->pos);
    for (int i = 0; i < 4; i++) cmp->push_back(&got->pos[i]), cmp->push_back(&want->pos[i]);
}

// Expected colour for one light in slot 0: c[25] is the base, c[26] the light position, c[27] its
// direction, c[28] its colour and c[29] its range data. Type 1 has no distance term and its
// diffuse is only kept from going negative; types 2 to 4 attenuate and clamp to 0..1. Only type 3
// takes the diffuse direction from the vertex to the light.
void Lit(const Machine& m, int type, gputest::VertexOutputs* want, std::vector<float*>* cmp,
         gputest::VertexOutputs* got)
{
    float n[3], eye[4];
    m.EyeNormal(n);
    m.Eye(eye);
    float diffuse = 0, att = 1, spot = 1;
    if (type == 1) diffuse = std::max(Dot3(n, m.c[27]), 0.0f);
    else
    {
        float d[3] = {m.c[26][0] - eye[0], m.c[26][1] - eye[1], m.c[26][2] - eye[2]};
        float dist = std::sqrt(Dot3(d, d));
        att = Clamp01((m.c[29][0] - dist) * m.c[29][1]);
        float l[3] = {d[0] / dist, d[1] / dist, d[2] / dist};
        diffuse = Clamp01(type == 3 ? Dot3(n, l) : Dot3(n, m.c[27]));
        if (type == 4) spot = Clamp01((Dot3(l, m.c[27]) - m.c[29][2]) * m.c[29][3]);
    }
    for (int i = 0; i < 4; i++)
    {
        want->colour[0][i] = m.c[25][i] + diffuse * att * spot * m.c[28][i]; // clamped later by the device
        cmp->push_back(&got->colour[0][i]);
        cmp->push_back(&want->colour[0][i]);
    }
}

// Makes the light type part of the function, because the table's function pointer has no parameter
// for it.
template <int Type>
void LitCase(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* cmp, gputest::VertexOutputs* got)
{
    Lit(m, Type, want, cmp, got);
    ComparePos(m, want, cmp, got);
}

// Blends the matrix rows by weight first and transforms once with the result. Row 1 of the third
// matrix is c[42 + 6 + 1] = c[49]. The blended matrix has three rows, so w is set to 1 before the
// multiply by c[0] to c[3].
void Skinned(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* cmp, gputest::VertexOutputs* got)
{
    float p[4] = {0, 0, 0, 1};
    for (int row = 0; row < 3; row++)
    {
        float blended[4] = {};
        for (int b = 0; b < 3; b++)
            for (int k = 0; k < 4; k++) blended[k] += m.in[1][b] * m.c[42 + (int)m.in[7][b] + row][k];
        p[row] = Dot4(m.in[0], blended);
    }
    m.Row4(p, 0, want->pos);
    for (int i = 0; i < 4; i++) cmp->push_back(&got->pos[i]), cmp->push_back(&want->pos[i]);
}

// The normal is used as it comes in, not in eye space. Its w is 1, so the fourth components of
// c[17] and c[18] act as offsets.
void Chrome(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* cmp, gputest::VertexOutputs* got)
{
    want->tex[0][0] = Dot4(m.in[2], m.c[17]);
    want->tex[0][1] = Dot4(m.in[2], m.c[18]);
    for (int i = 0; i < 2; i++) cmp->push_back(&got->tex[0][i]), cmp->push_back(&want->tex[0][i]);
}

// Fog grows with depth: with these constants it is 0 up to depth 1 and 0.8 from depth 6. FogB is
// one minus this value, so it falls from 1 to 0.2 over the same range.
void FogA(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* cmp, gputest::VertexOutputs* got)
{
    float eye[4];
    m.Eye(eye);
    want->fog = (1 - Clamp01((m.c[20][1] - eye[2]) * m.c[20][3])) * m.c[20][2];
    cmp->push_back(&got->fog), cmp->push_back(&want->fog);
    ComparePos(m, want, cmp, got);
}

void FogB(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* cmp, gputest::VertexOutputs* got)
{
    float eye[4];
    m.Eye(eye);
    want->fog = 1 - m.c[20][2] + Clamp01((m.c[20][1] - eye[2]) * m.c[20][3]) * m.c[20][2];
    cmp->push_back(&got->fog), cmp->push_back(&want->fog);
}

// Size shrinks with the distance from the eye, up to a cap. This vertex is about 0.87 away, so 3 /
// 0.87 is well over the limit and 1.5 is expected.
void PointSize(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* cmp, gputest::VertexOutputs* got)
{
    float eye[4];
    m.Eye(eye);
    want->pointSize = std::min(m.in[4][0] / std::sqrt(Dot3(eye, eye)), m.c[19][0]);
    cmp->push_back(&got->pointSize), cmp->push_back(&want->pointSize);
}

void TexTransform(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* cmp,
                  gputest::VertexOutputs* got)
{
    const float* t = m.in[9];
    // The set's fourth component, 1 here, takes the third place, so the third components of c[12]
    // and c[13] shift the coordinates.
    const float uvw[3] = {t[0], t[1], t[3]};
    want->tex[0][0] = Dot3(uvw, m.c[12]);
    want->tex[0][1] = Dot3(uvw, m.c[13]);
    for (int i = 0; i < 2; i++) cmp->push_back(&got->tex[0][i]), cmp->push_back(&want->tex[0][i]);
}

// The position goes through c[12] to c[15] and comes out as a texture coordinate, with w kept from
// going negative. Red carries one minus the absolute depth; the other colour components are not
// compared.
void ShadowMap(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* cmp, gputest::VertexOutputs* got)
{
    float p[4];
    m.Row4(m.in[0], 12, p);
    want->tex[0][0] = p[0];
    want->tex[0][1] = p[1];
    want->tex[0][2] = p[2];
    want->tex[0][3] = std::max(p[3], 0.0f);
    for (int i = 0; i < 4; i++) cmp->push_back(&got->tex[0][i]), cmp->push_back(&want->tex[0][i]);
    want->colour[0][0] = 1 - std::fabs(p[2]);
    cmp->push_back(&got->colour[0][0]), cmp->push_back(&want->colour[0][0]);
}

// Moves the eye-space position 0.4 further along the ray from the eye, then projects with c[21] to
// c[24] rather than the combined matrix at c[0].
void DepthOffset(const Machine& m, gputest::VertexOutputs* want, std::vector<float*>* cmp,
                 gputest::VertexOutputs* got)
{
    float eye[4];
    m.Eye(eye);
    float len = std::sqrt(Dot3(eye, eye));
    float p[4] = {eye[0] + eye[0] / len * m.c[19][2], eye[1] + eye[1] / len * m.c[19][2],
                  eye[2] + eye[2] / len * m.c[19][2], eye[3]};
    m.Row4(p, 21, want->pos);
    for (int i = 0; i < 4; i++) cmp->push_back(&got->pos[i]), cmp->push_back(&want->pos[i]);
}

const uint32_t T = 0x40000, N = 0x80000, L = 0x2;

// Only the outputs a formula pushes are compared; the chrome case, for instance, does not check
// the position. The two fog cases have the same flags and differ only through the caps.
const ProgramCase c_Programs[] = {
    {"transform", T | 0x100000, false, ComparePos},
    {"directional", T | N | L | (1u << 2), false, LitCase<1>},
    {"attenuated directional", T | N | L | (2u << 2), false, LitCase<2>},
    {"omni", T | N | L | (3u << 2), false, LitCase<3>},
    {"spot", T | N | L | (4u << 2), false, LitCase<4>},
    {"skinning", T | N | 0x4000, false, Skinned},
    {"chrome into set 0", T | N | 0x1000000 | 0x100000, false, Chrome},
    {"fog A", T, true, FogA},
    {"fog B", T, false, FogB},
    {"point size", T | 0x8000000, false, PointSize},
    {"texture transform", T | 0x1 | 0x100000, false, TexTransform},
    {"shadow map", T | 0x10000000, false, ShadowMap},
    {"depth offset", T | 0x4000000, false, DepthOffset},
};

} // namespace

TEST(VertexShaderPrograms, InterpretedOutputsMatchTheFormulas)
{
    for (const ProgramCase& pc : c_Programs)
    {
        SCOPED_TRACE(pc.name);
        SettingsScope scope(pc.invertFog ? (uint32_t)PCR_CAPS_INVERTFOGRANGE : 0u);
        std::string text = Text(pc.flags);
        GPU_ShaderProgram program;
        std::string errors;
        ASSERT_EQ(GPU_ParseShader(text.c_str(), text.size() + 1, &program, &errors), GPU_OK) << errors << "\n" << text;
        std::vector<uint32_t> tokens;
        // The interpreter runs the parsed program, so this separately proves that the same text
        // also assembles; the tokens are not used further.
        ASSERT_EQ(GPU_AssembleShader(text.c_str(), text.size() + 1, &tokens, &errors), GPU_OK) << errors;

        Machine m;
        gputest::VertexOutputs got, want;
        gputest::InterpretVertexProgram(program, m.in, m.c, &got);
        std::vector<float*> compare;
        pc.expect(m, &want, &compare, &got);
        // Without this, a formula that pushes nothing would pass with no comparison made.
        ASSERT_FALSE(compare.empty());
        // Steps over pairs, so the reported number counts values in the order pushed: for a light
        // case, 0 to 3 are the colour and 4 to 7 the position.
        for (size_t i = 0; i < compare.size(); i += 2)
            EXPECT_NEAR(*compare[i], *compare[i + 1], 1e-4f) << "value " << i / 2;
    }
}

TEST(VertexShaderText, WaterShaderAssembles)
{
    VSTextBuffer t;
    VertexShaderMgr::BuildWaterText(&t);
    std::vector<uint32_t> tokens;
    std::string errors;
    EXPECT_EQ(GPU_AssembleShader(t.Text(), t.Length() + 1, &tokens, &errors), GPU_OK) << errors;
}

TEST(VertexShaderText, TextBufferGrowsAcrossLongAppends)
{
    VSTextBuffer t;
    std::string big(5000, 'x');
    EXPECT_EQ(t.Append(big.c_str()), GPU_OK);
    EXPECT_EQ(t.AppendF("%s-%d", big.c_str(), 7), GPU_OK);
    // 5000 + 5000 + 2 for "-7". The content check that follows shows that growing keeps the
    // earlier text and that formatted output is not cut short.
    EXPECT_EQ(t.Length(), 10002u);
    EXPECT_EQ(std::string(t.Text()), big + big + "-7");
}

TEST(PixelPrograms, EveryTextAssemblesWithItsTerminatorCounted)
{
    uint32_t texts = 0;
    for (uint32_t n = 0; n < PCPixelShaderSet::EntryCount; n++)
    {
        const char* text = PCPixelShaderSet::GetText(n);
        if (!text) continue;
        texts++;
        std::vector<uint32_t> tokens;
        std::string errors;
        EXPECT_EQ(GPU_AssembleShader(text, strlen(text) + 1, &tokens, &errors), GPU_OK) << n << ": " << errors;
    }
    // Entries without a text are skipped above, so the count is what catches a program that has
    // gone missing.
    EXPECT_EQ(texts, 9u);
}

TEST_F(RenderTest, ShaderCacheBuildsOncePerFlagsAndDevice)
{
    Open();
    // The manager is global, so it is emptied and tied to this test's device before anything is
    // counted.
    g_VertexShaderMgr.ReleaseAll();
    g_VertexShaderMgr.Init(Dev());
    rec->calls.clear();
    g_VertexShaderMgr.Set(0x40000 | 0x100000);
    g_VertexShaderMgr.Set(0x40000 | 0x100000);
    EXPECT_EQ(g_VertexShaderMgr.GetBuildCount(), 1u);
    EXPECT_EQ(rec->Count("CreateVertexShader"), 1u);
    // The processor-built flag is part of the key.
    g_VertexShaderMgr.Set(0x40000 | 0x100000 | 0x8000);
    // Both flag values give the same text, yet the cache keeps two entries, because it looks up by
    // flags and not by text.
    EXPECT_EQ(g_VertexShaderMgr.GetCacheSize(), 2u);
    // A new device builds again.
    g_VertexShaderMgr.ReleaseAll();
    g_VertexShaderMgr.Init(Dev());
    g_VertexShaderMgr.Set(0x40000 | 0x100000);
    // One again and not three: the release and new Init also restart the count.
    EXPECT_EQ(g_VertexShaderMgr.GetBuildCount(), 1u);
    EXPECT_EQ(Log().find("[D3DError]"), std::string::npos);
}

TEST_F(RenderTest, PixelSetBuildsNineProgramsAndFallsBackToTheDefault)
{
    Open();
    for (uint32_t n = 1; n <= 9; n++)
    {
        // The cast gives null for an entry of another kind, so a fixed entry standing in for a
        // program fails here.
        auto* p = dynamic_cast<PCProgrammablePixelShader*>(g_PCPixelShaderSet.GetEntry(n));
        ASSERT_NE(p, nullptr) << n;
        EXPECT_NE(p->GetHandle(), nullptr) << n;
    }
    EXPECT_FALSE(g_PCPixelShaderSet.HasEntry(10));
    EXPECT_EQ(Log().find("[D3DError]"), std::string::npos);
    // The empty entry applies entry 0: no program, stage 1 disabled.
    g_PCPixelShaderSet.Select(9);
    rec->calls.clear();
    g_PCPixelShaderSet.Select(10);
    ASSERT_FALSE(rec->calls.empty());
    EXPECT_EQ(rec->calls[0], "SetPixelShader none");
    EXPECT_EQ(rec->Count("TSS 1 0 1"), 1u);
}

TEST(PixelPrograms, WithoutPixelShadersTheFixedEntriesAreMade)
{
    SettingsScope scope(0);
    PCPixelShaderSet set;
    // With no caps set, the fixed entries are made without a device. Entries 6, 7 and 9 exist only
    // as programs, so they stay empty here.
    set.Init(nullptr);
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 8u}) EXPECT_TRUE(set.HasEntry(n)) << n;
    for (uint32_t n : {6u, 7u, 9u, 10u}) EXPECT_FALSE(set.HasEntry(n)) << n;
    set.ReleaseAll();
}
