// The driver table: installation, the view computation, requests, fog and
// lights, and a device opened through the library's window attach.

#include "support/RenderFixture.h"

#include <cmath>
#include <cstring>

#include "gfx/GDIdisplay.h"
#include "platform/os/OSdebug.h"
#include "render/PCVertexShaderState.h"
#include "render/PCView.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/Skip.h"

using namespace rendertest;

namespace
{

// Tests the driver's view computation, its function table and the state its requests set, mostly
// without a device. Each ViewCase row pairs a fitting rule with the viewport it must give; the
// table test passes the row to PCR_ComputeView() and derives the expected projection from the same
// aspect. The DriverTable tests call the installed slots or the driver's functions and then look
// at the debug text or the global shader state. The last test lets a window attach create the
// device and runs one frame.
struct ViewCase
{
    const char* name;
    uint32_t fit;
    int32_t aspectMode;
    float fixedAspect;
    float widthFraction;
    GPU_Viewport viewport;
};

} // namespace

TEST(DriverView, ViewportAndProjectionTable)
{
    // Screen 640 x 480, scale 1, camera scale 1.
    const ViewCase cases[] = {
        // Width driven: vw = 640, vh = 640 * 0.75 = 480.
        {"screen aspect", 0, 2, 1.0f, 0.0f, {0, 0, 640, 480, 0, 1}},
        // A wider fixed aspect: vh = 320, centred.
        {"fixed aspect, fit none", 0, 0, 0.5f, 0.0f, {0, 80, 640, 320, 0, 1}},
        // Fit width when too short: vw = 480 / 0.5 = 960, vh = 480.
        {"fixed aspect, fit width", 2, 0, 0.5f, 0.0f, {0, 0, 960, 480, 0, 1}}, // x clamped at 0,
        // Taller than the screen with fit height: vw = 480 / 1.5 = 320.
        {"tall, fit height", 1, 0, 1.5f, 0.0f, {160, 0, 320, 480, 0, 1}},
        // Height driven: vh = 480, vw = 480 / 0.75 = 640.
        {"height driven", 4, 3, 1.0f, 0.0f, {0, 0, 640, 480, 0, 1}},
        // Height driven with a fixed 1.0 aspect: vw = 480, centred.
        {"height driven, square", 4, 0, 1.0f, 0.0f, {80, 0, 480, 480, 0, 1}},
        // Half the width and height of the fitted view.
        {"fractions", 0, 2, 1.0f, 0.5f, {0, 0, 320, 240, 0, 1}},
    };
    for (const ViewCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each row, because PCR_ComputeView() writes into it: a width fraction of 0
        // comes back as 1.
        PCR_tdst_ViewInput in = {640, 480, c.fit, 1.0f, 1.0f, c.fixedAspect, c.aspectMode, c.widthFraction,
                                 c.widthFraction, 0.0f, 0.0f, 1.2f, 0.5f, 100.0f};
        GPU_Viewport vp;
        GPU_Matrix p;
        PCR_ComputeView(&in, &vp, &p);
        EXPECT_EQ(vp.width, c.viewport.width);
        EXPECT_EQ(vp.height, c.viewport.height);
        EXPECT_EQ(vp.x, c.viewport.x);
        EXPECT_EQ(vp.y, c.viewport.y);
        // Modes 1 to 6 are taken as the screen's own aspect, 480 / 640 = 0.75; mode 0 uses the
        // fixed aspect of the row.
        float aspect = c.aspectMode >= 1 && c.aspectMode <= 6 ? 0.75f : c.fixedAspect;
        // The field of view is 1.2 radians, so the scale is one over the tangent of its half, 0.6.
        float pp = 1.0f / tanf(0.6f);
        // Fit bit 4 makes the height the driving side: the vertical scale is then pp and the
        // horizontal one pp * aspect. Otherwise the width drives, with pp across and pp / aspect
        // down. The vertical scale is negative in both.
        if (c.fit & 4)
        {
            EXPECT_FLOAT_EQ(p.m[0][0], pp * aspect);
            EXPECT_FLOAT_EQ(p.m[1][1], -pp);
        }
        else
        {
            EXPECT_FLOAT_EQ(p.m[0][0], pp);
            EXPECT_FLOAT_EQ(p.m[1][1], -pp / aspect);
        }
        // With near 0.5 and far 100 this is (far + near) / (far - near), not the far / (far -
        // near) of the usual Direct3D matrix.
        EXPECT_FLOAT_EQ(p.m[2][2], 100.5f / 99.5f);
        EXPECT_EQ(p.m[2][3], 1.0f);
        EXPECT_EQ(p.m[3][2], -0.05f);
        EXPECT_EQ(p.m[3][3], 0.0f);
        if (c.widthFraction == 0.0f)
        {
            EXPECT_EQ(in.f_WidthFraction, 1.0f); // defaults kept
        }
    }
}

TEST(DriverView, ZeroScaleGivesTheFullScreen)
{
    // The fourth value, the scale, is 0. The result has to be the whole screen and not a viewport
    // without area.
    PCR_tdst_ViewInput in = {640, 480, 4, 0.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 1.2f, 0.5f, 100.0f};
    GPU_Viewport vp;
    GPU_Matrix p;
    PCR_ComputeView(&in, &vp, &p);
    EXPECT_EQ(vp.x, 0u);
    EXPECT_EQ(vp.y, 0u);
    EXPECT_EQ(vp.width, 640u);
    EXPECT_EQ(vp.height, 480u);
}

namespace
{
// Appends instead of replacing, so the final comparison would also notice an extra message. The
// context is the string given to OS_SetDebugSink().
void CollectDebug(const char* text, void* context)
{
    static_cast<std::string*>(context)->append(text);
}
} // namespace

