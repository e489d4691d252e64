#pragma once
// The sound of a level test: a loopback output with an empty start bank, and
// the voice lines queued while the test runs.

#include <filesystem>

#include "engine/Sound/SNDinterface.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"
#include "support/Skip.h"

namespace leveltest
{
class LevelVoiceRoad : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        WriteStartBank(contentkit::SoundBank{});
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn());
    }
    VoiceLog log;
};
}  // namespace leveltest
