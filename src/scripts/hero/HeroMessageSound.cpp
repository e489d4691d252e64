// The message-sound model (see HeroMessageSound.h).

#include "scripts/hero/HeroMessageSound.h"

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsound.h"

namespace
{
/// The object's variables when its instance holds the model's; null else.
uint8_t* Variables(OBJ_tdst_GameObject* object)
{
    AI_tdst_Instance* instance = object ? AI_InstanceOfObject(object) : nullptr;
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < msgsound::kVariableBytes) return nullptr;
    return instance->puc_Variables;
}

int32_t Word(const uint8_t* v, uint32_t offset)
{
    int32_t w;
    std::memcpy(&w, v + offset, sizeof w);
    return w;
}

/// True when the message is the one the word names: its id the low half, and
/// its i_Int1 the high half (an arithmetic shift) unless that is 0.
bool Matches(const AI_tdst_Message& m, int32_t word)
{
    const int32_t required = word >> 16;
    return m.l_Id == (word & 0xffff) && (required == 0 || required == m.l_Int1);
}

/// Plays the sound on the object when its message is the one listened to.
void React(OBJ_tdst_GameObject* object, const uint8_t* v, int32_t second, uint32_t soundOffset)
{
    const int32_t sound = Word(v, soundOffset);
    if (Word(v, msgsound::kUseSecond) == second && sound != 0)
        AI_EvalFunc_SNDPlay_C(object, Word(v, msgsound::kSoundKind), sound);
}

void Handle(OBJ_tdst_GameObject* object, const uint8_t* v, const AI_tdst_Message& m)
{
    if (m.l_Id == (Word(v, msgsound::kMessageA) & 0xffff))
    {
        if (Matches(m, Word(v, msgsound::kMessageA))) React(object, v, 0, msgsound::kSoundA);
    }
    else if (m.l_Id == (Word(v, msgsound::kMessageB) & 0xffff))
    {
        if (Matches(m, Word(v, msgsound::kMessageB))) React(object, v, 1, msgsound::kSoundB);
    }
    else if (m.l_Id == msgsound::kStoreSwitchId && m.l_Int1 == 1)
        MessageSound_fnv_StoreSwitch(object);
}
}  // namespace

void MessageSound_fnv_StoreSwitch(OBJ_tdst_GameObject* object)
{
    const uint8_t* v = Variables(object);
    if (!v) return;
    const int32_t key = Word(v, msgsound::kFactoryKey);
    if (key == -1) return;
    AI2C_ScopedTarget scope(object);
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(Word(v, msgsound::kUseSecond));
}

int MessageSound_Track()
{
    OBJ_tdst_GameObject* object = AI_gpst_CurrentGameObject;
    const uint8_t* v = Variables(object);
    if (!v) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(object) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(object);
        Handle(object, v, m);
    }
    return AI_Cl_CompiledDone;
}
