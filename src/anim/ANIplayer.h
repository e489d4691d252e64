#pragma once
// Action players and their blend channels: one or eight track lists of the
// current action item played at once, weights kept normalised, frequencies
// chosen so that every channel ends its cycle together, and the root motion
// of the channels mixed by weight into the object's pose. Also the action
// player proper: actions item by item, transitions, secondary actions and
// the per-object animation step; and the look control.

#include "anim/ACTkit.h"
#include "anim/EVEtrack.h"
#include "sdk/MATHs/MATHmatrix.h"

#include <cstdint>

struct OBJ_tdst_GameObject;
struct ANI_tdst_Anim;
struct WOR_tdst_World;

enum : uint8_t
{
    ANI_C_ChannelFlag_Eight = 0x01,       // channel 0: the block has 8 channels
    ANI_C_ChannelFlag_SavedPose = 0x02,   // channel 0: the saved pose is valid
    ANI_C_ChannelFlag_KeepWeight = 0x04,  // the weight survives an item change
    ANI_C_ChannelFlag_FixedWeight = 0x08, // the weight may not be cleared
    ANI_C_ChannelFlag_NotDominant = 0x10,
    ANI_C_ChannelFlag_Sync = 0x20,        // synchronise to channel 0 before playing
    ANI_C_ChannelFlag_ResetEnds = 0x40,   // channel 0: to the ends before the next play
};

struct ANI_tdst_Channel
{
    EVE_tdst_TrackList st_List;
    uint8_t uc_Flags;
    uint16_t uw_Duration;  ///< frames of its track 0
    float f_Frequency;
    float f_Weight;
    float f_ScaledTime;
};

struct ANI_tdst_Player
{
    ANI_tdst_Channel* pst_Channels;  ///< 1 or 8 (channel 0 flag 0x01)
    float f_Frequency;               ///< 60 by default; 0 freezes
};

enum : uint16_t
{
    ANI_C_PlayerFlag_ModeMask = 0x000F,
    ANI_C_PlayerFlag_Finished = 0x0080,
};

struct ANI_tdst_ActionPlayer
{
    uint16_t uw_Flags;
    ANI_tdst_Player st_Player;
    MATH_tdst_Matrix st_Matrix;  ///< reference matrix for root motion
    int16_t w_Action;
    uint8_t uc_Item;
    uint8_t uc_Flags;     ///< 0x80 blend from a held pose, 0x04 the old action had ended, transition flags
    uint8_t uc_State;     ///< 0x01 the channel's own step, 0x02 and 0x04 root-motion phases
    uint8_t uc_Blend;
    uint16_t uw_BlendProgress;  ///< 1/15360 s
    uint32_t aul_TrackMask[2];  ///< secondary: bone indices of the tracks it drives
    uint8_t uc_FadeIn, uc_FadeOut, uc_Repetitions;
};

/// Play modes of ANI_Player_Play.
enum ANI_tde_PlayMode : uint8_t
{
    ANI_C_Play_Main = 0,
    ANI_C_Play_BlendOut = 1,
    ANI_C_Play_Secondary = 2,
};

struct ANI_tdst_PlayRequest
{
    OBJ_tdst_GameObject* pst_Object;
    ANI_tdst_Anim* pst_Anim;
    ANI_tdst_ActionPlayer* pst_ActionPlayer;
    float f_Step;      ///< in: seconds; out: the leftover of a cycle end, in seconds
    ANI_tde_PlayMode e_Mode;
};

// ------------------------------------------------------------ blend channels

uint32_t ANI_Player_ChannelCount(const ANI_tdst_Player* player);
ANI_tdst_ActionPlayer* ANI_ActionPlayer_Create(OBJ_tdst_GameObject* object);
ANI_tdst_ActionPlayer* ANI_SecondaryPlayer_Create();
/// Frees the channel block (releasing the lists when asked) and the player.
void ANI_ActionPlayer_Free(ANI_tdst_ActionPlayer* player, bool releaseLists);
void ANI_Player_Free(ANI_tdst_Player* player, bool releaseLists);

void ANI_Player_SetFrequency(ANI_tdst_Player* player, float frequency);
void ANI_Player_SetTime(ANI_tdst_Player* player, float t);
void ANI_Channel_SetList(ANI_tdst_Channel* channel, EVE_tdst_TrackListData* data);
void ANI_Player_SetLists(ANI_tdst_Player* player, EVE_tdst_TrackListData* const lists[8], bool clearUnkept,
                         bool keepWeights, bool sameTest);
