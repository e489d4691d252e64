// The real game and launcher executables started in a temporary game folder,
// headless: start-up failures and their codes, single instance, launcher,
// safe mode and the crash marker, and a clean run closed by a close request.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/support/DemoGame.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/frontend/FrontEndPackWriter.h"
#include "contentkit/menu/FrontEndMenus.h"
#include "platform/os/OSnamed.h"
#include "support/TestSupport.h"

namespace
{

namespace fs = std::filesystem;

// This text goes into the message table of the pack that WriteData builds and is then counted in
// the child's output, so the tests see how often the game asked.
const char* const kQuestion = "Start in safe mode?";
// The installer's measure of the machine: without display modes the default
// full-screen settings find no mode (1001).
const char* const kHardwareIni = "[VIDEO]\r\nResolutions=640,480,32,800,600,32\r\n"
                                 "AdapterFormats=D3DFMT_X8R8G8B8\r\n";

// Each test gets a fresh fixture and with it its own temporary folder. SetUp puts only the two
// executables there; a test that needs data calls WriteData or PutDemoDataInto before it starts a
// program.
class GameFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        apptest::PutGameInto(m_Dir.Path());
    }

    // Each false argument leaves one thing out, so that a test can provoke the failure belonging
    // to it. It only adds files and removes none: a caller that uses the folder twice must first
    // delete what an earlier call wrote. The Sound folder and Hardware.INI are written whatever
    // the arguments are.
    void WriteData(bool pack, bool sound, bool soundLocal, bool container)
    {
        if (pack)
        {
            contentkit::FrontEndPackWriter writer;
            writer.Add("koo4pclocal.dat", std::string("[Messages]\nSafeMode = ") + kQuestion + "\n");
            // The front end's packages: the menu manager loads two of them at start.
            contentkit::AddFrontEndMenus(&writer);
            kootest::WriteFile(m_Dir / "KOOData.BF", writer.BuildSingleFile());
        }
        kootest::WriteFile(m_Dir / "Hardware.INI", kHardwareIni);
        fs::create_directories(m_Dir / "Sound");
        // Empty files are enough here: the clean runs below start from them, while a missing pair
        // ends with 400 or 401.
        if (sound)
            for (const char* f : {"Sound/Sound.BIG", "Sound/Sound.FAT"}) kootest::WriteFile(m_Dir / f, "");
        if (soundLocal)
            for (const char* f : {"Sound/SoundLocal.BIG", "Sound/SoundLocal.FAT"}) kootest::WriteFile(m_Dir / f, "");
        if (container)
        {
            contentkit::ContainerWriter writer;
            writer.AddFile(0x0100002Au, "demo record");
            kootest::WriteFile(m_Dir / "Kaelor.BF", writer.Build());
        }
    }

    // Replaces the child with the program; environment for a headless run.
    void Exec(const std::string& program, const std::vector<std::string>& args, const std::string& answers,
              const std::string& frames)
    {
        ::setenv("KOO_HEADLESS", "1", 1);
        ::setenv("KOO_RUNTIME_DIR", (m_Dir / "rt").c_str(), 1);
        ::setenv("KOO_FRAMES", frames.c_str(), 1);
        ::setenv("KOO_START_LIST", "00D00001", 1);  // the demo's start list
        // With no answers the variable is removed instead of set empty, so a value in the test
        // runner's own environment cannot reach the game.
        if (answers.empty())
            ::unsetenv("KOO_MSGBOX_ANSWERS");
        else
            ::setenv("KOO_MSGBOX_ANSWERS", answers.c_str(), 1);
        std::string path = m_Dir / program;
        std::vector<char*> argv = {path.data()};
        // argv holds bare pointers into path and copy. Both must stay unchanged until execv, and
        // the copy exists because execv wants pointers to non-const characters while args is
        // const.
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        // Reached only when execv failed. _Exit ends the child without running the exit handlers
        // and static destructors it inherited from the test process.
        std::_Exit(127);
    }

    // A run that LeakSanitizer's own fault ended at the game's exit is run
    // again on the folder as it was (the app tests' one named rerun).
    kootest::ChildResult Run(const std::string& program, const std::vector<std::string>& args = {},
                             const std::string& answers = "", const std::string& frames = "5")
    {
        // Taken before the first start, because a run changes the folder: a clean one deletes
        // KaelorSM, and a rerun without Restore would then no longer ask the safe mode question.
        const kootest::FolderSnapshot before(m_Dir.Path(), {"KOOGame", "KaelorOfOstrel"});
        auto start = [&] { return kootest::StartInChild([&] { Exec(program, args, answers, frames); }); };
        kootest::StartedChild child = start();
        return kootest::FinishChildAgainOnLeakTracerFault(child, [&] {
            before.Restore();
            return start();
        });
    }

    // Reads the file anew at each call, so a polling loop sees the log grow.
    std::string Log() { return kootest::ReadFile(m_Dir / "KOO.LOG"); }
    bool Exists(const char* name) { return fs::exists(m_Dir / name); }

    kootest::TempDir m_Dir;
};

