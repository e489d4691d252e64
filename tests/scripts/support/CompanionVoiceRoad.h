#pragma once
// The sound of a companion test: the level tests' loopback output and voice
// log, and her voice bank (1, the model's) registered resident with an event
// for each of its lines once her world is loaded, so that the lines she
// plays are queued and logged.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Sound/SNDvoice.h"
#include "scripts/support/LevelVoiceRoad.h"

namespace companiontest
{
class CompanionVoiceRoad : public leveltest::LevelVoiceRoad
{
protected:
    static constexpr uint32_t kBank = 1;

    /// Registers her bank (after the world's load, which resets the voices).
    void AddHerBank(uint32_t bank = kBank)
    {
        std::array<uint32_t, 40> events{};
        for (uint32_t i = 0; i < events.size(); ++i) events[i] = 0x00d0cc00u + i;
        CVoiceManager::GetInstance()->AddBank(nullptr, bank, uint32_t(events.size()), events.data(), 1);
        m_Banks.push_back(bank);
    }
    void TearDown() override
    {
        for (uint32_t bank : m_Banks) CVoiceManager::GetInstance()->RemoveBank(bank);
        leveltest::LevelVoiceRoad::TearDown();
    }

private:
    std::vector<uint32_t> m_Banks;
};
}  // namespace companiontest
