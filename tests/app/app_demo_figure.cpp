// The hero's figure in the running game (headless, 60 frames a second): the
// content kit's skinned humanoid, drawn through the engine's skin path, its
// limbs moved by the actions the hero's scripts play. One game plays the
// hero test's road (a stand, a walk, a run, a stop, a jump in place) and
// saves frames at chosen moments (KOO_SCREENSHOT_AT); the hero trace gives
// his place and action, the demo's camera lines where the camera stood.
// The figure's pixels are told by its clothes' colours: the tunic (red and
// blue over green) and the trousers (blue over red and green), lit or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "contentkit/FigureMotion.h"
#include "contentkit/HeroWriter.h"
#include "support/TestSupport.h"

namespace demofigure
{
using apptest::CameraLine;
using apptest::Image;
using apptest::TracePoint;
using contentkit::FigureJoint;

// The hero test's road: standing for a second, a second's walk north (left
// Shift + W), half a second's run (W), a stop and a jump in place (Space at
// 175).
const char* const kRoad = "60 key 42 1\n60 key 17 1\n120 key 42 0\n150 key 17 0\n175 key 57 1\n177 key 57 0\n";
constexpr uint32_t kFrames = 200;
/// The frames saved, by the run length whose last frame they are: standing,
/// a walk's quarter cycle (15 frames at 60 a second), a run's (the run plays
/// seven strides an item at about 12 frames a second: some 10.5 frames), the
/// rise of the jump and the hero back on his feet.
enum Shot
{
    Standing,
    WalkA,
    WalkB,
    RunA,
    RunB,
    Rise,
    Landed,
    ShotCount
};
constexpr uint32_t kShots[ShotCount] = {60, 90, 105, 136, 147, 180, 195};

std::string ShotList()
{
    std::string list;
    for (uint32_t s : kShots) list += (list.empty() ? "" : ",") + std::to_string(s);
    return list;
}

const apptest::SharedRun& Road()
{
    return apptest::PlayShared({}, kFrames, 16667,
                               {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"},
                                {"KOO_SCREENSHOT_AT", ShotList()}},
                               {{"input.txt", kRoad}});
}

enum Cloth : uint8_t
{
    None,
    Tunic,
    Trousers
};
Cloth ClothOf(uint32_t c)
{
    const int r = apptest::Channel(c, 16), g = apptest::Channel(c, 8), b = apptest::Channel(c, 0);
    if (r > g + 25 && b > g + 15) return Tunic;
    if (b > r + 12 && b > g + 10) return Trousers;
    return None;
}

/// The pixels of one cloth in a window round the hero.
struct Extent
{
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, count = 0;
    float Middle() const { return 0.5f * float(x0 + x1); }
};
Extent ExtentOf(const Image& frame, Cloth cloth, int cx, int cy)
{
    Extent e;
    for (int y = std::max(0, cy - 170); y < std::min(int(frame.height), cy + 90); ++y)
        for (int x = std::max(0, cx - 90); x < std::min(int(frame.width), cx + 90); ++x)
            if (ClothOf(frame.At(uint32_t(x), uint32_t(y))) == cloth)
                e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x), e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y),
                ++e.count;
    return e;
}

class DemoFigure : public testing::Test
{
protected:
    void SetUp() override
    {
        const apptest::SharedRun& run = Road();
        ASSERT_EQ(0, run.result.exitCode) << run.result.output;
        ASSERT_EQ(run.log.find("[Content error]"), std::string::npos) << run.log;
        ASSERT_EQ(run.log.find("Bad content"), std::string::npos) << run.log;
        trace = apptest::ReadTrace(run.log);
        for (uint32_t f = 0; f < kFrames; ++f) ASSERT_TRUE(trace.count(f)) << "frame " << f << " traced";
        for (int s = 0; s < ShotCount; ++s) ASSERT_NO_FATAL_FAILURE(run.game.ReadScreenshot(&shots[s], uint32_t(s)));
    }

    /// The hero as the frame saved at the end of a run of frames frames
    /// shows him: the trace's last line before it.
    const TracePoint& HeroAt(uint32_t frames) const { return trace.at(frames - 1); }

    /// The camera the frame saved at the end of a run of frames frames was
    /// drawn from: the camera line of the same count, which the demo script
    /// logs two of the hero's frames earlier; the test takes only frames the
    /// camera stood still round, a line 15 passes before or after the same.
    void StillCamera(uint32_t frames, CameraLine* out) const
    {
        const std::vector<CameraLine> lines = apptest::ReadCameraLines(Road().log);
        auto line = [&](uint32_t f) -> const CameraLine* {
            for (const CameraLine& l : lines)
                if (l.frame == f) return &l;
            return nullptr;
        };
        auto same = [](const CameraLine* a, const CameraLine* b) {
            if (!a || !b) return false;
            for (float d : {a->camera.x - b->camera.x, a->camera.y - b->camera.y, a->camera.z - b->camera.z,
                            a->sight.x - b->sight.x, a->sight.y - b->sight.y, a->sight.z - b->sight.z})
                if (std::fabs(d) > 1e-3f) return false;
            return true;
        };
        const CameraLine* at = line(frames);
        ASSERT_NE(at, nullptr) << "camera line " << frames;
        ASSERT_TRUE(same(at, line(frames - 15)) || same(at, line(frames + 15))) << "the camera stands still at " << frames;
        *out = *at;
    }

