// Procedural textures: ripple drops and their decay, fire, refused sizes and
// data, and the two driver requests that hand pixels to the renderer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/TextureWriter.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXproc.h"
#include "platform/crt/CRTrand.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"
#include "support/MpegClips.h"
#include "support/TestSupport.h"

namespace
{
// One request as the driver callback received it. RecordRequest fills pixels and texture for a
// hand-over, and key for a buffer request. Fields that don't apply hold nullptr, -1 or 0.
struct RequestCall
{
    uint32_t id;
    uint32_t* pixels;
    int32_t texture;
    uint32_t key;
};
// Kept at file level because the callback is a plain function with no context argument. A test
// clears it just before the update whose requests it counts.
std::vector<RequestCall> g_Requests;
// Each buffer request is answered with this one array, so a test may have just one direct texture
// at a time, no larger than 16 by 16, or two would draw over each other.
uint32_t g_RendererBuffer[16 * 16];

// Stands in for a renderer. The id decides which struct the address in data points to, so the
// casts must follow the id. The return value is 0 in both cases.
uintptr_t RecordRequest(uint32_t id, uintptr_t data)
{
    if (id == TEX_C_ProcRequestPixels)
    {
        auto* record = reinterpret_cast<TEX_tdst_ProcPixels*>(data);
        g_Requests.push_back({id, record->pul_Pixels, record->l_Texture, 0});
    }
    else if (id == TEX_C_ProcRequestBuffer)
    {
        auto* record = reinterpret_cast<TEX_tdst_ProcBuffer*>(data);
        // The answer travels back through the caller's record, not through the return value.
        record->pul_Pixels = g_RendererBuffer;
        g_Requests.push_back({id, nullptr, -1, record->ul_Key});
    }
    return 0;
}

// Folds the pixels in order, xor then multiply, wrapping at 32 bits. Swapping two unequal pixels
// therefore changes the result, which a plain sum would miss. A count of 0 gives the start value.
uint32_t Checksum(const uint32_t* pixels, size_t count)
{
    uint32_t sum = 2166136261u;
    for (size_t i = 0; i < count; i++) sum = (sum ^ pixels[i]) * 16777619u;
    return sum;
}

// Gives each test an empty set of procedural textures and a display whose driver does nothing
// except record requests.
class ProceduralTexture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TEX_Proc_Init();
        // The drop test computes its wave height from a step count starting at 1, so it relies on
        // this reset.
        TEX_Proc_ResetRipples();
        g_Requests.clear();
        m_Display = GDI_CreateDisplayData();
        // A copy, so that setting the request callback leaves the shared null driver unchanged.
        GDI_tdst_Driver driver = GDI_gst_NullDriver;
        driver.pfn_Request = RecordRequest;
        GDI_InstallDriver(m_Display, &driver, GDI_Cul_DriverVersion);
    }
    void TearDown() override
    {
        // Needs the display, so it must come before the display is destroyed.
        TEX_Proc_FreeAll(m_Display);
        GDI_DestroyDisplayData(m_Display);
    }
    // Runs the whole set-up order: create the state, add the record, allocate pixels, look the
    // record up. The key is 0x1000 plus the texture number, so texture 11 gets 0x100B. The pointer
    // returned is good only until the next Add, which may move the array.
    TEX_tdst_Procedural* Add(int16_t texture, uint16_t kind, uint16_t width, uint16_t height, uint16_t flags = 0)
    {
        void* state = TEX_Proc_Create(kind, nullptr, 0, width, height);
        TEX_Proc_AddRecord(texture, kind, flags, state, width, height, 0x1000u + uint32_t(texture));
        TEX_Proc_AllocPixels(m_Display);
        return TEX_Proc_Find(texture);
    }
    GDI_tdst_DisplayData* m_Display = nullptr;
};

