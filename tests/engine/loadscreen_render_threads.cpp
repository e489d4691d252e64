// The renderer shared by the threads of a world-list load, on a real device.
// The loading screen's thread draws the movie's pictures while the loading
// side (the main thread's synchronous load, or the dynamic loader's thread)
// puts the list's textures into the renderer's slots, gives its geometries
// their renderer buffers and releases those of the world it unloads: the
// movie keeps going between the texture loads (the loading side hands the
// device back after each), the two never use the renderer's shared state at
// once (ThreadSanitizer), and the loader's thread gets the device between the
// main thread's frames when no loading screen runs.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/TextureWriter.h"
#include "engine/DynamicLoading/cLoader.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "gfx/TEXlist.h"
#include "gfx/TEXprepare.h"
#include "gfx/pending/GFXpending.h"
#include "pc/PCLoadingScreen.h"
#include "pc/PCmain.h"
#include "platform/audio/AUDdevice.h"
#include "platform/os/OSthread.h"
#include "render/PCDriver.h"
#include "render/PCGfxServices.h"
#include "render/PCRender.h"
#include "render/PCRenderSettings.h"
#include "render/PCTextureMgr.h"
#include "render/support/PCDisplay.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/MovieClips.h"
#include "support/MovieFolder.h"
#include "support/Skip.h"
#include "support/TestSupport.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;

