// AI animation functions: action players, bones, blend channels (see AIFanim.h).

#include "ai/functions/AIFanim.h"

#include <algorithm>
#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIFarrayarg.h"
#include "ai/functions/AIfunctions.h"
#include "ai/functions/AIFsound.h"
#include "anim/ANIplayer.h"
#include "anim/EVEtrack.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "sound/SNDinstance.h"

namespace
{
// Lets scripts read and steer an object's animation through its action players, bones and the
// blend channels of its main player. Helpers at the top turn an object plus a player, channel or
// bone number into a pointer or selector, or into null or -1, and the functions below them test
// that result instead of repeating range checks. Script calls enter through the row table at the
// end, mostly through AI_ObjHandler wrappers; two handlers work on the interpreter's stack
// themselves. Frames and track time are related at 60 frames per second throughout.
constexpr uint8_t kBlending = 0x02;
// Three separate bits of a channel's uc_Flags. Each is changed through SetFlag, which leaves the
// other bits of the byte as they were.
constexpr uint8_t kMainChannelFlag = 0x02, kKeepWeight = ANI_C_ChannelFlag_KeepWeight,
                  kFixedWeight = ANI_C_ChannelFlag_FixedWeight;

// The common gate for slot access: an object without animation data, a slot outside 0 to 3 and an
// empty slot all come back as null, so callers need one test.
ANI_tdst_ActionPlayer* PlayerOf(OBJ_tdst_GameObject* object, int32_t player)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    return anim && player >= 0 && player < 4 ? anim->apst_Players[player] : nullptr;
}

/// Channel 0 of the player, or null.
ANI_tdst_Channel* FirstChannel(OBJ_tdst_GameObject* object, int32_t player)
{
    ANI_tdst_ActionPlayer* p = PlayerOf(object, player);
    return p ? p->st_Player.pst_Channels : nullptr;
}

/// Channel n (low 8 bits) of the main player, or null.
ANI_tdst_Channel* MainChannel(OBJ_tdst_GameObject* object, int32_t channel)
{
    ANI_tdst_ActionPlayer* p = PlayerOf(object, 0);
    // Only the low byte counts, so 256 addresses channel 0 and -1 becomes 255, which then has to
    // pass the count test like any other number.
    const uint32_t n = uint32_t(channel) & 0xFFu;
    return p && n < ANI_Player_ChannelCount(&p->st_Player) ? &p->st_Player.pst_Channels[n] : nullptr;
}

/// The bone's selector byte: its mode in the current bone map; -1 without one.
int32_t SelectorOf(OBJ_tdst_GameObject* object, int32_t bone)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    // Both the skeleton and a current bone map are needed before the index is used, because the
    // mode is read from the map and not from the bone.
    if (!anim || !anim->pst_Skeleton || !anim->pst_CurrentBoneMap) return -1;
    const int32_t index = OBJ_GetBoneIndex(object, bone);
    // The index is checked against the size of the mode table. A bone that has no index gives -1,
    // which GetBoneMode hands on to the script.
    return index >= 0 && index < int32_t(ANI_C_MaxBones) ? anim->pst_CurrentBoneMap->auc_Mode[index] : -1;
}

void SetFlag(uint8_t* flags, uint8_t bit, bool on)
{
    *flags = on ? uint8_t(*flags | bit) : uint8_t(*flags & ~bit);
}
}  // namespace

float AI_EvalFunc_ANIGetFrequency_C(OBJ_tdst_GameObject* object, int32_t player)
{
    ANI_tdst_ActionPlayer* p = PlayerOf(object, player);
    return p ? p->st_Player.f_Frequency : 0.0f;
}

void AI_EvalFunc_ANISetFrequency_C(OBJ_tdst_GameObject* object, int32_t player, float frequency)
{
    if (ANI_tdst_ActionPlayer* p = PlayerOf(object, player)) ANI_Player_SetFrequency(&p->st_Player, frequency);
}

// Without a channel elapsed stays 0, so the answer is frame 0. Otherwise seconds become frames:
// 0.5 s elapsed gives 30.
float AI_EvalFunc_ANIGetFrame_C(OBJ_tdst_GameObject* object, int32_t player)
{
    ANI_tdst_Channel* c = FirstChannel(object, player);
    float elapsed = 0.0f;
    if (c) EVE_GetTrackTime(&c->st_List, 0, &elapsed, nullptr);
    return elapsed * 60.0f;
}

