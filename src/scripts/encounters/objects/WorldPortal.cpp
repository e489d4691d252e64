// The world portal (model IO_WorldPortal): closed it has no portal; opened
// (110 or 2/206) it adds a world-change portal on its own object, naming
// the world list, the destination world and the objects told of a crossing
// (its eight, then the Global script object), and stops receiving
// messages. The opened state lives in the owner key's factory record, so a
// game loaded with the portal open adds it again at initialisation.

#include "scripts/encounters/objects/SmallObjectsProcs.h"

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFworld.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/objects/SmallObjectsVars.h"
#include "scripts/enemies/EnemyCommon.h"

using namespace objects::portal;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kModel = "IO_WorldPortal";
constexpr uint32_t kMessageTrackKey = 0x2b014dc3u, kGlobalKey = 0x4e000254u;
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'(', kGlobalKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

Vars Current()
{
    if (AI_gpst_CurrentInstance) g_Check.Check(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

/// The portal of a procedure, made the current object.
struct Portal : objects::ObjectTarget<Vars>
{
    Portal(OBJ_tdst_GameObject* portal, const char* procedure)
        : ObjectTarget(portal, g_Keys.Function(0), g_Check, procedure, "not a world portal")
    {
    }
};

void Open(OBJ_tdst_GameObject* self, const Vars& v)
{
    OBJ_tdst_GameObject* told[kNotified + 1] = {};
    for (int32_t i = 0; i < kNotified; ++i)
        if (const uint32_t ref = v.Get(mao_Notified, i)) told[i] = AI2C_RefToObject(ref);
    told[kNotified] = g_Keys.Object(1);
    AI_EvalFunc_WORAddPortal_C(self, uint32_t(v.Get(mk_DestWorld)), uint32_t(v.Get(mk_WorldList)), told,
                               kNotified + 1, uint32_t(v.Get(mi_LoaderFlag)));
    AI_EvalFunc_AITrackClear_C(0);
    AI_EvalFunc_OBJSetIdentityFlags_C(self, 0, int32_t(OBJ_C_IdentityFlag_Msg));
}

void Save(const Vars& v)
{
    const int32_t key = v.Get(mk_owner);
    if (key == -1) return;
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(v.Get(mb_Opened) ? 1 : 0);
}

void Restore(Vars& v)
{
    const int32_t key = v.Get(mk_owner);
    if (key != -1 && AI_EvalFunc_FACTLoadKey_C(key) && AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger) &&
        (AI_EvalFunc_FACTGetInteger_C() & 1))
        v.Set(mb_Opened, 1);
}
}  // namespace

void IO_WorldPortal_fnv_RestoreState(OBJ_tdst_GameObject* portal)
{
    Portal p(portal, "IO_WorldPortal_fnv_RestoreState");
    if (p) Restore(p.V());
}

void IO_WorldPortal_fnv_Open(OBJ_tdst_GameObject* portal)
{
    Portal p(portal, "IO_WorldPortal_fnv_Open");
    if (p) Open(p.Obj(), p.V());
}

void IO_WorldPortal_fnv_SaveState(OBJ_tdst_GameObject* portal)
{
    Portal p(portal, "IO_WorldPortal_fnv_SaveState");
    if (p) Save(p.V());
}

int IO_WorldPortal_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    Restore(v);
    v.Set(mb_OpenedAtInit, v.Get(mb_Opened));
    if (v.Get(mb_Opened))
        Open(self, v);
    else
        AI_EvalFunc_WORRemovePortal_C(self);
    return AI_Cl_CompiledDone;
}

int IO_WorldPortal_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "The owner key is not set for this object", self);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == 110 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kActivate))
        {
            v.Set(mb_Opened, 1);
            Open(self, v);
            break;  // opened for good: the object takes no more messages
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            Save(v);
    }
    return AI_Cl_CompiledDone;
}

int IO_WorldPortal_SaveTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    Save(v);
    if (!v.Get(mb_OpenedAtInit)) AI_EvalFunc_WORRemovePortal_C(self);
    return AI_Cl_CompiledDone;
}