namespace
{
constexpr uint32_t kList1 = 0x00D02001u, kList2 = 0x00D02002u;
constexpr uint32_t kWorld1 = 0x00D02011u, kWorld2 = 0x00D02012u;
constexpr uint32_t kGeometry = 0x00D02021u, kBuffers = 0x00D02022u;
constexpr uint32_t kFirstObject = 0x00D02100u, kFirstMaterial = 0x00D02200u, kFirstTexture = 0x1C002300u;
constexpr int kObjectsPerWorld = 3;

// Picture draws of the movie, counted by the step the video player reports
// before each; relaxed, so that the count gives the threads no order of its
// own that would hide a missing one from the race detector.
std::atomic<size_t> g_Draws{0};

void Record(const char* step)
{
    if (std::string(step) == "PCRender_DrawVideoQuad") g_Draws.fetch_add(1, std::memory_order_relaxed);
}

// Waits (at most 10 s) until the movie has started `count` more draws.
bool WaitForDraws(size_t count)
{
    const size_t target = g_Draws.load(std::memory_order_relaxed) + count;
    for (int wait = 0; wait < 10000; wait++)
    {
        if (g_Draws.load(std::memory_order_relaxed) >= target) return true;
        OS_Sleep(1);
    }
    return false;
}

// The texture slot of the PC driver, paced by the movie: each texture waits
// until the movie has drawn again since the one before (two draws started:
// the first of them has ended).
int32_t (*g_RealLoadTexture)(GDI_tdst_DisplayData*, TEX_tdst_Texture*, TEX_tdst_FileDesc*) = nullptr;
int g_TexturesLoaded = 0;
int g_TexturesWithoutPicture = 0;

int32_t PacedLoadTexture(GDI_tdst_DisplayData* display, TEX_tdst_Texture* texture, TEX_tdst_FileDesc* descriptor)
{
    // After one wait has run out the movie is taken to be stuck: no more waits.
    if (g_TexturesWithoutPicture == 0 && !WaitForDraws(2)) g_TexturesWithoutPicture++;
    g_TexturesLoaded++;
    return g_RealLoadTexture(display, texture, descriptor);
}

// A 4 x 4 quad (vertex format 2: position, normal, uv) with its prebuilt
// buffer and index list in a file of their own.
contentkit::Geometry Quad()
{
    contentkit::Geometry g;
    g.points = {{-1, -1, 4}, {1, -1, 4}, {1, 1, 4}, {-1, 1, 4}};
    g.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    contentkit::GeoElement e;
    e.triangles.push_back({{0, 1, 2}, {0, 1, 2}, 0});
    e.triangles.push_back({{0, 2, 3}, {0, 2, 3}, 0});
    g.elements = {e};
    std::string vertices;
    for (int i = 0; i < 4; i++)
    {
        const float normal[3] = {0, 0, -1};
        vertices.append(reinterpret_cast<const char*>(g.points[i].data()), 12);
        vertices.append(reinterpret_cast<const char*>(normal), 12);
        vertices.append(reinterpret_cast<const char*>(g.uvs[i].data()), 8);
    }
    g.options = 0x4;
    g.prebuiltKey = kBuffers;
    g.prebuilt.format = 2;
    g.prebuilt.vertexCount = 4;
    g.prebuilt.stride = 32;
    g.prebuilt.vertices = vertices;
    g.prebuilt.indexes = true;
    return g;
}

// Two lists of one world each; every object shows the quad with a material
// of its own whose layer takes a texture of its own.
std::string Container()
{
    contentkit::ContainerWriter w;
    const contentkit::Geometry quad = Quad();
    w.AddFile(kGeometry, contentkit::WriteGeometry(quad, 7));
    w.AddFile(kBuffers, contentkit::WritePrebuiltBuffers(quad));
    std::vector<std::pair<uint32_t, contentkit::Gao>> objects;
    for (uint32_t i = 0; i < 2 * kObjectsPerWorld; i++)
    {
        std::string pixels;
        for (int t = 0; t < 16; t++) pixels += std::string{char(i * 40), char(t * 16), char(255 - i * 40), char(255)};
        contentkit::TextureTrailer trailer;
        trailer.width = trailer.height = 4;
        w.AddFile(kFirstTexture + i, contentkit::WriteTextureFile(contentkit::WriteTga(4, 4, 32, pixels), trailer));
        contentkit::LayeredMaterial m;
        m.layers.push_back({0, 0, 0, 0, 0, kFirstTexture + i});
        w.AddFile(kFirstMaterial + i, contentkit::WriteLayeredMaterial(m, 6));
        contentkit::Gao shape;
        shape.identity = OBJ_C_IdentityFlag_BaseObject | 0x2000 | OBJ_C_IdentityFlag_Visu;
        shape.ext.recordFlags = 0x0100;
        shape.visual.goKey = kGeometry;
        shape.visual.materialKey = kFirstMaterial + i;
        objects.push_back({kFirstObject + i, shape});
        w.AddFile(kFirstObject + i, contentkit::WriteGao(shape, false));
    }
    std::vector<uint32_t> first, second;
    for (uint32_t i = 0; i < kObjectsPerWorld; i++)
    {
        first.push_back(kFirstObject + i);
        second.push_back(kFirstObject + kObjectsPerWorld + i);
    }
    AddWorld(w, {kWorld1, first, 0x00D02031u, "first"}, objects);
    AddWorld(w, {kWorld2, second, 0x00D02032u, "second"}, objects);
    w.AddFile(kList1, contentkit::WriteWol({{kWorld1, false}}));
    w.AddFile(kList2, contentkit::WriteWol({{kWorld2, false}}));
    w.AddFile(WOR_Cul_ListTableKey, contentkit::WriteWorldListTable({{kList1, {kWorld1}}, {kList2, {kWorld2}}}));
    return w.Build();
}

// Gives every geometry of the world's objects its renderer buffers, as its
// first draw does.
size_t MakeRendererBuffers(WOR_tdst_World* world)
{
    size_t made = 0;
    const ARR_tdst_PtrValueTable& t = world->st_AllWorldObjects;
    for (const ARR_tdst_PtrValueEntry* e = t.p_Base; t.p_Base && e < t.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) continue;
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        if (!v || !v->pst_GO || GFX_ul_Type(v->pst_GO) != GFX_C_Type_Geometry) continue;
        auto* g = reinterpret_cast<GEO_tdst_Geometry*>(v->pst_GO);
        if (PCR_GetGeoVertexBuffer(g->pst_VertexBuffer)) made++;
        for (int32_t i = 0; i < g->l_NbElements; i++) PCR_GetGeoIndexList(g->dst_Element[i].pst_IndexBuffer);
    }
    return made;
}

// The second world's textures that have a device texture in their slot.
int SecondWorldTexturesInRenderer()
{
    int count = 0;
    for (int32_t index = 0; index < TEX_List_GetCapacity(); index++)
    {
        const TEX_tdst_Texture* t = TEX_List_GetTexture(index);
        const PCTexture* slot = g_PCTextureMgr.GetSlot(uint32_t(index));
        if (t && t->ul_Key >= kFirstTexture + kObjectsPerWorld && t->ul_Key < kFirstTexture + 2 * kObjectsPerWorld &&
            slot && slot->m_pst_Device)
            count++;
    }
    return count;
}

// Slices end after three counter reads, so a list takes several slices.
uint64_t s_Ticks;
uint64_t Tick()
{
    return ++s_Ticks;
}

