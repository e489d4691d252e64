// The damage zone's model: start with its restored on state, the switch
// messages (standard or custom), the active track that has the
// Actor_Manager hit the touching actors once a period, and the hit message.

#include "scripts/encounters/objects/DamageZoneProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFrecorder.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/objects/DamageZoneVars.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/objects/IOtrace.h"

using namespace objects::damagezone;
namespace mech = encounters::mechanisms;

namespace
{
// Two tracks share the variable block. The message track in slot 0 flips mb_Active through
// SwitchOn and SwitchOff, which also start or clear the active track in slot 2, so the flag and
// the slot change together. The active track decides when a hit is due and leaves the search for
// touching actors to the Actor_Manager. IO_DamageZone_Start restores the flag before it tests it,
// since only a zone that is on gets its slot 2 track there.
constexpr const char* kModel = "IO_DamageZone";
constexpr uint32_t kMessageTrackKey = 0x32002496u, kActiveTrackKey = 0x32002497u, kActorManagerKey = 0x080003b6u;
constexpr int32_t kStoredActive = 16, kHeroContactMask = 64;
// The order gives the indices used below: Function(0) the message track, Function(1) the active
// track, Object(2) the Actor_Manager.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kActiveTrackKey},
                          enemy::KeyRef{'(', kActorManagerKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

struct Zone : objects::ObjectTarget<Vars>
{
    explicit Zone(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(0), g_Check, kModel, "not a damage zone")
    {
    }
};

/// A message matches a custom code: its id the low 16 bits and, for codes
/// of 0x10000 and more, its value 3 the high 16 bits.
bool Matches(const AI_tdst_Message& m, int32_t code)
{
    // A code of 0x300ce takes id 206 (0xce) with l_Int1 equal to 3; a code of 0xce takes id 206
    // whatever l_Int1 holds.
    if (m.l_Id != (code & 0xffff)) return false;
    return uint32_t(code) < 0x10000u || m.l_Int1 == int32_t(uint32_t(code) >> 16);
}

void SwitchOn(OBJ_tdst_GameObject* self, Vars& v)
{
    if (v.Get(mb_Active)) return;
    objects::IO_TraceWord(self, kModel, "mb_Active", 0, 1);
    v.Set(mb_Active, 1);
    AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(1));
}

void SwitchOff(OBJ_tdst_GameObject* self, Vars& v)
{
    if (!v.Get(mb_Active)) return;
    objects::IO_TraceWord(self, kModel, "mb_Active", 1, 0);
    v.Set(mb_Active, 0);
    AI_EvalFunc_AITrackClear_C(2);
}

/// The cell index along an axis: truncated toward 0 and kept in the grid
/// (a grid of no cells gives cell 0).
int32_t Cell(float local, int32_t cells)
{
    const float t = std::trunc(local);
    // The limit of a million comes before the conversion because a float outside the int range has
    // no defined int value; NaN and infinity give cell 0. With 5 cells, 2.7 gives 2, -3.2 gives 0
    // and 7.8 gives 4.
    const int32_t c = std::isfinite(t) ? int32_t(std::clamp(t, -1.0e6f, 1.0e6f)) : 0;
    return std::clamp(c, 0, std::max(cells - 1, 0));
}

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// The centre of the kind-2 grid cell under the actor, at the height of the
/// zone's box top.
MATH_tdst_Vector CellCentre(OBJ_tdst_GameObject* zone, const Vars& v, OBJ_tdst_GameObject* actor)
{
    const MATH_tdst_Matrix* m = zone->pst_Matrices;
    const MATH_tdst_Vector at = enemy::PosOf(zone), d = mech::Sub(enemy::PosOf(actor), at);
    // The offset is projected on the zone's own axes, so the grid starts at its origin and turns
    // with it. The half leads to the middle of the cell: 2.7 along x gives cell 2 and 2.5.
    const float cx = float(Cell(Dot(d, m->I), v.Get(mi_GridX))) + 0.5f;
    const float cy = float(Cell(Dot(d, m->J), v.Get(mi_GridY))) + 0.5f;
    const float cz = AI_EvalFunc_COLGetBVMax_C(zone).z;
    return {at.x + m->I.x * cx + m->J.x * cy + m->K.x * cz, at.y + m->I.y * cx + m->J.y * cy + m->K.y * cz,
            at.z + m->I.z * cx + m->J.z * cy + m->K.z * cz};
}
}  // namespace