void AI_EvalFunc_ANISetFrame_C(OBJ_tdst_GameObject* object, int32_t player, float frame, int32_t flags)
{
    ANI_tdst_ActionPlayer* p = PlayerOf(object, player);
    if (!p) return;
    // The constant is 1/60, the inverse of the factor in ANIGetFrame: frame 30 sets the time to
    // 0.5 s.
    ANI_Player_SetTime(&p->st_Player, frame * 0.016666668f);
    // The time is set first so that the immediate evaluation sees the new position. With both low
    // bits clear nothing is evaluated here.
    if (flags & 3) ANI_ApplyActionPlayersNow(object, flags & 3);
}

int32_t AI_EvalFunc_ANIGetFrameCount_C(OBJ_tdst_GameObject* object, int32_t player)
{
    ANI_tdst_Channel* c = FirstChannel(object, player);
    return c ? EVE_GetTrackDuration(c->st_List.pst_Data, 0) : 0;
}

// Shifts out bit 0 and keeps three bits: a flag word ending in 6 gives mode 3.
int32_t AI_EvalFunc_ANIGetPlayerMode_C(OBJ_tdst_GameObject* object, int32_t player)
{
    ANI_tdst_ActionPlayer* p = PlayerOf(object, player);
    return p ? (p->uw_Flags >> 1) & 7 : 0;
}

// The whole low nibble is cleared, so bit 0 is lost as well, while bits 4 to 15 stay. Mode 3
// writes 6, which ANIGetPlayerMode reads back as 3. The mode is not masked, so it must lie in 0 to
// 7 to stay inside the nibble.
void AI_EvalFunc_ANISetPlayerMode_C(OBJ_tdst_GameObject* object, int32_t player, int32_t mode)
{
    if (ANI_tdst_ActionPlayer* p = PlayerOf(object, player))
        p->uw_Flags = uint16_t((p->uw_Flags & 0xFFF0u) | uint32_t(mode << 1));
}

void AI_EvalFunc_ANISetBoneMode_C(OBJ_tdst_GameObject* object, int32_t bone, int32_t mode)
{
    if (ANI_GetAnim(object)) OBJ_SetBoneMode(object, bone, int8_t(mode), true);
}

OBJ_tdst_GameObject* AI_EvalFunc_ANIGetBoneObject_C(OBJ_tdst_GameObject* object, int32_t bone)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    return anim && anim->pst_Skeleton ? OBJ_GetBoneObject(object, bone) : nullptr;
}

int32_t AI_EvalFunc_ANIIsTransitionBlending_C(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    return anim && (anim->uc_Players & kBlending) ? 1 : 0;
}

// Moves the tracks directly and not through ANI_Player_SetTime, and touches channel 0 only; the
// other channels of a blended player keep their place.
void AI_EvalFunc_ANIGoToEnd_C(OBJ_tdst_GameObject* object)
{
    if (ANI_tdst_Channel* c = FirstChannel(object, 0)) EVE_SetTracksToEnd(&c->st_List);
}

OBJ_tdst_GameObject* AI_EvalFunc_ANIGetBoneGroupObject_C(OBJ_tdst_GameObject* object, int32_t bone, int32_t member)
{
    OBJ_tdst_GameObject* b = AI_EvalFunc_ANIGetBoneObject_C(object, bone);
    if (!b) return nullptr;
    // Runs before the range test on purpose: a selector of -1, meaning no bone map, or one above
    // 240 must be turned away by the next line.
    if ((member & 0xFF) == 0xFF) member = SelectorOf(object, bone);
    if (member < 0 || member > 240) return nullptr;
    // The group hangs on the extended record of the bone's object, and both may be absent. The
    // member is then bounded by the group's count, and an entry within it may itself be null.
    const GRP_tdst_Group* g = b->pst_Extended ? b->pst_Extended->pst_Group : nullptr;
    return g && member < g->l_Count ? g->ppst_Objects[member] : nullptr;
}

float AI_GetMusicTime()
{
    int32_t instance = -1;
    // The music slot must report playing, have named an instance, and that instance must still be
    // playing before its position is asked for.
    if (SND_MusicSlot_IsPlaying(&instance) && instance != -1 && SND_IsPlaying(instance))
        return Sound3D_GetInstancePosition(instance);
    return -1.0f;
}

