// The demo on the AI path, played by the real game headless at 30 frames a
// second: the demo script loads the world, starts the actions, the recorder
// and the effects, and the ribbon mover's own AI instance moves it on its
// circle. Two runs of different lengths: in each last frame the mover is
// drawn where its circle puts it after the passes its AI ran, and elsewhere
// in the longer run; the log has the script's lines and no AI function
// that is not built; the shorter run's frame matches the reviewed golden.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "demo/DemoEffects.h"
#include "scripts/demo/SCRdemoMover.h"
#include "sdk/MATHs/MATHvector.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demoai
{
using apptest::Channel;
using apptest::Image;
using apptest::kDemoHeight;
using apptest::kDemoWidth;

constexpr uint32_t kFrameUs = 33333;
/// The mover shows the room box's geometry: a cube of 1 m.
constexpr float kMoverHalfSize = 0.5f;
/// The frames before the mover's AI first runs: the flow track's first pass
/// loads the world, whose objects run their AI from the next frame on.
constexpr uint32_t kFramesBeforeMoverAI = 1;

struct Rect
{
    float x0, y0, x1, y1;
    float CentreX() const { return 0.5f * (x0 + x1); }
    float CentreY() const { return 0.5f * (y0 + y1); }
};

/// The mover's centre after its AI ran passes passes of the fixed frame
/// time: angle += frame time x speed each pass, the same float sums as the
/// script's.
MATH_tdst_Vector MoverCentre(uint32_t passes)
{
    const float dt = float(kFrameUs) * 1e-6f;
    float angle = 0.0f;
    for (uint32_t n = 0; n < passes; ++n) angle += dt * scrdemo::kMoverSpeed;
    return {scrdemo::kMoverRadius * std::cos(angle) + demo::kMoverStart[0],
            scrdemo::kMoverRadius * std::sin(angle) + demo::kMoverStart[1], demo::kMoverStart[2]};
}

/// The rectangle the camera projects the cube around centre into.
Rect ProjectedCube(const MATH_tdst_Vector& c)
{
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (int corner = 0; corner < 8; ++corner)
    {
        const auto [x, y] = apptest::DemoProjected(c.x + (corner & 1 ? kMoverHalfSize : -kMoverHalfSize),
                                                   c.y + (corner & 2 ? kMoverHalfSize : -kMoverHalfSize),
                                                   c.z + (corner & 4 ? kMoverHalfSize : -kMoverHalfSize));
        r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x), std::max(r.y1, y)};
    }
    return r;
}

/// The ribbon behind the mover is drawn green (0xFF40FF80): its pixels are
/// not the mover's.
bool RibbonColoured(uint32_t c)
{
    return Channel(c, 8) > Channel(c, 16) + 40 && Channel(c, 8) > Channel(c, 0);
}

/// The pixels of the frame that the mover covers: the connected set, from
/// the nearest one to the seed, of pixels that differ from the other run's
/// frame (where the mover stands elsewhere) and are not the ribbon's. Empty
/// (count 0) when no such pixel lies within 4 pixels of the seed.
struct Blob
{
    Rect box{};
    int count = 0;
};

Blob MoverBlob(const Image& frame, const Image& other, float seedX, float seedY)
{
    const int w = int(frame.width), h = int(frame.height);
    auto moving = [&](int x, int y) {
        const uint32_t c = frame.At(uint32_t(x), uint32_t(y));
        return !apptest::Near(c, other.At(uint32_t(x), uint32_t(y)), 12) && !RibbonColoured(c);
    };
    int sx = -1, sy = -1;
    float best = 1e9f;
    for (int y = int(seedY) - 4; y <= int(seedY) + 4; ++y)
        for (int x = int(seedX) - 4; x <= int(seedX) + 4; ++x)
            if (x >= 0 && y >= 0 && x < w && y < h && moving(x, y))
            {
                const float d = std::hypot(float(x) - seedX, float(y) - seedY);
                if (d < best) best = d, sx = x, sy = y;
            }
    Blob blob;
    if (sx < 0) return blob;
    std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
    std::vector<std::pair<int, int>> todo{{sx, sy}};
    seen[size_t(sy) * size_t(w) + size_t(sx)] = 1;
    blob.box = {float(sx), float(sy), float(sx), float(sy)};
    while (!todo.empty())
    {
        const auto [x, y] = todo.back();
        todo.pop_back();
        ++blob.count;
        blob.box = {std::min(blob.box.x0, float(x)), std::min(blob.box.y0, float(y)), std::max(blob.box.x1, float(x)),
                    std::max(blob.box.y1, float(y))};
        const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& [nx, ny] : next)
        {
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            uint8_t& s = seen[size_t(ny) * size_t(w) + size_t(nx)];
            if (s || !moving(nx, ny)) continue;
            s = 1;
            todo.push_back({nx, ny});
        }
    }
    return blob;
}

