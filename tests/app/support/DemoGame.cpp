/*
 * Prepares folders for the demo game, plays it headless in a child process and turns its
 * screenshots and log into values that tests can compare. A folder gets the two programs first and
 * the built demo data next; a run then leaves its log and pictures beside them. Runs go through
 * two stores: one keeps finished folders under a key of everything the run depends on, the other
 * keeps whole runs in memory for tests of one process. The readers at the end take the log as
 * plain text and skip lines that do not have the expected form.
 */
#include "app/support/DemoGame.h"

#include "demo/DemoEnemies.h"
#include "demo/DemoHero.h"
#include "support/DemoData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>

namespace apptest
{
// Reads 24 or 32 bit bitmaps stored bottom row first into pixels of the form 0xRRGGBB, top row
// first. On false the image is left as it was. A height stored as negative, which means top row
// first, shows up as a huge unsigned number and is refused by the 4096 limit.
bool ReadBmp(const std::string& bytes, Image* out)
{
    auto u32 = [&](size_t at) {
        // Each byte goes through uint8_t first: where char is signed, a byte such as 0xFF would
        // otherwise spread ones over the upper bits.
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    // The file header has 14 bytes and the information header 40. This test must stay ahead of the
    // reads below, which go up to byte 28 without a check of their own.
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
    const uint32_t offset = u32(10), w = u32(18), h = u32(22), bpp = uint8_t(bytes[28]);
    if ((bpp != 24 && bpp != 32) || !w || !h || w > 4096 || h > 4096) return false;
    // Stored rows are padded to a multiple of four bytes: a row of 5 pixels at 24 bits has 15
    // bytes and takes 16.
    const size_t pitch = (size_t(w) * (bpp / 8) + 3) & ~size_t(3);
    // Checks the whole pixel area at once, so that the loop needs no test for each pixel.
    if (offset + pitch * h > bytes.size()) return false;
    out->width = w;
    out->height = h;
    out->px.assign(size_t(w) * h, 0);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            // Row y = 0 of the image is the last one stored. The bytes lie in the order blue,
            // green, red; a fourth one is ignored.
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + offset + (h - 1 - y) * pitch + x * (bpp / 8);
            out->px[size_t(y) * w + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    return true;
}

// Each channel is compared by itself. With a tolerance of 3, 0x101010 and 0x131010 are near, while
// 0x101010 and 0x141010 are not.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(Channel(a, s) - Channel(b, s)) > tolerance) return false;
    return true;
}

void ExpectMatchesGolden(const Image& frame, const std::string& shot, const std::string& goldenName)
{
    const double share = GoldenShare(frame, shot, goldenName);
    // GoldenShare reports a golden it cannot use as a negative share; that case ends here with its
    // own message and is not taken for a bad picture.
    ASSERT_GE(share, 0.0) << "the golden " << goldenName << " cannot be read or differs in size";
    // Of 1000 pixels at most five may be off.
    EXPECT_GE(share, 0.995) << "of the pixels near " << goldenName;
}

void PutGameInto(const std::string& folder)
{
    // Linked where the file system allows (each is some 150 MB in a
    // sanitizer build), copied elsewhere: the game starts from its folder.
    for (const auto& [from, to] : {std::pair{KOO_GAME_EXE, "KOOGame"}, std::pair{KOO_LAUNCHER_EXE, "KaelorOfOstrel"}})
    {
        // With an error code the failed link does not throw, which leaves room for the copy. The
        // copy has no such argument, so if it fails as well, the exception ends the set-up.
        std::error_code linkFailed;
        std::filesystem::create_hard_link(from, std::filesystem::path(folder) / to, linkFailed);
        if (linkFailed) std::filesystem::copy_file(from, std::filesystem::path(folder) / to);
    }
}

void PutDemoDataInto(const std::string& folder, const std::vector<std::string>& builderOptions)
{
    // The builder writes the same files whatever the folder: the tests of
    // one run copy the first build of these options (each game writes its
    // own log, profiles and screenshots into its folder).
    const kootest::ChildResult built = kootest::PutDemoData(KOO_DEMO_EXE, builderOptions, folder);
    // ASSERT returns from this function only. Callers have to look for a fatal failure themselves,
    // as PlayShared does.
    ASSERT_EQ(0, built.exitCode) << built.output;
}

DemoGame::DemoGame()
{
    PutGameInto(m_Dir.Path());
}

void DemoGame::Build(const std::vector<std::string>& builderOptions)
{
    PutDemoDataInto(m_Dir.Path(), builderOptions);
}

std::string DemoGame::ScreenshotPath(uint32_t number) const
{
    char name[32];
    // The number is padded to four digits: 7 gives Screenshot0007.BMP.
    std::snprintf(name, sizeof(name), "Screenshot%04u.BMP", number);
    return m_Dir / name;
}

// Fails the test when the picture is missing, cannot be read or has another size than the demo's.
// The caller goes on after that unless it checks for a fatal failure.
void DemoGame::ReadScreenshot(Image* frame, uint32_t number) const
{
    ASSERT_TRUE(ReadBmp(kootest::ReadFile(ScreenshotPath(number)), frame)) << ScreenshotPath(number);
    ASSERT_EQ(frame->width, kDemoWidth);
    ASSERT_EQ(frame->height, kDemoHeight);
}

namespace
{
// These are left out of folder digests and copies. They are large, each game folder already has
// them from PutGameInto, and RunKey covers them by path, size and time.
constexpr const char* kGameFiles[] = {"KOOGame", "KaelorOfOstrel"};
/// Where a kept run keeps the child's result beside the folder's files.
constexpr const char* kRunResult = "koo-test-run-result";

// The whole relative path is compared, so only the programs at the top of the folder match, not a
// file of the same name in a subfolder.
bool GameFile(const std::string& relative)
{
    return std::find(std::begin(kGameFiles), std::end(kGameFiles), relative) != std::end(kGameFiles);
}

// Takes eight bytes a step and the rest one by one: 11 bytes make one word and three single steps.
// The length goes into the start value. Words are read in the machine's byte order, so digests
// compare only between machines of the same order.
uint64_t Digest(const std::string& bytes)
{
    uint64_t h = 14695981039346656037ull ^ bytes.size();
    size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8)
    {
        uint64_t word;
        // memcpy reads the word without asking for an aligned address.
        std::memcpy(&word, bytes.data() + at, 8);
        h = (h ^ word) * 1099511628211ull;
        // A multiplication carries changes only towards the higher bits; this shift brings them
        // back down before the next word.
        h ^= h >> 29;
    }
    for (; at < bytes.size(); ++at) h = (h ^ uint8_t(bytes[at])) * 1099511628211ull;
    return h;
}

/// Everything a run of the game in the folder depends on: the programs, the
/// frames, the environment it inherits and is given, and every file in the
/// folder (path, size and a digest of the bytes).
std::string RunKey(const std::string& folder, uint32_t frames, uint32_t frameTimeUs,
                   const std::vector<std::pair<std::string, std::string>>& environment)
{
    namespace fs = std::filesystem;
    std::ostringstream key;
    key << "demo game run\n";
    // The programs are known by path, size and time of last change, which avoids reading them
    // whole for each key.
    for (const char* program : {KOO_GAME_EXE, KOO_LAUNCHER_EXE})
        key << program << ' ' << fs::file_size(program) << ' ' << fs::last_write_time(program).time_since_epoch().count()
            << '\n';
    key << frames << ' ' << frameTimeUs << '\n';
    // The pairs stay in the caller's order. The same pairs in another order make another key,
    // which costs one more run but never gives a wrong result.
    for (const auto& [name, value] : environment) key << "set " << name << '=' << value << '\n';
    // The test runner's sharding and the shared folder's name do not reach the game.
    std::vector<std::string> inherited;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0 && std::strncmp(*e, "KOO_TEST_RUN_CACHE=", 19) != 0)
            inherited.emplace_back(*e);
    // The order of the inherited variables carries no meaning and may differ between processes, so
    // it must not change the key.
    std::sort(inherited.begin(), inherited.end());
    for (const std::string& e : inherited) key << "env " << e << '\n';
    std::vector<std::string> lines;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        const std::string relative = fs::relative(entry.path(), folder).string();
        if (GameFile(relative)) continue;
        // Room for 16 hexadecimal digits and the closing zero.
        char digest[24];
        if (entry.is_regular_file())
        {
            const std::string bytes = kootest::ReadFile(entry.path().string());
            std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(Digest(bytes)));
            lines.push_back("file " + relative + ' ' + std::to_string(bytes.size()) + ' ' + digest);
        }
        else
            lines.push_back((entry.is_directory() ? "folder " : "other ") + relative);
    }
    // A directory is listed in no fixed order; without sorting, equal folders could give different
    // keys.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) key << line << '\n';
    return key.str();
}

