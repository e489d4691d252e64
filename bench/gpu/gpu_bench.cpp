// 10,000 small textured triangles per frame through the graphics layer, and
// the same frame drawn by a plain OpenGL program in the same run; the ratio
// of their frame rates, measured with the two sides' frames alternating, is
// printed at the end (target: the layer at least 0.8 of the plain program).
//
// The frame is shaped like the renderer's dynamic draws: 200 batches of 25
// quads (50 triangles, 100 vertices of the 36-byte work-area layout). Each
// batch reserves room in one shared dynamic vertex buffer (the first batch of
// a frame and the first after a wrap lock with discard, the others with
// no-overwrite), binds the stream, the declaration and the shared quad index
// buffer, uploads the element's matrix (c0..c11), picks one of four textures
// and draws an indexed triangle list from the batch's first vertex. The plain
// program does the same with buffer orphaning, sub-range uploads, uniforms and
// base-vertex draws on a context of its own. Both frames end with a finish.
//
// The comparison times blocks of frames of one side at a time; the context
// switch and the first frame after it are not timed, and the order of the
// sides is reversed every round. After each block the lit pixels of the last
// frame are counted on both sides and must agree within 0.1 % (edge pixels).

#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/GPUdevice.h"
#include "platform/gpu/GPUshader.h"

namespace
{

constexpr uint32_t c_Width = 640, c_Height = 480;
constexpr uint32_t c_QuadsPerBatch = 25, c_Batches = 200;
constexpr uint32_t c_VerticesPerBatch = 4 * c_QuadsPerBatch;
constexpr uint32_t c_Capacity = 2048; // vertices in the dynamic buffer: it wraps within a frame
constexpr uint32_t c_Textures = 4;

struct Vertex
{
    float pos[3];
    float normal[3];
    uint32_t colour;
    float uv[2];
};
static_assert(sizeof(Vertex) == 36);

// Every batch's vertices (the memory copy writers fill) and matrices.
struct Scene
{
    std::vector<Vertex> vertices;        // c_Batches x c_VerticesPerBatch
    std::vector<float> matrices;         // c_Batches x 12 registers x 4
    std::vector<uint16_t> quadIndices;   // 6 per quad
    std::vector<uint32_t> texels[c_Textures];

