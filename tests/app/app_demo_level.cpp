// Level controller 200 in the demo room, played by the real game (headless,
// 60 frames a second, the mix recorded) from input scripts: a table of
// scenarios, each a game of its own. The hero trace (every 30 frames), the
// interactive-object trace (KOO_IO_TRACE) and the level trace
// (KOO_LEVEL_TRACE: each request a controller handles, each voice line a
// level script queues) are read in log order, each line placed in the
// 30-frame window of the hero line that follows it.
//
// The hero turns lever L to its upper limit; door D opens and sends its
// notice (key 200) to the interactive-object manager, which relays it to
// the controller; the controller queues line 2 of voice bank 20101 on the
// camera 1.5 s ahead, once per game: turned back and up again, the door
// opens and notifies again, the controller handles the notice and queues
// nothing. Without the turn nothing reaches the controller, no line is
// queued and the hero stays in the room. The line's tone is found in the
// recording after its due time, and nowhere else.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "demo/DemoLevels.h"
#include "demo/DemoObjects.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demolevel
{
using apptest::Image;
using apptest::kDemoHeight;
using apptest::kDemoWidth;
using apptest::TracePoint;

constexpr uint32_t kFrameUs = 16667, kTracePeriod = 30;

/// A line of the io or level trace, with the frame of the hero line logged
/// after it: it ran in the kTracePeriod frames up to that one.
struct TraceLine
{
    enum Kind
    {
        Word,
        Sends,
        Level,
        Voice,
    } kind = Word;
    uint32_t frame = 0;
    uint32_t object = 0;
    std::string model, word;
    double before = 0, after = 0;
    uint32_t id = 0, value3 = 0, to = 0;
    int32_t state = 0, action = 0;
    uint32_t bank = 0, line = 0;
};

std::vector<TraceLine> ReadTraces(const std::string& log, uint32_t frames)
{
    std::vector<TraceLine> lines, pending;
    std::istringstream in(log);
    std::string text;
    while (std::getline(in, text))
    {
        const char* s = text.c_str();
        unsigned frame = 0;
        if (std::sscanf(s, "hero frame %u ", &frame) == 1)
        {
            for (TraceLine& l : pending) l.frame = frame;
            lines.insert(lines.end(), pending.begin(), pending.end());
            pending.clear();
            continue;
        }
        TraceLine l;
        char model[64] = {}, word[64] = {};
        unsigned key = 0, id = 0, value = 0, to = 0, bank = 0, line = 0;
        int state = 0, action = 0;
        if (std::sscanf(s, "io %x %63s sends %u/%u to %x", &key, model, &id, &value, &to) == 5)
        {
            l.kind = TraceLine::Sends;
            l.object = key, l.model = model, l.id = id, l.value3 = value, l.to = to;
        }
        else if (std::sscanf(s, "io %x %63s %63s %lf -> %lf", &key, model, word, &l.before, &l.after) == 5)
            l.object = key, l.model = model, l.word = word;
        else if (std::sscanf(s, "level %x state %d action %d", &key, &state, &action) == 3)
        {
            l.kind = TraceLine::Level;
            l.object = key, l.state = state, l.action = action;
        }
        else if (std::sscanf(s, "voice bank %u line %u", &bank, &line) == 2)
        {
            l.kind = TraceLine::Voice;
            l.bank = bank, l.line = line;
        }
        else
            continue;
        pending.push_back(l);
    }
    for (TraceLine& l : pending) l.frame = frames;
    lines.insert(lines.end(), pending.begin(), pending.end());
    return lines;
}

template <class Keep>
std::vector<TraceLine> Where(const std::vector<TraceLine>& lines, Keep keep)
{
    std::vector<TraceLine> out;
    for (const TraceLine& l : lines)
        if (keep(l)) out.push_back(l);
    return out;
}

// ---------------------------------------------------------------- the mix

struct Recording
{
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

uint32_t U32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

bool ReadWav(const std::string& b, Recording* out)
{
    if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(36, 4, "data")) return false;
    out->channels = uint16_t(uint8_t(b[22]) | uint8_t(b[23]) << 8);
    out->rate = U32(b, 24);
    const uint32_t bytes = U32(b, 40);
    if (bytes > b.size() - 44 || !out->channels) return false;
    out->samples.resize(bytes / 2);
    for (size_t i = 0; i < out->samples.size(); ++i)
        out->samples[i] = int16_t(uint16_t(uint8_t(b[44 + 2 * i]) | uint8_t(b[45 + 2 * i]) << 8));
    return true;
}

/// The amplitude of the left channel's component at hertz over the
/// seconds [from, to), through a Hann window (the louder sounds' far side
/// lobes stay out).
double Tone(const Recording& r, double hertz, double from, double to)
{
    const size_t first = size_t(std::max(0.0, from) * r.rate);
    const size_t last = std::min(r.Frames(), size_t(std::max(0.0, to) * r.rate));
    if (last <= first) return 0.0;
    double s = 0, c = 0, weight = 0;
    for (size_t f = first; f < last; ++f)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(f - first) / double(last - first));
        const double phase = 2.0 * M_PI * hertz * double(f) / r.rate;
        s += w * r.samples[f * r.channels] * std::sin(phase);
        c += w * r.samples[f * r.channels] * std::cos(phase);
        weight += w;
    }
    return 2.0 * std::sqrt(s * s + c * c) / weight;
}

