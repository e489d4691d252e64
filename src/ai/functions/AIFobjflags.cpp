// Object identity and flag functions: the flag words of a game object, the
// switches that make it inactive, stop its AI or take it out of the active
// tables, and the object filter of the collision passes.
//
// Byte roles: the display byte (uc_LOD) reads as a fraction of 255, byte 29
// as a distance, the type-flag byte is the scripts' custom byte and the stamp
// byte their misc byte. The design word is the extended data's mask word, the
// extra word its record-flag word.

#include "ai/functions/AIFobjflags.h"

#include "ai/AIhandler.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRtable.h"

namespace
{
// Upper half of ul_ControlFlags. The switches below mask with it before they call
// OBJ_SetControlFlags, so the object's current low status bits are not part of the value they
// pass.
constexpr uint32_t kControlHalf = 0xffff0000u;
// Bits 8 to 15 of the same word, the part the user status functions may change. They write the
// word directly, without OBJ_SetControlFlags.
constexpr uint32_t kUserStatus = 0xff00u;

uint32_t DesignWord(const OBJ_tdst_GameObject* o)
{
    // Missing extended data reads as 0, so the getters and tests built on this need no check of
    // their own.
    return o->pst_Extended ? o->pst_Extended->uw_Mask : 0u;
}

/// The flag word a mask-test selector names; false when the object lacks it.
bool SelectedWord(const OBJ_tdst_GameObject* o, uint32_t selector, uint32_t* word)
{
    const bool extended = o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject;
    // The design record is reached only when both identity flags and both pointers are there;
    // selectors 2 and 4 fail otherwise instead of testing a made-up 0.
    const bool record = extended && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_DesignStruct) && o->pst_Extended &&
                        o->pst_Extended->pst_ScriptData;
    // Folds 10-15 onto 0-5, since both ranges name the same words and differ only in how
    // AI_ObjectMaskTest compares them. The default case stands for 5, as the caller has already
    // refused 6-9 and everything above 15.
    switch (selector % 10)
    {
    case 0: *word = o->ul_IdentityFlags; return true;
    case 1: *word = o->uc_TypeFlags; return true;
    case 2: *word = record ? o->pst_Extended->pst_ScriptData->ul_Flags : 0u; return record;
    case 3: *word = extended && o->pst_Extended ? o->pst_Extended->uw_Mask : 0u; return extended && o->pst_Extended;
    case 4: *word = record ? o->pst_Extended->pst_ScriptData->aul_Words2[8] : 0u; return record;  // word 19
    default: *word = o->ul_ControlFlags; return true;
    }
}
}  // namespace

bool AI_ObjectMaskTest(OBJ_tdst_GameObject* object, uint32_t selector, uint32_t required, uint32_t forbidden)
{
    // The range check has to come before the modulo: selector 20 would otherwise fold onto 0 and
    // test the identity flags.
    if (!object || (selector > 5 && (selector < 10 || selector > 15))) return false;
    uint32_t word;
    if (!SelectedWord(object, selector, &word)) return false;
    const uint32_t kind = selector % 10;
    // A required mask of -1 lets an empty word pass for the kinds 1-4. Without this line a word of
    // 0 would fail both comparisons below, as it shares no bit with the mask.
    if (kind >= 1 && kind <= 4 && word == 0 && required == 0xffffffffu) return true;
    if (word & forbidden) return false;
    // With word 5 and required 6, selector 1 passes because bit 4 is shared, while selector 11
    // fails because 4 is not 6. A required mask of 0 never passes in the any-bit form and passes
    // in the every-bit form.
    return selector < 10 ? (word & required) != 0 : (word & required) == required;
}

void AI_SendStartEvents(OBJ_tdst_GameObject* object)
{
    AI_TriggerEvent(object, 5);
    AI_TriggerEvent(object, 4);
}

void AI_DetachPlainFather(OBJ_tdst_GameObject* object)
{
    if (!(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) || !object->pst_Base) return;
    OBJ_tdst_Hierarchy* h = object->pst_Base->pst_Hierarchy;
    // An object with a skeleton link stays attached; only the plain father link is undone here.
    if (!h || OBJ_GetSkeletonLink(object)) return;
    // The global matrix and the rebase are done while the father link still exists. Clearing the
    // identity flag below frees the hierarchy record, after which the father can no longer be read
    // from it.
    OBJ_ComputeGlobalMatrix(object);
    if (object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) OBJ_RebaseOnDetach(object);
    OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Hierarchy, object->ul_IdentityFlags);
}

