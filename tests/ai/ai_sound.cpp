// Sound functions through the interpreter and their C forms: with the sound
// off every function answers its neutral value; with the game's sound
// start-up on a loopback output and a kit-written bank of two looping tones,
// plays, stops, pauses, volumes and the tracked voice act on what is heard.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ai/functions/AIFsound.h"
#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCShellHooks.h"
#include "pc/PCmain.h"
#include "pc/frontend/PCMenuPages.h"
#include "sdk/INOut/INOjoystick.h"
#include "pc/frontend/PCMenuBridge.h"
#include "sound/SNDbank.h"
#include "sound/SNDeax.h"
#include "sound/SNDmanager.h"
#include "sound/SNDobject.h"
#include "sound/SNDrdprivate.h"
#include "sound/SNDtool.h"
#include "sound/SoundDataFixture.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDvoice.h"
#include "support/AITestActors.h"
#include "support/Skip.h"

using namespace kootest;

namespace
{
// Each test builds a short node list that pushes constants and ends in a function id, runs it and
// checks what is left on the interpreter's stack; some functions are also called through their C
// forms. The sound is off until a test calls StartSound, which writes a bank to disk, opens a
// loopback device and starts the sound on it. From then on Level measures the mix in decibels, and
// tests compare it with a level taken earlier in the same test. The tracked voice, the shell hooks
// and the settings manager are global, so the fixture or the test resets them.
constexpr uint16_t kPlay = 0x3db8, kPauseAll = 0x3dbd, kResumeAll = 0x3dbe, kGetCategoryVolume = 0x3dbf,
                   kSetCategoryVolume = 0x3dc0, kGetObjectVolume = 0x3dc1, kSetObjectVolume = 0x3dc2,
                   kGetLevel = 0x3dc3, kChangeSubmap = 0x3dc9, kStopCategory = 0x3dca, kGetEventId = 0x3dcb,
                   kClearObjectVolume = 0x3dcc, kPlayForced = 0x3dcd, kPauseCategory = 0x3dce,
                   kResumeCategory = 0x3dcf, kPauseAllBut = 0x3dd0, kResumeAllBut = 0x3dd1, kPlayTracked = 0x3dd4,
                   kIsPlaying = 0x3dd5, kStop = 0x3dd6, kStopAll = 0x3de0, kResetCategory = 0x3de1;
// kSetState and kSetStateToo are two ids with the same behaviour as far as these tests go: both
// answer -1 with the sound off, and both ask for a slot.
constexpr uint16_t kSetState = 0x3ddb, kSetStateToo = 0x3ddc, kSetStateEvent = 0x3ddd, kPlayMusicEvent = 0x3ddf,
                   kPlayVoice = 0x3de5, kIsQueueEmpty = 0x3de6, kSelectBank = 0x3de9, kIsBankReady = 0x3dea,
                   kSkipVoice = 0x3deb, kStopState = 0x3dec, kQueueVoice = 0x3ded, kStopVoice = 0x3dee,
                   kGetState = 0x3def, kKeepMusicTime = 0x3df0, kClearMusicTime = 0x3df1, kOverrideTime = 0x3df2;
// Event ids are unsigned in the bank but go through the interpreter as int32_t, hence the casts at
// each use.
constexpr uint32_t kTone = 0x00D0C301u, kVoiceTone = 0x00D0C302u;
// The front end's leave sound, a category-1 menu sound.
constexpr uint32_t kMenuLeave = 0xF00A0004u;

// Starts with the sound off, which the neutral-value checks rely on. Tests that need to hear
// something call StartSound and skip when it answers false.
class AISound : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        m_pActor = Actor();
        // Makes the actor the function object of the scripts. Sounds played by scripts then belong
        // to it, and the object volume functions act on it without naming it.
        RunAs(m_pActor);
        // The tracked voice outlives a test, so it is reset both before and after each one.
        PC_ResetMenuBridge();
    }
    void TearDown() override
    {
        // The device is set only when StartSound got as far as opening one. The sound closes
        // first, while the directories and packs it reads from are still there.
        if (m_pDevice) SND_CloseSound();
        SND_fn_vPurgeAllDirectories();
        SND_fn_vSetCurrentLangDirectory("");
        SND_CloseSoundPacks();
        PC_ResetMenuBridge();
        AITest::TearDown();
    }

    /// The game's sound start-up on a loopback output with the start set of
    /// one bank: a 440 Hz and a 660 Hz looping tone, neither positional.
    bool StartSound()
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        contentkit::SoundBank bank;
        std::string data;
        for (uint32_t i = 0; i < 2; ++i)
        {
            contentkit::SoundSample s;
            s.editorId = 0x30 + i;
            // 44100 samples hold exactly 440 or 660 whole periods, so the end of the loop meets
            // its start without a click that would disturb the measured level.
            for (uint32_t f = 0; f < 44100; ++f)
                s.samples.push_back(int16_t(9000.0 * std::sin(2.0 * M_PI * (440.0 + 220.0 * i) * f / 44100)));
            s.loops = true;
            // Must be taken before the sample is appended: the first gets 0, the second the length
            // of the first.
            s.dataOffset = uint32_t(data.size());
            data += contentkit::SampleData(s);
            // Written from s, so it has to follow the lines that set the loop flag and the offset.
            bank.resources.push_back(contentkit::SampleRecord(s));
        }
        bank.subBlocks = {{0, data}};
        // The second argument picks the sample by its index in the bank. The menu sound shares
        // sample 1 with the voice tone, so two samples serve three events.
        bank.events = {contentkit::SoundPlayEvent(kTone, 0, false), contentkit::SoundPlayEvent(kVoiceTone, 1, false),
                       contentkit::SoundPlayEvent(kMenuLeave, 1, false)};
        contentkit::SoundProject project;
        // The set's key is the one loaded at the end of this function, and its entry "start"
        // matches the bank file start.sb0 below.
        project.bankSets = {{"0x00d00001", {"start"}}};
        contentkit::SoundPack pack;
        pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &sounddata::TocKey);
        pack.members["sound/start.sb0"] = contentkit::SoundBankFile(bank);
        WriteFile(m_Dir / "Sound/Sound.FAT", pack.BuildTable());
        WriteFile(m_Dir / "Sound/Sound.BIG", pack.BuildData());
        // The order matters: the pack files must be on disk before the mount, and the loopback
        // device must exist before the sound starts on it.
        sounddata::MountDisks();
        m_pDevice = sounddata::OpenLoopbackRenderer();
        if (!m_pDevice) return false;
        SND_InitSound();
        // The bank set is not requested when the sound failed to come up.
        return SND_IsSoundOn() && LoadBankSetAndWait("0x00d00001");
    }
    // Every call passes more sound through the device before it measures, so time moves on for the
    // voices with each reading.
    double Level() { return sounddata::PassAndMeasure(m_pDevice).Mono(); }

    /// Runs the list and answers the one value it left (an int, or a float's bits).
    int32_t Int(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        // A handler that leaves too much or too little on the stack fails here. The value is then
        // not taken, and the caller gets 0x7FFFFFFF, which no test expects.
        EXPECT_EQ(AI_gi_StackDepth, 1);
        return AI_gi_StackDepth == 1 ? AI_TakeInt() : 0x7FFFFFFF;
    }
    // Works like Int, with -99 as the answer that matches no expected value.
    float Float(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        EXPECT_EQ(AI_gi_StackDepth, 1);
        return AI_gi_StackDepth == 1 ? AI_TakeFloat() : -99.0f;
    }
    void Call(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        // An empty stack shows two things: the function left no result, and it took all the
        // arguments it was given.
        EXPECT_EQ(AI_gi_StackDepth, 0);
    }
    // Answers the instance id, which is above 0 for a sound that started and -1 when none did.
    int32_t PlayTracked(int32_t category, uint32_t event)
    {
        AINodeAssembler a;
        a.Const(category).Const(int32_t(event)).Func(kPlayTracked);
        return Int(a);
    }
    int32_t IsPlaying(int32_t instance)
    {
        AINodeAssembler a;
        a.Const(instance).Func(kIsPlaying);
        return Int(a);
    }
    // Fits any function that takes one integer and leaves nothing. The tests also use it with a
    // music slot and a bank number, so the integer need not be a category.
    void OnCategory(uint16_t id, int32_t category)
    {
        AINodeAssembler a;
        a.Const(category).Func(id);
        Call(a);
    }

    TempDir m_Dir{true};
    // Null means that no output was opened; TearDown decides by it whether there is a sound to
    // close.
    AUD_Device* m_pDevice = nullptr;
    OBJ_tdst_GameObject* m_pActor = nullptr;
};