/// Copies what the folder holds but the game's programs into the empty folder to.
bool CopyRunFolder(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
    {
        if (GameFile(entry.path().filename().string())) continue;
        fs::copy(entry.path(), fs::path(to) / entry.path().filename(), fs::copy_options::recursive, ec);
        if (ec) return false;
    }
    return true;
}
}  // namespace

kootest::ChildResult DemoGame::Run(uint32_t frames, uint32_t frameTimeUs,
                                   const std::vector<std::pair<std::string, std::string>>& environment) const
{
    namespace fs = std::filesystem;
    // A run that another test of this run has played from the same folder
    // contents with the same programs, frames and environment is not played
    // again: the folder is put as that run left it and its result answered.
    kootest::ChildResult result;
    // Set only by the callback below, so it tells a run played just now, whose folder and result
    // are already right, from one kept earlier.
    bool played = false;
    kootest::TempDir kept;
    // The key is made before the callback can run, so it describes the folder as the run finds it
    // and not what the run writes.
    const bool ok = kootest::CachedFolder(RunKey(m_Dir.Path(), frames, frameTimeUs, environment), kept.Path(),
                                          [&](const std::string& dir) {
                                              result = RunAgain(frames, frameTimeUs, environment);
                                              played = true;
                                              // The first line holds the exit code, the signal and
                                              // the folder played in, as in "0 0 /tmp/a"; all that
                                              // follows is the output.
                                              kootest::WriteFile(dir + "/" + kRunResult,
                                                                 std::to_string(result.exitCode) + ' ' +
                                                                     std::to_string(result.signal) + ' ' +
                                                                     m_Dir.Path() + '\n' + result.output);
                                              return CopyRunFolder(m_Dir.Path(), dir);
                                          });
    if (played) return result;
    const std::string stored = kootest::ReadFile(kept / kRunResult);
    const size_t eol = stored.find('\n');
    // Receives from %n the place where the folder name begins, which is 4 for "0 0 /tmp/a". sscanf
    // does not count %n in its answer, hence the comparison with 2 and the separate test for zero.
    // If anything about the kept run cannot be read, the game is played for real.
    int folderAt = 0;
    if (!ok || eol == std::string::npos ||
        std::sscanf(stored.c_str(), "%d %d %n", &result.exitCode, &result.signal, &folderAt) != 2 || !folderAt)
        return RunAgain(frames, frameTimeUs, environment);
    // The output and the log name files in the folder the run was played
    // in: this one now.
    const std::string playedIn = stored.substr(size_t(folderAt), eol - size_t(folderAt));
    // Puts this folder's path in place of the old one. The search goes on behind the inserted
    // path, so text just inserted is not replaced again; an empty old path would match everywhere
    // and is passed over.
    const auto moved = [&](std::string text) {
        for (size_t at = 0; !playedIn.empty() && (at = text.find(playedIn, at)) != std::string::npos;
             at += m_Dir.Path().size())
            text.replace(at, playedIn.size(), m_Dir.Path());
        return text;
    };
    result.output = moved(stored.substr(eol + 1));
    // The result file belongs to the store. It is removed before the copy, so that it does not
    // appear among the game's files.
    fs::remove(kept / kRunResult);
    // Everything but the programs goes first, because CopyRunFolder fails on files that exist, and
    // files the run had deleted must not stay.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_Dir.Path()))
        if (!GameFile(entry.path().filename().string())) fs::remove_all(entry.path());
    if (!CopyRunFolder(kept.Path(), m_Dir.Path()))
    {
        ADD_FAILURE() << "the kept run could not be copied into " << m_Dir.Path();
        // A folder copied by half must not pass for a good run, even if the kept exit code was 0.
        result.exitCode = -1;
    }
    if (fs::exists(m_Dir / "KOO.LOG")) kootest::WriteFile(m_Dir / "KOO.LOG", moved(kootest::ReadFile(m_Dir / "KOO.LOG")));
    return result;
}