OBJ_tdst_GameObject* AI_EvalFunc_OBJGetCurrent_C()
{
    return AI_gpst_CurrentGameObject;
}

int32_t AI_EvalFunc_OBJSetControlFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    // The mask covers set as well, so its low 16 bits are ignored, and a bit in both set and clear
    // ends up set. Status 0x00400100 with set 0x00200001 and clear 0x00400000 gives 0x00200000.
    // The object must not be null.
    const uint32_t now = (uint32_t(set) | (object->ul_ControlFlags & ~uint32_t(clear))) & kControlHalf;
    OBJ_SetControlFlags(object, now);
    return int32_t(now);
}

int32_t AI_EvalFunc_OBJGetControlFlags_C(OBJ_tdst_GameObject* object)
{
    return object ? int32_t(object->ul_ControlFlags & kControlHalf) : 0;
}

void AI_EvalFunc_OBJSetDesignFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    if (!object->pst_Extended) return;
    uint16_t& w = object->pst_Extended->uw_Mask;
    // A bit in both masks ends up set, and bits above 15 are lost in the 16-bit word.
    w = uint16_t((w & ~uint32_t(clear)) | uint32_t(set));
}

int32_t AI_EvalFunc_OBJTestDesignFlags_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    // Answers the matching bits themselves, not 0 or 1; the interpreter's TestDesignFlags reduces
    // them to 0 or 1.
    return int32_t(uint32_t(mask) & DesignWord(object));
}

int32_t AI_EvalFunc_OBJSetCustomBits_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    if (!object) return -1;
    // The byte is answered as 0 to 255, so the -1 for a null object cannot be mistaken for a
    // value.
    object->uc_TypeFlags = uint8_t(uint32_t(set) | (object->uc_TypeFlags & ~uint32_t(clear)));
    return object->uc_TypeFlags;
}

int32_t AI_EvalFunc_OBJGetCustomBits_C(OBJ_tdst_GameObject* object)
{
    return object ? object->uc_TypeFlags : 0;
}

int32_t AI_EvalFunc_OBJTestIdentityFlags_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    // One shared bit is enough; the mask need not match in full.
    return object && (object->ul_IdentityFlags & uint32_t(mask)) ? 1 : 0;
}

int32_t AI_EvalFunc_OBJSetInactive_C(OBJ_tdst_GameObject* object, int32_t on)
{
    if (!object) return 0;
    const uint32_t status = object->ul_ControlFlags;
    const bool inactive = status & OBJ_C_ControlFlag_NoDisplay;
    // OBJ_SetControlFlags is called only on a real change, so repeating the same request has no
    // effect.
    if (on && !inactive) OBJ_SetControlFlags(object, (status & kControlHalf) | OBJ_C_ControlFlag_NoDisplay);
    // The mask is the control half without 0x200000: status 0x00210003 passes 0x00010000.
    if (!on && inactive) OBJ_SetControlFlags(object, status & 0xffdf0000u);
    // Read again from the object, so the answer shows what OBJ_SetControlFlags left there.
    return int32_t(object->ul_ControlFlags & kControlHalf);
}

void AI_EvalFunc_OBJSetAIDisabled_C(OBJ_tdst_GameObject* object, int32_t on)
{
    if (!object) return;
    const uint32_t status = object->ul_ControlFlags;
    // Both sides are reduced to bool, so any nonzero request counts as on. Returning when nothing
    // changes keeps a repeated call from detaching the object or sending start events again.
    if (bool(on) == bool(status & OBJ_C_ControlFlag_AIDisabled)) return;
    const uint32_t half = status & kControlHalf;
    OBJ_SetControlFlags(object, on ? (half | OBJ_C_ControlFlag_AIDisabled) : (half & ~OBJ_C_ControlFlag_AIDisabled));
    // The detach is not undone later: switching the AI back on only sends the start events an AI
    // object has not had yet, it does not restore the father link.
    if (on)
        AI_DetachPlainFather(object);
    else if ((object->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) && !OBJ_b_InitEventsDone(object))
        AI_SendStartEvents(object);
}

void AI_EvalFunc_OBJSetIdentityFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    const uint32_t old = object->ul_IdentityFlags;
    // Goes through OBJ_ChangeIdentityFlags rather than a plain write because records depend on
    // these flags; clearing the hierarchy flag, for one, frees the hierarchy record. Set wins over
    // clear.
    OBJ_ChangeIdentityFlags(object, uint32_t(set) | (old & ~uint32_t(clear)), old);
}