TEST_F(AISound, SoundOffAnswersTheNeutralValues)
{
    // The expected answers below hold only while the sound is off, so the test stops here if
    // something left it on.
    ASSERT_FALSE(SND_IsSoundOn());
    struct IntCase
    {
        uint16_t id;
        std::vector<int32_t> args;
        // Neutral does not mean zero throughout: -1 stands for no instance or event, 7 for no
        // music slot, and the voice queue counts as empty with 1.
        int32_t expected;
    } ints[] = {{kPlayTracked, {2, int32_t(kTone)}, -1}, {kIsPlaying, {5}, 0}, {kGetEventId, {2}, -1},
                {kChangeSubmap, {1}, 0},
                {kSetStateEvent, {0, int32_t(kTone)}, -1},
                {kSetState, {0}, -1},
                {kSetStateToo, {0}, -1},
                {kPlayMusicEvent, {int32_t(kTone)}, -1},
                {kGetState, {}, 7},
                {kIsQueueEmpty, {}, 1},
                {kIsBankReady, {5}, 0}};
    for (const IntCase& c : ints)
    {
        AINodeAssembler a;
        // Arguments are pushed in the order listed; a row with none runs the function on an empty
        // stack.
        for (int32_t v : c.args) a.Const(v);
        a.Func(c.id);
        EXPECT_EQ(Int(a), c.expected) << std::hex << c.id;
    }
    for (uint16_t id : {kGetCategoryVolume, kGetObjectVolume, kGetLevel})
    {
        AINodeAssembler a;
        a.Const(1).Func(id);
        EXPECT_EQ(Float(a), 0.0f) << std::hex << id;
    }
    AINodeAssembler overrideTime;
    overrideTime.Func(kOverrideTime);
    // With the sound on and no override set, the same function answers -1 instead, as the music
    // test shows.
    EXPECT_EQ(Float(overrideTime), 0.0f);
    AINodeAssembler setter;
    setter.Const(0).ConstF(-6.0f).Func(kSetCategoryVolume);
    Call(setter);
    // The -6 set just before is not kept for later: with the sound off the setter stores nothing
    // that the getter could return.
    EXPECT_EQ(AI_EvalFunc_SNDGetCategoryVolume_C(0), 0.0f);
    EXPECT_EQ(AI_EvalFunc_SNDPlay_C(m_pActor, 2, int32_t(kTone)), -1);
    EXPECT_EQ(AI_EvalFunc_SNDPlayForced_C(m_pActor, 2, int32_t(kTone)), -1);
}

