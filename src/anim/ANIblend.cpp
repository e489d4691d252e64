// Blend channels of the action players.

#include "anim/ANIplayer.h"

#include "anim/EVEplay.h"
#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHquaternion.h"

#include <cmath>
#include <cstring>

namespace
{
// Zero-filled memory is relied on by the callers: a new channel starts with no list, no params, no
// flags and weight 0 without being set field by field.
void* Alloc(size_t size)
{
    void* block = MEM_GetDefaultAllocator()->MallocOrThrow(uint32_t(size));
    std::memset(block, 0, size);
    return block;
}

// Both pointers are needed. ANI_Channel_SetList with a null list and ANI_Player_SwapBlock clear
// only the data pointer, so a channel can hold params and still have nothing to play.
bool Plays(const ANI_tdst_Channel* c) { return c->st_List.pst_Data && c->st_List.pst_Params; }

// Channel c's list at the phase of channel 0 (or at its end).
void TakePhase(ANI_tdst_Player* player, ANI_tdst_Channel* c)
{
    ANI_tdst_Channel* c0 = &player->pst_Channels[0];
    // With this flag the blended cycle has just ended with time left over, so the channel joins at
    // its end and starts the next cycle together with the others.
    if (c0->uc_Flags & ANI_C_ChannelFlag_ResetEnds)
    {
        EVE_SetTracksToEnd(&c->st_List);
        return;
    }
    float elapsed = 0.0f, total = 0.0f;
    EVE_GetTrackTime(&c0->st_List, 0, &elapsed, &total);
    // The phase is a fraction of track 0, so lists of different lengths line up: channel 0 at 15
    // of 60 gives 0.25, and a list of length 40 goes to 10. A zero length gives phase 0.
    float phase = total > 0.0f ? elapsed / total : 0.0f;
    float own = 0.0f;
    EVE_GetTrackTime(&c->st_List, 0, nullptr, &own);
    EVE_SetListTime(&c->st_List, phase * own);
}

// Does not clamp t: 0 gives a, 1 gives b, and values outside that range extrapolate.
void Lerp(MATH_tdst_Vector* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t)
{
    MATH_InitVector(out, a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t);
}
}  // namespace

// Returns 0 for a null player or one without a block, which the other functions use as their null
// test. The block's size is recorded only by the Eight flag of channel 0, so code that writes that
// channel's flags must preserve it.
uint32_t ANI_Player_ChannelCount(const ANI_tdst_Player* player)
{
    if (!player || !player->pst_Channels) return 0;
    return (player->pst_Channels[0].uc_Flags & ANI_C_ChannelFlag_Eight) ? ACT_C_NbChannels : 1u;
}

namespace
{
// The Eight flag must agree with the number of channels allocated, since every later loop takes
// its bound from it. Channel 0 starts dominant with the whole weight. The channels' own
// frequencies stay 0 until ANI_Player_ComputeFrequencies runs, as it does at the end of
// ANI_Player_SetLists.
ANI_tdst_ActionPlayer* NewPlayer(uint32_t channels)
{
    auto* p = static_cast<ANI_tdst_ActionPlayer*>(Alloc(sizeof(ANI_tdst_ActionPlayer)));
    p->st_Player.pst_Channels = static_cast<ANI_tdst_Channel*>(Alloc(channels * sizeof(ANI_tdst_Channel)));
    if (channels > 1) p->st_Player.pst_Channels[0].uc_Flags = ANI_C_ChannelFlag_Eight;
    p->st_Player.f_Frequency = 60.0f;
    p->st_Player.pst_Channels[0].f_Weight = 1.0f;
    for (uint32_t i = 1; i < channels; i++) p->st_Player.pst_Channels[i].uc_Flags = ANI_C_ChannelFlag_NotDominant;
    MATH_SetIdentityMatrix(&p->st_Matrix);
    p->w_Action = -1;
    p->uc_Item = 255;
    return p;
}
}  // namespace

ANI_tdst_ActionPlayer* ANI_ActionPlayer_Create(OBJ_tdst_GameObject* object)
{
    // A null object gets a single channel.
    bool eight = object && (object->ul_IdentityFlags & OBJ_C_IdentityFlag_EightChannels);
    return NewPlayer(eight ? ACT_C_NbChannels : 1u);
}

ANI_tdst_ActionPlayer* ANI_SecondaryPlayer_Create()
{
    return NewPlayer(1);
}

