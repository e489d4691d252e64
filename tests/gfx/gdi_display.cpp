// Display data: driver install, frame begin and end against the recording
// driver, window and world attach, text variables.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "sdk/MATHs/MATHinit.h"
#include "gfx/support/RecordingDriver.h"

namespace
{

// Runs display data through creation, driver install, frames, window and world attachment, and
// compares what reaches the driver with an expected list. The recording driver logs each call as a
// string, in order, and keeps pointer arguments aside, so a test can check both sequence and
// target. The fixture gives each test its own display and a zeroed world. Several tests empty the
// log after their setup so that only the step under test is compared. The text variable test needs
// no display and works on global storage.
class DisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    RecordedDisplay rd;
    // Must stay declared after rd: members are initialised in declaration order, and this copies a
    // pointer out of it.
    GDI_tdst_DisplayData* d = rd.display;
    WOR_tdst_World world{};
};

TEST_F(DisplayTest, CreationSetsTheDefaultsAndTheScratchPointer)
{
    EXPECT_EQ(d->ul_DisplayDrawMask, 0x0D22557Fu);
    EXPECT_EQ(d->ul_CurrentDrawMask, 0x0D22557Fu);
    EXPECT_EQ(d->st_ViewSettings.l_AspectMode, 2);
    EXPECT_EQ(d->st_ViewSettings.f_Scale, 1.0f);
    EXPECT_EQ(d->st_ViewSettings.f_FreeAspect, 1.0f);
    EXPECT_EQ(d->ul_StateFlags, 0u);
    EXPECT_EQ(d->st_LightList.l_Capacity, 100);
    EXPECT_EQ(d->st_MatrixStack.uw_Capacity, 16);
    EXPECT_EQ(d->puc_WorkScratch, d->puc_WorkArea + 2008);
    // The whole work area is there and zeroed (ASan catches a short block).
    EXPECT_EQ(d->puc_WorkArea[GDI_Cul_WorkAreaSize - 1], 0);
    EXPECT_EQ(d->st_Camera.ul_Flags, 1u);
}

TEST(DriverInstall, RefusesANullSlotByNameAndKeepsTheOldSlots)
{
    RecordedDisplay rd;
    for (uint32_t slot = 0; slot < GDI_Cul_DriverSlotCount; ++slot)
    {
        // A fresh copy each turn leaves exactly one slot null; with earlier slots still null, the
        // search would keep answering 0.
        GDI_tdst_Driver broken = RecordingDriver::Slots();
        // Treats the driver record as an array of pointers, slot n starting n * sizeof(void*)
        // bytes in, so the field order in the struct must match the slot numbers.
        std::memset(reinterpret_cast<char*>(&broken) + slot * sizeof(void*), 0, sizeof(void*));
        EXPECT_EQ(GDI_l_FirstMissingSlot(&broken), int32_t(slot));
        EXPECT_EQ(GDI_InstallDriver(rd.display, &broken, GDI_Cul_DriverVersion), 0) << GDI_sz_DriverSlotName(slot);
    }
    // Only the turn that nulled Flip could have changed this slot, since the other broken tables
    // carry the same Flip pointer.
    EXPECT_EQ(rd.display->st_Driver.pfn_Flip, RecordingDriver::Slots().pfn_Flip);
    EXPECT_EQ(GDI_InstallDriver(rd.display, &GDI_gst_NullDriver, GDI_Cul_DriverVersion + 1), 0);
    EXPECT_STREQ(GDI_sz_DriverSlotName(5), "Clear");
    EXPECT_STREQ(GDI_sz_DriverSlotName(23), "SetMatrix2");
    EXPECT_EQ(GDI_sz_DriverSlotName(24), nullptr);
}

TEST(DriverInstall, PCDriverFillsEverySlotAndRunsAFrame)
{
    MATH_Init();
    GDI_tdst_DisplayData* d = GDI_CreateDisplayData();
    EXPECT_EQ(GDI_InstallPCDriver(d), 1);
    EXPECT_EQ(GDI_l_FirstMissingSlot(&d->st_Driver), -1);
    GDI_BeginDisplay(d);
    GDI_EndDisplay(d);
    EXPECT_EQ(d->ul_FrameCounter, 1u);
    GDI_DestroyDisplayData(d);
    // EndDisplay leaves the global pointing at the display, so destruction has to reset it or it
    // would dangle.
    EXPECT_EQ(GDI_gpst_CurrentDisplay, nullptr);
}

// One row of the table: the flags and world set before the frame, the exact driver calls expected
// from begin and from end, then the frame counter and flags left afterwards.
struct FrameCase
{
    const char* name;
    uint32_t stateFlags;
    bool withWorld;
    std::vector<std::string> begin;
    std::vector<std::string> end;
    uint32_t frames;
    uint32_t flagsAfter;
};

