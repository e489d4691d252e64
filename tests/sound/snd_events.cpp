// Sound events played on a test object type: instances, stops, pauses,
// StopNGo, switches, driven values, type levels, per-object volumes and
// microphones, on a kit-written bank and the loopback output.

#include "SoundDataFixture.h"

#include "base/core/Clock.h"
#include "contentkit/sound/SampleRecordWriter.h"
#include "sound/SNDbank.h"
#include "sound/SNDevent.h"
#include "sound/SNDinstance.h"
#include "sound/SNDinstprivate.h"

#include <cmath>
#include <map>

using sounddata::Reported;
using sounddata::ReportedPart;

namespace
{
// Plays sound events from a freshly written bank and checks them by instance counts, ids, reports
// and measured loudness. The fixture writes a bank, a project and a pack, loads them and registers
// one object type; the tests then start events on it and run passes with SynchroSound or Level.
// Fades follow g_Ticks, so they move on after Advance, while a sample plays on as Level takes
// output. Event numbers inside the bank records are positions in the bank's list, whereas the k
// constants are editor ids that Handle turns into handles.
constexpr uint32_t kLoop = 0x100, kOneShot = 0x101, kStopNGo = 0x102, kSecond = 0x103, kSwitch = 0x104,
                   kStopObject = 0x105, kPitch = 0x106, kVolume = 0x107, kStopLoop = 0x108;
constexpr SND_tdObject kObject = 1000;

// A scripted tick counter: timers move only when a test moves them.
uint64_t g_Ticks = 1000;
// Serves as all three readings of the scripted source, so they cannot disagree with one another.
uint64_t ReadTicks()
{
    return g_Ticks;
}
const ixo::ClockSource kScripted = {&ReadTicks, &ReadTicks, &ReadTicks};

// What GameValue answers for any object. SetUp puts it back to 0; a test that needs another value
// sets it before the play.
int32_t g_GameValue = 0;
int32_t GameValue(SND_tdObject, int32_t)
{
    return g_GameValue;
}

// A deliberately mixed set: 40 stands beside two values of -1. MicrophonesAndObjectRollOff expects
// such a mix to be reported and its distances dropped.
float g_RollOff[4] = {1.0f, -1.0f, -1.0f, 40.0f};
int32_t RollOff(SND_tdObject, float* out)
{
    for (int i = 0; i < 4; ++i) out[i] = g_RollOff[i];
    return 1;
}

// A position callback that, once armed, runs a nested pass and stops every
// sound from inside the pass that asked it.
bool g_Reenter = false;
void Reentering(SND_tdObject, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
    if (!g_Reenter) return;
    // Disarm before the nested pass: that pass may ask this callback again, and with the flag
    // still set the calls would recurse without end.
    g_Reenter = false;
    SynchroSound();
    // With no fade the instances are freed at once, so the outer pass returns to a list that was
    // emptied under it.
    Sound3D_StopAllInstances(0.0f);
}

uint32_t Real(double v)
{
    // Converts to 16.16 fixed point, truncating toward zero: 0.5 gives 0x8000. The step through
    // int32_t keeps negative values in two's complement, so -2.0 gives 0xFFFE0000; a direct cast
    // of a negative double to uint32_t would be undefined.
    return uint32_t(int32_t(v * 65536.0));
}

contentkit::SoundSample Tone(uint32_t id, uint32_t frames, bool loops)
{
    contentkit::SoundSample s;
    s.editorId = id;
    // A 1000 Hz sine at 44100 frames a second. 44100 frames hold 1000 whole cycles, so the loop
    // joins without a jump; 4410 frames hold 100 cycles, or 0.1 s.
    for (uint32_t f = 0; f < frames; ++f) s.samples.push_back(int16_t(16000.0 * std::sin(2.0 * M_PI * 1000.0 * f / 44100)));
    s.loops = loops;
    return s;
}

// A voice event of type on resource res: not positional, not following,
// stoppable unless told.
std::string Voice(uint32_t id, uint32_t type, uint32_t res, std::map<uint32_t, uint32_t> more = {})
{
    const uint32_t def = Real(-2.0);
    // The four roll-off words start at byte 28 in a type 1 record and at byte 24 in the other
    // types built here, so the type has to be settled before the map is filled.
    const uint32_t rollOff = type == 1 ? 28 : 24;
    std::map<uint32_t, uint32_t> f = {{8, res}, {rollOff, def}, {rollOff + 4, def}, {rollOff + 8, def},
                                      {rollOff + 12, def}, {52, 1}, {68, 1}};
    if (type == 1) f[16] = Real(1.0);
    // Applied last, so a caller's word replaces the default at the same offset: {52, 0} turns the
    // default stoppable voice into one that plays out.
    for (auto [k, v] : more) f[k] = v;
    return contentkit::SoundEventRecord(id, type, f);
}

// Holds the loaded bank and the object type the tests play on. The scripted clock is in force from
// SetUp until the end of TearDown.
class SoundEvents : public sounddata::SoundData
{
protected:
    void SetUp() override
    {
        sounddata::SoundData::SetUp();
        // Without a device no bank is built, and the clock source is left alone.
        if (!m_pDevice) return;
        // Read the rate while the system's counters still run; the scripted counter stands still
        // and gives nothing to calibrate against.
        m_PerSecond = ixo::Clock::GetInstance()->GetTicksPerSecond();
        ixo::Clock::SetSource(&kScripted);
        g_GameValue = 0;
        SND_tdst_ObjectTypeDesc desc = {};
        desc.pfn_GameValue = &GameValue;
        m_Type = Sound3D_RegisterObjectType(&desc, nullptr);
        contentkit::SoundBank bank;
        const contentkit::SoundSample loop = Tone(0x10, 44100, true);
        contentkit::SoundSample shot = Tone(0x11, 4410, false);
        // The one-shot's data follows the loop's in one block, so its offset is the byte size of
        // the loop's data. The concatenation order in subBlocks must match.
        shot.dataOffset = uint32_t(contentkit::SampleData(loop).size());
        bank.resources = {contentkit::SampleRecord(loop), contentkit::SampleRecord(shot)};
        bank.subBlocks = {{0, contentkit::SampleData(loop) + contentkit::SampleData(shot)}};
        // Event indices: 0 loop, 1 one-shot, 2 StopNGo, 3 second, 4 switch,
        // 5 stop object, 6 Extra_Pitch, 7 Extra_Volume, 8 stop loop.
        bank.events = {
            Voice(kLoop, 1, 0),
            Voice(kOneShot, 1, 1, {{52, 0}}),
            contentkit::SoundEventRecord(kStopNGo, 4, {{8, 0}, {12, 3}, {16, Real(0.5)}}),
            Voice(kSecond, 1, 0),
            contentkit::SoundEventRecord(kSwitch, 11, {{8, 0}, {12, 5}, {16, 0xFFFFFFFFu}, {20, 0}, {24, 1}}),
            contentkit::SoundEventRecord(kStopObject, 3, {}),
            Voice(kPitch, 5, 0, {{12, 0}, {16, 0}}),
            Voice(kVolume, 6, 0, {{12, 0}, {16, Real(6.0)}}),
            contentkit::SoundEventRecord(kStopLoop, 2, {{8, 1}, {12, 0}}),
        };
        // The explicit length of 8 is needed: the bytes begin with a zero, so a plain C string
        // would come out empty.
        bank.extra = std::string("\x00\x01\x00\x00\x07\x00\x00\x00", 8);  // {editor id 0x100, value 7}
        contentkit::SoundProject project;
        project.bankSets = {{"set", {"bank"}}};
        AddProject(project);
        AddBank("bank", bank);
        WritePack();
        ASSERT_EQ(1, LoadSoundProject("gamesnd")) << sounddata::Dump();
        ASSERT_TRUE(LoadBankSetAndWait("set")) << sounddata::Dump();
    }
    void TearDown() override
    {
        // The engine shuts down while the scripted source is still in place; the source is taken
        // away only afterwards.
        sounddata::SoundData::TearDown();
        ixo::Clock::SetSource(nullptr);
    }