// Predicts where each step's two random drops fall, then checks that the field is disturbed there
// and nowhere beyond the reach of a drop.
TEST_F(ProceduralTexture, RandomRippleDropsLandInsideTheBorder)
{
    TEX_tdst_Procedural* record = Add(1, 1, 16, 16);
    ASSERT_NE(nullptr, record);
    int16_t* field = TEX_Proc_RippleField(record);
    ASSERT_NE(nullptr, field);
    // A model of the 15-bit generator, drawn in the order one animate step
    // draws: c, x and y of the two random drops, one per wanderer.
    uint32_t model = 1;
    // Wraps at 32 bits and returns bits 16 to 30. From the seed of 1 the first results are 41,
    // 18467 and 6334.
    auto draw = [&model] {
        model = model * 214013u + 2531011u;
        return (model >> 16) & 0x7FFF;
    };
    // Same seed as the model. From here both must use the same number of draws per step, or every
    // later prediction is off.
    CRT_srand(1);
    for (int step = 1; step <= 200; step++)
    {
        // This value isn't checked, but it must be used up to keep the model in step.
        draw();
        uint32_t drops[2][2];
        for (auto& drop : drops)
        {
            // Gives 4 to 11. In step 1, 18467 % 8 + 4 makes x 7 and 6334 % 8 + 4 makes y 10.
            drop[0] = draw() % 8 + 4;
            drop[1] = draw() % 8 + 4;
        }
        draw();
        draw();
        // Wiped before each step so that any non-zero cell comes from this step alone.
        std::memset(field, 0, 16 * 16 * 2);
        TEX_gast_ProcKinds[1].pfn_Animate(record);
        // Truncated towards zero: step 1 gives sin(0.2) * 200 = 39.7, so 39. A height of 0 would
        // leave no mark to look for, hence the skip.
        int16_t height = int16_t(int32_t(std::sin(float(step) * 0.2f) * 200.0f));
        if (height == 0) continue;
        for (const auto& drop : drops)
        {
            ASSERT_GE(drop[0], 4u);
            ASSERT_LE(drop[0], 11u);
            ASSERT_GE(drop[1], 4u);
            ASSERT_LE(drop[1], 11u);
            // The disturbed cells lie below the drawn point. For the drop at x 7, y 10 they are
            // row 11, column 7 and row 12, column 8.
            EXPECT_NE(0, field[(drop[1] + 1) * 16 + drop[0]]) << "step " << step;
            EXPECT_NE(0, field[(drop[1] + 2) * 16 + drop[0] + 1]) << "step " << step;
        }
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                if (field[y * 16 + x] != 0)
                {
                    // Random drops reach x 12 and y 13; wanderers x 9 and y 10.
                    EXPECT_LE(x, 12) << "step " << step;
                    EXPECT_GE(y, 1) << "step " << step;
                    EXPECT_LE(y, 13) << "step " << step;
                }
    }
}

// Calls only the render function, never animate, so no new drops feed the field and the single one
// must die out.
TEST_F(ProceduralTexture, LoneRippleDecaysToNothing)
{
    TEX_tdst_Procedural* record = Add(2, 1, 32, 32);
    ASSERT_NE(nullptr, TEX_Proc_RippleField(record));
    TEX_Proc_RippleField(record)[16 * 32 + 16] = 8192;
    // Absolute values keep crests and troughs from cancelling. The field is fetched anew for each
    // cell because rendering switches between two of them.
    auto energy = [&] {
        int64_t sum = 0;
        for (int i = 0; i < 32 * 32; i++) sum += std::abs(int(TEX_Proc_RippleField(record)[i]));
        return sum;
    };
    int64_t early = 0;
    for (int frame = 0; frame < 3000; frame++)
    {
        TEX_gast_ProcKinds[1].pfn_Render(record);
        // Taken after five renders, while the ring is still growing.
        if (frame == 4) early = energy();
    }
    EXPECT_GT(early, 8192);  // the ring spread before it faded
    // Both fields (they alternate) are flat.
    EXPECT_EQ(0, energy());
    // One more render brings the other field to the front, so the second check covers it too.
    TEX_gast_ProcKinds[1].pfn_Render(record);
    EXPECT_EQ(0, energy());
    // A flat surface must give one even colour; which colour it is doesn't matter here.
    for (int i = 0; i < 32 * 32; i++) ASSERT_EQ(record->pul_Pixels[0], record->pul_Pixels[i]);
}

// With no heat fed in, neither fire mode may invent any: each pixel must stay 0, alpha included.
TEST_F(ProceduralTexture, FireOnAColdFieldStaysTransparentBlack)
{
    for (uint32_t mode : {0u, 1u})
    {
        // Drops the previous mode's record, so each mode runs alone.
        TEX_Proc_FreeAll(m_Display);
        TEX_tdst_Procedural* record = Add(int16_t(3 + mode), 2, 16, 16);
        TEX_Proc_SetFireMode(record, mode);
        for (int frame = 0; frame < 20; frame++) ASSERT_EQ(1, TEX_gast_ProcKinds[2].pfn_Render(record));
        for (int i = 0; i < 16 * 16; i++) ASSERT_EQ(0u, record->pul_Pixels[i]) << "mode " << mode;
    }
}

