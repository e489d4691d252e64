// Whole engine frames of the demo room at 640 x 480 (software GL): the
// display's frame begin, the world display pass (views, culling, fog zones,
// lights, the objects, effects, depth lists, the after-scene passes, the text
// object) and the frame end with its present, against a plain OpenGL program
// drawing the same triangles with the same textures (world-space vertices
// made once, one draw per object, the text's glyph quads blended), in the
// same run. Blocks of frames alternate, the order swapped every block; both
// frame rates, the median ratio (plain GL time / engine time) and the share
// of a frame that is not the objects (the same engine frame with every object
// hidden, over the full frame) are printed.

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contentkit/GraphicWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/MATmaterial.h"
#include "gfx/STRtext.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "platform/gpu/GPUdevice.h"
#include "render/PCDriver.h"
#include "render/PCRender.h"
#include "render/PCRenderSettings.h"
#include "sdk/ARRays/ARRlist.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/BenchSupport.h"

namespace
{

constexpr uint32_t c_Width = 640, c_Height = 480;
constexpr int c_FramesPerBlock = 10;

struct Shape
{
    float hx, hy, hz, x, y, z;
};
// The demo room: floor, four walls, the box and four more boxes.
const Shape c_Shapes[] = {{6, 6, 0.1f, 0, 0, 0},     {6, 0.2f, 1.5f, 0, 6, 1.5f},  {6, 0.2f, 1.5f, 0, -6, 1.5f},
                          {0.2f, 6, 1.5f, 6, 0, 1.5f}, {0.2f, 6, 1.5f, -6, 0, 1.5f}, {0.5f, 0.5f, 0.5f, 1, 2, 0.5f},
                          {0.5f, 0.5f, 0.5f, -3, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 3, 3, 0.5f}, {0.5f, 0.5f, 0.5f, -2, -2, 0.5f},
                          {0.5f, 0.5f, 0.5f, 2, -1, 0.5f}};
const char* const c_Text = "Kaelor of Ostrel demo";

contentkit::Geometry Box(const Shape& s)
{
    contentkit::Geometry g;
    for (int i = 0; i < 8; ++i)
    {
        const float x = (i & 1) ? s.hx : -s.hx, y = (i & 2) ? s.hy : -s.hy, z = (i & 4) ? s.hz : -s.hz;
        g.points.push_back({x, y, z});
        const float n = std::sqrt(x * x + y * y + z * z);
        g.normals.push_back({x / n, y / n, z / n});
    }
    g.hasNormals = true;
    g.uvs = {{0, 0}, {s.hx, 0}, {0, s.hy}, {s.hx, s.hy}};
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    contentkit::GeoElement e;
    for (const auto& f : faces)
    {
        e.triangles.push_back({{uint16_t(f[0]), uint16_t(f[1]), uint16_t(f[2])}, {0, 1, 3}, 0});
        e.triangles.push_back({{uint16_t(f[0]), uint16_t(f[2]), uint16_t(f[3])}, {0, 3, 2}, 0});
    }
    g.elements = {e};
    return g;
}

GFX_tdst_Object* Load(const std::string& bytes)
{
    OBJ_tdst_LoadCursor c = OBJ_Cursor_Make(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), 1);
    GFX_tdst_Object header{};
    uint32_t version = 0;
    if (!GFX_Object_ReadHeader(&header, &c, &version)) return nullptr;
    return GFX_Retain(header.pst_Type->pfn_Load(&header, &c, 0, version));
}

