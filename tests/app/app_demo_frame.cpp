// The demo world drawn by the real game at 640 x 480 (headless, software GL),
// seen from the game camera following the hero: the last frame of a short
// run is saved by KOO_SCREENSHOT=1 and checked at probes (the hero's figure,
// the lit box, the text's glyphs) placed through the camera line the demo
// script logs, and against a reviewed golden frame. With the post effects
// off, the box's pixels are checked against its texels times its vertex
// light, computed here from the demo content as the engine loads it, and the
// text's words against the demo font's own rasterisation.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIeval.h"
#include "contentkit/FontRasteriser.h"
#include "demo/DemoCamera.h"
#include "demo/DemoHero.h"
#include "demo/DemoText.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "gfx/LIGHTlight.h"
#include "gfx/MATmaterial.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "modifier/MDFmodifier.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCChunk.h"
#include "pc/PCProfile.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "app/support/DemoGame.h"
#include "support/TestSupport.h"
#include "support/WorldTestSupport.h"

namespace
{

namespace fs = std::filesystem;
using apptest::CameraLine;
using apptest::Channel;
using apptest::Image;
using apptest::Near;
using apptest::ReadBmp;

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kDemoList = 0x00D00001u;
/// The demo room's box: the object after the floor and the four walls, a
/// cube of 1 m at (1, 2, 0.5).
constexpr uint32_t kDemoBox = 0x00D00016u;

/// The pixel of a point as the logged camera draws it.
std::pair<uint32_t, uint32_t> Pixel(const CameraLine& camera, apptest::Vec3 p)
{
    const auto [x, y] = apptest::Projected(camera, p, kWidth, kHeight);
    return {uint32_t(std::lround(x)), uint32_t(std::lround(y))};
}
/// A pixel of the box's front face (its middle) and one of the hero's figure
/// (his chest, 1.2 m above his feet: his middle lies between his legs).
std::pair<uint32_t, uint32_t> BoxProbe(const CameraLine& camera)
{
    return Pixel(camera, {1.0f, 1.5f, 0.5f});
}
std::pair<uint32_t, uint32_t> HeroProbe(const CameraLine& camera)
{
    return Pixel(camera, {demo::kHeroStart[0], demo::kHeroStart[1], demo::kHeroStart[2] + 1.2f});
}

class DemoFrame : public testing::Test
{
protected:
    /// The demo data, built into the test's folder.
    void BuildDemo() { m_Game.Build(); }

    /// Runs the game on the demo data for 30 frames and reads its last frame
    /// and the camera it was drawn from.
    void RunGame(Image* frame, CameraLine* camera)
    {
        // A second of game time whatever the machine's speed: the start flash has ended.
        const kootest::ChildResult run = m_Game.Run(30, 33333, {{"KOO_SCREENSHOT", "1"}});
        ASSERT_EQ(0, run.exitCode) << run.output;
        ReadFrame(m_Dir / "Screenshot0000.BMP", kootest::ReadFile(m_Dir / "KOO.LOG"), frame, camera);
    }

    /// Reads the frame a run of 30 frames ended on and the camera it was
    /// drawn from: the last camera line of that run's log, logged on the
    /// last pass, the hero standing where the demo puts him.
    static void ReadFrame(const std::string& shot, const std::string& log, Image* frame, CameraLine* camera)
    {
        ASSERT_TRUE(ReadBmp(kootest::ReadFile(shot), frame)) << shot;
        ASSERT_EQ(frame->width, kWidth);
        ASSERT_EQ(frame->height, kHeight);
        const std::vector<CameraLine> lines = apptest::ReadCameraLines(log);
        ASSERT_GE(lines.size(), 2u) << log;
        *camera = lines.back();
        // The camera stands still: the frame shows what the line says.
        const CameraLine& before = lines[lines.size() - 2];
        for (float d : {camera->camera.x - before.camera.x, camera->camera.y - before.camera.y,
                        camera->camera.z - before.camera.z, camera->sight.x - before.sight.x,
                        camera->sight.y - before.sight.y, camera->sight.z - before.sight.z})
            ASSERT_NEAR(d, 0.0f, 1e-4f) << log;
        ASSERT_NEAR(camera->focale, 1.5707963f, 1e-4f) << "90 degrees across";
    }