    // Moves the counter but runs no pass. Code that depends on a pass, such as freeing a faded
    // instance, needs a SynchroSound after it.
    void Advance(double seconds) { g_Ticks += uint64_t(seconds * double(m_PerSecond)); }
    uint32_t Handle(uint32_t id) { return SND_fn_hGetSoundEventHandleFromEditorId(id); }
    // Starts without a fade-in. The result is -1 for a refused play and 0 when there is no room;
    // other values, negative ones included, are ids, though an id need not belong to a living
    // instance.
    int32_t Play(uint32_t id, SND_tdObject object = kObject) { return Sound3D_PlayEventOnObject(object, m_Type, Handle(id), 0.0f); }

    // The level (dB) of the left channel after one pass.
    double Level() { return sounddata::PassAndMeasure(m_pDevice).left; }

    uint64_t m_PerSecond = 1;
    int32_t m_Type = -1;
};

}  // namespace

TEST_F(SoundEvents, SixtyFiveInstancesLiveAndTheSixtySixthFails)
{
    std::vector<int32_t> ids;
    // The same event on the same object still gets a new instance for each play, which is what
    // lets one event fill the list.
    for (int i = 0; i < 65; ++i) ids.push_back(Play(kLoop));
    for (int32_t id : ids) EXPECT_GT(id, 0);
    EXPECT_EQ(65u, Sound3D_GetInstanceCount());
    // std::unique compares neighbours only, so the ids must be sorted for duplicates to show.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.end(), std::unique(ids.begin(), ids.end())) << "every id names one instance";
    EXPECT_EQ(0, Play(kLoop)) << "the 66th";
    EXPECT_EQ(65u, Sound3D_GetInstanceCount());
    Sound3D_StopAllInstances(0.0f);
    EXPECT_EQ(0u, Sound3D_GetInstanceCount());
}