/// 64 x 64 checker tiles and the 128 x 128 font of box glyphs (0xAARRGGBB).
std::vector<uint32_t> Tiles()
{
    std::vector<uint32_t> px(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) px[y * 64 + x] = ((x / 8 + y / 8) % 2) ? 0xFF606060u : 0xFF404850u;
    return px;
}
std::vector<uint32_t> Font()
{
    std::vector<uint32_t> px(128 * 128, 0x00FFFFFFu);
    for (uint32_t code = 33; code < 128; ++code)
    {
        const uint32_t cx = (code - 32) % 16 * 8, cy = (code - 32) / 16 * 16;
        for (uint32_t y = cy + 3; y < cy + 13; ++y)
            for (uint32_t x = cx + 1; x < cx + 7; ++x)
                if (y == cy + 3 || y == cy + 12 || x == cx + 1 || x == cx + 6) px[y * 128 + x] = 0xFFFFFFFFu;
    }
    return px;
}

/// The camera by the south wall looking north, up +z.
MATH_tdst_Matrix CameraMatrix()
{
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    m.I = {-1, 0, 0};
    m.J = {0, -1, 0};
    m.K = {0, 0, 1};
    m.T = {0, -5.5f, 2.5f};
    MATH_UpdateMatrixType(&m);
    return m;
}

PCR_tdst_Settings g_Settings;

struct EngineSide
{
    GDI_tdst_DisplayData* display = nullptr;
    WOR_tdst_World* world = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects;
    GFX_tdst_Object *material = nullptr, *fontMaterial = nullptr, *lamp = nullptr;
    bool ok = false;

