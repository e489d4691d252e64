// The game run headless on the demo data with KOO_SOUND_WAV=1: the mix of
// its frames of 16,667 µs is recorded to Sound0000.WAV, and the demo's
// sounds are found in it: the looping ambient (a 220 Hz sine), the lamp's
// hum (1250 Hz), the theme of music slot 0 from the first second to the
// last, the voice line, and, with the hero walked through the door's sound
// zone, the door's tone from the zone's place with the room's reverb (dry
// with the reverb switched off in the profile) and the sting of music slot
// 4. The recording follows the game's frames alone: the same run beside a
// busy thread on every core records the same bytes.

#include "app/support/DemoGame.h"
#include "demo/DemoSound.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCChunk.h"
#include "pc/PCProfile.h"
#include "support/Skip.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
uint32_t U32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t U16(const std::string& b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

struct Recording
{
    uint32_t rate = 0;
    uint16_t channels = 0, bits = 0, format = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

bool ReadWav(const std::string& b, Recording* out)
{
    if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 8, "WAVEfmt ") || b.compare(36, 4, "data"))
        return false;
    out->format = U16(b, 20);
    out->channels = U16(b, 22);
    out->rate = U32(b, 24);
    out->bits = U16(b, 34);
    const uint32_t bytes = U32(b, 40);
    if (bytes > b.size() - 44 || U32(b, 4) != 36 + bytes) return false;
    out->samples.resize(bytes / 2);
    for (size_t i = 0; i < out->samples.size(); ++i) out->samples[i] = int16_t(U16(b, 44 + 2 * i));
    return true;
}

/// Amplitude of a channel's component (the left by default) at hertz over
/// frames [from, from + count).
double Component(const Recording& r, double hertz, size_t from, size_t count, size_t channel = 0)
{
    double s = 0, c = 0;
    for (size_t f = from; f < from + count; ++f)
    {
        const double phase = 2.0 * M_PI * hertz * double(f) / r.rate;
        s += r.samples[f * r.channels + channel] * std::sin(phase);
        c += r.samples[f * r.channels + channel] * std::cos(phase);
    }
    return 2.0 * std::sqrt(s * s + c * c) / double(count);
}

// The same through a Hann window: the far side lobes of the louder sounds
// around stay out of a quiet band.
double WindowedComponent(const Recording& r, double hertz, size_t from, size_t count, size_t channel = 0)
{
    double s = 0, c = 0, weight = 0;
    for (size_t f = from; f < from + count; ++f)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(f - from) / double(count));
        const double phase = 2.0 * M_PI * hertz * double(f) / r.rate;
        s += w * r.samples[f * r.channels + channel] * std::sin(phase);
        c += w * r.samples[f * r.channels + channel] * std::cos(phase);
        weight += w;
    }
    return 2.0 * std::sqrt(s * s + c * c) / weight;
}

// The theme's first part as the kit wrote it (one tone per track from the
// part's first frame) against every lag in [from, to): the start's lag and
// the best normalised correlation over the part's first 0.5 s.
std::pair<size_t, double> FindThemeStart(const Recording& wav, size_t from, size_t to)
{
    constexpr size_t kLength = 22050;
    std::vector<double> part(kLength);
    for (size_t n = 0; n < kLength; ++n)
        for (double hertz : demo::kMusicHertz) part[n] += std::sin(2.0 * M_PI * hertz * double(n) / 44100.0);
    double partPower = 0;
    for (double v : part) partPower += v * v;
    // The first channel's squares summed along every third frame from the
    // start, so that squares[lag + kLength] - squares[lag] is the power of the
    // frames a lag compares: whole numbers far below 2^53, exact in any order.
    const size_t frames = wav.Frames(), channels = wav.channels;
    const int16_t* const samples = wav.samples.data();
    std::vector<double> squares(frames + 3, 0.0);
    for (size_t f = 0; f < frames; ++f)
        squares[f + 3] = squares[f] + double(samples[f * channels]) * double(samples[f * channels]);
    const double* const tone = part.data();
    std::vector<double> correlation;
    for (size_t lag = from; lag < to && (lag + kLength) < frames; ++lag)
    {
        double dot = 0;
        const int16_t* const at = samples + lag * channels;
        for (size_t n = 0; n < kLength; n += 3) dot += double(at[n * channels]) * tone[n];
        const double power = squares[lag + kLength] - squares[lag];
        correlation.push_back(dot / std::sqrt(power * partPower / 3 + 1e-9));
    }
    if (correlation.empty()) return {from, -1.0};
    // Once the theme plays, its two tones come back nearly in step every few
    // thousand samples (330 and 487 Hz are both within 0.005 of a whole cycle
    // after 30,336 samples), and every such lag scores as well as the start,
    // within the other sounds' noise: the start is the first lag that scores
    // 98 % of the best.
    const double best = *std::max_element(correlation.begin(), correlation.end());
    const size_t first = size_t(std::find_if(correlation.begin(), correlation.end(),
                                             [best](double c) { return c >= 0.98 * best; }) -
                                correlation.begin());
    return {from + first, best};
}