    apptest::DemoGame m_Game;
    const kootest::TempDir& m_Dir = m_Game.Dir();
};

// The frame a run of 30 frames ends on: the demo tests' shared short run
// saves it (Screenshot0001.BMP) and logs that before its later lines.
TEST_F(DemoFrame, TheDemoWorldAt640x480MatchesItsGolden)
{
    const apptest::SharedRun& run = apptest::ShortDemoRun();
    ASSERT_EQ(0, run.result.exitCode) << run.result.output;
    static_assert(apptest::kShortRunFrames[1] == 30 && apptest::kShortRunFrameUs == 33333);
    const std::string log = apptest::LogOfFirstFrames(run.log, 30, apptest::kShortRunFrames[2]);
    ASSERT_FALSE(log.empty()) << "the 30th frame is not saved\n" << run.log;
    const std::string shot = run.game.ScreenshotPath(1);
    Image frame;
    CameraLine camera;
    ASSERT_NO_FATAL_FAILURE(ReadFrame(shot, log, &frame, &camera));

    // The hero in the middle of the frame: his figure's colour where the
    // camera draws his middle.
    const auto [heroX, heroY] = HeroProbe(camera);
    EXPECT_GT(heroX, kWidth / 3);
    EXPECT_LT(heroX, 2 * kWidth / 3);
    EXPECT_TRUE(apptest::FigureColoured(frame.At(heroX, heroY))) << std::hex << frame.At(heroX, heroY);
    // The text's glyphs: white strokes in the top row of the screen.
    uint32_t bright = 0;
    for (uint32_t y = 28; y < 46; ++y)
        for (uint32_t x = 40; x < 600; ++x) bright += Channel(frame.At(x, y), 0) > 150 && Channel(frame.At(x, y), 16) > 150;
    EXPECT_GT(bright, 200u);
    // The lit box: grey tile texels times the lamps' warm light (red 0xFF,
    // green 0xC0, blue 0x80): not black, red above green above blue.
    const auto [boxX, boxY] = BoxProbe(camera);
    ASSERT_LT(boxX, kWidth);
    ASSERT_LT(boxY, kHeight);
    const uint32_t box = frame.At(boxX, boxY);
    EXPECT_GT(Channel(box, 16), 20) << std::hex << box;
    EXPECT_GT(Channel(box, 16), Channel(box, 8)) << std::hex << box;
    EXPECT_GT(Channel(box, 8), Channel(box, 0)) << std::hex << box;

    const std::string goldenPath = std::string(KOO_TEST_SOURCE_DIR) + "/golden/demo_frame.bmp";
    if (std::getenv("KOO_UPDATE_GOLDEN")) fs::copy_file(shot, goldenPath, fs::copy_options::overwrite_existing);
    Image golden;
    ASSERT_TRUE(ReadBmp(kootest::ReadFile(goldenPath), &golden));
    ASSERT_EQ(golden.px.size(), frame.px.size());
    size_t close = 0;
    for (size_t i = 0; i < frame.px.size(); i++) close += Near(frame.px[i], golden.px[i], 3);
    EXPECT_GE(close * 1000, frame.px.size() * 995) << close << " of " << frame.px.size();
    for (auto [x, y] : {HeroProbe(camera), BoxProbe(camera)})
        EXPECT_TRUE(Near(frame.At(x, y), golden.At(x, y), 3)) << x << " " << y;
}

// The box's pixels against its texels times its light.

/// Rewrites the default profile of the demo data in root with the soft focus
/// (video switch 1) and the colour diffusion (switch 2) off, the rest as it
/// was: those overlays mix a blurred copy into every pixel. Effect level 3
/// keeps the switches as the profile holds them (levels 0 to 2 are presets).
bool SwitchPostEffectsOff(const fs::path& root)
{
    const std::string profile = root / "Profiles" / "DefaultProfile.DAT";
    GameSettingsMgr settings;
    settings.LoadHardwareINI((root / "Hardware.INI").c_str());
    PC_gpst_GameSettingsMgr = &settings;
    bool ok = PCHD_LoadProfileFile(profile.c_str(), PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO);
    PCChunkWriter writer;
    settings.SaveVideoData(&writer, false);
    std::string chunk(reinterpret_cast<const char*>(writer.GetData()), writer.GetLength());
    // Words after the u16 version: width, height, depth, full screen, gamma,
    // the four options, the eleven switches.
    auto put = [&](size_t word, uint32_t v) {
        for (size_t i = 0; i < 4 && 2 + 4 * word + i < chunk.size(); ++i) chunk[2 + 4 * word + i] = char(v >> (8 * i));
    };
    put(5 + 1, 3);  // option 1: the effect level
    put(9 + 1, 0);  // switch 1: the soft focus
    put(9 + 2, 0);  // switch 2: the colour diffusion
    PCChunkReader reader;
    reader.SetData(chunk.data(), chunk.size());
    settings.LoadVideoData(&reader);
    ok = ok && PCHD_SaveProfileFile(profile.c_str(), u"Default", PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO);
    PC_gpst_GameSettingsMgr = nullptr;
    return ok && !settings.GetVideoSettings().aul_Switches[1] && !settings.GetVideoSettings().aul_Switches[2];
}

/// The graphics library's tables: set up before the demo's worlds open and
/// closed after they close.
struct GraphicsTables
{
    GraphicsTables()
    {
        MATH_Init();
        GFX_Init();
        MDF_InitDescriptors();
        AI_BuildIdToRow();  // the ribbon mover's AI nodes are checked at its load
    }
    ~GraphicsTables() { GFX_Close(); }
    GraphicsTables(const GraphicsTables&) = delete;
    GraphicsTables& operator=(const GraphicsTables&) = delete;
};

/// The demo world loaded in this process from the container the demo
/// builder wrote, through the engine's own readers.
class LoadedDemo
{
public:
    explicit LoadedDemo(const fs::path& root) : m_Worlds(kootest::ReadFile(root / "Kaelor.BF"), false)
    {
        m_World = WOR_LoadWorldList(0, kDemoList, 0);
    }

