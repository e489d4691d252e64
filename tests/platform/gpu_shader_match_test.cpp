// The renderer's shaders run on the device and on the CPU interpreter of
// gpu_interp.h; both must agree on sample inputs.
//
// Vertex programs: every output is read back as the float the GL program
// wrote. The device links its program, whose vertex shader is linked once
// more on its own with transform-feedback captures of its outputs (position,
// colours, texture sets, fog, point size), then the same device draw runs
// again as points with rasterisation off. So the whole device path is
// exercised (declaration decoding, constant upload, the translated program)
// and nothing is quantised: the comparison is within
// 1e-4, relative to the value's size once it exceeds 1 (single precision
// carries about seven digits, and the GL compiler may fuse multiply-adds).
//
// Pixel programs: the result is read from the 8-bit back buffer, where a
// value is stored as round(v * 255); the inputs (texels, vertex colours) are
// exact multiples of 1/255, but a product falling near a rounding boundary may
// land on either side of it, so the comparison is within one 8-bit step.

#include "gpu_interp.h"
#include "gpu_shaderbuild.h"
#include "gpu_shadertexts.h"
#include "gpu_support.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>
#include <sstream>

using namespace gputest;

namespace
{

// Deterministic sample values.
class Lcg
{
public:
    explicit Lcg(uint32_t seed) : m_State(seed) {}
    uint32_t Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return m_State;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * (float)(Next() >> 8) / 16777216.0f; }
    uint8_t Byte() { return (uint8_t)(Next() >> 24); }

private:
    uint32_t m_State;
};

// ---------------------------------------------------------------------------
// Vertex programs.

struct TestVertex
{
    float pos[3];
    float weight[3];
    float normal[3];
    uint32_t colour; // 0xAARRGGBB
    float pointSize;
    int16_t indices[4];
    float tex[4][2];
};
static_assert(sizeof(TestVertex) == 84);

