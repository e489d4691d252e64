// The demo's sound data, built by the demo builder, started by the game's
// sound start-up on a loopback output: the start list's bank set loads and
// its events sound through the engine's interface.

#include "sound/SoundRoadFixture.h"
#include "support/DemoData.h"

#include "demo/DemoSound.h"
#include "sound/SNDbank.h"
#include "sound/SNDeax.h"
#include "sound/SNDframe.h"
#include "sound/SNDrdprivate.h"
#include "support/Skip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace
{
constexpr uint32_t kAmbient = 0x00D0C001u, kHum = 0x00D0C002u, kDoor = 0x00D0C101u;

class DemoSound : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        const std::string folder = m_Dir.Path();
        const kootest::ChildResult built = kootest::PutDemoData(KOO_DEMO_EXE, {}, folder);
        ASSERT_EQ(0, built.exitCode) << built.output;
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    }
    double Level() { return Measure().Mono(); }
};
}  // namespace

TEST_F(DemoSound, TheStartSetsEventsSoundOnTheLoopback)
{
    ASSERT_TRUE(SND_IsSoundOn()) << "the demo's project loads";
    ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
    const double silence = Level();
    OBJ_pst_GetAbsoluteMatrix(m_pSource)->T = {0.0f, -1.0f, 0.0f};
    for (uint32_t id : {kAmbient, kHum, kDoor})
    {
        const int32_t instance = SND_PlayEventByEditorId(id == kAmbient ? nullptr : m_pSource, id == kAmbient ? 0 : 2, id, 0);
        EXPECT_GT(instance, 0) << std::hex << id;
        EXPECT_GT(Level(), silence + 30.0) << std::hex << id;
        SND_StopAll();
    }
    // The hum fades out between 8 and 12 units.
    SND_PlayEventByEditorId(m_pSource, 2, kHum, 0);
    OBJ_pst_GetAbsoluteMatrix(m_pSource)->T = {0.0f, -13.0f, 0.0f};
    EXPECT_LT(Level(), silence + 3.0) << "beyond the inaudible distance";
}

// The door zone's effect event (type 8) makes the project's room preset
// the output reverb's target, field by field as the kit wrote it.
TEST_F(DemoSound, TheRoomsEffectEventSetsItsReverbPreset)
{
    ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
    if (!IsEAXCompatible()) KOO_SKIP_OR_FAIL_IN_CI() << "the output has no reverb";
    ASSERT_EQ(1, EnableEAX(1)) << "as the audio settings switch it on";
    EXPECT_GT(SND_PlayEventByEditorId(m_pSource, 2, demo::kRoomReverbEvent, 0), 0);
    const SND_tdst_EaxListener& target = g_pRDSound3D->p_Eax->st_Target;
    EXPECT_EQ(-600, target.l_Room);
    EXPECT_FLOAT_EQ(2.5f, target.f_DecayTime);
    EXPECT_EQ(300, target.l_Reverb);
}