// The search goes on one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". The texts counted here do not overlap themselves. The needle must not be
// empty, as that matches at every position.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// WriteData is not called, so the folder holds nothing but the programs. KOOGame is started
// without its launcher, yet 300 is expected and not 101: the pack is looked for before the
// launcher.
TEST_F(GameFolder, NoFrontEndPackExitsWith300AndBothBanners)
{
    kootest::ChildResult r = Run("KOOGame");
    // A process hands only the low eight bits of its code to the parent: 300 is 0x12C, so 0x2C or
    // 44 arrives.
    EXPECT_EQ(300 & 0xFF, r.exitCode) << r.output;
    // KOOError.DAT holds the whole code as four bytes, lowest first. The length 4 is needed
    // because a string built from the bare literal would stop at the first zero byte.
    EXPECT_EQ(std::string("\x2C\x01\x00\x00", 4), kootest::ReadFile(m_Dir / "KOOError.DAT"));
    EXPECT_NE(std::string::npos, Log().find("Engine v4386-37"));
    EXPECT_NE(std::string::npos, Log().find("- Kaelor Of Ostrel : Duskrell started on "));
    EXPECT_FALSE(Exists("KaelorSM"));
}

// Each case takes one thing away from a complete start and expects the code for it. All cases
// share one folder, so each round clears what the one before could have left.
TEST_F(GameFolder, StartUpFailuresGiveTheirCodes)
{
    struct Case
    {
        const char* name;
        // True means the file or pair is put into the folder; the one false value in a row is the
        // cause of the expected code. The launcher row has none, since there the cause is the
        // program started.
        bool sound, soundLocal, container, hardware;
        const char* program;
        uint32_t code;
        // Null where no text is looked for in the output.
        const char* message;
        bool profile;  // the default profile exists afterwards
    };
    const Case cases[] = {
        {"no sound pack", false, false, true, true, "KaelorOfOstrel", 400, nullptr, false},
        {"no local sound pack", true, false, true, true, "KaelorOfOstrel", 401, nullptr, false},
        {"no launcher", true, true, true, true, "KOOGame", 101, "You must start the game with KaelorOfOstrel.EXE",
         false},
        {"no container", true, true, false, true, "KaelorOfOstrel", 200, nullptr, false},
        // Loading a missing default profile writes one before the window fails.
        {"no display mode", true, true, true, false, "KaelorOfOstrel", 1001, nullptr, true},
    };
    for (const Case& c : cases)
    {
        // WriteData would leave the files of the previous case in place. Removing something that
        // does not exist is no error, so the first round passes here as well.
        fs::remove_all(m_Dir / "Sound");
        fs::remove(m_Dir / "Kaelor.BF");
        WriteData(true, c.sound, c.soundLocal, c.container);
        // Has to follow WriteData, which writes Hardware.INI every time.
        if (!c.hardware) fs::remove(m_Dir / "Hardware.INI");
        kootest::ChildResult r = Run(c.program);
        EXPECT_EQ(int(c.code & 0xFF), r.exitCode) << c.name << "\n" << r.output;
        // For 1001, which is 0x3E9, the file must hold E9 03 00 00 and the exit code is 233. Two
        // bytes are enough for the codes in the table, so the upper two are fixed at zero.
        const uint8_t bytes[4] = {uint8_t(c.code), uint8_t(c.code >> 8), 0, 0};
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), kootest::ReadFile(m_Dir / "KOOError.DAT"))
            << c.name;
        EXPECT_EQ(c.profile, Exists("Profiles/DefaultProfile.DAT")) << c.name;
        // A profile left behind would be taken for one written by the next case.
        fs::remove_all(m_Dir / "Profiles");
        if (c.message)
        {
            EXPECT_NE(std::string::npos, r.output.find(c.message)) << c.name << "\n" << r.output;
        }
    }
}

