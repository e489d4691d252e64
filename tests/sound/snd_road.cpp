// The whole road of a sound: the game's sound start-up on a loopback output,
// a kit-written project and bank, an event played on a game object through
// the engine's interface, and the levels read from the rendered samples.

#include "base/files/FileManager.h"
#include "base/files/ReadAheadStream.h"
#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDinterface.h"
#include "platform/audio/AUDdevice.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sound/SNDbank.h"
#include "sound/SNDdirectory.h"
#include "sound/SNDfile.h"
#include "sound/SNDframe.h"
#include "sound/SNDinstance.h"
#include "sound/SNDrenderer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{
constexpr uint32_t kHum = 0x00D0C201, kFar = 0x00D0C202;

int32_t TocKey(const char* name)
{
    return SND_fn_lGenerateSndTocKey(name);
}

struct Levels
{
    double left, right;
};

class SoundRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ixo::FileMount* disks = nullptr;
        ASSERT_EQ(ixo::FileManager::GetInstance()->FindMount("/disks/", &disks), 0u);
        ixo::ReadAhead_Create(disks->m_pDevice);
        disks->Release();
        WriteData();
        m_pDevice = AUD_OpenLoopback(44100, 2);
        if (!m_pDevice) GTEST_SKIP() << "the loopback extension is missing";
        const SndFormat format = {1, 16, 2, 44100};
        RDSound3D* renderer = nullptr;
        ASSERT_EQ(0, RDSound3D_Create(&format, SND_CreateDeviceRing(m_pDevice, &format), &renderer));
        RDSound3D_AttachDevice(renderer, m_pDevice);
        SND_InitSound();
        ASSERT_TRUE(SND_IsSoundOn()) << "start-up on the loopback renderer";
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
        m_pEar = OBJ_GameObject_Create(0);
        m_pSource = OBJ_GameObject_Create(0);
        SND_SetMicrophoneObject(m_pEar);
        SND_SetMicrophoneOrientation(m_pEar);
    }
    void TearDown() override
    {
        if (m_pDevice) SND_CloseSound();
        if (m_pEar) OBJ_GameObject_Remove(m_pEar, false);
        if (m_pSource) OBJ_GameObject_Remove(m_pSource, false);
        SND_fn_vPurgeAllDirectories();
        SND_fn_vSetCurrentLangDirectory("");
        SND_CloseSoundPacks();
    }

    // gamesnd.SP0 with DistSatur 1 and the start set holding one bank: a
    // looping 3-D hum that follows its object, and a one-shot.
    void WriteData()
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        contentkit::SoundSample hum;
        hum.editorId = 0x20;
        for (uint32_t f = 0; f < 44100; ++f) hum.samples.push_back(int16_t(12000.0 * std::sin(2.0 * M_PI * 441.0 * f / 44100)));
        hum.loops = true;
        hum.positional = true;
        contentkit::SoundBank bank;
        bank.resources = {contentkit::SampleRecord(hum)};
        bank.subBlocks = {{0, contentkit::SampleData(hum)}};
        bank.events = {contentkit::SoundPlayEvent(kHum, 0, true), contentkit::SoundPlayEvent(kFar, 0, true)};
        contentkit::SoundProject project;
        project.bankSets = {{"0x00d00001", {"start"}}};
        contentkit::SoundPack pack;
        pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &TocKey);
        pack.members["sound/start.sb0"] = contentkit::SoundBankFile(bank);
        kootest::WriteFile(m_Dir / "Sound/Sound.FAT", pack.BuildTable());
        kootest::WriteFile(m_Dir / "Sound/Sound.BIG", pack.BuildData());
    }

    void Place(OBJ_tdst_GameObject* o, float x, float y)
    {
        OBJ_pst_GetAbsoluteMatrix(o)->T = {x, y, 0.0f};
    }

    // Levels (dB of the RMS) after one pass, past the gain ramps.
    Levels Measure()
    {
        SynchroSound();
        std::vector<int16_t> out(8192 * 2);
        AUD_RenderLoopback(m_pDevice, out.data(), 4096);
        AUD_RenderLoopback(m_pDevice, out.data(), 8192);
        double sum[2] = {0, 0};
        for (size_t i = 0; i < out.size(); ++i) sum[i & 1] += double(out[i]) * out[i];
        return {10.0 * std::log10(sum[0] / 8192 + 1e-12), 10.0 * std::log10(sum[1] / 8192 + 1e-12)};
    }
    double Mono(const Levels& l) { return 10.0 * std::log10((std::pow(10.0, l.left / 10) + std::pow(10.0, l.right / 10)) / 2); }

    kootest::TempDir m_Dir{true};
    AUD_Device* m_pDevice = nullptr;
    OBJ_tdst_GameObject* m_pEar = nullptr;
    OBJ_tdst_GameObject* m_pSource = nullptr;
};
}  // namespace