TEST_F(DisplayTest, BeginAndEndCallTheDriverByState)
{
    const std::vector<FrameCase> cases = {
        {"world", 0, true, {"Clear(3, 0x11223344)", "Request(1)", "SetView()"}, {"Flip()"}, 1, 0},
        {"no world", 0, false, {"Clear(3, 0000000000)", "Request(1)", "SetView()"}, {"Flip()"}, 1, 0},
        {"frozen", 0x80, true, {"SetView()"}, {}, 0, 0x80},
        {"skip flip", 0x200000, true, {"Clear(3, 0x11223344)", "Request(1)", "SetView()"}, {}, 1, 0},
        {"depth only", 0x400000, true, {"Clear(2, 0x11223344)", "Request(1)", "SetView()"}, {"Flip()"}, 1, 0},
    };
    world.ul_BackgroundColour = 0x11223344;
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one display, so counter, flags and world are set again each turn; the
        // frozen case, for one, leaves 0x80 behind.
        d->ul_FrameCounter = 0;
        d->ul_StateFlags = c.stateFlags;
        d->pst_World = c.withWorld ? &world : nullptr;
        rd.driver.Clear();
        GDI_BeginDisplay(d);
        EXPECT_EQ(rd.driver.calls, c.begin);
        // A frozen frame makes no Request call, so there is no fog pointer to look up at index 1.
        if (c.stateFlags != 0x80)
        {
            EXPECT_EQ(rd.driver.pointers[1], reinterpret_cast<uintptr_t>(&d->st_Fog)) << "fog record";
        }
        // SetView is the last call of begin in every case, so the last pointer recorded is the
        // camera.
        EXPECT_EQ(rd.driver.pointers.back(), reinterpret_cast<uintptr_t>(&d->st_Camera));
        rd.driver.Clear();
        GDI_EndDisplay(d);
        EXPECT_EQ(rd.driver.calls, c.end);
        EXPECT_EQ(d->ul_FrameCounter, c.frames);
        EXPECT_EQ(d->ul_StateFlags, c.flagsAfter);
        EXPECT_EQ(GDI_gpst_CurrentDisplay, d);
    }
    // world is declared after rd and so is destroyed first; the display must not still point at it
    // by then.
    d->pst_World = nullptr;
}

// The first frame clears with 2 and does not flip; the next two clear with 3 and flip. That gives
// two flips, one depth clear and two full clears, while the counter reaches 3 because a skipped
// flip still counts as a frame.
TEST_F(DisplayTest, OneShotFlagsActOnExactlyOneFrame)
{
    d->ul_StateFlags = GDI_Cul_SF_SkipFlipOnce | GDI_Cul_SF_ClearDepthOnly;
    for (int frame = 0; frame < 3; ++frame)
    {
        GDI_BeginDisplay(d);
        GDI_EndDisplay(d);
    }
    EXPECT_EQ(rd.driver.Count("Flip"), 2u);
    EXPECT_EQ(rd.driver.Count("Clear(2,"), 1u);
    EXPECT_EQ(rd.driver.Count("Clear(3,"), 2u);
    EXPECT_EQ(d->ul_FrameCounter, 3u);
}

TEST_F(DisplayTest, BeginMakesTheViewMatrixTheStackBase)
{
    // Plants a stale stack depth and light count, so the zeros checked below can only come from
    // begin.
    d->st_MatrixStack.uw_Depth = 3;
    d->st_LightList.l_Count = 7;
    GDI_BeginDisplay(d);
    EXPECT_EQ(d->st_MatrixStack.uw_Depth, 0);
    EXPECT_EQ(d->st_MatrixStack.pst_Top, &d->st_MatrixStack.ast_Matrices[0]);
    EXPECT_EQ(0, std::memcmp(&d->st_MatrixStack.ast_Matrices[0], &d->st_Camera.st_InverseMatrix, sizeof(MATH_tdst_Matrix)));
    EXPECT_EQ(d->st_LightList.l_Count, 0);
    // The default camera sits at (0, -20, 2): the view matrix takes it to the origin.
    MATH_tdst_Vector eye = d->st_Camera.st_Matrix.T, out;
    MATH_TransformPoint(&out, &d->st_Camera.st_InverseMatrix, &eye);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
}

// Init's result is passed through unchanged, and neither 0 nor -5 stops the texture reservation or
// the storing of the window handle.
TEST_F(DisplayTest, AttachWindowReturnsInitsResultAfterReservingTextures)
{
    for (int32_t result : {1, 0, -5})
    {
        SCOPED_TRACE(result);
        rd.driver.Clear();
        rd.driver.initResult = result;
        // Makes each turn a first attach; with the previous handle still set, a Close() would be
        // logged ahead of Init.
        d->h_Wnd = 0;
        EXPECT_EQ(GDI_AttachWindow(d, 0x1234), result);
        EXPECT_EQ(rd.driver.calls, (std::vector<std::string>{"Init(0x1234)", "ReserveTextures(500, 150)"}));
        EXPECT_EQ(rd.driver.pointers[0], reinterpret_cast<uintptr_t>(d));
        EXPECT_EQ(d->h_Wnd, 0x1234u);
    }
}