// Frees the channel block and its params but not the player itself, which may be embedded in an
// action player. Track lists are released only on request, once per channel, which matches the
// counting in ANI_Player_AddRefs.
void ANI_Player_Free(ANI_tdst_Player* player, bool releaseLists)
{
    if (!player || !player->pst_Channels) return;
    // Must be read before the block is freed, because the count comes from channel 0's flags.
    uint32_t n = ANI_Player_ChannelCount(player);
    for (uint32_t i = 0; i < n; i++)
    {
        ANI_tdst_Channel* c = &player->pst_Channels[i];
        if (releaseLists) EVE_ReleaseTrackList(c->st_List.pst_Data);
        if (c->st_List.pst_Params) MEM_Free(c->st_List.pst_Params);
    }
    MEM_Free(player->pst_Channels);
    // A null block makes the channel count 0, so a second call returns at once.
    player->pst_Channels = nullptr;
}

void ANI_ActionPlayer_Free(ANI_tdst_ActionPlayer* player, bool releaseLists)
{
    if (!player) return;
    ANI_Player_Free(&player->st_Player, releaseLists);
    MEM_Free(player);
}

// Gives the playing channels frequencies that make their cycles take equal time, whatever their
// lengths. With player frequency 60, weights 0.5 and 0.5 and durations 40 and 80, s is 60 and the
// channels get 40 and 80, so both finish after 60 units of step. It has to run again whenever a
// weight, a duration or the player's frequency changes.
void ANI_Player_ComputeFrequencies(ANI_tdst_Player* player)
{
    uint32_t n = ANI_Player_ChannelCount(player);
    if (!n) return;
    ANI_tdst_Channel* ch = player->pst_Channels;
    if (n == 1)
    {
        ch[0].f_Frequency = player->f_Frequency;
        return;
    }
    float s = 0.0f;
    for (uint32_t i = 0; i < n; i++)
        if (Plays(&ch[i]) && ch[i].f_Weight != 0.0f && ch[i].uw_Duration) s += ch[i].f_Weight * float(ch[i].uw_Duration);
    for (uint32_t i = 0; i < n; i++)
    {
        // Channels of weight 0 add nothing to s but still receive a frequency, so theirs is ready
        // when they fade in.
        if (!Plays(&ch[i])) continue;
        if (player->f_Frequency == 0.0f)
            ch[i].f_Frequency = 0.0f;
        else if (s > 0.0f)
            ch[i].f_Frequency = (player->f_Frequency / s) * float(ch[i].uw_Duration);
        else
            ch[i].f_Frequency = player->f_Frequency;
    }
}

void ANI_Player_SetFrequency(ANI_tdst_Player* player, float frequency)
{
    // An unchanged frequency returns without recomputing, so code that changes weights or lists
    // must call ANI_Player_ComputeFrequencies itself.
    if (!player || player->f_Frequency == frequency) return;
    player->f_Frequency = frequency;
    ANI_Player_ComputeFrequencies(player);
}

// The time t is in channel 0's own units; the other channels are moved to the same phase. For t =
// 15 with durations 60 and 40, the second list goes to 10. If channel 0 has no duration, the
// others keep their times.
void ANI_Player_SetTime(ANI_tdst_Player* player, float t)
{
    uint32_t n = ANI_Player_ChannelCount(player);
    if (!n) return;
    ANI_tdst_Channel* ch = player->pst_Channels;
    EVE_SetListTime(&ch[0].st_List, t);
    for (uint32_t i = 1; i < n; i++)
        if (ch[i].st_List.pst_Data && ch[0].uw_Duration)
            EVE_SetListTime(&ch[i].st_List, t / float(ch[0].uw_Duration) * float(ch[i].uw_Duration));
    // Clearing Sync keeps a later weight change from replacing the times just set.
    for (uint32_t i = 0; i < n; i++) ch[i].uc_Flags &= uint8_t(~ANI_C_ChannelFlag_Sync);
}

// Installs a list and restarts the channel's state, leaving its weight and frequency to the
// caller. It does not raise the list's reference count here; ANI_Player_AddRefs does that
// separately. With null data only the pointer is dropped, while params, flags and duration stay as
// they were.
void ANI_Channel_SetList(ANI_tdst_Channel* channel, EVE_tdst_TrackListData* data)
{
    if (!data)
    {
        channel->st_List.pst_Data = nullptr;
        return;
    }
    // An action's list is fixed up (data references, AI code) the first time
    // a channel takes it, as an object's own list is when it first plays.
    EVE_ResolveTrackList(data);
    EVE_InitTrackParams(&channel->st_List, data);
    for (uint32_t t = 0; t < data->uw_NumTracks; t++)
    {
        // These flags go into the list data itself, so they affect every channel and player that
        // uses the same list; the running flag below belongs to this channel alone.
        data->pst_AllTracks[t].uw_Flags |= EVE_C_TrackFlag_AutoStart | EVE_C_TrackFlag_Loop;
        channel->st_List.pst_Params[t].uw_Flags = EVE_C_ParamFlag_Running;
    }
    if (data->uw_NumTracks && data->pst_AllTracks[0].uw_NumEvents)
        data->pst_AllTracks[0].pst_AllEvents[0].uw_Flags |= EVE_C_EventFlag_Rebase;
    // Both flags describe how the previous list stood in its cycle and mean nothing for the new
    // one.
    channel->uc_Flags &= uint8_t(~(ANI_C_ChannelFlag_Sync | ANI_C_ChannelFlag_ResetEnds));
    // Track 0 stands for the whole list: its duration drives the frequencies and the phase
    // matching.
    channel->uw_Duration = EVE_GetTrackDuration(data, 0);
    channel->f_ScaledTime = 0.0f;
}