// Plays the game for real, past the store of finished runs. The snapshot is taken before the
// start, so a second try finds the same files as the first.
kootest::ChildResult DemoGame::RunAgain(uint32_t frames, uint32_t frameTimeUs,
                                        const std::vector<std::pair<std::string, std::string>>& environment) const
{
    const kootest::FolderSnapshot before = Snapshot();
    kootest::StartedChild child = Start(frames, frameTimeUs, environment);
    return kootest::FinishChildAgainOnLeakTracerFault(child, [&] {
        before.Restore();
        return Start(frames, frameTimeUs, environment);
    });
}

// Plays each order in a thread of its own and returns the results in the order given. Every order
// needs a different game: two runs in one folder would write over each other's files.
std::vector<kootest::ChildResult> RunSideBySide(const std::vector<RunOrder>& orders)
{
    // Sized before the threads start and not resized after. Each thread writes only its own
    // element, so no lock is needed.
    std::vector<kootest::ChildResult> results(orders.size());
    std::vector<std::thread> players;
    for (size_t i = 0; i < orders.size(); ++i)
        players.emplace_back([&, i] {
            const RunOrder& order = orders[i];
            results[i] = order.game->Run(order.frames, order.frameTimeUs, order.environment);
        });
    // The threads refer to orders and results, so all must have ended before this function
    // returns.
    for (std::thread& player : players) player.join();
    return results;
}