TEST_F(DisplayTest, AttachingASecondWindowClosesTheFirstAndDropsTheWorld)
{
    GDI_AttachWindow(d, 0x10);
    GDI_AttachWorld(d, &world);
    rd.driver.Clear();
    GDI_AttachWindow(d, 0x20);
    EXPECT_EQ(rd.driver.calls, (std::vector<std::string>{"Close()", "Init(0x20)", "ReserveTextures(500, 150)"}));
    EXPECT_EQ(d->pst_World, nullptr);
}

// Reattaching goes through Readapt alone, with no Close or Init. When Readapt returns 0 the world
// is dropped, yet the new window handle is still stored.
TEST_F(DisplayTest, ReattachKeepsTheDeviceAndTheWorldUnlessReadaptRefuses)
{
    GDI_AttachWindow(d, 0x10);
    GDI_AttachWorld(d, &world);
    rd.driver.Clear();
    EXPECT_EQ(GDI_ReattachWindow(d, 0x20), 1);
    EXPECT_EQ(rd.driver.calls, (std::vector<std::string>{"Readapt(0x20)"}));
    EXPECT_EQ(d->pst_World, &world);
    EXPECT_EQ(d->h_Wnd, 0x20u);

    rd.driver.Clear();
    rd.driver.readaptResult = 0;
    EXPECT_EQ(GDI_ReattachWindow(d, 0x30), 0);
    EXPECT_EQ(rd.driver.calls, (std::vector<std::string>{"Readapt(0x30)"}));
    EXPECT_EQ(d->pst_World, nullptr);
    EXPECT_EQ(d->h_Wnd, 0x30u);
}

// Without a window the device is first initialised and its textures reserved, then Readapt is
// called all the same, and its 0 is what the caller gets.
TEST_F(DisplayTest, ReattachOfADetachedDisplayInitialisesTheDevice)
{
    rd.driver.readaptResult = 0;
    EXPECT_EQ(GDI_ReattachWindow(d, 0x40), 0);
    EXPECT_EQ(rd.driver.calls, (std::vector<std::string>{"Init(0x40)", "ReserveTextures(500, 150)", "Readapt(0x40)"}));
}

TEST_F(DisplayTest, DetachWindowReturnsClosesResultAndDropsTheWorld)
{
    GDI_AttachWindow(d, 0x10);
    GDI_AttachWorld(d, &world);
    // An unusual value shows that the result comes from the driver's Close and is not a fixed
    // success code.
    rd.driver.closeResult = 7;
    EXPECT_EQ(GDI_DetachWindow(d), 7);
    EXPECT_EQ(d->pst_World, nullptr);
    EXPECT_EQ(d->h_Wnd, 0u);
    EXPECT_EQ(GDI_AttachWorld(nullptr, &world), 0);
}

TEST(TextVariables, KeepThirtyOneCharactersAndIgnoreIndexesFromEight)
{
    const std::string forty(40, 'x');
    STR_SetTextVariable(3, forty.c_str());
    EXPECT_EQ(STR_GetTextVariableLength(3), 31u);
    EXPECT_EQ(std::string(STR_GetTextVariable(3)), forty.substr(0, 31));
    STR_SetTextVariable(0x103, "ab");  // the index is read from its low byte
    EXPECT_STREQ(STR_GetTextVariable(3), "ab");

    std::vector<std::string> before;
    // Copies the strings, so the comparison below is against the old text and shows that a write
    // to index 8 does not wrap round to 0 or spill into a neighbour.
    for (uint32_t i = 0; i < 8; ++i) before.emplace_back(STR_GetTextVariable(i));
    STR_SetTextVariable(8, "changed");
    STR_SetTextVariableChar(8, 0, 'q');
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(before[i], STR_GetTextVariable(i));
    EXPECT_EQ(STR_GetTextVariable(8), nullptr);
    EXPECT_EQ(STR_GetTextVariableLength(8), 0u);

    // Variable 3 holds "ab" from the 0x103 write, so replacing character 1 gives "aZ".
    STR_SetTextVariableChar(3, 1, 'Z');
    EXPECT_STREQ(STR_GetTextVariable(3), "aZ");
    STR_SetTextVariableChar(3, 31, 'Q');  // only the terminator at 31
    EXPECT_STREQ(STR_GetTextVariable(3), "aZ");
}

}  // namespace