    WOR_tdst_World* World() const { return m_World; }
    /// The loaded object of a content key, or null (a key the container
    /// lacks comes back from the position look-up unchanged).
    static OBJ_tdst_GameObject* Object(uint32_t key)
    {
        const uint32_t pos = BIG_FindPositionOfKey(key);
        void* p = pos == key ? nullptr : LOA_FindAddressOfPos(pos);
        return p == LOA_pv_NotFound ? nullptr : static_cast<OBJ_tdst_GameObject*>(p);
    }

private:
    GraphicsTables m_Tables;  // first in, last out
    worldtest::OpenWorlds m_Worlds;
    WOR_tdst_World* m_World = nullptr;
};

using Vec = MATH_tdst_Vector;

Vec operator+(const Vec& a, const Vec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(const Vec& a, const Vec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(const Vec& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Unit(const Vec& v)
{
    return v * (1.0f / std::sqrt(Dot(v, v)));
}

OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !o->pst_Base || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu)) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

/// A drawn geometry with its points in world space and a sphere around them.
struct Shape
{
    OBJ_tdst_GameObject* object;
    GEO_tdst_Geometry* geometry;
    std::vector<Vec> points;
    Vec centre;
    float radius;
};

/// Every object of the world that shows a geometry.
std::vector<Shape> Shapes(WOR_tdst_World* world)
{
    std::vector<Shape> out;
    const ARR_tdst_PtrValueTable& all = world->st_AllWorldObjects;
    for (const ARR_tdst_PtrValueEntry* e = all.p_Base; e && e < all.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        const OBJ_tdst_Visual* v = VisualOf(o);
        if (!v || !v->pst_GO || GFX_ul_Type(v->pst_GO) != GFX_C_Type_Geometry) continue;
        auto* g = reinterpret_cast<GEO_tdst_Geometry*>(v->pst_GO);
        Shape s{o, g, {}, {0, 0, 0}, 0.0f};
        for (int32_t i = 0; i < g->l_NbPoints; ++i)
        {
            Vec p;
            MATH_TransformPoint(&p, OBJ_pst_GetAbsoluteMatrix(o), &g->dst_Point[i]);
            s.points.push_back(p);
            s.centre = s.centre + p * (1.0f / float(g->l_NbPoints));
        }
        for (const Vec& p : s.points) s.radius = std::max(s.radius, std::sqrt(Dot(p - s.centre, p - s.centre)));
        if (!s.points.empty()) out.push_back(std::move(s));
    }
    return out;
}

/// Where a ray first meets a shape: the triangle, its plane's unit normal,
/// the distance along the ray and the weights of the triangle's corners.
struct Hit
{
    const Shape* shape = nullptr;
    const GEO_tdst_Triangle* triangle = nullptr;
    Vec normal{};
    float distance = 0.0f;
    float weights[3] = {};
};

/// The nearest triangle of the shapes along the ray from eye along dir.
Hit Nearest(const std::vector<Shape>& shapes, const Vec& eye, const Vec& dir)
{
    Hit best;
    for (const Shape& s : shapes)
    {
        const Vec towards = s.centre - eye;
        const float along = Dot(towards, dir) / Dot(dir, dir);
        const Vec miss = towards - dir * along;
        if (Dot(miss, miss) > s.radius * s.radius) continue;
        for (int32_t e = 0; e < s.geometry->l_NbElements; ++e)
        {
            const GEO_tdst_Element& el = s.geometry->dst_Element[e];
            for (int32_t t = 0; t < el.l_NbTriangles; ++t)
            {
                const GEO_tdst_Triangle& tri = el.dst_Triangle[t];
                const Vec& a = s.points[tri.auw_Index[0]];
                const Vec e1 = s.points[tri.auw_Index[1]] - a, e2 = s.points[tri.auw_Index[2]] - a;
                const Vec p = Cross(dir, e2);
                const float det = Dot(e1, p);
                if (std::fabs(det) < 1e-9f) continue;
                const Vec q = eye - a;
                const float u = Dot(q, p) / det, v = Dot(dir, Cross(q, e1)) / det;
                const float d = Dot(e2, Cross(q, e1)) / det;
                if (u < 0.0f || v < 0.0f || u + v > 1.0f || d <= 0.0f || (best.shape && d >= best.distance)) continue;
                best = {&s, &tri, Unit(Cross(e1, e2)), d, {1.0f - u - v, u, v}};
            }
        }
    }
    return best;
}

/// The game camera's view from its logged line: the sight forward, its
/// horizontal right as right, up square to both; 90 degrees across at 4:3,
/// and the device puts the pixel centres at whole coordinates of the
/// viewport.
struct View
{
    Vec eye, right, up, forward;

    explicit View(const CameraLine& c)
        : eye{c.camera.x, c.camera.y, c.camera.z},
          right(Unit({c.sight.y, -c.sight.x, 0.0f})),
          up(Unit(Cross(right, Unit({c.sight.x, c.sight.y, c.sight.z})))),
          forward(Unit({c.sight.x, c.sight.y, c.sight.z}))
    {
    }
    /// The direction of the ray through the centre of pixel (x, y).
    Vec Ray(float x, float y) const
    {
        const float across = 2.0f * x / float(kWidth) - 1.0f, down = 2.0f * y / float(kHeight) - 1.0f;
        return forward + right * across - up * (down * float(kHeight) / float(kWidth));
    }
    /// The pixel a point is drawn at (x, y, unrounded).
    std::pair<float, float> Pixel(const Vec& p) const
    {
        const Vec d = p - eye;
        const float depth = Dot(d, forward);
        return {(Dot(d, right) / depth + 1.0f) * float(kWidth) / 2.0f,
                (1.0f - Dot(d, up) / depth * float(kWidth) / float(kHeight)) * float(kHeight) / 2.0f};
    }
};

/// A DXT1 texture as its file holds it: blocks of 4 x 4 texels, each two
/// 5:6:5 colours and sixteen 2-bit choices.
struct Dxt1Texture
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> blocks;

    /// The texel at (x, y) as 0x00RRGGBB.
    uint32_t Texel(uint32_t x, uint32_t y) const
    {
        const uint8_t* b = &blocks[(size_t(y / 4) * (width / 4) + x / 4) * 8];
        const uint32_t c0 = b[0] | b[1] << 8, c1 = b[2] | b[3] << 8;
        const uint32_t choices = b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
        const uint32_t choice = (choices >> (2 * ((y % 4) * 4 + x % 4))) & 3;
        auto expand = [](uint32_t c) {
            const uint32_t red = c >> 11, green = (c >> 5) & 63, blue = c & 31;
            return std::array<int, 3>{int(red << 3 | red >> 2), int(green << 2 | green >> 4), int(blue << 3 | blue >> 2)};
        };
        const std::array<int, 3> e0 = expand(c0), e1 = expand(c1);
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k)
        {
            // c0 > c1: two more colours at a third and two thirds between;
            // otherwise the midpoint and black.
            int v = choice == 0 ? e0[k] : choice == 1 ? e1[k] : 0;
            if (choice == 2) v = c0 > c1 ? (2 * e0[k] + e1[k]) / 3 : (e0[k] + e1[k]) / 2;
            if (choice == 3 && c0 > c1) v = (e0[k] + 2 * e1[k]) / 3;
            out |= uint32_t(v) << (16 - 8 * k);
        }
        return out;
    }
    /// True when every texel within two of (x, y) equals it: neither the
    /// filtering nor a fraction of a pixel changes what is drawn there.
    bool Uniform(uint32_t x, uint32_t y) const
    {
        for (uint32_t v = y < 2 ? 0 : y - 2; v <= std::min(y + 2, height - 1); ++v)
            for (uint32_t u = x < 2 ? 0 : x - 2; u <= std::min(x + 2, width - 1); ++u)
                if (Texel(u, v) != Texel(x, y)) return false;
        return true;
    }
};

