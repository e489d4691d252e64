// Whole engine frames of the demo room at 640 x 480 (software GL): the
// display's frame begin, the world display pass (views, culling, fog zones,
// lights, the objects, effects, depth lists, the after-scene passes with the
// soft-focus post effect, the text object) and the frame end with its
// present, against a plain OpenGL program drawing the same passes in the
// same run: the objects the view holds (one draw each, the same vertex
// lighting and unfiltered texels), the text's glyph quads blended, then the
// soft focus's scene copy, half-size copy, two blur passes and the blended
// full-screen overlay at the same sizes. One untimed frame of each side is
// read back and the pictures compared (a mismatch ends the program without a
// ratio). Blocks of frames alternate, the order swapped every block; both
// frame rates, the median ratio (plain GL time / engine time) and the share
// of a frame that is not the objects (the same engine frame with every object
// hidden, over the full frame) are printed, then the same comparison with the
// post effects off on both sides and, for information, the engine's full
// frame against the plain scene alone.

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
// The demo room: floor, four walls, the box and four more boxes, and the
// hero's figure (0.5 x 0.36 x 1.8 m) standing in the camera's view (the
// demo's start, 2 m further south, lies outside this camera's 90 degrees).
const Shape c_Shapes[] = {{6, 6, 0.1f, 0, 0, 0},     {6, 0.2f, 1.5f, 0, 6, 1.5f},  {6, 0.2f, 1.5f, 0, -6, 1.5f},
                          {0.2f, 6, 1.5f, 6, 0, 1.5f}, {0.2f, 6, 1.5f, -6, 0, 1.5f}, {0.5f, 0.5f, 0.5f, 1, 2, 0.5f},
                          {0.5f, 0.5f, 0.5f, -3, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 3, 3, 0.5f}, {0.5f, 0.5f, 0.5f, -2, -2, 0.5f},
                          {0.5f, 0.5f, 0.5f, 2, -1, 0.5f}, {0.25f, 0.18f, 0.9f, 3.5f, -1.0f, 0.9f}};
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

    /// Texels as the texture preparation leaves them for the driver: 32-bit
    /// words 0xAABBGGRR.
    void LoadTexture(int16_t slot, std::vector<uint32_t> texels, uint16_t size)
    {
        for (uint32_t& t : texels) t = (t & 0xFF00FF00u) | ((t >> 16) & 0xFFu) | ((t & 0xFFu) << 16);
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

/// The engine's back buffer as 0xAARRGGBB words, row 0 at the top (its
/// context current).
std::vector<uint32_t> ReadEngineFrame()
{
    std::vector<uint32_t> out(c_Width * c_Height);
    GPU_Device* dev = g_PCRender.GetDevice();
    GPU_Surface *back = nullptr, *copy = nullptr;
    dev->GetBackBuffer(&back);
    dev->CreateOffscreenPlainSurface(c_Width, c_Height, GPU_FMT_A8R8G8B8, &copy);
    GPU_LockedRect lr{};
    if (back && copy && dev->GetRenderTargetData(back, copy) == GPU_OK &&
        copy->LockRect(&lr, nullptr, GPU_LOCK_READONLY) == GPU_OK)
    {
        for (uint32_t y = 0; y < c_Height; ++y)
            std::memcpy(&out[y * c_Width], static_cast<const uint8_t*>(lr.pBits) + size_t(y) * lr.pitch, c_Width * 4);
        copy->UnlockRect();
    }
    if (copy) copy->Release();
    if (back) back->Release();
    return out;
}

struct SceneVertex
{
    float x, y, z, nx, ny, nz, u, v;
};
struct TextVertex
{
    float x, y, u, v;
};

// The scene: the same vertex lighting as the engine's (two omni lights, full
// within near, falling linearly to far, times the cosine with the point's
// normal; near and far scaled by the mean axis scale 0.333 x 3) and the same
// texture stage (texel x colour x 2, alpha texel x colour).
const char* const c_SceneVS =
    "#version 330 core\n"
    "layout(location = 0) in vec3 pos;\nlayout(location = 1) in vec3 normal;\nlayout(location = 2) in vec2 uv;\n"
    "uniform mat4 mvp;\nuniform vec3 lightPos[2];\nuniform vec3 lightColour;\nuniform vec2 range;\n"
    "out vec3 vColour;\nout vec2 vUV;\n"
    "void main() {\n"
    "    vec3 c = vec3(0.0);\n"
    "    for (int i = 0; i < 2; ++i) {\n"
    "        vec3 l = pos - lightPos[i];\n"
    "        float d = length(l);\n"
    "        float f = d <= range.x ? 1.0 : max((range.y - d) / (range.y - range.x), 0.0);\n"
    "        f *= d > 0.0 ? max(-dot(normal, l) / d, 0.0) : 0.0;\n"
    "        c += lightColour * f;\n"
    "    }\n"
    "    vColour = min(c, 1.0);\n"
    "    vUV = uv;\n"
    "    gl_Position = mvp * vec4(pos, 1.0);\n"
    "}\n";
const char* const c_SceneFS = "#version 330 core\n"
                              "in vec3 vColour;\nin vec2 vUV;\nuniform sampler2D tex;\nout vec4 o;\n"
                              "void main() { vec4 t = texture(tex, vUV); o = vec4(min(2.0 * t.rgb * vColour, 1.0), t.a); }\n";
// The text: screen pixels (y down; the engine's glyph quads land half a pixel
// right of their pixel edges), white glyphs from the font's texels.
const char* const c_TextVS = "#version 330 core\n"
                             "layout(location = 0) in vec2 pos;\nlayout(location = 1) in vec2 uv;\nout vec2 vUV;\n"
                             "void main() {\n"
                             "    gl_Position = vec4((pos.x + 0.5) * (2.0 / 640.0) - 1.0, 1.0 - pos.y * (2.0 / 480.0), 0.0, 1.0);\n"
                             "    vUV = uv;\n"
                             "}\n";
const char* const c_TextFS = "#version 330 core\n"
                             "in vec2 vUV;\nuniform sampler2D tex;\nout vec4 o;\n"
                             "void main() { o = texture(tex, vUV); }\n";

// The soft focus, pass for pass as the engine draws it: the scene copied to
// 512 x 512 without filtering; that copy drawn into a quarter of the second
// work texture (256 x 256, colour x 128/255 x 2); the three-tap blur (a third
// each) down into 128 x 128 of the first work texture and back up into
// 256 x 256 of the second; that drawn over the whole screen, blended with
// alpha 0x68.
const char* const c_PostVS = "layout(location = 0) in vec2 pos;\nuniform float uvMax;\nout vec2 vUV;\n"
                             "void main() {\n"
                             "    gl_Position = vec4(pos * 2.0 - 1.0, 0.0, 1.0);\n"
                             "#if defined(OVERLAY)\n"
                             "    vUV = vec2(pos.x, 1.0 - pos.y) * uvMax;\n"
                             "#else\n"
                             "    vUV = pos * uvMax;\n"
                             "#endif\n"
                             "}\n";
// The work textures hold their rows top first, as the engine's do (the
// window's rows are bottom first: the copy and the overlay turn them over).
// Compiled three times: COPY (colour scaled), BLUR (three taps), OVERLAY (alpha 0x68).
const char* const c_PostFS = "in vec2 vUV;\nuniform sampler2D tex;\nout vec4 o;\n"
                             "void main() {\n"
                             "#if defined(COPY)\n"
                             "    o = vec4(min(texture(tex, vUV).rgb * (256.0 / 255.0), 1.0), 1.0);\n"
                             "#elif defined(BLUR)\n"
                             "    const float t = 1.0 / 512.0;\n"
                             "    o = (texture(tex, vUV + vec2(-t, -t)) + texture(tex, vUV + vec2(t, 0.0)) +\n"
                             "         texture(tex, vUV + vec2(0.0, t))) * (1.0 / 3.0);\n"
                             "#else\n"
                             "    o = vec4(texture(tex, vUV).rgb, 104.0 / 255.0);\n"
                             "#endif\n"
                             "}\n";

GLuint Program(const char* vs, const std::string& fs)
{
    const auto compile = [](GLenum type, const char* text) {
        GLuint sh = glCreateShader(type);
        glShaderSource(sh, 1, &text, nullptr);
        glCompileShader(sh);
        return sh;
    };
    GLuint p = glCreateProgram(), v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs.c_str());
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    return linked ? p : 0;
}

