#pragma once
// The hero's sound tests: the game's sound started on a loopback output with
// a bank whose events all play one looping tone, and the hero's world.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>

#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "engine/Sound/SNDinterface.h"
#include "platform/audio/AUDdevice.h"
#include "scripts/support/HeroWorld.h"
#include "sound/SNDbank.h"
#include "sound/SNDinstance.h"
#include "sound/SoundRoadFixture.h"
#include "support/Skip.h"

namespace herotest
{
inline contentkit::SoundBank ToneBank(std::initializer_list<uint32_t> events)
{
    contentkit::SoundSample tone;
    tone.editorId = 0x21;
    for (uint32_t f = 0; f < 4410; ++f) tone.samples.push_back(int16_t((f % 100) * 200));
    tone.loops = true;
    contentkit::SoundBank bank;
    bank.resources = {contentkit::SampleRecord(tone)};
    bank.subBlocks = {{0, contentkit::SampleData(tone)}};
    for (uint32_t id : events) bank.events.push_back(contentkit::SoundPlayEvent(id, 0, false));
    return bank;
}

class ToneRoad : public sounddata::SoundRoad
{
protected:
    /// Tests that start the tones in their body stop here, before it, when
    /// the loopback device is missing (a fixture whose SetUp starts them
    /// stops there).
    void SetUp() override
    {
        AUD_Device* probe = AUD_OpenLoopback(44100, 2);
        if (!probe) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        AUD_CloseDevice(probe);
    }
    /// Starts the sound with the events loaded (the test skipped without the
    /// loopback extension).
    void StartTones(std::initializer_list<uint32_t> events)
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        WriteStartBank(ToneBank(events));
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn());
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
    }
    /// What the step played: the number of unforced effects started (the
    /// sounds a rewind keeps) and the effects category's last event (0 when
    /// none started).
    struct Heard
    {
        uint32_t count;
        uint32_t last;
    };
    static Heard Listen(const std::function<void()>& step)
    {
        constexpr int kEffects = 2;
        const uint32_t before = SND_GetRewindCount();
        step();
        const uint32_t count = SND_GetRewindCount() - before;
        return {count, count ? uint32_t(SND_GetCategoryEventId(kEffects)) : 0u};
    }

    void TearDown() override
    {
        world.reset();
        sounddata::SoundRoad::TearDown();
    }

    std::unique_ptr<HeroWorld> world;
};

/// The bank's sounds started since it was made: each tone loops, so every
/// started one stays alive (an event outside the bank starts nothing).
class Started
{
public:
    uint32_t Count() const { return Sound3D_GetInstanceCount() - m_Before; }
    /// The effects category's last event.
    static uint32_t LastEffect() { return uint32_t(SND_GetCategoryEventId(2)); }

private:
    uint32_t m_Before = Sound3D_GetInstanceCount();
};
}  // namespace herotest