/// The DXT1 texture of the first layer of a sub-material, read from its file.
bool ReadLayerTexture(GFX_tdst_Object* material, int32_t id, Dxt1Texture* out)
{
    if (material && GFX_ul_Type(material) == GFX_C_Type_MultiMaterial)
    {
        auto* multi = reinterpret_cast<MAT_tdst_MultiMaterial*>(material);
        material = id >= 0 && id < multi->l_NumberOfSubMaterials ? multi->dpst_SubMaterial[id] : nullptr;
    }
    if (!material || GFX_ul_Type(material) != GFX_C_Type_Material) return false;
    const MAT_tdst_Layer* layer = reinterpret_cast<MAT_tdst_LayeredMaterial*>(material)->pst_FirstLayer;
    if (!layer || layer->w_TextureId < 0 || layer->w_TextureId >= TEX_gst_GlobalTexList.l_NumberOfTextures) return false;
    TEX_tdst_FileDesc d{};
    d.uw_Request = TEX_Cuw_ReqHeader | TEX_Cuw_ReqPixels;
    const bool read = TEX_File_Read(TEX_gst_GlobalTexList.dst_Texture[layer->w_TextureId].ul_Key, &d) &&
                      d.uc_Format == TEX_FMT_DXT1 && d.puc_Pixels &&
                      d.ul_PixelBytes >= uint32_t(d.uw_Width / 4) * (d.uw_Height / 4) * 8;
    if (read)
    {
        out->width = d.uw_Width;
        out->height = d.uw_Height;
        out->blocks.assign(d.puc_Pixels, d.puc_Pixels + size_t(d.uw_Width / 4) * (d.uw_Height / 4) * 8);
    }
    TEX_File_FreeDesc(&d);
    return read;
}