// The lists array needs an entry for each of the player's channels; a null entry empties its
// channel. With sameTest set, and every pointer equal to the current one, no list is restarted, so
// playback continues from its present time. Weights and frequencies are still handled as below.
void ANI_Player_SetLists(ANI_tdst_Player* player, EVE_tdst_TrackListData* const lists[8], bool clearUnkept,
                         bool keepWeights, bool sameTest)
{
    uint32_t n = ANI_Player_ChannelCount(player);
    if (!n) return;
    ANI_tdst_Channel* ch = player->pst_Channels;
    bool same = sameTest;
    for (uint32_t i = 0; same && i < n; i++) same = ch[i].st_List.pst_Data == lists[i];
    if (!same)
        for (uint32_t i = 0; i < n; i++) ANI_Channel_SetList(&ch[i], lists[i]);
    // From here ANI_Player_ComputePose weighs the channels by f_Weight again instead of
    // f_ScaledTime.
    ch[0].uc_Flags &= uint8_t(~ANI_C_ChannelFlag_SavedPose);
    if (!keepWeights)
    {
        for (uint32_t i = 1; i < n; i++)
        {
            if (ch[i].uc_Flags & ANI_C_ChannelFlag_FixedWeight) continue;
            // Runs before the test below, so clearing the flag also makes the channel lose its
            // weight in this same call. Channels with a fixed weight were skipped already.
            if (clearUnkept) ch[i].uc_Flags &= uint8_t(~ANI_C_ChannelFlag_KeepWeight);
            if (!(ch[i].uc_Flags & ANI_C_ChannelFlag_KeepWeight)) ch[i].f_Weight = 0.0f;
        }
        ANI_Player_NormaliseWeights(player);
    }
    // Needed even when the weights are kept, since new lists bring new durations; it comes after
    // the normalising because it reads the weights.
    ANI_Player_ComputeFrequencies(player);
}

// Gives all the weight back to channel 0 while leaving the lists in place. Channel 0 can take the
// player's frequency directly: with weight 1 and no other weights, the formula in
// ANI_Player_ComputeFrequencies reduces to that value.
void ANI_Player_Reset(ANI_tdst_Player* player)
{
    uint32_t n = ANI_Player_ChannelCount(player);
    if (!n) return;
    ANI_tdst_Channel* ch = player->pst_Channels;
    ch[0].f_Weight = 1.0f;
    ch[0].uc_Flags &= uint8_t(~(ANI_C_ChannelFlag_NotDominant | ANI_C_ChannelFlag_SavedPose));
    ch[0].f_Frequency = player->f_Frequency;
    for (uint32_t i = 1; i < n; i++)
    {
        ch[i].f_Weight = 0.0f;
        ch[i].uc_Flags = uint8_t((ch[i].uc_Flags & ~(ANI_C_ChannelFlag_KeepWeight | ANI_C_ChannelFlag_FixedWeight)) |
                                 ANI_C_ChannelFlag_NotDominant);
    }
}

// Makes the player continue from the source's exact position. Only channels present in both are
// copied, so an eight-channel player copying from a single one keeps its channels 1 and up.
void ANI_Player_Copy(ANI_tdst_Player* player, const ANI_tdst_Player* source)
{
    uint32_t n = ANI_Player_ChannelCount(player), m = ANI_Player_ChannelCount(source);
    if (!n || !m) return;
    player->f_Frequency = source->f_Frequency;
    for (uint32_t i = 0; i < n && i < m; i++)
    {
        ANI_tdst_Channel* d = &player->pst_Channels[i];
        const ANI_tdst_Channel* s = &source->pst_Channels[i];
        // The Eight flag describes the destination's own block. Taking it from an eight-channel
        // source would make a single-channel player index past its allocation.
        uint8_t eight = d->uc_Flags & ANI_C_ChannelFlag_Eight;
        // Comes first because it prepares the params and resets flags, duration and scaled time;
        // the copies below then overwrite those with the source's state.
        ANI_Channel_SetList(d, s->st_List.pst_Data);
        if (s->st_List.pst_Data && s->st_List.pst_Params && d->st_List.pst_Params)
            std::memcpy(d->st_List.pst_Params, s->st_List.pst_Params,
                        s->st_List.pst_Data->uw_NumTracks * sizeof(EVE_tdst_TrackParams));
        d->uc_Flags = uint8_t((s->uc_Flags & ~ANI_C_ChannelFlag_Eight) | eight);
        d->uw_Duration = s->uw_Duration;
        d->f_Frequency = s->f_Frequency;
        d->f_Weight = s->f_Weight;
        d->f_ScaledTime = s->f_ScaledTime;
    }
}

