#pragma once
// The demo as a player runs it: the game and its launcher copied into the
// test's folder, the demo data built there by the demo builder, and the
// launcher run headless in a child process.

#include <cstdint>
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
}  // namespace apptest