TEST_F(GameFolder, AContainerThatIsNotOneEndsInTheFatalReportNamingIt)
{
    // The container is left out here so that the plain text written next is the folder's
    // Kaelor.BF. All else is complete, and the container alone can stop the start.
    WriteData(true, true, true, false);
    kootest::WriteFile(m_Dir / "Kaelor.BF", std::string("NOT A CONTAINER, JUST TEXT LONG ENOUGH FOR A HEADER"));
    kootest::ChildResult r = Run("KaelorOfOstrel");
    EXPECT_EQ(255, r.exitCode) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("Kaelor.BF")) << r.output;
    EXPECT_TRUE(Exists("KaelorSM")) << "a fatal end never reaches the shutdown";
}

TEST_F(GameFolder, ACutFrontEndPackExitsWith301AndNoSanitizerReport)
{
    WriteData(true, true, true, true);
    std::string pack = kootest::ReadFile(m_Dir / "KOOData.BF");
    pack.resize(pack.size() - 8);  // the settings member now runs past the file's end
    kootest::WriteFile(m_Dir / "KOOData.BF", pack);
    kootest::ChildResult r = Run("KaelorOfOstrel");
    // 301 is 0x12D and arrives as 0x2D, or 45. It tells a pack that is there but cannot be read
    // from a missing one, which gives 300.
    EXPECT_EQ(301 & 0xFF, r.exitCode) << r.output;
    EXPECT_EQ(std::string("\x2D\x01\x00\x00", 4), kootest::ReadFile(m_Dir / "KOOError.DAT"));
    // "runtime error" is the wording of the undefined behaviour sanitizer, and the other
    // sanitizers put "Sanitizer" in their reports. In a build without them these two checks pass
    // by themselves.
    EXPECT_EQ(std::string::npos, r.output.find("runtime error")) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("Sanitizer")) << r.output;
}

TEST_F(GameFolder, TheDemoDataStartsInSafeModeWithoutAProfileError)
{
    // A failed ASSERT inside PutDemoDataInto returns from that function only; this wrapper makes
    // it end the test too.
    ASSERT_NO_FATAL_FAILURE(apptest::PutDemoDataInto(m_Dir.Path()));
    kootest::ChildResult r = Run("KaelorOfOstrel", {"-safe"}, "", "3");
    EXPECT_EQ(0, r.exitCode) << r.output;
    EXPECT_EQ(std::string::npos, Log().find("[Error]")) << Log();
}

TEST_F(GameFolder, CloseRequestEndsARunCleanlyAndRemovesTheMarker)
{
    WriteData(true, true, true, true);
    kootest::ChildResult r = Run("KaelorOfOstrel", {}, "", "5");
    EXPECT_EQ(0, r.exitCode) << r.output;
    // The marker's absence is what lets the next start know that this run ended cleanly.
    EXPECT_FALSE(Exists("KaelorSM"));
    EXPECT_FALSE(Exists("KOOError.DAT"));
    EXPECT_TRUE(Exists("Profiles/DefaultProfile.DAT")) << "a clean shutdown saves the default profile";
    // No marker was there before the start, so there was no crash to ask about.
    EXPECT_EQ(0u, Count(r.output, kQuestion));
}

