/*
 * Puts a soldier and a spawner into a hero world and drives the soldier from there. The
 * constructor only queues content files and plain objects, so it has to run before the world's
 * Load. Start runs after Load, because it picks up both loaded objects by the indexes kept at
 * construction. It then sets them up, arms the soldier and hands him the spawner in a message.
 * Only after that do the remaining calls have a soldier to act on.
 */
#include "HeroWorldSoldier.h"

#include "EnemyWorld.h"

#include <string>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/enemies/soldier/VeshManVars.h"

namespace enemytest
{
namespace
{
/// Keys of their own, apart from the enemy world's and the camera kit's.
constexpr uint32_t kFirstKey = 0x3d300000u, kKitKey = 0x3e800000u;
/// The content event that arms and engages the soldier.
constexpr int32_t kSetEvent = 12;
// Shares the 0x3d30 prefix with the counted keys but lies far above them: two objects of eight
// keys each end at 0x3d30000f.
constexpr uint32_t kSetProcedure = 0x3d30f101u;

/// An object of the model at the position: instance and variables over the
/// model's, the actor zone, a 1.8 m box; with a kit it is animated.
size_t AddObject(herotest::HeroWorld& w, uint32_t& next, const contentkit::EnemyModel& content, uint32_t modelKey,
                 uint32_t kitKey, MATH_tdst_Vector at, SoldierBody body = {})
{
    // Each call takes eight keys from next, so the first object gets 0x3d300000 to 0x3d300007 and
    // the second starts at 0x3d300008. Sharing one counter is what keeps their files apart.
    contentkit::AiWriter ai;
    const uint32_t modelVars = next++, instanceKey = next++, varsKey = next++;
    for (auto& f : contentkit::EnemyModelFiles(content, modelKey, modelVars, ai)) w.extraFiles.push_back(f);
    contentkit::AiVars own = contentkit::EnemyVariables(content);
    // The instance's variables keep the model's values but carry no initial tracks or events of
    // their own; those stay in the model's files written above.
    for (uint32_t& t : own.initTracks) t = 0;
    own.events = false;
    own.eventProcs.clear();
    w.extraFiles.push_back({varsKey, ai.Vars(own)});
    w.extraFiles.push_back({instanceKey, ai.Instance(modelKey, varsKey)});
    const uint32_t descriptor = next++, zoneSet = next++, material = next++, cob = next++, set = next++;
    for (auto& f : contentkit::ActorZoneFiles(descriptor, zoneSet, body.zone, 0)) w.extraFiles.push_back(f);
    const float box[6] = {-0.3f, -0.3f, 0.0f, 0.3f, 0.3f, 1.8f};
    for (auto& f : contentkit::BoxCollisionFiles(material, cob, set, box, body.material, body.materialFlags))
        w.extraFiles.push_back(f);
    w.plainObjects.push_back(contentkit::ActorGao(instanceKey, kitKey, zoneSet, set, {at.x, at.y, at.z}, 0, body.zone));
    // An index, since the object itself exists only after Load, which fills plain in the order of
    // plainObjects.
    return w.plainObjects.size() - 1;
}
}  // namespace

HeroWorldSoldier::HeroWorldSoldier(
    herotest::HeroWorld& world, MATH_tdst_Vector at,
    const std::function<void(contentkit::EnemyModel&, std::vector<contentkit::EnemyAction>&)>& content,
    SoldierBody body)
    : m_World(world)
{
    uint32_t next = kFirstKey;
    const uint32_t kit = kKitKey;
    contentkit::EnemyModel soldier = contentkit::SoldierModel();
    soldier.OnEvent(kSetEvent, kSetProcedure,
                    {contentkit::Assign(enemy::soldier::b_Engaged, 1), contentkit::Assign(enemy::soldier::b_WeaponsOut, 1)});
    std::vector<contentkit::EnemyAction> actions = SoldierActions();
    // Runs after the defaults and before any file is written, so a caller's changes to the model
    // or actions reach the kit.
    if (content) content(soldier, actions);
    for (auto& f : contentkit::EnemyActionKitFiles(kit, actions)) world.extraFiles.push_back(f);
    m_SoldierIndex = AddObject(world, next, soldier, contentkit::kVeshManModelKey, kit, at, body);
    // No action kit, and 20 m below the ground the soldier moves on.
    m_SpawnerIndex = AddObject(world, next, contentkit::SpawnerModel(), kSpawnerModelKey, 0xFFFFFFFFu, {0, 0, -20});
    // Free ground of 40 m by 40 m around the origin, which its moves snap to.
    AddGridFiles(world, std::vector<std::string>(40, std::string(40, '.')), -20.0f, -20.0f);
    LoadGridWith(world);
}

void HeroWorldSoldier::Start(const std::function<void()>& frame)
{
    m_Soldier = m_World.plain.at(m_SoldierIndex);
    m_Spawner = m_World.plain.at(m_SpawnerIndex);
    AddLoadedGrid(m_World);
    // Both objects finish event 5, the object setup, before either gets event 4.
    for (int event : {5, 4})
        for (OBJ_tdst_GameObject* o : {m_Soldier, m_Spawner}) AI_TriggerEvent(o, event);
    frame();
    AI_TriggerEvent(m_Soldier, contentkit::kSoldierRegistrationEvent);
    AI_TriggerEvent(m_Soldier, kSetEvent);
    AI_tdst_Message link{};
    link.l_Id = 2;
    link.l_Int1 = 236;
    link.ul_Object2 = AI_ObjectToValue(m_Spawner);
    AI_EvalFunc_MSGSend_C(m_Soldier, &link);
    frame();
}

void HeroWorldSoldier::EndCinematic()
{
    AI_EvalFunc_MSGSendId_C(m_Soldier, 7, 3);
}

int32_t HeroWorldSoldier::Plays(int32_t id)
{
    int32_t entry = -1, out = 0, status = 0;
    // The behaviour change takes the registered entry, not the id, so the id is looked up first.
    // The status returned is read after the change.
    VeshMan_fni_GetRegisteredAction(m_Soldier, &entry, id);
    VeshMan_fni_ChangeBehavior(m_Soldier, &out, entry);
    Fight_Manager_fni_GetActorCombatStatus(nullptr, &status, m_Soldier);
    return status;
}
}  // namespace enemytest
