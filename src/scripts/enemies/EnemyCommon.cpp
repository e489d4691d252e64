// The enemy scripts' reports, key resolution and object helpers.

#include "scripts/enemies/EnemyCommon.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/ERRors/ERRlog.h"

namespace enemy
{
namespace
{
/// The texts said in this load generation.
std::set<std::string>& Said()
{
    // Both statics live as long as the program, so one set serves every caller. It is emptied when
    // Refresh signals a new load generation, before the caller inserts, which lets an old text be
    // logged again after a load.
    static AI2C_KeyCache s_Generation;
    static std::set<std::string> s_Said;
    if (s_Generation.Refresh()) s_Said.clear();
    return s_Said;
}

void SayOnce(const std::string& text)
{
    // insert reports false in second for a text already in the set, so a repeat prints nothing.
    if (Said().insert(text).second) ERR_LogPrintf("%s\n", text.c_str());
}

// Gives null unless the whole 4-byte word lies inside the object's variables. With a size of 264,
// offset 260 passes and 261 is refused. The sum is made in 64 bits because offset 0xFFFFFFFC plus
// 4 would wrap to 0 in 32 bits and pass.
uint8_t* WordAddress(OBJ_tdst_GameObject* object, uint32_t offset)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    if (!instance || !instance->puc_Variables || uint64_t(offset) + 4 > instance->ul_VariableSize) return nullptr;
    return instance->puc_Variables + offset;
}
}  // namespace

void Report(const char* caller, const char* text)
{
    SayOnce(std::string(caller) + ": " + text);
}

// The key becomes part of the remembered text, so the same complaint is logged once for each
// different key. A null object shows as 0xffffffff.
void Report(const char* caller, const char* text, OBJ_tdst_GameObject* object)
{
    char key[48];
    std::snprintf(key, sizeof key, " (object of AI key 0x%08x)", object ? object->st_Keys.ul_AI : 0xFFFFFFFFu);
    SayOnce(std::string(caller) + ": " + text + key);
}

void ReportMissing(const char* caller, uint32_t key)
{
    char text[40];
    std::snprintf(text, sizeof text, "no object of key 0x%08x", key);
    Report(caller, text);
}

uint32_t ResolveKeyHandle(char kind, uint32_t key)
{
    return AI_ResolveKey(kind, key);
}

OBJ_tdst_GameObject* ObjectOfHandle(uint32_t handle)
{
    return AI_ValueToObject(handle);
}

AI_tdst_Function* FunctionOfHandle(uint32_t handle)
{
    return AI_ValueToFunction(handle);
}

AI_tdst_Model* ModelOfHandle(uint32_t handle)
{
    return AI_ValueToModel(handle);
}

bool HasModel(OBJ_tdst_GameObject* object, const AI_tdst_Model* model)
{
    const AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // Testing model first keeps a null model from matching an instance that has none.
    return model && instance && instance->pst_Model == model;
}

bool ModelHasFunction(OBJ_tdst_GameObject* object, const AI_tdst_Function* function)
{
    const AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // Rejecting a null function here means an empty table entry can't count as a match.
    if (!instance || !instance->pst_Model || !function) return false;
    const AI_tdst_Model* m = instance->pst_Model;
    for (uint32_t i = 0; i < m->ul_NbFunctions; ++i)
        if (m->ppst_Functions[i] == function) return true;
    return false;
}

// The zero vector for a null object looks the same as a real position at the origin, so callers
// that care must test the object first.
MATH_tdst_Vector PosOf(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector v{0.0f, 0.0f, 0.0f};
    if (object) AI_EvalFunc_OBJGetPos_C(object, &v);
    return v;
}

MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector v{0.0f, 0.0f, 0.0f};
    if (object) AI_EvalFunc_OBJGetSight_C(object, &v);
    return v;
}

int32_t WordOf(OBJ_tdst_GameObject* object, uint32_t offset)
{
    const uint8_t* p = WordAddress(object, offset);
    // A result of 0 may be a stored zero or an unreachable word.
    return p ? AI_Word(p) : 0;
}

void SetWordOf(OBJ_tdst_GameObject* object, uint32_t offset, int32_t value)
{
    // Copies the four bytes as they are, which puts no alignment demand on the offset.
    if (uint8_t* p = WordAddress(object, offset)) std::memcpy(p, &value, 4);
}

uint32_t RefOf(OBJ_tdst_GameObject* object)
{
    return object ? AI_ObjectToValue(object) : 0u;
}
}  // namespace enemy