/// A colour as red, green and blue, 0 to 255.
using Rgb = std::array<int, 3>;

/// The engine's saturated colour sum: by halves, so each term loses its
/// lowest bit.
int AddSat(int a, int b)
{
    const int half = a / 2 + b / 2;
    return half > 127 ? 255 : 2 * half;
}

/// An omni lamp in the lit object's space.
struct Lamp
{
    Vec position;
    uint32_t colour;  ///< 0x00BBGGRR
    float nearValue, farValue;
};

/// The vertex light of a point (object space, unit normal n) as the engine's
/// lighting computes it: each lamp's colour times the distance factor (full
/// within near, falling linearly to 0 at far, both scaled by the object's
/// mean axis scale) times the cosine between the normal and the direction to
/// the lamp, each channel truncated, the terms summed with saturation; then
/// the ambient colour of the object's zone added the same way (black: the
/// room has no zone with an ambient light).
Rgb VertexLight(const Vec& p, const Vec& n, const std::vector<Lamp>& lamps, float meanScale)
{
    Rgb sum = {0, 0, 0};
    for (const Lamp& lamp : lamps)
    {
        const Vec l = p - lamp.position;
        const float d = std::sqrt(Dot(l, l)), nearD = lamp.nearValue * meanScale, farD = lamp.farValue * meanScale;
        if (d > farD || d <= 0.0f) continue;
        const float f = (d <= nearD ? 1.0f : (farD - d) / (farD - nearD)) * std::max(0.0f, -Dot(n, l) / d);
        if (f <= 0.0f) continue;
        for (int k = 0; k < 3; ++k) sum[k] = AddSat(sum[k], int(float((lamp.colour >> (8 * k)) & 0xFF) * f));
    }
    for (int& c : sum) c = AddSat(c, 0);
    return sum;
}