    void LoadTexture(int16_t slot, const std::vector<uint32_t>& texels, uint16_t size)
    {
        TEX_tdst_FileDesc d{};
        d.uw_Width = d.uw_Height = size;
        d.uc_Bits = 32;
        d.uc_Format = TEX_FMT_ARGB8888;
        d.puc_Pixels = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(texels.data()));
        d.ul_PixelBytes = uint32_t(texels.size() * 4);
        TEX_tdst_Texture t{};
        t.w_Index = slot;
        display->st_Driver.pfn_LoadTexture(display, &t, &d);
    }

    OBJ_tdst_GameObject* Add(GFX_tdst_Object* graphic, GFX_tdst_Object* mat, MATH_tdst_Vector at, uint32_t identity)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu | identity);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        v->pst_GO = GFX_Retain(graphic);
        v->pst_Material = GFX_Retain(mat);
        v->ul_DrawMask = 0x0D2255BFu;  // lit
        MATH_tdst_Matrix m;
        MATH_SetIdentityMatrix(&m);
        m.T = at;
        MATH_UpdateMatrixType(&m);
        OBJ_SetGlobalMatrix(o, &m);
        o->ul_ControlFlags |= OBJ_C_ControlFlag_Live;
        objects.push_back(o);
        return o;
    }

    bool Init()
    {
        g_Settings.ul_Width = c_Width;
        g_Settings.ul_Height = c_Height;
        PCR_SetSettingsOverride(&g_Settings);
        if (PCDRV_l_Init(nullptr, nullptr) != 0) return false;
        MATH_Init();
        GFX_Init();
        display = GDI_CreateDisplayData();
        GDI_InstallPCDriver(display);
        GDI_gpst_CurrentDisplay = display;
        display->l_ScreenWidth = c_Width;
        display->l_ScreenHeight = c_Height;
        LoadTexture(0, Tiles(), 64);
        LoadTexture(1, Font(), 128);

        contentkit::LayeredMaterial lit;
        lit.layers.push_back({0, 0, 0, 0, 0, 0xFFFFFFFFu});
        material = Load(contentkit::WriteLayeredMaterial(lit, 6));
        reinterpret_cast<MAT_tdst_LayeredMaterial*>(material)->pst_FirstLayer->w_TextureId = 0;
        contentkit::LayeredMaterial font;
        font.layers.push_back({0, (2u << 13) | (1u << 16), 0, 0, 0, 0xFFFFFFFFu});
        fontMaterial = Load(contentkit::WriteLayeredMaterial(font, 6));
        reinterpret_cast<MAT_tdst_LayeredMaterial*>(fontMaterial)->pst_FirstLayer->w_TextureId = 1;
        TEX_tdst_FontTable* table = TEX_Font_GetForObject(fontMaterial, 0);
        for (uint32_t code = 32; code < 128; ++code)
        {
            const float cx = float((code - 32) % 16 * 8), cy = float((code - 32) / 16 * 16);
            table->ast_Glyphs[code - 32] = {cx / 128, (cx + 8) / 128, cy / 128, (cy + 16) / 128};
        }

        world = WOR_World_Alloc();
        WOR_World_Init(world, 64, true);
        auto* view = static_cast<WOR_tdst_View*>(world->pst_Views);
        view->st_Matrix = CameraMatrix();
        view->uc_Flags |= 1;
        view->pst_Display = display;
        view->pfn_Update = nullptr;
        world->ul_ByteValue = 0;

        for (const Shape& s : c_Shapes)
        {
            GFX_tdst_Object* g = Load(contentkit::WriteGeometry(Box(s), 5));
            ARR_List_Insert(&world->st_DisplayList, Add(g, material, {s.x, s.y, s.z}, 0));
            GFX_Release(g);
        }
        contentkit::Light light;
        light.flags = 0x200;
        light.colour = 0x0080C0FF;
        light.nearValue = 2.0f;
        light.farValue = 7.0f;
        lamp = Load(contentkit::WriteLight(light, 9));
        for (MATH_tdst_Vector at : {MATH_tdst_Vector{-3, 3, 2.5f}, MATH_tdst_Vector{3, -3, 2.5f}})
        {
            OBJ_tdst_GameObject* o = Add(lamp, nullptr, at, OBJ_C_IdentityFlag_Lights | OBJ_C_IdentityFlag_ExtendedObject);
            GFX_Release(static_cast<GFX_tdst_Object*>(o->pst_Extended->pst_Light));
            o->pst_Extended->pst_Light = GFX_Retain(lamp);
            ARR_PtrValueTable_Add(&world->st_LightTable, o, 0);
        }
        GFX_tdst_Object* text = Load(contentkit::WriteTextObject(64));
        OBJ_tdst_GameObject* t = Add(text, fontMaterial, {0, 0, 0}, 0);
        GFX_Release(text);
        ARR_List_Insert(&world->st_DisplayList, t);
        STR_SetString(t, 0, c_Text);
        const MATH_tdst_Vector pos{0.08f, 0.06f, 0.0f};
        STR_SetStringPosition(STR_GetObjectText(t), 0, &pos);
        ok = true;
        return true;
    }

    void Frame(bool pass = true)
    {
        GDI_BeginDisplay(display);
        if (pass) WOR_World_Display(world, display);
        GDI_EndDisplay(display);
        glFinish();
    }

    void Hide(bool hidden)
    {
        for (OBJ_tdst_GameObject* o : objects)
            o->ul_ControlFlags = hidden ? (o->ul_ControlFlags & ~OBJ_C_ControlFlag_Live) : (o->ul_ControlFlags | OBJ_C_ControlFlag_Live);
    }

    void Shutdown()
    {
        if (!ok) return;
        for (OBJ_tdst_GameObject* o : objects) ARR_List_Remove(&world->st_DisplayList, o);
        WOR_World_Free(world);
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        GFX_Release(material);
        GFX_Release(fontMaterial);
        GFX_Release(lamp);
        GDI_DestroyDisplayData(display);
        GFX_Close();
        PCDRV_l_Close();
        PCR_SetSettingsOverride(nullptr);
    }
};

struct Vertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

const char* const c_VS = "#version 330 core\n"
                         "layout(location = 0) in vec3 pos;\nlayout(location = 1) in vec4 colour;\n"
                         "layout(location = 2) in vec2 uv;\nuniform mat4 mvp;\n"
                         "out vec4 vColour;\nout vec2 vUV;\n"
                         "void main() { gl_Position = mvp * vec4(pos, 1.0); vColour = colour; vUV = uv; }\n";