void AI_EvalFunc_ANISyncToMusic_C(OBJ_tdst_GameObject* const* objects, int32_t count, float offset)
{
    // The music time is read once, so all objects of the call are placed against the same moment.
    const float t = AI_GetMusicTime() + offset;
    if (t < 0.0f) return;
    // Objects without a main player are passed over. Seconds times frequency gives frames, and
    // dividing by 60 gives the track time ANI_Player_SetTime expects: at 2 s and frequency 30 that
    // is 60 frames, or 1.0 s.
    for (int32_t i = 0; i < count; i++)
        if (ANI_tdst_ActionPlayer* p = PlayerOf(objects[i], 0))
            ANI_Player_SetTime(&p->st_Player, t * p->st_Player.f_Frequency / 60.0f);
}

// A player counts as blended when its block holds exactly ACT_C_NbChannels channels; the weights
// play no part.
int32_t AI_EvalFunc_ANIIsBlended_C(OBJ_tdst_GameObject* object)
{
    ANI_tdst_ActionPlayer* p = PlayerOf(object, 0);
    return p && ANI_Player_ChannelCount(&p->st_Player) == ACT_C_NbChannels ? 1 : 0;
}

int32_t AI_EvalFunc_ANIChannelIsValid_C(OBJ_tdst_GameObject* object, int32_t channel)
{
    ANI_tdst_ActionPlayer* p = PlayerOf(object, 0);
    return p && ANI_Channel_IsValid(&p->st_Player, uint32_t(channel) & 0xFFu) ? 1 : 0;
}

void AI_EvalFunc_ANIResetChannels_C(OBJ_tdst_GameObject* object)
{
    if (ANI_tdst_ActionPlayer* p = PlayerOf(object, 0)) ANI_Player_Reset(&p->st_Player);
}

void AI_EvalFunc_ANISetChannelWeight_C(OBJ_tdst_GameObject* object, int32_t channel, float weight)
{
    if (ANI_tdst_ActionPlayer* p = PlayerOf(object, 0))
        ANI_SetChannelWeight(&p->st_Player, uint32_t(channel) & 0xFFu, std::clamp(weight, 0.0f, 1.0f));
}

float AI_EvalFunc_ANIGetChannelWeight_C(OBJ_tdst_GameObject* object, int32_t channel)
{
    const ANI_tdst_Channel* c = MainChannel(object, channel);
    return c ? c->f_Weight : 0.0f;
}

// Both flags are written on every call, so a caller who wants to change one must pass the present
// state of the other.
void AI_EvalFunc_ANISetChannelFlags_C(OBJ_tdst_GameObject* object, int32_t channel, int32_t keep, int32_t fixed)
{
    ANI_tdst_Channel* c = MainChannel(object, channel);
    if (!c) return;
    SetFlag(&c->uc_Flags, kKeepWeight, keep != 0);
    // The sense is inverted: a non-zero argument clears the bit, and IsChannelFlag8Clear then
    // answers 1.
    SetFlag(&c->uc_Flags, kFixedWeight, fixed == 0);
}

// Answers the bit itself, 4 or 0, and not 1 or 0.
int32_t AI_EvalFunc_ANIGetChannelFlag4_C(OBJ_tdst_GameObject* object, int32_t channel)
{
    const ANI_tdst_Channel* c = MainChannel(object, channel);
    return c ? c->uc_Flags & kKeepWeight : 0;
}

void AI_EvalFunc_ANIUpdateNow_C(OBJ_tdst_GameObject* object)
{
    if (ANI_GetAnim(object)) ANI_UpdateObjectNow(object);
}

void AI_EvalFunc_ANISetMainChannelFlag_C(OBJ_tdst_GameObject* object, int32_t on)
{
    if (ANI_tdst_Channel* c = MainChannel(object, 0)) SetFlag(&c->uc_Flags, kMainChannelFlag, on != 0);
}

