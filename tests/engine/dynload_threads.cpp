// The dynamic loader driven by a test standing in for the frame: lists load
// in the background one slice per frame, the two threads never run at once,
// a flush ends only with the load, a resolution started on the main thread
// during a load finishes, and stopping the loader frees every world it read.
// Slices are measured on a counter that advances by one per read, so the
// hand-overs do not depend on the machine's speed.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/DynamicLoading/cLoader.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/EngineFixture.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;

namespace
{
constexpr uint32_t W1 = 0x00010011u, W2 = 0x00010012u, W3 = 0x00010013u, W4 = 0x00010014u;
constexpr uint32_t L1 = 0x00020021u, L2 = 0x00020022u, L3 = 0x00020023u;
constexpr uint32_t O1 = 0x00030031u, O2 = 0x00030032u, O3 = 0x00030033u, O4 = 0x00030034u, O5 = 0x00030035u;
constexpr uint32_t Plain = 0x00050051u;
/// Counter ticks per second: a slice is 3 reads of the counter.
constexpr uint64_t kFrequency = 3000;
constexpr int kFrameCap = 100000;

/// L1 = {W1, W2}, L2 = {W2, W3}, L3 = {W3, W4}; each world holds its object
/// at x = its number, W1 and W2 share O5.
std::string Container()
{
    contentkit::ContainerWriter w;
    std::vector<std::pair<uint32_t, contentkit::Gao>> objects;
    for (uint32_t k : {O1, O2, O3, O4, O5}) objects.push_back({k, SimpleObject(float(k & 0xF))});
    for (auto& [k, g] : objects) w.AddFile(k, contentkit::WriteGao(g, false));
    AddWorld(w, {W1, {O1, O5}, 0x00040041u, "one"}, objects);
    AddWorld(w, {W2, {O2, O5}, 0x00040042u, "two"}, objects);
    AddWorld(w, {W3, {O3}, 0x00040043u, "three"}, objects);
    AddWorld(w, {W4, {O4}, 0x00040044u, "four"}, objects);
    for (auto [list, a, b] : {std::tuple{L1, W1, W2}, std::tuple{L2, W2, W3}, std::tuple{L3, W3, W4}})
        w.AddFile(list, contentkit::WriteWol({{a, false}, {b, false}}));
    w.AddFile(WOR_Cul_ListTableKey,
              contentkit::WriteWorldListTable({{L1, {W1, W2}}, {L2, {W2, W3}}, {L3, {W3, W4}}}));
    w.AddFile(Plain, "plain file");
    return w.Build();
}

// Loader-side instruments (written on the loader thread, read by the main
// thread after a hand-over).
uint64_t s_Ticks;
int s_InsideEngine;   // set by the main thread while it runs its frame
int s_Yields;         // yield points passed on the loader thread
int s_Violations;     // yield points passed while the main thread was inside
std::string s_LastStep;
std::string s_HandOverAt;  // step name at which the slice ends at once

uint64_t Tick()
{
    return ++s_Ticks;
}

void Watch(const char* step, int32_t)
{
    ++s_Yields;
    if (s_InsideEngine) ++s_Violations;
    s_LastStep = step;
    // Uses the slice up at once, so that this yield point hands over.
    if (s_HandOverAt == step) s_Ticks += kFrequency;
}

WOR_tdst_World* Loaded(uint32_t key)
{
    void* w = LOA_FindAddressOfPos(BIG_FindPositionOfKey(key));
    return w == LOA_pv_NotFound ? nullptr : static_cast<WOR_tdst_World*>(w);
}

std::set<float> SuperObjects()
{
    std::set<float> xs;
    WOR_ForEachObject(&WOR_gpst_SuperWorld->st_AllWorldObjects,
                      [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { xs.insert(o->pst_Matrices[0].T.x); });
    return xs;
}

class DynamicLoader : public ::testing::Test
{
protected:
    DynamicLoader() : m_Open(Container(), true)
    {
        cLoader_SetCounter(Tick, kFrequency);
        cLoader_gpfn_YieldWatch = Watch;
        s_InsideEngine = s_Yields = s_Violations = 0;
        s_HandOverAt.clear();
    }
    ~DynamicLoader() override
    {
        WOR_AllWorlds_Close();
        WOR_AllWorlds_Init();
        cLoader_gpfn_YieldWatch = nullptr;
        cLoader_SetCounter(nullptr, 0);
    }

    /// The super world, which starts the loader while dynamic loading is on.
    static cLoader* StartLoader()
    {
        WOR_gpst_SuperWorld = WOR_CreateSuperWorld();
        EXPECT_NE(cLoader_gpst_Loader, nullptr);
        return cLoader_gpst_Loader;
    }

    /// One frame of the main thread: inside the engine, no yield point may
    /// pass; then the loader's slice.
    static void Frame()
    {
        s_InsideEngine = 1;
        int before = s_Yields;
        SuperObjects();
        EXPECT_EQ(s_Yields, before) << "the loader ran during the main thread's frame";
        s_InsideEngine = 0;
        WOR_gst_PortalServices.pfn_LoaderRunSlice();
    }

    /// Requests the list through the portal step's slot and gives one slice
    /// per frame until the loader has it; answers the frames used.
    static int LoadInBackground(uint32_t list)
    {
        cLoader* loader = cLoader_gpst_Loader;
        WOR_gst_PortalServices.pfn_LoaderRequest(list, 1);
        int frames = 0;
        while (frames < kFrameCap && !(loader->IsIdle() && loader->ul_LoadedKey == list))
        {
            Frame();
            ++frames;
        }
        return frames;
    }

    worldtest::OpenWorlds m_Open;
};

TEST_F(DynamicLoader, ListsLoadInSlicesSharedWorldsStayAndLackingWorldsArePurged)
{
    ASSERT_TRUE(WOR_gst_PortalServices.pfn_LoaderExists == WOR_PortalServices_Default().pfn_LoaderExists);
    // A first round warms the container's caches, which live while it is open.
    StartLoader();
    LoadInBackground(L1);
    WOR_AllWorlds_Close();
    WOR_AllWorlds_Init();
    uint32_t live = LiveBlocks();

    cLoader* loader = StartLoader();
    ASSERT_TRUE(WOR_gst_PortalServices.pfn_LoaderExists());
    int frames = LoadInBackground(L1);
    ASSERT_LT(frames, kFrameCap);
    EXPECT_GT(frames, 4) << "the load was not spread over slices";
    EXPECT_GT(cLoader_gul_YieldHandOvers, 0u);
    EXPECT_EQ(SuperObjects(), (std::set<float>{1, 2, 5}));
    WOR_gst_PortalServices.pfn_LoaderSwitchToList(L1, 1);
    uint32_t loadedOne = LiveBlocks();
    EXPECT_GT(loadedOne, live);

    WOR_tdst_World* two = Loaded(W2);
    ASSERT_NE(two, nullptr);
    ASSERT_LT(LoadInBackground(L2), kFrameCap);
    EXPECT_EQ(Loaded(W2), two) << "a world both lists name is read again";
    EXPECT_EQ(loader->StateOf(W1), 1) << "W1 belongs to the list in use until the switch";
    EXPECT_EQ(SuperObjects(), (std::set<float>{1, 2, 3, 5}));
    WOR_gst_PortalServices.pfn_LoaderSwitchToList(L2, 1);

    ASSERT_LT(LoadInBackground(L3), kFrameCap);
    struct Expect
    {
        uint32_t world;
        int state;
    };
    for (Expect e : {Expect{W1, -1}, Expect{W2, 1}, Expect{W3, 1}, Expect{W4, 1}})
        EXPECT_EQ(loader->StateOf(e.world), e.state) << std::hex << "world " << e.world;
    EXPECT_EQ(Loaded(W1), nullptr);
    EXPECT_EQ(SuperObjects(), (std::set<float>{2, 3, 4, 5})) << "O5 stays: W2 still holds it";
    EXPECT_EQ(s_Violations, 0) << "a yield point passed while the main thread ran";

    WOR_StopLoader();
    EXPECT_EQ(cLoader_gpst_Loader, nullptr);
    EXPECT_TRUE(SuperObjects().empty());
    for (uint32_t k : {W2, W3, W4}) EXPECT_EQ(Loaded(k), nullptr) << std::hex << k;
    WOR_AllWorlds_Close();
    WOR_AllWorlds_Init();
    EXPECT_EQ(LiveBlocks(), live);
}

TEST_F(DynamicLoader, FlushReturnsOnlyWhenTheLoadIsComplete)
{
    cLoader* loader = StartLoader();
    WOR_gst_PortalServices.pfn_LoaderRequest(L2, 1);
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_FALSE(loader->IsIdle()) << "the load should still be under way";
    int yields = s_Yields;
    loader->Flush();
    EXPECT_TRUE(loader->IsIdle());
    EXPECT_EQ(loader->ul_LoadedKey, L2);
    EXPECT_EQ(loader->StateOf(W2), 1);
    EXPECT_EQ(loader->StateOf(W3), 1);
    EXPECT_EQ(SuperObjects(), (std::set<float>{2, 3, 5}));
    EXPECT_EQ(s_Yields, yields) << "a yield point was watched (could hand over) while flushing";
    loader->RunSlice();  // nothing to do: must come straight back
    EXPECT_TRUE(loader->IsIdle());
}

TEST_F(DynamicLoader, ResolutionOnTheMainThreadDuringALoadFinishesTheLoadFirst)
{
    cLoader* loader = StartLoader();
    s_HandOverAt = "LOA_Resolve";
    WOR_gst_PortalServices.pfn_LoaderRequest(L3, 1);
    int frames = 0;
    do
        Frame();
    while (++frames < kFrameCap && !(s_LastStep == "LOA_Resolve" && !loader->IsIdle()));
    ASSERT_EQ(s_LastStep, "LOA_Resolve") << "the loader never handed over inside a resolution pass";
    ASSERT_FALSE(loader->IsIdle());
    s_HandOverAt.clear();

    static int sentinel;
    void* out = nullptr;
    LOA_AddPendingRef(Plain, &out, [](uint32_t) -> void* { return &sentinel; }, LOA_C_DontRegister);
    LOA_Resolve();
    EXPECT_EQ(out, &sentinel);
    EXPECT_TRUE(loader->IsIdle());
    EXPECT_EQ(loader->ul_LoadedKey, L3);
    EXPECT_EQ(SuperObjects(), (std::set<float>{3, 4}));
}

TEST_F(DynamicLoader, LoadWorldListNowSwitchesAndPurgesTheOldList)
{
    cLoader* loader = StartLoader();
    WOR_tdst_World* main = WOR_RequestWorldList(L1);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, Loaded(W2)) << "the main world is the list's last";
    EXPECT_EQ(loader->ul_LoadedKey, L1);
    // A run-time copy made while L1 plays goes with the purge of an immediate load.
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(OBJ_C_IdentityFlag_Generated);
    copy->pst_World = WOR_gpst_SuperWorld;
    WOR_World_AddObject(WOR_gpst_SuperWorld, copy, 0);
    main = WOR_RequestWorldList(L3);
    EXPECT_EQ(main, Loaded(W4));
    EXPECT_EQ(Loaded(W1), nullptr);
    EXPECT_EQ(Loaded(W2), nullptr);
    EXPECT_EQ(WOR_gpst_SuperWorld->st_AllWorldObjects.ul_NbUsed, 2u) << "the run-time copy is destroyed";
    EXPECT_EQ(SuperObjects(), (std::set<float>{3, 4}));
    EXPECT_EQ(s_Yields, 0) << "an immediate load runs without slices";
}

}  // namespace