TEST_F(AISound, ATrackedPlayHandsOnlyVoicesToTheFrontEnd)
{
    // A marker value: it survives a play that leaves the tracked voice alone and is overwritten by
    // one that hands its id on.
    PC_SetTrackedSound(7);
    EXPECT_EQ(PlayTracked(2, kTone), -1);
    EXPECT_EQ(PC_GetTrackedSound(), 7) << "category 2 leaves the tracked voice";
    EXPECT_EQ(PlayTracked(1, kVoiceTone), -1);
    EXPECT_EQ(PC_GetTrackedSound(), -1) << "category 1 hands its id on even when it is -1";
    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    // Category 1 goes through the C form this time, having gone through the interpreter above, so
    // both ways are seen to set the tracked voice.
    const int32_t voice = AI_EvalFunc_SNDPlayTracked_C(m_pActor, 1, int32_t(kVoiceTone));
    EXPECT_GT(voice, 0);
    EXPECT_EQ(PC_GetTrackedSound(), voice);
    const int32_t effect = PlayTracked(2, kTone);
    EXPECT_GT(effect, 0);
    EXPECT_EQ(PC_GetTrackedSound(), voice);
}

TEST_F(AISound, PlaysAreHeardUntilStoppedAndTheEventIdIsKept)
{
    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    // Measured with the sound running but nothing playing, as the base for the levels below.
    const double silence = Level();
    AINodeAssembler play;
    play.Const(2).Const(int32_t(kTone)).Func(kPlay);
    Call(play);  // the handler drops the instance
    // The margins are wide on purpose: a playing tone must be over 30 dB above silence, a stopped
    // one within 3 dB of it.
    EXPECT_GT(Level(), silence + 30.0);
    AINodeAssembler id;
    // The scripted kPlay gives no instance back, so the event id kept for the category is what a
    // script can still ask for.
    id.Const(2).Func(kGetEventId);
    EXPECT_EQ(Int(id), int32_t(kTone));
    AINodeAssembler stopAll;
    // The float is pushed first here; kStop below takes its instance first and the float second.
    stopAll.ConstF(0.0f).Const(0).Func(kStopAll);
    Call(stopAll);
    EXPECT_LT(Level(), silence + 3.0);

    const int32_t instance = PlayTracked(2, kTone);
    EXPECT_EQ(IsPlaying(instance), 1);
    AINodeAssembler stop;
    stop.Const(instance).ConstF(0.0f).Func(kStop);
    Call(stop);
    EXPECT_EQ(IsPlaying(instance), 0);
    // A failed play answers -1, so a script may ask about that id and simply gets 0.
    EXPECT_EQ(IsPlaying(-1), 0);
}