// The first 10 ms window from `from` (in steps of about 1 ms) where the
// frequency's amplitude exceeds half of full; 0 when none does.
size_t Onset(const Recording& wav, double hertz, size_t from, double full)
{
    for (size_t f = from; f + 441 < wav.Frames(); f += 49)
        if (Component(wav, hertz, f, 441) > full / 2) return f;
    return 0;
}

// Runs the demo headless for frames of 16,667 µs with the recording on:
// the recording's path, or "" when the loopback output is missing. A script
// plays its keys (KOO_INPUT_SCRIPT) with the hero traced; log receives
// KOO.LOG. Tests asking for the same run share it (apptest::PlayShared).
void RecordDemo(int frames, std::string* path, Recording* wav, const std::string& script = "",
                std::string* log = nullptr, std::vector<std::pair<std::string, std::string>> files = {})
{
    std::vector<std::pair<std::string, std::string>> environment = {{"KOO_SOUND_WAV", "1"}};
    if (!script.empty())
    {
        files.push_back({"walk.txt", script});
        environment.push_back({"KOO_INPUT_SCRIPT", "walk.txt"});
        environment.push_back({"KOO_HERO_TRACE", "1"});
    }
    const apptest::SharedRun& run = apptest::PlayShared({}, uint32_t(frames), 16667, environment, files);
    ASSERT_EQ(0, run.result.exitCode) << run.result.output;
    if (log) *log = run.log;
    const size_t at = run.result.output.find("Sound recorded to ");
    path->clear();
    if (at == std::string::npos &&
        run.result.output.find("No recording: the loopback output is missing") != std::string::npos)
        return;
    ASSERT_NE(at, std::string::npos) << run.result.output;
    const size_t end = run.result.output.find('\n', at);
    *path = run.result.output.substr(at + 18, end - at - 18);
    ASSERT_TRUE(ReadWav(kootest::ReadFile(*path), wav)) << *path;
}

// The recording the next two tests read too (one run of the game for the three).
constexpr int kRecordedFrames = 420;