    std::map<uint32_t, TracePoint> trace;
    std::array<Image, ShotCount> shots;
};

/// Where the figure's clothes end on the screen at a pose, for a hero facing
/// north (his sight +y) at the trace's place: the highest point of the
/// tunic (the base of the neck, the shoulders and the sleeves) and the
/// lowest of the trousers (the knees and the boots' tops), projected
/// through the camera.
struct Ends
{
    float tunicTop, trousersBottom;
};
Ends EndsAt(const contentkit::FigurePose& pose, const TracePoint& hero, const CameraLine& camera)
{
    const contentkit::FigureBody body = contentkit::HeroFigureLook().body;
    const auto at = contentkit::FigurePosePlaces(pose, body);
    auto y = [&](const std::array<float, 3>& p) {
        const apptest::Vec3 world{hero.x - p[0], hero.y - p[1], hero.z + p[2]};
        return apptest::Projected(camera, world, apptest::kDemoWidth, apptest::kDemoHeight).second;
    };
    auto along = [&](FigureJoint a, FigureJoint b, float t) {
        const auto& p = at[size_t(a)];
        const auto& q = at[size_t(b)];
        return std::array<float, 3>{p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t};
    };
    Ends e{1e9f, -1e9f};
    for (const auto& p : {at[size_t(FigureJoint::Head)], at[size_t(FigureJoint::UpperArmA)], at[size_t(FigureJoint::UpperArmB)],
                          along(FigureJoint::UpperArmA, FigureJoint::ForearmA, 0.88f),
                          along(FigureJoint::UpperArmB, FigureJoint::ForearmB, 0.88f)})
        e.tunicTop = std::min(e.tunicTop, y(p));
    for (const auto& p : {at[size_t(FigureJoint::ShinA)], at[size_t(FigureJoint::ShinB)],
                          along(FigureJoint::ShinA, FigureJoint::FootA, 0.67f),
                          along(FigureJoint::ShinB, FigureJoint::FootB, 0.67f)})
        e.trousersBottom = std::max(e.trousersBottom, y(p));
    return e;
}

contentkit::FigurePose Pose(contentkit::FigureMotion motion, float phase)
{
    return contentkit::FigurePoseAt({motion}, phase, contentkit::HeroFigureLook().body);
}

// Standing at the start and back on his feet after the jump, with the camera
// still: the figure's tunic and trousers are centred on the hero's place
// projected through the logged camera, and end where the standing pose puts
// the shoulders and the boots' tops.
TEST_F(DemoFigure, TheFigureIsDrawnWhereTheTraceAndTheCameraPutTheHero)
{
    for (const Shot s : {Standing, Landed})
    {
        SCOPED_TRACE(kShots[s]);
        const TracePoint& hero = HeroAt(kShots[s]);
        ASSERT_EQ(hero.state, 3);
        ASSERT_EQ(hero.action, 1) << "standing";
        CameraLine camera;
        ASSERT_NO_FATAL_FAILURE(StillCamera(kShots[s], &camera));
        const auto [fx, fy] = apptest::Projected(camera, {hero.x, hero.y, hero.z}, apptest::kDemoWidth, apptest::kDemoHeight);
        const Extent tunic = ExtentOf(shots[s], Tunic, int(fx), int(fy));
        const Extent trousers = ExtentOf(shots[s], Trousers, int(fx), int(fy));
        ASSERT_GT(tunic.count, 500) << "the tunic near " << fx << " " << fy;
        ASSERT_GT(trousers.count, 300) << "the trousers near " << fx << " " << fy;
        EXPECT_NEAR(tunic.Middle(), fx, 3.0f);
        EXPECT_NEAR(trousers.Middle(), fx, 3.0f);
        const Ends want = EndsAt(Pose(contentkit::FigureMotion::Stand, 0.0f), hero, camera);
        EXPECT_NEAR(float(tunic.y0), want.tunicTop, 8.0f);
        EXPECT_NEAR(float(trousers.y1), want.trousersBottom, 8.0f);
        EXPECT_LT(float(trousers.y1), fy) << "above his feet: the boots below";
    }
}

/// The share of the pixels one of the two frames shows a cloth at that the
/// other does not, over a window of a, b offset by (dx, dy).
float Mismatch(const Image& a, const Image& b, int x0, int x1, int y0, int y1, int dx, int dy)
{
    int shown = 0, differ = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const Cloth ca = ClothOf(a.At(uint32_t(x), uint32_t(y)));
            const Cloth cb = ClothOf(b.At(uint32_t(x + dx), uint32_t(y + dy)));
            if (ca == None && cb == None) continue;
            ++shown;
            differ += ca != cb;
        }
    return shown ? float(differ) / float(shown) : 0.0f;
}

