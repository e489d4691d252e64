// The end of a world-list load is the same on both roads: the first list of
// a run loaded on the main thread, and a list loaded through the dynamic
// loader. Afterwards the engine call runs the post-load notification once,
// the main world's text bank serves its strings, every input action is
// enabled and the super world is the active world, attached to the display,
// whose frame counter has moved on 2000 frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "contentkit/TextWriter.h"
#include "engine/DynamicLoading/cLoader.h"
#include "engine/ENGine/ENGmain.h"
#include "gfx/GDIdisplay.h"
#include "gfx/TEXproc.h"
#include "engine/Text/TEXT.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "sdk/INOut/INOjoystick.h"
#include "support/EngineFixture.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;

namespace
{
constexpr uint32_t W1 = 0x00010011u, W2 = 0x00010012u;
constexpr uint32_t L1 = 0x00020021u;
constexpr uint32_t O1 = 0x00030031u, O2 = 0x00030032u;
constexpr uint32_t kTexts = 0x00C00001u, kBank = 0x00C00010u;

/// L1 = {W1, W2}, main world W2, whose text list holds one bank; the global
/// text list holds another.
std::string Container()
{
    contentkit::ContainerWriter w;
    std::vector<std::pair<uint32_t, contentkit::Gao>> objects{{O1, SimpleObject(1)}, {O2, SimpleObject(2)}};
    for (auto& [k, g] : objects) w.AddFile(k, contentkit::WriteGao(g, false));
    AddWorld(w, {W1, {O1}, 0x00040041u, "one"}, objects);
    AddWorld(w, {W2, {O2}, 0x00040042u, "two", kTexts}, objects);
    w.AddFile(L1, contentkit::WriteWol({{W1, false}, {W2, false}}));
    std::vector<contentkit::TextBank> banks{{kBank, {{0x00C00100u, 0x00C00101u, {"hello", "world"}}}}};
    std::vector<contentkit::TextBank> global{{0x00C00020u, {{0x00C00300u, 0x00C00301u, {"global"}}}}};
    contentkit::AddTextList(w, kTexts, banks);
    contentkit::AddTextList(w, TEXT_C_GlobalListKey, global);
    for (int32_t l = 0; l < 5; l++)
    {
        auto records = contentkit::TextStreamRecords(kTexts, banks, l);
        auto more = contentkit::TextStreamRecords(TEXT_C_GlobalListKey, global, l);
        records.insert(records.end(), more.begin(), more.end());
        w.AddStream(contentkit::TextStreamKey(kTexts, l), records);
    }
    return w.Build();
}

std::vector<std::string> s_Steps;
void Record(const char* step)
{
    s_Steps.push_back(step);
}

struct Road
{
    const char* name;
    bool throughLoader;
    bool dynamicLoading;
};

class ListLoadEnd : public ::testing::TestWithParam<Road>
{
};

TEST_P(ListLoadEnd, EngineCallNotifiesOnceTextsServeInputIsEnabledAndTheWorldIsAttached)
{
    const Road road = GetParam();
    OpenWorlds open(Container(), road.dynamicLoading);
    TEXT_Init();
    GDI_tdst_DisplayData* display = GDI_CreateDisplayData();
    GDI_gpst_MainDisplay = display;
    INO_gul_EnableMask = 0;  // a script had disabled every action
    ENG_gb_PostLoad = 0;
    if (road.throughLoader)
    {
        WOR_gpst_SuperWorld = WOR_CreateSuperWorld();
        ASSERT_NE(cLoader_gpst_Loader, nullptr);
        WOR_gb_SyncListLoad = 0;
    }

    display->ul_FrameCounter = 7;  // frames the display drew before the load
    WOR_tdst_Portal portal{};
    WOR_gpst_CurrentPortal = &portal;  // a portal the hero had entered
    WOR_tdst_World* super = WOR_LoadWorldList(0, L1, 0);
    if (road.throughLoader)
    {
        EXPECT_EQ(WOR_gpst_CurrentPortal, nullptr) << "a list request forgets the portal";
    }
    WOR_gpst_CurrentPortal = nullptr;

    ASSERT_NE(super, nullptr);
    EXPECT_EQ(WOR_gb_SyncListLoad, 0);
    EXPECT_EQ(INO_gul_EnableMask, 0xFFFFFFFFu);
    EXPECT_EQ(WOR_gpst_ActiveWorld, super);
    EXPECT_EQ(display->pst_World, super) << "the active world is attached to the display";
    EXPECT_EQ(display->ul_FrameCounter, 2007u) << "no frame stamp from before the load matches one after it";
    TEXT_tdst_Ref ref{kBank, 1};
    const char* text = TEXT_GetString(&ref);
    EXPECT_STREQ(text ? text : "(none)", "world");
    s_Steps.clear();
    ENG_gpfn_StepObserver = Record;
    ENG_EngineCall();
    ENG_EngineCall();
    ENG_gpfn_StepObserver = nullptr;
    EXPECT_EQ(std::count(s_Steps.begin(), s_Steps.end(), std::string("ENG_NotifyWorldsLoaded")), 1);

    GDI_gpst_MainDisplay = nullptr;
    GDI_DestroyDisplayData(display);
    TEXT_FreeBanks(1);
    WOR_gpst_ActiveWorld = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Roads, ListLoadEnd,
                         ::testing::Values(Road{"MainThreadListFiles", false, false},
                                           Road{"MainThreadSpeedMode", false, true},
                                           Road{"Loader", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
