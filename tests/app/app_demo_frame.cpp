// The demo world drawn by the real game at 640 x 480 (headless, software GL):
// the last frame of a short run is saved by KOO_SCREENSHOT=1 and checked at
// probes (the clear colour where nothing is drawn, the lit box, the text's
// glyphs) and against a reviewed golden frame.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace
{

namespace fs = std::filesystem;

/// A 24- or 32-bit BMP as 0x00RRGGBB words, row 0 at the top.
struct Image
{
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t At(uint32_t x, uint32_t y) const { return px[size_t(y) * width + x]; }
};

bool ReadBmp(const std::string& bytes, Image* out)
{
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
    const uint32_t offset = u32(10), w = u32(18), h = u32(22), bpp = uint8_t(bytes[28]);
    if ((bpp != 24 && bpp != 32) || !w || !h || w > 4096 || h > 4096) return false;
    const size_t pitch = (size_t(w) * (bpp / 8) + 3) & ~size_t(3);
    if (offset + pitch * h > bytes.size()) return false;
    out->width = w;
    out->height = h;
    out->px.assign(size_t(w) * h, 0);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + offset + (h - 1 - y) * pitch + x * (bpp / 8);
            out->px[size_t(y) * w + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    return true;
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
    return true;
}

int Channel(uint32_t c, int shift)
{
    return int((c >> shift) & 0xFF);
}

/// A pixel of the box's front face.
std::pair<uint32_t, uint32_t> Probe()
{
    return {365, 320};
}

class DemoFrame : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* exe : {"KOOGame", "KaelorOfOstrel"}) fs::copy_file(Exe(exe), m_Dir / exe);
    }
    static std::string Exe(const char* name) { return std::string(name) == "KOOGame" ? KOO_GAME_EXE : KOO_LAUNCHER_EXE; }
    kootest::TempDir m_Dir;
};

TEST_F(DemoFrame, TheDemoWorldAt640x480MatchesItsGolden)
{
    const std::string folder = m_Dir.Path();
    kootest::ChildResult built = kootest::RunInChild([&] {
        char* argv[] = {const_cast<char*>(KOO_DEMO_EXE), const_cast<char*>(folder.c_str()), nullptr};
        ::execv(KOO_DEMO_EXE, argv);
        std::_Exit(127);
    });
    ASSERT_EQ(0, built.exitCode) << built.output;
    kootest::ChildResult run = kootest::RunInChild([&] {
        ::setenv("KOO_HEADLESS", "1", 1);
        ::setenv("KOO_RUNTIME_DIR", (m_Dir / "rt").c_str(), 1);
        ::setenv("KOO_FRAMES", "30", 1);
        // A second of game time whatever the machine's speed: the start flash has ended.
        ::setenv("KOO_FRAME_TIME_US", "33333", 1);
        ::setenv("KOO_SCREENSHOT", "1", 1);
        ::setenv("KOO_START_LIST", "00D00001", 1);
        ::setenv("KOO_START_CAMERA", "00D00010", 1);
        const std::string path = m_Dir / "KaelorOfOstrel";
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        std::_Exit(127);
    });
    ASSERT_EQ(0, run.exitCode) << run.output;
    Image frame;
    ASSERT_TRUE(ReadBmp(kootest::ReadFile(m_Dir / "Screenshot0000.BMP"), &frame)) << run.output;
    ASSERT_EQ(frame.width, 640u);
    ASSERT_EQ(frame.height, 480u);

    // Nothing drawn above the room's far wall: the world's clear colour (black).
    for (uint32_t x : {40u, 320u, 600u}) EXPECT_TRUE(Near(frame.At(x, 120), 0x000000, 3)) << x;
    // The text's glyphs: white box outlines in the top row of the screen,
    // clear colour inside them and between the words.
    uint32_t bright = 0;
    for (uint32_t y = 28; y < 46; ++y)
        for (uint32_t x = 40; x < 600; ++x) bright += Channel(frame.At(x, y), 0) > 150 && Channel(frame.At(x, y), 16) > 150;
    EXPECT_GT(bright, 200u);
    // The lit box: grey tile texels times the lamps' warm light (red 0xFF,
    // green 0xC0, blue 0x80): not black, red above green above blue.
    const uint32_t box = frame.At(Probe().first, Probe().second);
    EXPECT_GT(Channel(box, 16), 20) << std::hex << box;
    EXPECT_GT(Channel(box, 16), Channel(box, 8)) << std::hex << box;
    EXPECT_GT(Channel(box, 8), Channel(box, 0)) << std::hex << box;

    const std::string goldenPath = std::string(KOO_TEST_SOURCE_DIR) + "/golden/demo_frame.bmp";
    if (std::getenv("KOO_UPDATE_GOLDEN")) fs::copy_file(m_Dir / "Screenshot0000.BMP", goldenPath, fs::copy_options::overwrite_existing);
    Image golden;
    ASSERT_TRUE(ReadBmp(kootest::ReadFile(goldenPath), &golden));
    ASSERT_EQ(golden.px.size(), frame.px.size());
    size_t close = 0;
    for (size_t i = 0; i < frame.px.size(); i++) close += Near(frame.px[i], golden.px[i], 3);
    EXPECT_GE(close * 1000, frame.px.size() * 995) << close << " of " << frame.px.size();
    for (auto [x, y] : {std::pair{320u, 120u}, Probe()}) EXPECT_TRUE(Near(frame.At(x, y), golden.At(x, y), 3)) << x << " " << y;
}

}  // namespace
