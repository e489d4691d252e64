// The demo on the AI path, played by the real game headless at 30 frames a
// second: the demo script loads the world, starts the actions, the recorder
// and the effects, and the ribbon mover's own AI instance moves it on its
// circle. Runs of 24 and 30 frames: in each last frame the mover is drawn
// where its circle puts it after the passes its AI ran (its edges within 3
// pixels of the cube projected through the game camera's logged line),
// elsewhere in the shorter run; a run of 45 frames, where it has gone on
// round to the frame's left edge, gives the frame it is compared against.
// One run of 45 frames saves all three frames (the support's ShortDemoRun).
// The log has the script's lines and no content error; the
// 30-frame picture matches the reviewed golden.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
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
using apptest::CameraLine;
using apptest::Channel;
using apptest::Image;
using apptest::kDemoHeight;
using apptest::kDemoWidth;

constexpr uint32_t kFrameUs = 33333;
/// The mover shows the room box's geometry: a cube of 1 m.
constexpr float kMoverHalfSize = 0.5f;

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

/// Where the camera draws a point.
std::pair<float, float> Drawn(const CameraLine& camera, float x, float y, float z)
{
    return apptest::Projected(camera, {x, y, z}, kDemoWidth, kDemoHeight);
}

/// The eight corners of the cube around c as the camera draws them.
std::vector<std::pair<float, float>> ProjectedCorners(const CameraLine& camera, const MATH_tdst_Vector& c)
{
    std::vector<std::pair<float, float>> out;
    for (int corner = 0; corner < 8; ++corner)
        out.push_back(Drawn(camera, c.x + (corner & 1 ? kMoverHalfSize : -kMoverHalfSize),
                            c.y + (corner & 2 ? kMoverHalfSize : -kMoverHalfSize),
                            c.z + (corner & 4 ? kMoverHalfSize : -kMoverHalfSize)));
    return out;
}

/// Where the line at = v (v the second coordinate of each point when across
/// is false, the first when true) cuts the outline of the points' convex
/// hull: the far end, largest coordinate along the line; NaN when it misses.
/// Every segment between two corners lies in the hull and the hull's edges
/// are among them.
float FarEnd(const std::vector<std::pair<float, float>>& points, float v, bool across)
{
    float far = NAN;
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size(); ++j)
        {
            const float a0 = across ? points[i].first : points[i].second, a1 = across ? points[j].first : points[j].second;
            const float b0 = across ? points[i].second : points[i].first, b1 = across ? points[j].second : points[j].first;
            if (a0 == a1 || (a0 - v) * (a1 - v) > 0.0f) continue;
            const float at = b0 + (v - a0) / (a1 - a0) * (b1 - b0);
            far = std::isnan(far) ? at : std::max(far, at);
        }
    return far;
}

/// A pixel where the frame differs from the other run's frame.
bool Differs(const Image& frame, const Image& other, int x, int y)
{
    return !apptest::Near(frame.At(uint32_t(x), uint32_t(y)), other.At(uint32_t(x), uint32_t(y)), 12);
}