// Ids run on through the negative values and never give -1 or 0, the
// values that mean "refused" and "no instance".
TEST_F(SoundEvents, InstanceIdsWrapPastMinusOneAndZero)
{
    // Places the counter at the edge rather than playing billions of sounds. INT32_MAX is followed
    // by INT32_MIN, so the first wrap leads into valid negative ids.
    SND_SetNextInstanceId(INT32_MAX);
    EXPECT_EQ(INT32_MAX, Play(kLoop));
    EXPECT_EQ(INT32_MIN, Play(kLoop));
    SND_SetNextInstanceId(-2);
    // Declarators are evaluated from left to right, so last takes -2 and wrapped takes the id
    // after it.
    const int32_t last = Play(kLoop), wrapped = Play(kLoop);
    EXPECT_EQ(-2, last);
    EXPECT_EQ(1, wrapped) << "-1 and 0 skipped";
    for (int32_t id : {INT32_MAX, INT32_MIN, -2, 1}) EXPECT_TRUE(Sound3D_IsInstanceAlive(id)) << id;
    EXPECT_EQ(4u, Sound3D_GetInstanceCount());
    Sound3D_StopAllInstances(0.0f);
    // The counter outlives the test, so it goes back to 1 for those that follow.
    SND_SetNextInstanceId(1);
}

TEST_F(SoundEvents, RefusedPlaysAndPlaysWithoutInstance)
{
    EXPECT_EQ(-1, Sound3D_PlayEventOnObject(kObject, m_Type, 0, 0.0f)) << "null handle";
    const int32_t stop = Play(kStopObject);
    EXPECT_GT(stop, 0) << "a stop event succeeds without instance";
    EXPECT_FALSE(Sound3D_IsInstanceAlive(stop));
    EXPECT_EQ(Handle(kStopObject), Sound3D_GetTypeEvent(m_Type)) << "the type's last event";
    // Taken before the unload on purpose: the play below uses a handle whose event has gone.
    const uint32_t handle = Handle(kLoop);
    ASSERT_TRUE(UnloadBankSetAndWait("set"));
    EXPECT_EQ(-1, Sound3D_PlayEventOnObject(kObject, m_Type, handle, 0.0f)) << "event of an unloaded bank";
    EXPECT_TRUE(Reported("Sound3D cannot play event 0x100; event is not loaded.")) << sounddata::Dump();
}