void IO_DamageZone_fnv_BuildHitMessage(OBJ_tdst_GameObject* zone, AI_tdst_Message* out, OBJ_tdst_GameObject* actor)
{
    *out = AI_tdst_Message{};
    // The message is already blank here, so an object that fails as a zone leaves it empty.
    Zone z(zone);
    if (!z) return;
    const Vars& v = z.V();
    out->ul_Sender = enemy::RefOf(zone);
    out->ul_Object2 = enemy::RefOf(zone);
    const int32_t kind = v.Get(mi_Kind);
    const MATH_tdst_Vector at = kind == 2 && actor ? CellCentre(zone, v, actor) : enemy::PosOf(zone);
    out->af_Vector1[0] = at.x;
    out->af_Vector1[1] = at.y;
    out->af_Vector1[2] = at.z;
    out->f_Float1 = v.Get(mf_HitValue1);
    // Kind 1 with hit code 3 gives 0x20d314; kind 12, which the start puts in place of 0, gives 12
    // x 16 + 1 = 193.
    out->l_Int1 = kind == 1 ? 0x20d014 + 256 * v.Get(mi_HitCode) : kind * 16 + 1;
    out->l_Int2 = v.Get(mi_HitValue4);
    out->l_Id = 1;
}

void IO_DamageZone_fnv_RestoreState(OBJ_tdst_GameObject* zone)
{
    Zone z(zone);
    if (!z) return;
    const int32_t key = z.V().Get(mk_owner);
    // Without a key, a record or a stored integer the flag keeps the value it has.
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    z.V().Set(mb_Active, (AI_EvalFunc_FACTGetInteger_C() & kStoredActive) ? 1 : 0);
}

void IO_DamageZone_fnv_SaveState(OBJ_tdst_GameObject* zone)
{
    Zone z(zone);
    if (!z) return;
    const int32_t key = z.V().Get(mk_owner);
    if (key == -1) return;
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(z.V().Get(mb_Active) ? kStoredActive : 0);
}

int IO_DamageZone_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // The faults are reported and nothing is stopped; with a key of -1 the state is neither saved
    // nor restored.
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "The owner key is not set for this object", self);
    if (!AI_EvalFunc_OBJTestExtraFlags_C(self, 4096)) enemy::Report(kModel, "Setup fault: extra flag 4096", self);
    return AI_Cl_CompiledDone;
}

int IO_DamageZone_Start()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Zone z(self);
    if (!z) return AI_Cl_CompiledDone;
    Vars& v = z.V();
    if (v.Get(mi_Kind) == 0) v.Set(mi_Kind, 12);
    IO_DamageZone_fnv_RestoreState(self);
    if (v.Get(mb_Active)) AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(1));
    AI_EvalFunc_AITrackChange_C(0, g_Keys.Function(0));
    return AI_Cl_CompiledDone;
}

int IO_DamageZone_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Zone z(self);
    if (!z) return AI_Cl_CompiledDone;
    Vars& v = z.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == 7 && m.l_Int1 == 1) IO_DamageZone_fnv_SaveState(self);
        if (v.Get(mb_CustomMessages))
        {
            // On is tested before off, so a message that fits both codes switches the zone on. A
            // match ends the pass and leaves the rest of the queue for the next run; a message
            // that fits neither is dropped.
            if (Matches(m, v.Get(mi_OnMessage)))
            {
                SwitchOn(self, v);
                break;
            }
            if (Matches(m, v.Get(mi_OffMessage)))
            {
                SwitchOff(self, v);
                break;
            }
            continue;
        }
        if (m.l_Id == 110 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kActivate)) SwitchOn(self, v);
        else if (m.l_Id == 111 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kDeactivate)) SwitchOff(self, v);
    }
    return AI_Cl_CompiledDone;
}

int IO_DamageZone_ActiveTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Zone z(self);
    if (!z) return AI_Cl_CompiledDone;
    Vars& v = z.V();
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    const bool heroContact = hero && AI_EvalFunc_COLReportExists_C(hero, kHeroContactMask);
    const float now = mech::Now(), period = v.Get(mf_HitPeriod);
    // A last hit later than the clock would block the zone until the clock caught up. With a last
    // hit at 50, a time of 10 and a period of 2, it becomes 8, and the period counts as over.
    if (v.Get(mf_LastHitTime) > now) v.Set(mf_LastHitTime, now - period);
    if (now - v.Get(mf_LastHitTime) < period) return AI_Cl_CompiledDone;
    // While the hero is in contact, zones of kinds other than 2 test only on the frames
    // AI_EvalFunc_AIOneFrameIn5_C lets through.
    if (v.Get(mi_Kind) != 2 && heroContact && !AI_EvalFunc_AIOneFrameIn5_C(self)) return AI_Cl_CompiledDone;
    int32_t count = 0;
    Actor_Manager_fni_HitTouchingActors(g_Keys.Object(2), &count, self);
    // The time moves only when an actor was hit, so a zone nobody touches keeps testing and hits a
    // newcomer without waiting out a period.
    if (count > 0) v.Set(mf_LastHitTime, now);
    return AI_Cl_CompiledDone;
}

int IO_DamageZone_Save()
{
    IO_DamageZone_fnv_SaveState(mech::Self());
    return AI_Cl_CompiledDone;
}