// Counts one reference per channel, so a list used by two channels is counted twice, as
// ANI_Player_Free releases it twice.
void ANI_Player_AddRefs(ANI_tdst_Player* player)
{
    uint32_t n = ANI_Player_ChannelCount(player);
    for (uint32_t i = 0; i < n; i++)
        if (EVE_tdst_TrackListData* d = player->pst_Channels[i].st_List.pst_Data) d->l_NbRefs++;
    if (player) player->f_Frequency = 60.0f;
}

// Installs the block and hands the old one to the caller, who then owns it with its lists and
// params. A null result means either that an argument was null and nothing changed, or that the
// player had no block before.
ANI_tdst_Channel* ANI_Player_SwapBlock(ANI_tdst_Player* player, ANI_tdst_Channel* block)
{
    if (!player || !block) return nullptr;
    ANI_tdst_Channel* old = player->pst_Channels;
    uint32_t n = ANI_Player_ChannelCount(player);
    uint32_t m = (block[0].uc_Flags & ANI_C_ChannelFlag_Eight) ? ACT_C_NbChannels : 1u;
    for (uint32_t i = 0; i < m; i++)
    {
        ANI_tdst_Channel* c = &block[i];
        // The lists stay with the block's previous player; the params are the block's own.
        c->st_List.pst_Data = nullptr;
        // Both sizes are tested because old is indexed by i and the flags carry the Eight bit;
        // between different sizes the new block keeps its own weights and flags.
        if (n == ACT_C_NbChannels && m == ACT_C_NbChannels)
        {
            c->f_Weight = old[i].f_Weight;
            c->f_ScaledTime = old[i].f_ScaledTime;
            c->uc_Flags = old[i].uc_Flags;
        }
    }
    player->pst_Channels = block;
    return old;
}

bool ANI_Channel_IsValid(const ANI_tdst_Player* player, uint32_t n)
{
    return n < ANI_Player_ChannelCount(player) && Plays(&player->pst_Channels[n]);
}

// Looks at lists only, not weights: a channel of weight 0 that has a list already sends
// ANI_Player_Play down its blending path.
bool ANI_Player_HasOtherChannels(const ANI_tdst_Player* player)
{
    uint32_t n = ANI_Player_ChannelCount(player);
    for (uint32_t i = 1; i < n; i++)
        if (Plays(&player->pst_Channels[i])) return true;
    return false;
}

// Channel 0 takes whatever the other playing channels leave of 1, then exactly one channel is
// marked dominant. Weights 0.25 and 0.25 elsewhere leave it 0.5. If the others exceed 1 its weight
// goes negative, which ANI_Player_Play clamps to 0.
void ANI_Player_NormaliseWeights(ANI_tdst_Player* player)
{
    uint32_t n = ANI_Player_ChannelCount(player);
    if (!n) return;
    ANI_tdst_Channel* ch = player->pst_Channels;
    float others = 0.0f;
    for (uint32_t i = 1; i < n; i++)
        if (Plays(&ch[i])) others += ch[i].f_Weight;
    ch[0].f_Weight = 1.0f - others;
    uint32_t dominant = 0;
    // The strict comparison lets the lowest index win a tie, so channel 0 stays dominant at 0.5
    // against 0.5.
    for (uint32_t i = 1; i < n; i++)
        if (Plays(&ch[i]) && ch[i].f_Weight > ch[dominant].f_Weight) dominant = i;
    for (uint32_t i = 0; i < n; i++)
    {
        if (i == dominant)
            ch[i].uc_Flags &= uint8_t(~ANI_C_ChannelFlag_NotDominant);
        else
            ch[i].uc_Flags |= ANI_C_ChannelFlag_NotDominant;
    }
    // Sync was set when the channel played in a blend. Its list is set once, to the end or to the
    // time track 0 has reached, and the flag is then dropped so that further weight changes leave
    // it alone.
    if (ch[0].f_Weight != 0.0f && (ch[0].uc_Flags & ANI_C_ChannelFlag_Sync))
    {
        if (ch[0].uc_Flags & ANI_C_ChannelFlag_ResetEnds)
            EVE_SetTracksToEnd(&ch[0].st_List);
        else
        {
            float elapsed = 0.0f;
            EVE_GetTrackTime(&ch[0].st_List, 0, &elapsed, nullptr);
            EVE_SetListTime(&ch[0].st_List, elapsed);
        }
        ch[0].uc_Flags &= uint8_t(~ANI_C_ChannelFlag_Sync);
    }
}

