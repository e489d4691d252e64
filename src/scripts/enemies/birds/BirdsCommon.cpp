// Key resolution, time, track changes and the procedure scope of the flying
// and ranged models.

#include "scripts/enemies/birds/BirdsCommon.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFtime.h"

namespace enemy::birds
{
namespace
{
// Resolves a key once and then serves it from a map shared by the three lookups below. The kind is
// part of the map key, so one number used for an object and for a model keeps two entries.
// Whatever the resolver returns is stored, an unsuccessful result too, and stays until the next
// clearing.
uint32_t Handle(char kind, uint32_t key)
{
    static AI2C_KeyCache s_Cache;
    static std::map<std::pair<char, uint32_t>, uint32_t> s_Handles;
    // Must come before the lookup, or a handle from before the refresh could be returned.
    if (s_Cache.Refresh()) s_Handles.clear();
    const auto k = std::make_pair(kind, key);
    auto it = s_Handles.find(k);
    if (it == s_Handles.end()) it = s_Handles.emplace(k, ResolveKeyHandle(kind, key)).first;
    return it->second;
}
}  // namespace

OBJ_tdst_GameObject* ObjectOfKey(uint32_t key)
{
    return ObjectOfHandle(Handle('(', key));
}

AI_tdst_Function* FunctionOfKey(uint32_t key)
{
    return FunctionOfHandle(Handle('\'', key));
}

AI_tdst_Model* ModelOfKey(uint32_t key)
{
    return ModelOfHandle(Handle('*', key));
}

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

float FrameTime()
{
    return AI_EvalFunc_TIMEGetFrameTime_C();
}

// Changes the track in slot 2, while ChangeTrack replaces the current one. If the key gives no
// function, the track stays as it is and a report is made.
void PutInSlot2(uint32_t key)
{
    if (AI_tdst_Function* f = FunctionOfKey(key))
        AI_EvalFunc_AITrackChange_C(2, f);
    else
        Report("track change", "the track's function is not loaded");
}

void ChangeTrack(uint32_t key)
{
    if (AI_tdst_Function* f = FunctionOfKey(key))
        AI_EvalFunc_AITrackCurChange_C(f);
    else
        Report("track change", "the track's function is not loaded");
}

AI_tdst_Instance* InstanceOfObject(OBJ_tdst_GameObject* object)
{
    return AI_InstanceOfObject(object);
}

// Tests in order: an instance exists, the model matches, the variable buffer is present and large
// enough. A modelKey of 0 skips the model test, and a buffer larger than check.bytes passes.
bool HoldsLayout(OBJ_tdst_GameObject* object, uint32_t modelKey, LayoutCheck& check)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    if (!instance) return false;
    if (modelKey != 0 && !HasModel(object, ModelOfKey(modelKey))) return false;
    check.Check(instance);
    return instance->puc_Variables && instance->ul_VariableSize >= check.bytes;
}

// Returns true only when the object is newly entered, so a caller can act once per object until
// the list is cleared. The zone tag must share a bit with 0x43: a tag of 0x40 passes, 0x04 does
// not.
bool EnterHitList(VarBlock& v, const HitList& h, OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* o)
{
    if (!o || o == self || !(AI_EvalFunc_COLGetZoneTag_C(o, 2) & 0x43)) return false;
    // Clamping keeps the loop and the write below inside the array whatever count is stored; a
    // count of -1 is treated as an empty list.
    const int32_t most = int32_t(h.objects.count), n = std::clamp(v.Get(h.count), 0, most);
    for (int32_t i = 0; i < n; ++i)
        if (AI_ValueToObject(v.Get(h.objects, i)) == o) return false;
    // Tested after the duplicate search, so an object already in a full list is turned down
    // without a report.
    if (n >= most)
    {
        Report("VeshBird->fn_CheckForWeaponCollision",
               "Too many objects hit during this attack. Ignoring excedent ones", self);
        return false;
    }
    v.Set(h.objects, n, AI_ObjectToValue(o));
    v.Set(h.count, n + 1);
    return true;
}

// Empties every slot, not just the counted ones, so no old object handle stays behind in the
// block.
void ClearHitList(VarBlock& v, const HitList& h)
{
    v.Set(h.count, 0);
    for (int32_t i = 0; i < int32_t(h.objects.count); ++i) v.Set(h.objects, i, 0u);
}

// A zero vector comes back unchanged, which avoids dividing by zero, so callers can't rely on
// length 1. For (3, 0, 4) the length is 5 and the result (0.6, 0, 0.8).
MATH_tdst_Vector Normalised(const MATH_tdst_Vector& v)
{
    const float n = Length(v);
    return n > 0.0f ? Scale(v, 1.0f / n) : v;
}

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

float Length(const MATH_tdst_Vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Compares exactly, without a tolerance: a component of 0.0001 already makes it false.
bool IsZero(const MATH_tdst_Vector& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool Finite(const MATH_tdst_Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace enemy::birds
