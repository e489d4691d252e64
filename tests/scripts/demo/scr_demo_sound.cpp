// The demo script's sounds: koo_demo writes the ambient's and the hum's
// events and the hum's object into the script's variables, and the script's
// sound start, given those variables, plays both through the AI sound
// functions on a loopback output: each is heard, the hum fades out with
// distance from its object as its event says.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIload.h"
#include "demo/DemoSound.h"
#include "scripts/demo/SCRdemo.h"
#include "sound/SNDbank.h"
#include "sound/SoundRoadFixture.h"
#include "support/AIAssembler.h"
#include "support/DemoData.h"
#include "support/WorldTestSupport.h"
#include "support/Skip.h"

namespace
{
class DemoScriptSound : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        kootest::ChildResult built = kootest::PutDemoData(KOO_DEMO_EXE, {}, m_Dir.Path());
        ASSERT_EQ(0, built.exitCode) << built.output;
        ReadVariables();
    }

    /// The words of the global instance's sound variables.
    void ReadVariables()
    {
        kootest::AIPrepare();
        AI_BuildCompiledFunctions();
        worldtest::OpenWorlds open(kootest::ReadFile(m_Dir / "Kaelor.BF"), false);
        AI_tdst_Instance* instance = AI_LoadInstance(scrdemo::kInstanceKey);
        ASSERT_NE(instance, nullptr);
        ASSERT_GE(instance->ul_VariableSize, scrdemo::kSoundVariableBytes);
        for (uint32_t i = 0; i < 3; ++i) std::memcpy(&m_Words[i], instance->puc_Variables + scrdemo::kAmbientOffset + 4 * i, 4);
        AI_FreeInstance(instance);
        AI_FreeDynAIFunctionTT();
        AI_ResetDynAINodeStacks();
    }

    uint32_t m_Words[3] = {};  // ambient, hum, hum object key
};

TEST_F(DemoScriptSound, TheScriptsVariablesNameTheDemoSounds)
{
    EXPECT_EQ(m_Words[0], demo::kAmbientEvent);
    EXPECT_EQ(m_Words[1], demo::kHumEvent);
    EXPECT_NE(m_Words[2], 0u) << "the hum's object";
}

TEST_F(DemoScriptSound, TheScriptStartsBothSoundsAudibly)
{
    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    ASSERT_TRUE(SND_IsSoundOn());
    ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
    const double silence = Measure().Mono();
    Place(m_pSource, 0.0f, -1.0f);
    const scrdemo::Sounds started = scrdemo::StartSounds(m_Words[0], m_Words[1], m_pSource);
    ASSERT_GT(started.ambient, 0);
    ASSERT_GT(started.hum, 0);
    EXPECT_TRUE(SND_IsPlaying(started.ambient) && SND_IsPlaying(started.hum));
    const double both = Measure().Mono();
    EXPECT_GT(both, silence + 30.0);
    SND_Stop(started.ambient, 0.0f);
    const double hum = Measure().Mono();
    EXPECT_GT(hum, silence + 30.0) << "the hum alone";
    Place(m_pSource, 0.0f, -13.0f);
    EXPECT_LT(Measure().Mono(), silence + 3.0) << "the hum is 3-D: silent beyond its inaudible distance";
}

TEST_F(DemoScriptSound, NothingStartsWhileTheSoundIsOff)
{
    const scrdemo::Sounds started = scrdemo::StartSounds(m_Words[0], m_Words[1], nullptr);
    EXPECT_EQ(started.ambient, -1);
    EXPECT_EQ(started.hum, -1);
}
}  // namespace