/// The omni lamps of the world's light list in the space of the object at
/// om. The list's other lights may only be fog zones' lights, which light no
/// point; with no more than three lights in all, every one is among the
/// strongest three an object is lit by.
void ListedLamps(WOR_tdst_World* world, const MATH_tdst_Matrix* om, std::vector<Lamp>* out)
{
    uint32_t listed = 0;
    const ARR_tdst_PtrValueTable& lights = world->st_LightTable;
    for (const ARR_tdst_PtrValueEntry* e = lights.p_Base; e && e < lights.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        const LIGHT_tdst_Light* l = LIGHT_pst_OfObject(o);
        if (!l || !(l->ul_Flags & LIGHT_Cul_InList)) continue;
        ++listed;
        if ((l->ul_Flags & LIGHT_Cul_KindMask) == LIGHT_Cul_FogZone) continue;
        const uint32_t modelled = LIGHT_Cul_KindMask | LIGHT_Cul_NoNormal | LIGHT_Cul_Negative | LIGHT_Cul_DistanceLit;
        ASSERT_EQ(l->ul_Flags & modelled, LIGHT_Cul_Omni) << "a light other than a plain omni lamp";
        Lamp lamp{{}, l->ul_Colour, l->f_Near, l->f_Far};
        MATH_InverseTransformPoint(&lamp.position, om, &OBJ_pst_GetAbsoluteMatrix(o)->T);
        out->push_back(lamp);
    }
    ASSERT_LE(listed, 3u);
    ASSERT_FALSE(out->empty());
}

/// What the pixel showing a hit on a textured, lit geometry holds: the texel
/// at the hit's UVs times the light interpolated between the corners' lit
/// colours, times 2 (the texture stage). Nothing where the texels around
/// differ.
std::optional<uint32_t> TexelTimesLight(const Hit& hit, const std::vector<Rgb>& lit, const Dxt1Texture& texture)
{
    const GEO_tdst_Geometry* g = hit.shape->geometry;
    float u = 0.0f, v = 0.0f, light[3] = {};
    for (int k = 0; k < 3; ++k)
    {
        const GEO_tdst_UV& uv = g->dst_UV[hit.triangle->auw_UV[k]];
        u += hit.weights[k] * uv.fU;
        v += hit.weights[k] * uv.fV;
        for (int c = 0; c < 3; ++c) light[c] += hit.weights[k] * float(lit[hit.triangle->auw_Index[k]][c]);
    }
    const uint32_t tx = std::min(uint32_t(std::max(0.0f, u * float(texture.width))), texture.width - 1);
    const uint32_t ty = std::min(uint32_t(std::max(0.0f, v * float(texture.height))), texture.height - 1);
    if (!texture.Uniform(tx, ty)) return std::nullopt;
    const uint32_t texel = texture.Texel(tx, ty);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
    {
        const float value = 2.0f * float(Channel(texel, 16 - 8 * c)) * light[c] / 255.0f;
        out |= uint32_t(std::min(255.0f, std::round(value))) << (16 - 8 * c);
    }
    return out;
}

