#include "EncounterWorld.h"

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/OBJects/OBJgameobject.h"

namespace encountertest
{
namespace
{
constexpr uint32_t kManagerModelKey = 0x3d1c0010u;
}  // namespace

size_t EncounterWorld::AddSector(const contentkit::EnemyModel& content, V at)
{
    m_Sectors.push_back(e.AddOther(content, kSectorModelKey, at));
    return m_Sectors.size() - 1;
}

void EncounterWorld::Load()
{
    herotest::HeroWorld::WordObject m{kSectorManagerKey, kManagerModelKey, {}};
    m.vars = contentkit::EnemyVariables(sectorManager);
    m.functionKeys = sectorManager.functionKeys;
    m.identity = OBJ_C_IdentityFlag_Msg;
    e.world.wordObjects.push_back(m);
    e.Load();
    manager = e.world.Other(kSectorManagerKey);
    std::vector<OBJ_tdst_GameObject*> started{manager};
    for (size_t i = 0; i < m_Sectors.size(); ++i) started.push_back(Sector(i));
    for (int event : {5, 4})
        for (OBJ_tdst_GameObject* o : started) AI_TriggerEvent(o, event);
    e.Start();
}

void EncounterWorld::PutHero(V at)
{
    AI_EvalFunc_OBJSetPos_C(Hero(), &at);
}

std::vector<AI_tdst_Message> EncounterWorld::Take(OBJ_tdst_GameObject* object)
{
    std::vector<AI_tdst_Message> out;
    while (object && AI_EvalFunc_MSGCount_C(object) > 0) out.insert(out.begin(), *AI_EvalFunc_MSGTakeLast_C(object));
    return out;
}

encounters::sectors::Vars EncounterWorld::S(size_t i) const
{
    return encounters::sectors::Vars(AI_InstanceOfObject(Sector(i)));
}

encounters::sectormanager::Vars EncounterWorld::M() const
{
    return encounters::sectormanager::Vars(AI_InstanceOfObject(manager));
}

std::vector<OBJ_tdst_GameObject*> EncounterWorld::Listed() const
{
    std::vector<OBJ_tdst_GameObject*> out;
    const auto v = M();
    for (int32_t i = 0; i < v.Get(encounters::sectormanager::i_SectorCount); ++i)
        out.push_back(AI2C_RefToObject(v.Get(encounters::sectormanager::ao_Sectors, i)));
    return out;
}
}  // namespace encountertest