/// The middle of a list of offsets; NaN when empty.
float Median(std::vector<float> v)
{
    if (v.empty()) return NAN;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

/// How far the drawn mover's right and bottom edges lie from the projected
/// cube's: per row, the last pixel that differs from the other frame within
/// 8 pixels of the outline's right end, against that end; per column the
/// same for the bottom. Rows where the ribbon (0.2 m about the centre, with
/// a pixel's margin) or the other run's ribbon may lie are left out, and so
/// is the top edge, which meets the animated screen behind. The medians
/// stand for each edge.
std::pair<float, float> EdgeOffsets(const Image& frame, const Image& other, const CameraLine& camera,
                                    const MATH_tdst_Vector& c)
{
    const std::vector<std::pair<float, float>> corners = ProjectedCorners(camera, c);
    float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
    for (const auto& [x, y] : corners)
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
    const float bandTop = Drawn(camera, c.x, c.y, c.z + 0.25f).second - 3.0f;
    const float bandBottom = Drawn(camera, c.x, c.y, c.z - 0.25f).second + 3.0f;
    std::vector<float> rights, bottoms;
    for (int y = int(top) + 2; y < int(bottom) - 1; ++y)
    {
        const float centre = float(y) + 0.5f;
        if (centre >= bandTop && centre <= bandBottom) continue;
        const float end = FarEnd(corners, centre, false);
        int last = -1;
        for (int x = int(end) - 8; x <= int(end) + 8; ++x)
            if (x >= 0 && x < int(kDemoWidth) && Differs(frame, other, x, y)) last = x;
        if (last >= 0) rights.push_back(float(last) + 0.5f - end);
    }
    for (int x = int(left) + 2; x < int(right) - 1; ++x)
    {
        const float end = FarEnd(corners, float(x) + 0.5f, true);
        int last = -1;
        for (int y = int(end) - 8; y <= int(end) + 8; ++y)
            if (y >= 0 && y < int(kDemoHeight) && Differs(frame, other, x, y)) last = y;
        if (last >= 0) bottoms.push_back(float(last) + 0.5f - end);
    }
    EXPECT_GT(rights.size(), 10u);
    EXPECT_GT(bottoms.size(), 20u);
    return {Median(rights), Median(bottoms)};
}

/// The share of the pixels of the cube's projected front face, 5 pixels in
/// from its edges, that differ between the two frames.
float ShareDiffering(const Image& frame, const Image& other, const CameraLine& camera, const MATH_tdst_Vector& c)
{
    // The front face: the corners nearer the camera.
    const auto [x0, y0] = Drawn(camera, c.x - kMoverHalfSize, c.y - kMoverHalfSize, c.z + kMoverHalfSize);
    const auto [x1, y1] = Drawn(camera, c.x + kMoverHalfSize, c.y - kMoverHalfSize, c.z - kMoverHalfSize);
    int count = 0, differing = 0;
    for (int y = int(y0) + 5; y < int(y1) - 5; ++y)
        for (int x = int(x0) + 5; x < int(x1) - 5; ++x) ++count, differing += Differs(frame, other, x, y);
    return count ? float(differing) / float(count) : 0.0f;
}

TEST(DemoAI, TheMoverIsDrawnWhereItsOwnAIPutsIt)
{
    // The runs checked, then the one whose frame they are compared against:
    // one run of the longest, which also saves the frames the shorter runs
    // end on and logs each, so that each run's log is the part before it.
    const uint32_t(&frames)[3] = apptest::kShortRunFrames;
    static_assert(apptest::kShortRunFrameUs == kFrameUs);
    const apptest::SharedRun& run = apptest::ShortDemoRun();
    ASSERT_EQ(0, run.result.exitCode) << run.result.output;
    std::string logs[3];
    Image shots[3];
    for (int r = 0; r < 3; ++r)
    {
        logs[r] = apptest::LogOfFirstFrames(run.log, frames[r], frames[2]);
        ASSERT_FALSE(logs[r].empty()) << frames[r] << " frames: the frame is not saved\n" << run.log;
        ASSERT_NO_FATAL_FAILURE(run.game.ReadScreenshot(&shots[r], uint32_t(r)));
    }
    ASSERT_NO_FATAL_FAILURE(apptest::ExpectMatchesGolden(shots[1], run.game.ScreenshotPath(1), "demo_frame.bmp"));

    for (int r = 0; r < 3; ++r)
    {
        const std::string& log = logs[r];
        for (const char* line : {"AI demo: physics for 2 moving objects", "AI demo: actions started on ",
                                 "AI demo: the time recorder records", "AI demo: 6 effects", "AI demo: ambient instance "})
            EXPECT_NE(log.find(line), std::string::npos) << frames[r] << " frames: " << line << "\n" << log;
        EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    }

    // The camera each run's last frame was drawn from: it follows the
    // standing hero and stands still from the 15th frame on, once its
    // start-up has placed it.
    CameraLine cameras[3];
    for (int r = 0; r < 3; ++r)
    {
        const std::vector<CameraLine> lines = apptest::ReadCameraLines(logs[r]);
        ASSERT_FALSE(lines.empty()) << logs[r];
        cameras[r] = lines.back();
        for (const CameraLine& l : lines)
        {
            if (l.frame < 15) continue;
            EXPECT_NEAR(l.camera.x, cameras[0].camera.x, 1e-4f) << frames[r] << " frames, line " << l.frame;
            EXPECT_NEAR(l.camera.y, cameras[0].camera.y, 1e-4f) << frames[r] << " frames, line " << l.frame;
            EXPECT_NEAR(l.camera.z, cameras[0].camera.z, 1e-4f) << frames[r] << " frames, line " << l.frame;
            EXPECT_NEAR(l.sight.x, cameras[0].sight.x, 1e-4f) << frames[r] << " frames, line " << l.frame;
            EXPECT_NEAR(l.sight.y, cameras[0].sight.y, 1e-4f) << frames[r] << " frames, line " << l.frame;
            EXPECT_NEAR(l.sight.z, cameras[0].sight.z, 1e-4f) << frames[r] << " frames, line " << l.frame;
        }
    }

    MATH_tdst_Vector centres[2];
    for (int r = 0; r < 2; ++r)
    {
        // A run's last frame is drawn once the mover's AI has run a pass for
        // every frame of it, each of the fixed frame time (game time runs at
        // its own speed from the first frame on).
        centres[r] = MoverCentre(frames[r]);
        const auto [right, bottom] = EdgeOffsets(shots[r], shots[2], cameras[r], centres[r]);
        // Seen from above, the differing pixels end within some 1.5 pixels of
        // the outline's right end in both runs.
        EXPECT_NEAR(right, 0.0f, 4.0f) << frames[r] << " frames: the right edge";
        EXPECT_NEAR(bottom, 0.0f, 3.0f) << frames[r] << " frames: the bottom edge";
        // The block the face is seen against in the other frame carries the
        // same tiles: some of the face's pixels match it by chance.
        EXPECT_GT(ShareDiffering(shots[r], shots[2], cameras[r], centres[r]), 0.6f) << frames[r] << " frames: its front face";
    }
    // Six passes apart: the shorter run shows the floor and the ribbon where
    // the longer one shows the mover's front face.
    EXPECT_GT(ShareDiffering(shots[1], shots[0], cameras[1], centres[1]), 0.3f);
}
}  // namespace demoai