const GPU_VertexElement c_TestDecl[] = {
    {0, 0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
    {0, 12, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_BLENDWEIGHT, 0},
    {0, 24, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_NORMAL, 0},
    {0, 36, GPU_DECLTYPE_COLOR, GPU_DECLUSAGE_COLOR, 0},
    {0, 40, GPU_DECLTYPE_FLOAT1, GPU_DECLUSAGE_PSIZE, 0},
    {0, 44, GPU_DECLTYPE_SHORT4, GPU_DECLUSAGE_BLENDINDICES, 0},
    {0, 52, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 0},
    {0, 60, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 1},
    {0, 68, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 2},
    {0, 76, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 3},
    GPU_DECL_END,
};

// An element as the vertex program sees it: missing components read 0, w reads 1.
void Expand(const GPU_VertexElement& e, const TestVertex& v, float out[4])
{
    const uint8_t* p = (const uint8_t*)&v + e.offset;
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (e.type == GPU_DECLTYPE_COLOR)
    {
        static const int c_Shift[4] = {16, 8, 0, 24};
        uint32_t c;
        memcpy(&c, p, 4);
        for (int i = 0; i < 4; i++)
            out[i] = (float)((c >> c_Shift[i]) & 255) / 255.0f;
    }
    else if (e.type == GPU_DECLTYPE_SHORT4)
        for (int i = 0; i < 4; i++)
        {
            int16_t s;
            memcpy(&s, p + 2 * i, 2);
            out[i] = (float)s;
        }
    else
        memcpy(out, p, 4 * (e.type + 1u));
}

// The inputs v0..v15 of a program: declared registers from the vertex, others (0, 0, 0, 1).
void Inputs(const GPU_ShaderProgram& program, const TestVertex& v, float inputs[16][4])
{
    for (int r = 0; r < 16; r++)
        inputs[r][0] = inputs[r][1] = inputs[r][2] = 0.0f, inputs[r][3] = 1.0f;
    for (const GPU_ShaderDecl& d : program.decls)
        for (const GPU_VertexElement* e = c_TestDecl; e->stream != 0xFF; e++)
            if (e->usage == d.usage && e->usageIndex == d.usageIndex)
                Expand(*e, v, inputs[d.reg]);
}

// Bone offsets (multiples of three, as the renderer writes them) including
// ones whose rows fall outside c0..c191 on either side and so read 0.
const int16_t c_BoneIndices[] = {0, 3, 12, 30, 147, 149, -50, 6};

std::vector<TestVertex> SampleVertices(Lcg& rng, int count)
{
    std::vector<TestVertex> out(count);
    for (int i = 0; i < count; i++)
    {
        TestVertex& v = out[i];
        for (int k = 0; k < 3; k++)
        {
            v.pos[k] = rng.Range(-1, 1);
            v.weight[k] = rng.Range(0, 1);
            v.normal[k] = rng.Range(-1, 1);
        }
        v.colour = rng.Next();
        v.pointSize = rng.Range(0.5f, 4.0f);
        for (int k = 0; k < 4; k++)
            v.indices[k] = c_BoneIndices[(i + 3 * k) % 8];
        for (auto& t : v.tex)
            t[0] = rng.Range(-2, 2), t[1] = rng.Range(-2, 2);
    }
    return out;
}

std::vector<float> SampleConstants(Lcg& rng)
{
    std::vector<float> c(GPU_VS_CONSTANTS * 4);
    for (float& f : c)
        f = rng.Range(-1, 1);
    const float zeroOneHalfTwo[4] = {0.0f, 1.0f, 0.5f, 2.0f};
    memcpy(&c[16 * 4], zeroOneHalfTwo, 16);
    return c;
}

// What the device's vertex stage hands on, in capture order.
struct Captured
{
    float pos[4];
    float colour[2][4];
    float tex[4][4];
    float fog;
    float pointSize;
};
static_assert(sizeof(Captured) == 30 * 4);

const char* const c_Varyings[] = {"gl_Position", "gpu_vD0", "gpu_vD1", "gpu_vT0", "gpu_vT1",
                                  "gpu_vT2",     "gpu_vT3", "gpu_vFog", "gl_PointSize"};

// The device's output of the interpreter's registers: position mapped to GL
// clip space (y up, depth -1..1, half-pixel move of a w x h target), colours
// and fog clamped to [0, 1].
Captured Expected(const VertexOutputs& o, float w, float h)
{
    Captured c;
    c.pos[0] = o.pos[0] + o.pos[3] * (1.0f / w);
    c.pos[1] = -o.pos[1] + o.pos[3] * (1.0f / h);
    c.pos[2] = 2.0f * o.pos[2] - o.pos[3];
    c.pos[3] = o.pos[3];
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < 4; i++)
            c.colour[k][i] = std::fmin(std::fmax(o.colour[k][i], 0.0f), 1.0f);
    memcpy(c.tex, o.tex, sizeof c.tex);
    c.fog = std::fmin(std::fmax(o.fog, 0.0f), 1.0f);
    c.pointSize = o.pointSize;
    return c;
}

const char* OutputName(int i)
{
    static const char* const c_Names[30] = {
        "pos.x", "pos.y", "pos.z", "pos.w", "oD0.r", "oD0.g", "oD0.b", "oD0.a", "oD1.r", "oD1.g",
        "oD1.b", "oD1.a", "oT0.x", "oT0.y", "oT0.z", "oT0.w", "oT1.x", "oT1.y", "oT1.z", "oT1.w",
        "oT2.x", "oT2.y", "oT2.z", "oT2.w", "oT3.x", "oT3.y", "oT3.z", "oT3.w", "oFog",  "oPts"};
    return c_Names[i];
}

class VertexMatchTest : public DeviceTest
{
protected:
    static constexpr int N = 8;