// A weight given for channel 0 does not last, since the normalising replaces it with the remainder
// left by the others. An unchanged weight returns early.
void ANI_SetChannelWeight(ANI_tdst_Player* player, uint32_t n, float weight)
{
    if (n >= ANI_Player_ChannelCount(player)) return;
    ANI_tdst_Channel* c = &player->pst_Channels[n];
    if (c->f_Weight == weight) return;
    // A channel fading in from 0 that played in an earlier blend has a stale time, so it takes
    // channel 0's phase. Without Sync its time was set on purpose or belongs to a fresh list, and
    // is kept. The old weight must still be in place for this test.
    if (c->f_Weight == 0.0f && weight != 0.0f && n && (c->uc_Flags & ANI_C_ChannelFlag_Sync))
    {
        TakePhase(player, c);
        c->uc_Flags &= uint8_t(~ANI_C_ChannelFlag_Sync);
    }
    c->f_Weight = weight;
    ANI_Player_NormaliseWeights(player);
    ANI_Player_ComputeFrequencies(player);
}

// Stores x times each weight, which ANI_Player_ComputePose uses as blend weights while SavedPose
// is set. A zero or negative x leaves the stored values untouched.
void ANI_Player_ScaleTimes(ANI_tdst_Player* player, float x)
{
    if (x <= 0.0f) return;
    uint32_t n = ANI_Player_ChannelCount(player);
    for (uint32_t i = 0; i < n; i++)
        if (Plays(&player->pst_Channels[i])) player->pst_Channels[i].f_ScaledTime = x * player->pst_Channels[i].f_Weight;
}

void ANI_Player_SetEnds(ANI_tdst_Player* player)
{
    uint32_t n = ANI_Player_ChannelCount(player);
    for (uint32_t i = 0; i < n; i++)
    {
        ANI_tdst_Channel* c = &player->pst_Channels[i];
        if (!Plays(c)) continue;
        EVE_SetTracksToEnd(&c->st_List);
        // The end position is deliberate, so a later weight change must not move the list to
        // another phase.
        c->uc_Flags &= uint8_t(~ANI_C_ChannelFlag_Sync);
    }
}

// Uses the ratio of the lengths of b and a: lengths 10 and 5 give 2. A null a gives 1, a null b
// gives 0 when a has length, and a zero-length a gives the cap of 255.
void ANI_Player_SetFrequencyFromSpeed(ANI_tdst_Player* player, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    float f = 1.0f;
    if (a)
    {
        float la = a->x * a->x + a->y * a->y + a->z * a->z;
        float lb = b ? b->x * b->x + b->y * b->y + b->z * b->z : 0.0f;
        f = la > 0.0f ? std::sqrt(lb / la) : 255.0f;
    }
    if (f > 255.0f) f = 255.0f;
    ANI_Player_SetFrequency(player, f);
}

// Derives the root's velocity at the end of channel 0's list from its last two vector keys.
// Positions 10 and 16 with an earlier key lasting 12, at player frequency 60, give 6 * 60 / 12 =
// 30. When it returns false, out is not written.
bool ANI_GetEndRootMotion(const ANI_tdst_Player* player, MATH_tdst_Vector* out)
{
    if (!ANI_Player_ChannelCount(player)) return false;
    EVE_tdst_TrackListData* data = player->pst_Channels[0].st_List.pst_Data;
    if (!data) return false;
    for (uint32_t t = 0; t < data->uw_NumTracks; t++)
    {
        EVE_tdst_Track* track = &data->pst_AllTracks[t];
        // Only the first track bound to neither an object nor a bone is examined; if it lacks two
        // usable keys the search ends there.
        if (track->pst_GameObject || track->uw_Gizmo != EVE_C_NoBone) continue;
        const EVE_tdst_Event* last = nullptr;
        for (int32_t e = int32_t(track->uw_NumEvents) - 1; e >= 0; e--)
        {
            const EVE_tdst_Event* ev = &track->pst_AllEvents[e];
            if ((ev->uw_Flags & EVE_C_EventFlag_TypeMask) != EVE_C_EventType_Key) continue;
            MATH_tdst_Vector v;
            if (!EVE_GetKeyVector(EVE_GetKey(track, ev), 0, &v)) continue;
            if (!last)
            {
                last = ev;
                continue;
            }
            MATH_tdst_Vector lv;
            EVE_GetKeyVector(EVE_GetKey(track, last), 0, &lv);
            // Walking backwards, ev is the earlier of the two keys, and its duration is taken as
            // the time between them.
            float duration = float(ev->uw_Duration);
            if (duration <= 0.0f) return false;
            float k = player->f_Frequency / duration;
            MATH_InitVector(out, (lv.x - v.x) * k, (lv.y - v.y) * k, (lv.z - v.z) * k);
            return true;
        }
        return false;
    }
    return false;
}