struct PlainSide
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint scene = 0, text = 0, post[3] = {};  ///< post: copy, blur, overlay
    GLuint sceneVao = 0, textVao = 0, postVao = 0, buffers[3] = {}, textures[2] = {};
    GLuint postTex[3] = {}, postFbo[3] = {};  ///< the scene copy and the two work textures
    GLint postUVMax[3] = {};
    struct Object
    {
        GLint first;
        GLsizei count;
        float min[3], max[3];
    };
    std::vector<Object> objects;
    GLsizei textCount = 0;
    float mvp[16] = {};
    uint32_t drawn = 0;  ///< objects drawn by the last frame

    /// Column-major: the engine's camera (by the south wall looking +y, up +z,
    /// 90 degrees across, 4:3, near 1, far 1000, pixel centres as the
    /// engine's device places them).
    void Matrices()
    {
        const float n = 1.0f, f = 1000.0f;
        // view x = world x, view y = world z - 2.5, view -z = world y + 5.5 (GL looks down -z).
        const float view[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -2.5f, -5.5f, 1};
        const float proj[16] = {1, 0, 0, 0, 0, 4.0f / 3.0f, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += proj[k * 4 + r] * view[c * 4 + k];
                mvp[c * 4 + r] = sum;
            }
        // The engine's pixel centres: half a pixel right and down.
        for (int c = 0; c < 4; ++c)
        {
            mvp[c * 4] += mvp[c * 4 + 3] / c_Width;
            mvp[c * 4 + 1] -= mvp[c * 4 + 3] / c_Height;
        }
    }

    /// A box outside the view: all eight corners beyond one clip plane.
    bool Outside(const Object& o) const
    {
        for (int plane = 0; plane < 6; ++plane)
        {
            const int axis = plane / 2;
            const float sign = plane % 2 ? -1.0f : 1.0f;
            bool allOut = true;
            for (int i = 0; i < 8 && allOut; ++i)
            {
                const float p[3] = {(i & 1) ? o.max[0] : o.min[0], (i & 2) ? o.max[1] : o.min[1],
                                    (i & 4) ? o.max[2] : o.min[2]};
                float clip[4];
                for (int r = 0; r < 4; ++r) clip[r] = mvp[r] * p[0] + mvp[4 + r] * p[1] + mvp[8 + r] * p[2] + mvp[12 + r];
                allOut = sign * clip[axis] > clip[3];
            }
            if (allOut) return true;
        }
        return false;
    }

    void Geometry(std::vector<SceneVertex>* sceneVertices, std::vector<TextVertex>* textVertices)
    {
        for (const Shape& s : c_Shapes)
        {
            const contentkit::Geometry g = Box(s);
            Object o{GLint(sceneVertices->size()), 0, {s.x - s.hx, s.y - s.hy, s.z - s.hz}, {s.x + s.hx, s.y + s.hy, s.z + s.hz}};
            for (const contentkit::GeoTriangle& t : g.elements[0].triangles)
                for (int k = 0; k < 3; ++k)
                {
                    const auto& p = g.points[t.points[k]];
                    const auto& n = g.normals[t.points[k]];
                    const auto& uv = g.uvs[t.uvs[k]];
                    sceneVertices->push_back({p[0] + s.x, p[1] + s.y, p[2] + s.z, n[0], n[1], n[2], uv[0], uv[1]});
                }
            o.count = GLsizei(sceneVertices->size()) - o.first;
            objects.push_back(o);
        }
        // The engine's glyph quads: 32 x 24 virtual pixels a character from
        // the pen (51, 28), scaled by 0.65 towards the screen's centre line.
        int x = int(c_Width * 0.08f);
        const float top = float(int(c_Height * 0.06f)), bottom = top + std::ceil(0.65f * 24);
        for (const char* c = c_Text; *c; ++c, x += 32)
        {
            const float u0 = float((uint8_t(*c) - 32) % 16 * 8) / 128, v0 = float((uint8_t(*c) - 32) / 16 * 16) / 128;
            const float u1 = u0 + 8.0f / 128, v1 = v0 + 16.0f / 128;
            const float half = c_Width / 2.0f;
            const float x0 = std::trunc(half - (half - float(x)) * 0.65f), x1 = x0 + std::trunc(0.65f * 32);
            const TextVertex q[4] = {{x0, top, u0, v1}, {x0, bottom, u0, v0}, {x1, bottom, u1, v0}, {x1, top, u1, v1}};
            for (int k : {0, 1, 2, 0, 2, 3}) textVertices->push_back(q[k]);
        }
        textCount = GLsizei(textVertices->size());
    }

    static void Texture(GLuint name, GLsizei size, const void* texels, GLint filter)
    {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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
        SDL_GL_SetSwapInterval(0);
        Matrices();
        std::vector<SceneVertex> sceneVertices;
        std::vector<TextVertex> textVertices;
        Geometry(&sceneVertices, &textVertices);

        scene = Program(c_SceneVS, c_SceneFS);
        text = Program(c_TextVS, c_TextFS);
        const char* const defines[3] = {"COPY", "BLUR", "OVERLAY"};
        for (int k = 0; k < 3; ++k)
        {
            const std::string header = std::string("#version 330 core\n#define ") + defines[k] + "\n";
            post[k] = Program((header + c_PostVS).c_str(), header + c_PostFS);
            postUVMax[k] = glGetUniformLocation(post[k], "uvMax");
        }
        if (!scene || !text || !post[0] || !post[1] || !post[2]) return false;
        // Uniforms are set once: the view and the lights do not move.
        glUseProgram(scene);
        glUniformMatrix4fv(glGetUniformLocation(scene, "mvp"), 1, GL_FALSE, mvp);
        const float lights[6] = {-3, 3, 2.5f, 3, -3, 2.5f};
        glUniform3fv(glGetUniformLocation(scene, "lightPos"), 2, lights);
        glUniform3f(glGetUniformLocation(scene, "lightColour"), 1.0f, 192.0f / 255, 128.0f / 255);
        glUniform2f(glGetUniformLocation(scene, "range"), 2.0f * 0.999f, 7.0f * 0.999f);

        glGenBuffers(3, buffers);
        glGenVertexArrays(1, &sceneVao);
        glBindVertexArray(sceneVao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sceneVertices.size() * sizeof(SceneVertex)), sceneVertices.data(),
                     GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), reinterpret_cast<const void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), reinterpret_cast<const void*>(24));
        for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        glGenVertexArrays(1, &textVao);
        glBindVertexArray(textVao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(textVertices.size() * sizeof(TextVertex)), textVertices.data(),
                     GL_STATIC_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<const void*>(8));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        const float quad[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
        glGenVertexArrays(1, &postVao);
        glBindVertexArray(postVao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glEnableVertexAttribArray(0);

        // The engine's materials: unfiltered, clamped texels.
        glGenTextures(2, textures);
        Texture(textures[0], 64, Tiles().data(), GL_NEAREST);
        Texture(textures[1], 128, Font().data(), GL_NEAREST);
        glGenTextures(3, postTex);
        glGenFramebuffers(3, postFbo);
        for (int t = 0; t < 3; ++t)
        {
            Texture(postTex[t], 512, nullptr, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, postFbo[t]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, postTex[t], 0);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 0);
        return true;
    }

    /// One post pass: the source texture over 0..uvMax into w x h of a target.
    void PostPass(int program, GLuint target, GLsizei w, GLsizei h, GLuint source, float uvMax)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glViewport(0, 0, w, h);
        glBindTexture(GL_TEXTURE_2D, source);
        glUseProgram(post[program]);
        glUniform1f(postUVMax[program], uvMax);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    void SoftFocus()
    {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, postFbo[0]);
        glBlitFramebuffer(0, 0, c_Width, c_Height, 0, 512, 512, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindVertexArray(postVao);
        PostPass(0, postFbo[2], 256, 256, postTex[0], 1.0f);
        PostPass(1, postFbo[1], 128, 128, postTex[2], 0.5f);
        PostPass(1, postFbo[2], 256, 256, postTex[1], 0.25f);
        glEnable(GL_BLEND);
        PostPass(2, 0, c_Width, c_Height, postTex[2], 0.5f);
        glViewport(0, 0, c_Width, c_Height);
        glEnable(GL_CULL_FACE);
    }

    /// One frame; with pixels, its picture is read before it is shown
    /// (0xAARRGGBB words, row 0 at the top).
    void Frame(bool softFocus, std::vector<uint32_t>* pixels = nullptr)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(scene);
        glBindVertexArray(sceneVao);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        drawn = 0;
        for (const Object& o : objects)
            if (!Outside(o))
            {
                glDrawArrays(GL_TRIANGLES, o.first, o.count);
                ++drawn;
            }
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(text);
        glBindVertexArray(textVao);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glDrawArrays(GL_TRIANGLES, 0, textCount);
        if (softFocus)
        {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            SoftFocus();
        }
        if (pixels)
        {
            std::vector<uint32_t> rows(c_Width * c_Height);
            glReadPixels(0, 0, c_Width, c_Height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
            pixels->resize(rows.size());
            for (uint32_t y = 0; y < c_Height; ++y)
                std::memcpy(&(*pixels)[y * c_Width], &rows[(c_Height - 1 - y) * c_Width], c_Width * 4);
        }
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
            glDeleteBuffers(3, buffers);
            for (GLuint vao : {sceneVao, textVao, postVao}) glDeleteVertexArrays(1, &vao);
            for (GLuint p : {scene, text, post[0], post[1], post[2]}) glDeleteProgram(p);
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        *this = PlainSide();
    }
};