TEST_F(AISound, CategoriesPauseResumeAndStopApart)
{
    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    const double silence = Level();
    const int32_t voice = PlayTracked(1, kVoiceTone), effect = PlayTracked(2, kTone);
    // Two tones of equal strength carry twice the power of one, about 3 dB more. A drop of over 1
    // dB therefore shows that one of them fell silent.
    const double both = Level();
    OnCategory(kPauseCategory, 2);
    const double voiceOnly = Level();
    EXPECT_LT(voiceOnly, both - 1.0) << "the effect paused";
    EXPECT_GT(voiceOnly, silence + 30.0) << "the voice goes on";
    OnCategory(kResumeCategory, 2);
    EXPECT_NEAR(Level(), both, 1.0);
    // The same category is now the one spared, so the silent and the sounding tone change places.
    OnCategory(kPauseAllBut, 2);
    const double effectOnly = Level();
    EXPECT_LT(effectOnly, both - 1.0) << "the voice paused";
    EXPECT_GT(effectOnly, silence + 30.0) << "the spared effect goes on";
    OnCategory(kResumeAllBut, 2);
    EXPECT_NEAR(Level(), both, 1.0);
    // Neither function takes an argument, and after the resume the level must be that of both
    // tones again.
    AINodeAssembler pauseAll, resumeAll;
    pauseAll.Func(kPauseAll);
    Call(pauseAll);
    EXPECT_LT(Level(), silence + 3.0);
    resumeAll.Func(kResumeAll);
    Call(resumeAll);
    EXPECT_NEAR(Level(), both, 1.0);
    // Reset takes a float and an integer it does not use.
    AINodeAssembler reset;
    // All three arguments have to be popped even though one counts, or the stack check in Call
    // would fail.
    reset.Const(2).ConstF(5.0f).Const(9).Func(kResetCategory);
    Call(reset);
    // Only category 2 is reset. The voice plays on until its own category is stopped two lines
    // further down.
    EXPECT_EQ(IsPlaying(effect), 0);
    EXPECT_EQ(IsPlaying(voice), 1);
    OnCategory(kStopCategory, 1);
    EXPECT_EQ(IsPlaying(voice), 0);
}

