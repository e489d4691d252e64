// Stand-ins of the engine functions the scripts call that are not built yet.

#include "scripts/pending/SCRpendingEngine.h"

#include <map>

#include "ai/AIcompiled.h"
#include "scripts/pending/SCRpending.h"

namespace scr::engine
{
namespace
{
using pending::Record;
using pending::RecordVector;
using pending::Ref;

std::map<uint32_t, std::map<int32_t, int32_t>>& Factory()
{
    static std::map<uint32_t, std::map<int32_t, int32_t>> s_Records;
    static const bool s_Registered = (pending::OnClear([] { Factory().clear(); }), true);
    (void)s_Registered;
    return s_Records;
}

int32_t Int(double v)
{
    return int32_t(int64_t(v));
}
}  // namespace

void ACTSetAction(OBJ_tdst_GameObject* o, int32_t action)
{
    Record("AI_EvalFunc_ACTSetAction_C", {Ref(o), double(action)});
}
int32_t ACTGetAction(OBJ_tdst_GameObject* o)
{
    return Int(Record("AI_EvalFunc_ACTGetAction_C", {Ref(o)}));
}
int32_t ACTGetActionItem(OBJ_tdst_GameObject* o)
{
    return Int(Record("AI_EvalFunc_ACTGetActionItem_C", {Ref(o)}));
}
float ACTGetActionItemDuration(OBJ_tdst_GameObject* o, int32_t action, int32_t item)
{
    return float(Record("AI_EvalFunc_ACTGetActionItemDuration_C", {Ref(o), double(action), double(item)}));
}
int32_t ANIGetSecondaryAction(OBJ_tdst_GameObject* o)
{
    return Int(Record("AI_EvalFunc_ANIGetSecondaryAction_C", {Ref(o)}));
}
float ANIGetFrequency(OBJ_tdst_GameObject* o, int32_t channel)
{
    return float(Record("AI_EvalFunc_ANIGetFrequency_C", {Ref(o), double(channel)}));
}
void ANISetFrequency(OBJ_tdst_GameObject* o, int32_t channel, float frequency)
{
    Record("AI_EvalFunc_ANISetFrequency_C", {Ref(o), double(channel), double(frequency)});
}
int32_t ANIGetPlayerMode(OBJ_tdst_GameObject* o, int32_t player)
{
    return Int(Record("AI_EvalFunc_ANIGetPlayerMode_C", {Ref(o), double(player)}));
}
OBJ_tdst_GameObject* ANIGetBoneObject(OBJ_tdst_GameObject* o, int32_t entry)
{
    return AI2C_RefToObject(uint32_t(Record("AI_EvalFunc_ANIGetBoneObject_C", {Ref(o), double(entry)})));
}

void DYNSetActiveFlag(OBJ_tdst_GameObject* o, int32_t on)
{
    Record("AI_EvalFunc_DYNSetActiveFlag_C", {Ref(o), double(on)});
}
MATH_tdst_Vector DYNGetSpeed(OBJ_tdst_GameObject* o)
{
    return RecordVector("AI_EvalFunc_DYNGetSpeed_C", {Ref(o)});
}
float DYNGetSpeedNorm(OBJ_tdst_GameObject* o)
{
    return float(Record("AI_EvalFunc_DYNGetSpeedNorm_C", {Ref(o)}));
}
void DYNSetSpeed(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& v)
{
    Record("AI_EvalFunc_DYNSetSpeed_C", {Ref(o), v.x, v.y, v.z});
}
void DYNSetGravity(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& v)
{
    Record("AI_EvalFunc_DYNSetGravity_C", {Ref(o), v.x, v.y, v.z});
}
MATH_tdst_Vector DYNGetFriction(OBJ_tdst_GameObject* o)
{
    return RecordVector("AI_EvalFunc_DYNGetFriction_C", {Ref(o)});
}
void DYNSetMaxHorizontalSpeed(OBJ_tdst_GameObject* o, float limit)
{
    Record("AI_EvalFunc_DYNSetMaxHorizontalSpeed_C", {Ref(o), double(limit)});
}
MATH_tdst_Vector OBJGetWind(OBJ_tdst_GameObject* o)
{
    return RecordVector("AI_EvalFunc_OBJGetWind_C", {Ref(o)});
}

void MDF9Enable(OBJ_tdst_GameObject* o, int32_t id, int32_t on)
{
    Record("AI_EvalFunc_MDF9Enable_C", {Ref(o), double(id), double(on)});
}
void MDFDisable(OBJ_tdst_GameObject* o, int32_t type, int32_t index, int32_t on)
{
    Record("AI_EvalFunc_MDFDisable_C", {Ref(o), double(type), double(index), double(on)});
}
float MDF20GetLength(OBJ_tdst_GameObject* o)
{
    return float(Record("AI_EvalFunc_MDF20GetLength_C", {Ref(o)}));
}
void SFXParticleSetFlags(OBJ_tdst_GameObject* o, int32_t set, int32_t clear)
{
    Record("AI_EvalFunc_SFXParticleSetFlags_C", {Ref(o), double(set), double(clear)});
}
int32_t SFXParticleGetFlags(OBJ_tdst_GameObject* o)
{
    return Int(Record("AI_EvalFunc_SFXParticleGetFlags_C", {Ref(o)}));
}

void MATLayerSetMode(OBJ_tdst_GameObject* o, int32_t sel, int32_t n, int32_t level)
{
    Record("AI_EvalFunc_MATLayerSetMode_C", {Ref(o), double(sel), double(n), double(level)});
}
void MATLayerEnable(OBJ_tdst_GameObject* o, int32_t sel, int32_t n, int32_t on)
{
    Record("AI_EvalFunc_MATLayerEnable_C", {Ref(o), double(sel), double(n), double(on)});
}

void EVEPlayerStart()
{
    Record("AI_EvalFunc_EVEPlayerStart_C", {});
}

int32_t FACTLoadKey(uint32_t key)
{
    Record("AI_EvalFunc_FACTLoadKey_C", {double(key)});
    return Factory().count(key) ? 1 : 0;
}
void FACTInitKey(uint32_t key)
{
    Record("AI_EvalFunc_FACTInitKey_C", {double(key)});
    Factory()[key].clear();
}
int32_t FACTGetValue(uint32_t key, int32_t index)
{
    Record("AI_EvalFunc_FACTGetValue_C", {double(key), double(index)});
    auto it = Factory().find(key);
    if (it == Factory().end()) return 0;
    auto v = it->second.find(index);
    return v == it->second.end() ? 0 : v->second;
}
void FACTSetValue(uint32_t key, int32_t index, int32_t value)
{
    Record("AI_EvalFunc_FACTSetValue_C", {double(key), double(index), double(value)});
    Factory()[key][index] = value;
}
}  // namespace scr::engine
