// Whole display frames of the demo as the game shows it, at 640 x 480
// (software GL), against a plain OpenGL program drawing the same geometry
// and textures, in the same run.
//
// The engine side is the game itself: the demo builder writes the demo data
// into a temporary folder, the game starts there in this process (its own
// start-up: settings, profile, window, display, sound, the container, the
// demo script that loads the world list: the room, its textures, lamps,
// text, water, particles and the hero's figure) and plays some four seconds
// of frames with a fixed frame time, so the camera follows the hero as in
// play. The hero walks (scripted keys) up near soldier S's spot: S comes
// and walks towards him, and the frame measured shows both figures.
// Then the game stops moving the world, and a timed engine frame is the
// game's display step: the display pass over the world (views, culling,
// lights, every object's vertices lit and transformed, skinning, the
// scatter rasteriser's sprites, the text, the depth lists, the water pass,
// the post effects) and the present.
//
// The plain side draws what one engine frame hands its driver: every
// element's triangles and the scatter rasteriser's sprites with their
// vertices, colours and texture coordinates as the engine made them, each
// draw's object-to-clip transform, the texels of every texture used (read
// back from the device; compressed ones unpacked once), and the device
// state of every draw (texture, blending, depth, culling, alpha test,
// texture factor), plus the water surfaces' patches. The engine lights the
// vertices on the processor every frame; the lamps and the room stand
// still, so the plain side keeps those colours. A skinned figure (the hero,
// soldier S) the engine skins on the processor every frame; the plain side skins it in
// its vertex program, as a program animating a figure would: each vertex
// keeps its bind-pose position and its bones and weights (the skin block's,
// at most four a point), and the bone matrices of the frame go into a
// uniform block every frame (the capture checks that they reproduce the
// engine's skinned points). At set-up it puts the
// vertices in one static buffer in as few state groups as the drawing order
// allows (the opaque draws before the first blended one sorted by state, the
// rest in order), with a fragment program compiled for each combination of
// the stage's switches and a sampler object for each sampler state; the
// draws whose vertices change from one frame to the next (the display pass
// eases some objects and scrolls some textures by itself) go into a second
// buffer written every frame, and every draw's transform into a uniform
// block, as a program moving its objects writes them. A frame clears,
// draws each group, draws the water as the engine's object pass does (mask,
// scene copy, refraction program), then the post effects the video settings
// switch on, as the engine draws them: the glow (six levels from 256 x 256,
// each blurred across and down, added to the frame in pairs) and the soft
// focus (half-size copy, two blur passes, blended overlay).
//
// The engine's pictures of the two frames the plain side was made from (with
// and without the post effects) are compared with the plain side's (at least
// 99 % of the pixels within 3 per channel, and 98.5 % of those of the box
// round the skinned figures in view, or the program ends without a ratio).
// Blocks of frames alternate, the order reversed every round; the
// median ratio (plain GL time / engine time) is printed with the post effects
// on and off on both sides.
//
// What the plain side does not draw ends the program with a message naming
// it: projected shadows, skinning on the vertex shader, a skinned figure
// whose points are deformed before skinning or weighted to more than four
// bones, water without the object pass, named or compressed-in-another-format
// textures, point sprites. (The demo's one shadow caster, the crate, stands
// out of the game camera's view in the measured frame.)
//
// Run it under a display: KOO_HEADLESS=1 LP_NUM_THREADS=0 xvfb-run -a
// build/release/bench/bench_display --benchmark_filter=none

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ENGine/ENGmain.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "gfx/GDIscatter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "gfx/MATmaterial.h"
#include "modifier/MDFwatersurface.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCmain.h"
#include "pc/PCsingleapp.h"
#include "pc/TIMframe.h"
#include "platform/gpu/GPUdevice.h"
#include "platform/input/INPdevice.h"
#include "platform/os/OSprocess.h"
#include "platform/window/WINwindow.h"
#include "render/PCDriver.h"
#include "render/PCElement.h"
#include "render/PCRender.h"
#include "render/PCScatter.h"
#include "render/PCRenderSettings.h"
#include "render/PCTextureMgr.h"
#include "render/PCObjectTargetPass.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "scripts/demo/SCRdemo.h"
#include "support/BenchSupport.h"

namespace
{

constexpr uint32_t c_Width = 640, c_Height = 480;
constexpr int c_FramesPerBlock = 10;
/// Game frames played before the world stands still (about 4.8 s, the
/// loading's among them): soldier S walks towards the hero, in the game
/// camera's view.
constexpr uint32_t c_PlayFrames = 290;

/// The keys of the walk (engine key codes; frames of the loaded world, as
/// the game's scripted input counts them): the hero runs forward (17) along
/// his lane, turns left (30) towards S's spot and stops in the open about
/// 4 m from it. The spawner brings S once he is within 5 m of the spot.
struct KeyAt
{
    uint32_t frame;
    uint8_t code;
    bool down;
};
constexpr KeyAt c_Walk[] = {{60, 17, true}, {95, 30, true}, {170, 30, false}, {170, 17, false}};

/// Plays the walk through the input layer, before each frame's input update,
/// counting frames from the first one that runs a loaded world.
struct WalkPlayer
{
    static inline bool counting = false;
    static inline uint32_t frame = 0;
    static inline size_t next = 0;

    static void Step(const char* step)
    {
        if (!std::strcmp(step, "ENG_PumpMessages"))
            counting = counting || WOR_gpst_ActiveWorld != nullptr;
        else if (!counting)
            return;
        else if (!std::strcmp(step, "INO_FrameCallback"))
            for (; next < std::size(c_Walk) && c_Walk[next].frame <= frame; ++next)
                INP_InjectKey(c_Walk[next].code, c_Walk[next].down);
        else if (!std::strcmp(step, "OBJ_FlushDeferredVisuals"))
            ++frame;
    }
};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench_display: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// ---------------------------------------------------------------- the game

/// Writes the demo data into a new folder and starts the game there.
struct Game
{
    std::string folder;
    GDI_tdst_DisplayData* display = nullptr;
    PCR_tdst_Settings settings;  ///< the game's video settings, post effects switchable

    void Start(const char* program)
    {
        char pattern[] = "/tmp/koo-bench-display-XXXXXX";
        if (!::mkdtemp(pattern)) Fail("no temporary folder");
        folder = pattern;
        const std::string build = std::string(KOO_DEMO_EXE) + " " + folder + " > /dev/null";
        if (std::system(build.c_str()) != 0) Fail("the demo builder failed");
        // The named mutexes and events live in the folder, so that no other
        // game on the machine is taken for this one; the launcher's mutex is
        // held as the launcher holds it.
        ::setenv("KOO_RUNTIME_DIR", folder.c_str(), 1);
        // The game starts on the demo room's list, not on the title's.
        char list[16];
        std::snprintf(list, sizeof list, "%08X", scrdemo::kDemoListKey);
        ::setenv("KOO_START_LIST", list, 1);
        static SingleAppMutex launcher("KOO_Launcher");
        char* args[] = {const_cast<char*>(program), nullptr};
        OS_InitProcess(1, args);
        if (!OS_SetCurrentFolder(folder.c_str())) Fail("cannot enter " + folder);
        PC_InstallShellHooks();
        PC_Init();
        if (PC_GetErrorCode()) Fail("the game did not start: error " + std::to_string(PC_GetErrorCode()));
        TIM_gull_FixedFrameUs = 16667;
        WIN_SetCloseAfterCycles(c_PlayFrames);
        ENG_gpfn_StepObserver = &WalkPlayer::Step;
        ENG_MainLoop();
        ENG_gpfn_StepObserver = nullptr;
        if (WalkPlayer::next != std::size(c_Walk)) Fail("the world stood still before the walk ended");
        display = GDI_gpst_MainDisplay;
        if (PC_GetErrorCode() || !display) Fail("the game stopped: error " + std::to_string(PC_GetErrorCode()));
        const PC_tdst_VideoSettings& video = PC_gpst_GameSettingsMgr->GetVideoSettings();
        settings.ul_Width = video.ul_Width;
        settings.ul_Height = video.ul_Height;
        settings.ul_Depth = video.ul_Depth;
        settings.ul_FullScreen = video.ul_FullScreen;
        std::copy(std::begin(video.aul_Options), std::end(video.aul_Options), settings.aul_Options);
        std::copy(std::begin(video.aul_Switches), std::end(video.aul_Switches), settings.aul_Switches);
        settings.ul_Caps = PC_gpst_GameSettingsMgr->GetCapabilities();
        settings.ul_RenderFlags = PC_gpst_GameSettingsMgr->GetRenderFlags();
        PCR_SetSettingsOverride(&settings);
        if (settings.ul_Width != c_Width || settings.ul_Height != c_Height) Fail("the demo profile is not 640 x 480");
    }

    /// The post effects the video settings switch (soft focus and glow).
    void PostEffects(bool on) { settings.aul_Switches[1] = settings.aul_Switches[2] = on ? 1 : 0; }

    /// The game's display step over the still world, finished.
    void Frame()
    {
        ENG_DisplayCallback(0, display);
        glFinish();
    }

    void Remove()
    {
        if (!folder.empty()) std::system(("rm -rf " + folder).c_str());
    }
};

/// The engine's back buffer as 0xAARRGGBB words, row 0 at the top.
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

// ---------------------------------------------------------------- what one engine frame draws

/// A vertex as the plain side draws it: object-space position, the engine's
/// colour (0xAARRGGBB), texture coordinates, and which draw's transform
/// places it.
struct PlainVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
    float transform;
};

/// The bones of a skinned vertex: indices into the frame's bone table and
/// their weights (unused entries weigh 0).
struct VertexBones
{
    uint8_t index[4];
    float weight[4];
};
constexpr uint32_t c_MaxBones = 256;

/// The device state of one draw.
struct DrawState
{
    int32_t texture = -1;  ///< texture slot, -1 none
    uint32_t blendFlags = 0;
    uint32_t factor = 0;  ///< texture factor, 0xAARRGGBB
    uint32_t blend = 0, src = 0, dst = 0, zEnable = 0, zWrite = 0, cull = 0, alphaTest = 0, alphaFunc = 0,
             alphaRef = 0, colourWrite = 0, zFunc = 0;
    bool skinned = false;  ///< the vertex program skins the vertices
    /// The programs' switches: bit 0 textured, 1 colour from the factor, 2
    /// alpha from it, 3 alpha test greater, 4 alpha test less, 5 skinned.
    uint32_t Variant() const
    {
        const uint32_t source = blendFlags >> 13 & 7;
        return (texture >= 0 ? 1u : 0u) | (source == 2 || source == 4 ? 2u : 0u) | (blendFlags & 0x400 ? 4u : 0u) |
               (alphaTest ? (alphaFunc == GPU_CMP_LESS ? 16u : 8u) : 0u) | (skinned ? 32u : 0u);
    }

