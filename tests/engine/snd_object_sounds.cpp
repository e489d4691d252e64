// The sounds of a game object when it goes: removed, its stoppable sounds
// end and its non-stoppable ones play out detached from it, and the voice
// queue forgets its lines; switched off with a world it alone belonged to,
// its sounds end too. Under the address sanitizer every later sound pass
// would report a read of the freed object.

#include "sound/SoundRoadFixture.h"

#include "anim/TIMErecorder.h"
#include "collision/COLcontext.h"
#include "collision/COLreport.h"
#include "collision/COLstruct.h"
#include "contentkit/ModifierWriter.h"
#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "engine/ENGine/ENGunheard.h"
#include "engine/Sound/SNDvoice.h"
#include "engine/WORld/WORobjects.h"
#include "modifier/MDFinstance.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFsoundzone.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHinit.h"
#include "sound/SNDbank.h"
#include "sound/SNDinstprivate.h"
#include "support/EngineFixture.h"
#include "support/Skip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace
{
constexpr uint32_t kLoop = 0x00D0C401, kShot = 0x00D0C402;

class SoundObjects : public sounddata::SoundRoad
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        WriteData();
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn());
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
    }

    // A looping 3-D tone (stoppable) and a 0.2 s one-shot that a stop
    // leaves to play out, both following their object.
    void WriteData()
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        contentkit::SoundSample loop, shot;
        loop.editorId = 0x40;
        shot.editorId = 0x41;
        for (uint32_t f = 0; f < 44100; ++f) loop.samples.push_back(int16_t(12000.0 * std::sin(2.0 * M_PI * 441.0 * f / 44100)));
        for (uint32_t f = 0; f < 8820; ++f) shot.samples.push_back(int16_t(12000.0 * std::sin(2.0 * M_PI * 882.0 * f / 44100)));
        loop.loops = true;
        loop.positional = shot.positional = true;
        shot.dataOffset = uint32_t(contentkit::SampleData(loop).size());
        contentkit::SoundBank bank;
        bank.resources = {contentkit::SampleRecord(loop), contentkit::SampleRecord(shot)};
        bank.subBlocks = {{0, contentkit::SampleData(loop) + contentkit::SampleData(shot)}};
        const uint32_t engineDefault = uint32_t(-2 * 65536);
        bank.events = {contentkit::SoundPlayEvent(kLoop, 0, true),
                       contentkit::SoundEventRecord(kShot, 1,
                                                    {{8, 1}, {16, 65536}, {28, engineDefault}, {32, engineDefault},
                                                     {36, engineDefault}, {40, engineDefault}, {52, 0}, {56, 1},
                                                     {68, 1}, {76, 1}})};
        WriteStartBank(bank);
    }

    OBJ_tdst_GameObject* Near()
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0);
        Place(o, 0.0f, -1.0f);
        return o;
    }
};
}  // namespace

TEST_F(SoundObjects, ARemovedObjectsSoundsEndOrPlayOutDetached)
{
    const double silence = Measure().Mono();
    OBJ_tdst_GameObject* o = Near();
    const int32_t effect = SND_PlayEventByEditorId(o, 2, kLoop, 0);
    const int32_t voice = SND_PlayEventByEditorId(o, 1, kLoop, 0);
    ASSERT_GT(effect, 0);
    ASSERT_GT(voice, 0);
    CVoiceManager::GetInstance()->QueueVoice(o, kLoop, 0, 5.0f);
    ASSERT_FALSE(CVoiceManager::GetInstance()->IsQueueEmpty());
    ASSERT_GT(Measure().Mono(), silence + 30.0);

    OBJ_GameObject_Remove(o, false);
    EXPECT_FALSE(SND_IsPlaying(effect));
    EXPECT_FALSE(SND_IsPlaying(voice));
    EXPECT_TRUE(CVoiceManager::GetInstance()->IsQueueEmpty()) << "the line waiting for the object is dropped";
    EXPECT_LT(Measure().Mono(), silence + 3.0);

    OBJ_tdst_GameObject* other = Near();
    const int32_t shot = SND_PlayEventByEditorId(other, 2, kShot, 0);
    ASSERT_GT(shot, 0);
    EXPECT_GT(Measure().Mono(), silence + 30.0);
    OBJ_GameObject_Remove(other, false);
    EXPECT_TRUE(SND_IsPlaying(shot)) << "not stoppable: it plays out";
    for (int i = 0; i < 10 && SND_IsPlaying(shot); ++i) Measure();
    EXPECT_FALSE(SND_IsPlaying(shot)) << "freed when its 0.2 s ended";
    EXPECT_LT(Measure().Mono(), silence + 3.0);
}

