// The sound engine's frame, locks, options file, timers and memory.

#include "sound/SNDframe.h"
#include "sound/SNDerror.h"
#include "sound/SNDmemory.h"
#include "sound/SNDoptions.h"
#include "sound/SNDthread.h"
#include "sound/SNDtimer.h"

#include "base/core/Clock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Exercises the engine's start and shutdown, the pass, the options file, small string helpers,
// timers and aligned memory. An error hook gathers what the engine reports into g_Reports, and
// tests clear that list just before the step whose reports they check. The fixture supplies a
// temporary Sound directory for the options file and shuts the engine down after each test,
// whether or not it was started. The timer test swaps in a clock that moves only by hand.
struct Report
{
    int32_t level;
    std::string text;
};
// Shared by all the tests in this file, so SetUp empties it first.
std::vector<Report> g_Reports;

void Collect(int32_t level, const char* text)
{
    g_Reports.push_back({level, text});
}

// Matches a whole message; a part of one is not enough.
bool Reported(const std::string& text)
{
    for (const Report& r : g_Reports)
        if (r.text == text) return true;
    return false;
}

class SoundFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Reports.clear();
        SND_SetErrorHook(&Collect);
        mkdir((m_Dir.Path() + "/Sound").c_str(), 0755);
        m_Ini = m_Dir.Path() + "/Sound/ZARO.INI";
    }
    void TearDown() override
    {
        // Runs before the hook is removed, so reports made during shutdown still go to Collect.
        DesInitSoundEngine();
        SND_SetErrorHook(nullptr);
    }
    SND_tdst_InitParameters Params() { return {nullptr, nullptr, "Sound/"}; }

    kootest::TempDir m_Dir{true};
    std::string m_Ini;
};

// A scripted tick counter for the timers.
uint64_t g_Ticks = 1000;
uint64_t ReadTicks()
{
    return g_Ticks;
}
const ixo::ClockSource kScripted = {&ReadTicks, &ReadTicks, &ReadTicks};

int g_Passes = 0;
void NestedPass()
{
    // The count rises before the nested call, so the inner pass sees 2 and returns. Without that
    // condition the passes would nest without end.
    if (++g_Passes == 1) SynchroSound();  // a volume change made inside the pass
}
}  // namespace

TEST_F(SoundFrame, OptionsFileDefaultsAndWriteBack)
{
    struct Case
    {
        const char* name;
        std::string file;
        uint32_t voices, rate, cache;
        // True when the default voice count is expected to be added to the file, which happens
        // when its key is absent. A key with an unusable value counts as present and stays as it
        // is.
        bool voicesWritten;
    };
    const Case cases[] = {
        {"no file", "", 20, 44100, 2097152, true},
        {"values", "[Renderer options]\nOutput frequency=22050\n[Sound Manager Options]\nNB_AUDIBLE_VOICES=8\n"
                   "[Renderer DS3D Options]\nDS3D_CACHE_SIZE=4096\n", 8, 22050, 4096, false},
        {"text for numbers", "[Renderer options]\nOutput frequency=fast\n[Sound Manager Options]\n"
                             "NB_AUDIBLE_VOICES=many\n[Renderer DS3D Options]\nDS3D_CACHE_SIZE=-5\n",
         20, 44100, 2097152, false},
    };
    for (const Case& c : cases)
    {
        // Each case starts without a file; an empty text in the table means that none is written.
        std::remove(m_Ini.c_str());
        if (!c.file.empty()) kootest::WriteFile(m_Ini, c.file);
        LoadSoundOptions("Sound/");
        EXPECT_EQ(c.rate, SND_GetOutputFrequency()) << c.name;
        // Taken after the rate is read but before the other two options are, so the comparison
        // below covers writes made by those two getters.
        const std::string before = kootest::ReadFile(m_Ini);
        EXPECT_EQ(c.voices, SND_GetAudibleVoicesOption()) << c.name;
        EXPECT_EQ(c.cache, SND_GetDS3DCacheSizeOption()) << c.name;
        const std::string after = kootest::ReadFile(m_Ini);
        EXPECT_EQ(c.voicesWritten, after.find("NB_AUDIBLE_VOICES=20") != std::string::npos) << c.name;
        if (!c.voicesWritten)
        {
            EXPECT_EQ(before, after) << c.name << ": present keys are not rewritten";
        }
        if (c.file.empty())
        {
            EXPECT_EQ(std::string::npos, after.find("Output frequency")) << c.name << ": the rate is not written";
        }
    }
    char text[16];
    kootest::WriteFile(m_Ini, "[Options]\nSUPERVISATER_ON_OFF=None\n");
    // The result is false and yet the text is filled in, so a caller cannot take false to mean
    // that the buffer was left alone.
    EXPECT_FALSE(SND_fn_bGetOptions("Options", "SUPERVISATER_ON_OFF", text, sizeof(text)));
    EXPECT_STREQ("None", text);
}