    auto Key() const
    {
        return std::make_tuple(skinned, texture, blendFlags & 0xE407, factor, blend, src, dst, zEnable, zWrite, cull,
                               alphaTest, alphaFunc, alphaRef, colourWrite, zFunc);
    }
};

struct Draw
{
    DrawState state;
    /// The object-to-clip transform the engine's vertex program applied:
    /// its four constant rows (each output coordinate a dot product).
    float transform[16] = {};
    GPU_Matrix projection{};
    /// The vertices; a skinned draw's in the bind pose.
    std::vector<PlainVertex> vertices;
    /// A skinned draw: each vertex's bones (indices into bones) and the bone
    /// matrices of the frame, three rows of four a bone (a point p becomes
    /// (dot(row 0, p 1), dot(row 1, p 1), dot(row 2, p 1))).
    std::vector<VertexBones> bones;
    std::vector<float> boneRows;
    /// A skinned draw: the pixels its skinned points span (left, top, right,
    /// bottom), where the pictures are compared on their own.
    float screenBox[4] = {0, 0, 0, 0};
    /// A skinned draw: the figure's object.
    const OBJ_tdst_GameObject* figure = nullptr;
};

/// The frame being captured; null while no capture runs.
std::vector<Draw>* g_Capture = nullptr;
GDI_tdst_Driver g_Driver;  ///< the real driver's slots

uint32_t RenderState(GPU_RenderState state)
{
    uint32_t v = 0;
    g_PCRender.GetDevice()->GetRenderState(state, &v);
    return v;
}

/// The device's state after a draw, and the view-space vertices from the
/// object-space ones under the draw's world-view matrix.
void Record(const uint8_t* workVertices, uint32_t vertexCount, size_t stride, size_t colourAt, size_t uvAt)
{
    if (RenderState(GPU_RS_FOGENABLE)) Fail("a draw uses fog, which the plain side does not draw");
    const PCTextureStageState& ts = g_PCTextureStageState;
    if (ts.GetTextureObject()) Fail("a draw uses a named texture, which the plain side does not read");
    Draw d;
    d.state.texture = ts.GetTextureSlot();
    d.state.blendFlags = ts.GetBlendFlags();
    d.state.factor = RenderState(GPU_RS_TEXTUREFACTOR);
    d.state.blend = RenderState(GPU_RS_ALPHABLENDENABLE);
    d.state.src = d.state.blend ? RenderState(GPU_RS_SRCBLEND) : 0;
    d.state.dst = d.state.blend ? RenderState(GPU_RS_DESTBLEND) : 0;
    d.state.zEnable = RenderState(GPU_RS_ZENABLE) != 0;
    d.state.zWrite = RenderState(GPU_RS_ZWRITEENABLE);
    d.state.zFunc = RenderState(GPU_RS_ZFUNC);
    d.state.cull = RenderState(GPU_RS_CULLMODE);
    d.state.alphaTest = RenderState(GPU_RS_ALPHATESTENABLE);
    d.state.alphaFunc = d.state.alphaTest ? RenderState(GPU_RS_ALPHAFUNC) : 0;
    d.state.alphaRef = d.state.alphaTest ? RenderState(GPU_RS_ALPHAREF) : 0;
    d.state.colourWrite = RenderState(GPU_RS_COLORWRITEENABLE);
    // What the engine's vertex program does to the vertices besides the
    // transform: a texture transform (c12, c13 on u, v, 1) is applied here.
    const uint32_t vs = g_PCVertexShaderState.GetCommittedFlags();
    if (vs & PCVS_SKINNING) Fail("a geometry is skinned on the vertex shader, which the plain side does not read");
    if (vs & PCVS_SHADOWMAP) Fail("a projected shadow is drawn, which the plain side does not draw");
    if (vs & (PCVS_WATER | PCVS_CHROME0 | PCVS_CHROME1 | PCVS_DEPTHOFFSET))
        Fail("a draw's vertex program does more than the plain side draws (flags " + std::to_string(vs) + ")");
    const bool texTransform = (vs & PCVS_TEXTRANSFORM) != 0;
    const float* tu = g_PCVertexShaderState.GetConstant(12);
    const float* tv = g_PCVertexShaderState.GetConstant(13);
    for (int row = 0; row < 4; ++row) std::memcpy(d.transform + 4 * row, g_PCVertexShaderState.GetConstant(row), 16);
    d.projection = g_PCVertexShaderState.GetProjection();
    d.vertices.resize(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const uint8_t* w = workVertices + i * stride;
        PlainVertex& v = d.vertices[i];
        std::memcpy(&v.x, w, 12);
        v.transform = float(g_Capture->size());
        std::memcpy(&v.colour, w + colourAt, 4);
        std::memcpy(&v.u, w + uvAt, 8);
        if (texTransform)
        {
            const float u = v.u, t = v.v;
            v.u = u * tu[0] + t * tu[1] + tu[2];
            v.v = u * tv[0] + t * tv[1] + tv[2];
        }
    }
    g_Capture->push_back(std::move(d));
}

/// The work-area vertices an element is drawn from (36 bytes: position,
/// normal, colour, texture coordinates), three per triangle, built by the
/// driver's own code from the inputs as they are when the draw starts; null
/// when none.
uint8_t* ElementVertices(GDI_tdst_DisplayData* d, GEO_tdst_Element* element, MATH_tdst_Vector* points,
                         GEO_tdst_UV* uvs, int32_t pointCount, uint32_t* triangles)
{
    PCR_tdst_ElementInputs in;
    PCDRV_FillInputs(d, points, uvs, pointCount, &in);
    PCR_tdst_ElementData e;
    PCDRV_FillElement(d, element, &e);
    if (e.pst_Prebuilt || (e.pst_Strips && (e.ul_StripFlags & 1)))
        Fail("a prebuilt or strip element was drawn, which the plain side does not read");
    return PCDRV_BuildElementVertices(e, in, true, triangles);
}

/// A skinned figure drawn from the points the engine skinned on the
/// processor: the draw's vertices go back to the bind pose, each with the
/// bones and weights of its point, and the bone matrices of this frame are
/// kept. The skinning of those reproduces the engine's points, or the
/// program ends.
void KeepSkin(Draw& draw, GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, GEO_tdst_Element* element, GEO_tdst_UV* uvs,
              int32_t pointCount)
{
    OBJ_tdst_GameObject* o = d->pst_CurrentGameObject;
    if (!o || !(d->ul_ObjectFlags & GDI_Cul_OF_DeformedPoints) || pointCount != g->l_NbPoints)
        Fail("a skinned geometry was drawn from points the engine did not skin on the processor");
    const GEO_tdst_SkinBlock& skin = *g->pst_SkinBlock;
    if (skin.uw_BoneCount > c_MaxBones) Fail("a skinned geometry has more bones than the plain side takes");
    // Which point each vertex comes from: the same vertices built from
    // points that carry their own index.
    std::vector<MATH_tdst_Vector> numbered(static_cast<size_t>(pointCount));
    for (int32_t i = 0; i < pointCount; ++i) numbered[size_t(i)] = {float(i), 0.0f, 0.0f};
    uint32_t triangles = 0;
    uint8_t* block = ElementVertices(d, element, numbered.data(), uvs, pointCount, &triangles);
    if (!block || 3 * triangles != draw.vertices.size()) Fail("a skinned geometry's vertices cannot be traced to its points");
    std::vector<uint32_t> pointOf(draw.vertices.size());
    for (size_t k = 0; k < pointOf.size(); ++k)
    {
        float x;
        std::memcpy(&x, block + 36 * k, 4);
        pointOf[k] = uint32_t(x);
    }
    std::free(block);
    // Each point's bones and weights, and the bones' matrices.
    std::vector<VertexBones> pointBones(static_cast<size_t>(pointCount), VertexBones{{0, 0, 0, 0}, {0, 0, 0, 0}});
    std::vector<uint32_t> used(static_cast<size_t>(pointCount), 0);
    const OBJ_tdst_Visual* v = o->pst_Base && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu)
                                   ? static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)
                                   : nullptr;
    const bool mirrored = v && (v->ul_DrawMask & 0x8000);
    draw.boneRows.assign(12 * size_t(skin.uw_BoneCount), 0.0f);
    for (uint32_t b = 0; b < skin.uw_BoneCount; ++b)
    {
        const GEO_tdst_Bone* bone = skin.dpst_Bones[b];
        if (!bone) continue;
        MATH_tdst_Matrix m;
        GEO_ComputeBoneMatrix(o, bone, mirrored, &m);
        const float rows[12] = {m.I.x, m.J.x, m.K.x, m.T.x, m.I.y, m.J.y, m.K.y, m.T.y, m.I.z, m.J.z, m.K.z, m.T.z};
        std::copy(rows, rows + 12, draw.boneRows.begin() + 12 * long(b));
        for (uint32_t w = 0; w < bone->uw_WeightCount; ++w)
        {
            const uint16_t point = GEO_uw_WeightPoint(bone->dst_Weights[w]);
            if (point >= pointCount) continue;
            uint32_t& n = used[point];
            if (n == 4) Fail("a skinned point is weighted to more than four bones");
            pointBones[point].index[n] = uint8_t(b);
            pointBones[point].weight[n] = bone->dst_Weights[w].f_Weight;
            ++n;
        }
    }
    draw.state.skinned = true;
    draw.figure = o;
    draw.bones.resize(draw.vertices.size());
    float* box = draw.screenBox;
    box[0] = box[1] = 1e9f, box[2] = box[3] = -1e9f;
    for (size_t k = 0; k < draw.vertices.size(); ++k)
    {
        PlainVertex& out = draw.vertices[k];
        const VertexBones& vb = draw.bones[k] = pointBones[pointOf[k]];
        const MATH_tdst_Vector& q = g->dst_Point[pointOf[k]];
        float skinned[3] = {};
        for (int i = 0; i < 4; ++i)
            for (int r = 0; r < 3; ++r)
            {
                const float* row = &draw.boneRows[12 * size_t(vb.index[i]) + 4 * size_t(r)];
                skinned[r] += vb.weight[i] * (row[0] * q.x + row[1] * q.y + row[2] * q.z + row[3]);
            }
        if (std::fabs(skinned[0] - out.x) + std::fabs(skinned[1] - out.y) + std::fabs(skinned[2] - out.z) > 1e-3f)
            Fail("a skinned geometry's points do not follow from its bind pose and its bones");
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = draw.transform[4 * r] * out.x + draw.transform[4 * r + 1] * out.y +
                      draw.transform[4 * r + 2] * out.z + draw.transform[4 * r + 3];
        if (clip[3] > 0.0f)
        {
            const float x = (0.5f + 0.5f * clip[0] / clip[3]) * float(c_Width);
            const float y = (0.5f - 0.5f * clip[1] / clip[3]) * float(c_Height);
            box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
        }
        out.x = q.x, out.y = q.y, out.z = q.z;
    }
}