// ------------------------------------------------------------ play

bool ANI_Player_Play(ANI_tdst_Player* player, ANI_tdst_PlayRequest* r)
{
    // Advances the player by r->f_Step and returns whether the cycle ended. On return f_Step holds
    // the unused part of the step, so the caller can spend it on whatever plays next; the early
    // return below leaves it unchanged.
    uint32_t n = ANI_Player_ChannelCount(player);
    OBJ_tdst_GameObject* object = r->pst_Object;
    if (!n || !object) return false;
    ANI_tdst_Channel* ch = player->pst_Channels;
    float step = r->f_Step;
    r->f_Step = 0.0f;

    // The play globals are saved and restored around the play.
    OBJ_tdst_GameObject* savedOwner = EVE_gpst_Owner;
    MATH_tdst_Matrix* savedRef = EVE_gpst_CurrentRefMatrix;
    MATH_tdst_Vector* savedPos = EVE_gpst_RootPosition;
    MATH_tdst_Quaternion* savedRot = EVE_gpst_RootRotation;
    bool savedDominance = EVE_gb_NotDominant, savedFading = EVE_gb_FadingOut;
    float savedStep = TIM_gf_FrameTime;
    EVE_gpst_Owner = object;
    // The main play is relative to the object's extra matrix, the other modes to the action
    // player's own matrix. The result may be null, which the blend below handles by working
    // without a reference.
    MATH_tdst_Matrix* ref = (r->e_Mode != ANI_C_Play_Main && r->pst_ActionPlayer) ? &r->pst_ActionPlayer->st_Matrix
                                                                                   : OBJ_GetExtraMatrix(object);
    EVE_gpst_CurrentRefMatrix = ref;
    EVE_gb_FadingOut = r->e_Mode == ANI_C_Play_BlendOut;
    bool ended = false;

    if (!ANI_Player_HasOtherChannels(player))
    {
        if (Plays(&ch[0]))
        {
            float f = ch[0].f_Frequency;
            // Frequency 60 plays the step unscaled. At 30 a step of 2 advances the list by 1, and
            // a leftover of 0.5 in list time converts back to 0.5 * 60 / 30 = 1.
            TIM_gf_FrameTime = f * step / 60.0f;
            float left = 0.0f;
            ended = EVE_PlayTrackList(&ch[0].st_List, &left);
            if (ended && f != 0.0f) r->f_Step = left * 60.0f / f;
        }
    }
    else
    {
        if (ch[0].f_Weight < 0.0f) ch[0].f_Weight = 0.0f;
        // The previous cycle ended with all lists at their ends, so the scaled times start again
        // from 0 with the new one.
        if ((ch[0].uc_Flags & ANI_C_ChannelFlag_ResetEnds) && step > 0.0f)
            for (uint32_t i = 0; i < n; i++) ch[i].f_ScaledTime = 0.0f;
        if (step != 0.0f) ch[0].uc_Flags &= uint8_t(~ANI_C_ChannelFlag_ResetEnds);
        // Each channel must start from the same pose, so this copy is put back after every list
        // has played.
        MATH_tdst_Matrix saved = *object->pst_Matrices;
        // The root-motion slots start from the object's pose in reference space.
        MATH_tdst_Matrix local = saved;
        if (ref)
        {
            MATH_tdst_Matrix inv;
            MATH_InvertMatrix(&inv, ref);
            MATH_MulMatrixMatrix(&local, &saved, &inv);
        }
        MATH_tdst_Quaternion startRot;
        MATH_MatrixToQuaternion(&startRot, &local);
        MATH_tdst_Vector mixPos{};
        MATH_tdst_Quaternion mixRot{0, 0, 0, 1};
        float weights = 0.0f;
        bool first = true, zeroEnded = false, lateEnd = false;
        float zeroLeft = 0.0f;
        for (uint32_t i = 0; i < n; i++)
        {
            ANI_tdst_Channel* c = &ch[i];
            if (!Plays(c) || c->f_Weight <= 0.0f) continue;
            c->uc_Flags |= ANI_C_ChannelFlag_Sync;
            // Each channel gets its own copy of the start pose; the list writes its root motion
            // there through the globals, and the results are blended below.
            MATH_tdst_Vector pos = local.T;
            MATH_tdst_Quaternion rot = startRot;
            EVE_gpst_RootPosition = &pos;
            EVE_gpst_RootRotation = &rot;
            EVE_gb_NotDominant = (c->uc_Flags & ANI_C_ChannelFlag_NotDominant) != 0;
            TIM_gf_FrameTime = step * c->f_Frequency / 60.0f;
            float left = 0.0f;
            bool cycle = EVE_PlayTrackList(&c->st_List, &left);
            *object->pst_Matrices = saved;
            // The loop order matters: channel 0 decides first, and once it or an earlier channel
            // has ended the cycle, later channels' ends are ignored.
            if (i == 0)
            {
                zeroEnded = cycle;
                if (cycle && c->f_Frequency != 0.0f) zeroLeft = left * 60.0f / c->f_Frequency;
            }
            else if (cycle && !zeroEnded)
            {
                // A channel that ends its cycle before channel 0 ends the
                // blended cycle: its leftover, brought from its own time to
                // seconds by its frequency, is the player's, and every list
                // goes to its end so that the next step starts the cycle
                // again together. Without a step it only takes channel 0's phase.
                if (step == 0.0f || c->f_Frequency == 0.0f)
                    TakePhase(player, c);
                else
                {
                    zeroEnded = lateEnd = true;
                    zeroLeft = left * 60.0f / c->f_Frequency;
                }
            }
            if (first)
            {
                mixPos = pos;
                mixRot = rot;
                first = false;
            }
            else
            {
                // A running mean: weights 0.5, 0.25 and 0.25 use t = 1/3 and then 1/4, which
                // leaves the first position a share of 2/3 * 3/4 = 0.5. The weights therefore need
                // not sum to 1.
                float t = c->f_Weight / (weights + c->f_Weight);
                MATH_tdst_Vector p;
                Lerp(&p, &mixPos, &pos, t);
                mixPos = p;
                MATH_tdst_Quaternion q, other = rot;
                MATH_SlerpQuaternion(&q, &mixRot, &other, t, true);
                mixRot = q;
            }
            weights += c->f_Weight;
        }
        // If no channel had weight, the object keeps the pose it came with. Otherwise multiplying
        // by ref undoes the inverse applied to the start pose.
        if (!first)
        {
            MATH_tdst_Matrix m;
            MATH_SetIdentityMatrix(&m);
            MATH_QuaternionToMatrix(&m, &mixRot);
            m.T = mixPos;
            m.lType |= MATH_Cul_TypeTranslation;
            if (ref)
                MATH_MulMatrixMatrix(object->pst_Matrices, &m, ref);
            else
                *object->pst_Matrices = m;
        }
        // Waits until the loop is over, so that every channel has played its full step and entered
        // the mix before its list is moved.
        if (lateEnd) ANI_Player_SetEnds(player);
        ended = zeroEnded;
        r->f_Step = zeroLeft;
        if (zeroLeft != 0.0f) ch[0].uc_Flags |= ANI_C_ChannelFlag_ResetEnds;
    }

    EVE_gpst_Owner = savedOwner;
    EVE_gpst_CurrentRefMatrix = savedRef;
    // The root pointers still refer to locals of the loop, so they must be put back before
    // returning.
    EVE_gpst_RootPosition = savedPos;
    EVE_gpst_RootRotation = savedRot;
    EVE_gb_NotDominant = savedDominance;
    EVE_gb_FadingOut = savedFading;
    TIM_gf_FrameTime = savedStep;
    return ended;
}