/// The box shows its texels times its vertex light (the demo built in folder,
/// frame drawn with the post effects off from the camera).
void CheckBoxTexelsTimesVertexLight(const std::string& folder, const Image& frame, const CameraLine& camera)
{
    LoadedDemo demo(folder);
    ASSERT_NE(demo.World(), nullptr);
    OBJ_tdst_GameObject* const boxObject = LoadedDemo::Object(kDemoBox);
    ASSERT_NE(boxObject, nullptr);
    const std::vector<Shape> shapes = Shapes(demo.World());
    const auto box = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.object == boxObject; });
    ASSERT_NE(box, shapes.end());
    const GEO_tdst_Geometry* g = box->geometry;
    // Lit by the lamps alone: normals, no colours of its own, one element.
    ASSERT_NE(g->dst_PointNormal, nullptr);
    ASSERT_EQ(g->dul_PointColors, nullptr);
    ASSERT_EQ(g->l_NbElements, 1);
    Dxt1Texture texture;
    ASSERT_TRUE(ReadLayerTexture(VisualOf(boxObject)->pst_Material, g->dst_Element[0].l_MaterialId, &texture));
    const MATH_tdst_Matrix* om = OBJ_pst_GetAbsoluteMatrix(boxObject);
    std::vector<Lamp> lamps;
    ASSERT_NO_FATAL_FAILURE(ListedLamps(demo.World(), om, &lamps));
    MATH_tdst_Vector scale;
    MATH_GetAxisLengths(&scale, om);
    std::vector<Rgb> lit;
    for (int32_t i = 0; i < g->l_NbPoints; ++i)
        lit.push_back(VertexLight(g->dst_Point[i], g->dst_PointNormal[i], lamps, 0.333f * (scale.x + scale.y + scale.z)));

    // Every pixel whose ray and whose four neighbours' rays meet the box
    // first, on one face turned towards the eye (seen nearly edge-on a pixel
    // spans several texels), where the texels around are alike.
    const View view(camera);
    float x0 = float(kWidth), y0 = float(kHeight), x1 = 0.0f, y1 = 0.0f;
    for (const Vec& p : box->points)
    {
        const auto [x, y] = view.Pixel(p);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    const int left = int(std::max(1.0f, x0)), right = int(std::min(float(kWidth) - 1, x1 + 1));
    const int top = int(std::max(1.0f, y0)), bottom = int(std::min(float(kHeight) - 1, y1 + 1));
    ASSERT_LT(left, right) << "the box is off the frame";
    ASSERT_LT(top, bottom) << "the box is off the frame";
    // Each pixel's ray is cast once: a pixel is also its neighbours' neighbour.
    const size_t columns = size_t(right - left + 2);
    std::vector<Hit> hits(columns * size_t(bottom - top + 2));
    auto hitAt = [&](int x, int y) -> Hit& { return hits[size_t(y - top + 1) * columns + size_t(x - left + 1)]; };
    for (int y = top - 1; y <= bottom; ++y)
        for (int x = left - 1; x <= right; ++x) hitAt(x, y) = Nearest(shapes, view.eye, view.Ray(float(x), float(y)));
    auto onFace = [&](int x, int y, const Hit& face) {
        const Hit& hit = hitAt(x, y);
        return hit.shape == &*box && Dot(hit.normal, face.normal) > 0.999f;
    };
    uint32_t probes = 0, wrong = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const Hit& hit = hitAt(x, y);
            if (hit.shape != &*box || Dot(hit.normal, Unit(view.Ray(float(x), float(y)))) > -0.3f) continue;
            if (!onFace(x - 1, y, hit) || !onFace(x + 1, y, hit) || !onFace(x, y - 1, hit) || !onFace(x, y + 1, hit))
                continue;
            const std::optional<uint32_t> expected = TexelTimesLight(hit, lit, texture);
            if (!expected) continue;
            ++probes;
            const uint32_t pixel = frame.At(uint32_t(x), uint32_t(y));
            if (!Near(pixel, *expected, 3) && ++wrong <= 10)
                ADD_FAILURE() << "pixel " << x << " " << y << ": " << std::hex << pixel << ", expected " << *expected;
        }
    EXPECT_EQ(wrong, 0u) << "of " << probes;
    // The box's front face alone is some 45 pixels square.
    EXPECT_GT(probes, 300u);
}

// The text line against the font.

/// A word as the demo font draws it: the kit's rasterisation of each
/// character into a cell of the demo's glyph size, the cells side by side
/// (coverage 0 to 255, rows top first).
struct Word
{
    uint32_t width = 0, height = 0;
    std::vector<int> coverage;
};

Word RasterisedWord(const contentkit::FontRasteriser& font, const std::string& text)
{
    Word w{uint32_t(text.size()) * demo::kGlyphWidth, demo::kGlyphHeight, {}};
    w.coverage.assign(size_t(w.width) * w.height, 0);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const std::vector<uint8_t> cell = font.Glyph(uint8_t(text[i]), demo::kGlyphWidth, demo::kGlyphHeight);
        for (uint32_t y = 0; y < w.height; ++y)
            for (uint32_t x = 0; x < demo::kGlyphWidth; ++x)
                w.coverage[size_t(y) * w.width + i * demo::kGlyphWidth + x] = cell[size_t(y) * demo::kGlyphWidth + x];
    }
    return w;
}