TEST_F(SoundObjects, LeavingAWorldEndsTheSoundsOfObjectsNoOtherWorldHolds)
{
    WOR_tdst_World* world = NewTestWorld();
    WOR_gpst_CurrentWorld = WOR_gpst_SuperWorld = world;
    OBJ_tdst_GameObject* once = Near();
    OBJ_tdst_GameObject* shared = Near();
    shared->l_WorldCount = 2;
    WOR_World_AddObject(world, once, 0);
    WOR_World_AddObject(world, shared, 0);
    OBJ_World_MarkLive(world);
    const int32_t alone = SND_PlayEventByEditorId(once, 2, kLoop, 0);
    const int32_t voice = SND_PlayEventByEditorId(once, 1, kLoop, 0);
    const int32_t kept = SND_PlayEventByEditorId(shared, 2, kLoop, 0);
    ASSERT_GT(alone, 0);
    ASSERT_GT(voice, 0);
    ASSERT_GT(kept, 0);

    OBJ_World_Leave(world);
    EXPECT_FALSE(SND_IsPlaying(alone));
    EXPECT_FALSE(SND_IsPlaying(voice));
    EXPECT_TRUE(SND_IsPlaying(kept)) << "another world still holds its object";

    for (OBJ_tdst_GameObject* o : {once, shared})
    {
        WOR_World_DeactivateObject(o, world);
        OBJ_GameObject_Remove(o, false);
    }
    WOR_gpst_CurrentWorld = WOR_gpst_SuperWorld = nullptr;
    FreeTestWorld(world);
}

// Game value 1 needs the object's sound parameters: an object with extended
// data but none gets the line in the log and no record.
TEST_F(SoundObjects, AGameValueWithoutSoundParametersIsLogged)
{
    OBJ_tdst_GameObject* o = Near();
    const uint32_t plain = o->ul_IdentityFlags;
    OBJ_ChangeIdentityFlags(o, plain | OBJ_C_IdentityFlag_Params, plain);
    OBJ_ChangeIdentityFlags(o, plain, o->ul_IdentityFlags);
    ASSERT_NE(o->pst_Extended, nullptr);
    ASSERT_EQ(SND_GetSoundParam(o), nullptr);
    ERR_InitLog();
    SND_SetObjectSoundParam(o, 9);
    ERR_CloseLog();
    EXPECT_NE(kootest::ReadFile(m_Dir / "KOO.LOG").find("The SoundParam not allocated."), std::string::npos);
    EXPECT_EQ(SND_GetSoundParam(o), nullptr) << "nothing stored";
    OBJ_GameObject_Remove(o, false);
}

// Game value 0 of the effects type, as the start-up registered it: the sound
// material of what the object touches, from the first of the report masks
// 64, 128 and 1,048,576 whose material gives a non-zero value, whatever the
// order in which the reports were made.
TEST_F(SoundObjects, GameValueZeroAsksTheReportMasksInOrder)
{
    OBJ_tdst_GameObject* o = Near();
    OBJ_tdst_GameObject* ground = Near();
    uint32_t ids[4] = {7, 7, 7, 7};  // the material id of the box volume
    COL_tdst_GameMaterial materials[4] = {{0, 0, 0, 5, 0, 0}, {0, 0, 0, 6, 0, 0}, {0, 0, 0, 7, 0, 0}, {0, 0, 0, 0, 0, 0}};
    COL_tdst_GameMaterialList lists[4];
    COL_tdst_Volume volume{nullptr, 7};
    COL_tdst_Cob cobs[4];
    for (int i = 0; i < 4; ++i)
    {
        lists[i] = {1, &ids[i], &materials[i], 1};
        cobs[i] = {COL_C_Kind_Box, COL_C_CobFlag_GameMaterials, 1, &lists[i], &volume, nullptr};
    }
    struct Touch
    {
        uint32_t flags;
        int cob;  // material value 5, 6, 7 or 0
    };
    const struct
    {
        std::vector<Touch> reports;
        int32_t value;
    } cases[] = {
        {{{0x100000, 2}, {0x80, 1}, {0x40, 0}}, 5},
        {{{0x100000, 2}, {0x80, 1}}, 6},
        {{{0x100000, 2}}, 7},
        {{{0x40, 3}, {0x80, 1}, {0x100000, 2}}, 6},  // a material of value 0 asks the next mask
        {{}, 0},
    };
    const int32_t effects = SND_CategoryType(2);
    for (const auto& c : cases)
    {
        std::vector<COL_tdst_Report> table(COL_Cul_MaxReports);
        WOR_tdst_World world{};
        world.pst_CollisionReports = table.data();
        COL_tdst_Context ctx{};
        ctx.pst_World = &world;
        ctx.pst_A = o;
        ctx.pst_B = ground;
        for (const Touch& t : c.reports)
        {
            const MATH_tdst_Vector point = {0, 0, 0}, normal = {0, 0, 1}, push = {0, 0, 0};
            ctx.pst_Cob = &cobs[t.cob];
            COL_Report_Add(&point, &normal, &push, 0, t.flags, -1, -1, &ctx);
        }
        WOR_gpst_CurrentWorld = &world;
        EXPECT_EQ(c.value, SND_TypeDesc(effects)->pfn_GameValue(reinterpret_cast<SND_tdObject>(o), 0)) << c.reports.size();
        WOR_gpst_CurrentWorld = nullptr;
    }
    OBJ_GameObject_Remove(o, false);
    OBJ_GameObject_Remove(ground, false);
}