TEST_F(SoundEvents, UnloadingAPlayingEventFreesItsInstances)
{
    const int32_t id = Play(kLoop);
    ASSERT_TRUE(Sound3D_IsInstanceAlive(id));
    ASSERT_TRUE(UnloadBankSetAndWait("set"));
    EXPECT_FALSE(Sound3D_IsInstanceAlive(id));
    EXPECT_TRUE(ReportedPart("WARNING: Event 0x100 needed to be stopped because it is beign unloaded.")) << sounddata::Dump();
    EXPECT_EQ(0u, Sound3D_GetTypeEvent(m_Type)) << "the type forgets it";
}

TEST_F(SoundEvents, TwoPausesNeedTwoResumes)
{
    // The silent level is measured first as the floor. A gap of over 40 dB makes the 3 dB margin
    // for "paused" clearly different from playing.
    const double silence = Level();
    Play(kLoop);
    const double playing = Level();
    ASSERT_GT(playing, silence + 40.0);
    Sound3D_PauseType(m_Type);
    // The second pause comes by another route, yet counts on the same instance: one resume leaves
    // one pause outstanding.
    Sound3D_PauseAllInstances();
    EXPECT_LT(Level(), silence + 3.0) << "paused";
    Sound3D_ResumeType(m_Type);
    EXPECT_LT(Level(), silence + 3.0) << "still paused once";
    Sound3D_ResumeAllInstances();
    EXPECT_NEAR(Level(), playing, 1.0) << "resumed at the next pass";
}

TEST_F(SoundEvents, StopsFadeStoppableSoundsAndLetNonStoppableOnesPlayOut)
{
    const int32_t loop = Play(kLoop), shot = Play(kOneShot);
    ASSERT_GT(shot, 0);
    Play(kStopObject);
    EXPECT_FALSE(Sound3D_IsInstanceAlive(loop)) << "stoppable, no fade: freed at once";
    EXPECT_TRUE(Sound3D_IsInstanceAlive(shot)) << "not stoppable: plays on";
    // Each Level call runs a pass and takes output, which moves the one-shot on without Advance.
    // The limit of 10 keeps a sound that never ends from hanging the test.
    for (int i = 0; i < 10 && Sound3D_IsInstanceAlive(shot); ++i) Level();
    EXPECT_FALSE(Sound3D_IsInstanceAlive(shot)) << "freed when its 0.1 s ended";

    const int32_t again = Play(kOneShot);
    // Despite its name, this event's record targets list position 1, the one-shot, so it does
    // reach the sound it fails to stop.
    Play(kStopLoop);
    EXPECT_TRUE(Sound3D_IsInstanceAlive(again)) << "a stop event on a non-stoppable one-shot";
}

TEST_F(SoundEvents, StopNGoStartsAtOnceOrAtTheFirstEnd)
{
    const int32_t alone = Play(kStopNGo);
    EXPECT_TRUE(Sound3D_IsInstanceAlive(alone));
    EXPECT_EQ(2u, Sound3D_GetInstanceCount()) << "nothing to stop: the second event plays with it";
    Sound3D_StopAllInstances(0.0f);

    const int32_t first = Play(kLoop), second = Play(kLoop);
    // Gives first a shorter fade than the StopNGo gives second. After 0.2 s the 0.1 s fade is over
    // and the other still runs, so exactly one of the two has ended.
    Sound3D_StopInstanceWithFade(first, 0.1f);
    const int32_t go = Play(kStopNGo);
    EXPECT_EQ(3u, Sound3D_GetInstanceCount()) << "waiting on two fading instances";
    EXPECT_EQ(0.0f, Sound3D_GetInstancePosition(go)) << "not started yet";
    Advance(0.2);
    SynchroSound();  // the first fade ends
    SynchroSound();  // the StopNGo sees it
    EXPECT_FALSE(Sound3D_IsInstanceAlive(first));
    EXPECT_TRUE(Sound3D_IsInstanceAlive(second)) << "still fading";
    EXPECT_TRUE(Sound3D_IsInstanceAlive(go));
    // The same count as before the fade ended, with other members: first has gone and the started
    // event has taken its place.
    EXPECT_EQ(3u, Sound3D_GetInstanceCount()) << "second, StopNGo and the event it started";
    Level();
    EXPECT_GT(Sound3D_GetInstancePosition(go), 0.0f) << "the position of the event it started";
}

