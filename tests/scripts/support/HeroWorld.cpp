#include "HeroWorld.h"
#include "FlowGlobal.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <set>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFtime.h"
#include "anim/ANIplayer.h"
#include "anim/EVEplay.h"
#include "collision/COLpass.h"
#include "collision/COLprobe.h"
#include "collision/COLresponse.h"
#include "collision/COLsap.h"
#include "collision/DYNstep.h"
#include "contentkit/SmallObjectsWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "gfx/PGENgenerator.h"
#include "sdk/BigTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIAssembler.h"

namespace herotest
{
namespace
{
constexpr uint32_t kInstanceKey = 0x3d00b002u, kModelKey = 0xcc000230u;
// Outside the action kit's keys (the kit key + 0x30000 + n is the code list
// of action n).
constexpr uint32_t kRoomKeys = 0x3d140000u;
constexpr uint32_t kBroadPhase = 0x80, kWantsOverlapList = 0x100000;
constexpr uint32_t kPlainKeyBase = 0x3d00e000u;

contentkit::Gao Object(uint32_t identity)
{
    return contentkit::PlacedGao(identity);
}

/// A model of plain words (more than asked when an offset lies beyond)
/// with the given initial values, initial tracks and functions, and an
/// instance of it, in the kit; answers the instance key. A function file
/// that several models list is written once.
uint32_t AddWordModel(contentkit::ContainerWriter& kit, const contentkit::AiWriter& w,
                      const HeroWorld::WordObject& o, std::set<uint32_t>& written)
{
    const uint32_t modelKey = o.modelKey;
    const uint32_t varsKey = modelKey ^ 0x00100000u, instanceKey = modelKey ^ 0x00200000u;
    contentkit::AiVariable v;
    v.name = "ai_Words";
    uint32_t count = o.wordCount;
    for (const auto& entry : o.words) count = std::max(count, entry.first / 4 + 1);
    v.elementWord = count;
    v.words.assign(count, 0);
    for (const auto& [offset, word] : o.words) v.words.at(offset / 4) = word;
    contentkit::AiVars vars;
    vars.variables.push_back(v);
    std::copy(o.initTracks, o.initTracks + 5, vars.initTracks);
    if (o.vars) vars = *o.vars;
    std::vector<contentkit::AiModelEntry> entries{{varsKey, ".ova"}};
    for (uint32_t key : o.functionKeys)
    {
        entries.push_back({key, ".ofc"});
        if (written.insert(key).second) kit.AddFile(key, w.Function(contentkit::AiFunction{}));
    }
    kit.AddFile(modelKey, w.Model(entries));
    kit.AddFile(varsKey, w.Vars(vars));
    kit.AddFile(instanceKey, w.Instance(modelKey, 0));
    return instanceKey;
}
}  // namespace

HeroWorld::HeroWorld(const contentkit::HeroModel& m) : model(m)
{
    m_FrameTime = TIM_gf_FrameTime;
    m_Time = TIM_gf_Time;
    m_TimeMark = AI_gf_TimeMark, m_TimeMarkUs = AI_gull_TimeMarkUs, m_PauseCount = AI_gi_PauseCount;
    m_PauseStart = AI_gf_PauseStartTime, m_PauseUs = AI_gull_PauseTimeUs, m_TimeScale = AI_gf_TimeScale;
    // Every world starts at the same game clock, well past the game's own
    // start-up (its menus and loading take seconds): the scripts' lockouts
    // count from stamps that start at 0, and a clock left running on from
    // earlier worlds would make a test's result depend on the ones before it.
    TIM_gf_Time = kStartClock;
    // The AI clock starts unpaused with no marks, as at the engine's start:
    // a pause an earlier test left open (a menu still showing) would
    // otherwise move this world's AI time when it closes.
    AI_gf_TimeMark = 0.0f, AI_gull_TimeMarkUs = 0, AI_gi_PauseCount = 0;
    AI_gf_PauseStartTime = -1.0f, AI_gull_PauseTimeUs = ~0ull;
    // No object counts as destroyed in a new world. The engine empties the
    // list at the end of each frame; kit frames keep it for the world's life,
    // so that a test can still ask whether its object was destroyed.
    AI_ResetDestroyedObjects();
    // The fast square roots and trigonometry come from the tables the
    // engine's start-up fills, and the shared random generator starts from
    // the seed that start-up gives it (MATH_Init): without them a test's
    // numbers would depend on whether an earlier test started the engine,
    // drew random numbers or let the sound layer seed from the clock.
    MATH_Init();
    kootest::AIPrepare();
    AI_BuildCompiledFunctions();
    AI_Factory_FreeAll(true);
    ENG_gpst_TimeRecorder = &recorder;
    LOA_InitAddressTables();
    WOR_World_Init(&world, 64, true);
    WOR_gpst_CurrentWorld = &world;
    // A world starts as the engine starts one: time scale, main actors,
    // registers, zones and input masks back to their start values.
    WOR_World_Reinit(&world, 15);
}

HeroWorld::~HeroWorld()
{
    // The world closes with its objects in it, as the game closes one: what
    // the kit loaded, what hangs from it (a skeleton's template bones) and
    // what the run made (duplicates, spawned copies) go with it.
    const int dynamic = ENG_gb_DynamicLoading;
    ENG_gb_DynamicLoading = 1;
    WOR_RemoveFromWorldTable(&world);
    WOR_World_Close(&world);
    ENG_gb_DynamicLoading = dynamic;
    WOR_gpst_CurrentWorld = nullptr;
    AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    AI_Factory_FreeAll(true);
    recorder.RemoveAll();
    ENG_gpst_TimeRecorder = nullptr;
    if (globalAIKey != kNoKey)
    {
        WOR_CloseSuperWorld();
        if (AI_tdst_Instance* global = AI_GlobalInstance()) AI_FreeInstance(global);
        WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
        WOR_gst_AllWorlds.uc_PendingChange = m_PendingChange;
    }
    m_Open.reset();
    LOA_ClearAddressTables();
    AI_ResetDestroyedObjects();
    TIM_gf_FrameTime = m_FrameTime;
    TIM_gf_Time = m_Time;
    AI_gf_TimeMark = m_TimeMark, AI_gull_TimeMarkUs = m_TimeMarkUs, AI_gi_PauseCount = m_PauseCount;
    AI_gf_PauseStartTime = m_PauseStart, AI_gull_PauseTimeUs = m_PauseUs, AI_gf_TimeScale = m_TimeScale;
}

void HeroWorld::Load()
{
    // A new load, as a world list's: compiled scripts resolve their keys again.
    ++WOR_gul_LoadGeneration;
    if (worldTable) WOR_AddToWorldTable(&world);
    if (withGlobal && std::none_of(wordObjects.begin(), wordObjects.end(),
                                   [](const WordObject& o) { return o.key == flow::kGlobalKey; }))
        wordObjects.push_back(flowtest::GlobalWordObject());
    contentkit::Gao heroGao = contentkit::HeroGao(model, kInstanceKey);
    for (const auto& [key, bytes] : contentkit::HeroActionKitFiles(model)) m_Kit.AddFile(key, bytes);
    if (!room.empty())
    {
        heroGao.identity |= OBJ_C_IdentityFlag_ZDM;
        if (!heroZones.empty()) heroGao.identity |= OBJ_C_IdentityFlag_ZDE;
        heroGao.controlFlags = kBroadPhase | kWantsOverlapList;
        heroGao.zoneSetKey = AddHeroZones();
        if (heroBody.size() == 6)
        {
            heroGao.identity |= OBJ_C_IdentityFlag_ColMap;
            heroGao.collisionSetKey = AddBox(m_NextBoxKey, heroBody.data(), 1, 0, 0, {});
        }
    }
    m_Kit.AddFile(heroKey, contentkit::WriteGao(heroGao, false));
    contentkit::Gao casterGao = Object(0);
    if (!room.empty())
    {
        casterGao.controlFlags = kBroadPhase | kWantsOverlapList;
        const float reach[6] = {-10, -10, -10, 10, 10, 10};
        std::copy(reach, reach + 6, casterGao.bv);
    }
    m_Kit.AddFile(0x330057fdu, contentkit::WriteGao(casterGao, false));
    contentkit::AiWriter w;
    std::vector<uint32_t> roomKeys;
    AddRoom(roomKeys, w);
    for (const Marker& m : markers)
    {
        contentkit::Gao gao = Object(m.zones.empty() ? 0 : OBJ_C_IdentityFlag_ZDE);
        if (!m.zones.empty()) gao.zoneSetKey = AddZones(m.zones);
        if (m.visualKey != 0xFFFFFFFFu)
        {
            gao.identity |= OBJ_C_IdentityFlag_Visu;
            gao.visual.goKey = m.visualKey;
        }
        if (m.particles)
        {
            // The display's start-up installs the generators' graphic type.
            PGEN_InstallType();
            const uint32_t generator = m_NextGeneratorKey++;
            m_Kit.AddFile(generator, contentkit::WriteParticleGenerator(*m.particles, 23));
            contentkit::ShowParticles(gao, generator);
        }
        m_Kit.AddFile(m.key, contentkit::WriteGao(gao, false));
    }
    m_Kit.AddFile(kInstanceKey, w.Instance(kModelKey, 0));
    for (const auto& [key, bytes] : contentkit::HeroModelFiles(model, kModelKey, w)) m_Kit.AddFile(key, bytes);
    std::set<uint32_t> written;
    for (const WordObject& o : wordObjects)
    {
        contentkit::Gao gao = Object(OBJ_C_IdentityFlag_AI | o.identity);
        gao.ext.aiKey = AddWordModel(m_Kit, w, o, written);
        gao.typeFlags = o.typeFlags;
        gao.ext.recordFlags = o.recordFlags;
        if (o.eventsKey)
        {
            gao.identity |= OBJ_C_IdentityFlag_Events;
            gao.ext.eventsKey = o.eventsKey;
        }
        if (o.actionKitKey)
        {
            gao.identity |= OBJ_C_IdentityFlag_Anims;
            gao.actionKitKey = o.actionKitKey;
        }
        if (!o.zones.empty())
        {
            gao.identity |= OBJ_C_IdentityFlag_ZDE;
            gao.zoneSetKey = AddZones(o.zones);
        }
        gao.matrix.t[0] = o.position.x, gao.matrix.t[1] = o.position.y, gao.matrix.t[2] = o.position.z;
        if (o.turn != 0.0f)
        {
            const float c = std::cos(o.turn * 0.017453293f), s = std::sin(o.turn * 0.017453293f);
            const float axes[12] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0};
            std::copy(axes, axes + 12, gao.matrix.axes);
            gao.matrix.type = 6;
        }
        if (o.box.size() == 6)
        {
            gao.identity |= OBJ_C_IdentityFlag_ColMap;
            gao.controlFlags = kBroadPhase;
            gao.collisionSetKey = AddBox(m_NextBoxKey, o.box.data(), o.boxMaterial, 0, o.boxMaterialFlags, o.lineEvents);
            const std::vector<float>& bv = o.volume.size() == 6 ? o.volume : o.box;
            std::copy(bv.begin(), bv.end(), gao.bv);
        }
        else if (o.volume.size() == 6)
            std::copy(o.volume.begin(), o.volume.end(), gao.bv);
        if (o.skeletonKey)
        {
            gao.identity |= OBJ_C_IdentityFlag_Anims;
            gao.animWords[2] = o.skeletonKey;
        }
        if (o.groupKey)
        {
            gao.identity |= OBJ_C_IdentityFlag_Group;
            gao.ext.groupKey = o.groupKey;
        }
        if (o.materialKey) contentkit::ShowMaterial(gao, o.materialKey);
        if (o.graphicKey)
        {
            gao.identity |= OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu;
            gao.visual.goKey = o.graphicKey;
        }
        if (!o.modifierList.empty())
        {
            gao.identity |= OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;
            gao.ext.modifierList = o.modifierList;
        }
        m_Kit.AddFile(o.key, contentkit::WriteGao(gao, false));
    }
    for (const auto& [key, bytes] : extraFiles) m_Kit.AddFile(key, bytes);
    for (size_t i = 0; i < plainObjects.size(); ++i)
        m_Kit.AddFile(kPlainKeyBase + uint32_t(i), contentkit::WriteGao(plainObjects[i], false));
    if (globalAIKey != kNoKey) m_Kit.SetGlobalAIKey(globalAIKey);
    m_Open = std::make_unique<bigtest::OpenContainer>(m_Kit.Build());
    if (globalAIKey != kNoKey)
    {
        // The engine loads the global instance before any world list; its
        // load closes the super world, which a kit world is not.
        m_PendingChange = WOR_gst_AllWorlds.uc_PendingChange;
        WOR_LoadGlobalAI(globalAIKey);
        WOR_gpst_CurrentWorld = &world;
        ASSERT_NE(AI_GlobalInstance(), nullptr) << "global instance " << std::hex << globalAIKey;
    }
    void* loaded[2] = {nullptr, nullptr};
    LOA_AddPendingRef(heroKey, &loaded[0], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_AddPendingRef(0x330057fdu, &loaded[1], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    std::vector<void*> others(wordObjects.size(), nullptr);
    for (size_t i = 0; i < wordObjects.size(); ++i)
        LOA_AddPendingRef(wordObjects[i].key, &others[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    std::vector<void*> boxes(room.size(), nullptr);
    for (size_t i = 0; i < room.size(); ++i)
        LOA_AddPendingRef(roomKeys[i], &boxes[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    std::vector<void*> marks(markers.size(), nullptr);
    for (size_t i = 0; i < markers.size(); ++i)
        LOA_AddPendingRef(markers[i].key, &marks[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    std::vector<void*> plainLoaded(plainObjects.size(), nullptr);
    for (size_t i = 0; i < plainObjects.size(); ++i)
        LOA_AddPendingRef(kPlainKeyBase + uint32_t(i), &plainLoaded[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    for (void* p : plainLoaded) plain.push_back(static_cast<OBJ_tdst_GameObject*>(p));
    for (size_t i = 0; i < room.size(); ++i) room[i].object = static_cast<OBJ_tdst_GameObject*>(boxes[i]);
    for (size_t i = 0; i < markers.size(); ++i) markers[i].object = static_cast<OBJ_tdst_GameObject*>(marks[i]);
    hero = static_cast<OBJ_tdst_GameObject*>(loaded[0]);
    caster = static_cast<OBJ_tdst_GameObject*>(loaded[1]);
    for (size_t i = 0; i < wordObjects.size(); ++i)
        wordObjects[i].object = static_cast<OBJ_tdst_GameObject*>(others[i]);
    ASSERT_TRUE(hero && caster);
    // AI objects come with the instance the object reader loaded; the
    // world's resolution below prepares it.
    instance = hero->pst_Extended->pst_AI;
    ASSERT_NE(instance, nullptr);
    std::vector<OBJ_tdst_GameObject*> all{hero, caster};
    for (const WordObject& o : wordObjects)
    {
        ASSERT_NE(o.object, nullptr);
        ASSERT_NE(o.object->pst_Extended->pst_AI, nullptr);
        all.push_back(o.object);
    }
    for (const RoomBox& b : room)
    {
        ASSERT_NE(b.object, nullptr);
        if (b.modelKey)
        {
            ASSERT_NE(b.object->pst_Extended->pst_AI, nullptr);
        }
        all.push_back(b.object);
    }
    for (const Marker& m : markers)
    {
        ASSERT_NE(m.object, nullptr);
        all.push_back(m.object);
    }
    all.insert(all.end(), plain.begin(), plain.end());
    for (OBJ_tdst_GameObject* o : all)
    {
        if (!o) continue;
        OBJ_PrepareCollision(o);
        o->pst_World = &world;
        OBJ_PostLoadFixUp(&world, o, true);
    }
    OBJ_World_ResolveLoadedObjects(&world);
    // Plain objects start as the world's reinit leaves them: their modifiers
    // reset against their groups (a rope finds its node objects).
    for (OBJ_tdst_GameObject* o : plain)
        if (o) OBJ_Reinit(o, 0);
    OBJ_World_MarkLive(&world);
    COL_SAP_AddActiveObjects(world.pst_BroadPhase, &world.st_ActiveObjects);
    COL_SAP_SortAxes(world.pst_BroadPhase, 0);
    // As the engine's load: every animated object's skeleton and players
    // before the start events.
    for (OBJ_tdst_GameObject* o : all)
        if (o) ANI_AttachAnimation(o, &world);
    AI_TriggerEvent(hero, 5);
    // After the start-up events the objects join the time recorder.
    for (OBJ_tdst_GameObject* o : all) recorder.AddObject(o);
    SettleGlobal();
}

void HeroWorld::SettleGlobal()
{
    // The Global has been running before the test's first frame, as a
    // game's has by the time the player acts: its set-up, then one main
    // frame with nothing pressed, which ends the set-up's input flush.
    OBJ_tdst_GameObject* global = Other(flow::kGlobalKey);
    AI_tdst_Instance* instance = AI_InstanceOfObject(global);
    if (!flow::GlobalOf(global)) return;
    for (int pass = 0; pass < 2; ++pass)
    {
        AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = global;
        AI_gpst_CurrentInstance = AI_gpst_FuncInstance = instance;
        AI_RunInstance(instance);
    }
    AI_ResetRegisters();
    // Its set-up's order (1) puts it before every other object of the
    // frame, as the engine's sort of the AI table does; the others keep the
    // order they were loaded in.
    ARR_tdst_PtrValueTable& ai = world.st_EngineTables.st_AI;
    for (ARR_tdst_PtrValueEntry* e = ai.p_Base; ai.p_Base && e < ai.p_End; ++e)
        if (e->p == global)
        {
            std::rotate(ai.p_Base, e, e + 1);
            break;
        }
}

void HeroWorld::Frame(float seconds)
{
    TIM_gf_FrameTime = seconds;
    TIM_gf_Time += seconds;
    pad.Update();
    AI_RunWorld(&world);
}

/// The body zone: a sphere of radius 0.5, zone 0 of the hero's set, its own.
uint32_t HeroWorld::AddHeroZones()
{
    const uint32_t descriptorKey = kRoomKeys - 2, setKey = kRoomKeys - 1;
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    d.indexTable[0] = 0;
    const contentkit::ZoneEntry body{0x01 | 0x04, 2, 0, 0, "body", {0, 0, 0, 0.5f}};
    d.zones = {body};
    // The hero's own zone: its setup places it.
    contentkit::ZoneSetFile z;
    z.descriptorKey = descriptorKey;
    z.zoneCount = 1, z.ownCount = 1, z.indices = {0};
    z.ownZones = {body};
    z.ownMask = 0x1;
    for (const DetectionZone& extra : heroZones)
    {
        const uint8_t i = uint8_t(d.zones.size());
        d.indexTable.at(extra.number) = i;
        d.zones.push_back(extra.entry);
        z.indices.push_back(i);
        z.ownZones.push_back(extra.entry);
        z.ownMask = uint16_t(z.ownMask | 1u << i);
        z.zoneCount = z.ownCount = uint8_t(d.zones.size());
    }
    m_Kit.AddFile(descriptorKey, contentkit::WriteZoneDescriptorFile(d, {}));
    m_Kit.AddFile(setKey, contentkit::WriteZoneSetFile(z, {}));
    return setKey;
}

uint32_t HeroWorld::AddZones(const std::vector<DetectionZone>& zones)
{
    const uint32_t descriptorKey = m_NextZoneKey++, setKey = m_NextZoneKey++;
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    contentkit::ZoneSetFile z;
    z.descriptorKey = descriptorKey;
    for (size_t i = 0; i < zones.size(); ++i)
    {
        d.indexTable.at(zones[i].number) = uint8_t(i);
        d.zones.push_back(zones[i].entry);
        z.indices.push_back(uint8_t(i));
        z.ownZones.push_back(zones[i].entry);
        z.ownMask = uint16_t(z.ownMask | 1u << i);
    }
    z.zoneCount = z.ownCount = uint8_t(zones.size());
    m_Kit.AddFile(descriptorKey, contentkit::WriteZoneDescriptorFile(d, {}));
    m_Kit.AddFile(setKey, contentkit::WriteZoneSetFile(z, {}));
    return setKey;
}

/// Each room box: its material, a collision set of the box, the object (an
/// AI object of a word model when the box names one).
void HeroWorld::AddRoom(std::vector<uint32_t>& keys, const contentkit::AiWriter& writer)
{
    uint32_t next = kRoomKeys;
    std::set<uint32_t> models, written;
    for (const RoomBox& b : room)
    {
        const uint32_t set = AddBox(next, b.box, b.materialId, b.materialType, b.materialFlags, b.lineEvents);
        const uint32_t object = next++;
        contentkit::Gao gao = Object(OBJ_C_IdentityFlag_ColMap);
        gao.matrix.t[0] = b.at.x, gao.matrix.t[1] = b.at.y, gao.matrix.t[2] = b.at.z;
        gao.controlFlags = kBroadPhase;
        std::copy(b.box, b.box + 6, gao.bv);
        gao.collisionSetKey = set;
        gao.ext.initialMask = b.designFlags;
        if (b.fatherKey != 0xFFFFFFFFu)
        {
            gao.identity |= OBJ_C_IdentityFlag_Hierarchy;
            gao.fatherKey = b.fatherKey;
            gao.localMatrix.t[0] = b.at.x - b.fatherAt.x;
            gao.localMatrix.t[1] = b.at.y - b.fatherAt.y;
            gao.localMatrix.t[2] = b.at.z - b.fatherAt.z;
        }
        if (b.modelKey)
        {
            gao.identity |= OBJ_C_IdentityFlag_AI;
            // One instance per object: the first made with the model, the others of their own.
            if (!models.insert(b.modelKey).second)
            {
                gao.ext.aiKey = next++;
                m_Kit.AddFile(gao.ext.aiKey, writer.Instance(b.modelKey, 0));
            }
            else
            {
                WordObject model{};
                model.modelKey = b.modelKey;
                model.vars = b.vars;
                model.functionKeys = b.functionKeys;
                gao.ext.aiKey = AddWordModel(m_Kit, writer, model, written);
            }
        }
        m_Kit.AddFile(object, contentkit::WriteGao(gao, false));
        keys.push_back(object);
    }
}

uint32_t HeroWorld::AddBox(uint32_t& next, const float box[6], uint32_t materialId, uint8_t materialType,
                           uint32_t materialFlags, const std::vector<contentkit::LineEventElement>& lineEvents)
{
    const uint32_t material = next++, cob = next++, set = next++;
    m_Kit.AddFile(material,
                  contentkit::WriteGameMaterialFile({{materialId, materialFlags, 0, 0, 0, materialType, 0}}, {}));
    contentkit::CobFile c;
    c.materialKey = material;
    c.kind = 1;
    c.volumeValue = materialId;
    c.shape.assign(box, box + 6);
    c.lineEvents = lineEvents;
    m_Kit.AddFile(cob, contentkit::WriteCobFile(c, {}));
    m_Kit.AddFile(set, contentkit::WriteCobSetFile({cob}, 0xFF, {}));
    return set;
}

uint32_t HeroWorld::RoomKey(size_t i)
{
    return kRoomKeys + 4 * uint32_t(i) + 3;
}

uint32_t HeroWorld::PlainKey(size_t i)
{
    return kPlainKeyBase + uint32_t(i);
}

void HeroWorld::Collide()
{
    // The engine's steps in its order, the collision responses only when
    // asked. Event 2 comes from the engine's own step, which acts only while
    // the engine runs.
    OBJ_World_ComputeHierarchy(&world);
    COL_World_PrepareObjects(&world);
    COL_ComputeWorldCollisions(&world);
    COL_ComputeElementCollisions(&world);
    if (collisionResponses) COL_ProcessReports(&world, 0);
    OBJ_World_ComputeHierarchy(&world);
    const int wasRunning = ENG_gb_Running;
    ENG_gb_Running = 1;
    ENG_CollisionEvent(&world);
    ENG_gb_Running = wasRunning;
}

void HeroWorld::Animate()
{
    EVE_PlayWorldTracks(&world);
    OBJ_World_AnimationStep(&world);
}

void HeroWorld::WithSkeleton()
{
    model.skeleton = true;
    // Blend bits 5: a tenth of a second; flag 0x80: from the held pose.
    for (contentkit::HeroAction& a : model.actions) a.transitions.push_back({1, -1, 0x80, 5});
    for (const auto& file : contentkit::HeroSkeletonFiles()) extraFiles.push_back(file);
}

OBJ_tdst_GameObject* HeroWorld::Bone(int32_t entry) const
{
    return hero ? AI_EvalFunc_ANIGetBoneObject_C(hero, entry) : nullptr;
}

OBJ_tdst_GameObject* HeroWorld::Other(uint32_t key) const
{
    for (const WordObject& o : wordObjects)
        if (o.key == key) return o.object;
    return nullptr;
}
}  // namespace herotest