kootest::FolderSnapshot DemoGame::Snapshot() const
{
    return kootest::FolderSnapshot(m_Dir.Path(), {std::begin(kGameFiles), std::end(kGameFiles)});
}

// Starts the program without waiting for it. The environment and the working folder are changed
// inside the child, so the test process keeps its own and several games can run at once.
kootest::StartedChild DemoGame::Start(uint32_t frames, uint32_t frameTimeUs,
                                      const std::vector<std::pair<std::string, std::string>>& environment) const
{
    return kootest::StartInChild([&] {
        ::setenv("KOO_HEADLESS", "1", 1);
        ::setenv("KOO_RUNTIME_DIR", (m_Dir / "rt").c_str(), 1);
        ::setenv("KOO_FRAMES", std::to_string(frames).c_str(), 1);
        ::setenv("KOO_FRAME_TIME_US", std::to_string(frameTimeUs).c_str(), 1);
        ::setenv("KOO_FIXED_TIME", "1", 1);
        // The platform's start list: the demo's.
        ::setenv("KOO_START_LIST", "00D00001", 1);
        // A run that saves no frame draws a quarter of the pixels.
        const bool shoots = std::any_of(environment.begin(), environment.end(), [](const auto& entry) {
            return entry.first == "KOO_SCREENSHOT" || entry.first == "KOO_SCREENSHOT_AT";
        });
        // Comes before the caller's pairs are applied, so a test can still ask for another size.
        if (!shoots) ::setenv("KOO_VIDEO_SIZE", "320x240", 1);
        // Only the third of a second before each saved frame is drawn: the
        // game runs every frame's draws whole, but the software GL driver's
        // work on frames nobody reads was most of a run's time. A frame's
        // picture depends on the frames before it for a few frames only (the
        // glow sprites' occlusion queries are read frames late): these tests
        // all pass from 8 frames drawn before each shot on.
        ::setenv("KOO_DRAW_NEAR_SHOTS", "20", 1);
        // Applied last, so these win over the settings above. An empty value removes the variable,
        // which is how a test switches one of the defaults off.
        for (const auto& [name, value] : environment)
            value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
        // Files named by relative paths now land in the game's folder. Codes 126 and 127 tell a
        // folder that could not be entered from a program that could not be started.
        if (::chdir(m_Dir.Path().c_str()) != 0) std::_Exit(126);
        const std::string path = m_Dir / "KaelorOfOstrel";
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        std::_Exit(127);
    });
}