int32_t CaptureElement(GEO_tdst_Element* element, MATH_tdst_Vector* points, GEO_tdst_UV* uvs, int32_t pointCount)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!g_Capture || !element || !d) return g_Driver.pfn_DrawElement(element, points, uvs, pointCount);
    uint32_t triangles = 0;
    uint8_t* block = ElementVertices(d, element, points, uvs, pointCount, &triangles);
    const int32_t result = g_Driver.pfn_DrawElement(element, points, uvs, pointCount);
    if (block) Record(block, 3 * triangles, 36, 24, 28);
    std::free(block);
    GFX_tdst_Object* graphic = d->pst_CurrentGraphicObject;
    auto* g = graphic && GFX_ul_Type(graphic) == GFX_C_Type_Geometry ? reinterpret_cast<GEO_tdst_Geometry*>(graphic)
                                                                      : nullptr;
    if (block && g && g->pst_SkinBlock && points != g->dst_Point)
        KeepSkin(g_Capture->back(), d, g, element, uvs, pointCount);
    return result;
}

uint32_t SpriteColour(const PCR_tdst_ElementInputs& in, uint32_t vertex)
{
    if (in.ul_DisplayFlags & 0x2000) return 0xFF808080u;
    const uint32_t c = in.pul_Colours && vertex < in.ul_PointCount && vertex < in.ul_ColourCount ? in.pul_Colours[vertex]
                                                                                               : in.ul_ConstantColour;
    const uint32_t w = (c | g_PCTextureStageState.GetAlphaOverride()) ^ in.ul_ColourXor;
    return (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16);
}

int32_t CaptureSprites(GEO_tdst_SpriteElement* sprites, MATH_tdst_Vector* points, int32_t pointCount)
{
    const int32_t result = g_Driver.pfn_DrawSprites(sprites, points, pointCount);
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!g_Capture || !sprites || !sprites->dst_Pairs || !d) return result;
    if (g_PCVertexShaderState.GetFlags() & PCVS_POINTSIZE) Fail("point sprites were drawn, which the plain side does not read");
    // The quads the driver builds: each sprite's corners along the view's
    // first two axes in the object's space, scaled by the entry's factor.
    PCR_tdst_ElementInputs in;
    PCDRV_FillInputs(d, points, nullptr, pointCount, &in);
    const uint32_t* entries = reinterpret_cast<const uint32_t*>(sprites->dst_Pairs);
    float s, k;
    std::memcpy(&s, &sprites->ul_Size, 4);
    std::memcpy(&k, &sprites->ul_Ratio, 4);
    const MATH_tdst_Matrix* m = d->st_Camera.pst_CurrentMatrix ? d->st_Camera.pst_CurrentMatrix : d->st_MatrixStack.pst_Top;
    float ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0};
    if (m) ax[0] = m->I.x, ax[1] = m->J.x, ax[2] = m->K.x, ay[0] = m->I.y, ay[1] = m->J.y, ay[2] = m->K.y;
    const float corners[4][2] = {{s * k, -s}, {-s * k, -s}, {-s * k, s}, {s * k, s}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Corner
    {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    std::vector<Corner> quads;
    for (uint32_t i = 0; i < sprites->ul_VertexCount; ++i)
    {
        const uint32_t vertex = entries[i] & 0xFFFF;
        if (vertex >= in.ul_PointCount) continue;
        const float* p = in.pf_Positions + 3 * vertex;
        float f;
        std::memcpy(&f, &entries[i], 4);
        Corner c[4];
        for (int n = 0; n < 4; ++n)
            c[n] = {p[0] + f * (corners[n][0] * ax[0] + corners[n][1] * ay[0]),
                    p[1] + f * (corners[n][0] * ax[1] + corners[n][1] * ay[1]),
                    p[2] + f * (corners[n][0] * ax[2] + corners[n][1] * ay[2]), SpriteColour(in, vertex), uvs[n][0],
                    uvs[n][1]};
        for (int n : {0, 1, 2, 0, 2, 3}) quads.push_back(c[n]);
    }
    if (!quads.empty())
        Record(reinterpret_cast<const uint8_t*>(quads.data()), uint32_t(quads.size()), sizeof(Corner), 12, 16);
    return result;
}

/// The scatter rasteriser's sprites of the open batch: quads of four
/// corners with one colour, texture coordinates 0..1 (requests 18 to 20).
struct ScatterCorner
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};
std::vector<ScatterCorner> g_Scatter;

uintptr_t CaptureRequest(uint32_t id, uintptr_t data)
{
    const uintptr_t result = g_Driver.pfn_Request(id, data);
    if (!g_Capture) return result;
    if (id == 18) g_Scatter.clear();
    if (id == 19 && data)
    {
        const auto* sprite = reinterpret_cast<const GDI_tdst_ScatterSprite*>(data);
        const uint32_t c = sprite->ul_Colour;
        const uint32_t colour = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
        const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        ScatterCorner q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = {sprite->af_Corners[k][0], sprite->af_Corners[k][1], sprite->af_Corners[k][2], colour, uvs[k][0], uvs[k][1]};
        for (int k : {0, 1, 2, 0, 2, 3}) g_Scatter.push_back(q[k]);
    }
    // The batch is drawn at the end (the renderer's batches hold 16,384
    // quads: a frame of the demo draws fewer).
    if (id == 20 && !g_Scatter.empty())
    {
        if (g_Scatter.size() > 6 * PCDRV_Cul_ScatterQuadsPerBatch) Fail("a scatter batch was drawn in pieces");
        Record(reinterpret_cast<const uint8_t*>(g_Scatter.data()), uint32_t(g_Scatter.size()), sizeof(ScatterCorner), 12,
               16);
        g_Scatter.clear();
    }
    return result;
}

/// The draws of one engine frame of the still world.
std::vector<Draw> CaptureFrame(Game& game)
{
    std::vector<Draw> draws;
    g_Driver = game.display->st_Driver;
    game.display->st_Driver.pfn_DrawElement = &CaptureElement;
    game.display->st_Driver.pfn_DrawSprites = &CaptureSprites;
    game.display->st_Driver.pfn_Request = &CaptureRequest;
    g_Capture = &draws;
    game.Frame();
    g_Capture = nullptr;
    game.display->st_Driver = g_Driver;
    return draws;
}

/// The water surfaces as the engine's object pass draws them after the
/// scene: each patch's vertices (positions and the normals the heights
/// give), and the constants of the water vertex program for the surface.
struct WaterVertex
{
    float x, y, z, nx, ny, nz;
};
struct WaterSurface
{
    float constants[17][4] = {};  ///< c0 .. c16 of the water vertex program
    std::vector<WaterVertex> vertices;  ///< triangles
};

void AddStrip(std::vector<WaterVertex>& out, const std::vector<WaterVertex>& strip)
{
    for (size_t i = 2; i < strip.size(); ++i)
        for (size_t k : {i - 2, i - 1, i}) out.push_back(strip[k]);
}

std::vector<WaterSurface> CaptureWater(const GPU_Matrix& projection)
{
    std::vector<WaterSurface> surfaces;
    for (MDF_tdst_WaterSurface* s = MDF_gpst_WaterSurfaceList; s; s = s->pst_Next)
    {
        if (!s->ul_Drawn || !s->ppst_Patches) continue;
        if (!PCObjectTargetPass::IsAvailable()) Fail("water is drawn without the object pass, which the plain side does not draw");
        WaterSurface w;
        // The constants as the pass sets them: the surface's matrix and
        // the 3-D projection, the material's colour, the water mode's.
        PCVertexShaderState state;
        GPU_Matrix wv;
        PCR_EngineMatrixTo4x4(&s->st_SurfaceMatrix, &wv);
        state.SetProjection(projection);
        state.SetWorldView(wv);
        OBJ_tdst_GameObject* o = s->pst_Owner;
        auto* visual = o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) && o->pst_Base
                           ? static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)
                           : nullptr;
        GFX_tdst_Object* m = visual ? MAT_PickSubMaterial(visual->pst_Material, 0) : nullptr;
        const uint32_t c = m && GFX_ul_Type(m) == GFX_C_Type_Material
                               ? reinterpret_cast<MAT_tdst_LayeredMaterial*>(m)->ul_Colour
                               : 0xFFFFFFFFu;
        const float colour[4] = {float(c & 0xFF) / 255.0f, float(c >> 8 & 0xFF) / 255.0f, float(c >> 16 & 0xFF) / 255.0f,
                                 float(c >> 24) / 255.0f};
        state.SetWaterColour(colour, &s->st_SurfaceMatrix);
        for (int r = 0; r < 15; ++r) std::memcpy(w.constants[r], state.GetConstant(uint32_t(r)), 16);
        const float water[2][4] = {{0.6f, 0.36f, 0.04375f, 0.009375f}, {0.5f, 0.0f, 1.0f, 3.0f}};
        std::memcpy(w.constants[12], water, sizeof water);
        const float c16[4] = {0.0f, 1.0f, 0.5f, 2.0f};
        std::memcpy(w.constants[16], c16, 16);
        for (int32_t i = 0; i < s->l_Rows * s->l_Columns; ++i)
        {
            MDF_tdst_WaterPatch* p = s->ppst_Patches[i];
            if (!p || (p->ul_Flags & MDF_Cul_Patch_Outside)) continue;
            if (p->ul_Flags & MDF_Cul_Patch_Rest)
            {
                // A patch at rest: one quad, as a strip of four.
                AddStrip(w.vertices, {{p->x0, p->y0, p->z00, 0, 0, 1},
                                      {p->x0, p->y1, p->z01, 0, 0, 1},
                                      {p->x1, p->y0, p->z10, 0, 0, 1},
                                      {p->x1, p->y1, p->z11, 0, 0, 1}});
                continue;
            }
            const int32_t nx = p->uc_Nx, ny = p->uc_Ny, vx = nx - 2;
            std::vector<WaterVertex> grid(size_t(vx) * size_t(ny - 2));
            for (int32_t r = 1; r < ny - 1; ++r)
                for (int32_t col = 1; col < nx - 1; ++col)
                {
                    const MATH_tdst_Vector& at = p->pst_Positions[(r - 1) * vx + (col - 1)];
                    grid[size_t((r - 1) * vx + (col - 1))] = {
                        at.x, at.y, at.z, 4.0f * (MDF_WaterPatch_H(p, col, r + 1) - MDF_WaterPatch_H(p, col, r - 1)),
                        4.0f * (MDF_WaterPatch_H(p, col - 1, r) - MDF_WaterPatch_H(p, col + 1, r)), 1.0f};
                }
            for (int32_t r = 0; r < ny - 3; ++r)
            {
                std::vector<WaterVertex> strip;
                for (uint32_t k = 0; k < p->ul_StripLength; ++k)
                {
                    const uint32_t vertex = p->pul_Strips[size_t(r) * p->ul_StripLength + k] & 0xFFFF;
                    if (vertex < grid.size()) strip.push_back(grid[vertex]);
                }
                AddStrip(w.vertices, strip);
            }
        }
        surfaces.push_back(std::move(w));
    }
    return surfaces;
}