const char* const c_FS = "#version 330 core\n"
                         "in vec4 vColour;\nin vec2 vUV;\nuniform sampler2D tex;\nout vec4 o;\n"
                         "void main() { o = texture(tex, vUV) * vColour; }\n";

// The reference soft focus: the same passes as the engine's overlay (scene
// copied to 512 x 512 without filtering, halved, blurred down to a quarter
// and back with the three-tap kernel, blended over the screen at 0x68).
const char* const c_PostVS = "#version 330 core\n"
                             "layout(location = 0) in vec2 pos;\nuniform vec2 uvMax;\nout vec2 vUV;\n"
                             "void main() { gl_Position = vec4(pos * 2.0 - 1.0, 0.0, 1.0); vUV = pos * uvMax; }\n";
// Compiled twice, with TAPS 1 (copies and the overlay) and 3 (the blur).
const char* const c_PostFS = "in vec2 vUV;\nuniform sampler2D tex;\nuniform vec2 taps[3];\n"
                             "uniform vec4 scale;\nout vec4 o;\n"
                             "void main() {\n"
                             "    vec4 sum = vec4(0.0);\n"
                             "    for (int i = 0; i < TAPS; ++i) sum += texture(tex, vUV + taps[i]);\n"
                             "    o = clamp(sum * scale, 0.0, 1.0);\n"
                             "}\n";