// Plays each combination of arguments once in this process and hands out the same run afterwards.
// The reference stays good until the process ends, since entries are never removed. Nothing locks
// the map, so calls must come from one thread at a time.
const SharedRun& PlayShared(const std::vector<std::string>& builderOptions, uint32_t frames, uint32_t frameTimeUs,
                            const std::vector<std::pair<std::string, std::string>>& environment,
                            const std::vector<std::pair<std::string, std::string>>& files)
{
    using Texts = std::vector<std::pair<std::string, std::string>>;
    using Key = std::tuple<std::vector<std::string>, uint32_t, uint32_t, Texts, Texts>;
    static std::map<Key, std::unique_ptr<SharedRun>> s_Runs;
    std::unique_ptr<SharedRun>& run = s_Runs[Key{builderOptions, frames, frameTimeUs, environment, files}];
    if (run) return *run;
    // The slot is filled before anything can fail, so data that could not be built is remembered
    // and not built again for the next test.
    run = std::make_unique<SharedRun>();
    run->game.Build(builderOptions);
    if (testing::Test::HasFatalFailure())
    {
        // Build reports its failure to the test that is running. Later callers get this stored run
        // and find the reason in its output.
        run->result.output = "the demo data was not built";
        return *run;
    }
    // Written after the builder, so a file given here replaces a built one of the same name.
    for (const auto& [name, text] : files) kootest::WriteFile(run->game.Dir() / name, text);
    run->result = run->game.Run(frames, frameTimeUs, environment);
    run->log = kootest::ReadFile(run->game.Dir() / "KOO.LOG");
    return *run;
}

const SharedRun& ShortDemoRun()
{
    // One run of the longest length serves the shorter ones as well: KOO_SCREENSHOT_AT names the
    // first two lengths, and LogOfFirstFrames cuts the log at the lines those saves leave.
    return PlayShared({}, kShortRunFrames[2], kShortRunFrameUs,
                      {{"KOO_SCREENSHOT", "1"},
                       {"KOO_SCREENSHOT_AT", std::to_string(kShortRunFrames[0]) + "," + std::to_string(kShortRunFrames[1])}});
}

// Gives the part of a longer run's log that comes before the save at the given frame count.
// Without such a line the result is empty, so a missing save is not mistaken for the full log. A
// run of that very length needs no cut.
std::string LogOfFirstFrames(const std::string& log, uint32_t frames, uint32_t runFrames)
{
    if (frames == runFrames) return log;
    // The words around the number keep a 5-frame run from matching the line of a 15-frame one.
    const std::string line = "KOO_SCREENSHOT_AT: saved the last frame of a " + std::to_string(frames) + "-frame run";
    const size_t at = log.find(line);
    return at == std::string::npos ? std::string() : log.substr(0, at);
}

