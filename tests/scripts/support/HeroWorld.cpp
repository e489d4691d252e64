#include "HeroWorld.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "anim/ANIplayer.h"
#include "collision/COLsap.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "scripts/hero/HeroPending.h"
#include "sdk/BigTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "pc/TIMframe.h"
#include "support/AIAssembler.h"

namespace herotest
{
namespace
{
constexpr uint32_t kInstanceKey = 0x3d00b002u, kModelKey = 0x3d00b003u;
constexpr uint32_t kRoomKeys = 0x3d0d0000u;
constexpr uint32_t kBroadPhase = 0x80, kWantsOverlapList = 0x100000;

contentkit::Gao Object(uint32_t identity)
{
    contentkit::Gao g;
    g.identity = 0x1000 | 0x2000 | identity;
    g.matrix.type = 2;
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    std::copy(box, box + 6, g.bv);
    return g;
}

/// A model of 64 plain words (more when an offset lies beyond) with the given initial values, and an instance
/// of it, in the kit; answers the instance key.
uint32_t AddWordModel(contentkit::ContainerWriter& kit, const contentkit::AiWriter& w, uint32_t modelKey,
                      const std::map<uint32_t, uint32_t>& words)
{
    const uint32_t varsKey = modelKey ^ 0x00100000u, instanceKey = modelKey ^ 0x00200000u;
    contentkit::AiVariable v;
    v.name = "ai_Words";
    uint32_t count = 64;
    for (const auto& entry : words) count = std::max(count, entry.first / 4 + 1);
    v.elementWord = count;
    v.words.assign(count, 0);
    for (const auto& [offset, word] : words) v.words.at(offset / 4) = word;
    contentkit::AiVars vars;
    vars.variables.push_back(v);
    kit.AddFile(modelKey, w.Model({{varsKey, ".ova"}}));
    kit.AddFile(varsKey, w.Vars(vars));
    kit.AddFile(instanceKey, w.Instance(modelKey, 0));
    return instanceKey;
}
}  // namespace

HeroWorld::HeroWorld(const contentkit::HeroModel& m) : model(m)
{
    kootest::AIPrepare();
    AI_BuildCompiledFunctions();
    hero::pending::Clear();
    AI_Factory_FreeAll(true);
    ENG_gpst_TimeRecorder = &recorder;
    LOA_InitAddressTables();
    WOR_World_Init(&world, 64, true);
    WOR_gpst_CurrentWorld = &world;
}

HeroWorld::~HeroWorld()
{
    std::vector<OBJ_tdst_GameObject*> all{hero, caster};
    for (const WordObject& o : wordObjects) all.push_back(o.object);
    for (const RoomBox& b : room) all.push_back(b.object);
    for (OBJ_tdst_GameObject* o : all)
    {
        if (!o) continue;
        WOR_World_DeactivateObject(o, &world);
        WOR_World_RemoveObject(&world, o);
        OBJ_GameObject_Remove(o, false);
    }
    WOR_World_Close(&world);
    WOR_gpst_CurrentWorld = nullptr;
    AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    AI_Factory_FreeAll(true);
    recorder.RemoveAll();
    ENG_gpst_TimeRecorder = nullptr;
    m_Open.reset();
    LOA_ClearAddressTables();
}

void HeroWorld::Load()
{
    // A new load, as a world list's: compiled scripts resolve their keys again.
    ++WOR_gul_LoadGeneration;
    contentkit::Gao heroGao = Object(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_Dyna);
    heroGao.ext.aiKey = kInstanceKey;
    heroGao.ext.recordFlags = 0x0500;  // its actions and positions are recorded
    if (!model.actions.empty())
    {
        heroGao.identity |= OBJ_C_IdentityFlag_Anims;
        heroGao.actionKitKey = model.kitKey;
        for (const auto& [key, bytes] : contentkit::HeroActionKitFiles(model)) m_Kit.AddFile(key, bytes);
    }
    m_Kit.AddFile(0xcc000431u, contentkit::WriteGao(heroGao, false));
    contentkit::Gao casterGao = Object(0);
    if (!room.empty())
    {
        casterGao.controlFlags = kBroadPhase | kWantsOverlapList;
        const float reach[6] = {-10, -10, -10, 10, 10, 10};
        std::copy(reach, reach + 6, casterGao.bv);
    }
    m_Kit.AddFile(0x330057fdu, contentkit::WriteGao(casterGao, false));
    std::vector<uint32_t> roomKeys;
    AddRoom(roomKeys);
    contentkit::AiWriter w;
    m_Kit.AddFile(kInstanceKey, w.Instance(kModelKey, 0));
    for (const auto& [key, bytes] : contentkit::HeroModelFiles(model, kModelKey, w)) m_Kit.AddFile(key, bytes);
    for (const WordObject& o : wordObjects)
    {
        contentkit::Gao gao = Object(OBJ_C_IdentityFlag_AI);
        gao.ext.aiKey = AddWordModel(m_Kit, w, o.modelKey, o.words);
        m_Kit.AddFile(o.key, contentkit::WriteGao(gao, false));
    }
    m_Open = std::make_unique<bigtest::OpenContainer>(m_Kit.Build());
    void* loaded[2] = {nullptr, nullptr};
    LOA_AddPendingRef(0xcc000431u, &loaded[0], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_AddPendingRef(0x330057fdu, &loaded[1], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    std::vector<void*> others(wordObjects.size(), nullptr);
    for (size_t i = 0; i < wordObjects.size(); ++i)
        LOA_AddPendingRef(wordObjects[i].key, &others[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    std::vector<void*> boxes(room.size(), nullptr);
    for (size_t i = 0; i < room.size(); ++i)
        LOA_AddPendingRef(roomKeys[i], &boxes[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    for (size_t i = 0; i < room.size(); ++i) room[i].object = static_cast<OBJ_tdst_GameObject*>(boxes[i]);
    hero = static_cast<OBJ_tdst_GameObject*>(loaded[0]);
    caster = static_cast<OBJ_tdst_GameObject*>(loaded[1]);
    for (size_t i = 0; i < wordObjects.size(); ++i)
        wordObjects[i].object = static_cast<OBJ_tdst_GameObject*>(others[i]);
    ASSERT_TRUE(hero && caster);
    instance = AI_LoadInstance(hero->st_Keys.ul_AI);
    ASSERT_NE(instance, nullptr);
    hero->pst_Extended->pst_AI = instance;
    std::vector<OBJ_tdst_GameObject*> all{hero, caster};
    for (const WordObject& o : wordObjects)
    {
        ASSERT_NE(o.object, nullptr);
        o.object->pst_Extended->pst_AI = AI_LoadInstance(o.object->st_Keys.ul_AI);
        ASSERT_NE(o.object->pst_Extended->pst_AI, nullptr);
        all.push_back(o.object);
    }
    for (const RoomBox& b : room)
    {
        ASSERT_NE(b.object, nullptr);
        all.push_back(b.object);
    }
    for (OBJ_tdst_GameObject* o : all)
    {
        if (!o) continue;
        OBJ_PrepareCollision(o);
        o->pst_World = &world;
        OBJ_PostLoadFixUp(&world, o, true);
    }
    OBJ_World_MarkLive(&world);
    if (!room.empty())
    {
        COL_SAP_AddActiveObjects(world.pst_BroadPhase, &world.st_ActiveObjects);
        COL_SAP_SortAxes(world.pst_BroadPhase, 0);
    }
    ANI_AttachAnimation(hero, &world);
    AI_TriggerEvent(hero, 5);
    // After the start-up events the objects join the time recorder.
    for (OBJ_tdst_GameObject* o : all) recorder.AddObject(o);
}

void HeroWorld::Frame(float seconds)
{
    TIM_gf_FrameTime = seconds;
    TIM_gf_Time += seconds;
    pad.Update();
    AI_RunWorld(&world);
}

/// Each room box: its material, a collision set of the box, the object.
void HeroWorld::AddRoom(std::vector<uint32_t>& keys)
{
    uint32_t next = kRoomKeys;
    for (const RoomBox& b : room)
    {
        const uint32_t material = next++, cob = next++, set = next++, object = next++;
        m_Kit.AddFile(material, contentkit::WriteGameMaterialFile(
                                    {{b.materialId, b.materialFlags, 0, 0, 0, b.materialType, 0}}, {}));
        contentkit::CobFile box;
        box.materialKey = material;
        box.kind = 1;
        box.volumeValue = b.materialId;
        box.shape.assign(b.box, b.box + 6);
        m_Kit.AddFile(cob, contentkit::WriteCobFile(box, {}));
        m_Kit.AddFile(set, contentkit::WriteCobSetFile({cob}, 0xFF, {}));
        contentkit::Gao gao = Object(OBJ_C_IdentityFlag_ColMap);
        gao.matrix.t[0] = b.at.x, gao.matrix.t[1] = b.at.y, gao.matrix.t[2] = b.at.z;
        gao.controlFlags = kBroadPhase;
        std::copy(b.box, b.box + 6, gao.bv);
        gao.collisionSetKey = set;
        m_Kit.AddFile(object, contentkit::WriteGao(gao, false));
        keys.push_back(object);
    }
}

OBJ_tdst_GameObject* HeroWorld::Other(uint32_t key) const
{
    for (const WordObject& o : wordObjects)
        if (o.key == key) return o.object;
    return nullptr;
}
}  // namespace herotest
