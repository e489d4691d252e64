/*
 * Wraps the companion's world into a bench for level controllers and small level models. Calls
 * made before Load only append sectors, models and hero actions to the kit's lists; Load adds the
 * managers, loads it all, attaches skeletons and sends the start events, and from then on Frame
 * and Run advance time while the request methods speak to the sector and IO managers. Models are
 * remembered by object key and looked up at each use, sectors by their index among the enemy
 * world's other objects. WalkTo shifts the sectors instead of the hero, so m_HeroAt is a nominal
 * place, not the position HeroAt reads.
 */
#include "LevelWorld.h"

#include <cstddef>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ai/AIfactory.h"
#include "ai/AIpass.h"
#include "ai/AIsavebuffer.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsave.h"
#include "anim/ANIplayer.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/ReservoirWriter.h"
#include "anim/TIMErecorder.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "pc/PCProfile.h"
#include "pc/PCShellHooks.h"
#include "pc/TIMframe.h"
#include "scripts/encounters/sectors/SectorModelVars.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/KitGaits.h"
#include "scripts/support/ObjectsWorld.h"
#include "support/TestSupport.h"

namespace leveltest
{
namespace
{
constexpr uint32_t kSectorManagerKey = 0x080003e2u, kSectorManagerModel = 0x3d1c0010u,
                   kSectorModelKey = 0x080003f0u;
// The play observer is a plain function without context, so it finds its log here. One log may
// live at a time: a second would take over the lines, and its end would unhook both.
VoiceLog* g_Log = nullptr;
}  // namespace

ModelKeys Keys1500()
{
    // Filled by position: main, update, init, exit, start, save. Here update is 0, so track slot 1
    // gets no function, and 0x8a000651 is the init.
    return {0x8a0018aau, 0, 0x8a000651u, 0x8a000652u, 0x8a000650u, 0x64008e76u};
}
ModelKeys Keys1300()
{
    return {0x8a000714u, 0x8a000c39u, 0x8a000643u, 0x8a000642u, 0x8a000644u, 0};
}
ModelKeys Keys4000()
{
    return {0x8a000480u, 0, 0x8a000483u, 0x8a000481u, 0x8a000482u, 0};
}
ModelKeys Keys200()
{
    return {0x8a0003f5u, 0, 0x8a0003f7u, 0x8a0003f6u, 0x8a0003f8u, 0x64008e70u};
}
ModelKeys Keys3500()
{
    return {0x8a00001cu, 0x8a00001du, 0x8a00001fu, 0x8a000020u, 0x8a00001eu, 0x64008e7cu};
}

ModelKeys Keys2500()
{
    return {0x64000748u, 0x64000749u, 0x6400074bu, 0x6400074au, 0x6400074cu, 0x64008e72u};
}

ModelKeys Keys2400()
{
    return {0x640007f2u, 0x640007f3u, 0x640007f5u, 0x640007f4u, 0x640007f6u, 0x64008e67u};
}

ModelKeys Keys2200()
{
    return {0x640005f5u, 0x640005f6u, 0x640005ecu, 0x640005edu, 0x640005ebu, 0x64008e71u};
}

ModelKeys Keys6100()
{
    // The numbers do not follow the roles: init (…284) lies above exit (…282) and start (…283)
    // here, while in Keys3500 exit is the highest of the three. Copy keys by role, not in
    // ascending order.
    return {0x8a000280u, 0x8a000281u, 0x8a000284u, 0x8a000282u, 0x8a000283u, 0x64008e80u};
}

ModelKeys Keys3100()
{
    return {0x640016e5u, 0x640016e6u, 0x640016e8u, 0x640016e7u, 0x640016e9u, 0x64008e7au};
}
ModelKeys Keys7400()
{
    return {0x8a000256u, 0x8a000257u, 0x8a00025au, 0x8a000258u, 0x8a000259u, 0x64008e88u};
}

ModelKeys Keys1100()
{
    return {0x8a000137u, 0x8a000138u, 0x8a00013au, 0x8a000139u, 0x8a00013bu, 0x64008e73u};
}

ModelKeys Keys7300()
{
    return {0x8a000218u, 0x8a000219u, 0x8a00021bu, 0x8a00021au, 0x8a00021cu, 0x64008e86u};
}

ModelKeys Keys0to9()
{
    return {0x64000afbu, 0x8a000446u, 0x64000afeu, 0x64000afcu, 0x64000afdu, 0};
}

ModelKeys Keys2600()
{
    return {0x64001452u, 0x64001453u, 0x64001455u, 0x64001454u, 0x64001456u, 0};
}
ModelKeys Keys7200()
{
    return {0x6400097fu, 0, 0x64000982u, 0x64000981u, 0x64000983u, 0x64008e84u};
}
ModelKeys Keys6200()
{
    return {0x6400094au, 0x64000960u, 0x6400094cu, 0x6400094bu, 0x6400094du, 0x64008e82u};
}
ModelKeys Keys1200()
{
    return {0x6400092eu, 0x8a000c37u, 0x64000930u, 0x6400092fu, 0x64000931u, 0x64008e6eu};
}
ModelKeys Keys5100()
{
    return {0x640014b4u, 0x640014b5u, 0x640014b7u, 0x640014b6u, 0x640014b8u, 0x64008e7eu};
}
ModelKeys Keys0to34()
{
    return {0x64000882u, 0x64000883u, 0x64000885u, 0x64000884u, 0x64000886u, 0x64008e78u};
}

ModelKeys Keys0to4()
{
    return {0x8a0001adu, 0x8a000c35u, 0x8a0001b0u, 0x8a0001aeu, 0x8a0001afu, 0x64008e6fu};
}
ModelKeys Keys1400()
{
    return {0x64000b25u, 0, 0x64000b27u, 0x64000b26u, 0x64000b28u, 0x64008e89u};
}
ModelKeys KeysTutorialManager()
{
    ModelKeys k{0x0b004618u, 0, 0x0b004612u, 0, 0, 0};
    // These have no track or event of their own; LevelModelObject only appends them to the
    // object's function list.
    k.others = {0x0b004622u, 0x0b004778u, 0x0b004779u, 0x0b009752u, 0x0b009753u};
    return k;
}
ModelKeys KeysTutorialZone(uint32_t ruleKey)
{
    ModelKeys k{0x0b004640u, 0x0b00462fu, 0, 0, 0x0b004632u, 0};
    // The rule takes neither a track nor an event; it is only made known to the object as one of
    // its functions.
    k.others = {ruleKey};
    return k;
}
std::map<uint32_t, uint32_t> TutorialManagerWords()
{
    using lvl::TutorialManagerVars;
    // Byte offset in the variables to the raw 32-bit word stored there.
    std::map<uint32_t, uint32_t> w;
    const float none = -1.0f;
    uint32_t noneBits = 0;
    // The map holds bit patterns, so -1.0f goes in as 0xBF800000; a plain conversion to an integer
    // would not keep it.
    std::memcpy(&noneBits, &none, 4);
    for (uint32_t off : {offsetof(TutorialManagerVars, f_ShowStart), offsetof(TutorialManagerVars, f_MaxTime),
                         offsetof(TutorialManagerVars, f_MinTime), offsetof(TutorialManagerVars, f_ArmedFightStart)})
        w[off] = noneBits;
    // The integer fields need the integer -1, all bits set. The same pattern in one of the float
    // fields above would read as NaN, not as -1.
    for (uint32_t off : {offsetof(TutorialManagerVars, i_Shown), offsetof(TutorialManagerVars, i_Selected),
                         offsetof(TutorialManagerVars, i_Request)})
        w[off] = 0xFFFFFFFFu;
    return w;
}

VoiceLog::VoiceLog()
{
    g_Log = this;
    CVoiceManager::SetPlayObserver(&Observe);
}

VoiceLog::~VoiceLog()
{
    // Unhooked before the pointer is cleared, the reverse of the constructor, so the observer is
    // not installed without a log behind it.
    CVoiceManager::SetPlayObserver(nullptr);
    g_Log = nullptr;
}

void VoiceLog::Observe(const CVoiceManager::PlayedLine& line)
{
    // The speaker is kept as a bare pointer: use it only while the world that owns the object
    // lives.
    if (g_Log) g_Log->m_Lines.push_back({line.ul_Bank, line.l_Line, line.p_Speaker, line.f_Due, TIM_gf_Time});
}

LevelWorld::LevelWorld() : m_FrameUs(TIM_gull_FrameTimeUs), m_TimeUs(TIM_gull_TimeUs)
{
    c.e.gameStateWords[260] = 1;
    c.e.gameStateWords[280] = 1;
}

LevelWorld::~LevelWorld()
{
    // This body runs before the members go, so the counters are back before the view and then the
    // world are destroyed.
    TIM_gull_FrameTimeUs = m_FrameUs;
    TIM_gull_TimeUs = m_TimeUs;
}

void LevelWorld::Frame(float seconds)
{
    if (!recorderRuns)
    {
        c.Frame(seconds);
        return;
    }
    CTimeRecorder& r = c.e.world.recorder;
    // Rounded to the nearest microsecond: a 1/60 s frame counts as 16667.
    TIM_gull_FrameTimeUs = uint64_t(seconds * 1000000.0f + 0.5f);
    TIM_gull_TimeUs += TIM_gull_FrameTimeUs;
    // The world's own frame is skipped while rewinding, so the clock and the pad are advanced by
    // hand here.
    if (r.IsRewinding())
    {
        TIM_gf_FrameTime = seconds;
        TIM_gf_Time += seconds;
        c.e.world.pad.Update();
        r.RewindStep();
        return;
    }
    // Recording starts with the first frame that is not a rewind, and the sample is taken after
    // the world's frame, so it holds that frame's result.
    if (!r.IsRecording()) r.Start();
    c.Frame(seconds);
    r.Update();
}

void LevelWorld::Run(float seconds, float frame)
{
    if (!recorderRuns)
    {
        c.Run(seconds, frame);
        return;
    }
    // The half-frame margin rounds to the nearest number of frames and absorbs float drift: 1 s at
    // 0.25 s gives 4 frames (t = 0 to 0.75, limit 0.875), 0.3 s gives 1 and 0.4 s gives 2.
    for (float t = 0.0f; t < seconds - frame * 0.5f; t += frame) Frame(frame);
}

size_t LevelWorld::AddSector(int32_t eventId, V at)
{
    contentkit::EnemyModel m = contentkit::SectorModel();
    m.Set(encounters::sectors::b_Armed, 1);
    m.Set(encounters::sectors::i_SectorId, eventId);
    // Two numberings meet here: the stored value indexes the enemy world's other objects, the
    // answer indexes m_Sectors. They part as soon as something else, such as the life source, is
    // added before a sector.
    m_Sectors.push_back(c.e.AddOther(m, kSectorModelKey, at));
    return m_Sectors.size() - 1;
}

size_t LevelWorld::AddModel(contentkit::LevelLayout layout, uint32_t modelKey, const ModelKeys& keys,
                            std::map<uint32_t, uint32_t> words)
{
    // Keys count up from m_NextKey: 0x3d700000 for the first model, 0x3d700001 for the next.
    return AddModelAt(m_NextKey++, layout, modelKey, keys, std::move(words));
}

herotest::HeroWorld::WordObject LevelModelObject(uint32_t objectKey, contentkit::LevelLayout layout, uint32_t modelKey,
                                                 const ModelKeys& keys, std::map<uint32_t, uint32_t> words, V at)
{
    contentkit::LevelModel m;
    m.layout = layout;
    m.initWords = std::move(words);
    m.initTracks[0] = keys.main;
    m.initTracks[1] = keys.update;
    // The place in the list is the event number: start at 4, init at 5, exit at 6, which is not
    // the order of ModelKeys.
    m.eventProcs = {0, 0, 0, 0, keys.start, keys.init, keys.exit};
    herotest::HeroWorld::WordObject o{objectKey, modelKey, {}};
    o.vars = contentkit::LevelVariables(m);
    o.position = at;
    // Roles left at 0 are not registered. The save function gets no track or event above, so this
    // list is its only mention.
    for (uint32_t k : {keys.main, keys.update, keys.init, keys.exit, keys.start, keys.save})
        if (k) o.functionKeys.push_back(k);
    o.functionKeys.insert(o.functionKeys.end(), keys.others.begin(), keys.others.end());
    o.identity = OBJ_C_IdentityFlag_Msg;
    return o;
}

void StartModel(OBJ_tdst_GameObject* object)
{
    for (int event : {5, 4}) AI_TriggerEvent(object, event);
}

size_t LevelWorld::AddModelAt(uint32_t objectKey, contentkit::LevelLayout layout, uint32_t modelKey,
                              const ModelKeys& keys, std::map<uint32_t, uint32_t> words, V at)
{
    c.e.world.wordObjects.push_back(LevelModelObject(objectKey, layout, modelKey, keys, std::move(words), at));
    // The key is stored because the object does not exist until Load; the answer is the index that
    // Model, Word, Exit and SaveBroadcast take.
    m_Models.push_back(objectKey);
    return m_Models.size() - 1;
}

void LevelWorld::Load(bool withCompanion)
{
    herotest::HeroWorld::WordObject m{kSectorManagerKey, kSectorManagerModel, {}};
    const contentkit::EnemyModel manager = contentkit::SectorManagerModel();
    m.vars = contentkit::EnemyVariables(manager);
    m.functionKeys = manager.functionKeys;
    m.identity = OBJ_C_IdentityFlag_Msg;
    c.e.world.wordObjects.push_back(m);
    // The manager is not in m_Models, so StartModels passes it by; this list leaves its start to
    // the enemy world.
    c.e.startedWordObjects.push_back(kSectorManagerKey);
    objectstest::AddManagers(c.e.world);
    c.Load();
    if (m_OnFoot) m_View = std::make_unique<herotest::ViewCamera>();
    // Cleared before the enemy world and the models start, so their start events already find the
    // slot empty.
    if (!withCompanion) AI_EvalFunc_AIClearMainActor_C(1);
    c.e.Start();
    // Skeletons come with the load, before the start events (a start that
    // reads its bones finds them), as the engine attaches them.
    for (size_t i = 0; i < m_Models.size(); ++i) ANI_AttachAnimation(Model(i), &c.e.world.world);
    StartModels();
    Frame();
}

void LevelWorld::OnFoot()
{
    m_OnFoot = true;
    contentkit::HeroModel& hero = c.e.world.model;
    hero.initWords[hero::mb_InputEnabled.offset] = 1;
    // The kit's own track lists take the kit key + 0x30000 + the action:
    // the default key's would meet the instance keys of the level world's
    // camera and marks.
    hero.kitKey = 0x3d980000u;
    // The walk at 1.5 m/s, the runs at 3.5 m/s, forward being -y in his
    // axes; root-motion mode 6 hands the move to his dynamics as his speed,
    // as the game's gaits do. An item's move is taken in his axes at the
    // item's start, so the cycle is one short step (6 frames): a turning
    // hero's move follows his facing within the step, not a whole second
    // later.
    constexpr uint16_t kStepFrames = 6;
    // Metres for one 6-frame item: the walk 1.5 * 6 / 60 = 0.15, the runs 3.5 * 6 / 60 = 0.35.
    // Changing kStepFrames keeps the speeds.
    for (uint16_t gait : {3, 4, 5, 6})
        hero.actions.push_back(
            herotest::RootGait(gait, (gait == 3 ? 1.5f : 3.5f) * float(kStepFrames) / 60.0f, kStepFrames));
    for (uint16_t turn : {7, 11, 14}) hero.actions.push_back({turn});
}

void LevelWorld::AddLifeSource(V at)
{
    // Replaces the whole word: other bits a test wants in it must be added after this call.
    GameState()[172] = 1;
    contentkit::HeroModel& hero = c.e.world.model;
    hero.initWords[hero::mb_Active.offset] = 1;
    hero.functionKeys.push_back(0xbb000014u);
    // The drawn stand the use's draw sets and the use ends on (without it
    // the last use action's list would go on playing).
    hero.actions.push_back({2});
    for (uint16_t a : {382, 383}) hero.actions.push_back({a});
    // The use actions' pick-up: event 217 sent to the hero himself 10 frames in.
    constexpr uint8_t kConstant = 0x01, kFunction = 0x03, kEnd = 31;
    constexpr int16_t kInt = 0x21, kSendId2 = 0x1f83;
    // Takes the last two actions, so 382 and 383 must still be the latest ones added when this
    // runs.
    for (size_t k = hero.actions.size() - 2; k < hero.actions.size(); ++k)
    {
        // Operands come before the function that takes them, and the end mark closes the code.
        hero.actions[k].code = {{2, kInt, 0, kConstant},
                                {217, kInt, 0, kConstant},
                                {0, kInt, 0, kConstant},
                                {0, kSendId2, 0, kFunction},
                                {0, 0, 0, kEnd}};
        hero.actions[k].codeFrame = 10;
    }
    c.e.AddOther(contentkit::PowerReservoirModel(2), contentkit::kPowerReservoirModelKey, at);
}

bool LevelWorld::UseLifeSource()
{
    // Held for a single frame, so the press is seen once and is over before the wait begins.
    c.e.world.pad.Button(3, true);
    Frame();
    c.e.world.pad.Button(3, false);
    auto using_ = [&] {
        const int32_t a = AI_EvalFunc_ACTGetAction_C(Hero());
        return a == 382 || a == 383;
    };
    // Stops at the first frame in a use action; 180 frames are the 3 s limit.
    for (int i = 0; i < 180 && !using_(); ++i) Frame();
    return using_();
}

V LevelWorld::HeroAt() const
{
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(Hero(), &p);
    return p;
}

V LevelWorld::HeroSpeed() const
{
    return AI_EvalFunc_DYNGetSpeed_C(Hero());
}

void LevelWorld::StartModels()
{
    for (size_t i = 0; i < m_Models.size(); ++i)
    {
        StartModel(Model(i));
        // Handed over after its events, so the model's start is done when the recorder looks at
        // it. Reload comes through here too.
        if (ENG_gpst_TimeRecorder) ENG_gpst_TimeRecorder->AddObject(Model(i));
    }
}

void LevelWorld::WalkTo(V at)
{
    // From {0,0,0} to {2,0,0} the step is 2 in x, and a sector at x = 5 moves to x = 3: the hero
    // is 2 m nearer without having moved.
    const V step{at.x - m_HeroAt.x, at.y - m_HeroAt.y, at.z - m_HeroAt.z};
    m_HeroAt = at;
    for (size_t s : m_Sectors)
    {
        OBJ_tdst_GameObject* o = c.e.others.at(s);
        V p{};
        AI_EvalFunc_OBJGetPos_C(o, &p);
        const V to{p.x - step.x, p.y - step.y, p.z - step.z};
        AI_EvalFunc_OBJSetPos_C(o, &to);
    }
    Frame();
    Frame();
}

bool LevelWorld::WalkAlong(float x, float y, V along)
{
    auto speedAlong = [&] {
        const V v = HeroSpeed();
        // A dot product in the ground plane, so along must have length 1: with length 2 the test
        // would pass at half the speed. The limit of 1.45 lies just under the walk's 1.5 m/s.
        return v.x * along.x + v.y * along.y;
    };
    // The stick stays held after the return, on success and on failure; the caller lets go with
    // Stick(0, 0).
    Stick(x, y);
    for (int i = 0; i < 180 && speedAlong() < 1.45f; ++i) Frame();
    return speedAlong() >= 1.45f;
}

void LevelWorld::SectorUnderHero(size_t sector)
{
    V p{};
    AI_EvalFunc_OBJGetPos_C(c.e.others.at(m_Sectors.at(sector)), &p);
    const V hero = HeroAt();
    // The step becomes sector minus hero: with the sector at x = 5, the hero at 1 and m_HeroAt.x
    // at 0, the target is 4 and the sector lands on 1. Keeping z leaves the sectors' heights
    // alone.
    WalkTo({m_HeroAt.x + p.x - hero.x, m_HeroAt.y + p.y - hero.y, m_HeroAt.z});
}

void LevelWorld::Enter(size_t sector)
{
    // The index goes out as the manager's own sector number without a look at m_Sectors, and
    // nobody moves.
    Sector_Manager_fnv_NotifyListeners(SectorManager(), int32_t(sector), 350);
}

void LevelWorld::Leave(size_t sector)
{
    Sector_Manager_fnv_NotifyListeners(SectorManager(), int32_t(sector), 351);
}

void LevelWorld::Notify(int32_t eventId)
{
    // Zeroed first, so listeners read both float values as 0, as if sent by the longer form with
    // two zeros.
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = 352;
    m.l_Int2 = eventId;
    IO_Manager_fnv_NotifyListeners(Io(), &m);
}

void LevelWorld::Notify(int32_t eventId, float value1, float value2)
{
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = 352;
    m.l_Int2 = eventId;
    m.f_Float1 = value1;
    m.f_Float2 = value2;
    IO_Manager_fnv_NotifyListeners(Io(), &m);
}

void LevelWorld::RegisterIoKey(uint32_t markKey, int32_t ioKey)
{
    // The mark is looked up by its key, so this belongs after Load.
    IO_Manager_fnv_SetObjectKey(Io(), Mark(markKey), ioKey);
}

void LevelWorld::SaveBroadcast(size_t model)
{
    AI_EvalFunc_MSGSendId_C(Model(model), 7, 1);
}

namespace
{
// The directory hook is a lambda without captures that returns a bare pointer, so the path needs
// storage that outlives the call.
std::string g_ProfileRoot;

/// The game saved (the checkpoint backup, the AI save buffer written into a
/// file of a temporary profile), the working records gone as when the game
/// ends, then the file loaded and the buffer read back.
bool SaveAndLoadTheGame()
{
    kootest::TempDir dir;
    g_ProfileRoot = dir.Path();
    // The hooks are shared by the whole process. Failures below only clear done and do not return
    // early, so the clean-up and the restoring at the end still run.
    const PC_tdst_ShellHooks hooks = PC_gst_ShellHooks;
    PC_gst_ShellHooks = PC_tdst_ShellHooks{};
    PC_gst_ShellHooks.pfn_GetCurrentDir = [] { return g_ProfileRoot.c_str(); };
    PCHD_LoadProfileList();
    bool done = PCHD_CreateNewProfile(u"Tester") == 0u && PCHD_SetCurrentProfile(u"Tester");
    PCHD_ClearSaveStatus();
    // The order matters: the backup fills the records, the buffer is written from them, and the
    // save puts the buffer into the file.
    AI_Factory_BackupAll();
    AI_EvalFunc_SAVWriteBuffer_C();
    AI_EvalFunc_SAVSaveGame_C(-1, 112, 0);
    done = done && AI_EvalFunc_SAVGetStatus_C(0) == 1;
    // With the records and the buffer emptied, what is read back below can only come from the
    // file.
    AI_Factory_FreeAll(true);
    AI_ClearSaveBuffer();
    PCHD_LoadSaveList();
    AI_EvalFunc_SAVLoadGame_C(0);
    // The buffer is read only when all steps so far succeeded.
    done = done && AI_EvalFunc_SAVGetStatus_C(3) == 1 && AI_EvalFunc_SAVReadBuffer_C();
    PCHD_FreeSaveList();
    PCHD_DeleteProfile(u"Tester");
    PCHD_FreeProfileList();
    PC_gst_ShellHooks = hooks;
    return done;
}
}  // namespace

void LevelWorld::Reload(float away)
{
    for (size_t i = 0; i < m_Models.size(); ++i) SaveBroadcast(i);
    // Gives the models a frame to act on the broadcast before the game is saved.
    Frame();
    // A failed assertion returns from Reload only: the models are then neither made anew nor
    // started, and the calling test goes on unless it checks for the failure.
    ASSERT_TRUE(SaveAndLoadTheGame()) << "the game saved into a temporary profile and read back";
    // The list loaded again: a new load generation, the models made anew.
    ++WOR_gul_LoadGeneration;
    for (size_t i = 0; i < m_Models.size(); ++i) OBJ_Reinit(Model(i), 15);
    // Coarse steps of 0.25 s: one second away is 4 frames, run before the models get their start
    // events.
    if (away > 0.0f) Run(away, 0.25f);
    StartModels();
}

void LevelWorld::Exit(size_t model)
{
    AI_TriggerEvent(Model(model), 6);
}

OBJ_tdst_GameObject* LevelWorld::Model(size_t i) const
{
    return c.Object(m_Models.at(i));
}

uint32_t LevelWorld::Word(size_t model, uint32_t offset) const
{
    const AI_tdst_Instance* instance = AI_InstanceOfObject(Model(model));
    uint32_t w = 0;
    // The offset is in bytes and the whole word must fit: with 16 bytes of variables, 12 is the
    // last one read. Beyond that, or without an instance, the answer is 0, which looks the same as
    // a stored 0. Floats come back as their bits.
    if (instance && offset + 4 <= instance->ul_VariableSize) std::memcpy(&w, instance->puc_Variables + offset, 4);
    return w;
}

OBJ_tdst_GameObject* LevelWorld::Global() const
{
    return c.Object(enemytest::kGlobalKey);
}

OBJ_tdst_GameObject* LevelWorld::Io() const
{
    return c.Object(objectstest::kIoManagerKey);
}

OBJ_tdst_GameObject* LevelWorld::SectorManager() const
{
    return c.Object(kSectorManagerKey);
}

uint32_t LevelWorld::GameStateWord(uint32_t offset) const
{
    const AI_tdst_Instance* instance = AI_InstanceOfObject(c.e.gameState);
    uint32_t w = 0;
    if (instance && offset + 4 <= instance->ul_VariableSize) std::memcpy(&w, instance->puc_Variables + offset, 4);
    return w;
}
}  // namespace leveltest