/// The best correlation (-1 to 1) between the word's coverage and the
/// frame's whiteness (the least of a pixel's channels: the text is white,
/// the room behind it is not) over the places whose top left corner lies in
/// [x0, x1] x [y0, y1]. The correlation ignores the level and the contrast
/// of what lies behind the text; dark strokes or hollow boxes correlate
/// weakly or negatively.
double BestMatch(const Image& frame, const Word& w, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    const double n = double(w.coverage.size());
    double sumC = 0.0, sumCC = 0.0;
    for (int c : w.coverage) sumC += c, sumCC += double(c) * c;
    const double varC = sumCC - sumC * sumC / n;
    // The frame's whiteness and its running sums over the rectangles from the
    // top left corner, so that a place's sums of p and p * p take four reads.
    // Every sum is a whole number far below 2^53: exact, whatever the order.
    const size_t width = frame.width, stride = width + 1;
    std::vector<double> white(width * frame.height), sum(stride * (frame.height + 1)), sumSq(sum.size());
    for (size_t y = 0; y < frame.height; ++y)
        for (size_t x = 0; x < width; ++x)
        {
            const uint32_t px = frame.px[y * width + x];
            const double p = std::min({Channel(px, 0), Channel(px, 8), Channel(px, 16)});
            white[y * width + x] = p;
            sum[(y + 1) * stride + x + 1] = p + sum[y * stride + x + 1] + sum[(y + 1) * stride + x] - sum[y * stride + x];
            sumSq[(y + 1) * stride + x + 1] =
                p * p + sumSq[y * stride + x + 1] + sumSq[(y + 1) * stride + x] - sumSq[y * stride + x];
        }
    auto over = [&](const std::vector<double>& s, size_t x, size_t y) {
        return s[(y + w.height) * stride + x + w.width] - s[y * stride + x + w.width] - s[(y + w.height) * stride + x] +
               s[y * stride + x];
    };
    // The word's inked texels: the blank ones add nothing to the sum of p * c.
    std::vector<std::pair<size_t, double>> ink;
    for (uint32_t v = 0; v < w.height; ++v)
        for (uint32_t u = 0; u < w.width; ++u)
            if (const int c = w.coverage[size_t(v) * w.width + u]) ink.emplace_back(size_t(v) * width + u, double(c));
    double best = -1.0;
    for (uint32_t y = y0; y <= y1 && y + w.height <= frame.height; ++y)
        for (uint32_t x = x0; x <= x1 && x + w.width <= frame.width; ++x)
        {
            const double sumP = over(sum, x, y), sumPP = over(sumSq, x, y);
            const double* at = &white[size_t(y) * width + x];
            double sumPC = 0.0;
            for (const auto& [offset, c] : ink) sumPC += at[offset] * c;
            const double varP = sumPP - sumP * sumP / n;
            if (varP <= 0.0) continue;
            best = std::max(best, (sumPC - sumP * sumC / n) / std::sqrt(varP * varC));
        }
    return best;
}

/// The text line shows the demo font's glyphs (frame drawn with the post
/// effects off).
void CheckTextLineGlyphs(const Image& frame)
{
    const contentkit::FontRasteriser font(kootest::ReadFile(demo::kFontFile));
    ASSERT_TRUE(font.Ok()) << demo::kFontFile;

    // Each word somewhere along the top of the screen, where the script puts
    // the line, drawn as the font draws it: the glyphs the kit rasterised,
    // one texel to a pixel.
    for (const char* text : {"Kaelor", "Ostrel", "demo"})
    {
        const Word word = RasterisedWord(font, text);
        const double correlation = BestMatch(frame, word, 0, kWidth, 0, 100);
        EXPECT_GT(correlation, 0.85) << text;
    }
}

// One frame with the post effects off (building the demo and running the game
// is most of the cost), checked two ways.
TEST_F(DemoFrame, WithoutPostEffectsTheBoxAndTheTextLineMatchTheirSources)
{
    ASSERT_NO_FATAL_FAILURE(BuildDemo());
    ASSERT_TRUE(SwitchPostEffectsOff(m_Dir.Path()));
    Image frame;
    CameraLine camera;
    ASSERT_NO_FATAL_FAILURE(RunGame(&frame, &camera));
    {
        SCOPED_TRACE("the box shows its texels times its vertex light");
        CheckBoxTexelsTimesVertexLight(m_Dir.Path(), frame, camera);
    }
    {
        SCOPED_TRACE("the text line shows the demo font's glyphs");
        CheckTextLineGlyphs(frame);
    }
}

}  // namespace
