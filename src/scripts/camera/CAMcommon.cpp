// The camera scripts' keys, buffer views and neighbour words.

#include "scripts/camera/CAMcommon.h"

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "scripts/hero/HeroVars.h"
#include "sdk/ERRors/ERRlog.h"

namespace cam
{
namespace
{
/// Resolved keys of one load generation, by kind and key.
struct KeyTable
{
    // Both containers below hold results of one load generation only; a true result from this
    // cache's Refresh is what empties them.
    AI2C_KeyCache cache;
    // The stored value is whatever AI_ResolveKey gave, so a key that failed to resolve is not
    // looked up again until the table is cleared.
    std::map<std::pair<char, uint32_t>, uint32_t> values;
    std::set<std::string> reported;
};

// Lookups go through here rather than to the table directly, because the generation check has to
// run before a cached value is used.
KeyTable& Keys()
{
    static KeyTable s_Keys;
    if (s_Keys.cache.Refresh())
    {
        s_Keys.values.clear();
        s_Keys.reported.clear();
    }
    return s_Keys;
}

uint32_t Resolve(char kind, uint32_t key)
{
    KeyTable& t = Keys();
    // One map operation both finds and reserves the entry; added is true only for a new pair, so
    // AI_ResolveKey runs once per pair and generation.
    auto [it, added] = t.values.try_emplace({kind, key}, 0u);
    if (added) it->second = AI_ResolveKey(kind, key);
    return it->second;
}

// The result points into the instance's own buffer, so a write through it changes the script
// variables in place.
template <typename L>
L* LayoutOf(OBJ_tdst_GameObject* object, const char* caller, const char* model)
{
    if (!object) return nullptr;
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    const uint32_t key = object->st_Keys.ul_AI;
    char text[200];
    if (!instance || !instance->puc_Variables)
    {
        std::snprintf(text, sizeof text, "%s: object of AI key 0x%08x has no %s variables", caller, key, model);
        ReportOnce(text);
        return nullptr;
    }
    // Only a shorter buffer is refused. A longer one passes, and the layout then covers its
    // leading bytes.
    if (instance->ul_VariableSize < sizeof(L))
    {
        std::snprintf(text, sizeof text, "%s: %s variables of AI key 0x%08x are %u bytes, %zu needed", caller, model,
                      key, instance->ul_VariableSize, sizeof(L));
        ReportOnce(text);
        return nullptr;
    }
    return reinterpret_cast<L*>(instance->puc_Variables);
}

// Unlike LayoutOf this fails silently; the word readers below turn its null into their default
// value.
uint8_t* WordAddress(OBJ_tdst_GameObject* object, uint32_t offset, uint32_t bytes)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // The sum is made in 64 bits so that it cannot wrap: offset 0xfffffffc plus 4 would be 0 in 32
    // bits and pass the size test.
    if (!instance || !instance->puc_Variables || uint64_t(offset) + bytes > instance->ul_VariableSize) return nullptr;
    return instance->puc_Variables + offset;
}
}  // namespace

void ReportOnce(const std::string& text)
{
    // The whole text is the identity, so the same fault met by two callers gives two lines.
    if (Keys().reported.insert(text).second) ERR_LogPrintf("%s\n", text.c_str());
}

OBJ_tdst_GameObject* KeyObject(uint32_t key)
{
    // The kind character has to agree with the converter applied to the result, here and in the
    // two functions below.
    return AI_ValueToObject(Resolve('(', key));
}

AI_tdst_Function* KeyFunction(uint32_t key)
{
    return AI_ValueToFunction(Resolve('\'', key));
}

AI_tdst_Model* KeyModel(uint32_t key)
{
    return AI_ValueToModel(Resolve('*', key));
}

CameraVars* CameraOf(OBJ_tdst_GameObject* object, const char* caller)
{
    return LayoutOf<CameraVars>(object, caller, "Camera");
}

ZoneVars* ZoneOf(OBJ_tdst_GameObject* object, const char* caller)
{
    return LayoutOf<ZoneVars>(object, caller, "CAM_Zone");
}

ManagerVars* ManagerOf(OBJ_tdst_GameObject* object, const char* caller)
{
    return LayoutOf<ManagerVars>(object, caller, "CAM_Manager");
}

PathVars* PathOf(OBJ_tdst_GameObject* object, const char* caller)
{
    return LayoutOf<PathVars>(object, caller, "ScriptedPath");
}

SequenceVars* SequenceOf(OBJ_tdst_GameObject* object, const char* caller)
{
    return LayoutOf<SequenceVars>(object, caller, "CAM_Sequence");
}

void ReportMissing(const char* caller, uint32_t key)
{
    char text[120];
    std::snprintf(text, sizeof text, "%s: no object of key 0x%08x", caller, key);
    ReportOnce(text);
}

