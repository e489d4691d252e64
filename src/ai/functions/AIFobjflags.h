#pragma once
// C implementations of the object identity and flag functions that compiled
// scripts call, and the object filter the collision passes and searches use.
// Every function acts on the object given first; a null object reads as
// "without object" where the result says so.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Sends events 5 then 4 to the object (after it is switched back on,
/// duplicated or reinitialised).
void AI_SendStartEvents(OBJ_tdst_GameObject* object);
/// Detaches an object hanging on a plain father link (a hierarchy record
/// whose first word is null) at once: global matrix brought up to date,
/// animation matrices rebased, out of the current world's table of objects
/// under a bone, hierarchy record freed. Other objects are left alone.
void AI_DetachPlainFather(OBJ_tdst_GameObject* object);
/// Calls fn(member, arg) for every live member of the object's group; nothing
/// for a null object or one that is not a group.
void AI_ForEachGroupMember(OBJ_tdst_GameObject* object, void (*fn)(OBJ_tdst_GameObject* member, int32_t arg),
                           int32_t arg);

OBJ_tdst_GameObject* AI_EvalFunc_OBJGetCurrent_C();
/// New control half := set | (status & ~clear & 0xffff0000); answers it.
int32_t AI_EvalFunc_OBJSetControlFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
int32_t AI_EvalFunc_OBJGetControlFlags_C(OBJ_tdst_GameObject* object);
/// Design word: clear first, then set (nothing without extended data).
void AI_EvalFunc_OBJSetDesignFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
/// mask & design word (0 without extended data).
int32_t AI_EvalFunc_OBJTestDesignFlags_C(OBJ_tdst_GameObject* object, int32_t mask);
/// Custom byte := set | (byte & ~clear); answers it (-1 without object).
int32_t AI_EvalFunc_OBJSetCustomBits_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
int32_t AI_EvalFunc_OBJGetCustomBits_C(OBJ_tdst_GameObject* object);
int32_t AI_EvalFunc_OBJTestIdentityFlags_C(OBJ_tdst_GameObject* object, int32_t mask);
/// Inactive (control flag 0x200000) on or off; answers the control half (0
/// without object).
int32_t AI_EvalFunc_OBJSetInactive_C(OBJ_tdst_GameObject* object, int32_t on);
/// AI switched off (control flag 0x400000): switching it off detaches a
/// plain father link; switching it back on sends events 5, 4 to an AI object
/// whose start events were not done. Nothing without object.
void AI_EvalFunc_OBJSetAIDisabled_C(OBJ_tdst_GameObject* object, int32_t on);
void AI_EvalFunc_OBJSetIdentityFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
void AI_EvalFunc_OBJSetExtraFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
void AI_EvalFunc_OBJSetTimeFactor_C(OBJ_tdst_GameObject* object, float factor);
/// The time factor truncated toward zero (1 without extended data).
int32_t AI_EvalFunc_OBJGetTimeFactor_C(OBJ_tdst_GameObject* object);
/// Out of the current world's active tables, unless never taken out by a script.
void AI_EvalFunc_OBJDeactivate_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_OBJActivate_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_OBJGroupSetInactive_C(OBJ_tdst_GameObject* object, int32_t on);
void AI_EvalFunc_OBJGroupSetAIDisabled_C(OBJ_tdst_GameObject* object, int32_t on);

/// The object filter of the collision passes and searches (0 or 1). The
/// selector picks a flag word: 0/10 identity flags, 1/11 custom byte, 2/12
/// and 4/14 the first and twentieth word of the design record (identity
/// 0x2000 and 0x40 needed), 3/13 the design word (identity 0x2000 needed),
/// 5/15 the status word. Selectors 0-5 pass when the word meets required in
/// any bit, 10-15 when it holds every required bit; none passes with a
/// forbidden bit. Selectors 1-4 and 11-14 pass a word of 0 when required is
/// -1. Any other selector fails.
bool AI_ObjectMaskTest(OBJ_tdst_GameObject* object, uint32_t selector, uint32_t required, uint32_t forbidden);
