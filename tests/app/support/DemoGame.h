#pragma once
// The demo as a player runs it: the game and its launcher put into the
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
/// A 24- or 32-bit BMP as 0x00RRGGBB words, row 0 at the top.
struct Image
{
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t At(uint32_t x, uint32_t y) const { return px[size_t(y) * width + x]; }
};

/// Reads a BMP file's bytes; false when they are not a 24- or 32-bit one of
/// at most 4096 x 4096 pixels.
bool ReadBmp(const std::string& bytes, Image* out);

/// One channel of a 0x00RRGGBB word (shift 16 red, 8 green, 0 blue).
inline int Channel(uint32_t c, int shift)
{
    return int((c >> shift) & 0xFF);
}

/// Every channel of a and b within tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance);

/// The demo's frame size.
constexpr uint32_t kDemoWidth = 640, kDemoHeight = 480;

/// The frame agrees with the reviewed golden of that name in
/// tests/app/golden/ (every channel within 3 at 99.5 % of the pixels). With
/// KOO_UPDATE_GOLDEN set the golden is first replaced by the file shot.
void ExpectMatchesGolden(const Image& frame, const std::string& shot, const std::string& goldenName);

/// Puts the game and its launcher into the folder.
void PutGameInto(const std::string& folder);
/// Puts the demo data the builder makes with these options into the folder:
/// built once per process, then copied. A failed build fails the test.
void PutDemoDataInto(const std::string& folder, const std::vector<std::string>& builderOptions = {});

class DemoGame
{
public:
    /// Puts the game and its launcher into the folder.
    DemoGame();

    /// Puts the demo data the builder makes with these options into the
    /// folder (built once per process, then copied); a failure fails the test.
    void Build(const std::vector<std::string>& builderOptions = {});

    /// Runs the launcher headless for frames frames of frameTimeUs
    /// microseconds each, with the calendar clock fixed (the sound engine
    /// seeds the shared random sequence with it) and the extra environment
    /// (a name with an empty value is removed from it); the launcher starts
    /// in the folder. A run that ends only by the leak
    /// checker's own fault at exit is run again from the folder as it was.
    /// The run is played once per run of the tests (kootest::CachedFolder):
    /// the same run asked for again, from a folder holding the same files,
    /// with the same programs and environment, puts the folder as the first
    /// one left it and answers its result.
    kootest::ChildResult Run(uint32_t frames, uint32_t frameTimeUs,
                             const std::vector<std::pair<std::string, std::string>>& environment = {}) const;
    /// Such a run played now, whatever was played before (a test that
    /// compares two plays of one run).
    kootest::ChildResult RunAgain(uint32_t frames, uint32_t frameTimeUs,
                                  const std::vector<std::pair<std::string, std::string>>& environment = {}) const;
    /// Starts such a run without waiting for it (kootest::FinishChild waits):
    /// games in different folders can run side by side.
    kootest::StartedChild Start(uint32_t frames, uint32_t frameTimeUs,
                                const std::vector<std::pair<std::string, std::string>>& environment = {}) const;

    const kootest::TempDir& Dir() const { return m_Dir; }
    /// The folder as it is now, the game's executables left out: a rerun
    /// restores it first.
    kootest::FolderSnapshot Snapshot() const;

    /// Reads a frame a run saved (ScreenshotNNNN.BMP, the number-th, by
    /// default the first); a file that is missing or not a demo-sized BMP
    /// fails the test.
    void ReadScreenshot(Image* frame, uint32_t number = 0) const;
    /// The path of the number-th screenshot.
    std::string ScreenshotPath(uint32_t number = 0) const;

private:
    kootest::TempDir m_Dir;
};

/// A run of DemoGame::Run's.
struct RunOrder
{
    const DemoGame* game;
    uint32_t frames, frameTimeUs;
    std::vector<std::pair<std::string, std::string>> environment;
};
/// Plays the runs as DemoGame::Run does, side by side (the games in
/// different folders); their results in order.
std::vector<kootest::ChildResult> RunSideBySide(const std::vector<RunOrder>& orders);

/// A run that the tests of one process share: the first test that asks for
/// it builds the demo data and plays it, the others read the same folder,
/// output and log (a test run in a process of its own plays it itself).
struct SharedRun
{
    DemoGame game;
    kootest::ChildResult result;  ///< exit code -1 and the reason when the data was not built
    std::string log;              ///< KOO.LOG after the run
};
/// The shared run of the data the builder makes with builderOptions, played
/// as DemoGame::Run plays it, with the files (name, text) written into the
/// folder first.
const SharedRun& PlayShared(const std::vector<std::string>& builderOptions, uint32_t frames, uint32_t frameTimeUs,
                            const std::vector<std::pair<std::string, std::string>>& environment,
                            const std::vector<std::pair<std::string, std::string>>& files = {});

/// The demo for 45 frames of 33,333 µs with the frames that runs of 24, 30
/// and 45 frames end on saved (KOO_SCREENSHOT_AT, KOO_SCREENSHOT):
/// Screenshot0000.BMP, 0001 and 0002.
constexpr uint32_t kShortRunFrameUs = 33333;
constexpr uint32_t kShortRunFrames[3] = {24, 30, 45};
const SharedRun& ShortDemoRun();

/// The part of a run's log that a run of frames frames would have written:
/// up to the line KOO_SCREENSHOT_AT logs on saving that run's last frame;
/// the whole log when frames is the run's own count. Empty when the line is
/// missing.
std::string LogOfFirstFrames(const std::string& log, uint32_t frames, uint32_t runFrames);

/// The colours of the hero figure's clothes as the frame shows them, lit or
/// in shade: the tunic's red and blue over green, the trousers' blue.
bool FigureColoured(uint32_t colour);
/// The share of the frame's pixels within 3 of the golden of the name in
/// tests/app/golden (which KOO_UPDATE_GOLDEN replaces by the screenshot
/// first); -1 when the golden cannot be read or differs in size.
double GoldenShare(const Image& frame, const std::string& screenshot, const std::string& goldenName);

/// A line of a log other than the hero trace's, with the frame it was
/// written in: the one after the last hero trace line before it.
struct FrameLine
{
    uint32_t frame;
    std::string text;
};
/// The log's lines but the hero trace's, in order.
std::vector<FrameLine> FramedLines(const std::string& log);

/// A line of the hero trace (KOO_HERO_TRACE).
struct TracePoint
{
    float x, y, z;
    int state, sub, action;
    /// The hero's life (-1 on a line without it).
    int life = -1;
};
/// The trace lines of a log, by frame.
std::map<uint32_t, TracePoint> ReadTrace(const std::string& log);

/// A line of the companion trace (KOO_COMPANION_TRACE).
struct CompanionPoint
{
    float x, y, z;
    int state, sub, action, order;
};
/// The companion trace lines of a log, by frame.
std::map<uint32_t, CompanionPoint> ReadCompanionTrace(const std::string& log);

/// A line of the enemy trace (KOO_ENEMY_TRACE).
struct EnemyPoint
{
    uint32_t key;
    float x, y, z;
    int beh, cls, action, life;
    uint32_t target;
    int tlife;
};
/// The enemy trace's lines of the demo's soldier S (a copy of its template:
/// no content key of its own), by frame.
std::map<uint32_t, EnemyPoint> ReadSoldierTrace(const std::string& log);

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