// Pins the exact pixels of all three effects. The ripple's drops and the heat draw from one random
// sequence, so changing the order of records, feeds or updates changes the checksums.
TEST_F(ProceduralTexture, HundredStepsMatchTheirRecordedChecksums)
{
    CRT_srand(1);
    Add(5, 1, 32, 32);
    Add(6, 2, 32, 32);
    Add(7, 2, 32, 32);
    // The array grows with each record: find them once all are added.
    TEX_tdst_Procedural* ripple = TEX_Proc_Find(5);
    TEX_tdst_Procedural* fire = TEX_Proc_Find(6);
    TEX_tdst_Procedural* blur = TEX_Proc_Find(7);
    TEX_Proc_SetFireMode(blur, 1);
    for (int step = 0; step < 100; step++)
    {
        // Heat fed at the bottom as a fire's script would.
        uint8_t* heat = TEX_Proc_FireField(fire);
        uint8_t* blurHeat = TEX_Proc_FireField(blur);
        for (int x = 0; x < 32; x++)
        {
            heat[31 * 32 + x] = heat[30 * 32 + x] = uint8_t(CRT_rand() & 0xFF);
            // Mode 1 is fed in rows 0 and 1, where the other field is fed in rows 30 and 31. One
            // draw fills both rows of a column, so the feed uses 64 draws per step.
            blurHeat[x] = blurHeat[32 + x] = uint8_t(CRT_rand() & 0xFF);
        }
        TEX_Proc_Update(m_Display);
    }
    EXPECT_EQ(3690268997u, Checksum(ripple->pul_Pixels, 32 * 32));
    EXPECT_EQ(1672179097u, Checksum(fire->pul_Pixels, 32 * 32));
    EXPECT_EQ(2883841404u, Checksum(blur->pul_Pixels, 32 * 32));
}

// Each case must end without a hand-over request. The 1025-wide case carries data that matches its
// own size, so only the width can cause the refusal.
TEST_F(ProceduralTexture, RefusedSizesAndVideoDataShowNothing)
{
    struct Case
    {
        uint16_t kind, width, height;
        std::vector<uint8_t> data;
    } cases[] = {
        {1, 8, 16, {}},  {1, 16, 8, {}},  {1, 0, 0, {}},
        {3, 1025, 16, {8, 0, 0, 0, 1, 0, 0, 0}},
        {3, 16, 16, {9, 0, 0, 0, 1, 0, 0, 0}},   // not its own size
        {3, 16, 16, {8, 0, 0}},                   // too short
    };
    for (const Case& c : cases)
    {
        void* state = TEX_Proc_Create(c.kind, c.data.data(), uint32_t(c.data.size()), c.width, c.height);
        // The record is added whatever the create call returned, so the update has to cope with a
        // refused texture.
        TEX_Proc_AddRecord(9, c.kind, 0, state, c.width, c.height, 0);
        TEX_Proc_AllocPixels(m_Display);
        // Cleared after allocation so that only requests made by the update count.
        g_Requests.clear();
        TEX_Proc_Update(m_Display);
        EXPECT_TRUE(g_Requests.empty()) << "kind " << c.kind << " " << c.width << "x" << c.height;
        TEX_Proc_FreeAll(m_Display);
    }
}

// A texture gets the renderer's buffer only when the display is in direct mode and its own flag is
// set. Otherwise it has its own pixels, handed over on each update.
TEST_F(ProceduralTexture, RequestsHandPixelsToTheRenderer)
{
    // Must be set before the textures are added, since the buffer is asked for while pixels are
    // allocated.
    m_Display->st_TexSettings.ul_Flags = TEX_C_ProcDirectMode;
    Add(11, 2, 16, 16, 1);
    Add(12, 2, 16, 16, 0);
    TEX_tdst_Procedural* direct = TEX_Proc_Find(11);
    TEX_tdst_Procedural* plain = TEX_Proc_Find(12);
    ASSERT_EQ(1u, g_Requests.size());
    EXPECT_EQ(TEX_C_ProcRequestBuffer, g_Requests[0].id);
    EXPECT_EQ(0x1000u + 11, g_Requests[0].key);
    EXPECT_EQ(g_RendererBuffer, direct->pul_Pixels);
    ASSERT_NE(nullptr, plain->pul_Pixels);
    g_Requests.clear();
    TEX_Proc_Update(m_Display);
    ASSERT_EQ(1u, g_Requests.size());  // the renderer's own buffer needs no hand-over
    EXPECT_EQ(TEX_C_ProcRequestPixels, g_Requests[0].id);
    EXPECT_EQ(plain->pul_Pixels, g_Requests[0].pixels);
    EXPECT_EQ(12, g_Requests[0].texture);
    // Out of direct mode both are handed over.
    m_Display->st_TexSettings.ul_Flags = 0;
    g_Requests.clear();
    TEX_Proc_Update(m_Display);
    EXPECT_EQ(2u, g_Requests.size());
}