namespace
{
/// Takes its argument, whatever its type, unread.
AI_tdst_Node* ReturnMinusOne(AI_tdst_Node* node)
{
    // The argument has to be taken even though it is ignored, or it would stay on the stack for
    // the next call. The buffer is sized and aligned for whatever type arrives.
    AI_ResetFuncRegisters();
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
    AI_TakeValue(v);
    AI_PushInt(-1);
    return node + 1;
}

int32_t GetPlayerFlags(OBJ_tdst_GameObject* o, int32_t player)
{
    ANI_tdst_ActionPlayer* p = PlayerOf(o, player);
    return p ? p->uw_Flags : 0;
}

// Bits are set first and cleared second, so a bit named in both masks ends up clear: 0x06 with set
// 0x10 and clear 0x02 becomes 0x14. The mode field lies in the same word, so masks touching bits 1
// to 3 also change what ANIGetPlayerMode answers.
void SetPlayerFlags(OBJ_tdst_GameObject* o, int32_t player, int32_t set, int32_t clear)
{
    if (ANI_tdst_ActionPlayer* p = PlayerOf(o, player)) p->uw_Flags = uint16_t((p->uw_Flags | set) & ~clear);
}

// Answers the matching bits in place, so a script should test for non-zero and not for 1. A
// missing player matches nothing.
int32_t TestPlayerFlags(OBJ_tdst_GameObject* o, int32_t player, int32_t mask)
{
    return GetPlayerFlags(o, player) & mask;
}

// Both objects need animation data, otherwise neither is touched. RestoreSkeletonGroup takes the
// same pair in the same order to undo the loan.
void ShareSkeletonGroup(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other)
{
    if (ANI_GetAnim(o) && ANI_GetAnim(other)) ANI_BorrowBones(o, other);
}

void RestoreSkeletonGroup(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other)
{
    if (ANI_GetAnim(o) && ANI_GetAnim(other)) ANI_ReturnBones(o, other);
}

void CopyAnimation(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other, int32_t action)
{
    if (ANI_GetAnim(o) && ANI_GetAnim(other)) ANI_SetPoseFromTemplate(o, other, action);
}

int32_t GetBoneMode(OBJ_tdst_GameObject* o, int32_t bone)
{
    return SelectorOf(o, bone);
}

// Looks at slot 1, the player being blended out, and only while the blending bit is set; a flag
// left in that slot outside a blend does not count.
int32_t IsTransitionOverlapped(OBJ_tdst_GameObject* o)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(o);
    const ANI_tdst_ActionPlayer* t = anim ? anim->apst_Players[1] : nullptr;
    return anim && (anim->uc_Players & kBlending) && t && (t->uc_Flags & 0x80) ? 1 : 0;
}

/// (array of objects, count, offset); the count is bounded by the array.
AI_tdst_Node* SyncToMusic(AI_tdst_Node* node)
{
    // Saved before the registers are reset, because the array argument below is resolved against
    // this instance.
    const AI_tdst_Instance* instance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    // Arguments come off the stack last to first: offset, count, array.
    const float offset = AI_TakeFloat();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg array = AI_TakeArrayArg(AI_Cw_RowObject, 0x32df, instance);
    OBJ_tdst_GameObject* objects[AI_Cul_MaxArrayArg];
    // Bounded three ways: negative counts become 0, the array's own size limits it, and so does
    // the local buffer the handles are resolved into.
    const int32_t n = std::clamp(count, 0, int32_t(std::min(array.ul_Count, AI_Cul_MaxArrayArg)));
    for (int32_t i = 0; i < n; i++)
    {
        // The elements are raw bytes holding 32-bit handles, so they are copied out with memcpy
        // and not read through a cast pointer.
        uint32_t handle;
        std::memcpy(&handle, array.puc_Elements + size_t(i) * 4, 4);
        objects[i] = AI_ValueToObject(handle);
    }
    AI_EvalFunc_ANISyncToMusic_C(objects, n, offset);
    return node + 1;
}

int32_t IsChannelFlag8Clear(OBJ_tdst_GameObject* o, int32_t channel)
{
    const ANI_tdst_Channel* c = MainChannel(o, channel);
    return c && !(c->uc_Flags & kFixedWeight) ? 1 : 0;
}

// Answers the bit itself, 2 or 0.
int32_t GetMainChannelFlag(OBJ_tdst_GameObject* o)
{
    const ANI_tdst_Channel* c = MainChannel(o, 0);
    return c ? c->uc_Flags & kMainChannelFlag : 0;
}