/// How far two pictures are apart: the share of pixels whose three colour
/// channels are all within the tolerance, the largest channel difference,
/// and the pixels that are not background in the first.
struct Match
{
    double share = 0;
    int largest = 0;
    uint64_t drawn = 0;
};
Match ComparePictures(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance)
{
    Match m;
    if (a.size() != b.size() || a.empty()) return m;
    uint64_t close = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8)
            worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        close += worst <= tolerance;
        m.largest = std::max(m.largest, worst);
        m.drawn += (a[i] & 0xFFFFFFu) != 0;
    }
    m.share = double(close) / double(a.size());
    return m;
}

constexpr int c_Tolerance = 3;
constexpr double c_MinShare = 0.99;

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
    plain.Frame(true);
    SDL_GL_MakeCurrent(plain.window, nullptr);
    size_t current = 99;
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
    // Side 0: engine frames; side 1: plain GL drawing the same passes (the
    // scene, the text, the soft focus's copy, blur and overlay); side 2:
    // engine frames with every object hidden; side 3: the frame's begin and
    // end alone; side 4: engine frames with the post effects switched off;
    // side 5: plain GL drawing the scene and the text alone.
    auto frame = [&](size_t side) {
        if (isPlain(side))
        {
            plain.Frame(side == 1);
            return;
        }
        engine.Hide(side == 2);
        g_Settings.aul_Switches[1] = g_Settings.aul_Switches[2] = side == 4 ? 0 : 1;
        engine.Frame(side != 3);
    };
    // The pictures of the first round's untimed frames are compared.
    std::vector<uint32_t> pictures[6];
    bench::Rounds r = bench::Alternate(
        6, rounds,
        [&](size_t side) {
            makeCurrent(side);
            if (!pictures[side].empty() || side == 2 || side == 3)
                frame(side);
            else if (isPlain(side))
                plain.Frame(side == 1, &pictures[side]);
            else
            {
                frame(side);
                pictures[side] = ReadEngineFrame();
            }
        },
        [&](size_t side) {
            for (int i = 0; i < c_FramesPerBlock; ++i) frame(side);
        });
    makeCurrent(1);
    const uint32_t plainDrawn = plain.drawn;
    plain.Shutdown();
    makeCurrent(0);
    engine.Hide(false);
    engine.Shutdown();
    const Match full = ComparePictures(pictures[0], pictures[1], c_Tolerance);
    const Match sceneOnly = ComparePictures(pictures[4], pictures[5], c_Tolerance);
    const bool same = full.share >= c_MinShare && sceneOnly.share >= c_MinShare && full.drawn > c_Width * c_Height / 20 &&
                      sceneOnly.drawn > c_Width * c_Height / 20;
    std::printf("pictures compared (within %d per channel): with the post effects %.2f %% of pixels (largest "
                "difference %d, %llu not background), scene and text alone %.2f %% (largest %d, %llu not "
                "background); at least %.1f %% wanted: %s; plain GL drew %u of %zu objects\n",
                c_Tolerance, 100.0 * full.share, full.largest, (unsigned long long)full.drawn, 100.0 * sceneOnly.share,
                sceneOnly.largest, (unsigned long long)sceneOnly.drawn, 100.0 * c_MinShare, same ? "same" : "DIFFERENT",
                plainDrawn, std::size(c_Shapes));
    const auto ms = [&](size_t side) { return r.MedianWall(side) / c_FramesPerBlock * 1e3; };
    std::printf("640 x 480 frames in blocks of %d: engine %.2f ms (%.1f frames/s), plain GL with the same passes "
                "%.2f ms (%.1f frames/s)\n",
                c_FramesPerBlock, ms(0), 1e3 / ms(0), ms(1), 1e3 / ms(1));
    std::printf("after-scene share: a frame with every object hidden takes %.2f ms, %.0f %% of a full frame; the "
                "frame's begin and end alone %.2f ms\n",
                ms(2), ms(0) > 0 ? 100.0 * ms(2) / ms(0) : 0.0, ms(3));
    std::printf("scene and text alone (post effects off): engine %.2f ms (%.1f frames/s), plain GL %.2f ms (%.1f "
                "frames/s)\n",
                ms(4), 1e3 / ms(4), ms(5), 1e3 / ms(5));
    // Process CPU time (the software rasteriser's threads included) is less
    // disturbed by other load on the machine than wall time.
    const auto cpuMs = [&](size_t side) { return r.MedianCpu(side) / c_FramesPerBlock * 1e3; };
    std::printf("CPU time per frame: engine %.2f ms, plain GL %.2f ms, objects hidden %.2f ms, begin and end %.2f ms, "
                "scene and text alone: engine %.2f ms, plain GL %.2f ms\n",
                cpuMs(0), cpuMs(1), cpuMs(2), cpuMs(3), cpuMs(4), cpuMs(5));
    if (!same)
    {
        std::printf("ratio engine / plain GL frame rate: not measured (the pictures differ)\n");
        return false;
    }
    bench::PrintRatio("engine / plain GL frame rate", r.Ratios(0, 1), 0.7);
    bench::PrintRatio("scene and text alone: engine without post effects / plain GL without them", r.Ratios(4, 5), 0.8);
    bench::PrintRatio("informational, not the same work: engine with post effects / plain GL scene and text alone",
                      r.Ratios(0, 5), 0);
    return true;
}

/// Argument: the post effects on (1) or off (0).
void BM_EngineFrame(benchmark::State& state)
{
    EngineSide engine;
    if (!engine.Init())
    {
        state.SkipWithError("no GL 3.3 context for the device");
        return;
    }
    g_Settings.aul_Switches[1] = g_Settings.aul_Switches[2] = uint32_t(state.range(0));
    engine.Frame();
    for (auto _ : state) engine.Frame();
    engine.Shutdown();
}
BENCHMARK(BM_EngineFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_PlainFrame(benchmark::State& state)
{
    PlainSide plain;
    if (!plain.Init())
    {
        plain.Shutdown();
        state.SkipWithError("no GL 3.3 context");
        return;
    }
    plain.Frame(state.range(0) != 0);
    for (auto _ : state) plain.Frame(state.range(0) != 0);
    plain.Shutdown();
}
BENCHMARK(BM_PlainFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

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