class LoadingScreenRenderer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        MATH_Init();
        s_Clips = new kootest::TempDir;
        ASSERT_TRUE(kootest::MakeClip(*s_Clips / "clip.int", 3, 16, 16, 1));
    }
    static void TearDownTestSuite()
    {
        delete s_Clips;
        s_Clips = nullptr;
    }
    void SetUp() override
    {
        m_Sound = kootest::OpenMovieFolder(m_Game, kootest::ReadFile(*s_Clips / "clip.int"),
                                           {"koologo.int", "koo_out.int", "loading.int"});
        m_Settings.ul_Width = m_Settings.ul_Height = 64;
        PCR_SetSettingsOverride(&m_Settings);
        ERR_InitLog();
        if (PCDRV_l_Init(nullptr, nullptr) != 0) KOO_SKIP_OR_FAIL_IN_CI() << "no GL 3.3 context can be created here";
        m_Opened = true;
        m_Display = rendertest::NewPCDisplay(64, 64);
        GDI_gpst_MainDisplay = m_Display;
        TEX_List_Init();
        TEX_InitDisplaySettings(m_Display);
        g_RealLoadTexture = m_Display->st_Driver.pfn_LoadTexture;
        g_Draws = 0;
        g_TexturesLoaded = g_TexturesWithoutPicture = 0;
        ENG_gpfn_StepObserver = Record;
    }
    void TearDown() override
    {
        PCLoadingScreen::Destroy();
        VIDEO_Close();
        VIDEO_Update();
        ENG_gpfn_StepObserver = nullptr;
        WOR_StopLoader();
        cLoader_SetCounter(nullptr, 0);
        WOR_AllWorlds_Close();
        WOR_AllWorlds_Init();
        if (m_Opened)
        {
            TEX_List_Close();
            GDI_gpst_MainDisplay = nullptr;
            GDI_gpst_CurrentDisplay = nullptr;
            GDI_DestroyDisplayData(m_Display);
            GFX_InitObjectTypes();
            PCDRV_l_Close();
        }
        ERR_CloseLog();
        PCR_SetSettingsOverride(nullptr);
        kootest::CloseMovieFolder(m_Sound);
    }

    static kootest::TempDir* s_Clips;
    kootest::TempDir m_Game{true};
    OpenWorlds m_Open{Container(), false};
    AUD_Device* m_Sound = nullptr;
    PCR_tdst_Settings m_Settings;
    bool m_Opened = false;
    GDI_tdst_DisplayData* m_Display = nullptr;
};
kootest::TempDir* LoadingScreenRenderer::s_Clips = nullptr;

TEST_F(LoadingScreenRenderer, MovieKeepsPlayingWhileAListLoadsTexturesAndReleasesGeometryBuffers)
{
    // The first list, loaded and shown: its geometries hold renderer buffers.
    WOR_tdst_World* first = WOR_LoadWorldList(0, kList1, 1);
    ASSERT_NE(first, nullptr);
    GDI_AttachWorld(m_Display, first);
    ASSERT_EQ(MakeRendererBuffers(first), size_t(kObjectsPerWorld));
    ASSERT_NE(g_PCTextureMgr.GetSlot(0), nullptr);

    PCLoadingScreen* screen = PCLoadingScreen::Get();
    screen->PreloadMovies();
    screen->Start();  // the logo run
    screen->Stop();
    ASSERT_TRUE(screen->IsLooping());

    // The second list loads while "loading.int" loops: the first world's
    // buffers go, the second world's textures and buffer records come.
    m_Display->st_Driver.pfn_LoadTexture = PacedLoadTexture;
    screen->Start();
    ASSERT_TRUE(screen->IsRunning());
    ASSERT_TRUE(WaitForDraws(2)) << "the movie does not play";
    WOR_gb_SyncListLoad = 1;
    WOR_tdst_World* second = WOR_LoadWorldList(0, kList2, 1);
    const bool playing = WaitForDraws(2);
    screen->Stop();
    m_Display->st_Driver.pfn_LoadTexture = g_RealLoadTexture;
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(screen->IsRunning());
    EXPECT_EQ(g_TexturesLoaded, kObjectsPerWorld);
    EXPECT_EQ(g_TexturesWithoutPicture, 0) << "the movie stopped while the textures loaded";
    EXPECT_TRUE(playing) << "the movie stopped after the load";

    // The textures are in the renderer and the main thread draws again.
    EXPECT_EQ(SecondWorldTexturesInRenderer(), kObjectsPerWorld);
    EXPECT_EQ(MakeRendererBuffers(second), size_t(kObjectsPerWorld));
    EXPECT_EQ(PCDRV_l_Clear(1, 0), 0u);
    PCDRV_v_Flip();
}