    Scene()
    {
        uint32_t seed = 1;
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (uint32_t b = 0; b < c_Batches; b++)
        {
            for (uint32_t q = 0; q < c_QuadsPerBatch; q++)
            {
                // A quad of 4 x 4 pixels somewhere on the target, in clip space.
                float x = (float)(next() % (c_Width - 8)) / c_Width * 2.0f - 1.0f;
                float y = (float)(next() % (c_Height - 8)) / c_Height * 2.0f - 1.0f;
                float w = 4.0f / c_Width * 2.0f, h = 4.0f / c_Height * 2.0f;
                uint32_t colour = 0xFF000000u | (next() & 0xFFFFFFu);
                const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (const auto& c : corners)
                    vertices.push_back({{x + c[0] * w, y + c[1] * h, 0.5f}, {0, 0, 1}, colour, {c[0], c[1]}});
            }
            // Rows of the transposed element matrix: a small translation per batch.
            float m[12][4] = {};
            m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
            m[0][3] = (float)(b % 3) * 0.001f;
            m[1][3] = (float)(b % 5) * 0.001f;
            for (int r = 4; r < 12; r++)
                m[r][r % 4] = 1.0f;
            matrices.insert(matrices.end(), &m[0][0], &m[0][0] + 48);
        }
        for (uint16_t q = 0; q < c_QuadsPerBatch; q++)
            for (uint16_t k : {0, 1, 2, 0, 2, 3})
                quadIndices.push_back((uint16_t)(4 * q + k));
        for (uint32_t t = 0; t < c_Textures; t++)
            for (uint32_t i = 0; i < 16 * 16; i++)
                texels[t].push_back(0xFF000000u | (next() & 0xFFFFFFu));
    }
};

const Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// The dynamic buffer's cursor: where each batch goes and whether it discards.
struct Cursor
{
    uint32_t next = 0;
    uint32_t Reserve(uint32_t n, bool* pDiscard)
    {
        if (next + n > c_Capacity)
            next = 0;
        uint32_t start = next;
        *pDiscard = start == 0;
        next += n;
        return start;
    }
};

// ---------------------------------------------------------------------------
// Through the layer.

const char* const c_VertexText = "vs_1_1\n"
                                 "dcl_position v0\n"
                                 "dcl_normal v2\n"
                                 "dcl_color0 v3\n"
                                 "dcl_texcoord0 v9\n"
                                 "m4x4 r8, v0, c[0]\n"
                                 "mov oD0, v3\n"
                                 "mov oT0, v9\n"
                                 "mov oPos, r8\n";

const GPU_VertexElement c_Decl[] = {
    {0, 0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
    {0, 12, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_NORMAL, 0},
    {0, 24, GPU_DECLTYPE_COLOR, GPU_DECLUSAGE_COLOR, 0},
    {0, 28, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 0},
    GPU_DECL_END,
};

struct LayerSide
{
    GPU_Device* dev = nullptr;
    GPU_VertexDeclaration* decl = nullptr;
    GPU_VertexShader* vs = nullptr;
    GPU_VertexBuffer* vb = nullptr;
    GPU_IndexBuffer* ib = nullptr;
    GPU_Texture* textures[c_Textures] = {};

    bool Init()
    {
        GPU_PresentParams pp;
        pp.backBufferWidth = c_Width;
        pp.backBufferHeight = c_Height;
        if (GPU_Device::Create(nullptr, pp, &dev) != GPU_OK)
            return false;
        const Scene& s = TheScene();
        dev->CreateVertexDeclaration(c_Decl, &decl);
        std::vector<uint32_t> tokens;
        GPU_AssembleShader(c_VertexText, strlen(c_VertexText), &tokens, nullptr);
        dev->CreateVertexShader(tokens.data(), &vs);
        dev->CreateVertexBuffer(c_Capacity * sizeof(Vertex), GPU_USAGE_WRITEONLY | GPU_USAGE_DYNAMIC, 0,
                                GPU_POOL_DEFAULT, &vb);
        uint32_t indexBytes = (uint32_t)(s.quadIndices.size() * 2);
        dev->CreateIndexBuffer(indexBytes, GPU_USAGE_WRITEONLY, GPU_FMT_INDEX16, GPU_POOL_DEFAULT, &ib);
        void* p = nullptr;
        ib->Lock(0, indexBytes, &p, GPU_LOCK_NOSYSLOCK);
        memcpy(p, s.quadIndices.data(), indexBytes);
        ib->Unlock();
        for (uint32_t t = 0; t < c_Textures; t++)
        {
            dev->CreateTexture(16, 16, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &textures[t]);
            GPU_LockedRect lr;
            textures[t]->LockRect(0, &lr, nullptr, 0);
            for (uint32_t y = 0; y < 16; y++)
                memcpy((uint8_t*)lr.pBits + y * lr.pitch, &s.texels[t][y * 16], 64);
            textures[t]->UnlockRect(0);
        }
        dev->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
        dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
        dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
        dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
        dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
        dev->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
        dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
        dev->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_DISABLE);
        return true;
    }

    void Frame()
    {
        const Scene& s = TheScene();
        Cursor cursor;
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        for (uint32_t b = 0; b < c_Batches; b++)
        {
            bool discard;
            uint32_t start = cursor.Reserve(c_VerticesPerBatch, &discard);
            void* p = nullptr;
            uint32_t flags = GPU_LOCK_NOSYSLOCK | (discard ? GPU_LOCK_DISCARD : GPU_LOCK_NOOVERWRITE);
            vb->Lock(start * (uint32_t)sizeof(Vertex), c_VerticesPerBatch * (uint32_t)sizeof(Vertex), &p, flags);
            memcpy(p, &s.vertices[b * c_VerticesPerBatch], c_VerticesPerBatch * sizeof(Vertex));
            vb->Unlock();
            dev->SetStreamSource(0, vb, 0, sizeof(Vertex));
            dev->SetStreamSource(1, nullptr, 0, 0);
            dev->SetVertexDeclaration(decl);
            dev->SetVertexShader(vs);
            dev->SetVertexShaderConstantF(0, &s.matrices[b * 48], 12);
            dev->SetTexture(0, textures[b % c_Textures]);
            dev->SetIndices(ib);
            dev->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, (int32_t)start, 0, c_VerticesPerBatch, 0,
                                      2 * c_QuadsPerBatch);
        }
        glFinish(); // the device's context is current on this thread after its calls
    }