TEST_F(SoundEvents, SwitchPlaysTheMatchingChoiceOrNothing)
{
    // The bank's single choice pairs value 7 with event 0x100, so 3 matches nothing. The play
    // still returns a positive id, and no report is made.
    g_GameValue = 3;
    const int32_t none = Play(kSwitch);
    EXPECT_GT(none, 0);
    EXPECT_FALSE(Sound3D_IsInstanceAlive(none)) << "no match and no default: nothing";
    EXPECT_TRUE(sounddata::Reports().empty()) << sounddata::Dump();
    g_GameValue = 7;
    const int32_t chosen = Play(kSwitch);
    EXPECT_TRUE(Sound3D_IsInstanceAlive(chosen));
    EXPECT_EQ(2u, Sound3D_GetInstanceCount()) << "the switch and its choice";
}

TEST_F(SoundEvents, DrivenValuesOutOfRange)
{
    const int32_t pitch = Play(kPitch);
    EXPECT_TRUE(Sound3D_IsInstanceAlive(pitch)) << "a pitch of 0 becomes 1.0";
    EXPECT_TRUE(ReportedPart("The resulting pitch of the Extra_Pitch event callback was below 0.")) << sounddata::Dump();
    Sound3D_StopAllInstances(0.0f);

    Play(kLoop);
    // The undimmed loudness, used as the reference for both comparisons below.
    const double full = Level();
    Sound3D_StopAllInstances(0.0f);
    Sound3D_SetTypeLevel(m_Type, -20.0f);
    Play(kLoop);
    EXPECT_NEAR(Level(), full - 20.0, 1.0) << "the type level counts for a plain sound";
    Sound3D_StopAllInstances(0.0f);
    // Set again after the stop rather than relied on; stopping a type, for one, puts its level
    // back to 0.
    Sound3D_SetTypeLevel(m_Type, -20.0f);
    Play(kVolume);
    // The type level of -20 dB must leave no trace here: the result is compared with full, not
    // with full - 20.
    EXPECT_NEAR(Level(), full, 1.0) << "Extra_Volume above 0 dB: full volume for the pass";
}

TEST_F(SoundEvents, LevelAndObjectVolumeFades)
{
    Sound3D_SetObjectVolume(m_Type, kObject, -10.0f);
    EXPECT_FLOAT_EQ(-10.0f, Sound3D_GetObjectVolume(m_Type, kObject));
    ChangeVolumeForObjectWithFade(m_Type, kObject, 0.0f, 1.0f, 0);
    Advance(0.5);
    const float half = Sound3D_GetObjectVolume(m_Type, kObject);
    // Halfway through a 1 s fade from -10 to 0 only the bounds are checked, so the curve's shape
    // is left open.
    EXPECT_LT(half, 0.0f);
    EXPECT_GT(half, -10.0f);
    Advance(0.6);
    EXPECT_EQ(0.0f, Sound3D_GetObjectVolume(m_Type, kObject)) << "faded to 0: gone";
    Sound3D_SetObjectVolume(m_Type, kObject, -3.0f);
    EXPECT_FLOAT_EQ(-3.0f, Sound3D_GetObjectVolume(m_Type, kObject)) << "a new node, not a leftover fade";

    Sound3D_StartTypeFade(m_Type, -20.0f, 2.0f, 0);
    Advance(1.0);
    Sound3D_SetTypeLevel(m_Type, -5.0f);
    // Three seconds have now passed since a 2 s fade began, so a fade that survived the set would
    // have reached -20 by this point.
    Advance(2.0);
    EXPECT_FLOAT_EQ(-5.0f, Sound3D_GetTypeLevel(m_Type)) << "setting the level cancels the fade";
    Sound3D_StopType(m_Type, 0.0f, 0);
    EXPECT_FLOAT_EQ(0.0f, Sound3D_GetTypeLevel(m_Type));
}

