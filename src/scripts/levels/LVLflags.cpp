// The shared flag procedures and the two shared start bodies.

#include "scripts/levels/LVLflags.h"

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"

namespace lvl
{
namespace
{
uint8_t* FlagWordAt(OBJ_tdst_GameObject* target, uint32_t pos)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(target);
    // The sum is taken in 64 bits so that a large position cannot wrap past the check: 0xfffffffe
    // + 4 would be 2 in 32 bits. A word at 4 needs at least 8 bytes of variables.
    if (!instance || !instance->puc_Variables || uint64_t(pos) + 4 > instance->ul_VariableSize) return nullptr;
    return instance->puc_Variables + pos;
}
}  // namespace

void SetFlagBit(OBJ_tdst_GameObject* target, uint32_t pos, uint32_t n, uint32_t set)
{
    uint8_t* at = FlagWordAt(target, pos);
    if (!at) return;
    AI2C_ScopedTarget scope(target);
    uint32_t word;
    // Copied out and back because the buffer is plain bytes, with no promise of alignment for a
    // 32-bit access.
    std::memcpy(&word, at, 4);
    // Shifting a 32-bit value by 32 or more is undefined, hence the mask; n = 33 selects bit 1.
    const uint32_t mask = 1u << (n & 31u);
    word = set ? word | mask : word & ~mask;
    std::memcpy(at, &word, 4);
}

uint32_t TestFlagBit(OBJ_tdst_GameObject* target, uint32_t pos, uint32_t n)
{
    const uint8_t* at = FlagWordAt(target, pos);
    if (!at) return 0;
    AI2C_ScopedTarget scope(target);
    uint32_t word;
    std::memcpy(&word, at, 4);
    // Gives the masked word, not 1: bit 5 yields 32, so callers should test for nonzero.
    return word & (1u << (n & 31u));
}
}  // namespace lvl

#define LVL_DEFINE_FLAG_PROCS(W)                                                         \
    void Flag_fnv_SetBit_W##W(OBJ_tdst_GameObject* target, uint32_t n, uint32_t set)   \
    {                                                                                    \
        lvl::SetFlagBit(target, W, n, set);                                              \
    }                                                                                    \
    void Flag_fnb_TestBit_W##W(OBJ_tdst_GameObject* target, uint32_t* out, uint32_t n) \
    {                                                                                    \
        *out = lvl::TestFlagBit(target, W, n);                                           \
    }
LVL_FLAG_WORDS(LVL_DEFINE_FLAG_PROCS)
#undef LVL_DEFINE_FLAG_PROCS

int Level_Controller_Start()
{
    AI_EvalFunc_MSGEnable_C(AI_gpst_CurrentGameObject);
    AI_EvalFunc_AISetOrder_C(AI_gpst_CurrentGameObject, 100);
    return AI_Cl_CompiledDone;
}

int Common_EnableMessages()
{
    // Unlike Level_Controller_Start, this leaves the object's AI order as it is.
    AI_EvalFunc_MSGEnable_C(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}