bool FigureColoured(uint32_t c)
{
    // The tunic (demo::kHeroColour, red and blue over green) and the
    // trousers (blue over red and green), lit or in shade.
    const int r = Channel(c, 16), g = Channel(c, 8), b = Channel(c, 0);
    // Only differences between channels count, so a grey pixel never passes, however bright. Red
    // 120, green 60, blue 100 passes as tunic (120 > 85 and 100 > 75); 40, 45, 70 passes as
    // trousers (70 > 52 and 70 > 55).
    return (r > g + 25 && b > g + 15) || (b > r + 12 && b > g + 10);
}

// Returns the part of the pixels that lie near the golden picture, from 0 to 1, or -1 if the
// golden cannot be read or has another number of pixels. With KOO_UPDATE_GOLDEN set, the
// screenshot first becomes the golden and is then compared like any other.
double GoldenShare(const Image& frame, const std::string& screenshot, const std::string& goldenName)
{
    const std::string goldenPath = std::string(KOO_TEST_SOURCE_DIR) + "/golden/" + goldenName;
    if (std::getenv("KOO_UPDATE_GOLDEN"))
        std::filesystem::copy_file(screenshot, goldenPath, std::filesystem::copy_options::overwrite_existing);
    Image golden;
    if (!ReadBmp(kootest::ReadFile(goldenPath), &golden) || golden.px.size() != frame.px.size()) return -1.0;
    size_t close = 0;
    for (size_t i = 0; i < frame.px.size(); i++) close += Near(frame.px[i], golden.px[i], 3);
    // Never divides by zero: ReadBmp refuses empty pictures, and the frame has as many pixels as
    // the golden.
    return double(close) / double(frame.px.size());
}

// Gives every log line the frame it belongs to. A hero line closes its frame, so what follows
// "hero frame 4" counts for frame 5, and lines before the first hero line count for frame 0. The
// hero lines themselves are left out.
std::vector<FrameLine> FramedLines(const std::string& log)
{
    std::vector<FrameLine> out;
    std::istringstream in(log);
    std::string line;
    uint32_t frame = 0;
    while (std::getline(in, line))
    {
        // The log ends its lines with CR LF and getline removes only the LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        unsigned f = 0;
        // A blank in a sscanf pattern matches any amount of white space, even none; the rfind test
        // demands the exact text at the start of the line.
        if (std::sscanf(line.c_str(), "hero frame %u pos", &f) == 1 && line.rfind("hero frame ", 0) == 0)
            frame = f + 1;
        else
            out.push_back({frame, line});
    }
    return out;
}

std::map<uint32_t, TracePoint> ReadTrace(const std::string& log)
{
    std::map<uint32_t, TracePoint> out;
    size_t at = 0;
    while ((at = log.find("hero frame ", at)) != std::string::npos)
    {
        unsigned frame = 0;
        TracePoint p{};
        // Seven values reach up to the action. The life after it may be missing and then stays 0.
        // A later line for the same frame replaces the earlier one.
        if (std::sscanf(log.c_str() + at, "hero frame %u pos %f %f %f state %d sub %d action %d life %d", &frame, &p.x,
                        &p.y, &p.z, &p.state, &p.sub, &p.action, &p.life) >= 7)
            out[frame] = p;
        // The length of "hero frame ". The search moves on even when the line could not be read,
        // so the loop comes to an end.
        at += 11;
    }
    return out;
}

std::map<uint32_t, CompanionPoint> ReadCompanionTrace(const std::string& log)
{
    std::map<uint32_t, CompanionPoint> out;
    for (size_t at = 0; (at = log.find("companion frame ", at)) != std::string::npos; at += 16)
    {
        unsigned frame = 0;
        CompanionPoint p{};
        // Here all eight values are required, so a line cut short gives no point.
        if (std::sscanf(log.c_str() + at, "companion frame %u pos %f %f %f state %d sub %d action %d order %d", &frame,
                        &p.x, &p.y, &p.z, &p.state, &p.sub, &p.action, &p.order) == 8)
            out[frame] = p;
    }
    return out;
}