// Object measures 2 and 3 of the start-up's object types, as a MultiLayer's
// parameters read them: the time recorder's rewind speed x 50, truncated
// and kept in 0..100, with or without an object; and the percentage of the
// object's instance copies (type-31 records) that are enabled.
TEST_F(SoundObjects, MeasureTwoFollowsTheRewindSpeedAndThreeTheEnabledInstanceCopies)
{
    const SND_tdpfn_ObjMultiLayer measure = SND_TypeDesc(SND_CategoryType(2))->pfn_MultiLayer;
    const SND_tdpfn_ObjMultiLayer music = SND_TypeDesc(SND_CategoryType(0))->pfn_MultiLayer;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    const SND_tdObject object = reinterpret_cast<SND_tdObject>(o);
    CTimeRecorder* const engines = ENG_gpst_TimeRecorder;
    CTimeRecorder recorder;
    ENG_gpst_TimeRecorder = &recorder;
    const struct
    {
        float speed;
        int32_t value;
    } speeds[] = {{1.0f, 50}, {1.5f, 75}, {0.039f, 1}, {0.01f, 0}, {2.0f, 100}, {3.5f, 100}, {-1.0f, 0}};
    for (const auto& c : speeds)
    {
        recorder.SetRewindSpeed(c.speed);
        EXPECT_EQ(c.value, measure(object, 2, 0)) << c.speed;
        EXPECT_EQ(c.value, music(SND_C_NoObject, 2, 0)) << "music has no object, " << c.speed;
    }
    ENG_gpst_TimeRecorder = nullptr;
    EXPECT_EQ(0, measure(object, 2, 0)) << "no time recorder";
    ENG_gpst_TimeRecorder = engines;

    EXPECT_EQ(0, measure(object, 3, 0)) << "no type-31 modifier";
    MDF_InitDescriptors();
    contentkit::InstanceRecord record;
    record.matrix.type = 2;
    const uint32_t keys[5] = {0, 0, 0, 0, 0};
    const std::string list = contentkit::ModifierList(
        {{31, 0xFFFFFFFFu, contentkit::InstancesBlock(keys, {record, record, record, record}, {})}}, {});
    std::vector<LOA_tdst_PendingRef> refs;
    ASSERT_EQ(int32_t(list.size()) - 4,
              MDF_LoadObjectList(o, reinterpret_cast<const uint8_t*>(list.data()), uint32_t(list.size()), 0x00ABCDEFu,
                                 &refs));
    MDF_tdst_Modifier* copies = MDF_FindType31(o);
    ASSERT_NE(nullptr, copies);
    const struct
    {
        int32_t count;
        std::vector<int32_t> enabled;
        int32_t value;
    } shares[] = {{4, {}, 0}, {4, {0, 2, 3}, 75}, {3, {0, 1, 2}, 100}, {3, {1}, 33}, {0, {}, 0}};
    for (const auto& c : shares)
    {
        MDF_Type31_SetRecordCount(copies, c.count);
        for (int32_t i = 0; i < c.count; ++i) MDF_Type31_SetRecordEnabled(copies, i, 0);
        for (int32_t i : c.enabled) MDF_Type31_SetRecordEnabled(copies, i, 1);
        EXPECT_EQ(c.value, measure(object, 3, 0)) << c.count << " records, " << c.enabled.size() << " enabled";
    }
    EXPECT_EQ(0, music(SND_C_NoObject, 3, 0)) << "no object to read";
    EXPECT_EQ(0, measure(0, 2, 0)) << "a null object";
    EXPECT_EQ(0, measure(object, 4, 0)) << "no such measure";
    OBJ_GameObject_Remove(o, false);
}