// Computes the blended pose relative to the object's current one without advancing time or leaving
// the object moved. It returns false, with out untouched, when no playing channel has a positive
// weight.
bool ANI_Player_ComputePose(ANI_tdst_Player* player, OBJ_tdst_GameObject* object, MATH_tdst_Matrix* out)
{
    uint32_t n = ANI_Player_ChannelCount(player);
    if (!n || !object || !out) return false;
    ANI_tdst_Channel* ch = player->pst_Channels;
    bool byTime = (ch[0].uc_Flags & ANI_C_ChannelFlag_SavedPose) != 0;
    // An object with a father is posed through its local matrix; without a father or a local
    // matrix, its own matrix is used.
    MATH_tdst_Matrix* pose = OBJ_GetFather(object) ? OBJ_GetLocalMatrix(object) : nullptr;
    if (!pose) pose = object->pst_Matrices;
    const MATH_tdst_Matrix saved = *pose;

    OBJ_tdst_GameObject* savedOwner = EVE_gpst_Owner;
    MATH_tdst_Matrix* savedRef = EVE_gpst_CurrentRefMatrix;
    MATH_tdst_Vector* savedPos = EVE_gpst_RootPosition;
    MATH_tdst_Quaternion* savedRot = EVE_gpst_RootRotation;
    bool savedRebase = EVE_gb_Rebase;
    float savedStep = TIM_gf_FrameTime;
    MATH_tdst_Matrix identity;
    MATH_SetIdentityMatrix(&identity);
    EVE_gpst_Owner = object;
    // With an identity reference and no root slots, the result is read straight from the pose
    // matrix after each list.
    EVE_gpst_CurrentRefMatrix = &identity;
    EVE_gpst_RootPosition = nullptr;
    EVE_gpst_RootRotation = nullptr;
    EVE_gb_Rebase = false;
    TIM_gf_FrameTime = 0.0f;

    MATH_tdst_Vector mixPos{};
    MATH_tdst_Quaternion mixRot{0, 0, 0, 1};
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; i++)
    {
        ANI_tdst_Channel* c = &ch[i];
        // Stored times work as weights because t below is a ratio and a common factor cancels:
        // weights 0.25 and 0.75 scaled by 3 still give t = 0.75.
        float w = byTime ? c->f_ScaledTime : c->f_Weight;
        if (!Plays(c) || w <= 0.0f) continue;
        *pose = saved;
        EVE_RunAllTracks(&c->st_List, true);
        EVE_PlayTrackList(&c->st_List, nullptr);
        MATH_tdst_Quaternion q;
        MATH_MatrixToQuaternion(&q, pose);
        if (sum == 0.0f)
        {
            mixPos = pose->T;
            mixRot = q;
        }
        else
        {
            float t = w / (sum + w);
            MATH_tdst_Vector p;
            Lerp(&p, &mixPos, &pose->T, t);
            mixPos = p;
            MATH_tdst_Quaternion mixed;
            MATH_SlerpQuaternion(&mixed, &mixRot, &q, t, true);
            mixRot = mixed;
        }
        sum += w;
    }
    *pose = saved;
    EVE_gpst_Owner = savedOwner;
    EVE_gpst_CurrentRefMatrix = savedRef;
    EVE_gpst_RootPosition = savedPos;
    EVE_gpst_RootRotation = savedRot;
    EVE_gb_Rebase = savedRebase;
    TIM_gf_FrameTime = savedStep;
    if (sum == 0.0f) return false;

    MATH_tdst_Matrix mixed, inverse;
    MATH_SetIdentityMatrix(&mixed);
    MATH_QuaternionToMatrix(&mixed, &mixRot);
    mixed.T = mixPos;
    mixed.lType |= MATH_Cul_TypeTranslation;
    // Multiplying by the inverse of the saved pose makes out the change that, followed by that
    // pose, yields the blended one.
    MATH_InvertMatrix(&inverse, &saved);
    MATH_MulMatrixMatrix(out, &mixed, &inverse);
    return true;
}

