// The game run headless on the demo data with KOO_SOUND_WAV=1: the mix of
// 300 frames of 16,667 µs is recorded to Sound0000.WAV, and the demo's
// looping ambient (a 220 Hz sine) and the lamp's hum (1250 Hz) are found
// in it.

#include "app/support/DemoGame.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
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

/// Amplitude of the left channel's component at hertz over frames [from, from + count).
double Component(const Recording& r, double hertz, size_t from, size_t count)
{
    double s = 0, c = 0;
    for (size_t f = from; f < from + count; ++f)
    {
        const double phase = 2.0 * M_PI * hertz * double(f) / r.rate;
        s += r.samples[f * r.channels] * std::sin(phase);
        c += r.samples[f * r.channels] * std::cos(phase);
    }
    return 2.0 * std::sqrt(s * s + c * c) / double(count);
}

// Runs the demo headless for frames of 16,667 µs with the recording on:
// the recording's path (read into wav before the demo's folder goes), or ""
// when the loopback output is missing.
void RecordDemo(int frames, std::string* path, Recording* wav)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    const kootest::ChildResult run = game.Run(frames, 16667, {{"KOO_SOUND_WAV", "1"}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const size_t at = run.output.find("Sound recorded to ");
    path->clear();
    if (at == std::string::npos && run.output.find("No recording: the loopback output is missing") != std::string::npos)
        return;
    ASSERT_NE(at, std::string::npos) << run.output;
    const size_t end = run.output.find('\n', at);
    *path = run.output.substr(at + 18, end - at - 18);
    ASSERT_TRUE(ReadWav(kootest::ReadFile(*path), wav)) << *path;
}

TEST(DemoSoundRecording, TheHeadlessMixGoesToSound0000AndHoldsTheDemoSounds)
{
    std::string path;
    Recording wav;
    ASSERT_NO_FATAL_FAILURE(RecordDemo(300, &path, &wav));
    if (path.empty()) GTEST_SKIP() << "the loopback extension is missing";
    EXPECT_EQ(fs::path(path).filename().string(), "Sound0000.WAV");
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.bits, 16);
    ASSERT_EQ(wav.rate, 44100u);
    const double expected = 300 * 16667e-6 * 44100;
    EXPECT_NEAR(double(wav.Frames()), expected, 735.0) << "5 s, within a frame";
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
    ASSERT_NO_FATAL_FAILURE(RecordDemo(420, &path, &wav));
    if (path.empty()) GTEST_SKIP() << "the loopback extension is missing";
    ASSERT_EQ(wav.rate, 44100u);
    ASSERT_GT(wav.Frames(), 44100u * 6);

    // The part's first 0.5 s as the kit wrote it, against every lag in the
    // first second. Once the theme plays, its two tones come back nearly in
    // step every few thousand samples (330 and 487 Hz are both within 0.005
    // of a whole cycle after 30,336 samples), and every such lag scores as
    // well as the start, within the other sounds' noise: the start is the
    // first lag that scores 98 % of the best.
    constexpr size_t kLength = 22050;
    std::vector<double> part(kLength);
    for (size_t n = 0; n < kLength; ++n)
        for (double hertz : {330.0, 487.0}) part[n] += std::sin(2.0 * M_PI * hertz * double(n) / 44100.0);
    double partPower = 0;
    for (double v : part) partPower += v * v;
    std::vector<double> correlation(44100);
    for (size_t lag = 0; lag < correlation.size(); ++lag)
    {
        double dot = 0, power = 0;
        for (size_t n = 0; n < kLength; n += 3)
        {
            const double v = wav.samples[(lag + n) * wav.channels];
            dot += v * part[n];
            power += v * v;
        }
        correlation[lag] = dot / std::sqrt(power * partPower / 3 + 1e-9);
    }
    const double best = *std::max_element(correlation.begin(), correlation.end());
    const size_t start = size_t(std::find_if(correlation.begin(), correlation.end(),
                                             [best](double c) { return c >= 0.98 * best; }) -
                                correlation.begin());
    EXPECT_GT(best, 0.7) << "the theme's first part at frame " << start;
    EXPECT_LT(start, 44100u / 2) << "the music starts with the game";

    // The ambient, started in the same pass from memory, marks the pass; the
    // voice line (1760 Hz) comes 5 s after it. An onset: the first 10 ms
    // window above half the sound's level.
    auto onset = [&wav](double hertz, size_t from, double full) {
        for (size_t f = from; f + 441 < wav.Frames(); f += 49)
            if (Component(wav, hertz, f, 441) > full / 2) return f;
        return size_t(0);
    };
    const size_t ambient = onset(220.0, 0, Component(wav, 220.0, 44100 * 2, 44100));
    EXPECT_LE(ambient, start) << "the music streams from the pack: never ahead of the ambient";
    const double full = Component(wav, 1760.0, 44100 * 5 + 8820, 4410);
    ASSERT_GT(full, 300.0) << "the voice line sounds";
    const size_t voice = onset(1760.0, 44100 * 4, full);
    // The voice manager counts game time, which the AI time scale runs a
    // little slower than the recording's real time (2 % at most).
    const double after = double(voice) - double(ambient);
    EXPECT_GE(after, 5.0 * 44100 - 735.0) << "ambient at " << ambient << ", music at " << start;
    EXPECT_LE(after, 5.0 * 44100 * 1.02 + 735.0) << "ambient at " << ambient << ", music at " << start;
}
}  // namespace