/// Every level of a texture slot as the device holds it: 32-bit texels
/// (0xAARRGGBB words, row 0 first), or the blocks of a compressed format.
struct Texels
{
    uint32_t width = 0, height = 0;
    GPU_Format format = GPU_FMT_UNKNOWN;
    std::vector<std::vector<uint8_t>> levels;
};

Texels ReadTexture(int32_t slot)
{
    Texels t;
    PCTexture* texture = g_PCTextureMgr.GetSlot(uint32_t(slot));
    GPU_Texture* gpu = texture ? (texture->m_pst_System ? texture->m_pst_System : texture->m_pst_Device) : nullptr;
    if (!gpu) Fail("texture slot " + std::to_string(slot) + " holds no texture");
    for (uint32_t level = 0; level < gpu->GetLevelCount(); ++level)
    {
        GPU_SurfaceDesc desc{};
        gpu->GetLevelDesc(level, &desc);
        const bool blocks = desc.format == GPU_FMT_DXT1 || desc.format == GPU_FMT_DXT3 || desc.format == GPU_FMT_DXT5;
        if (!blocks && desc.format != GPU_FMT_A8R8G8B8 && desc.format != GPU_FMT_X8R8G8B8)
            Fail("texture slot " + std::to_string(slot) + " has format " + std::to_string(desc.format) +
                 ", which the plain side does not read");
        GPU_LockedRect lr{};
        if (gpu->LockRect(level, &lr, nullptr, GPU_LOCK_READONLY) != GPU_OK)
            Fail("texture slot " + std::to_string(slot) + " cannot be read");
        // A row of 4 x 4 blocks (8 bytes each in DXT1, 16 in the others) or
        // of texels.
        const uint32_t rows = blocks ? (desc.height + 3) / 4 : desc.height;
        const uint32_t rowBytes = blocks ? (desc.width + 3) / 4 * (desc.format == GPU_FMT_DXT1 ? 8 : 16) : desc.width * 4;
        std::vector<uint8_t> bytes(size_t(rows) * rowBytes);
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(&bytes[size_t(y) * rowBytes], static_cast<const uint8_t*>(lr.pBits) + size_t(y) * lr.pitch,
                        rowBytes);
        gpu->UnlockRect(level);
        if (desc.format == GPU_FMT_X8R8G8B8)
            for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0xFF;
        if (level == 0) t.width = desc.width, t.height = desc.height, t.format = desc.format;
        t.levels.push_back(std::move(bytes));
    }
    return t;
}

// ---------------------------------------------------------------- the plain side

// The engine's texture stage: textured, texel x colour x 2 and alpha texel x
// alpha; untextured, the colour; the colour from the texture factor for
// colour sources 2 and 4, the alpha from it with flag 0x400; alpha test
// against the reference.
// Compiled with SKINNED for the skinned figure: the bind-pose position
// becomes the weighted sum of its bones' transforms of it.
const char* const c_SceneVS =
    "layout(location = 0) in vec3 pos;\nlayout(location = 1) in vec4 colour;\nlayout(location = 2) in vec2 uv;\n"
    "layout(location = 3) in float transform;\n"
    "layout(std140) uniform Transforms { vec4 rows[1024]; };\n"
    "#ifdef SKINNED\n"
    "layout(location = 4) in uvec4 boneIndex;\nlayout(location = 5) in vec4 boneWeight;\n"
    "layout(std140) uniform Bones { vec4 bones[768]; };\n"
    "#endif\n"
    "out vec4 vColour;\nout vec2 vUV;\n"
    "void main() {\n"
    "    int t = 4 * int(transform);\n"
    "#ifdef SKINNED\n"
    "    vec4 bind = vec4(pos, 1.0);\n"
    "    vec3 skinned = vec3(0.0);\n"
    "    for (int k = 0; k < 4; ++k) {\n"
    "        int b = 3 * int(boneIndex[k]);\n"
    "        skinned += boneWeight[k] * vec3(dot(bind, bones[b]), dot(bind, bones[b + 1]), dot(bind, bones[b + 2]));\n"
    "    }\n"
    "    vec4 v = vec4(skinned, 1.0);\n"
    "#else\n"
    "    vec4 v = vec4(pos, 1.0);\n"
    "#endif\n"
    "    vec4 p = vec4(dot(v, rows[t]), dot(v, rows[t + 1]), dot(v, rows[t + 2]), dot(v, rows[t + 3]));\n"
    // The engine's pixel centres: half a pixel right and down of the window's.
    "    gl_Position = vec4(p.x + p.w / 640.0, p.y - p.w / 480.0, 2.0 * p.z - p.w, p.w);\n"
    "    vColour = colour;\n"
    "    vUV = uv;\n"
    "}\n";
// Compiled once per combination of the stage's switches that a frame uses:
// TEXTURED, COLOUR_FROM_FACTOR, ALPHA_FROM_FACTOR, ALPHA_GREATER or
// ALPHA_LESS (the test against the reference), with the vertex program
// (SKINNED or not).
const char* const c_SceneFS =
    "in vec4 vColour;\nin vec2 vUV;\n"
    "uniform sampler2D tex;\nuniform vec4 factor;\nuniform float alphaRef;\n"
    "out vec4 o;\n"
    "void main() {\n"
    "#ifdef COLOUR_FROM_FACTOR\n"
    "    vec3 c = factor.rgb;\n"
    "#else\n"
    "    vec3 c = vColour.rgb;\n"
    "#endif\n"
    "#ifdef ALPHA_FROM_FACTOR\n"
    "    float a = factor.a;\n"
    "#else\n"
    "    float a = vColour.a;\n"
    "#endif\n"
    "#ifdef TEXTURED\n"
    "    vec4 t = texture(tex, vUV);\n"
    "    c = min(2.0 * t.rgb * c, 1.0);\n"
    "    a = t.a * a;\n"
    "#endif\n"
    "#if defined(ALPHA_GREATER)\n"
    "    if (!(a > alphaRef)) discard;\n"
    "#elif defined(ALPHA_LESS)\n"
    "    if (!(a < alphaRef)) discard;\n"
    "#endif\n"
    "    o = vec4(c, a);\n"
    "}\n";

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

// The water as the engine's object pass draws it after the scene. The mask
// pass: the surfaces' pixels get alpha 1 in a screen-sized target whose
// colour is then the scene (its 512 x 512 copy); that target stretched into
// the first work texture is what the surfaces show. The water vertex
// program (a refraction offset from the view direction and the normal, and
// screen texture coordinates projected by w) and pixel program (the
// perturbed texel where it lies in the water, else the plain one, mixed with
// the water colour and a specular term), written out as the engine's are.
const char* const c_WaterVS =
    "#version 330 core\n"
    "layout(location = 0) in vec3 pos;\nlayout(location = 1) in vec3 normal;\n"
    "uniform vec4 c[17];\nuniform bool mask;\n"
    "out vec4 vT0, vT1, vT2, vT3, vD0;\n"
    "float rsq(float x) { x = abs(x); return x == 0.0 ? uintBitsToFloat(0x7F800000u) : inversesqrt(x); }\n"
    "float rcp(float x) { return x == 0.0 ? uintBitsToFloat(0x7F800000u) : (x == 1.0 ? 1.0 : 1.0 / x); }\n"
    "void main() {\n"
    "    vec4 v0 = vec4(pos, 1.0), v2 = vec4(normal, 1.0);\n"
    "    vec4 r2 = v2 * rsq(dot(v2.xyz, v2.xyz));\n"
    "    r2 = r2 * r2; r2 = r2 * r2; r2 = r2 * r2;\n"
    "    vT0 = vec4(1.0 - r2.z);\n"
    "    vD0 = clamp(c[14], 0.0, 1.0);\n"
    "    vec4 r0 = vec4(dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]), dot(v0, c[7]));\n"
    "    float depth = r0.z;\n"
    "    vec4 r3 = r0 * rsq(dot(r0.xyz, r0.xyz));\n"
    "    vec4 r1 = vec4(dot(v2, c[8]), dot(v2, c[9]), dot(v2, c[10]), dot(v2, c[11]));\n"
    "    r2 = r1 * rsq(dot(r1.xyz, r1.xyz));\n"
    "    float cosine = dot(r3.xyz, r2.xyz);\n"
    "    float k = 1.0 - c[12].y * (1.0 - cosine * cosine);\n"
    "    float root = rcp(rsq(k));\n"
    "    vec3 r8 = c[12].x * r3.xyz - (c[12].x * cosine + root) * r2.xyz;\n"
    "    r8 = r8 * rsq(dot(r8, r8));\n"
    "    vec2 offset = (r8.xy - r3.xy) * c[12].zw * (min(depth, c[13].w) + c[13].z);\n"
    "    vec4 p = vec4(dot(v0, c[0]), dot(v0, c[1]), dot(v0, c[2]), dot(v0, c[3]));\n"
    "    vec4 t = vec4(p.xy * rcp(p.w), p.w, p.w);\n"
    "    t.x = t.x * c[16].z + c[16].z;\n"
    "    t.y = t.y * -c[16].z + c[16].z;\n"
    "    t.xy = t.xy * t.w;\n"
    "    vT1 = t;\n"
    "    vT2 = t + vec4(offset, 0.0, 0.0);\n"
    "    vT3 = t + vec4(offset * c[13].x, 0.0, 0.0);\n"
    // The engine's pixel centres; the mask target's rows run top first.
    "    gl_Position = vec4(p.x + p.w / 640.0, (mask ? -1.0 : 1.0) * (p.y - p.w / 480.0), 2.0 * p.z - p.w, p.w);\n"
    "}\n";