/// The loudest 0.2 s window of the line's tone between the two times (s).
double LoudestTone(const Recording& r, double from, double to)
{
    double loudest = 0.0;
    for (double t = from; t + 0.2 <= to; t += 0.1) loudest = std::max(loudest, Tone(r, demo::kLevelLineHertz, t, t + 0.2));
    return loudest;
}

double Seconds(uint32_t frame)
{
    return double(frame) * kFrameUs * 1e-6;
}

// ---------------------------------------------------------------- scenarios

/// Keys: W 17, A 30, S 31, D 32; the use button is the right mouse button.
/// The lever-and-door walk of the interactive objects' test: north to the
/// bar's end, take it, push it round to its upper limit, let go, west along
/// the wall, round the jamb and through the doorway.
const char* const kLeverAndDoor =
    "60 key 17 1\n146 key 17 0\n"
    "165 mouse 1 1\n"
    "200 key 17 1\n245 key 32 1\n290 key 17 0\n"
    "330 key 32 0\n335 mouse 1 0\n"
    "345 key 30 1\n440 key 30 0\n"
    "440 key 32 1\n560 key 32 0\n";
/// The same turn to the upper limit; then, still holding the bar, back to
/// the lower limit (the door closes) and up to the upper limit again (the
/// door opens again), from where the walk goes on as above, 360 frames
/// later.
const char* const kTurnedTwice =
    "60 key 17 1\n146 key 17 0\n"
    "165 mouse 1 1\n"
    "200 key 17 1\n245 key 32 1\n290 key 17 0\n330 key 32 0\n"
    "360 key 30 1\n405 key 31 1\n450 key 30 0\n495 key 31 0\n"
    "560 key 17 1\n605 key 32 1\n650 key 17 0\n690 key 32 0\n695 mouse 1 0\n"
    "705 key 30 1\n800 key 30 0\n"
    "800 key 32 1\n920 key 32 0\n";
/// The walk without the use button.
const char* const kNoUse =
    "60 key 17 1\n146 key 17 0\n"
    "200 key 17 1\n245 key 32 1\n290 key 17 0\n330 key 32 0\n"
    "345 key 30 1\n440 key 30 0\n440 key 32 1\n560 key 32 0\n";

struct Scenario
{
    const char* name;
    const char* script;
    uint32_t frames;
    /// The times door D opens and sends its notice.
    uint32_t openings;
    /// The frame shot with the hero at the doorway (0: none).
    uint32_t shot = 0;
};

class DemoLevel : public testing::TestWithParam<Scenario>
{
};

/// The door's colour (demo::kDoorColour), lit or in shade: blue and green well over red.
double DoorShare(const Image& frame, std::pair<float, float> at)
{
    int n = 0, coloured = 0;
    for (int j = int(at.second) - 6; j <= int(at.second) + 6; ++j)
        for (int i = int(at.first) - 6; i <= int(at.first) + 6; ++i)
        {
            if (i < 0 || j < 0 || i >= int(kDemoWidth) || j >= int(kDemoHeight)) continue;
            const uint32_t c = frame.At(uint32_t(i), uint32_t(j));
            const int r = apptest::Channel(c, 16), g = apptest::Channel(c, 8), b = apptest::Channel(c, 0);
            ++n;
            coloured += g > r + 60 && b > r + 60;
        }
    return n ? double(coloured) / n : 0.0;
}

