#include "app/support/DemoGame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace apptest
{
DemoGame::DemoGame()
{
    std::filesystem::copy_file(KOO_GAME_EXE, m_Dir / "KOOGame");
    std::filesystem::copy_file(KOO_LAUNCHER_EXE, m_Dir / "KaelorOfOstrel");
}

void DemoGame::Build(const std::vector<std::string>& builderOptions)
{
    std::vector<std::string> args = builderOptions;
    args.push_back(m_Dir.Path());
    const kootest::ChildResult built = kootest::RunProgram(KOO_DEMO_EXE, args);
    ASSERT_EQ(0, built.exitCode) << built.output;
}

kootest::ChildResult DemoGame::Run(uint32_t frames, uint32_t frameTimeUs,
                                   const std::vector<std::pair<std::string, std::string>>& environment) const
{
    return kootest::RunInChild([&] {
        ::setenv("KOO_HEADLESS", "1", 1);
        ::setenv("KOO_RUNTIME_DIR", (m_Dir / "rt").c_str(), 1);
        ::setenv("KOO_FRAMES", std::to_string(frames).c_str(), 1);
        ::setenv("KOO_FRAME_TIME_US", std::to_string(frameTimeUs).c_str(), 1);
        ::setenv("KOO_FIXED_TIME", "1", 1);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        if (::chdir(m_Dir.Path().c_str()) != 0) std::_Exit(126);
        const std::string path = m_Dir / "KaelorOfOstrel";
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        std::_Exit(127);
    });
}
}  // namespace apptest