    void Shutdown()
    {
        for (GPU_Texture* t : textures)
            if (t)
                t->Release();
        if (ib) ib->Release();
        if (vb) vb->Release();
        if (vs) vs->Release();
        if (decl) decl->Release();
        if (dev)
        {
            dev->ReleaseThread();
            dev->Release();
        }
        *this = LayerSide();
    }
};

// ---------------------------------------------------------------------------
// Plain OpenGL.

const char* const c_PlainVS = "#version 330 core\n"
                              "layout(location = 0) in vec3 pos;\n"
                              "layout(location = 1) in vec4 colour;\n"
                              "layout(location = 2) in vec2 uv;\n"
                              "uniform vec4 c[12];\n"
                              "out vec4 vColour;\nout vec2 vUV;\n"
                              "void main() {\n"
                              "    vec4 p = vec4(pos, 1.0);\n"
                              "    gl_Position = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));\n"
                              "    vColour = colour; vUV = uv;\n"
                              "}\n";
const char* const c_PlainFS = "#version 330 core\n"
                              "in vec4 vColour;\nin vec2 vUV;\nuniform sampler2D tex;\nout vec4 o;\n"
                              "void main() { o = texture(tex, vUV) * vColour; }\n";

struct PlainSide
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0, fbo = 0, colour = 0, depth = 0;
    GLuint textures[c_Textures] = {};
    GLint constants = -1;

    static GLuint Compile(GLenum type, const char* text)
    {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        return s;
    }

    bool Init()
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow("plain", 0, 0, (int)c_Width, (int)c_Height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        context = SDL_GL_CreateContext(window);
        if (!context)
            return false;
        SDL_GL_MakeCurrent(window, context);
        const Scene& s = TheScene();
        program = glCreateProgram();
        GLuint v = Compile(GL_VERTEX_SHADER, c_PlainVS), f = Compile(GL_FRAGMENT_SHADER, c_PlainFS);
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        glDeleteShader(v);
        glDeleteShader(f);
        glUseProgram(program);
        constants = glGetUniformLocation(program, "c");
        glUniform1i(glGetUniformLocation(program, "tex"), 0);

        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c_Width, c_Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, c_Width, c_Height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        glViewport(0, 0, c_Width, c_Height);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);

        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, c_Capacity * sizeof(Vertex), nullptr, GL_DYNAMIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void*)0);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (const void*)24);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void*)28);
        for (GLuint i = 0; i < 3; i++)
            glEnableVertexAttribArray(i);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(s.quadIndices.size() * 2), s.quadIndices.data(),
                     GL_STATIC_DRAW);

        glGenTextures(c_Textures, textures);
        for (uint32_t t = 0; t < c_Textures; t++)
        {
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, s.texels[t].data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    void Frame()
    {
        const Scene& s = TheScene();
        Cursor cursor;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (uint32_t b = 0; b < c_Batches; b++)
        {
            bool discard;
            uint32_t start = cursor.Reserve(c_VerticesPerBatch, &discard);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            if (discard)
                glBufferData(GL_ARRAY_BUFFER, c_Capacity * sizeof(Vertex), nullptr, GL_DYNAMIC_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)(start * sizeof(Vertex)), c_VerticesPerBatch * sizeof(Vertex),
                            &s.vertices[b * c_VerticesPerBatch]);
            glUniform4fv(constants, 12, &s.matrices[b * 48]);
            glBindTexture(GL_TEXTURE_2D, textures[b % c_Textures]);
            glDrawElementsBaseVertex(GL_TRIANGLES, 6 * c_QuadsPerBatch, GL_UNSIGNED_SHORT, nullptr, (GLint)start);
        }
        glFinish();
    }

    void Shutdown()
    {
        if (context)
        {
            glDeleteTextures(c_Textures, textures);
            glDeleteBuffers(1, &vbo);
            glDeleteBuffers(1, &ibo);
            glDeleteVertexArrays(1, &vao);
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &colour);
            glDeleteRenderbuffers(1, &depth);
            glDeleteProgram(program);
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window)
            SDL_DestroyWindow(window);
        *this = PlainSide();
    }
};

