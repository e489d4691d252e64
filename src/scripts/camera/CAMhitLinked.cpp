// IO_HitLinkedObject: an object that finishes once on a melee strike of
// weapon sub-type 1 and strength 1: it plays the end action its state
// picks, takes state 4 and finishes the objects linked to it, in a chain.
// The chain is walked with a list of objects to finish, not by recursion,
// so that a long chain needs no deep stack; an object's state is set before
// its links are looked at, so a cycle ends and a shared link finishes once.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMsmallModels.h"

namespace
{
constexpr uint32_t kStateOffset = 0, kLinkedOffset = 4, kEndActionOffset = 68;
constexpr int32_t kFinished = 4, kHurtMessage = 1;
constexpr int32_t kLinkRows = 2, kLinkColumns = 4;

/// The object's variables when its instance holds the model's buffer.
uint8_t* Buffer(OBJ_tdst_GameObject* object)
{
    AI_tdst_Instance* instance = object ? AI_InstanceOfObject(object) : nullptr;
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < kEndActionOffset + 16) return nullptr;
    return instance->puc_Variables;
}

int32_t& State(uint8_t* v)
{
    return *reinterpret_cast<int32_t*>(v + kStateOffset);
}

/// Plays the end action and takes state 4; false when already finished.
bool Finish(OBJ_tdst_GameObject* object, uint8_t* v)
{
    int32_t& state = State(v);
    if (state == kFinished) return false;
    if (state >= 0 && state < 4)
    {
        AI2C_ScopedTarget scope(object);
        AI_EvalFunc_ACTSetAction_C(object, reinterpret_cast<const int32_t*>(v + kEndActionOffset)[state]);
    }
    state = kFinished;
    return true;
}

/// Whether the link array's dimension words (2 x 4 in the content) hold
/// the elements the chain reads, all inside the object's variables; a bad
/// array is a content error, reported once per load, and its links are
/// not read.
bool LinksReadable(OBJ_tdst_GameObject* object)
{
    const int32_t outer = cam::WordOf(object, kLinkedOffset), inner = cam::WordOf(object, kLinkedOffset + 4);
    const AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    const uint64_t last = kLinkedOffset + 8 + 4 * (uint64_t(kLinkRows - 1) * uint32_t(inner) + (kLinkColumns - 1));
    if (outer >= kLinkRows && inner >= kLinkColumns && last + 4 <= instance->ul_VariableSize) return true;
    char text[200];
    std::snprintf(text, sizeof text,
                  "[Content error] IO_HitLinkedObject: object of AI key 0x%08x: its linked objects are an array of "
                  "%d x %d, short of 2 x 4 or past its %u bytes of variables; none of them is finished",
                  object->st_Keys.ul_AI, outer, inner, instance->ul_VariableSize);
    cam::ReportOnce(text);
    return false;
}

/// Queues the object's linked objects, element (j, i) for i = 0, 1 and
/// j = 0 .. 3, in reverse so that they are taken in that order.
void QueueLinks(OBJ_tdst_GameObject* object, std::vector<OBJ_tdst_GameObject*>& pending)
{
    if (!LinksReadable(object)) return;
    for (int32_t i = kLinkRows - 1; i >= 0; --i)
        for (int32_t j = kLinkColumns - 1; j >= 0; --j)
            if (OBJ_tdst_GameObject* linked = cam::ObjectElement2DOf(object, kLinkedOffset, i, j))
                pending.push_back(linked);
}

/// Finishes each object of the list and, depth first, the objects it links.
void FinishAll(std::vector<OBJ_tdst_GameObject*> pending)
{
    while (!pending.empty())
    {
        OBJ_tdst_GameObject* object = pending.back();
        pending.pop_back();
        uint8_t* v = Buffer(object);
        if (v && Finish(object, v)) QueueLinks(object, pending);
    }
}

bool FinishingStrike(const AI_tdst_Message& m)
{
    return m.l_Id == kHurtMessage && AI_EvalFunc_MATHGetBitField_C(m.l_Int1, 0, 4) == 4 &&
           AI_EvalFunc_MATHGetBitField_C(m.l_Int1, 4, 4) == 1 && AI_EvalFunc_MATHGetBitField_C(m.l_Int1, 8, 3) == 1;
}
}  // namespace

void IO_HitLinkedObject_fnv_Advance(OBJ_tdst_GameObject* object)
{
    FinishAll({object});
}

void IO_HitLinkedObject_fnv_AdvanceLinked(OBJ_tdst_GameObject* object)
{
    if (!Buffer(object)) return;
    std::vector<OBJ_tdst_GameObject*> pending;
    QueueLinks(object, pending);
    FinishAll(std::move(pending));
}

int IO_HitLinkedObject_trk_ProcessMessages()
{
    OBJ_tdst_GameObject* object = AI_gpst_CurrentGameObject;
    if (!object) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(object) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(object);
        if (FinishingStrike(m)) IO_HitLinkedObject_fnv_Advance(object);
    }
    return AI_Cl_CompiledDone;
}