TEST(DemoSoundRecording, TheHeadlessMixGoesToSound0000AndHoldsTheDemoSounds)
{
    std::string path;
    Recording wav;
    ASSERT_NO_FATAL_FAILURE(RecordDemo(kRecordedFrames, &path, &wav));
    if (path.empty()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    EXPECT_EQ(fs::path(path).filename().string(), "Sound0000.WAV");
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.bits, 16);
    ASSERT_EQ(wav.rate, 44100u);
    const double expected = kRecordedFrames * 16667e-6 * 44100;
    EXPECT_NEAR(double(wav.Frames()), expected, 735.0) << "7 s, within a frame";
    ASSERT_GT(wav.Frames(), 44100u * 4);

    // The last second: the ambient loops on; the hum sounds at the lamp's distance.
    const size_t from = wav.Frames() - 44100;
    const double ambient = Component(wav, 220.0, from, 44100);
    const double hum = Component(wav, 1250.0, from, 44100);
    const double absent = Component(wav, 3000.0, from, 44100);
    EXPECT_GT(ambient, 500.0) << "220 Hz amplitude " << ambient;
    EXPECT_GT(ambient, 20.0 * absent) << ambient << " against " << absent;
    EXPECT_GT(hum, 5.0 * absent + 5.0) << hum << " against " << absent;
}
// The music slot 0 the demo script sets: the theme's first part (one tone per
// track, from the part's first frame) found in the recording by correlation
// near its start; the voice line the script queued with it 5 s later.
TEST(DemoSoundRecording, TheMusicStartsWithTheGameAndTheVoiceLineFiveSecondsLater)
{
    std::string path;
    Recording wav;
    ASSERT_NO_FATAL_FAILURE(RecordDemo(kRecordedFrames, &path, &wav));
    if (path.empty()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    ASSERT_EQ(wav.rate, 44100u);
    ASSERT_GT(wav.Frames(), 44100u * 6);

    // The part's first 0.5 s against every lag in the first second.
    const auto [start, best] = FindThemeStart(wav, 0, 44100);
    EXPECT_GT(best, 0.7) << "the theme's first part at frame " << start;
    EXPECT_LT(start, 44100u / 2) << "the music starts with the game";

    // The ambient, started in the same pass from memory, marks the pass; the
    // voice line (1760 Hz) comes 5 s after it. An onset: the first 10 ms
    // window above half the sound's level.
    const size_t ambient = Onset(wav, 220.0, 0, Component(wav, 220.0, 44100 * 2, 44100));
    EXPECT_LE(ambient, start) << "the music streams from the pack: never ahead of the ambient";
    const double full = Component(wav, 1760.0, 44100 * 5 + 8820, 4410);
    ASSERT_GT(full, 300.0) << "the voice line sounds";
    const size_t voice = Onset(wav, 1760.0, 44100 * 4, full);
    // The voice manager counts game time, which the AI time scale runs a
    // little slower than the recording's real time (2 % at most).
    const double after = double(voice) - double(ambient);
    EXPECT_GE(after, 5.0 * 44100 - 735.0) << "ambient at " << ambient << ", music at " << start;
    EXPECT_LE(after, 5.0 * 44100 * 1.02 + 735.0) << "ambient at " << ambient << ", music at " << start;
}

// The theme loops on to the end of the run: its two tones hold in the
// recording's last second the level they had from 0.5 to 1.5 s.
TEST(DemoSoundRecording, TheThemeHoldsItsLevelInTheLastSecondAsInTheFirst)
{
    std::string path;
    Recording wav;
    ASSERT_NO_FATAL_FAILURE(RecordDemo(kRecordedFrames, &path, &wav));
    if (path.empty()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    ASSERT_GT(wav.Frames(), 44100u * 6);
    const size_t last = wav.Frames() - 44100;
    for (double hertz : demo::kMusicHertz)
    {
        const double first = Component(wav, hertz, 22050, 44100), end = Component(wav, hertz, last, 44100);
        EXPECT_GT(first, 0.5 * demo::kMusicAmplitude) << hertz << " Hz in the first second";
        EXPECT_GT(end, 0.8 * first) << hertz << " Hz: " << end << " in the last second, " << first << " in the first";
    }
}

// The hero walked by scripted keys (left Shift held: a walk) west along the
// room, south into the door's sound zone, and after a second there west out
// of it.
const char* const kWalk = "30 key 42 1\n30 key 30 1\n230 key 30 0\n230 key 31 1\n360 key 31 0\n"
                          "420 key 30 1\n600 key 30 0\n600 key 42 0\n";
constexpr int kWalkFrames = 720;

// The walk as the trace shows it: the frames the hero came into the zone (a
// sphere of radius 2) and left its exit sphere (radius 3).
void ReadWalk(const std::string& log, uint32_t* entered, uint32_t* left)
{
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(log);
    auto distance = [](const apptest::TracePoint& p) {
        const float* c = demo::kDoorZoneCentre;
        return std::sqrt((p.x - c[0]) * (p.x - c[0]) + (p.y - c[1]) * (p.y - c[1]) + (p.z - c[2]) * (p.z - c[2]));
    };
    *entered = *left = 0;
    for (const auto& [frame, p] : trace)
    {
        if (!*entered && distance(p) < 2.0f) *entered = frame;
        if (*entered && !*left && distance(p) >= 3.0f) *left = frame;
    }
}

// The door's tone in a recording (windowed, 20 ms steps): its onset against
// the band's level in the second before the hero came near, its end
// kDoorFrames later; its level in the first 0.1 s, before any reverb came
// in, and the band 50 to 150 ms after the end (a reverb's tail); and the
// balance of the two channels over the tone's first half (dB, left - right).
struct DoorTone
{
    size_t onset = 0, end = 0;
    double floor = 0, dry = 0, tail = 0, balance = 0;
};

void FindDoorTone(const Recording& wav, uint32_t entered, DoorTone* out)
{
    const size_t near = size_t(double(entered) / 60.0 * 44100.0);
    ASSERT_GT(near, 2u * 44100u);
    DoorTone& d = *out;
    for (size_t f = near - 66150; f < near - 22050; f += 882)
        d.floor = std::max(d.floor, WindowedComponent(wav, demo::kDoorHertz, f, 882));
    for (size_t f = near - 22050; !d.onset && f + 882 < wav.Frames(); f += 441)
        if (WindowedComponent(wav, demo::kDoorHertz, f, 882) > 5.0 * d.floor + 50.0) d.onset = f;
    ASSERT_GT(d.onset, 0u) << "the door's tone sounds";
    EXPECT_GE(double(d.onset) / 44100.0, double(entered) / 60.0 - 0.1) << "as the hero enters";
    EXPECT_LE(double(d.onset) / 44100.0, double(entered) / 60.0 + 0.4) << "as the hero enters";
    d.end = d.onset + demo::kDoorFrames;
    ASSERT_LT(d.end + 8820, wav.Frames());
    d.dry = WindowedComponent(wav, demo::kDoorHertz, d.onset + 882, 4410);
    d.tail = WindowedComponent(wav, demo::kDoorHertz, d.end + 2205, 4410);
    const size_t half = demo::kDoorFrames / 2;
    d.balance = 20.0 * std::log10(WindowedComponent(wav, demo::kDoorHertz, d.onset, half, 0) /
                                  WindowedComponent(wav, demo::kDoorHertz, d.onset, half, 1));
}

// Entering plays the door's tone, a 3-D sound that feeds the reverb, from
// the zone's place (its object stands 6 units north: heard from there, the
// tone would lean to the other side), and the room's effect event: its reverb
// comes in over about a second, so the tone's end leaves a ringing tail.
// Leaving sets the sting as music slot 4; the demo script plays it, and
// when it has ended slot 0's theme starts again from its first part.
TEST(DemoSoundRecording, TheDoorZoneBringsInTheReverbAndItsExitPlaysTheStingBeforeSlotZeroReturns)
{
    std::string path, log;
    Recording wav;
    ASSERT_NO_FATAL_FAILURE(RecordDemo(kWalkFrames, &path, &wav, kWalk, &log));
    if (path.empty()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    ASSERT_EQ(wav.rate, 44100u);
    uint32_t entered = 0, left = 0;
    ReadWalk(log, &entered, &left);
    ASSERT_GT(entered, 0u) << "the hero reaches the zone";
    ASSERT_GT(left, entered) << "and leaves it";
    EXPECT_NE(log.find("AI demo: music slot 4 instance"), std::string::npos) << "the script plays the sting";

    DoorTone door;
    ASSERT_NO_FATAL_FAILURE(FindDoorTone(wav, entered, &door));
    EXPECT_GT(door.tail, 0.05 * door.dry) << "the reverb rings on: tail " << door.tail << ", tone " << door.dry;
    EXPECT_GT(door.tail, 5.0 * door.floor + 50.0) << "tail " << door.tail << " against " << door.floor << " before the tone";
    // The listener is the camera: the zone and its object lie on either side
    // of its view as the tone starts, and the tone leans to the zone's side.
    const std::vector<apptest::CameraLine> cameras = apptest::ReadCameraLines(log);
    ASSERT_FALSE(cameras.empty());
    const apptest::CameraLine* camera = &cameras.front();
    for (const apptest::CameraLine& c : cameras)
        if (c.frame <= entered) camera = &c;
    auto side = [camera](const float at[3]) {  // > 0: to the right of the view
        const apptest::Vec3& s = camera->sight;
        return (at[0] - camera->camera.x) * s.y - (at[1] - camera->camera.y) * s.x;
    };
    ASSERT_LT(side(demo::kDoorZoneCentre) * side(demo::kDoorZoneObject), 0.0f) << "the zone and its object apart";
    if (side(demo::kDoorZoneCentre) < 0.0f)
        EXPECT_GT(door.balance, 2.0) << "heard from the zone on the left, not from its object on the right";
    else
        EXPECT_LT(door.balance, -2.0) << "heard from the zone on the right, not from its object on the left";

    // The sting after the exit, then the theme from its first part.
    const double stingFull = [&] {
        double m = 0;
        for (size_t f = door.onset; f + 4410 < wav.Frames(); f += 2205)
            m = std::max(m, Component(wav, demo::kStingHertz, f, 4410));
        return m;
    }();
    ASSERT_GT(stingFull, 300.0) << "the sting sounds";
    const size_t sting = Onset(wav, demo::kStingHertz, door.onset, stingFull);
    EXPECT_GE(double(sting) / 44100.0, double(left) / 60.0 - 0.05) << "not before the hero left";
    EXPECT_LE(double(sting) / 44100.0, double(left) / 60.0 + 0.3) << "when he left";
    const size_t stingEnd = sting + demo::kStingFrames;
    ASSERT_LT(stingEnd + 44100 + 22050, wav.Frames());
    const auto [restart, match] = FindThemeStart(wav, stingEnd - 4410, stingEnd + 44100);
    EXPECT_GT(match, 0.7) << "slot 0's theme from its first part, best at " << restart << ", the sting ended at "
                          << stingEnd;
    EXPECT_GE(restart + 2205, stingEnd) << "after the sting";
}

// The default profile of the demo data with the reverb (EAX) switched off,
// as the audio options page saves it; the rest as the builder wrote it.
std::string ReverbOffProfile()
{
    kootest::TempDir dir;
    apptest::PutDemoDataInto(dir.Path());
    const std::string profile = dir / "Profiles/DefaultProfile.DAT";
    GameSettingsMgr settings;
    settings.LoadHardwareINI((dir / "Hardware.INI").c_str());
    PC_gpst_GameSettingsMgr = &settings;
    bool ok = PCHD_LoadProfileFile(profile.c_str(), PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO);
    PCChunkWriter writer;
    settings.SaveAudioData(&writer);
    // After the u16 version: three volumes, the 3-D switch, the reverb.
    std::string chunk(reinterpret_cast<const char*>(writer.GetData()), writer.GetLength());
    for (size_t i = 0; i < 4; ++i) chunk[2 + 12 + 4 + i] = 0;
    PCChunkReader reader;
    reader.SetData(chunk.data(), chunk.size());
    settings.LoadAudioData(&reader);
    ok = ok && !settings.IsEAX() &&
         PCHD_SaveProfileFile(profile.c_str(), u"Default", PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO);
    PC_gpst_GameSettingsMgr = nullptr;
    EXPECT_TRUE(ok) << "the profile with the reverb off";
    return ok ? kootest::ReadFile(profile) : std::string();
}

// With the reverb off in the player's profile, the room's effect event still
// runs as the hero enters the zone, but nothing of it is heard: the door's
// tone ends dry, the band after it as quiet as before the tone.
TEST(DemoSoundRecording, WithTheReverbOffTheDoorsToneEndsDry)
{
    const std::string profile = ReverbOffProfile();
    ASSERT_FALSE(profile.empty());
    std::string path, log;
    Recording wav;
    ASSERT_NO_FATAL_FAILURE(
        RecordDemo(kWalkFrames, &path, &wav, kWalk, &log, {{"Profiles/DefaultProfile.DAT", profile}}));
    if (path.empty()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    uint32_t entered = 0, left = 0;
    ReadWalk(log, &entered, &left);
    ASSERT_GT(entered, 0u) << "the hero reaches the zone";
    DoorTone door;
    ASSERT_NO_FATAL_FAILURE(FindDoorTone(wav, entered, &door));
    EXPECT_GT(door.dry, 300.0) << "the tone itself";
    EXPECT_LT(door.tail, 2.0 * door.floor + 20.0) << "no tail: " << door.tail << ", before the tone " << door.floor
                                                  << ", tone " << door.dry;
}

// A thread per core spinning until stopped.
class BusyMachine
{
public:
    BusyMachine()
    {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            m_Threads.emplace_back([this] {
                volatile uint64_t x = 1;
                while (!m_Stop.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
            });
    }
    ~BusyMachine()
    {
        m_Stop = true;
        for (std::thread& t : m_Threads) t.join();
    }

private:
    std::atomic<bool> m_Stop{false};
    std::vector<std::thread> m_Threads;
};

// The recording depends on the game's frames alone: the walk recorded again
// beside a busy thread on every core gives the same file, byte for byte.
TEST(DemoSoundRecording, TheSameRunRecordsTheSameBytesOnABusyMachine)
{
    std::string path;
    Recording wav;
    ASSERT_NO_FATAL_FAILURE(RecordDemo(kWalkFrames, &path, &wav, kWalk));
    if (path.empty()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    kootest::WriteFile(game.Dir() / "walk.txt", kWalk);
    kootest::ChildResult again;
    {
        BusyMachine busy;
        again = game.RunAgain(kWalkFrames, 16667, {{"KOO_SOUND_WAV", "1"}, {"KOO_INPUT_SCRIPT", "walk.txt"},
                                                   {"KOO_HERO_TRACE", "1"}});
    }
    ASSERT_EQ(0, again.exitCode) << again.output;
    const std::string first = kootest::ReadFile(path), second = kootest::ReadFile(game.Dir() / "Sound0000.WAV");
    ASSERT_EQ(first.size(), second.size());
    size_t differ = 0;
    while (differ < first.size() && first[differ] == second[differ]) ++differ;
    EXPECT_EQ(first.size(), differ) << "the files part at byte " << differ << ", frame "
                                    << (differ > 44 ? (differ - 44) / 4 : 0);
}
}  // namespace
