// The game camera as the sound's microphone, with the game's sound started
// on a loopback output: the camera's start function puts the microphone on
// the camera (the sound then hears from where the camera stands), and the
// camera's removal takes it off again.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ai/functions/AIFobjposition.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/support/CameraHost.h"
#include "sound/SoundRoadFixture.h"
#include "../hero/hero_tone_bank.h"
#include "support/Skip.h"

using camtest::CameraHost;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint32_t kTone = 0xf00c0001u;

class CameraMicrophone : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        WriteStartBank(herotest::ToneBank({kTone}));
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn());
        // The fixture's ear holds the microphone until the camera starts.
        Place(m_pEar, 5.0f, -4.0f);
    }
    void TearDown() override
    {
        host.reset();
        sounddata::SoundRoad::TearDown();
    }

    static V Microphone()
    {
        V at{};
        SND_GetMicrophonePosition(&at);
        return at;
    }

    std::unique_ptr<CameraHost> host;
};

TEST_F(CameraMicrophone, TheCameraStartPutsTheMicrophoneOnTheCameraAndItsRemovalTakesItOff)
{
    EXPECT_FLOAT_EQ(Microphone().x, 5.0f) << "on the ear before the camera starts";
    host = std::make_unique<CameraHost>();
    host->cameraStart = true;
    host->Load();
    host->Frame();
    const V moved{-2.0f, 3.0f, 1.5f};
    AI_EvalFunc_OBJSetPos_C(host->cameraObject, &moved);
    const V at = Microphone(), camera = cam::PosOf(host->cameraObject);
    EXPECT_FLOAT_EQ(at.x, camera.x);
    EXPECT_FLOAT_EQ(at.y, camera.y);
    EXPECT_FLOAT_EQ(at.z, camera.z);
    EXPECT_FLOAT_EQ(at.x, -2.0f) << "it follows the camera";

    // Unloading the world removes the camera object, which runs its
    // removal event.
    host.reset();
    const V after = Microphone();
    EXPECT_EQ(after.x, 0.0f) << "no microphone: the listener at the origin";
    EXPECT_EQ(after.y, 0.0f);
    EXPECT_EQ(after.z, 0.0f);
}
}  // namespace