TEST_F(AISound, VolumesOfCategoriesAndOfTheFunctionObject)
{
    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    AINodeAssembler set;
    // Set while nothing plays, so this part checks only that the value is stored and read back.
    set.Const(2).ConstF(-12.0f).Func(kSetCategoryVolume);
    Call(set);
    AINodeAssembler get;
    get.Const(2).Func(kGetCategoryVolume);
    EXPECT_FLOAT_EQ(Float(get), -12.0f);
    // Back to 0 dB before the tone starts; otherwise the loud level would already be 12 dB down.
    AI_EvalFunc_SNDSetCategoryVolume_C(2, 0.0f);

    const int32_t effect = PlayTracked(2, kTone);
    ASSERT_GT(effect, 0);
    const double loud = Level();
    AINodeAssembler own;
    // No object is passed: the volume goes to the function object, the same actor that owns the
    // playing tone. The tone is already running, so the change has to reach live voices.
    own.Const(2).ConstF(-20.0f).Func(kSetObjectVolume);
    Call(own);
    AINodeAssembler read;
    read.Const(2).Func(kGetObjectVolume);
    EXPECT_FLOAT_EQ(Float(read), -20.0f);
    EXPECT_NEAR(Level(), loud - 20.0, 2.0) << "the object's own volume applies to its sound";
    OnCategory(kClearObjectVolume, 2);
    AINodeAssembler again;
    again.Const(2).Func(kGetObjectVolume);
    // Cleared reads as 0 dB, and the tone returns to its first level without being played again.
    EXPECT_EQ(Float(again), 0.0f);
    EXPECT_NEAR(Level(), loud, 1.0);
}

TEST_F(AISound, AForcedPlaySounds)
{
    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    const double silence = Level();
    AINodeAssembler forced;
    forced.Const(2).Const(int32_t(kTone)).Func(kPlayForced);
    // Run through Call because the scripted form leaves no result, while the C form used in the
    // sound-off test does return a value.
    Call(forced);
    EXPECT_GT(Level(), silence + 30.0);
}

TEST_F(AISound, MusicSlotsThroughTheInterpreter)
{
    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    AINodeAssembler set;
    set.Const(0).Const(int32_t(kTone)).Func(kSetStateEvent);
    // For slot 0 the call starts the music and answers its instance. For slot 2, further down, the
    // same call only stores the event and answers -1.
    const int32_t music = Int(set);
    EXPECT_GT(music, 0) << "slot 0 starts at once";
    AINodeAssembler state;
    state.Func(kGetState);
    EXPECT_EQ(Int(state), 0);
    int32_t instance = 0;
    // The manager's own view must name the same instance that the script was given.
    EXPECT_TRUE(SND_MusicSlot_IsPlaying(&instance));
    EXPECT_EQ(instance, music);
    AINodeAssembler none;
    none.Func(kOverrideTime);
    EXPECT_EQ(Float(none), -1.0f) << "no override";

    // Slot 2 asked through both ids: the first starts it, the second finds it current.
    EXPECT_EQ(AI_EvalFunc_SNDSetStateEvent_C(2, int32_t(kVoiceTone)), -1) << "slot 2 only stores";
    for (uint16_t id : {kSetState, kSetStateToo})
    {
        AINodeAssembler ask;
        ask.Const(2).Func(id);
        // Here -1 does not mean failure. The first id starts slot 2 and gets an instance; the
        // second finds that slot already current and starts nothing.
        const int32_t got = Int(ask);
        if (id == kSetState)
            EXPECT_GT(got, 0);
        else
            EXPECT_EQ(got, -1) << "already playing as current";
    }
    AINodeAssembler slot;
    slot.Func(kGetState);
    EXPECT_EQ(Int(slot), 2);
    // Neither function leaves a result, so the check is that they run and empty the stack.
    // Clearing after keeping leaves no kept time behind for the steps that follow.
    AINodeAssembler keep, clear;
    keep.Func(kKeepMusicTime);
    Call(keep);
    clear.Func(kClearMusicTime);
    Call(clear);
    OnCategory(kStopState, 2);
    AINodeAssembler shot;
    shot.Const(int32_t(kTone)).Func(kPlayMusicEvent);
    EXPECT_GT(Int(shot), 0);
    SND_StopAll();
    AINodeAssembler after;
    after.Func(kGetState);
    // The slot is reported only while its instance lives, so 7 comes back here just as it does
    // with the sound off.
    EXPECT_EQ(Int(after), 7) << "the slot is kept, its instance ended";
}