TEST_F(SoundRoad, DistanceLawAndSidesFromTheObjectsOnTheLoopback)
{
    Place(m_pSource, 0.0f, -1.0f);
    const int32_t id = SND_PlayEventByEditorId(m_pSource, 2, kHum, 0);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(SND_IsPlaying(id));
    const double at1 = Mono(Measure());
    Place(m_pSource, 0.0f, -2.0f);
    const double at2 = Mono(Measure());
    Place(m_pSource, 0.0f, -10.0f);
    const double at10 = Mono(Measure());
    EXPECT_NEAR(at1 - at2, 6.02, 0.3);
    EXPECT_NEAR(at1 - at10, 20.0, 0.3);

    // The ear faces -y with z up: its right is -x.
    Place(m_pSource, -3.0f, 0.0f);
    const Levels right = Measure();
    Place(m_pSource, 3.0f, 0.0f);
    const Levels left = Measure();
    EXPECT_GT(right.right, right.left + 3.0);
    EXPECT_GT(left.left, left.right + 3.0);

    SND_Stop(id, 0.0f);
    EXPECT_FALSE(SND_IsPlaying(id));
    EXPECT_LT(Mono(Measure()), at10 - 20.0) << "silent once stopped";
}

TEST_F(SoundRoad, WrappersWithTheSoundOffOrDuringARewind)
{
    SND_gb_SoundOff = 1;
    EXPECT_EQ(-1, SND_PlayEventByEditorId(m_pSource, 2, kHum, 1));
    EXPECT_EQ(0.0f, SND_GetCategoryVolume(2));
    EXPECT_FALSE(SND_IsSoundOn());
    SND_gb_SoundOff = 0;

    SND_SetCategoryVolume(2, -12.0f);
    EXPECT_FLOAT_EQ(-12.0f, SND_GetCategoryVolume(2));
    EXPECT_EQ(-1, SND_PlayEventByEditorId(m_pSource, 2, 0x12345, 0)) << "unknown editor id";

    SND_gi_SoundAllowed = 0;
    EXPECT_EQ(-1, SND_PlayEventByEditorId(m_pSource, 2, kHum, 0)) << "unforced during a rewind";
    const int32_t forced = SND_PlayEventByEditorId(m_pSource, 2, kHum, 1);
    SND_gi_SoundAllowed = 1;
    EXPECT_GT(forced, 0) << "forced plays go through";
    EXPECT_EQ(int32_t(kHum), SND_GetCategoryEventId(2));
}

TEST_F(SoundRoad, LocatedSoundsTakeOneSlotAnObjectAndFourInAll)
{
    OBJ_tdst_GameObject* objects[5];
    for (OBJ_tdst_GameObject*& o : objects) o = OBJ_GameObject_Create(0);
    const MATH_tdst_Vector at = {1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(1, SND_PlayLocatedSound(kHum, objects[i], &at)) << i;
    EXPECT_EQ(0, SND_PlayLocatedSound(kHum, objects[0], &at)) << "the object already has one";
    EXPECT_EQ(0, SND_PlayLocatedSound(kHum, objects[4], &at)) << "a fifth object";
    MATH_tdst_Vector local;
    Place(objects[1], 10.0f, 0.0f);
    SND_GetLocatedSoundPosition(objects[1], &local);
    EXPECT_FLOAT_EQ(1.0f, local.x) << "kept in the frame the object had";
    SND_ResetLocatedSounds();
    SND_StopAll();
    EXPECT_EQ(1, SND_PlayLocatedSound(kHum, objects[4], &at)) << "free again";
    SND_StopAll();
    for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
}

TEST_F(SoundRoad, MicrophoneBetweenTwoObjects)
{
    Place(m_pEar, 4.0f, 0.0f);
    Place(m_pSource, 0.0f, 8.0f);
    SND_SetMicrophoneBetween(m_pEar, m_pSource, 0.25f);
    MATH_tdst_Vector p;
    SND_GetMicrophonePosition(&p);
    EXPECT_FLOAT_EQ(1.0f, p.x) << "a quarter of the way from B to A";
    EXPECT_FLOAT_EQ(6.0f, p.y);
    SND_SetMicrophoneObject(m_pEar);
    SND_GetMicrophonePosition(&p);
    EXPECT_FLOAT_EQ(4.0f, p.x);
}