    // Draws the vertices through the device with the shader and captures what
    // its GL program writes. Empty on failure (after a recorded test failure).
    std::vector<Captured> Capture(GPU_VertexShader* vs, const std::vector<TestVertex>& vertices,
                                  const std::vector<float>& constants)
    {
        GPU_VertexDeclaration* decl = nullptr;
        GPU_VertexBuffer* vb = nullptr;
        EXPECT_EQ(dev->CreateVertexDeclaration(c_TestDecl, &decl), GPU_OK);
        uint32_t bytes = (uint32_t)(vertices.size() * sizeof(TestVertex));
        EXPECT_EQ(dev->CreateVertexBuffer(bytes, GPU_USAGE_WRITEONLY, 0, GPU_POOL_DEFAULT, &vb), GPU_OK);
        void* p = nullptr;
        vb->Lock(0, bytes, &p, 0);
        memcpy(p, vertices.data(), bytes);
        vb->Unlock();
        dev->SetVertexShaderConstantF(0, constants.data(), GPU_VS_CONSTANTS);
        dev->SetVertexShader(vs);
        dev->SetVertexDeclaration(decl);
        dev->SetStreamSource(0, vb, 0, sizeof(TestVertex));
        std::vector<Captured> out;
        // A draw of nothing links the device's program, which is then current.
        if (dev->DrawPrimitive(GPU_PT_POINTLIST, 0, 0) == GPU_OK)
            out = CaptureCurrentProgram((uint32_t)vertices.size());
        else
            ADD_FAILURE() << "draw refused";
        dev->SetStreamSource(0, nullptr, 0, 0);
        dev->SetVertexShader(nullptr);
        dev->SetVertexDeclaration(nullptr);
        vb->Release();
        decl->Release();
        return out;
    }

    std::vector<Captured> CaptureCurrentProgram(uint32_t count)
    {
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        GLuint attached[2] = {};
        GLsizei attachedCount = 0;
        glGetAttachedShaders((GLuint)current, 2, &attachedCount, attached);
        GLuint vertexShader = 0;
        for (GLsizei i = 0; i < attachedCount; i++)
        {
            GLint type = 0;
            glGetShaderiv(attached[i], GL_SHADER_TYPE, &type);
            if (type == GL_VERTEX_SHADER)
                vertexShader = attached[i];
        }
        if (!vertexShader)
        {
            ADD_FAILURE() << "the device's program has no vertex shader";
            return {};
        }
        // The device's vertex shader alone, linked with the captures: its
        // fragment stage would be compiled for nothing while rasterising is off.
        GLuint program = glCreateProgram();
        glAttachShader(program, vertexShader);
        glTransformFeedbackVaryings(program, 9, c_Varyings, GL_INTERLEAVED_ATTRIBS);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            glDeleteProgram(program);
            ADD_FAILURE() << "link with captures failed";
            return {};
        }
        // The device's block binding of the constants.
        glUniformBlockBinding(program, glGetUniformBlockIndex(program, "GPU_VSConstants"), 0);
        glUseProgram(program);

        GLuint buffer = 0, query = 0;
        glGenBuffers(1, &buffer);
        glGenQueries(1, &query);
        glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
        glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, (GLsizeiptr)(count * sizeof(Captured)), nullptr, GL_STREAM_READ);
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
        glEnable(GL_RASTERIZER_DISCARD);
        glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
        glBeginTransformFeedback(GL_POINTS);
        GPU_Result hr = dev->DrawPrimitive(GPU_PT_POINTLIST, 0, count);
        glEndTransformFeedback();
        glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
        glDisable(GL_RASTERIZER_DISCARD);
        GLuint written = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &written);
        std::vector<Captured> out(count);
        glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, (GLsizeiptr)(count * sizeof(Captured)), out.data());
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
        glDeleteBuffers(1, &buffer);
        glDeleteQueries(1, &query);
        glUseProgram((GLuint)current);
        glDeleteProgram(program);
        // The device would re-bind its program at the draw, which GL refuses
        // while capturing; that error is dropped.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        EXPECT_EQ(hr, GPU_OK);
        if (written != count)
        {
            ADD_FAILURE() << "captured " << written << " of " << count << " vertices";
            return {};
        }
        return out;
    }

    // Runs one text on the device and the interpreter; returns the first mismatches.
    std::string Compare(const std::string& text, Lcg& rng)
    {
        GPU_ShaderProgram program;
        std::vector<uint32_t> tokens;
        std::string errors;
        if (GPU_ParseShader(text.c_str(), text.size(), &program, &errors) != GPU_OK)
            return "does not assemble: " + errors;
        GPU_EncodeShader(program, &tokens);
        GPU_VertexShader* vs = nullptr;
        if (dev->CreateVertexShader(tokens.data(), &vs) != GPU_OK)
            return "not accepted by the device";
        std::vector<TestVertex> vertices = SampleVertices(rng, N);
        std::vector<float> constants = SampleConstants(rng);
        std::vector<Captured> got = Capture(vs, vertices, constants);
        vs->Release();
        if (got.size() != vertices.size())
            return "nothing captured";
        std::ostringstream report;
        int shown = 0;
        for (size_t v = 0; v < vertices.size(); v++)
        {
            float inputs[16][4];
            Inputs(program, vertices[v], inputs);
            VertexOutputs regs;
            InterpretVertexProgram(program, inputs, (const float(*)[4])constants.data(), &regs);
            Captured want = Expected(regs, (float)W, (float)H);
            const float* w = &want.pos[0];
            const float* g = &got[v].pos[0];
            for (int i = 0; i < 30; i++)
            {
                float tolerance = 1e-4f * std::fmax(1.0f, std::fabs(w[i]));
                if (!(std::fabs(g[i] - w[i]) <= tolerance) && shown++ < 6)
                    report << "  vertex " << v << " " << OutputName(i) << ": expected " << w[i] << ", device " << g[i]
                           << "\n";
            }
        }
        return report.str();
    }
};

