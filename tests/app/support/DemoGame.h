#pragma once
// The demo as a player runs it: the game and its launcher copied into the
// test's folder, the demo data built there by the demo builder, and the
// launcher run headless in a child process. Also what the demo tests read
// back: its screenshots, the hero trace and the demo's camera lines in the
// log, a golden comparison and the projection through a logged camera.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace apptest
{
class DemoGame
{
public:
    /// Copies the game and its launcher into the folder.
    DemoGame();

    /// Builds the demo data with the builder's options before the folder; a
    /// failure fails the test.
    void Build(const std::vector<std::string>& builderOptions = {});

    /// Runs the launcher headless for frames frames of frameTimeUs
    /// microseconds each, with the calendar clock fixed (the sound engine
    /// seeds the shared random sequence with it) and the extra environment;
    /// the launcher starts in the folder.
    kootest::ChildResult Run(uint32_t frames, uint32_t frameTimeUs,
                             const std::vector<std::pair<std::string, std::string>>& environment = {}) const;

    const kootest::TempDir& Dir() const { return m_Dir; }

private:
    kootest::TempDir m_Dir;
};

/// A 24- or 32-bit BMP as 0x00RRGGBB words, row 0 at the top.
struct Image
{
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t At(uint32_t x, uint32_t y) const { return px[size_t(y) * width + x]; }
};
/// False for anything but a BMP of 24 or 32 bits of at most 4096 x 4096
/// whose pixels lie inside the bytes.
bool ReadBmp(const std::string& bytes, Image* out);
int Channel(uint32_t colour, int shift);
/// Every channel within the tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance);
/// The hero figure's colour as the frame shows it (the post effects soften
/// it a little): strong red and blue, little green.
bool FigureColoured(uint32_t colour);
/// The share of the frame's pixels within 3 of the golden of the name in
/// tests/app/golden (which KOO_UPDATE_GOLDEN replaces by the screenshot
/// first); -1 when the golden cannot be read or differs in size.
double GoldenShare(const Image& frame, const std::string& screenshot, const std::string& goldenName);

/// A line of the hero trace (KOO_HERO_TRACE).
struct TracePoint
{
    float x, y, z;
    int state, sub, action;
};
/// The trace lines of a log, by frame.
std::map<uint32_t, TracePoint> ReadTrace(const std::string& log);

struct Vec3
{
    float x, y, z;
};
/// A "Demo camera:" line of the demo script.
struct CameraLine
{
    uint32_t frame;
    Vec3 point, camera, sight;
    float focale;
    uint32_t zone;
    float trajPos;
};
/// The camera lines of a log, in order.
std::vector<CameraLine> ReadCameraLines(const std::string& log);
/// Where the logged camera draws the point on a width x height frame (x,
/// y from the top left, unrounded): the view takes the sight as forward,
/// its horizontal right as right and the focale across the width.
std::pair<float, float> Projected(const CameraLine& camera, Vec3 p, uint32_t width, uint32_t height);
}  // namespace apptest