TEST_F(AISound, VoiceQueueThroughTheInterpreter)
{
    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    const int32_t lines[2] = {int32_t(kVoiceTone), 0};
    // Bank 9 is registered from a list of event ids and not loaded from a file, so it can be ready
    // at once.
    AI_EvalFunc_SNDAddVoiceBank_C(m_pActor, 9, 2, lines, 2);
    AINodeAssembler ready;
    ready.Const(9).Func(kIsBankReady);
    EXPECT_EQ(Int(ready), 1) << "registered resident";
    // The integer is a bank number here, not a category.
    OnCategory(kSelectBank, 4);
    AINodeAssembler still;
    still.Const(9).Func(kIsBankReady);
    EXPECT_EQ(Int(still), 1) << "selecting another bank never unloads a resident one";

    AINodeAssembler play;
    // Names its line by bank 9 and index 0, while kQueueVoice below takes the event id itself.
    // Both lead to the same tone, and the queued one waits behind the first.
    play.Const(9).Const(0).Const(0).ConstF(0.0f).Func(kPlayVoice);
    Call(play);
    AINodeAssembler queue;
    queue.Const(int32_t(kVoiceTone)).Const(0).ConstF(0.0f).Func(kQueueVoice);
    Call(queue);
    AINodeAssembler empty;
    empty.Func(kIsQueueEmpty);
    // Requests count as soon as they are made, before any update has started a voice.
    EXPECT_EQ(Int(empty), 0);
    // The first request gets its voice in the update, so the current instance is read only
    // afterwards. The id is kept to end the voice by hand later.
    CVoiceManager::GetInstance()->Update();
    const int32_t first = CVoiceManager::GetInstance()->GetCurrentInstance();
    EXPECT_EQ(IsPlaying(first), 1);
    AINodeAssembler stop;
    stop.Func(kStopVoice);
    // The stop begins a fade and does not end the line at once, which is why the queue is still
    // not empty after the skip.
    Call(stop);
    AINodeAssembler skip;
    skip.Func(kSkipVoice);
    Call(skip);
    AINodeAssembler drained;
    drained.Func(kIsQueueEmpty);
    EXPECT_EQ(Int(drained), 0) << "the fading line is still current";
    SND_Stop(first, 0.0f);  // the fade's end, without waiting for it
    // The manager notices in its update that the line has ended. With nothing left behind it, the
    // queue then reads as empty.
    CVoiceManager::GetInstance()->Update();
    AINodeAssembler done;
    done.Func(kIsQueueEmpty);
    EXPECT_EQ(Int(done), 1) << "the request behind it was dropped";
}
// A category-1 menu sound is not started again while the last one plays:
// the front end hands its voice on and the next one waits for it to end.
TEST_F(AISound, AMenuVoiceIsNotRestartedWhileItPlays)
{
    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    const PC_tdst_ShellHooks hooks = PC_gst_ShellHooks;
    // Just this one hook is replaced, so the front end sees the real sound state; the whole set is
    // copied first and put back at the end.
    PC_gst_ShellHooks.pfn_IsSoundOn = SND_IsSoundOn;
    const double silence = Level();
    const int32_t first = PC_PlayMenuSound(PC_SOUND_LEAVE);
    EXPECT_GT(first, 0);
    // This is how the front end knows that its last voice is still playing: the play handed the id
    // on as the tracked sound.
    EXPECT_EQ(PC_GetTrackedSound(), first);
    EXPECT_GT(Level(), silence + 30.0) << "heard";
    // The refusal answers 0, not the -1 of a failed play, and leaves the tracked voice as it was.
    EXPECT_EQ(PC_PlayMenuSound(PC_SOUND_LEAVE), 0) << "still playing";
    EXPECT_EQ(PC_GetTrackedSound(), first);
    EXPECT_EQ(IsPlaying(first), 1);
    AINodeAssembler stop;
    stop.Const(first).ConstF(0.0f).Func(kStop);
    // Ends the voice directly, without telling the front end, so the next play has to find out for
    // itself that the tracked sound is over.
    Call(stop);
    const int32_t second = PC_PlayMenuSound(PC_SOUND_LEAVE);
    EXPECT_GT(second, 0) << "the last one ended";
    EXPECT_EQ(PC_GetTrackedSound(), second);
    PC_gst_ShellHooks = hooks;
}
// The music slider's level reaches the mix through the game's own hooks: at
// 57 the music line is set to -4.81 dB and a music voice is heard that much
// lower.
TEST_F(AISound, TheMusicLevelOfTheOptionsIsHeard)
{
    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    const PC_tdst_ShellHooks hooks = PC_gst_ShellHooks;
    PC_InstallShellHooks();
    INO_SetTextSources(nullptr, nullptr);
    // The global manager is pointed at a local one for this test and set back before that local
    // goes out of scope.
    GameSettingsMgr* const previous = PC_gpst_GameSettingsMgr;
    GameSettingsMgr settings;
    PC_gpst_GameSettingsMgr = &settings;
    settings.SetVolume(0, 1.0f);
    // Played in category 0, the one whose volume is read back below. The looping tone keeps
    // sounding, so both levels come from the same voice.
    ASSERT_GT(SND_PlayEventByEditorId(m_pActor, 0, kTone, 1), 0);
    const double full = Level();
    settings.SetVolume(0, pcfrontend::SliderLevel(57));
    EXPECT_NEAR(SND_GetCategoryVolume(0), -4.81f, 0.005f);
    // A measured level varies more than a stored one, so the tolerance is 0.3 dB here against
    // 0.005 dB for the volume itself.
    EXPECT_NEAR(full - Level(), 4.81, 0.3);
    PC_gpst_GameSettingsMgr = previous;
    PC_gst_ShellHooks = hooks;
}