TEST_F(LoadingScreenRenderer, TexturesLoadedOnTheLoadersThreadLeaveTheDeviceToTheMovie)
{
    PCLoadingScreen* screen = PCLoadingScreen::Get();
    screen->PreloadMovies();
    screen->Start();  // the logo run
    screen->Stop();
    ASSERT_TRUE(screen->IsLooping());

    cLoader_SetCounter(Tick, 3000);
    WOR_gpst_SuperWorld = WOR_CreateSuperWorld();
    if (!cLoader_gpst_Loader) WOR_StartLoader(WOR_gpst_SuperWorld);
    cLoader* loader = cLoader_gpst_Loader;
    ASSERT_NE(loader, nullptr);

    // The loader's thread loads the list's textures in its slices while the
    // movie loops; the main thread hands it a slice whenever the movie has
    // drawn again.
    m_Display->st_Driver.pfn_LoadTexture = PacedLoadTexture;
    screen->Start();
    ASSERT_TRUE(screen->IsRunning());
    WOR_gst_PortalServices.pfn_LoaderRequest(kList2, 1);
    int slices = 0, slicesWithoutPicture = 0;
    while (slices < 10000 && !(loader->IsIdle() && loader->ul_LoadedKey == kList2))
    {
        if (slicesWithoutPicture == 0 && !WaitForDraws(2)) slicesWithoutPicture++;
        WOR_gst_PortalServices.pfn_LoaderRunSlice();
        slices++;
    }
    const bool playing = WaitForDraws(2);
    screen->Stop();
    m_Display->st_Driver.pfn_LoadTexture = g_RealLoadTexture;
    EXPECT_TRUE(loader->IsIdle());
    EXPECT_EQ(loader->ul_LoadedKey, kList2);
    EXPECT_GT(slices, 1) << "the load was not spread over slices";
    EXPECT_EQ(g_TexturesLoaded, kObjectsPerWorld);
    EXPECT_EQ(g_TexturesWithoutPicture, 0) << "the movie stopped while the loader's thread loaded textures";
    EXPECT_EQ(slicesWithoutPicture, 0) << "the movie stopped between the loader's slices";
    EXPECT_TRUE(playing) << "the movie stopped after the load";

    // The textures are in the renderer, and the main thread can draw again
    // (the loader's thread did not keep the device).
    EXPECT_EQ(SecondWorldTexturesInRenderer(), kObjectsPerWorld);
    EXPECT_EQ(PCDRV_l_Clear(1, 0), 0u);
    PCDRV_v_Flip();
}

// Without a loading screen: the main thread draws its frames and gives the
// loader's thread a slice after each; the loader's texture loads need the
// device the main thread drew with.
TEST_F(LoadingScreenRenderer, LoadersThreadLoadsTexturesBetweenTheMainThreadsFrames)
{
    cLoader_SetCounter(Tick, 3000);
    WOR_gpst_SuperWorld = WOR_CreateSuperWorld();
    if (!cLoader_gpst_Loader) WOR_StartLoader(WOR_gpst_SuperWorld);
    cLoader* loader = cLoader_gpst_Loader;
    ASSERT_NE(loader, nullptr);
    WOR_gst_PortalServices.pfn_LoaderRequest(kList2, 1);
    int frames = 0;
    while (frames < 10000 && !(loader->IsIdle() && loader->ul_LoadedKey == kList2))
    {
        PCDRV_l_Clear(1, 0);
        PCDRV_v_Flip();
        WOR_gst_PortalServices.pfn_LoaderRunSlice();
        frames++;
    }
    EXPECT_GT(frames, 1) << "the load was not spread over frames";
    EXPECT_EQ(loader->ul_LoadedKey, kList2);
    EXPECT_EQ(SecondWorldTexturesInRenderer(), kObjectsPerWorld);
    EXPECT_EQ(PCDRV_l_Clear(1, 0), 0u);
    PCDRV_v_Flip();
}

}  // namespace

#ifdef KOO_ASAN
// The system's message-bus library, loaded by the video subsystem, keeps one
// allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif
