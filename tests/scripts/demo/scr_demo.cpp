// The demo's global AI script: the demo data built by the kit, run by the
// real game headless for 600 frames; both tracks run every pass, so the
// counter the interpreted track raises equals the flow track's pass count in
// every line the flow track logs. Also what koo_demo writes into the
// script's variables.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "scripts/demo/SCRdemo.h"
#include "scripts/flow/UniverseVars.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/AIAssembler.h"
#include "support/DemoData.h"
#include "support/TestSupport.h"
#include "support/WorldTestSupport.h"

namespace
{
namespace fs = std::filesystem;

struct LogLine
{
    unsigned pass;
    int counter;
};

/// The "AI demo" lines of a log, in order.
std::vector<LogLine> DemoLines(const std::string& log)
{
    std::vector<LogLine> lines;
    const std::string mark = "AI demo: ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        LogLine l{};
        if (std::sscanf(log.c_str() + at, "AI demo: pass %u, counter %d", &l.pass, &l.counter) == 2) lines.push_back(l);
    }
    return lines;
}

class ScriptDemo : public testing::Test
{
protected:
    /// What koo_demo writes with these arguments before the folder (built
    /// once per run of the executable).
    void BuildDemo(const std::vector<std::string>& args)
    {
        kootest::ChildResult built = kootest::PutDemoData(KOO_DEMO_EXE, args, m_Dir.Path());
        ASSERT_EQ(0, built.exitCode) << built.output;
    }

    kootest::TempDir m_Dir;
};

TEST_F(ScriptDemo, BothTracksRunEveryPassOfA600FrameRun)
{
    ASSERT_NO_FATAL_FAILURE(BuildDemo({}));
    // Linked where the file system allows (a sanitizer build's programs are
    // large), copied elsewhere: the game starts from its folder.
    for (const auto& [from, to] : {std::pair{KOO_GAME_EXE, "KOOGame"}, std::pair{KOO_LAUNCHER_EXE, "KaelorOfOstrel"}})
    {
        std::error_code linkFailed;
        fs::create_hard_link(from, m_Dir / to, linkFailed);
        if (linkFailed) fs::copy_file(from, m_Dir / to);
    }
    const auto play = [&] {
        ::setenv("KOO_HEADLESS", "1", 1);
        ::setenv("KOO_RUNTIME_DIR", (m_Dir / "rt").c_str(), 1);
        ::setenv("KOO_FRAMES", "600", 1);
        ::setenv("KOO_FRAME_TIME_US", "33333", 1);
        ::setenv("KOO_START_LIST", "00D00001", 1);  // the demo's start list
        ::setenv("KOO_FLOW_TRACE", "1", 1);
        // The run saves no frame: it draws a quarter of the pixels.
        ::setenv("KOO_VIDEO_SIZE", "320x240", 1);
        const std::string path = m_Dir / "KaelorOfOstrel";
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        std::_Exit(127);
    };
    const kootest::FolderSnapshot before(m_Dir.Path(), {"KOOGame", "KaelorOfOstrel"});
    kootest::StartedChild child = kootest::StartInChild(play);
    kootest::ChildResult run = kootest::FinishChildAgainOnLeakTracerFault(child, [&] {
        before.Restore();
        return kootest::StartInChild(play);
    });
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(m_Dir / "KOO.LOG");
    EXPECT_NE(log.find("flow list 00000000 requested 00D00001"), std::string::npos) << "the universe loaded the list";
    EXPECT_NE(log.find("AI demo: ambient instance"), std::string::npos) << "the script started the sounds";
    // The rest of the flow's start, and the ball's ray finding the demo
    // floor's material (id 1) below it.
    for (const char* line : {"AI demo: physics for 2 moving objects", "AI demo: actions started on 1 animated objects",
                             "AI demo: the time recorder records", "AI demo: material 1 under mover 00D00801"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    const std::vector<LogLine> lines = DemoLines(log);
    ASSERT_GE(lines.size(), 2u) << log;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].pass, scrdemo::kLogPeriod * (i + 1)) << "line " << i;
        EXPECT_EQ(lines[i].counter, int(lines[i].pass)) << "line " << i;
    }
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
}

TEST_F(ScriptDemo, TheBuilderWritesTheInterstitialIntoTheUniversesChangeMovie)
{
    struct Case
    {
        std::vector<std::string> args;
        uint32_t interstitial;
    };
    const Case cases[] = {{{}, 0xFFFFFFFFu}, {{"--interstitial", "1"}, 1}, {{"--interstitial", "12"}, 12}};
    kootest::AIPrepare();
    AI_BuildCompiledFunctions();
    for (const Case& c : cases)
    {
        ASSERT_NO_FATAL_FAILURE(BuildDemo(c.args));
        worldtest::OpenWorlds open(kootest::ReadFile(m_Dir / "Kaelor.BF"), false);
        AI_tdst_Instance* instance = AI_LoadInstance(scrdemo::kInstanceKey);
        ASSERT_NE(instance, nullptr);
        ASSERT_GE(instance->ul_VariableSize, scrdemo::kVariableBytes);
        const auto word = [&](uint32_t offset) {
            uint32_t w;
            std::memcpy(&w, instance->puc_Variables + offset, 4);
            return w;
        };
        EXPECT_EQ(word(scrdemo::kStartListOffset), 0u) << "the universe loads the list";
        EXPECT_EQ(word(scrdemo::kCameraOffset), 0u) << "the game camera takes view 0 at its start";
        EXPECT_EQ(word(scrdemo::kInterstitialOffset), 0u) << c.args.size();
        EXPECT_EQ(word(scrdemo::kCounterOffset), 0u);
        EXPECT_NE(instance->pst_Model->pst_VarDes->apst_InitTracks[1]->pfn_CompiledFunction, nullptr)
            << "the flow track is bound to the compiled script";
        AI_FreeInstance(instance);
        // The universe is the global instance; its change movie plays the
        // interstitial after the first load.
        EXPECT_EQ(BIG_gst.st_ToSave.ul_GlobalAIKey, flow::kUniverseKey);
        AI_tdst_Instance* universeInstance = AI_LoadInstance(flow::kUniverseKey);
        const flow::UniverseVars* universe = flow::UniverseOf(universeInstance);
        ASSERT_NE(universe, nullptr);
        EXPECT_EQ(uint32_t(universe->i_ChangeMovie), c.interstitial) << c.args.size();
        EXPECT_EQ(AI_Word(universeInstance->puc_Variables + flow::kSwordWordOffset), 2) << "the hero has the sword";
        EXPECT_EQ(AI_Word(universeInstance->puc_Variables + flow::kLayoutWordOffset), 1);
        AI_FreeInstance(universeInstance);
        AI_FreeDynAIFunctionTT();
        AI_ResetDynAINodeStacks();
    }
}

TEST_F(ScriptDemo, TheBuilderRefusesABadCommandLine)
{
    for (const char* n : {"0", "100", "x", ""})
    {
        kootest::ChildResult built = kootest::RunProgram(KOO_DEMO_EXE, {"--interstitial", n, m_Dir.Path()});
        EXPECT_EQ(built.exitCode, 2) << n;
    }
    // An option where the folder goes is not taken for a folder to create.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_Dir.Path());
    kootest::ChildResult help = kootest::RunProgram(KOO_DEMO_EXE, {"--help"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(help.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "--help"));
}
}  // namespace