const char* const c_WaterFS =
    "#version 330 core\n"
    "in vec4 vT0, vT1, vT2, vT3, vD0;\nuniform sampler2D scene;\nuniform bool mask;\nout vec4 o;\n"
    "void main() {\n"
    "    if (mask) { o = vec4(1.0); return; }\n"
    "    vec4 t0 = vec4(clamp(vT0.xyz, 0.0, 1.0), 1.0);\n"
    "    vec4 t1 = textureProj(scene, vT1.xyw), t2 = textureProj(scene, vT2.xyw), t3 = textureProj(scene, vT3.xyw);\n"
    "    vec4 r1 = clamp(t2.a * t2 + (1.0 - t2.a) * t3, 0.0, 1.0);\n"
    "    r1 = clamp(r1.a * r1 + (1.0 - r1.a) * t1, -1.0, 1.0);\n"
    "    r1 = clamp(0.085 * vD0 + (1.0 - 0.085) * r1, -1.0, 1.0);\n"
    "    vec4 r0 = clamp(0.1 * t0 + (1.0 - 0.1) * r1, -1.0, 1.0);\n"
    "    o = clamp(vec4(r0.rgb, 1.0), 0.0, 1.0);\n"
    "}\n";
// The scene copy drawn into the mask target's colour (rows top first).
const char* const c_QuadVS = "#version 330 core\nlayout(location = 0) in vec2 pos;\nout vec2 vUV;\n"
                             "void main() { gl_Position = vec4(pos.x * 2.0 - 1.0, pos.y * 2.0 - 1.0, 0.0, 1.0); vUV = pos; }\n";
const char* const c_QuadFS = "#version 330 core\nin vec2 vUV;\nuniform sampler2D tex;\nout vec4 o;\n"
                             "void main() { o = texture(tex, vUV); }\n";

// The glow, pass for pass as the engine draws it (before the soft focus,
// from the same scene copy): the copy's colour times its alpha into 256 x 256,
// then five halvings down to 8 x 8, each blurred across and down by three taps
// of weight 0.365 (the taps' third plus their bias); the six levels added to
// the frame in pairs, each times 2 x 128/255. Where nothing writes alpha, as
// in the demo, it adds nothing: the work is the same.
const char* const c_GlowVS = "layout(location = 0) in vec2 pos;\nuniform vec2 offset;\nout vec2 vUV;\n"
                             "void main() {\n"
                             "    gl_Position = vec4(pos * 2.0 - 1.0, 0.0, 1.0);\n"
                             "#if defined(ADD)\n"
                             "    vUV = vec2(pos.x, 1.0 - pos.y);\n"
                             "#else\n"
                             "    vUV = pos + offset;\n"
                             "#endif\n"
                             "}\n";
const char* const c_GlowFS = "in vec2 vUV;\nuniform sampler2D tex;\nuniform sampler2D tex2;\nuniform float weight;\n"
                             "uniform vec2 step;\n"
                             "out vec4 o;\n"
                             "void main() {\n"
                             "#if defined(COPY)\n"
                             "    vec4 t = texture(tex, vUV);\n"
                             "    o = vec4(clamp(t.rgb * (256.0 / 255.0), 0.0, 1.0), t.a);\n"
                             "#elif defined(TAP)\n"
                             "    vec4 r = clamp(weight * texture(tex, vUV - step), -1.0, 1.0);\n"
                             "    r = clamp(weight * texture(tex, vUV) + r, -1.0, 1.0);\n"
                             "    o = clamp(weight * texture(tex, vUV + step) + r, -1.0, 1.0);\n"
                             "#else\n"
                             "    const float c = 256.0 / 255.0;\n"
                             "    o = clamp(c * texture(tex, vUV) + c * texture(tex2, vUV), 0.0, 1.0);\n"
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

GLenum BlendFactor(uint32_t f)
{
    switch (f)
    {
    case GPU_BLEND_ZERO: return GL_ZERO;
    case GPU_BLEND_ONE: return GL_ONE;
    case GPU_BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case GPU_BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case GPU_BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case GPU_BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case GPU_BLEND_DESTALPHA: return GL_DST_ALPHA;
    case GPU_BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case GPU_BLEND_DESTCOLOR: return GL_DST_COLOR;
    case GPU_BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: Fail("blend factor " + std::to_string(f) + " is not drawn by the plain side");
    }
}

GLenum DepthFunc(uint32_t f)
{
    static const GLenum funcs[] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? funcs[f] : GL_LEQUAL;
}