// Lines with the template's key are passed over. The map holds one point for each frame, so if
// several other enemies report in the same frame, the last line stays.
std::map<uint32_t, EnemyPoint> ReadSoldierTrace(const std::string& log)
{
    std::map<uint32_t, EnemyPoint> out;
    for (size_t at = 0; (at = log.find("enemy frame ", at)) != std::string::npos; at += 12)
    {
        unsigned frame = 0;
        EnemyPoint p{};
        if (std::sscanf(log.c_str() + at,
                        "enemy frame %u key %x pos %f %f %f beh %d class %d action %d life %d target %x tlife %d", &frame,
                        &p.key, &p.x, &p.y, &p.z, &p.beh, &p.cls, &p.action, &p.life, &p.target, &p.tlife) == 11 &&
            p.key != demo::kSoldierTemplateKey)
            out[frame] = p;
    }
    return out;
}

// Keeps the lines in log order, and a frame that is reported twice appears twice.
std::vector<CameraLine> ReadCameraLines(const std::string& log)
{
    std::vector<CameraLine> out;
    size_t at = 0;
    while ((at = log.find("Demo camera: frame ", at)) != std::string::npos)
    {
        CameraLine l{};
        unsigned frame = 0, zone = 0;
        // Thirteen values: the frame, three vectors of three, the focale, the zone in hexadecimal
        // and the trajectory position. Lines with fewer are skipped.
        if (std::sscanf(log.c_str() + at,
                        "Demo camera: frame %u point %f %f %f camera %f %f %f sight %f %f %f focale %f zone %x "
                        "trajpos %f",
                        &frame, &l.point.x, &l.point.y, &l.point.z, &l.camera.x, &l.camera.y, &l.camera.z,
                        &l.sight.x, &l.sight.y, &l.sight.z, &l.focale, &zone, &l.trajPos) == 13)
        {
            l.frame = frame;
            l.zone = zone;
            out.push_back(l);
        }
        at += 19;
    }
    return out;
}

// Gives the pixel position of a world point, with y growing downwards. A point straight ahead
// lands in the middle, at (320, 240) for 640 by 480. The point must lie in front of the camera,
// since the result is divided by its depth, and the sight must not be vertical, as right would
// then have no length.
std::pair<float, float> Projected(const CameraLine& camera, Vec3 p, uint32_t width, uint32_t height)
{
    const float fl = std::sqrt(camera.sight.x * camera.sight.x + camera.sight.y * camera.sight.y +
                               camera.sight.z * camera.sight.z);
    const Vec3 f{camera.sight.x / fl, camera.sight.y / fl, camera.sight.z / fl};
    // right = sight x up(0, 0, 1), up = right x sight.
    Vec3 r{f.y, -f.x, 0.0f};
    const float rl = std::hypot(r.x, r.y);
    r = {r.x / rl, r.y / rl, 0.0f};
    // Needs no scaling: sight and right are unit vectors at a right angle, so their product has
    // length 1 too.
    const Vec3 u{r.y * f.z - r.z * f.y, r.z * f.x - r.x * f.z, r.x * f.y - r.y * f.x};
    const Vec3 d{p.x - camera.camera.x, p.y - camera.camera.y, p.z - camera.camera.z};
    const float depth = d.x * f.x + d.y * f.y + d.z * f.z;
    // The focale is the whole horizontal angle in radians. At 90 degrees the tangent of the half
    // is 1, so a point 10 ahead and 10 to the right gives 1, the right edge.
    const float across = (d.x * r.x + d.y * r.y + d.z * r.z) / depth / std::tan(camera.focale / 2.0f);
    const float up = (d.x * u.x + d.y * u.y + d.z * u.z) / depth / std::tan(camera.focale / 2.0f);
    // Both directions were divided by the horizontal angle, so up is scaled by the picture's
    // shape: at 640 by 480 an up of 0.75 becomes 1, the top row.
    return {(across + 1.0f) * float(width) / 2.0f, (1.0f - up * float(width) / float(height)) * float(height) / 2.0f};
}
}  // namespace apptest