void AI_EvalFunc_OBJSetExtraFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    if (!object->pst_Extended) return;
    uint16_t& w = object->pst_Extended->uw_RecordFlags;
    w = uint16_t(uint32_t(set) | (w & ~uint32_t(clear)));
}

void AI_EvalFunc_OBJSetTimeFactor_C(OBJ_tdst_GameObject* object, float factor)
{
    if (object->pst_Extended) object->pst_Extended->f_TimeFactor = factor;
}

int32_t AI_EvalFunc_OBJGetTimeFactor_C(OBJ_tdst_GameObject* object)
{
    if (!object->pst_Extended) return 1;
    // NaN fails both comparisons below and answers INT32_MIN. The guard is needed because
    // converting a float outside the int32_t range is undefined.
    const float f = object->pst_Extended->f_TimeFactor;
    // Truncation toward zero, guarded where the float has no integer.
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return f > 0.0f ? INT32_MAX : INT32_MIN;
    // Fractions are lost: 0.5 answers 0 and 1.9 answers 1. GetTimeFactor turns this integer back
    // into a float, so it loses them too.
    return int32_t(f);
}

void AI_EvalFunc_OBJDeactivate_C(OBJ_tdst_GameObject* object)
{
    const uint32_t status = object->ul_ControlFlags;
    // Does nothing for an object that is not active or that carries the NeverTakenOut flag.
    if (!(status & OBJ_C_ControlFlag_Active) || (status & OBJ_C_ControlFlag_NeverTakenOut)) return;
    // The flag is set even without a current world; only the table change depends on one.
    OBJ_SetControlFlags(object, (status & kControlHalf) | OBJ_C_ControlFlag_AIInactive);
    if (WOR_gpst_CurrentWorld) WOR_World_DeactivateObject(object, WOR_gpst_CurrentWorld);
}

void AI_EvalFunc_OBJActivate_C(OBJ_tdst_GameObject* object)
{
    // Unlike deactivation this has no early return, so an object that is already active goes
    // through the same steps again.
    OBJ_SetControlFlags(object, object->ul_ControlFlags & kControlHalf & ~OBJ_C_ControlFlag_AIInactive);
    if (WOR_tdst_World* w = WOR_gpst_CurrentWorld)
    {
        WOR_World_ActivateObject(object, w);
        w->b_ObjectTablesChanged = 1;
    }
}

void AI_ForEachGroupMember(OBJ_tdst_GameObject* object, void (*fn)(OBJ_tdst_GameObject* member, int32_t arg),
                           int32_t arg)
{
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Group) || !object->pst_Extended) return;
    GRP_tdst_Group* g = object->pst_Extended->pst_Group;
    if (!g || !g->ppst_Objects) return;
    // Slots can be null or hold a free-entry mark, and neither may reach fn. The count and the
    // slot are read afresh on each pass, so changes fn makes to them take effect at once, but the
    // group itself must outlive the loop.
    for (int32_t i = 0; i < g->l_Count; ++i)
        if (OBJ_tdst_GameObject* m = g->ppst_Objects[i]; m && !ARR_IsFreeEntry(m)) fn(m, arg);
}

void AI_EvalFunc_OBJGroupSetInactive_C(OBJ_tdst_GameObject* object, int32_t on)
{
    // A lambda without captures converts to the plain function pointer, which is why the switch
    // value travels as arg. It also drops the result of the C function, as fn returns nothing.
    AI_ForEachGroupMember(
        object, [](OBJ_tdst_GameObject* m, int32_t set) { AI_EvalFunc_OBJSetInactive_C(m, set); }, on);
}

void AI_EvalFunc_OBJGroupSetAIDisabled_C(OBJ_tdst_GameObject* object, int32_t on)
{
    AI_ForEachGroupMember(
        object, [](OBJ_tdst_GameObject* m, int32_t set) { AI_EvalFunc_OBJSetAIDisabled_C(m, set); }, on);
}