struct PlainSide
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint post[3] = {};  ///< post: copy, blur, overlay
    /// Static, streamed and skinned vertices; the post quad; the skinned
    /// vertices' bones.
    GLuint sceneVao[3] = {}, postVao = 0, buffers[4] = {}, boneWeights = 0;
    GLuint postTex[3] = {}, postFbo[3] = {};  ///< the scene copy and the two work textures
    GLuint glow[3] = {};  ///< copy, tap, add
    GLint glowOffset[3] = {}, glowWeight = -1, glowStep = -1;
    GLuint glowTex[2][6] = {}, glowFbo[2][6] = {};  ///< levels A and B, 256 x 256 down to 8 x 8
    GLint postUVMax[3] = {};
    /// A fragment program variant and its uniforms.
    struct SceneProgram
    {
        GLuint name = 0;
        GLint factor = -1, alphaRef = -1;
    };
    std::map<uint32_t, SceneProgram> programs;
    std::map<uint32_t, GLuint> samplers;  ///< by the stage's wrap and filter bits
    std::map<int32_t, GLuint> textures;
    GLuint transformBuffer = 0, boneBuffer = 0;
    GLuint water = 0, quad = 0, waterVao = 0, waterBuffer = 0, maskTex = 0, maskFbo = 0;
    GLint uWaterC = -1, uWaterMask = -1;

    /// What a frame writes before it draws: every draw's transform (where
    /// the objects are), the vertices of the moving objects, the water.
    /// Set 0 is the frame every timed frame draws; set 1 is the next one,
    /// whose engine picture is the one without the post effects.
    struct FrameData
    {
        std::vector<float> transforms;
        std::vector<float> boneRows;  ///< every skinned draw's bones, three rows a bone
        std::vector<PlainVertex> skinned;  ///< the skinned draws' vertices, in the bind pose
        std::vector<PlainVertex> streamed;
        std::vector<WaterSurface> water;
        std::vector<WaterVertex> waterVertices;  ///< every surface's, one after the other
    };
    FrameData frames[2];

    /// A run of vertices of one state in one of the two buffers.
    struct Group
    {
        DrawState state;
        int buffer;  ///< 0 static, 1 streamed, 2 skinned
        GLint first;
        GLsizei count;
    };
    std::vector<Group> groups;
    size_t staticVertices = 0, skinnedVertices = 0, draws = 0;
    bool skinnedStreamed = false;

    bool Init(std::vector<Draw> draws, const std::vector<Draw>& next, const std::vector<bool>& dynamic,
              std::vector<WaterSurface> surfaces, std::vector<WaterSurface> nextSurfaces)
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        // The glow reads the frame's alpha, as the engine's back buffer has it.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        window = SDL_CreateWindow("plain", 0, 0, int(c_Width), int(c_Height), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return false;
        context = SDL_GL_CreateContext(window);
        if (!context) return false;
        SDL_GL_MakeCurrent(window, context);
        SDL_GL_SetSwapInterval(0);
        this->draws = draws.size();

        const char* const defines[3] = {"COPY", "BLUR", "OVERLAY"};
        for (int k = 0; k < 3; ++k)
        {
            const std::string header = std::string("#version 330 core\n#define ") + defines[k] + "\n";
            post[k] = Program((header + c_PostVS).c_str(), header + c_PostFS);
            postUVMax[k] = glGetUniformLocation(post[k], "uvMax");
        }
        const char* const glowDefines[3] = {"COPY", "TAP", "ADD"};
        for (int k = 0; k < 3; ++k)
        {
            const std::string header = std::string("#version 330 core\n#define ") + glowDefines[k] + "\n";
            glow[k] = Program((header + c_GlowVS).c_str(), header + c_GlowFS);
            if (!glow[k]) return false;
            glowOffset[k] = glGetUniformLocation(glow[k], "offset");
            glUseProgram(glow[k]);
            glUniform1i(glGetUniformLocation(glow[k], "tex"), 0);
            glUniform1i(glGetUniformLocation(glow[k], "tex2"), 1);
        }
        glowWeight = glGetUniformLocation(glow[1], "weight");
        glowStep = glGetUniformLocation(glow[1], "step");
        water = Program(c_WaterVS, c_WaterFS);
        quad = Program(c_QuadVS, c_QuadFS);
        if (!post[0] || !post[1] || !post[2] || !water || !quad) return false;
        uWaterC = glGetUniformLocation(water, "c");
        uWaterMask = glGetUniformLocation(water, "mask");

        Groups(draws, next, dynamic);
        frames[0].water = std::move(surfaces);
        frames[1].water = std::move(nextSurfaces);
        for (FrameData& f : frames)
            for (const WaterSurface& w : f.water)
                f.waterVertices.insert(f.waterVertices.end(), w.vertices.begin(), w.vertices.end());
        if (!ProgramsAndSamplers()) return false;
        Textures();
        Buffers();
        glClearColor(0, 0, 0, 0);
        return true;
    }

    /// The draws in as few runs of one state as their order allows: the
    /// opaque draws before the first blended one sorted by state (the depth
    /// test orders them), the rest in order, neighbours of one state joined.
    void Groups(std::vector<Draw>& draws, const std::vector<Draw>& next, const std::vector<bool>& dynamic)
    {
        if (draws.size() > 256) Fail("more than 256 draws in a frame");
        if (next.size() != draws.size()) Fail("two frames of the still world draw different numbers of elements");
        for (size_t i = 0; i < draws.size(); ++i)
        {
            frames[0].transforms.insert(frames[0].transforms.end(), draws[i].transform, draws[i].transform + 16);
            frames[1].transforms.insert(frames[1].transforms.end(), next[i].transform, next[i].transform + 16);
        }
        size_t opaque = 0;
        while (opaque < draws.size() && !draws[opaque].state.blend) ++opaque;
        std::vector<size_t> order(draws.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.begin() + long(opaque),
                         [&](size_t a, size_t b) { return draws[a].state.Key() < draws[b].state.Key(); });
        std::vector<PlainVertex> fixed;
        std::vector<VertexBones> bones;
        for (size_t i : order)
        {
            const bool skinned = draws[i].state.skinned;
            if (skinned != next[i].state.skinned) Fail("a geometry is skinned in one frame and not in the next");
            const int buffer = skinned ? 2 : dynamic[i] ? 1 : 0;
            std::vector<PlainVertex>& into = buffer == 2 ? frames[0].skinned : buffer ? frames[0].streamed : fixed;
            if (buffer)
            {
                if (next[i].vertices.size() != draws[i].vertices.size()) Fail("a moving element changed its size");
                std::vector<PlainVertex>& nextInto = buffer == 2 ? frames[1].skinned : frames[1].streamed;
                nextInto.insert(nextInto.end(), next[i].vertices.begin(), next[i].vertices.end());
            }
            if (skinned)
            {
                // The draw's bones follow those of the draws before it in the
                // frame's bone table.
                skinnedStreamed = skinnedStreamed || dynamic[i];
                const size_t base = frames[0].boneRows.size() / 12;
                if (next[i].boneRows.size() != draws[i].boneRows.size() || base + draws[i].boneRows.size() / 12 > c_MaxBones)
                    Fail("the skinned geometries have more bones than the plain side takes");
                frames[0].boneRows.insert(frames[0].boneRows.end(), draws[i].boneRows.begin(), draws[i].boneRows.end());
                frames[1].boneRows.insert(frames[1].boneRows.end(), next[i].boneRows.begin(), next[i].boneRows.end());
                for (VertexBones b : draws[i].bones)
                {
                    for (uint8_t& index : b.index) index = uint8_t(index + base);
                    bones.push_back(b);
                }
            }
            const GLint first = GLint(into.size());
            into.insert(into.end(), draws[i].vertices.begin(), draws[i].vertices.end());
            const GLsizei count = GLsizei(draws[i].vertices.size());
            if (!groups.empty() && groups.back().buffer == buffer && groups.back().state.Key() == draws[i].state.Key() &&
                groups.back().first + groups.back().count == first)
                groups.back().count += count;
            else
                groups.push_back({draws[i].state, buffer, first, count});
        }
        staticVertices = fixed.size();
        skinnedVertices = frames[0].skinned.size();
        glGenBuffers(4, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(fixed.size() * sizeof(PlainVertex)), fixed.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frames[0].streamed.size() * sizeof(PlainVertex)), nullptr,
                     GL_STREAM_DRAW);
        // The skinned vertices are written every frame when their colours
        // change over a game frame (a figure moving in its light).
        glBindBuffer(GL_ARRAY_BUFFER, buffers[3]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frames[0].skinned.size() * sizeof(PlainVertex)),
                     skinnedStreamed ? nullptr : frames[0].skinned.data(), skinnedStreamed ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        glGenBuffers(1, &boneWeights);
        glBindBuffer(GL_ARRAY_BUFFER, boneWeights);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bones.size() * sizeof(VertexBones)), bones.data(), GL_STATIC_DRAW);
    }

    /// The program variants and samplers the groups use.
    bool ProgramsAndSamplers()
    {
        static const char* const defines[6] = {"TEXTURED",      "COLOUR_FROM_FACTOR", "ALPHA_FROM_FACTOR",
                                               "ALPHA_GREATER", "ALPHA_LESS",         "SKINNED"};
        for (const Group& g : groups)
        {
            const uint32_t v = g.state.Variant();
            if (!programs.count(v))
            {
                std::string header = "#version 330 core\n";
                for (int bit = 0; bit < 6; ++bit)
                    if (v >> bit & 1) header += std::string("#define ") + defines[bit] + "\n";
                SceneProgram p;
                p.name = Program((header + c_SceneVS).c_str(), header + c_SceneFS);
                if (!p.name) return false;
                glUniformBlockBinding(p.name, glGetUniformBlockIndex(p.name, "Transforms"), 0);
                if (g.state.skinned) glUniformBlockBinding(p.name, glGetUniformBlockIndex(p.name, "Bones"), 1);
                p.factor = glGetUniformLocation(p.name, "factor");
                p.alphaRef = glGetUniformLocation(p.name, "alphaRef");
                programs[v] = p;
            }
            const uint32_t bits = g.state.blendFlags & 7;
            if (g.state.texture >= 0 && !samplers.count(bits))
            {
                // The sampler as the engine's texture stage sets it.
                const bool filtered = (bits & 4) && PCR_GetTextureFilterLevel() > 0;
                const bool mipLinear = !(bits & 4) || PCR_GetTextureFilterLevel() > 1;
                GLuint sampler = 0;
                glGenSamplers(1, &sampler);
                glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
                glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                                    filtered ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                             : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST));
                glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, (bits & 1) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
                glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, (bits & 2) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
                samplers[bits] = sampler;
            }
        }
        return true;
    }

    void Textures()
    {
        for (const Group& g : groups)
        {
            const int32_t slot = g.state.texture;
            if (slot < 0 || textures.count(slot)) continue;
            Texels t;
            // The engine's device holds the texels; they are read with its
            // context and uploaded with this one.
            SDL_GL_MakeCurrent(window, nullptr);
            t = ReadTexture(slot);
            g_PCRender.GetDevice()->ReleaseThread();
            SDL_GL_MakeCurrent(window, context);
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            // Compressed textures are unpacked once, by the GL: sampling
            // blocks costs the software rasteriser a decode per texel, and
            // the engine's device keeps its textures as 32-bit texels too.
            const GLenum compressed = t.format == GPU_FMT_DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                      : t.format == GPU_FMT_DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                      : t.format == GPU_FMT_DXT5 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                                                                 : 0;
            if (compressed && !epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc"))
                Fail("the GL reads no compressed textures");
            for (size_t level = 0; level < t.levels.size(); ++level)
            {
                const GLsizei w = GLsizei(std::max(1u, t.width >> level)), h = GLsizei(std::max(1u, t.height >> level));
                if (!compressed)
                {
                    glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                                 t.levels[level].data());
                    continue;
                }
                glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), compressed, w, h, 0, GLsizei(t.levels[level].size()),
                                       t.levels[level].data());
                std::vector<uint32_t> texels(size_t(w) * size_t(h));
                glGetTexImage(GL_TEXTURE_2D, GLint(level), GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
                glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t.levels.size()) - 1);
            textures[slot] = name;
        }
    }

    void Buffers()
    {
        glGenVertexArrays(3, sceneVao);
        for (int b = 0; b < 3; ++b)
        {
            glBindVertexArray(sceneVao[b]);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[b == 2 ? 3 : b]);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PlainVertex), nullptr);
            glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PlainVertex),
                                  reinterpret_cast<const void*>(12));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(PlainVertex), reinterpret_cast<const void*>(16));
            glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(PlainVertex), reinterpret_cast<const void*>(24));
            for (GLuint i = 0; i < 4; ++i) glEnableVertexAttribArray(i);
        }
        // The skinned vertices' bones and weights.
        glBindVertexArray(sceneVao[2]);
        glBindBuffer(GL_ARRAY_BUFFER, boneWeights);
        glVertexAttribIPointer(4, 4, GL_UNSIGNED_BYTE, sizeof(VertexBones), nullptr);
        glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(VertexBones), reinterpret_cast<const void*>(4));
        glEnableVertexAttribArray(4);
        glEnableVertexAttribArray(5);
        glGenBuffers(1, &transformBuffer);
        glBindBuffer(GL_UNIFORM_BUFFER, transformBuffer);
        glBufferData(GL_UNIFORM_BUFFER, 1024 * 16, nullptr, GL_STREAM_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, transformBuffer);
        glGenBuffers(1, &boneBuffer);
        glBindBuffer(GL_UNIFORM_BUFFER, boneBuffer);
        glBufferData(GL_UNIFORM_BUFFER, 3 * c_MaxBones * 16, nullptr, GL_STREAM_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 1, boneBuffer);
        const float quad[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
        glGenVertexArrays(1, &postVao);
        glBindVertexArray(postVao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glEnableVertexAttribArray(0);
        glGenBuffers(1, &waterBuffer);
        glGenVertexArrays(1, &waterVao);
        glBindVertexArray(waterVao);
        glBindBuffer(GL_ARRAY_BUFFER, waterBuffer);
        glBufferData(GL_ARRAY_BUFFER,
                     GLsizeiptr(std::max(frames[0].waterVertices.size(), frames[1].waterVertices.size()) *
                                sizeof(WaterVertex)),
                     nullptr, GL_STREAM_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WaterVertex), nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(WaterVertex), reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glGenTextures(1, &maskTex);
        glBindTexture(GL_TEXTURE_2D, maskTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c_Width, c_Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &maskFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, maskFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, maskTex, 0);
        for (int level = 0; level < 2; ++level)
        {
            glGenTextures(6, glowTex[level]);
            glGenFramebuffers(6, glowFbo[level]);
            for (int k = 0; k < 6; ++k)
            {
                const GLsizei size = 256 >> k;
                glBindTexture(GL_TEXTURE_2D, glowTex[level][k]);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                glBindFramebuffer(GL_FRAMEBUFFER, glowFbo[level][k]);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glowTex[level][k], 0);
            }
        }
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
    }

    /// A group's state, set only where it differs from the previous group's.
    void Apply(const DrawState& s, const DrawState* last)
    {
        const bool newProgram = !last || s.Variant() != last->Variant();
        const SceneProgram& program = programs[s.Variant()];
        if (newProgram) glUseProgram(program.name);
        if (s.texture >= 0 && (!last || s.texture != last->texture)) glBindTexture(GL_TEXTURE_2D, textures[s.texture]);
        if (s.texture >= 0 && (!last || last->texture < 0 || (s.blendFlags & 7) != (last->blendFlags & 7)))
            glBindSampler(0, samplers[s.blendFlags & 7]);
        if (newProgram || s.factor != last->factor)
        {
            const uint32_t f = s.factor;
            glUniform4f(program.factor, float((f >> 16) & 0xFF) / 255, float((f >> 8) & 0xFF) / 255,
                        float(f & 0xFF) / 255, float(f >> 24) / 255);
        }
        if (newProgram || s.alphaRef != last->alphaRef) glUniform1f(program.alphaRef, float(s.alphaRef) / 255);
        if (!last || s.blend != last->blend || s.src != last->src || s.dst != last->dst)
        {
            if (s.blend)
            {
                glEnable(GL_BLEND);
                glBlendFunc(BlendFactor(s.src), BlendFactor(s.dst));
            }
            else
                glDisable(GL_BLEND);
        }
        if (!last || s.zEnable != last->zEnable || s.zWrite != last->zWrite || s.zFunc != last->zFunc)
        {
            if (s.zEnable)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            glDepthFunc(DepthFunc(s.zFunc));
            glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
        }
        if (!last || s.cull != last->cull)
        {
            // The engine's rows run top first, the window's bottom first:
            // the turn of a triangle on screen is the other way round here.
            if (s.cull == GPU_CULL_NONE)
                glDisable(GL_CULL_FACE);
            else
            {
                glEnable(GL_CULL_FACE);
                glFrontFace(s.cull == GPU_CULL_CCW ? GL_CW : GL_CCW);
            }
        }
        if (!last || s.colourWrite != last->colourWrite)
            glColorMask(s.colourWrite & 1, (s.colourWrite >> 1) & 1, (s.colourWrite >> 2) & 1, (s.colourWrite >> 3) & 1);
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

    /// The frame so far into the 512 x 512 scene texture (rows top first),
    /// without filtering, as the engine's passes copy it.
    void CopyScene()
    {
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, postFbo[0]);
        glBlitFramebuffer(0, 0, c_Width, c_Height, 0, 512, 512, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }

    /// The water surfaces of a frame, as the engine's object pass draws them.
    void Water(const FrameData& f)
    {
        glBindBuffer(GL_ARRAY_BUFFER, waterBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(f.waterVertices.size() * sizeof(WaterVertex)),
                        f.waterVertices.data());
        CopyScene();
        // The mask: the surfaces' alpha, then the scene's colour.
        glBindFramebuffer(GL_FRAMEBUFFER, maskFbo);
        glViewport(0, 0, c_Width, c_Height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glUseProgram(water);
        glUniform1i(uWaterMask, 1);
        glBindVertexArray(waterVao);
        GLint first = 0;
        for (const WaterSurface& w : f.water)
        {
            glUniform4fv(uWaterC, 17, &w.constants[0][0]);
            glDrawArrays(GL_TRIANGLES, first, GLsizei(w.vertices.size()));
            first += GLint(w.vertices.size());
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        glUseProgram(quad);
        glBindTexture(GL_TEXTURE_2D, postTex[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindVertexArray(postVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Stretched into the first work texture, which the surfaces read.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, maskFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, postFbo[1]);
        glBlitFramebuffer(0, 0, c_Width, c_Height, 0, 0, 512, 512, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The surfaces over the scene.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glUseProgram(water);
        glUniform1i(uWaterMask, 0);
        glBindTexture(GL_TEXTURE_2D, postTex[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindVertexArray(waterVao);
        first = 0;
        for (const WaterSurface& w : f.water)
        {
            glUniform4fv(uWaterC, 17, &w.constants[0][0]);
            glDrawArrays(GL_TRIANGLES, first, GLsizei(w.vertices.size()));
            first += GLint(w.vertices.size());
        }
        glBindTexture(GL_TEXTURE_2D, postTex[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }

    /// One glow pass into a level: the program, its source, offset.
    void GlowPass(int program, GLuint target, GLsizei size, GLuint source, float du, float dv)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glViewport(0, 0, size, size);
        glUseProgram(glow[program]);
        glUniform2f(glowOffset[program], du, dv);
        glBindTexture(GL_TEXTURE_2D, source);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    void Glow()
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
        GlowPass(0, glowFbo[0][0], 256, postTex[0], 0, 0);
        glDisable(GL_BLEND);
        glUseProgram(glow[1]);
        glUniform1f(glowWeight, std::fabs(0.333984375f + 1.0f / 32.0f));
        for (int k = 1; k < 6; ++k)
        {
            const GLsizei size = 256 >> k;
            GlowPass(0, glowFbo[0][k], size, glowTex[0][k - 1], 0, 0);
            // Three taps across into level B, then three down back into A.
            glUseProgram(glow[1]);
            glUniform2f(glowStep, 1.0f / float(size), 0.0f);
            GlowPass(1, glowFbo[1][k], size, glowTex[0][k], 0, 0);
            glUniform2f(glowStep, 0.0f, 1.0f / float(size));
            GlowPass(1, glowFbo[0][k], size, glowTex[1][k], 0, 0);
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, c_Width, c_Height);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glUseProgram(glow[2]);
        for (int pair : {5, 3, 1})
        {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, glowTex[0][pair - 1]);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, glowTex[0][pair]);
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
        glDisable(GL_BLEND);
    }

    /// The post effects the video settings switch on: the scene copied once
    /// (512 x 512, rows top first), the glow, the soft focus.
    void PostEffects()
    {
        glDisable(GL_DEPTH_TEST);
        CopyScene();
        glBindVertexArray(postVao);
        Glow();
        SoftFocus();
    }

    void SoftFocus()
    {
        PostPass(0, postFbo[2], 256, 256, postTex[0], 1.0f);
        PostPass(1, postFbo[1], 128, 128, postTex[2], 0.5f);
        PostPass(1, postFbo[2], 256, 256, postTex[1], 0.25f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        PostPass(2, 0, c_Width, c_Height, postTex[2], 0.5f);
        glViewport(0, 0, c_Width, c_Height);
    }

    /// One frame; with pixels, its picture is read before it is shown
    /// (0xAARRGGBB words, row 0 at the top).
    void Frame(bool softFocus, std::vector<uint32_t>* pixels = nullptr, int set = 0)
    {
        const FrameData& f = frames[set];
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindBuffer(GL_UNIFORM_BUFFER, transformBuffer);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(f.transforms.size() * sizeof(float)), f.transforms.data());
        if (!f.streamed.empty())
        {
            glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(f.streamed.size() * sizeof(PlainVertex)), f.streamed.data());
        }
        if (!f.boneRows.empty())
        {
            glBindBuffer(GL_UNIFORM_BUFFER, boneBuffer);
            glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(f.boneRows.size() * sizeof(float)), f.boneRows.data());
        }
        if (skinnedStreamed)
        {
            glBindBuffer(GL_ARRAY_BUFFER, buffers[3]);
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(f.skinned.size() * sizeof(PlainVertex)), f.skinned.data());
        }
        const DrawState* last = nullptr;
        int vao = -1;
        for (const Group& g : groups)
        {
            Apply(g.state, last);
            last = &g.state;
            if (g.buffer != vao) glBindVertexArray(sceneVao[vao = g.buffer]);
            glDrawArrays(GL_TRIANGLES, g.first, g.count);
        }
        glBindSampler(0, 0);
        if (!f.water.empty()) Water(f);
        if (softFocus) PostEffects();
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
            for (auto& t : textures) glDeleteTextures(1, &t.second);
            glDeleteTextures(3, postTex);
            glDeleteFramebuffers(3, postFbo);
            for (int level = 0; level < 2; ++level)
            {
                glDeleteTextures(6, glowTex[level]);
                glDeleteFramebuffers(6, glowFbo[level]);
            }
            for (GLuint p : glow) glDeleteProgram(p);
            glDeleteBuffers(4, buffers);
            glDeleteBuffers(1, &boneWeights);
            glDeleteBuffers(1, &transformBuffer);
            glDeleteBuffers(1, &boneBuffer);
            glDeleteBuffers(1, &waterBuffer);
            glDeleteVertexArrays(1, &waterVao);
            glDeleteTextures(1, &maskTex);
            glDeleteFramebuffers(1, &maskFbo);
            for (GLuint p : {water, quad}) glDeleteProgram(p);
            glDeleteVertexArrays(3, sceneVao);
            glDeleteVertexArrays(1, &postVao);
            for (auto& p : programs) glDeleteProgram(p.second.name);
            for (auto& sm : samplers) glDeleteSamplers(1, &sm.second);
            for (GLuint p : {post[0], post[1], post[2]}) glDeleteProgram(p);
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        *this = PlainSide();
    }
};

// ---------------------------------------------------------------- comparison

/// How far two pictures are apart: the share of pixels whose three colour
/// channels are all within the tolerance, the largest channel difference,
/// and the pixels that are not background in the first.
struct Match
{
    double share = 0;
    int largest = 0;
    uint64_t drawn = 0;
};
/// Pixels left, top, right, bottom (inclusive); the whole picture by default.
struct Box
{
    int x0 = 0, y0 = 0, x1 = int(c_Width) - 1, y1 = int(c_Height) - 1;
};
Match ComparePictures(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance, Box box = {})
{
    Match m;
    if (a.size() != b.size() || a.empty()) return m;
    uint64_t close = 0, compared = 0;
    for (int y = std::max(box.y0, 0); y <= std::min(box.y1, int(c_Height) - 1); ++y)
        for (int x = std::max(box.x0, 0); x <= std::min(box.x1, int(c_Width) - 1); ++x)
        {
            const size_t i = size_t(y) * c_Width + size_t(x);
            int worst = 0;
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
            close += worst <= tolerance;
            ++compared;
            m.largest = std::max(m.largest, worst);
            m.drawn += (a[i] & 0xFFFFFFu) != 0;
        }
    m.share = compared ? double(close) / double(compared) : 0.0;
    return m;
}

void WritePicture(const std::string& path, const std::vector<uint32_t>& pixels)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6 %u %u 255\n", c_Width, c_Height);
    for (uint32_t p : pixels)
    {
        const uint8_t rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

constexpr int c_Tolerance = 3;
constexpr double c_MinShare = 0.99;
/// Within the figure's box: one bone of three a point taken alone leaves
/// about 96 % of its pixels alike; the sides drawn alike, 99.1 % (a face of
/// the mirrored urn behind the hero, seen exactly edge-on along the middle
/// column of the screen, is a line of pixels on the engine's side only).
constexpr double c_MinFigureShare = 0.985;

/// The game, still, and the plain side made from its frame.
struct Scene
{
    Game game;
    PlainSide plain;
    size_t current = 99;  ///< the side whose context is current
    /// The engine's pictures of the frames the draws were taken from: with
    /// the post effects, without them.
    std::vector<uint32_t> enginePictures[2];
    /// Where the skinned figures in view lie in those pictures; none when
    /// no skinned figure is in view.
    bool skinned = false;
    Box figure{int(c_Width), int(c_Height), -1, -1};

    void Start(const char* program)
    {
        game.Start(program);
        // The display pass moves some things by itself (objects eased
        // towards their places, scrolling textures), and the game moves
        // others: the draws whose vertices differ over a game frame or from
        // one display frame to the next are those of moving objects. The
        // plain side is made of the last frame with the post effects; each
        // side's pictures are of the frames the draws were taken from.
        game.PostEffects(true);
        const std::vector<Draw> first = CaptureFrame(game);
        ENG_OneFrame();
        std::vector<Draw> draws = CaptureFrame(game);
        if (draws.empty()) Fail("the engine drew nothing");
        std::vector<WaterSurface> water = CaptureWater(draws[0].projection);
        enginePictures[0] = ReadEngineFrame();
        game.PostEffects(false);
        const std::vector<Draw> last = CaptureFrame(game);
        std::vector<WaterSurface> lastWater = CaptureWater(draws[0].projection);
        enginePictures[1] = ReadEngineFrame();
        const auto same = [](const std::vector<Draw>& a, const std::vector<Draw>& b, size_t i) {
            return a.size() == b.size() && a[i].vertices.size() == b[i].vertices.size() &&
                   std::memcmp(a[i].vertices.data(), b[i].vertices.data(), b[i].vertices.size() * sizeof(PlainVertex)) == 0;
        };
        // Each skinned figure's pixels (what its skinned points span) over
        // both pictured frames. The hero and soldier S must lie whole in the
        // game camera's view; the figures that do are the box compared on its
        // own (a figure drawn out of view, as S's template under the floor,
        // is not).
        const std::vector<Draw>* pictured[2] = {&draws, &last};
        std::map<const OBJ_tdst_GameObject*, Box> figures;
        for (const std::vector<Draw>* frame : pictured)
            for (const Draw& d : *frame)
            {
                if (!d.state.skinned) continue;
                Box& b = figures.emplace(d.figure, Box{int(c_Width), int(c_Height), -1, -1}).first->second;
                b.x0 = std::min(b.x0, int(std::floor(d.screenBox[0])));
                b.y0 = std::min(b.y0, int(std::floor(d.screenBox[1])));
                b.x1 = std::max(b.x1, int(std::ceil(d.screenBox[2])));
                b.y1 = std::max(b.y1, int(std::ceil(d.screenBox[3])));
            }
        size_t inView = 0;
        for (const auto& [object, b] : figures)
        {
            if (b.x0 < 0 || b.y0 < 0 || b.x1 >= int(c_Width) || b.y1 >= int(c_Height)) continue;
            ++inView;
            skinned = true;
            figure.x0 = std::min(figure.x0, b.x0 - 1);
            figure.y0 = std::min(figure.y0, b.y0 - 1);
            figure.x1 = std::max(figure.x1, b.x1 + 1);
            figure.y1 = std::max(figure.y1, b.y1 + 1);
        }
        if (inView < 2) Fail("soldier S is not in view beside the hero in the measured frame");
        std::vector<bool> dynamic(draws.size());
        for (size_t i = 0; i < draws.size(); ++i) dynamic[i] = !same(first, draws, i) || !same(last, draws, i);
        g_PCRender.GetDevice()->ReleaseThread();
        if (!plain.Init(std::move(draws), last, dynamic, std::move(water), std::move(lastWater)))
            Fail("no GL 3.3 context for the plain side");
        std::printf("one engine frame: %zu draws, %zu vertices (%zu of moving objects, streamed every frame; %zu "
                    "skinned by %zu bones%s, %zu figures, %zu in view), %zu textures, %zu water vertices; plain GL "
                    "draws them in %zu state groups\n",
                    plain.draws, plain.staticVertices + plain.frames[0].streamed.size() + plain.skinnedVertices,
                    plain.frames[0].streamed.size(), plain.skinnedVertices, plain.frames[0].boneRows.size() / 12,
                    plain.skinnedStreamed ? ", streamed every frame" : "", figures.size(), inView,
                    plain.textures.size(),
                    plain.frames[0].waterVertices.size(), plain.groups.size());
        SDL_GL_MakeCurrent(plain.window, nullptr);
    }

    static bool IsPlain(size_t side) { return side % 2 == 1; }
    /// Sides: 0 engine with post effects, 1 plain GL with them, 2 engine
    /// without, 3 plain GL without.
    void MakeCurrent(size_t side)
    {
        if (current != 99 && IsPlain(current) == IsPlain(side)) return;
        if (current != 99 && IsPlain(current))
            SDL_GL_MakeCurrent(plain.window, nullptr);
        else if (current != 99)
            g_PCRender.GetDevice()->ReleaseThread();
        if (IsPlain(side)) SDL_GL_MakeCurrent(plain.window, plain.context);
        current = side;
    }
    void Frame(size_t side, std::vector<uint32_t>* pixels = nullptr)
    {
        MakeCurrent(side);
        const bool post = side < 2;
        if (IsPlain(side))
        {
            // A picture without the post effects is of the next frame, as
            // the engine's is.
            plain.Frame(post, pixels, pixels && !post ? 1 : 0);
            return;
        }
        game.PostEffects(post);
        game.Frame();
        if (pixels) *pixels = ReadEngineFrame();
    }
};

Scene& TheScene()
{
    static Scene s;
    return s;
}

bool Compare(int rounds)
{
    Scene& s = TheScene();
    std::vector<uint32_t> pictures[4] = {s.enginePictures[0], {}, s.enginePictures[1], {}};
    const bench::Rounds r = bench::Alternate(
        4, rounds,
        [&](size_t side) {
            // The plain side's first untimed frames are its pictures.
            s.Frame(side, pictures[side].empty() ? &pictures[side] : nullptr);
        },
        [&](size_t side) {
            for (int i = 0; i < c_FramesPerBlock; ++i) s.Frame(side);
        });
    const Match full = ComparePictures(pictures[0], pictures[1], c_Tolerance);
    const Match sceneOnly = ComparePictures(pictures[2], pictures[3], c_Tolerance);
    // The skinned figure is a small part of the frame: its pixels are
    // compared on their own too.
    const Match figure[2] = {ComparePictures(pictures[0], pictures[1], c_Tolerance, s.figure),
                             ComparePictures(pictures[2], pictures[3], c_Tolerance, s.figure)};
    const bool figureSame = !s.skinned || (figure[0].share >= c_MinFigureShare && figure[1].share >= c_MinFigureShare);
    const bool same = full.share >= c_MinShare && sceneOnly.share >= c_MinShare && full.drawn > c_Width * c_Height / 4 &&
                      sceneOnly.drawn > c_Width * c_Height / 4 && figureSame;
    std::printf("pictures compared (within %d per channel): with the post effects %.2f %% of pixels (largest "
                "difference %d, %llu not background), without them %.2f %% (largest %d, %llu not background)",
                c_Tolerance, 100.0 * full.share, full.largest, (unsigned long long)full.drawn, 100.0 * sceneOnly.share,
                sceneOnly.largest, (unsigned long long)sceneOnly.drawn);
    std::printf("; at least %.1f %% wanted", 100.0 * c_MinShare);
    if (s.skinned)
        std::printf("; the skinned figure's %d x %d pixels %.2f %% and %.2f %%, at least %.1f %% wanted",
                    s.figure.x1 - s.figure.x0 + 1, s.figure.y1 - s.figure.y0 + 1, 100.0 * figure[0].share,
                    100.0 * figure[1].share, 100.0 * c_MinFigureShare);
    std::printf(": %s\n", same ? "same" : "DIFFERENT");
    if (const char* dump = std::getenv("KOO_BENCH_DISPLAY_PICTURES"))
        for (int k = 0; k < 4; ++k) WritePicture(std::string(dump) + "/side" + std::to_string(k) + ".ppm", pictures[k]);
    const auto ms = [&](size_t side) { return r.MedianWall(side) / c_FramesPerBlock * 1e3; };
    const auto cpuMs = [&](size_t side) { return r.MedianCpu(side) / c_FramesPerBlock * 1e3; };
    std::printf("640 x 480 frames in blocks of %d, post effects on: engine %.2f ms (CPU %.2f), plain GL %.2f ms "
                "(CPU %.2f); off: engine %.2f ms (CPU %.2f), plain GL %.2f ms (CPU %.2f)\n",
                c_FramesPerBlock, ms(0), cpuMs(0), ms(1), cpuMs(1), ms(2), cpuMs(2), ms(3), cpuMs(3));
    if (!same)
    {
        std::printf("ratio engine / plain GL frame rate: not measured (the pictures differ)\n");
        return false;
    }
    bench::PrintRatio("engine / plain GL frame rate", r.Ratios(0, 1), 0.7);
    bench::PrintRatio("engine / plain GL frame rate, post effects off", r.Ratios(2, 3), 0.8);
    return true;
}

/// Argument: the post effects on (1) or off (0).
void BM_EngineFrame(benchmark::State& state)
{
    Scene& s = TheScene();
    const size_t side = state.range(0) ? 0 : 2;
    s.Frame(side);
    for (auto _ : state) s.Frame(side);
}
BENCHMARK(BM_EngineFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_PlainFrame(benchmark::State& state)
{
    Scene& s = TheScene();
    const size_t side = state.range(0) ? 1 : 3;
    s.Frame(side);
    for (auto _ : state) s.Frame(side);
}
BENCHMARK(BM_PlainFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 9);
    Scene& s = TheScene();
    s.Start(argv[0]);
    benchmark::RunSpecifiedBenchmarks();
    const bool ok = Compare(rounds);
    benchmark::Shutdown();
    s.game.Remove();
    std::fflush(stdout);
    // The game's own shutdown is not measured, and its exit with a second GL
    // context alive is not what it was made for: the process ends here.
    std::_Exit(ok ? 0 : 1);
}