// Detaching releases the records only when a world is attached, so the call is tried both ways.
TEST_F(ProceduralTexture, DetachingTheWorldFreesEveryRecord)
{
    Add(3, 1, 16, 16);
    Add(4, 2, 16, 16);
    // No world attached: nothing to release.
    GDI_DetachWorld(m_Display);
    EXPECT_EQ(2u, TEX_gst_Procedurals.size());
    WOR_tdst_World world{};
    // The world is a local, so the display must have let go of it before the test returns. The
    // last check confirms that.
    m_Display->pst_World = &world;
    GDI_DetachWorld(m_Display);
    EXPECT_TRUE(TEX_gst_Procedurals.empty());
    EXPECT_EQ(nullptr, TEX_Proc_Find(3));
    EXPECT_EQ(nullptr, m_Display->pst_World);
}

// Takes a three-picture stream through container, texture file, record and update. A key holding
// plain text and a key with no file must both show nothing.
TEST_F(ProceduralTexture, VideoPlaysItsStreamFromTheContainerAndLoops)
{
    kootest::TempDir dir(true);
    ERR_InitLog();
    ASSERT_TRUE(kootest::MakeMpeg(dir / "v.m2v", kootest::GreyGraph(3), "mpeg2video"));
    contentkit::ContainerWriter writer;
    writer.AddFile(0x00001234u, kootest::ReadFile(dir / "v.m2v"));
    writer.AddFile(0x00001235u, "not a video stream at all");
    kootest::WriteFile(dir / "Kaelor.BF", writer.Build());
    BIG_Open((dir / "Kaelor.BF").c_str());
    LOA_InitAddressTables();
    struct Case
    {
        uint32_t key;
        bool plays;
    } cases[] = {{0x00001234u, true}, {0x00001235u, false}, {0x00009999u, false}};
    for (const Case& c : cases)
    {
        // The kit's video texture file, read as the world texture load reads it.
        std::string file = contentkit::WriteVideoTexture(16, 16, c.key);
        TEX_tdst_FileDesc desc{};
        desc.uw_Request = TEX_Cuw_ReqHeader | TEX_Cuw_ReqHeaderOnly;
        ASSERT_EQ(1, TEX_File_ReadData(0x00D01161u, &desc, reinterpret_cast<const uint8_t*>(file.data()),
                                       uint32_t(file.size()), false));
        // Parameter 0 is the kind, and parameter 2 is passed on as the record's flags.
        ASSERT_EQ(3u, desc.aul_Param[0]);
        TEX_Proc_AddRecord(20, 3, uint16_t(desc.aul_Param[2]), desc.p_KindData, desc.uw_Width, desc.uw_Height, 0);
        // The record now holds this data, so it is cleared here to keep the descriptor's release
        // from freeing it as well.
        desc.p_KindData = nullptr;
        TEX_File_FreeDesc(&desc);
        TEX_Proc_AllocPixels(m_Display);
        TEX_tdst_Procedural* record = TEX_Proc_Find(20);
        std::vector<uint32_t> shown;
        for (int frame = 0; frame < 5; frame++)
        {
            g_Requests.clear();
            TEX_Proc_Update(m_Display);
            // A playing video is handed over on every update, even the fourth, which brings no new
            // picture.
            EXPECT_EQ(c.plays ? 1u : 0u, g_Requests.size()) << std::hex << c.key;
            shown.push_back(record->pul_Pixels[5 * 16 + 5]);
        }
        if (c.plays)
        {
            EXPECT_NE(shown[0], shown[1]);
            EXPECT_NE(shown[1], shown[2]);
            EXPECT_EQ(shown[2], shown[3]);  // the end of the stream: nothing new
            EXPECT_EQ(shown[0], shown[4]);  // then the first picture again
        }
        else
        {
            EXPECT_EQ(0u, shown[4]);
        }
        TEX_Proc_FreeAll(m_Display);
    }
    LOA_ClearAddressTables();
    BIG_Close();
    // Closed before the log is read back, so that its lines are in the file.
    ERR_CloseLog();
    // The file that is no video stream is named in the log; the others are not.
    std::string log = kootest::ReadFile(dir / "KOO.LOG");
    EXPECT_NE(std::string::npos, log.find("Bad content: key 00001235: not a playable MPEG video stream"));
    EXPECT_EQ(std::string::npos, log.find("key 00001234"));
}

}  // namespace