// The reverb switch of the options reaches the output's reverb through the
// game's own hooks: offered only with 3-D sound on, turned off with it, and
// nothing at all while the sound is off.
TEST_F(AISound, TheReverbOptionReachesTheOutput)
{
    const PC_tdst_ShellHooks hooks = PC_gst_ShellHooks;
    PC_InstallShellHooks();
    INO_SetTextSources(nullptr, nullptr);
    {
        GameSettingsMgr off;
        // 3-D sound is asked for first, so the missing sound is the one reason left for the reverb
        // to be refused.
        off.Set3DSound(true);
        const bool before = off.IsEAX();
        // Asks for the opposite of the current state, so a change would show whichever state that
        // was.
        off.SetEAX(!before);
        EXPECT_EQ(before, off.IsEAX()) << "sound off: nothing asked, nothing changed";
        EXPECT_FALSE(off.IsEAXAvailable());
    }
    if (!StartSound())
    {
        // The skip leaves the test at once, so the hooks have to be restored before it.
        PC_gst_ShellHooks = hooks;
        KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    }
    ASSERT_NE(g_pRDSound3D, nullptr);
    ASSERT_NE(g_pRDSound3D->p_Eax, nullptr);
    // Reads the output's own switch afresh on each call, so the option and its effect on the
    // output are checked separately.
    const auto enabled = [] { return g_pRDSound3D->p_Eax->ul_Enabled; };
    GameSettingsMgr settings;
    settings.Set3DSound(false);
    // Asked for while 3-D sound is off: the request is refused, and switching 3-D sound on later
    // does not grant it by itself. It is made again below.
    settings.SetEAX(true);
    EXPECT_FALSE(settings.IsEAXAvailable()) << "no reverb without 3-D sound";
    EXPECT_FALSE(settings.IsEAX());
    EXPECT_EQ(enabled(), 0u);
    settings.Set3DSound(true);
    EXPECT_TRUE(settings.IsEAXAvailable()) << "the loopback output offers the reverb";
    settings.SetEAX(true);
    EXPECT_TRUE(settings.IsEAX());
    EXPECT_EQ(enabled(), 1u);
    // Only 3-D sound is switched off here; the output must follow without a separate call for the
    // reverb.
    settings.Set3DSound(false);
    EXPECT_FALSE(settings.IsEAX()) << "3-D sound off takes the reverb with it";
    EXPECT_EQ(enabled(), 0u);
    PC_gst_ShellHooks = hooks;
}
}  // namespace