CameraTarget::CameraTarget(OBJ_tdst_GameObject* camera, const char* procedure)
{
    // On failure the constructor stops before the scope is made, so the AI registers stay as they
    // were and the object tests false.
    m_Vars = CameraOf(camera, procedure);
    if (!m_Vars) return;
    m_Object = camera;
    m_Scope.emplace(camera);
}

float& ArrayF(AiArray<float, 20>& array, int32_t i)
{
    return *reinterpret_cast<float*>(AI_Array_GetElement1D(AI_Cw_RowFloat, &array, i));
}

float UnscaledFrameTime()
{
    return AI_EvalFunc_TIMEGetFrameTime_C() / AI_EvalFunc_TIMEGetScale_C();
}

bool SlotRuns(int32_t slot, uint32_t key)
{
    AI_tdst_Function* f = KeyFunction(key);
    // The null test matters: a null function asks AITrackIs about an empty slot, as MainPath does,
    // so an unloaded key could otherwise match one.
    return f && AI_EvalFunc_AITrackIs_C(slot, f) != 0;
}

void BindSlot(int32_t slot, uint32_t key)
{
    if (AI_tdst_Function* f = KeyFunction(key)) AI_EvalFunc_AITrackChange_C(slot, f);
}

MATH_tdst_Vector PosOf(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector v{0, 0, 0};
    if (object) AI_EvalFunc_OBJGetPos_C(object, &v);
    return v;
}

MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector v{0, 0, 0};
    if (object) AI_EvalFunc_OBJGetSight_C(object, &v);
    return v;
}

int32_t WordOf(OBJ_tdst_GameObject* object, uint32_t offset)
{
    const uint8_t* p = WordAddress(object, offset, 4);
    // A stored 0 and an unreadable word look the same to the caller.
    return p ? AI_Word(p) : 0;
}

float FloatOf(OBJ_tdst_GameObject* object, uint32_t offset)
{
    const uint8_t* p = WordAddress(object, offset, 4);
    return p ? AI_FloatOf(p) : 0.0f;
}

void SetWordOf(OBJ_tdst_GameObject* object, uint32_t offset, int32_t value)
{
    if (uint8_t* p = WordAddress(object, offset, 4)) std::memcpy(p, &value, 4);
}

MATH_tdst_Vector VectorElementOf(OBJ_tdst_GameObject* object, uint32_t offset, int32_t index)
{
    MATH_tdst_Vector v{0, 0, 0};
    uint8_t* array = WordAddress(object, offset, 4);
    // The array starts with its dimension word. The sign is tested before the cast, since -1 would
    // become a huge unsigned index.
    if (!array || index < 0 || uint32_t(index) >= uint32_t(AI_Word(array))) return v;
    // The dimension word alone does not prove that the buffer holds the element. Index 2 lies at
    // offset + 4 + 24 and needs 12 bytes from there.
    if (!WordAddress(object, offset + 4 + 12u * uint32_t(index), 12)) return v;
    std::memcpy(&v, AI_Array_GetElement1D(AI_Cw_RowVector, array, index), 12);
    return v;
}

OBJ_tdst_GameObject* ObjectElement2DOf(OBJ_tdst_GameObject* object, uint32_t offset, int32_t i, int32_t j)
{
    uint8_t* array = WordAddress(object, offset, 8);
    if (!array) return nullptr;
    const uint32_t outer = uint32_t(AI_Word(array)), inner = uint32_t(AI_Word(array + 4));
    if (i < 0 || j < 0 || uint32_t(i) >= outer || uint32_t(j) >= inner) return nullptr;
    // Two dimension words come before the elements. With inner 5, element [2][3] is number 13, at
    // offset + 8 + 52.
    if (!WordAddress(object, offset + 8 + 4 * (uint32_t(i) * inner + uint32_t(j)), 4)) return nullptr;
    // The accessor takes the fastest-varying index first, hence j before i. The element is a
    // reference word, not a pointer.
    return AI2C_RefToObject(uint32_t(AI_Word(AI_Array_GetElement2D(AI_Cw_RowObject, array, j, i))));
}

int32_t InnerDimOf(OBJ_tdst_GameObject* object, uint32_t offset)
{
    const uint8_t* array = WordAddress(object, offset, 8);
    return array ? AI_Word(array + 4) : 0;
}

int32_t HeroState(OBJ_tdst_GameObject* hero)
{
    return WordOf(hero, hero::mi_BhvState.offset);
}

int32_t HeroSubState(OBJ_tdst_GameObject* hero)
{
    return WordOf(hero, hero::mi_BhvSubState.offset);
}

int32_t HeroAction(OBJ_tdst_GameObject* hero)
{
    return WordOf(hero, hero::mi_Action.offset);
}

bool HeroSwordDrawn(OBJ_tdst_GameObject* hero)
{
    // Only the exact value 1 counts as drawn; a missing hero reads as 0 and gives false.
    return WordOf(hero, hero::mb_SwordDrawn.offset) == 1;
}
}  // namespace cam