namespace
{
// An object with extended data at (x, y) carrying the loaded modifier list.
OBJ_tdst_GameObject* WithModifiers(float x, float y, const std::string& list)
{
    MDF_InitDescriptors();
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_pst_GetAbsoluteMatrix(o)->T = {x, y, 0.0f};
    std::vector<LOA_tdst_PendingRef> refs;
    EXPECT_EQ(int32_t(list.size()) - 4, MDF_LoadObjectList(o, reinterpret_cast<const uint8_t*>(list.data()),
                                                           uint32_t(list.size()), 0x00ABCDEFu, &refs));
    return o;
}
}  // namespace

// A sound zone's sounds play where the zone is, not at its object's origin.
// The ear at the origin faces -y (its right is -x); the zone's object stands
// 4 units to its left, and its sphere, 4 units back along the object's x
// axis, lies straight ahead of the ear: the enter sound (played with sub key
// 1) is heard in the middle. A zone without offset, at the object, is heard
// from the left.
TEST_F(SoundObjects, AZonesSoundsPlayFromTheZoneNotFromItsObject)
{
    const struct
    {
        float zoneX;     // the sphere's centre on the object's x axis
        double balance;  // left minus right, dB
    } cases[] = {{-4.0f, 0.0}, {0.0f, 10.0}};
    for (const auto& c : cases)
    {
        contentkit::SoundZoneFields z;
        z.zone = {2, {c.zoneX, 0.0f, 0.0f, 5.0f}};
        z.enter = {{kLoop, 2}};
        OBJ_tdst_GameObject* o =
            WithModifiers(4.0f, -1.0f, contentkit::ModifierList({{15, 0, contentkit::SoundZoneBlock(z, {})}}, {}));
        MDF_tdst_Modifier* zone = MDF_FindModifier(o, 15, true, 0);
        ASSERT_NE(nullptr, zone);
        zone->pst_Desc->pfn_Apply(zone, nullptr);  // the ear is inside: the enter list plays
        const sounddata::Levels l = Measure();
        if (c.balance == 0.0)
            EXPECT_NEAR(l.left, l.right, 1.0) << "ahead of the ear";
        else
            EXPECT_GT(l.left - l.right, c.balance) << "to the ear's left";
        SND_StopAll();
        OBJ_GameObject_Remove(o, false);
    }
}

// The effects sounds of an object in the engine's table of unheard objects
// are not heard; the hero's always are, and voices are not asked.
TEST_F(SoundObjects, AnObjectInTheUnheardTableIsNotHeard)
{
    const double silence = Measure().Mono();
    OBJ_tdst_GameObject* o = Near();
    OBJ_tdst_GameObject* other = Near();
    OBJ_tdst_GameObject* actor = Near();
    OBJ_tdst_GameObject* const hero = AI_gpst_MainActors[0];
    AI_gpst_MainActors[0] = actor;
    OBJ_tdst_GameObject* table[] = {o, actor, nullptr};
    ENG_SetUnheardObjects(table, 3);
    const struct
    {
        OBJ_tdst_GameObject* object;
        int category;
        bool heard;
    } cases[] = {{o, 2, false}, {other, 2, true}, {actor, 2, true}, {o, 1, true}};
    for (const auto& c : cases)
    {
        ASSERT_GT(SND_PlayEventByEditorId(c.object, c.category, kLoop, 0), 0);
        const double level = Measure().Mono();
        if (c.heard)
            EXPECT_GT(level, silence + 30.0) << c.category;
        else
            EXPECT_LT(level, silence + 3.0) << c.category;
        SND_StopAll();
    }
    ENG_SetUnheardObjects(nullptr, 0);
    ASSERT_GT(SND_PlayEventByEditorId(o, 2, kLoop, 0), 0);
    EXPECT_GT(Measure().Mono(), silence + 30.0) << "the table emptied";
    SND_StopAll();
    AI_gpst_MainActors[0] = hero;
    for (OBJ_tdst_GameObject* x : {o, other, actor}) OBJ_GameObject_Remove(x, false);
}