// Binds each script function id to its handler. SyncToMusic passes its id to AI_TakeArrayArg as
// well, so the two must be changed together.
const AI_tdst_FunctionRow kAnimRows[] = {
    AI_ROW(0x32c8, ANIGetFrequency, AI_ObjHandler<AI_EvalFunc_ANIGetFrequency_C>),
    AI_ROW(0x32c9, ANISetFrequency, AI_ObjHandler<AI_EvalFunc_ANISetFrequency_C>),
    AI_ROW(0x32ca, ANIGetFrame, AI_ObjHandler<AI_EvalFunc_ANIGetFrame_C>),
    AI_ROW(0x32cb, ANISetFrame, AI_ObjHandler<AI_EvalFunc_ANISetFrame_C>),
    AI_ROW(0x32cc, ANIGetFrameCount, AI_ObjHandler<AI_EvalFunc_ANIGetFrameCount_C>),
    AI_ROW(0x32cd, ANIReturnMinusOne, ReturnMinusOne),
    AI_ROW(0x32cf, ANIGetPlayerFlags, AI_ObjHandler<GetPlayerFlags>),
    AI_ROW(0x32d0, ANISetPlayerFlags, AI_ObjHandler<SetPlayerFlags>),
    AI_ROW(0x32d1, ANITestPlayerFlags, AI_ObjHandler<TestPlayerFlags>),
    AI_ROW(0x32d2, ANIGetPlayerMode, AI_ObjHandler<AI_EvalFunc_ANIGetPlayerMode_C>),
    AI_ROW(0x32d3, ANISetPlayerMode, AI_ObjHandler<AI_EvalFunc_ANISetPlayerMode_C>),
    AI_ROW(0x32d5, ANISetBoneMode, AI_ObjHandler<AI_EvalFunc_ANISetBoneMode_C>),
    AI_ROW(0x32d6, ANIGetBoneObject, AI_ObjHandler<AI_EvalFunc_ANIGetBoneObject_C>),
    AI_ROW(0x32d7, ANIIsTransitionBlending, AI_ObjHandler<AI_EvalFunc_ANIIsTransitionBlending_C>),
    AI_ROW(0x32d8, ANIGoToEnd, AI_ObjHandler<AI_EvalFunc_ANIGoToEnd_C>),
    AI_ROW(0x32d9, ANIShareSkeletonGroup, AI_ObjHandler<ShareSkeletonGroup>),
    AI_ROW(0x32da, ANIRestoreSkeletonGroup, AI_ObjHandler<RestoreSkeletonGroup>),
    AI_ROW(0x32db, ANICopyAnimation, AI_ObjHandler<CopyAnimation>),
    AI_ROW(0x32dc, ANIGetBoneMode, AI_ObjHandler<GetBoneMode>),
    AI_ROW(0x32dd, ANIGetBoneGroupObject, AI_ObjHandler<AI_EvalFunc_ANIGetBoneGroupObject_C>),
    AI_ROW(0x32de, ANIIsTransitionOverlapped, AI_ObjHandler<IsTransitionOverlapped>),
    AI_ROW(0x32df, ANISyncToMusic, SyncToMusic),
    AI_ROW(0x332c, ANIIsBlended, AI_ObjHandler<AI_EvalFunc_ANIIsBlended_C>),
    AI_ROW(0x332d, ANIChannelIsValid, AI_ObjHandler<AI_EvalFunc_ANIChannelIsValid_C>),
    AI_ROW(0x332e, ANIResetChannels, AI_ObjHandler<AI_EvalFunc_ANIResetChannels_C>),
    AI_ROW(0x332f, ANISetChannelWeight, AI_ObjHandler<AI_EvalFunc_ANISetChannelWeight_C>),
    AI_ROW(0x3330, ANIGetChannelWeight, AI_ObjHandler<AI_EvalFunc_ANIGetChannelWeight_C>),
    AI_ROW(0x3331, ANISetChannelFlags, AI_ObjHandler<AI_EvalFunc_ANISetChannelFlags_C>),
    AI_ROW(0x3332, ANIGetChannelFlag4, AI_ObjHandler<AI_EvalFunc_ANIGetChannelFlag4_C>),
    AI_ROW(0x3333, ANIIsChannelFlag8Clear, AI_ObjHandler<IsChannelFlag8Clear>),
    AI_ROW(0x3334, ANIUpdateNow, AI_ObjHandler<AI_EvalFunc_ANIUpdateNow_C>),
    AI_ROW(0x3335, ANISetMainChannelFlag, AI_ObjHandler<AI_EvalFunc_ANISetMainChannelFlag_C>),
    AI_ROW(0x3336, ANIGetMainChannelFlag, AI_ObjHandler<GetMainChannelFlag>),
};
}  // namespace

// A const object at namespace scope has internal linkage by default; extern is what lets other
// sources refer to this table.
extern const AI_tdst_FunctionTable AI_gst_AnimFunctions{"AIFanim.cpp", kAnimRows, sizeof kAnimRows / sizeof kAnimRows[0]};