TEST_F(VertexMatchTest, RendererVertexProgramsMatchTheInterpreter)
{
    Lcg rng(12345);
    std::vector<uint32_t> sets = FlagSets();
    ASSERT_EQ(sets.size(), 64u);
    for (uint32_t f : sets)
        for (bool invertFog : {false, true})
        {
            std::string text = BuildVertexText(f, invertFog);
            std::string mismatch = Compare(text, rng);
            EXPECT_EQ(mismatch, "") << "flags " << Hex(f) << (invertFog ? " (inverted fog)" : "") << "\n" << text;
        }
    std::string water = std::string(c_VsHeader) + c_VsWater + c_VsTrailer;
    EXPECT_EQ(Compare(water, rng), "") << "water shader";
}

// ---------------------------------------------------------------------------
// Pixel programs.

struct PixelVertex
{
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float t0[3];
    float t1[2], t2[2], t3[2];
};
static_assert(sizeof(PixelVertex) == 60);

const GPU_VertexElement c_PixelDecl[] = {
    {0, 0, GPU_DECLTYPE_FLOAT4, GPU_DECLUSAGE_POSITIONT, 0},
    {0, 16, GPU_DECLTYPE_COLOR, GPU_DECLUSAGE_COLOR, 0},
    {0, 20, GPU_DECLTYPE_COLOR, GPU_DECLUSAGE_COLOR, 1},
    {0, 24, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_TEXCOORD, 0},
    {0, 36, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 1},
    {0, 44, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 2},
    {0, 52, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 3},
    GPU_DECL_END,
};

void ColourFloats(uint32_t argb, float out[4])
{
    out[0] = (float)((argb >> 16) & 255) / 255.0f;
    out[1] = (float)((argb >> 8) & 255) / 255.0f;
    out[2] = (float)(argb & 255) / 255.0f;
    out[3] = (float)(argb >> 24) / 255.0f;
}

uint32_t ToTarget(const float c[4])
{
    uint32_t b[4];
    for (int i = 0; i < 4; i++)
        b[i] = (uint32_t)std::lround(std::fmin(std::fmax(c[i], 0.0f), 1.0f) * 255.0f);
    return b[3] << 24 | b[0] << 16 | b[1] << 8 | b[2];
}

struct PixelSample
{
    uint32_t diffuse, specular, texel[4];
    float texCoord[3];
    float constant[8][4];
};

PixelSample RandomPixelSample(Lcg& rng)
{
    PixelSample s;
    s.diffuse = rng.Next();
    s.specular = rng.Next();
    for (uint32_t& t : s.texel)
        t = rng.Next();
    // Outside 0..1 too: "texcoord" clamps.
    for (float& t : s.texCoord)
        t = rng.Range(-0.5f, 1.5f);
    // Negative constants drive the [-1, 1] clamp of the arithmetic.
    for (auto& c : s.constant)
        for (float& f : c)
            f = rng.Range(-1, 1);
    return s;
}

class PixelMatchTest : public DeviceTest
{
protected:
    static constexpr int SAMPLES = 6;
    GPU_VertexDeclaration* pixelDecl = nullptr;

    void SetUp() override
    {
        DeviceTest::SetUp();
        if (dev)
        {
            ASSERT_EQ(dev->CreateVertexDeclaration(c_PixelDecl, &pixelDecl), GPU_OK);
        }
    }
    void TearDown() override
    {
        if (pixelDecl)
            pixelDecl->Release();
        DeviceTest::TearDown();
    }