class DemoAI : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(m_Game.Build()); }

    /// Runs the game for frames frames; answers the log and the last frame.
    void Run(uint32_t frames, std::string* log, Image* frame)
    {
        const kootest::ChildResult run = m_Game.Run(frames, kFrameUs, {{"KOO_SCREENSHOT", "1"}});
        ASSERT_EQ(0, run.exitCode) << run.output;
        *log = kootest::ReadFile(m_Game.Dir() / "KOO.LOG");
        ASSERT_NO_FATAL_FAILURE(m_Game.ReadScreenshot(frame));
    }

    apptest::DemoGame m_Game;
};

TEST_F(DemoAI, TheMoverIsDrawnWhereItsOwnAIPutsItInBothRuns)
{
    const uint32_t frames[2] = {30, 45};
    std::string logs[2];
    Image shots[2];
    for (int r = 0; r < 2; ++r)
    {
        ASSERT_NO_FATAL_FAILURE(Run(frames[r], &logs[r], &shots[r]));
        if (r == 0)
            ASSERT_NO_FATAL_FAILURE(
                apptest::ExpectMatchesGolden(shots[0], m_Game.Dir() / "Screenshot0000.BMP", "demo_frame.bmp"));
    }

    for (int r = 0; r < 2; ++r)
    {
        const std::string& log = logs[r];
        for (const char* line : {"AI demo: change map to list 00D00001", "AI demo: actions started on ",
                                 "AI demo: the time recorder records", " effects", "AI demo: ambient instance "})
            EXPECT_NE(log.find(line), std::string::npos) << frames[r] << " frames: " << line << "\n" << log;
        EXPECT_EQ(log.find("is not built yet"), std::string::npos) << log;
        EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    }

    Rect drawn[2];
    for (int r = 0; r < 2; ++r)
    {
        const MATH_tdst_Vector centre = MoverCentre(frames[r] - kFramesBeforeMoverAI);
        const Rect expected = ProjectedCube(centre);
        const Blob blob = MoverBlob(shots[r], shots[1 - r], expected.CentreX(), expected.CentreY());
        SCOPED_TRACE(testing::Message() << frames[r] << " frames: mover at " << centre.x << " " << centre.y
                                        << ", projected " << expected.x0 << " " << expected.y0 << " " << expected.x1
                                        << " " << expected.y1 << ", drawn " << blob.box.x0 << " " << blob.box.y0
                                        << " " << blob.box.x1 << " " << blob.box.y1 << " (" << blob.count << ")");
        // Most of the projected square is covered.
        ASSERT_GT(float(blob.count), 0.6f * (expected.x1 - expected.x0) * (expected.y1 - expected.y0));
        EXPECT_NEAR(blob.box.CentreX(), expected.CentreX(), 3.0f);
        EXPECT_NEAR(blob.box.CentreY(), expected.CentreY(), 3.0f);
        EXPECT_NEAR(blob.box.x0, expected.x0, 3.0f);
        EXPECT_NEAR(blob.box.x1, expected.x1, 3.0f);
        EXPECT_NEAR(blob.box.y0, expected.y0, 3.0f);
        EXPECT_NEAR(blob.box.y1, expected.y1, 3.0f);
        drawn[r] = blob.box;
    }
    // Fifteen more passes carry it 0.6 rad further round: well apart.
    EXPECT_GT(std::hypot(drawn[1].CentreX() - drawn[0].CentreX(), drawn[1].CentreY() - drawn[0].CentreY()), 30.0f);
}
}  // namespace demoai