TEST_F(AISound, OutputModeAndLayerParametersReachTheSoundManager)
{
    constexpr uint16_t kIsOutputModeDefault = 0x3dbb, kSetOutputModeDefault = 0x3dbc, kSetLayerParam = 0x3dc8;
    // Each helper builds a new node list per call, so it can be used before and after the sound
    // starts.
    const auto isDefault = [&] {
        AINodeAssembler a;
        a.Func(kIsOutputModeDefault);
        return Int(a);
    };
    const auto setDefault = [&] {
        AINodeAssembler a;
        // The 7 is taken from the stack but does not become the mode: the output mode afterwards
        // is 1.
        a.Const(7).Func(kSetOutputModeDefault);
        Call(a);
    };
    const auto setLayer = [&](float value, int32_t index) {
        AINodeAssembler a;
        // Three arguments in the order value, second float, index. What the manager stores under
        // the index is the first value; the 2.0 never shows up in the readings below.
        a.ConstF(value).ConstF(2.0f).Const(index).Func(kSetLayerParam);
        Call(a);
    };
    // Sound off: the default answer, the setters change nothing.
    EXPECT_EQ(isDefault(), 1);
    setDefault();
    setLayer(0.5f, 3);

    if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    ASSERT_NE(g_pSndManager, nullptr);
    EXPECT_EQ(isDefault(), 1) << "the manager starts in stereo panning";
    EXPECT_EQ(g_pSndManager->GetSpatialisationKind(), 0u);
    // A refused mode answers 0 and leaves mode 1 in place, while the accepted mode 3 answers 1 and
    // changes the manager's kind from 0 to 2.
    EXPECT_EQ(Sound3D_SetOutputMode(2), 0) << "a mode the output cannot take";
    EXPECT_EQ(Sound3D_GetOutputMode(), 1u);
    EXPECT_EQ(Sound3D_SetOutputMode(3), 1);
    EXPECT_EQ(isDefault(), 0);
    EXPECT_EQ(g_pSndManager->GetSpatialisationKind(), 2u) << "3-D voices place sounds by angle";
    setDefault();
    EXPECT_EQ(isDefault(), 1);
    EXPECT_EQ(Sound3D_GetOutputMode(), 1u);
    EXPECT_EQ(g_pSndManager->GetSpatialisationKind(), 0u);
    // Taken after the switch to mode 3 and back, so the tone that follows is played by voices set
    // up in the restored mode.
    const double silence = Level();
    EXPECT_GT(PlayTracked(2, kTone), 0);
    EXPECT_GT(Level(), silence + 30.0) << "the voices were rebuilt after the switch";

    // Index 3 comes first, so the table has to grow past entries never set; index 0 stays one of
    // those and reads 0. In 16.16 form 0.5 is 32768 and -1.25 is -81920.
    setLayer(0.5f, 3);
    setLayer(-1.25f, 1);
    EXPECT_EQ(g_pSndManager->GetLayerParam(3), SND_RealFromFloat(0.5));
    EXPECT_EQ(g_pSndManager->GetLayerParam(1), SND_RealFromFloat(-1.25));
    EXPECT_EQ(g_pSndManager->GetLayerParam(0), 0) << "the table grows with zeros";
    // Not a number is stored as 0 and replaces the -1.25 set before; it is not simply ignored.
    setLayer(std::nanf(""), 1);
    EXPECT_EQ(g_pSndManager->GetLayerParam(1), 0);
    setLayer(1e9f, 2);
    EXPECT_EQ(g_pSndManager->GetLayerParam(2), SND_RealFromFloat(32767.0)) << "clamped to the 16.16 range";
    // Neither index may write anything or make the table grow. Entry 3 keeps its 0.5, and reading
    // beyond the table answers 0.
    for (int32_t bad : {-1, 0x7fffffff}) setLayer(9.0f, bad);
    EXPECT_EQ(g_pSndManager->GetLayerParam(3), SND_RealFromFloat(0.5));
    EXPECT_EQ(g_pSndManager->GetLayerParam(0x7fffffff), 0);
}