TEST_F(SoundFrame, StartWithoutRendererAndShutdown)
{
    const SND_tdst_InitParameters p = Params();
    EXPECT_EQ(0, InitSoundEngine(&p)) << "no renderer: the game runs silent";
    EXPECT_TRUE(SND_IsEngineInitialised());
    EXPECT_TRUE(SND_IsSoundLockCreated());
    DesInitSoundEngine();
    EXPECT_FALSE(SND_IsEngineInitialised());
    g_Reports.clear();
    DesInitSoundEngine();  // a second shutdown does nothing
    EXPECT_TRUE(g_Reports.empty());

    // After shutdown the sound lock reports its null handle and does not block.
    SND_fn_vEnterCriticalSectionThreadSnd();
    SND_fn_vQuitCriticalSectionThreadSnd();
    EXPECT_TRUE(Reported("g_hMutexSnd is NULL; maybe ZARO is currenlty not initialized."));
}

TEST_F(SoundFrame, SynchroSoundNestsOnItsThread)
{
    const SND_tdst_InitParameters p = Params();
    InitSoundEngine(&p);
    // The counter is global and must start at 0, since only the pass numbered 1 nests.
    g_Passes = 0;
    SND_SetSynchroPass(&NestedPass);
    g_Reports.clear();
    SynchroSound();
    // Removed before the second call, so that a report there could come only from a mark left
    // behind.
    SND_SetSynchroPass(nullptr);
    EXPECT_EQ(2, g_Passes);
    EXPECT_TRUE(Reported("in SynchroSound"));
    g_Reports.clear();
    SynchroSound();
    EXPECT_FALSE(Reported("in SynchroSound")) << "the busy mark was cleared";
}