TEST_F(SoundEvents, MicrophonesAndObjectRollOff)
{
    ASSERT_NE(nullptr, Sound3D_CreateMicrophone());
    ASSERT_NE(nullptr, Sound3D_CreateMicrophone());
    EXPECT_EQ(nullptr, Sound3D_CreateMicrophone());
    EXPECT_TRUE(Reported("Too many microphone"));
    EXPECT_EQ(2u, Sound3D_GetMicrophoneCount());

    Sound3D_SetTypeRollOffCallback(m_Type, &RollOff);
    SND_tdst_VoiceParams params;
    // No instance carries the id -1, so the parameters come from the object and its type alone.
    SND_ComputeSharedParams(-1, kObject, m_Type, &params);
    EXPECT_EQ(2u, params.st_Par.ul_NbMicroLinks);
    // RollOff supplied 40 among its values, yet both distances come back as minus one: a
    // half-given pair is dropped as a whole. The flag for an own roll-off stays set.
    EXPECT_EQ(SND_C_MinusOne, params.st_Par.st_RollOff.r_TransitLinear);
    EXPECT_EQ(SND_C_MinusOne, params.st_Par.st_RollOff.r_DistInaudible);
    EXPECT_TRUE(ReportedPart("Transition and inaudible distances are not in phase.")) << sounddata::Dump();
    EXPECT_NE(0u, params.st_Par.ul_Flags & SND_C_SndParOwnRollOff);

    Sound3D_DestroyMicrophones();
    EXPECT_EQ(0u, Sound3D_GetMicrophoneCount());
}

// A pass whose callback runs another pass and stops everything, the
// StopNGo's waited instances included, goes on past every freed instance
// and leaves none behind.
TEST_F(SoundEvents, PassesSurviveNestedPassesAndStopsFromCallbacks)
{
    // A second type, so that the position callback is asked for the nested sound and not for those
    // on m_Type.
    SND_tdst_ObjectTypeDesc desc = {};
    desc.pfn_Position = &Reentering;
    const int32_t type = Sound3D_RegisterObjectType(&desc, nullptr);
    const int32_t nested = Sound3D_PlayEventOnObject(2000, type, Handle(kLoop), 1.0f);  // fading in: updated
    const int32_t first = Play(kLoop), second = Play(kLoop);
    Sound3D_StopInstanceWithFade(first, 0.5f);
    Sound3D_StopInstanceWithFade(second, 0.5f);
    const int32_t go = Play(kStopNGo);
    ASSERT_GT(nested, 0);
    ASSERT_EQ(4u, Sound3D_GetInstanceCount()) << "the StopNGo waits on two fading instances";
    g_Reenter = true;
    // The outer pass asks for a position, the callback runs an inner pass and then frees all four
    // instances, and the outer pass must finish without touching them.
    SynchroSound();
    EXPECT_FALSE(g_Reenter) << "the callback ran";
    for (int32_t id : {nested, first, second, go}) EXPECT_FALSE(Sound3D_IsInstanceAlive(id)) << id;
    EXPECT_EQ(0u, Sound3D_GetInstanceCount());
    // An empty list alone would not show that it is still intact, so one more play and pass
    // follow.
    EXPECT_GT(Play(kLoop), 0) << "the list still plays";
    Level();
    EXPECT_EQ(1u, Sound3D_GetInstanceCount());
}