// A quarter cycle apart in the walk and in the run, with the frames matched
// on the middle of the torso (the camera follows the hero with a few pixels
// of play): the torso's pixels stay close, the legs' differ.
TEST_F(DemoFigure, AQuarterCycleApartTheLegsDifferWhileTheTorsoStaysClose)
{
    const struct
    {
        Shot a, b;
        int action;
    } pairs[] = {{WalkA, WalkB, 3}, {RunA, RunB, 4}};
    for (const auto& p : pairs)
    {
        SCOPED_TRACE(kShots[p.a]);
        for (const Shot s : {p.a, p.b}) ASSERT_EQ(HeroAt(kShots[s]).action, p.action) << kShots[s];
        const Image &a = shots[p.a], &b = shots[p.b];
        const Extent tunic = ExtentOf(a, Tunic, 320, 330), trousers = ExtentOf(a, Trousers, 320, 330);
        ASSERT_GT(tunic.count, 500);
        ASSERT_GT(trousers.count, 300);
        ASSERT_GT(tunic.x0, 10);
        ASSERT_LT(tunic.x1, int(a.width) - 10);
        ASSERT_LT(trousers.y1 + 30, int(a.height));
        const int cx = int(tunic.Middle()), half = (tunic.x1 - tunic.x0) * 3 / 10;
        float torso = 2.0f;
        int bestX = 0, bestY = 0;
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -5; dx <= 5; ++dx)
            {
                const float m = Mismatch(a, b, cx - half, cx + half, tunic.y0, tunic.y1, dx, dy);
                if (m < torso) torso = m, bestX = dx, bestY = dy;
            }
        const float legs = Mismatch(a, b, tunic.x0, tunic.x1, (trousers.y0 + trousers.y1) / 2, trousers.y1 + 20, bestX, bestY);
        EXPECT_LT(torso, 0.15f) << "the torso's cloth moved";
        EXPECT_GT(legs, 0.5f) << "the legs' cloth stayed";
    }
}

// The jump in place, the camera still: in the rise (the trace's action 48,
// the hero going up) the tunic's top and the trousers' bottom sit where the
// jump's pose at that time of the action puts the shoulders and the tucked
// knees, not where standing would; back on his feet (action 1) they sit
// where standing puts them.
TEST_F(DemoFigure, TheJumpsRiseAndTheLandingShowThePoseOfTheTracedAction)
{
    const TracePoint& rising = HeroAt(kShots[Rise]);
    ASSERT_EQ(rising.action, 48);
    ASSERT_EQ(rising.state, 4);
    ASSERT_GT(rising.z, trace.at(kShots[Rise] - 2).z) << "going up";
    // The frame saved after a run of n frames shows the pose the animation
    // step of frame n - 1 played: the action's frames since the one the
    // trace first shows it in.
    uint32_t start = kShots[Rise] - 1;
    while (trace.at(start - 1).action == 48) --start;
    const float phase = float(kShots[Rise] - 1 - start) / 60.0f;
    CameraLine camera;
    ASSERT_NO_FATAL_FAILURE(StillCamera(kShots[Rise], &camera));
    const auto [fx, fy] = apptest::Projected(camera, {rising.x, rising.y, rising.z}, apptest::kDemoWidth, apptest::kDemoHeight);
    const Extent tunic = ExtentOf(shots[Rise], Tunic, int(fx), int(fy));
    const Extent trousers = ExtentOf(shots[Rise], Trousers, int(fx), int(fy));
    ASSERT_GT(tunic.count, 500);
    ASSERT_GT(trousers.count, 200);
    const Ends jump = EndsAt(Pose(contentkit::FigureMotion::Jump, phase), rising, camera);
    const Ends stand = EndsAt(Pose(contentkit::FigureMotion::Stand, 0.0f), rising, camera);
    EXPECT_NEAR(float(tunic.y0), jump.tunicTop, 8.0f);
    EXPECT_NEAR(float(trousers.y1), jump.trousersBottom, 8.0f);
    EXPECT_GT(std::fabs(float(trousers.y1) - stand.trousersBottom), 16.0f) << "the knees are tucked";

    const TracePoint& landed = HeroAt(kShots[Landed]);
    ASSERT_EQ(landed.state, 3);
    ASSERT_EQ(landed.action, 1);
    ASSERT_EQ(trace.at(kShots[Landed] - 3).action, 1) << "on his feet a few frames already";
    CameraLine still;
    ASSERT_NO_FATAL_FAILURE(StillCamera(kShots[Landed], &still));
    const auto [lx, ly] = apptest::Projected(still, {landed.x, landed.y, landed.z}, apptest::kDemoWidth, apptest::kDemoHeight);
    const Extent legs = ExtentOf(shots[Landed], Trousers, int(lx), int(ly));
    const Ends standing = EndsAt(Pose(contentkit::FigureMotion::Stand, 0.0f), landed, still);
    EXPECT_NEAR(float(legs.y1), standing.trousersBottom, 8.0f);
}
}  // namespace demofigure