TEST_P(DemoLevel, TheTracesAndTheMixShowTheScenario)
{
    const Scenario& s = GetParam();
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    kootest::WriteFile(game.Dir() / "input.txt", s.script);
    const kootest::ChildResult run =
        game.Run(s.frames, kFrameUs,
                 {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", std::to_string(kTracePeriod)},
                  {"KOO_IO_TRACE", "1"}, {"KOO_LEVEL_TRACE", "1"}, {"KOO_SOUND_WAV", "1"},
                  {"KOO_SCREENSHOT_AT", std::to_string(s.shot ? s.shot : s.frames)}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    for (uint32_t f = 0; f < s.frames; f += kTracePeriod) ASSERT_TRUE(hero.count(f)) << "frame " << f << " traced\n" << log;
    const std::vector<TraceLine> lines = ReadTraces(log, s.frames);

    // The door's notices (352, key 200) and the manager's relays of them to
    // its one listener, the controller.
    const auto notices = Where(lines, [](const TraceLine& l) {
        return l.kind == TraceLine::Sends && l.model == "IO_Door" && l.value3 == 352;
    });
    // The manager also relays the notice of the companion's lever, which she
    // pulls early: each door notice's relay is the first one not before it.
    const auto allRelays = Where(lines, [](const TraceLine& l) {
        return l.kind == TraceLine::Sends && l.model == "IO_Manager" && l.value3 == 352;
    });
    std::vector<TraceLine> relays;
    size_t next = 0;
    for (const TraceLine& n : notices)
    {
        while (next < allRelays.size() && allRelays[next].frame < n.frame) ++next;
        if (next < allRelays.size()) relays.push_back(allRelays[next++]);
    }
    const auto handled = Where(lines, [](const TraceLine& l) {
        return l.kind == TraceLine::Level && l.object == demo::kLevel200Instance;
    });
    const auto voices = Where(lines, [](const TraceLine& l) { return l.kind == TraceLine::Voice; });
    // The lever reaching its upper limit (flag 0x08 coming on) and the door
    // coming fully open (state 6) as many times, closing (state 0) in between.
    const auto leverFlags = Where(lines, [](const TraceLine& l) {
        return l.kind == TraceLine::Word && l.model == "IO_RotatingLever" && l.word == "mi_Flags";
    });
    const auto doorStates = Where(lines, [](const TraceLine& l) {
        return l.kind == TraceLine::Word && l.model == "IO_Door" && l.word == "mi_State";
    });
    uint32_t uppers = 0, opened = 0, closed = 0;
    for (const TraceLine& l : leverFlags) uppers += !(int(l.before) & 0x08) && (int(l.after) & 0x08);
    for (const TraceLine& l : doorStates) opened += l.after == 6.0, closed += l.after == 0.0;
    EXPECT_EQ(uppers, s.openings) << "the lever turned to its upper limit";
    EXPECT_EQ(opened, s.openings) << "door D open";
    EXPECT_EQ(closed, s.openings ? s.openings - 1 : 0) << "and closed between";
    ASSERT_EQ(notices.size(), s.openings) << log;
    ASSERT_EQ(relays.size(), s.openings) << log;
    ASSERT_EQ(handled.size(), s.openings) << log;
    for (uint32_t i = 0; i < s.openings; ++i)
    {
        EXPECT_EQ(relays[i].id, 2u);
        EXPECT_EQ(relays[i].value3, 352u);
        EXPECT_GE(relays[i].frame, notices[i].frame) << "relayed after the door sent it";
        EXPECT_EQ(handled[i].state, 0) << "index 0: sub-id 200";
        EXPECT_EQ(handled[i].action, 352);
        EXPECT_GE(handled[i].frame, relays[i].frame);
        EXPECT_LE(handled[i].frame, relays[i].frame + kTracePeriod) << "at the controller's next run";
    }

    // One line once per game: queued as the first notice is handled.
    Recording wav;
    const size_t recorded = run.output.find("Sound recorded to ");
    ASSERT_NE(recorded, std::string::npos) << run.output;
    const size_t end = run.output.find('\n', recorded);
    ASSERT_TRUE(ReadWav(kootest::ReadFile(run.output.substr(recorded + 18, end - recorded - 18)), &wav));
    ASSERT_EQ(wav.rate, 44100u);
    const double recordedSeconds = double(wav.Frames()) / wav.rate;
    if (s.openings == 0)
    {
        EXPECT_TRUE(voices.empty()) << log;
        for (const auto& [f, p] : hero) EXPECT_LT(p.y, 5.75f) << "frame " << f << ": the hero stays in the room";
        EXPECT_LT(LoudestTone(wav, 0.0, recordedSeconds), 300.0) << "the line's tone is never heard";
        return;
    }
    ASSERT_EQ(voices.size(), 1u) << log;
    EXPECT_EQ(voices[0].bank, uint32_t(demo::kLevelBank));
    EXPECT_EQ(voices[0].line, uint32_t(demo::kLevelLine));
    EXPECT_EQ(voices[0].frame, handled[0].frame) << "queued by the handling of the first notice";

    // Its tone: queued within the window before voices[0].frame, due 1.5 s
    // later (game time, which the AI time scale runs up to 2 % slower), 1 s
    // long; silent before.
    const double queuedLatest = Seconds(voices[0].frame), queuedEarliest = Seconds(voices[0].frame - kTracePeriod);
    const double dueEarliest = queuedEarliest + demo::kLevelLineDelay,
                 dueLatest = queuedLatest + demo::kLevelLineDelay * 1.02;
    const double toneSeconds = double(demo::kLevelLineFrames) / 44100.0;
    ASSERT_GT(recordedSeconds, dueLatest + 0.5) << "the run records the line";
    const double heard = LoudestTone(wav, dueLatest, dueEarliest + toneSeconds);
    EXPECT_GT(heard, 1000.0) << "the tone after its due time";
    EXPECT_LT(LoudestTone(wav, 0.0, dueEarliest - 0.05), heard / 10.0) << "nothing of it before";
    EXPECT_LT(LoudestTone(wav, dueLatest + toneSeconds + 0.1, recordedSeconds), heard / 10.0)
        << "nor after its end: no second line";

    if (!s.shot) return;
    // The last opening: the hero goes through the doorway after it, and the
    // frame he reaches it shows the door raised (its colour just above
    // 2.2 m, under the lintel; none where it stood closed).
    ASSERT_FALSE(doorStates.empty());
    EXPECT_EQ(doorStates.back().after, 6.0) << "open at the end";
    uint32_t through = s.frames;
    for (const auto& [f, p] : hero)
        if (p.y > 6.3f && f > notices.back().frame)
        {
            through = f;
            break;
        }
    ASSERT_LT(through, s.frames) << "the hero reached the north room after the last opening";
    EXPECT_GT(hero.at(through).x, -1.0f);
    EXPECT_LT(hero.at(through).x, 1.0f);
    Image frame;
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&frame));
    const std::vector<apptest::CameraLine> cameras =
        apptest::ReadCameraLines(apptest::LogOfFirstFrames(log, s.shot, s.frames));
    ASSERT_FALSE(cameras.empty()) << log;
    // Read across the doorway where the frame shows it: the camera may frame
    // the soldier by the west wall too, which turns the doorway's east side
    // out of the picture.
    const float face = demo::kDoorAt[1] - 0.1f;
    const auto at = [&](float x, float z) {
        return apptest::Projected(cameras.back(), {x, face, z}, kDemoWidth, kDemoHeight);
    };
    const auto inFrame = [](std::pair<float, float> p) {
        return p.first >= 6.0f && p.second >= 6.0f && p.first < kDemoWidth - 6.0f && p.second < kDemoHeight - 6.0f;
    };
    float x = 1.0f;
    for (float across : {0.5f, 0.25f, 0.0f, -0.25f, -0.5f})
        if (inFrame(at(across, 2.3f)) && inFrame(at(across, 1.2f)))
        {
            x = across;
            break;
        }
    ASSERT_LT(x, 1.0f) << "the doorway in the frame the hero reaches it";
    EXPECT_GT(DoorShare(frame, at(x, 2.3f)), 0.8) << "the raised door's lower edge at x " << x;
    EXPECT_LT(DoorShare(frame, at(x, 1.2f)), 0.05) << "where it stood closed, at x " << x;
}

INSTANTIATE_TEST_SUITE_P(Rows, DemoLevel,
                         testing::Values(Scenario{"LeverAndDoor", kLeverAndDoor, 600, 1},
                                         Scenario{"TurnedBackAndUpAgain", kTurnedTwice, 960, 2, 865},
                                         Scenario{"WithoutTheTurn", kNoUse, 600, 0}),
                         [](const testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });
}  // namespace demolevel