TEST_F(GameFolder, SecondInstanceIsRefusedAndACrashOffersSafeModeOnce)
{
    WriteData(true, true, true, true);
    // The old marker has content on purpose: the game makes its own one empty, and the poll below
    // tells the two apart by size.
    kootest::WriteFile(m_Dir / "KaelorSM", "left by a crash");
    // This process plays the launcher for a first game that runs until killed.
    ::setenv("KOO_RUNTIME_DIR", (m_Dir / "rt").c_str(), 1);
    OS_tdst_NamedMutex launcher;
    // Without this mutex KOOGame would end with 101. The runtime folder is set before it is
    // created, and Exec gives the game the same one.
    ASSERT_EQ(0u, OS_NamedMutexCreate("KOO_Launcher", &launcher));
    const std::string firstOutput = m_Dir / "first.out";
    pid_t first = ::fork();
    if (first == 0)
    {
        // Both output streams go into a file, since this child is not started through Run and
        // nothing else collects its output. It can be read after the game was killed.
        FILE* out = std::freopen(firstOutput.c_str(), "w", stderr);
        if (out) ::dup2(::fileno(out), 1);
        // With the frame count "0" the game goes on until it is killed, and "no" answers the
        // question the old marker raises.
        Exec("KOOGame", {}, "no", "0");
    }
    // Poll (no timing assumption) until the marker was created again: it is then empty.
    for (int i = 0; i < 6000 && !(Exists("KaelorSM") && fs::file_size(m_Dir / "KaelorSM") == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The poll gives up after 6000 waits of 5 ms, about 30 seconds, so a game that never renews
    // the marker fails the test instead of hanging it.
    EXPECT_EQ(0u, fs::file_size(m_Dir / "KaelorSM"));

    kootest::ChildResult second = Run("KaelorOfOstrel");
    EXPECT_EQ(100, second.exitCode) << second.output;
    EXPECT_NE(std::string::npos, second.output.find("The game is already running"));
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child still runs, and its process id if it has
    // ended.
    EXPECT_EQ(0, ::waitpid(first, &status, WNOHANG)) << "the first instance keeps running";
    ::kill(first, SIGKILL);
    ::waitpid(first, &status, 0);
    // The killed game has been reaped and the played launcher goes here, so the runs below are
    // first instances again.
    OS_NamedMutexClose(&launcher);
    EXPECT_EQ(1u, Count(kootest::ReadFile(firstOutput), kQuestion));

    // This marker is empty and the first one was not, yet both lead to the question: that the file
    // exists is what counts.
    kootest::WriteFile(m_Dir / "KaelorSM", "");
    kootest::ChildResult asked = Run("KaelorOfOstrel", {}, "yes", "3");
    EXPECT_EQ(0, asked.exitCode) << asked.output;
    EXPECT_EQ(1u, Count(asked.output, kQuestion)) << asked.output;
    EXPECT_NE(std::string::npos, Log().find("Last execution crashed: "));
    // The text must match what the game writes byte for byte, its spelling and the CR LF included.
    EXPECT_NE(std::string::npos, Log().find("User choosed to load the safe mode profile\r\n"));
    EXPECT_FALSE(Exists("KaelorSM")) << "a clean exit deletes the marker";

    // The clean exit above deleted the marker, so it is put back for the last part.
    kootest::WriteFile(m_Dir / "KaelorSM", "");
    kootest::ChildResult safe = Run("KaelorOfOstrel", {"-safe"}, "", "3");
    EXPECT_EQ(0, safe.exitCode) << safe.output;
    EXPECT_EQ(0u, Count(safe.output, kQuestion)) << "-safe skips the question";
    EXPECT_NE(std::string::npos, Log().find("Running with the -safe command line"));
    EXPECT_FALSE(Exists("KaelorSM"));
}

// From outside, as a player's shell would: a second start while the game
// runs, then a SIGTERM and a SIGSEGV sent to the running game.
class RunningGame : public GameFolder
{
protected:
    // Leaves a game running that does not end by itself; the test sends it a signal and then calls
    // WaitFirst. The mutex comes before the fork, because KOOGame looks for its launcher while it
    // starts.
    void StartFirst()
    {
        WriteData(true, true, true, true);
        ::setenv("KOO_RUNTIME_DIR", (m_Dir / "rt").c_str(), 1);
        ASSERT_EQ(0u, OS_NamedMutexCreate("KOO_Launcher", &m_Launcher));
        const std::string output = m_Dir / "first.out";
        // Kept in the member at once, so that TearDown can end the game if a later assertion stops
        // the test.
        m_First = ::fork();
        if (m_First == 0)
        {
            FILE* out = std::freopen(output.c_str(), "w", stderr);
            if (out) ::dup2(::fileno(out), 1);
            Exec("KOOGame", {}, "", "0");
        }
        // Poll (no timing assumption) until the game has made its marker
        // and written its banner.
        for (int i = 0; i < 6000 && !(Exists("KaelorSM") && Log().find("started on") != std::string::npos); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(Exists("KaelorSM"));
    }
    // Blocks until the first game ends, so it has to be told to end beforehand. Call it once: it
    // clears m_First, which keeps TearDown from signalling a process id that the system may have
    // given to another process.
    int WaitFirst()
    {
        int status = 0;
        ::waitpid(m_First, &status, 0);
        m_First = -1;
        OS_NamedMutexClose(&m_Launcher);
        return status;
    }
    void TearDown() override
    {
        // Only a real process id may reach kill: with -1 it would signal every process this user
        // may signal.
        if (m_First > 0)
        {
            ::kill(m_First, SIGKILL);
            WaitFirst();
        }
    }
    // The inode number tells a file that was written further from one that was deleted and made
    // again under the same name. A path that cannot be examined gives 0.
    static ino_t Inode(const fs::path& p)
    {
        struct stat st{};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    pid_t m_First = -1;
    // Held by the test process in the launcher's place from StartFirst until WaitFirst.
    OS_tdst_NamedMutex m_Launcher;
};

TEST_F(RunningGame, ASecondStartLeavesItAloneAndTermClosesItCleanly)
{
    StartFirst();
    // Both are taken before the second start, to be compared with the log after it.
    const ino_t log = Inode(m_Dir / "KOO.LOG");
    const std::string before = Log();

    kootest::ChildResult second = Run("KaelorOfOstrel");
    EXPECT_EQ(100, second.exitCode) << second.output;
    EXPECT_NE(std::string::npos, second.output.find("The game is already running"));
    EXPECT_TRUE(Exists("KaelorSM")) << "the running game's crash marker stays";
    EXPECT_EQ(log, Inode(m_Dir / "KOO.LOG")) << "the running game's log is still the folder's KOO.LOG";
    // Position 0 means that the log still begins with all of the earlier text; the running game
    // may have added lines since.
    EXPECT_EQ(0u, Log().find(before)) << "nothing of the running game's log was lost";
    EXPECT_EQ(1u, Count(Log(), "started on")) << "the refused start wrote no banner into it\n" << Log();
    EXPECT_FALSE(Exists("KOOError.DAT")) << "the refused start left the running game's error file alone";

    ::kill(m_First, SIGTERM);
    int status = WaitFirst();
    // An unhandled SIGTERM would end the process by signal, and WEXITSTATUS has a meaning only
    // after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(0, WEXITSTATUS(status)) << kootest::ReadFile(m_Dir / "first.out");
    EXPECT_FALSE(Exists("KaelorSM")) << "SIGTERM takes the clean shutdown";
    EXPECT_TRUE(Exists("Profiles/DefaultProfile.DAT")) << "the shutdown saved the profile";
    EXPECT_EQ(log, Inode(m_Dir / "KOO.LOG")) << "the game wrote its log to the end into the folder's KOO.LOG";
    EXPECT_FALSE(Exists("KOOError.DAT")) << "no code was set in the folder's run: no error file after its clean end";
}

TEST_F(RunningGame, SegvSentFromAShellNamesTheSenderAndNoDataAddress)
{
    StartFirst();
    // The signal goes once start-up has opened the device: the report then
    // comes from a game that runs its frames (and from whichever thread the
    // signal interrupts, maybe inside the heap or the driver).
    for (int i = 0; i < 6000 && Log().find("Device successfully created") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(m_First, SIGSEGV);
    int status = WaitFirst();
    // The game must catch the signal, write its report and leave by an exit of its own, so a death
    // by signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    // The code is 0xC0000005, of which the parent sees only 05.
    EXPECT_EQ(5, WEXITSTATUS(status)) << "low byte of the access-violation code";
    const std::string report = kootest::ReadFile(m_Dir / "Crash.log");
    // The test process sent the signal with kill, so the sender named is its own process id.
    EXPECT_NE(std::string::npos, report.find("Signal sent by process " + std::to_string(::getpid()) + "\r\n"))
        << report;
    // A signal sent by a process comes from no memory access, so the report must not claim an
    // address for one.
    EXPECT_EQ(std::string::npos, report.find("data at 0x")) << report;
    const size_t walk = report.find("\r\n-- STACK WALK --\r\n");
    EXPECT_NE(std::string::npos, walk) << "the report was written to its end\n" << report;
    // The search starts at the stack walk's heading, so an address printed further up does not
    // count. If the heading is missing, this fails as well.
    EXPECT_NE(std::string::npos, report.find("Address: 0x", walk)) << report;
    EXPECT_TRUE(Exists("KaelorSM")) << "a crash leaves the marker for the next start";
}

}  // namespace