struct PlainSide
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program = 0, vao = 0, vbo = 0, textures[2] = {};
    GLint mvp = -1;
    std::vector<Vertex> vertices;
    std::vector<std::pair<GLint, GLsizei>> objects;  ///< first vertex, count per object
    GLint textFirst = 0;
    GLsizei textCount = 0;
    float world[16] = {}, screen[16] = {};
    GLuint post[2] = {}, postVao = 0, postVbo = 0, postTex[3] = {}, postFbo[3] = {};  ///< one/three taps; scene, G1, G2
    GLint postUVMax[2] = {-1, -1}, postTaps[2] = {-1, -1}, postScale[2] = {-1, -1};

    static GLuint Compile(GLenum type, const char* text)
    {
        GLuint sh = glCreateShader(type);
        glShaderSource(sh, 1, &text, nullptr);
        glCompileShader(sh);
        return sh;
    }

    /// Column-major: camera by the south wall looking +y, up +z, 90 degrees, 4:3, near 1, far 1000.
    void Matrices()
    {
        const float n = 1.0f, f = 1000.0f;
        // view x = world x, view y = world z - 2.5, view -z = world y + 5.5 (GL looks down -z).
        float view[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -2.5f, -5.5f, 1};
        float proj[16] = {1, 0, 0, 0, 0, 4.0f / 3.0f, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += proj[k * 4 + r] * view[c * 4 + k];
                world[c * 4 + r] = sum;
            }
        // Screen pixels (y down) to clip space.
        const float sc[16] = {2.0f / c_Width, 0, 0, 0, 0, -2.0f / c_Height, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        std::memcpy(screen, sc, sizeof sc);
    }

    void Geometry()
    {
        for (const Shape& s : c_Shapes)
        {
            const contentkit::Geometry g = Box(s);
            const GLint first = GLint(vertices.size());
            for (const contentkit::GeoTriangle& t : g.elements[0].triangles)
                for (int k = 0; k < 3; ++k)
                {
                    const auto& p = g.points[t.points[k]];
                    const auto& uv = g.uvs[t.uvs[k]];
                    vertices.push_back({p[0] + s.x, p[1] + s.y, p[2] + s.z, 0xFF808080u, uv[0], uv[1]});
                }
            objects.push_back({first, GLsizei(vertices.size()) - first});
        }
        textFirst = GLint(vertices.size());
        float x = 0.08f * c_Width;
        for (const char* c = c_Text; *c; ++c, x += 32 * 0.65f)
        {
            const float cx = float((uint8_t(*c) - 32) % 16 * 8) / 128, cy = float((uint8_t(*c) - 32) / 16 * 16) / 128;
            const float x0 = x, x1 = x + 20, y0 = 0.06f * c_Height, y1 = y0 + 15;
            const Vertex q[4] = {{x0, y0, 0, ~0u, cx, cy}, {x0, y1, 0, ~0u, cx, cy + 0.125f},
                                 {x1, y1, 0, ~0u, cx + 0.0625f, cy + 0.125f}, {x1, y0, 0, ~0u, cx + 0.0625f, cy}};
            for (int k : {0, 1, 2, 0, 2, 3}) vertices.push_back(q[k]);
        }
        textCount = GLsizei(vertices.size()) - textFirst;
    }

    bool Init()
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("plain", 0, 0, int(c_Width), int(c_Height), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return false;
        context = SDL_GL_CreateContext(window);
        if (!context) return false;
        SDL_GL_MakeCurrent(window, context);
        Matrices();
        Geometry();
        program = glCreateProgram();
        GLuint v = Compile(GL_VERTEX_SHADER, c_VS), f = Compile(GL_FRAGMENT_SHADER, c_FS);
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        glDeleteShader(v);
        glDeleteShader(f);
        glUseProgram(program);
        mvp = glGetUniformLocation(program, "mvp");
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(16));
        for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        glGenTextures(2, textures);
        const std::vector<uint32_t> tiles = Tiles(), font = Font();
        const std::pair<const std::vector<uint32_t>*, int> images[2] = {{&tiles, 64}, {&font, 128}};
        for (int t = 0; t < 2; ++t)
        {
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, images[t].second, images[t].second, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         images[t].first->data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        glViewport(0, 0, c_Width, c_Height);
        glDepthFunc(GL_LEQUAL);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

        for (int k = 0; k < 2; ++k)
        {
            post[k] = glCreateProgram();
            const std::string fs = std::string("#version 330 core\n#define TAPS ") + (k ? "3" : "1") + "\n" + c_PostFS;
            v = Compile(GL_VERTEX_SHADER, c_PostVS);
            f = Compile(GL_FRAGMENT_SHADER, fs.c_str());
            glAttachShader(post[k], v);
            glAttachShader(post[k], f);
            glLinkProgram(post[k]);
            glDeleteShader(v);
            glDeleteShader(f);
            postUVMax[k] = glGetUniformLocation(post[k], "uvMax");
            postTaps[k] = glGetUniformLocation(post[k], "taps");
            postScale[k] = glGetUniformLocation(post[k], "scale");
        }
        const float quad[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
        glGenVertexArrays(1, &postVao);
        glBindVertexArray(postVao);
        glGenBuffers(1, &postVbo);
        glBindBuffer(GL_ARRAY_BUFFER, postVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glEnableVertexAttribArray(0);
        glGenTextures(3, postTex);
        glGenFramebuffers(3, postFbo);
        for (int t = 0; t < 3; ++t)
        {
            glBindTexture(GL_TEXTURE_2D, postTex[t]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 512, 512, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glBindFramebuffer(GL_FRAMEBUFFER, postFbo[t]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, postTex[t], 0);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(vao);
        glUseProgram(program);
        return true;
    }

    /// One pass of the reference soft focus: into target (0: the window) at
    /// w x h, reading source over 0..uvMax, with taps (in 512ths) and a scale.
    void PostPass(GLuint target, GLsizei w, GLsizei h, GLuint source, float uvMax, int tapCount,
                  const float (*taps)[2], const float scale[4])
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, w, h);
        glBindTexture(GL_TEXTURE_2D, source);
        const int k = tapCount == 3;
        glUseProgram(post[k]);
        glUniform2f(postUVMax[k], uvMax, uvMax);
        float offsets[6] = {};
        for (int i = 0; i < tapCount; ++i) offsets[2 * i] = taps[i][0] / 512, offsets[2 * i + 1] = taps[i][1] / 512;
        glUniform2fv(postTaps[k], 3, offsets);
        glUniform4fv(postScale[k], 1, scale);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    void SoftFocus()
    {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, postFbo[0]);
        glBlitFramebuffer(0, 0, c_Width, c_Height, 0, 0, 512, 512, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindVertexArray(postVao);
        const float none[1][2] = {{0, 0}}, kernel[3][2] = {{-1, -1}, {1, 0}, {0, 1}};
        const float copy[4] = {256.0f / 255, 256.0f / 255, 256.0f / 255, 0.5f}, third[4] = {1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3};
        const float overlay[4] = {1, 1, 1, 0};
        PostPass(postFbo[2], 256, 256, postTex[0], 1.0f, 1, none, copy);
        PostPass(postFbo[1], 128, 128, postTex[2], 0.5f, 3, kernel, third);
        PostPass(postFbo[2], 256, 256, postTex[1], 0.25f, 3, kernel, third);
        glEnable(GL_BLEND);
        glBlendColor(0, 0, 0, float(0x68) / 255);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        PostPass(0, c_Width, c_Height, postTex[2], 0.5f, 1, none, overlay);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, c_Width, c_Height);
        glBindVertexArray(vao);
        glUseProgram(program);
    }

    void Frame(bool softFocus = false)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUniformMatrix4fv(mvp, 1, GL_FALSE, world);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        for (const auto& [first, count] : objects) glDrawArrays(GL_TRIANGLES, first, count);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glUniformMatrix4fv(mvp, 1, GL_FALSE, screen);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glDrawArrays(GL_TRIANGLES, textFirst, textCount);
        if (softFocus) SoftFocus();
        SDL_GL_SwapWindow(window);
        glFinish();
    }

    void Shutdown()
    {
        if (context)
        {
            glDeleteTextures(2, textures);
            glDeleteTextures(3, postTex);
            glDeleteFramebuffers(3, postFbo);
            glDeleteBuffers(1, &postVbo);
            glDeleteVertexArrays(1, &postVao);
            for (GLuint p : post) glDeleteProgram(p);
            glDeleteBuffers(1, &vbo);
            glDeleteVertexArrays(1, &vao);
            glDeleteProgram(program);
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        *this = PlainSide();
    }
};

/// Non-black pixels of the current read framebuffer.
uint64_t LitPixels()
{
    std::vector<uint32_t> pixels(c_Width * c_Height);
    glReadPixels(0, 0, c_Width, c_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    uint64_t lit = 0;
    for (uint32_t p : pixels) lit += (p & 0x00FFFFFFu) != 0;
    return lit;
}

bool Compare(int rounds)
{
    EngineSide engine;
    if (!engine.Init())
    {
        std::printf("ratio engine / plain GL frame rate: not measured (no GL 3.3 context for the device)\n");
        return false;
    }
    engine.Frame();
    g_PCRender.GetDevice()->ReleaseThread();
    PlainSide plain;
    if (!plain.Init())
    {
        plain.Shutdown();
        std::printf("ratio engine / plain GL frame rate: not measured (no GL 3.3 context)\n");
        return false;
    }
    plain.Frame();
    SDL_GL_MakeCurrent(plain.window, nullptr);
    size_t current = 99;
    uint64_t lit[6] = {};
    const auto isPlain = [](size_t side) { return side == 1 || side == 5; };
    auto makeCurrent = [&](size_t side) {
        if (side == current || (isPlain(side) && current != 99 && isPlain(current))) return;
        if (current != 99 && isPlain(current))
            SDL_GL_MakeCurrent(plain.window, nullptr);
        else if (current != 99)
            g_PCRender.GetDevice()->ReleaseThread();
        if (isPlain(side)) SDL_GL_MakeCurrent(plain.window, plain.context);
        current = side;
    };
    // Side 0: engine frames; side 1: plain GL; side 2: engine frames with every
    // object hidden; side 3: the frame's begin and end alone; side 4: engine
    // frames with the two post effects (glow, soft focus) switched off; side
    // 5: plain GL with the same soft-focus overlay (a reference: the same work
    // as the engine's frame with the glow, which the settings do not draw).
    auto frame = [&](size_t side) {
        if (isPlain(side))
        {
            plain.Frame(side == 5);
            return;
        }
        engine.Hide(side == 2);
        g_Settings.aul_Switches[1] = g_Settings.aul_Switches[2] = side == 4 ? 0 : 1;
        engine.Frame(side != 3);
    };
    bench::Rounds r = bench::Alternate(
        6, rounds,
        [&](size_t side) {
            makeCurrent(side);
            frame(side);
        },
        [&](size_t side) {
            for (int i = 0; i < c_FramesPerBlock; ++i) frame(side);
            lit[side] = LitPixels();
        });
    makeCurrent(1);
    plain.Shutdown();
    makeCurrent(0);
    engine.Hide(false);
    engine.Shutdown();
    const double engineMs = r.MedianWall(0) / c_FramesPerBlock * 1e3, plainMs = r.MedianWall(1) / c_FramesPerBlock * 1e3;
    const double emptyMs = r.MedianWall(2) / c_FramesPerBlock * 1e3;
    const double bareMs = r.MedianWall(3) / c_FramesPerBlock * 1e3;
    const double noPostMs = r.MedianWall(4) / c_FramesPerBlock * 1e3;
    const double plainSoftMs = r.MedianWall(5) / c_FramesPerBlock * 1e3;
    std::printf("640 x 480 frames in blocks of %d: engine %.2f ms (%.1f frames/s), plain GL %.2f ms (%.1f frames/s); "
                "lit pixels engine %llu, plain GL %llu\n",
                c_FramesPerBlock, engineMs, 1e3 / engineMs, plainMs, 1e3 / plainMs, (unsigned long long)lit[0],
                (unsigned long long)lit[1]);
    std::printf("after-scene share: a frame with every object hidden takes %.2f ms, %.0f %% of a full frame; the "
                "frame's begin and end alone %.2f ms\n",
                emptyMs, engineMs > 0 ? 100.0 * emptyMs / engineMs : 0.0, bareMs);
    std::printf("engine frames without the glow and soft-focus post effects: %.2f ms (%.1f frames/s); plain GL "
                "with the soft-focus overlay %.2f ms (%.1f frames/s)\n",
                noPostMs, 1e3 / noPostMs, plainSoftMs, 1e3 / plainSoftMs);
    // Process CPU time (the software rasteriser's threads included) is less
    // disturbed by other load on the machine than wall time.
    const auto cpuMs = [&](size_t side) { return r.MedianCpu(side) / c_FramesPerBlock * 1e3; };
    std::printf("CPU time per frame: engine %.2f ms, plain GL %.2f ms, objects hidden %.2f ms, begin and end %.2f ms, "
                "without post effects %.2f ms, plain GL with the soft-focus overlay %.2f ms\n",
                cpuMs(0), cpuMs(1), cpuMs(2), cpuMs(3), cpuMs(4), cpuMs(5));
    bench::PrintRatio("engine / plain GL frame rate", r.Ratios(0, 1), 0.7);
    bench::PrintRatio("engine without post effects / plain GL frame rate", r.Ratios(4, 1), 0.7);
    bench::PrintRatio("engine / plain GL with the soft-focus overlay frame rate", r.Ratios(0, 5), 0);
    return lit[0] > 0 && lit[1] > 0 && lit[5] > 0;
}

void BM_EngineFrame(benchmark::State& state)
{
    EngineSide engine;
    if (!engine.Init())
    {
        state.SkipWithError("no GL 3.3 context for the device");
        return;
    }
    engine.Frame();
    for (auto _ : state) engine.Frame();
    engine.Shutdown();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 9);
    benchmark::RunSpecifiedBenchmarks();
    const bool ok = Compare(rounds);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