    // Sample i fills an 8 x 8 square of the target.
    void DrawSample(int i, const PixelSample& s, GPU_Texture* const textures[4])
    {
        float x0 = (float)(i % 6) * 10.0f, y0 = (float)(i / 6) * 10.0f;
        PixelVertex v[4];
        for (int k = 0; k < 4; k++)
        {
            PixelVertex& p = v[k];
            p.x = x0 + (k & 1 ? 8.0f : 0.0f);
            p.y = y0 + (k & 2 ? 8.0f : 0.0f);
            p.z = 0.5f, p.rhw = 1.0f;
            p.diffuse = s.diffuse, p.specular = s.specular;
            memcpy(p.t0, s.texCoord, sizeof p.t0);
            p.t1[0] = p.t1[1] = p.t2[0] = p.t2[1] = p.t3[0] = p.t3[1] = 0.5f;
        }
        for (uint32_t t = 0; t < 4; t++)
            dev->SetTexture(t, textures[t]);
        dev->SetPixelShaderConstantF(0, &s.constant[0][0], 8);
        dev->SetVertexShader(nullptr);
        dev->SetVertexDeclaration(pixelDecl);
        ASSERT_EQ(dev->DrawPrimitiveUP(GPU_PT_TRIANGLESTRIP, 2, v, sizeof(PixelVertex)), GPU_OK);
    }

    uint32_t Interpret(const GPU_ShaderProgram& program, const PixelSample& s)
    {
        PixelInputs in{};
        ColourFloats(s.diffuse, in.diffuse);
        ColourFloats(s.specular, in.specular);
        for (int t = 0; t < 4; t++)
        {
            ColourFloats(s.texel[t], in.texel[t]);
            in.texCoord[t][3] = 1.0f;
        }
        memcpy(in.texCoord[0], s.texCoord, sizeof s.texCoord);
        in.texCoord[1][0] = in.texCoord[1][1] = in.texCoord[2][0] = in.texCoord[2][1] = 0.5f;
        in.texCoord[3][0] = in.texCoord[3][1] = 0.5f;
        memcpy(in.constant, s.constant, sizeof in.constant);
        float out[4];
        InterpretPixelProgram(program, in, out);
        return ToTarget(out);
    }
};

TEST_F(PixelMatchTest, RendererPixelProgramsMatchTheInterpreter)
{
    Lcg rng(777);
    int n = 0;
    for (const char* text : c_PixelTexts)
    {
        n++;
        GPU_ShaderProgram program;
        std::string errors;
        ASSERT_EQ(GPU_ParseShader(text, strlen(text), &program, &errors), GPU_OK) << errors;
        std::vector<uint32_t> tokens;
        GPU_EncodeShader(program, &tokens);
        GPU_PixelShader* ps = nullptr;
        ASSERT_EQ(dev->CreatePixelShader(tokens.data(), &ps), GPU_OK) << "pixel text " << n;
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0, 1.0f, 0);
        dev->SetPixelShader(ps);
        PixelSample samples[SAMPLES];
        GPU_Texture* textures[SAMPLES][4];
        for (int i = 0; i < SAMPLES; i++)
        {
            samples[i] = RandomPixelSample(rng);
            for (int t = 0; t < 4; t++)
                textures[i][t] = MakeTexture(1, 1, {samples[i].texel[t]});
            DrawSample(i, samples[i], textures[i]);
        }
        dev->SetPixelShader(nullptr);
        for (uint32_t t = 0; t < 4; t++)
            dev->SetTexture(t, nullptr);
        std::vector<uint32_t> target = ReadBack();
        for (int i = 0; i < SAMPLES; i++)
        {
            uint32_t want = Interpret(program, samples[i]);
            uint32_t got = target[(size_t)(i / 6 * 10 + 4) * W + (size_t)(i % 6 * 10 + 4)];
            EXPECT_TRUE(Near(got, want, 1)) << "pixel text " << n << " sample " << i << ": expected " << Hex(want)
                                            << ", device " << Hex(got) << "\n" << text;
            for (GPU_Texture* t : textures[i])
                t->Release();
        }
        ps->Release();
    }
}

} // namespace