TEST(DriverTable, InstalledSlotsAndRequests)
{
    GDI_tdst_DisplayData* d = GDI_CreateDisplayData();
    ASSERT_EQ(GDI_InstallPCDriver(d), 1);
    // -1 means that no slot of the table was left empty.
    EXPECT_EQ(GDI_l_FirstMissingSlot(&d->st_Driver), -1);
    EXPECT_EQ(d->st_Driver.pfn_SetMatrix, d->st_Driver.pfn_SetMatrix2);
    EXPECT_EQ(d->st_Driver.pfn_Open(), 0u);
    EXPECT_EQ(d->st_Driver.pfn_Readapt(0, d), 0);
    EXPECT_EQ(d->st_Driver.pfn_LoadTextureDirect(d, nullptr, nullptr), 0);

    std::string debug;
    OS_SetDebugSink(CollectDebug, &debug);
    for (uint32_t id : {31u, 32u, 35u}) EXPECT_EQ(d->st_Driver.pfn_Request(id, 0), 0u);
    EXPECT_TRUE(debug.empty());
    // 12 and 34 (procedural pixels), 18 to 20 (scattered sprites) and 27
    // (depth read-back) are served.
    for (uint32_t id : {12u, 18u, 19u, 20u, 27u, 34u}) EXPECT_EQ(d->st_Driver.pfn_Request(id, 0), 0u);
    EXPECT_TRUE(debug.empty());
    // An unknown request returns 0 just like the served ones, so the debug text is the only thing
    // that tells them apart. 33 is printed in hexadecimal as 0x21.
    EXPECT_EQ(d->st_Driver.pfn_Request(33, 0), 0u);
    // The sink holds a pointer to the local string, so it has to be removed before the string goes
    // away.
    OS_SetDebugSink(nullptr, nullptr);
    EXPECT_EQ(debug, "\nWARNING: PCDRV_l_Request(): Unsupported request id (0x00000021)\n");
    GDI_DestroyDisplayData(d);
}

TEST(DriverTable, FogFollowsCapsAndOption)
{
    PCR_tdst_Settings settings;
    settings.ul_Caps |= PCR_CAPS_PIXELFOG;
    // The override points at a local object and is therefore cleared at the end of the test.
    PCR_SetSettingsOverride(&settings);
    GDI_tdst_FogParams fog = {1, 0xFF0000FFu, 2.0f, 12.0f, 0.5f};
    PCDRV_l_Request(1, reinterpret_cast<uintptr_t>(&fog));
    EXPECT_TRUE(g_PCVertexShaderState.IsFogEnabled());
    // The last component is one over the fog's length: 1 / (12 - 2) = 0.1.
    EXPECT_FLOAT_EQ(g_PCVertexShaderState.GetConstant(20)[3], 0.1f);
    settings.aul_Switches[8] = 0; // fog option off
    // The option is looked at when the request comes in, so the same parameters have to be sent
    // again for the change to take effect.
    PCDRV_l_Request(1, reinterpret_cast<uintptr_t>(&fog));
    EXPECT_FALSE(g_PCVertexShaderState.IsFogEnabled());
    PCR_SetSettingsOverride(nullptr);
}

TEST(DriverTable, AFifthLightIsDropped)
{
    // The lights go into global shader state, so a full copy is kept and put back at the end.
    PCVertexShaderState saved = g_PCVertexShaderState;
    g_PCVertexShaderState.SetLighting(false);
    g_PCVertexShaderState.SetLighting(true);
    PCR_tdst_Light light = {{0, 0, 1}, {0, 0, 1}, 0xFFFFFFFFu, 1, 5, 0.2f, 0.4f};
    // The fifth light repeats kind 3, which was accepted before, so it is dropped for being one
    // too many and not for its kind.
    for (uint32_t kind : {1u, 2u, 3u, 4u, 3u}) PCDRV_v_AddLight(kind, light);
    EXPECT_EQ(g_PCVertexShaderState.GetLightCounter(), 4u);
    // Each light's kind takes three bits, starting at bit 2: 4 + 64 + 768 + 8192 = 0x2344. A fifth
    // kind would show in the bits above.
    EXPECT_EQ(g_PCVertexShaderState.GetFlags() & PCVS_LIGHTTYPES, (1u << 2) | (2u << 5) | (3u << 8) | (4u << 11));
    g_PCVertexShaderState = saved;
}

TEST_F(RenderTest, WindowAttachOpensTheDeviceThroughTheDriver)
{
    MATH_Init();
    GDI_tdst_DisplayData* d = GDI_CreateDisplayData();
    GDI_InstallPCDriver(d);
    // The factory has to be in place before the attach, since that is where the device gets made.
    PCRender::SetDeviceFactory(&RecordingFactory);
    // A result other than 0 means that no device could be opened. The display data is freed first
    // because the macro below leaves the test.
    if (GDI_AttachWindow(d, 0) != 0)
    {
        GDI_DestroyDisplayData(d);
        KOO_SKIP_OR_FAIL_IN_CI() << "no GL 3.3 context can be created here";
    }
    ASSERT_TRUE(g_PCRender.IsReady());
    EXPECT_EQ(GDI_gpst_CurrentDisplay, d);
    GDI_BeginDisplay(d);
    GDI_EndDisplay(d);
    // One begin and end pair counts as one frame.
    EXPECT_EQ(d->ul_FrameCounter, 1u);
    EXPECT_NE(Log().find("Device successfully created"), std::string::npos);
    GDI_DetachWindow(d);
    // Detaching takes the device down, so the display data is destroyed only after that.
    EXPECT_EQ(g_PCRender.GetDevice(), nullptr);
    GDI_DestroyDisplayData(d);
}