// ------------------------------------------------------------ record

void ANI_Free(ANI_tdst_Anim* anim, bool log)
{
    // Frees the record and what it holds. The order counts: the players go first, because their
    // release depends on whether a kit is still attached, and the record goes last, because
    // everything is reached through it.
    if (!anim) return;
    for (ANI_tdst_ActionPlayer*& p : anim->apst_Players)
    {
        // Without a kit the players hold their lists' references themselves.
        ANI_ActionPlayer_Free(p, anim->pst_ActionKit == nullptr);
        p = nullptr;
    }
    // The secondary player's params and block are freed here, but its track lists are not
    // released.
    ANI_ActionPlayer_Free(anim->pst_SecondaryPlayer, false);
    anim->pst_SecondaryPlayer = nullptr;
    // The object holds its kit from its attach on (its first animation step);
    // before that the kit and its actions' track lists are their loader's.
    if (anim->uc_Flags & 0x04) ACT_FreeActionKit(&anim->pst_ActionKit, false);
    anim->pst_ActionKit = nullptr;
    anim->pst_CurrentAction = nullptr;
    // Borrowed bones stay with their owner; the object's own group is freed.
    if (anim->pst_SavedSkeleton)
    {
        // Put back before the release below, so that the release acts on the object's own group
        // and not on the borrowed one.
        anim->pst_Skeleton = anim->pst_SavedSkeleton;
        anim->pst_SavedSkeleton = nullptr;
    }
    // Only groups this module made hold references; others belong to their maker.
    if (anim->pst_Skeleton && anim->pst_Skeleton->l_NbRefs > 0) GRP_ReleaseBoneGroup(anim->pst_Skeleton, log);
    anim->pst_Skeleton = nullptr;
    if (anim->pst_TemplateSkeleton && anim->pst_TemplateSkeleton->l_NbRefs > 0) GRP_Release(anim->pst_TemplateSkeleton);
    anim->pst_TemplateSkeleton = nullptr;
    if (anim->pst_DefaultBoneMap && (anim->uc_Flags & 0x04)) ANI_ReleaseBoneMap(anim->pst_DefaultBoneMap);
    // The current map is only dropped, never released through its own pointer; the release above
    // goes through the default map alone.
    anim->pst_DefaultBoneMap = anim->pst_CurrentBoneMap = nullptr;
    LIGHT_FreeLightSet(anim->pst_LightSet);
    anim->pst_LightSet = nullptr;
    OBJ_Free(anim->pst_Extra);
    OBJ_Free(anim);
}