void ANI_Player_Reset(ANI_tdst_Player* player);
void ANI_Player_Copy(ANI_tdst_Player* player, const ANI_tdst_Player* source);
void ANI_Player_AddRefs(ANI_tdst_Player* player);
/// Gives the player another channel block (of the same channel count): with
/// eight channels each channel's weight, scaled time and flags are carried
/// over; the received block's lists are detached (its params stay its own).
/// Returns the player's previous block, lists and params untouched.
ANI_tdst_Channel* ANI_Player_SwapBlock(ANI_tdst_Player* player, ANI_tdst_Channel* block);
bool ANI_Channel_IsValid(const ANI_tdst_Player* player, uint32_t n);
bool ANI_Player_HasOtherChannels(const ANI_tdst_Player* player);
void ANI_SetChannelWeight(ANI_tdst_Player* player, uint32_t n, float weight);
void ANI_Player_NormaliseWeights(ANI_tdst_Player* player);
void ANI_Player_ComputeFrequencies(ANI_tdst_Player* player);
void ANI_Player_ScaleTimes(ANI_tdst_Player* player, float x);
void ANI_Player_SetEnds(ANI_tdst_Player* player);
/// Plays the player for the request's step; true when channel 0 ended a cycle
/// (its leftover, in seconds, goes back in the request's step).
bool ANI_Player_Play(ANI_tdst_Player* player, ANI_tdst_PlayRequest* request);
/// Plays every channel with a weight (scaled time when the block's saved-pose
/// flag is set) at step 0, every track started, without re-basing and with
/// the identity as reference, and mixes the poses they give the object by
/// weight; out = the mix, then the inverse of the object's pose (its local
/// matrix when attached), which is left as it was. False when nothing played.
bool ANI_Player_ComputePose(ANI_tdst_Player* player, OBJ_tdst_GameObject* object, MATH_tdst_Matrix* out);
void ANI_Player_SetFrequencyFromSpeed(ANI_tdst_Player* player, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
/// The speed at which channel 0's first owner track left off; false without two translation keys.
bool ANI_GetEndRootMotion(const ANI_tdst_Player* player, MATH_tdst_Vector* out);

// ------------------------------------------------------------ animation record

/// Frees a record: its action players, the secondary player, the kit
/// reference, the bone groups and bone maps it holds, its extras and itself.
void ANI_Free(ANI_tdst_Anim* anim, bool log);

// ------------------------------------------------------------ action player

/// Set to 1 when a new action or item starts, raised by one at each loop.
extern uint32_t ANI_gul_ActionChanged;
/// Transitions are looked up (off while the time recorder restores an action).
extern bool ANI_gb_Transitions;

/// The object's animation record, or null.
ANI_tdst_Anim* ANI_GetAnim(OBJ_tdst_GameObject* object);
/// Starts action n of the object's kit; a negative number forces it (top bit dropped).
void ACT_Action_Set(OBJ_tdst_GameObject* object, int32_t action, bool restart, ACT_tdst_Transition* transition);
void ACT_NextItem(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, float step);
void ANI_PlayMainAction(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, ANI_tdst_ActionPlayer* main, float step);
void ANI_StepObject(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, float step, MATH_tdst_Vector* velocity);
void ANI_UpdateObjectNow(OBJ_tdst_GameObject* object);
/// Runs an object's action players at once (bit 0 main, bit 1 secondary),
/// keeping the play globals.
void ANI_ApplyActionPlayersNow(OBJ_tdst_GameObject* object, int which);
/// Plays the action players where they stand (a step of 0, the frame time
/// held at 0 for the call): bit 0 the main player, bit 1 the secondary player
/// while it plays with a weight. Any object with animation data.
void ANI_ApplyPlayersAtPresent(OBJ_tdst_GameObject* object, int which);
/// The animation step of the world's animated objects (each attached before its first).
void OBJ_World_AnimationStep(WOR_tdst_World* world);
void ANI_SetSecondaryAction(OBJ_tdst_GameObject* object, int32_t action, bool restart);
void ANI_StopSecondaryAction(OBJ_tdst_GameObject* object);
/// True when the record is not null, its secondary action plays and it has a secondary player.
bool ANI_SecondaryActionActive(const ANI_tdst_Anim* anim);
float ANI_SecondaryPlayer_ComputeWeight(ANI_tdst_ActionPlayer* player, float step);
void ANI_SecondaryPlayer_Play(ANI_tdst_ActionPlayer* player, OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, float step);
float ANI_ShapeBlend(float value, bool easeIn, bool easeOut);
void ANI_StopBlending(OBJ_tdst_GameObject* object);
/// Gives the object the kit (one reference taken) and resets its action state.
void ANI_SetActionKit(OBJ_tdst_GameObject* object, ACT_tdst_ActionKit* kit);
/// No current, transition or pending action; the kit is kept.
void ANI_ResetActionState(OBJ_tdst_GameObject* object);
/// The skeleton index of a bone role (the look bones are roles 0 and 1); tests may replace it.
extern int32_t (*ANI_gpfn_GetBoneIndex)(OBJ_tdst_GameObject* object, int32_t role);
/// Turns the two look bones towards target (null: back to rest).
void ANI_LookAt(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* target, float rate, int kind, bool frontLimit,
                bool free, bool secondTakesAll, bool secondTakesNone);

// ------------------------------------------------------------ animated objects and bones

/// Queues the content an object file names for the animation and event-track
/// modules (its track list, main track list, bone map, skeleton and kit).
void ANI_QueueObjectContent(OBJ_tdst_GameObject* object);
/// Once per loaded animated object: bone group from the skeleton, references,
/// main player without a kit, bone matrices and the reference matrix.
void ANI_AttachAnimation(OBJ_tdst_GameObject* object, WOR_tdst_World* world);
/// The animation record of a duplicated object: own players and own bones fathered to it.
void ANI_Copy(WOR_tdst_World* world, OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source);
void ANI_Reinit(OBJ_tdst_GameObject* object);
/// Takes the template object's skeleton (own copies of its bones) and bone
/// map; with an action number (>= 0) poses the object on the first frame of
/// that action of the template's kit and freezes it there (frequency 0).
void ANI_SetPoseFromTemplate(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source, int32_t action);
OBJ_tdst_GameObject* ANI_GetBoneOwner(OBJ_tdst_GameObject* object);
/// Every bone of the skeleton (up to 64) takes its mode from the current bone
/// map (OBJ_SetBoneMode by index; untouched entries change nothing), then the
/// bone-visual flag is recomputed.
void ANI_ApplyBoneMap(OBJ_tdst_GameObject* object);
/// The modifier framework has no group-changed operation: nothing is called.
void ANI_NotifyGroupChanged(OBJ_tdst_GameObject* object, GRP_tdst_Group* group);
/// A new group of copies of the skeleton's objects, fathers re-pointed to the copies.
GRP_tdst_Group* GRP_DuplicateSkeleton(WOR_tdst_World* world, GRP_tdst_Group* skeleton);
/// Makes the group's objects the owner's bones: hierarchy and bone flags, the
/// owner as father of bones without one, each bone in the owner's world; with
/// bone links (additional matrices given as references) link i points at
/// bone i's matrix.
void GRP_AttachBones(GRP_tdst_Group* group, OBJ_tdst_GameObject* owner);
/// Adds the skeleton's objects, and the members of their own groups, to the
/// world when they are not there yet.
void GRP_AddSkeletonToWorld(GRP_tdst_Group* skeleton, WOR_tdst_World* world);
/// Each bone link of an object with references for additional matrices gets
/// the global matrix of its object (index -1) or that object's additional
/// matrix of its index; null when there is none.
void ANI_ResolveBoneLinks(OBJ_tdst_GameObject* object);
/// The object takes over the other's bone group (its own kept aside) and the
/// bones the other fathered hang on the object; the return undoes both.
void ANI_BorrowBones(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
void ANI_ReturnBones(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
/// Drops a reference; at zero removes the bone objects and frees the group.
void GRP_ReleaseBoneGroup(GRP_tdst_Group* group, bool log);
void GRP_ObjAttachGroup(OBJ_tdst_GameObject* object, GRP_tdst_Group* group);
void GRP_ObjDetachGroup(OBJ_tdst_GameObject* object, bool log);