void BM_LayerFrame(benchmark::State& state)
{
    LayerSide side;
    if (!side.Init())
    {
        state.SkipWithError("no GL 3.3 context for the device");
        return;
    }
    side.Frame(); // links the program outside the timing
    for (auto _ : state)
        side.Frame();
    state.SetItemsProcessed((int64_t)state.iterations() * c_Batches * c_QuadsPerBatch * 2);
    side.Shutdown();
}

void BM_PlainGLFrame(benchmark::State& state)
{
    PlainSide side;
    if (!side.Init())
    {
        side.Shutdown();
        state.SkipWithError("no GL 3.3 context");
        return;
    }
    side.Frame();
    for (auto _ : state)
        side.Frame();
    state.SetItemsProcessed((int64_t)state.iterations() * c_Batches * c_QuadsPerBatch * 2);
    side.Shutdown();
}

// Each side on its own (absolute frame times).
BENCHMARK(BM_LayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_PlainGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

/// Pixels of the current read framebuffer that are not black.
uint64_t LitPixels()
{
    std::vector<uint32_t> pixels(c_Width * c_Height);
    glReadPixels(0, 0, c_Width, c_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    uint64_t lit = 0;
    for (uint32_t p : pixels) lit += (p & 0x00FFFFFFu) != 0;
    return lit;
}

constexpr int c_FramesPerBlock = 12;

/// Side 0: the layer; side 1: plain GL.
bool CompareFrames(int rounds)
{
    LayerSide layer;
    PlainSide plain;
    if (!layer.Init())
    {
        std::printf("ratio gpu layer / plain GL: not measured (no GL 3.3 context for the device)\n");
        return false;
    }
    layer.Frame();
    layer.dev->ReleaseThread();  // the plain side's context becomes current next
    if (!plain.Init())
    {
        plain.Shutdown();
        layer.Shutdown();
        std::printf("ratio gpu layer / plain GL: not measured (no GL 3.3 context)\n");
        return false;
    }
    plain.Frame();
    SDL_GL_MakeCurrent(plain.window, nullptr);
    size_t current = 1;
    uint64_t lit[2] = {};
    bool mismatch = false;
    auto makeCurrent = [&](size_t side) {
        if (side == current) return;
        if (current == 0)
            layer.dev->ReleaseThread();
        else
            SDL_GL_MakeCurrent(plain.window, nullptr);
        if (side == 1) SDL_GL_MakeCurrent(plain.window, plain.context);
        current = side;
    };
    bench::Rounds r = bench::Alternate(
        2, rounds,
        [&](size_t side) {
            makeCurrent(side);
            side == 0 ? layer.Frame() : plain.Frame();  // the first frame after a switch, untimed
        },
        [&](size_t side) {
            for (int i = 0; i < c_FramesPerBlock; ++i) side == 0 ? layer.Frame() : plain.Frame();
            // The read-back is timed with the block, alike for both sides.
            lit[side] = LitPixels();
            // Edge pixels may round differently between the two programs.
            if (lit[0] && lit[1] && (lit[0] > lit[1] ? lit[0] - lit[1] : lit[1] - lit[0]) * 1000 > lit[1])
                mismatch = true;
        });
    makeCurrent(1);
    plain.Shutdown();
    makeCurrent(0);
    layer.Shutdown();
    std::printf("frames in blocks of %d: layer %.2f ms, plain GL %.2f ms per frame; lit pixels layer %llu, "
                "plain GL %llu\n",
                c_FramesPerBlock, r.MedianWall(0) / c_FramesPerBlock * 1e3, r.MedianWall(1) / c_FramesPerBlock * 1e3,
                (unsigned long long)lit[0], (unsigned long long)lit[1]);
    if (mismatch || !lit[0])
    {
        std::fprintf(stderr, "the layer and plain GL drew different pictures\n");
        return false;
    }
    bench::PrintRatio("gpu layer / plain GL frame rate", r.Ratios(0, 1), 0.8);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 9);
    benchmark::RunSpecifiedBenchmarks();
    bool ok = CompareFrames(rounds);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