namespace
{
// Functions only the interpreter calls.
int32_t GetStatusFlags(OBJ_tdst_GameObject* o)
{
    return o ? int32_t(o->ul_ControlFlags & 0xffffu) : 0;
}
int32_t GetIdentityFlags(OBJ_tdst_GameObject* o)
{
    return int32_t(o->ul_IdentityFlags);
}
void SetUserStatus(OBJ_tdst_GameObject* o, int32_t set, int32_t clear)
{
    // Both masks are cut to bits 8-15, so a script cannot reach the control half from here. Word
    // 0x00200100 with set 0x0401 and clear 0x0100 becomes 0x00200400.
    o->ul_ControlFlags = (uint32_t(set) & kUserStatus) | (o->ul_ControlFlags & ~(uint32_t(clear) & kUserStatus));
}
int32_t GetUserStatus(OBJ_tdst_GameObject* o)
{
    return int32_t(o->ul_ControlFlags & kUserStatus);
}
int32_t GetDesignFlags(OBJ_tdst_GameObject* o)
{
    return int32_t(DesignWord(o));
}
int32_t TestUserStatus(OBJ_tdst_GameObject* o, int32_t mask)
{
    return (o->ul_ControlFlags & uint32_t(mask) & kUserStatus) ? 1 : 0;
}
int32_t ToggleUserStatus(OBJ_tdst_GameObject* o, int32_t mask)
{
    o->ul_ControlFlags ^= uint32_t(mask) & kUserStatus;
    // Answers the whole word, control half included, not just the toggled byte.
    return int32_t(o->ul_ControlFlags);
}
int32_t TestDesignFlags(OBJ_tdst_GameObject* o, int32_t mask)
{
    return AI_EvalFunc_OBJTestDesignFlags_C(o, mask) ? 1 : 0;
}
void SetMiscBits(OBJ_tdst_GameObject* o, int32_t set, int32_t clear)
{
    o->uc_PassStamps = uint8_t(uint32_t(set) | (o->uc_PassStamps & ~uint32_t(clear)));
}
void OrMiscBits(OBJ_tdst_GameObject* o, int32_t bits)
{
    // Only bits 2 and 3 can be raised this way; SetMiscBits reaches the whole byte.
    o->uc_PassStamps |= uint8_t(uint32_t(bits) & 0x0cu);
}
int32_t GetMiscBits(OBJ_tdst_GameObject* o)
{
    // Sign-extended, unlike the custom byte: 0xFF answers -1 and 0x80 answers -128.
    return int8_t(o->uc_PassStamps);
}
float GetByteFraction(OBJ_tdst_GameObject* o)
{
    // The factor is about 1/255, so 0 to 255 maps onto 0 to 1.
    return float(o->uc_LOD) * 0.003921569f;
}
float GetByteDistance(OBJ_tdst_GameObject* o)
{
    const uint32_t b = o->uc_Byte29;
    // Two linear ranges that meet: steps of 8 up to 127 (1016), then steps of 64 from 128 (1024)
    // to 255 (9152). The offset 112 makes them join, as (128 - 112) * 64 is 1024.
    return b < 128 ? float(b * 8) : float((b - 112) * 64);
}
int32_t ToggleDesignFlags(OBJ_tdst_GameObject* o, int32_t mask)
{
    if (!o->pst_Extended) return 0;
    o->pst_Extended->uw_Mask ^= uint16_t(mask);
    return o->pst_Extended->uw_Mask;
}
void SetInactive(OBJ_tdst_GameObject* o, int32_t on)
{
    // Drops the control half the C function answers, so this handler returns no value.
    AI_EvalFunc_OBJSetInactive_C(o, on);
}
float GetTimeFactor(OBJ_tdst_GameObject* o)
{
    return float(AI_EvalFunc_OBJGetTimeFactor_C(o));
}
int32_t MinusOne()
{
    return -1;
}

/// Takes two values of any type and does nothing.
AI_tdst_Node* AI_EvalFunc_OBJNoOp(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    // Both arguments must still leave the stack although they are unused, or later nodes would
    // find them there.
    AI_DropValues(2);
    return node + 1;
}

/// Takes a text reference and a value; answers 1.
AI_tdst_Node* AI_EvalFunc_OBJTextStub(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    AI_DropValues(2);
    AI_PushInt(1);
    return node + 1;
}

// Functions that take the object go through AI_ObjHandler and those without arguments through
// AI_Handler. OBJNoOp and OBJTextStub are entered directly, because they work on the stack and
// advance the node themselves.
const AI_tdst_FunctionRow kObjflagsRows[] = {
    AI_ROW(0x1fb0, OBJGetCurrent, AI_Handler<AI_EvalFunc_OBJGetCurrent_C>),
    AI_ROW(0x1fb3, OBJSetControlFlags, AI_ObjHandler<AI_EvalFunc_OBJSetControlFlags_C>),
    AI_ROW(0x1fb4, OBJGetControlFlags, AI_ObjHandler<AI_EvalFunc_OBJGetControlFlags_C>),
    AI_ROW(0x1fb5, OBJGetStatusFlags, AI_ObjHandler<GetStatusFlags>),
    AI_ROW(0x1fc2, OBJGetIdentityFlags, AI_ObjHandler<GetIdentityFlags>),
    AI_ROW(0x1fc3, OBJSetUserStatus, AI_ObjHandler<SetUserStatus>),
    AI_ROW(0x1fc4, OBJGetUserStatus, AI_ObjHandler<GetUserStatus>),
    AI_ROW(0x1fc5, OBJSetDesignFlags, AI_ObjHandler<AI_EvalFunc_OBJSetDesignFlags_C>),
    AI_ROW(0x1fc6, OBJGetDesignFlags, AI_ObjHandler<GetDesignFlags>),
    AI_ROW(0x1fc7, OBJTestUserStatus, AI_ObjHandler<TestUserStatus>),
    AI_ROW(0x1fc8, OBJToggleUserStatus, AI_ObjHandler<ToggleUserStatus>),
    AI_ROW(0x1fc9, OBJTestDesignFlags, AI_ObjHandler<TestDesignFlags>),
    AI_ROW(0x1fca, OBJSetCustomBits, AI_ObjHandler<AI_EvalFunc_OBJSetCustomBits_C>),
    AI_ROW(0x1fcb, OBJGetCustomBits, AI_ObjHandler<AI_EvalFunc_OBJGetCustomBits_C>),
    AI_ROW(0x1fcc, OBJSetMiscBits, AI_ObjHandler<SetMiscBits>),
    AI_ROW(0x1fcd, OBJOrMiscBits, AI_ObjHandler<OrMiscBits>),
    AI_ROW(0x1fce, OBJTestIdentityFlags, AI_ObjHandler<AI_EvalFunc_OBJTestIdentityFlags_C>),
    AI_ROW(0x1fcf, OBJGetByteFraction, AI_ObjHandler<GetByteFraction>),
    AI_ROW(0x1fd0, OBJGetByteDistance, AI_ObjHandler<GetByteDistance>),
    AI_ROW(0x1fd1, OBJToggleDesignFlags, AI_ObjHandler<ToggleDesignFlags>),
    AI_ROW(0x1fd8, OBJSetInactive, AI_ObjHandler<SetInactive>),
    AI_ROW(0x1fd9, OBJSetAIDisabled, AI_ObjHandler<AI_EvalFunc_OBJSetAIDisabled_C>),
    AI_ROW(0x1fe1, OBJSetIdentityFlags, AI_ObjHandler<AI_EvalFunc_OBJSetIdentityFlags_C>),
    AI_ROW(0x1fe2, OBJGetMiscBits, AI_ObjHandler<GetMiscBits>),
    AI_ROW(0x1fe3, OBJNoOp, AI_EvalFunc_OBJNoOp),
    AI_ROW(0x1fe7, OBJSetExtraFlags, AI_ObjHandler<AI_EvalFunc_OBJSetExtraFlags_C>),
    AI_ROW(0x2116, OBJSetTimeFactor, AI_ObjHandler<AI_EvalFunc_OBJSetTimeFactor_C>),
    AI_ROW(0x2117, OBJGetTimeFactor, AI_ObjHandler<GetTimeFactor>),
    AI_ROW(0x211e, OBJDeactivate, AI_ObjHandler<AI_EvalFunc_OBJDeactivate_C>),
    AI_ROW(0x211f, OBJActivate, AI_ObjHandler<AI_EvalFunc_OBJActivate_C>),
    AI_ROW(0x2124, OBJTextStub, AI_EvalFunc_OBJTextStub),
    AI_ROW(0x2125, OBJMinusOneStub, AI_Handler<MinusOne>),
    AI_ROW(0x3bc4, OBJGroupSetInactive, AI_ObjHandler<AI_EvalFunc_OBJGroupSetInactive_C>),
    AI_ROW(0x3bc5, OBJGroupSetAIDisabled, AI_ObjHandler<AI_EvalFunc_OBJGroupSetAIDisabled_C>),
};
}  // namespace

// The extern is needed: a const object at namespace scope is otherwise private to its source file.
// The row count comes from the array's size, so it follows when rows are added.
extern const AI_tdst_FunctionTable AI_gst_ObjFlagsFunctions{"AIFobjflags.cpp", kObjflagsRows, sizeof kObjflagsRows / sizeof kObjflagsRows[0]};