TEST_F(SoundFrame, OptionEntryPointsAndStrings)
{
    SetDS3DAlgorithm(2);
    // Uses a refused value after an accepted one, so the 2 that remains shows that the refusal
    // kept the old setting.
    SetDS3DAlgorithm(3);
    EXPECT_EQ(2, SND_GetDS3DAlgorithm()) << "3 changes nothing";
    SetDS3DAlgorithm(0);
    EXPECT_EQ(0, SND_GetDS3DAlgorithm());
    SetDS3DAlgorithm(2);  // what an output has on its own, for the outputs opened after this test
    SetForceSoftwareMixing(1);
    EXPECT_EQ(1, SND_GetForceSoftwareMixing());
    SetForceSoftwareMixing(0);
    EXPECT_EQ(nullptr, GetDirectSoundObject());
    char digit = 0;
    EXPECT_EQ(1, GetDataFileDigit(&digit));
    EXPECT_EQ('0', digit);

    EXPECT_EQ(0, SND_fn_lStriCmp("MAP ", "map "));
    EXPECT_EQ(-1, SND_fn_lStriCmp("abc", "bcd"));
    // '_' is 95 and 'a' is 97, giving -2. Folding to upper case would compare 95 with 65 and turn
    // the order round.
    EXPECT_EQ(-2, SND_fn_lStriCmp("_", "A")) << "letters fold, '_' stays";
    char text[] = "Sound\\BANK.SB0";
    SND_fn_lStrLwr(text);
    EXPECT_STREQ("sound\\bank.sb0", text);

    // Filled with x so that a missing closing zero would show up in the comparison.
    char out[8] = "xxxxxxx";
    g_Reports.clear();
    // The size of 4 includes the closing zero, so three characters fit. "abcde" is cut and
    // reported, while "abc" below fits exactly and is not.
    SND_fn_vStrncpy(out, "abcde", 4);
    EXPECT_STREQ("abc", out);
    EXPECT_TRUE(Reported("Could not copy entirely source into destination string."));
    g_Reports.clear();
    SND_fn_vStrncpy(out, "abc", 4);
    EXPECT_STREQ("abc", out);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(SoundFrame, TimersPauseAndResume)
{
    // Calibrated on the system's counters first: the scripted counter only
    // moves when the test moves it.
    const uint64_t perSecond = ixo::Clock::GetInstance()->GetTicksPerSecond();
    ixo::Clock::SetSource(&kScripted);
    const SND_tdhTimer timer = SND_fn_lCreateTimer();
    ASSERT_NE(SND_C_NoTimer, timer);
    // Time is in 1/65536 s. Three seconds run, two pass while paused and one follows the resume,
    // so the timer reads 3 and then 4 s.
    g_Ticks += 3 * perSecond;
    SND_fn_vPauseTimer(timer);
    g_Ticks += 2 * perSecond;
    EXPECT_NEAR(3.0, SND_fn_rGetCurrentTime(timer) / 65536.0, 1e-3) << "frozen while paused";
    SND_fn_vResumeTimer(timer);
    g_Ticks += 1 * perSecond;
    EXPECT_NEAR(4.0, SND_fn_rGetCurrentTime(timer) / 65536.0, 1e-3) << "6 s since start, paused 2";
    // 40000 s would be 2621440000 units, beyond the INT32_MAX of 2147483647, so the reading stays
    // at that limit instead of wrapping to a negative value.
    g_Ticks += 40000 * perSecond;
    EXPECT_EQ(INT32_MAX, SND_fn_rGetCurrentTime(timer)) << "never the -2 of a failed read";
    SND_fn_vDestroyTimer(timer);
    EXPECT_EQ(0, SND_fn_rGetCurrentTime(SND_C_NoTimer));
    SND_fn_vPauseTimer(SND_C_NoTimer);
    ixo::Clock::SetSource(nullptr);
}

TEST_F(SoundFrame, AlignedBlocksRecordTheirSizeAndBlock)
{
    void* block = SND_fn_pvMallocSndAligned(100, 16);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    // Two words lie just in front of the aligned block: the requested size, then the address of
    // the underlying allocation. The alignment gap must therefore leave room for both.
    const uintptr_t* words = static_cast<uintptr_t*>(block) - 2;
    EXPECT_EQ(100u, words[0]);
    EXPECT_LE(words[1] + 2 * sizeof(uintptr_t), reinterpret_cast<uintptr_t>(block));
    std::memset(block, 0x5A, 100);
    void* bigger = SND_fn_pvReAllocSndAligned(block, 200, 64);
    ASSERT_NE(nullptr, bigger);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(bigger) % 64);
    // The last byte of the old 100, so the whole content moved with the block even though the
    // alignment changed from 16 to 64.
    EXPECT_EQ(0x5A, static_cast<uint8_t*>(bigger)[99]);
    EXPECT_EQ(nullptr, SND_fn_pvReAllocSndAligned(bigger, 0, 16));
    EXPECT_EQ(nullptr, SND_fn_pvMallocSndAligned(0, 16));
    EXPECT_EQ(nullptr, SND_fn_pvMallocSndAligned(10, 12)) << "not a power of two";
}
