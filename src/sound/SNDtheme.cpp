// The theme list, theme players and their playlists.

#include "sound/SNDtheme.h"

#include "sound/SNDcomposite.h"
#include "sound/SNDmanager.h"
#include "sound/SNDresource.h"
#include "sound/SNDvoiceplayer.h"

#include <algorithm>
#include <deque>
#include <new>
#include <vector>

namespace
{
constexpr uint32_t kMaxItems = 4096;  // parts of one playlist, repeats unrolled
// Stands in r_Position for a playlist that has played out. It is -2.0, so callers can tell it from
// the -1.0 that SND_ThemeList_GetPosition returns when no theme player holds the playlist.
constexpr SndReal kFinished = -2 * SND_C_RealOne;

// ChooseNext records its last choice here, and OnNeedNext reads it to learn whether the playlist
// changes along with the part. Only kNew and kStopped let a new play call Start; in the other
// states the playlist waits in p_Next until the voice asks for a part.
enum State : int32_t
{
    kNew = 1, kNextPart = 2, kNextPlaylist = 3, kEndPart = 4, kAligned = 5, kStopped = 6,
};

struct Playlist
{
    int32_t l_Id;
    const SND_tdst_BinRes* p_Res;  // the theme resource (its volume offset)
    const SndThemeRes* p_Theme;
    std::vector<SND_tdst_BinRes*> a_Items;
    SND_tdst_BinRes* p_End;
    // Start of the playing part within the playlist, the sum of the durations before it, or
    // kFinished.
    SndReal r_Position;
    uint32_t ul_Active;
    uint32_t ul_Index;  // the part that plays now
};

// A part of a playlist: item index, -1 the end part; no playlist: none.
struct Part
{
    Playlist* p_List = nullptr;
    int32_t l_Index = 0;
    // Needs a playlist: a default Part has none and must be tested through p_List first.
    SND_tdst_BinRes* Res() const { return l_Index < 0 ? p_List->p_End : p_List->a_Items[size_t(l_Index)]; }
    bool operator==(const Part& o) const { return p_List == o.p_List && l_Index == o.l_Index; }
};

// Owns its playlists through p_Current, p_Next and a_Retired. p_Active and p_Previous only point
// at playlists held there, so FreePlaylist has to clear them too.
struct ThemePlayer
{
    int32_t l_State = kNew;
    SND_tdhPlayHandle h_Voice = SND_C_NoPlayHandle;
    uint32_t ul_ThemeId = 0;
    SndReal r_StartOffset = 0;
    bool b_OffsetPending = false;
    Playlist* p_Current = nullptr;
    Playlist* p_Active = nullptr;
    Playlist* p_Next = nullptr;
    Playlist* p_Previous = nullptr;
    // Playlists no longer chosen from. They stay so that their last part can play out and their
    // handles can still be asked, until SND_ThemeList_IsPlaying finds them finished or the player
    // is freed.
    std::vector<Playlist*> a_Retired;
    // st_Current is the part last handed to the voice, which may not sound yet; the front of
    // a_Queued is the older one still playing out.
    Part st_Previous, st_Current;
    std::deque<Part> a_Queued;
    // b_Deferred: a track fade waits for SND_ThemeList_Update. b_Deferred2: it must also wait for
    // the next part to start. b_Applied: tracks are faded out and have to come back at the switch.
    bool b_Deferred = false, b_Applied = false, b_Deferred2 = false;
    SndPar st_Par = {};
};

std::vector<ThemePlayer*> s_Players;
std::vector<Playlist*> s_Playlists;  // the playlist handle is the index

bool Live(SND_tdhPlayHandle h)
{
    return h && h != SND_C_NoPlayHandle;
}

SndReal Duration(const SND_tdst_BinRes* res)
{
    // A negative duration counts as 0, so that sums over parts never run backwards.
    const SndReal d = GetResourceDuration(res);
    return d > 0 ? d : 0;
}

Playlist* Find(int32_t id)
{
    return id >= 0 && size_t(id) < s_Playlists.size() ? s_Playlists[size_t(id)] : nullptr;
}

// The player that owns the playlist, or null. The search covers the three owning places only.
ThemePlayer* Holder(const Playlist* pl)
{
    for (ThemePlayer* tp : s_Players)
    {
        if (tp->p_Current == pl || tp->p_Next == pl) return tp;
        if (std::find(tp->a_Retired.begin(), tp->a_Retired.end(), pl) != tp->a_Retired.end()) return tp;
    }
    return nullptr;
}

// Unrolls the theme's parts: loop groups repeated, a group's first entry
// once more after its repeats.
void Unroll(const SndThemeRes* t, std::vector<SND_tdst_BinRes*>* items)
{
    auto add = [items](SND_tdst_BinRes* res) {
        // Parts beyond the limit are dropped silently, so a large repeat count cannot grow the
        // list without bound.
        if (items->size() < kMaxItems) items->push_back(res);
    };
    for (uint32_t i = 0; i < t->ul_Count; ++i)
    {
        const SndCompositeEntry& e = t->p_Parts[i];
        if (!IsResourceLoaded(e.p_Res)) continue;
        if (!e.l_Value)
        {
            add(e.p_Res);
            continue;
        }
        // A group runs from this entry up to the next one with ul_Flag set, or to the end of the
        // list. An entry that has the flag itself is a group of one and plays exactly ul_Repeat
        // times, not at all when that is 0.
        uint32_t last = i;
        if (!e.ul_Flag)
            while (last + 1 < t->ul_Count && !t->p_Parts[last].ul_Flag) ++last;
        for (uint32_t r = 0; r < e.ul_Repeat && items->size() < kMaxItems; ++r)
            for (uint32_t k = i; k <= last; ++k)
                if (IsResourceLoaded(t->p_Parts[k].p_Res)) add(t->p_Parts[k].p_Res);
        // The outer loop does not skip the group, so its other entries follow from their own
        // turns. With A (repeat 2, no flag) and B (l_Value 0, flag), the repeats give A B A B,
        // this line adds A and the next turn adds B: A B A B A B.
        if (!e.ul_Flag) add(e.p_Res);
    }
}

Playlist* Build(SND_tdst_BinRes* theme)
{
    const SndThemeRes* t = SND_ThemeOf(theme);
    if (!t) return nullptr;
    auto* pl = new (std::nothrow) Playlist{-1, theme, t, {}, nullptr, 0, 0, 0};
    if (!pl) return nullptr;
    Unroll(t, &pl->a_Items);
    if (t->ul_HasEnd && IsResourceLoaded(t->st_End.p_Res)) pl->p_End = t->st_End.p_Res;
    // Checked before the playlist enters the table, so a plain delete is enough here. Later code
    // relies on a playlist having at least one part.
    if (pl->a_Items.empty()) return delete pl, nullptr;
    // Takes the lowest free slot, so the handle of a freed playlist can come back for a new one.
    for (size_t i = 0; i < s_Playlists.size() && pl->l_Id == -1; ++i)
        if (!s_Playlists[i]) s_Playlists[i] = pl, pl->l_Id = int32_t(i);
    if (pl->l_Id == -1)
    {
        s_Playlists.push_back(pl);
        pl->l_Id = int32_t(s_Playlists.size() - 1);
    }
    return pl;
}

// Removes each reference the player holds before the delete, queued parts included, because the
// voice's later notifications walk that queue. The table slot is emptied rather than erased, which
// keeps the other handles valid.
void FreePlaylist(ThemePlayer* tp, Playlist* pl)
{
    if (!pl) return;
    tp->a_Retired.erase(std::remove(tp->a_Retired.begin(), tp->a_Retired.end(), pl), tp->a_Retired.end());
    for (Playlist** p : {&tp->p_Current, &tp->p_Active, &tp->p_Next, &tp->p_Previous})
        if (*p == pl) *p = nullptr;
    tp->a_Queued.erase(std::remove_if(tp->a_Queued.begin(), tp->a_Queued.end(),
                                      [pl](const Part& p) { return p.p_List == pl; }),
                       tp->a_Queued.end());
    if (tp->st_Current.p_List == pl) tp->st_Current = {};
    if (tp->st_Previous.p_List == pl) tp->st_Previous = {};
    s_Playlists[size_t(pl->l_Id)] = nullptr;
    delete pl;
}

// Moves ownership to a_Retired; the caller clears p_Current or p_Next. Pass finished as false
// while the playlist's last part still sounds, so that its handle keeps reporting it as playing.
void Retire(ThemePlayer* tp, Playlist* pl, bool finished)
{
    if (!pl) return;
    if (finished) pl->r_Position = kFinished;
    if (std::find(tp->a_Retired.begin(), tp->a_Retired.end(), pl) == tp->a_Retired.end()) tp->a_Retired.push_back(pl);
}

// The part after part in its playlist: the loop start after the last one
// unless the theme plays once; none after the end part.
Part NextPart(const Part& part)
{
    const Playlist* pl = part.p_List;
    if (!pl || part.l_Index < 0) return {};
    const uint32_t count = uint32_t(pl->a_Items.size());
    // With four parts and ul_StartIndex 1, part 2 leads to 3 and part 3 back to 1. A start index
    // outside the list ends the playlist as ul_PlayOnce does.
    if (uint32_t(part.l_Index) + 1 < count) return {part.p_List, part.l_Index + 1};
    if (pl->p_Theme->ul_PlayOnce || pl->p_Theme->ul_StartIndex >= count) return {};
    return {part.p_List, int32_t(pl->p_Theme->ul_StartIndex)};
}

// Picks the part to hand over and sets l_State to match, but leaves p_Current and p_Next alone:
// OnNeedNext makes the switch. The result has no playlist when nothing is left to play.
Part ChooseNext(ThemePlayer* tp)
{
    if (tp->l_State == kStopped || !tp->p_Current) return {};
    Playlist* cur = tp->p_Current;
    if (tp->p_Next && tp->p_Next->p_Theme->ul_Mode == 3)
    {
        // The new playlist goes on one part after the one that plays now. From part 2 it enters at
        // 3, or at 0 if it has only three parts.
        uint32_t index = cur->ul_Index + 1;
        if (index >= tp->p_Next->a_Items.size()) index = 0;
        tp->r_StartOffset = 0;
        // Time of the parts skipped in the new playlist. It is kept aside until OnPartStarted,
        // when the new playlist is really heard.
        for (uint32_t i = 0; i < index; ++i) tp->r_StartOffset += Duration(tp->p_Next->a_Items[i]);
        tp->b_OffsetPending = true;
        tp->l_State = kAligned;
        return {tp->p_Next, int32_t(index)};
    }
    if (tp->p_Next)
    {
        // The end part comes before the switch. It then becomes st_Current, so the next request
        // passes this test and reaches the new playlist.
        if (cur->p_End && !(tp->st_Current == Part{cur, -1}))
        {
            tp->l_State = kEndPart;
            return {cur, -1};
        }
        tp->l_State = kNextPlaylist;
        return {tp->p_Next, 0};
    }
    tp->l_State = kNextPart;
    // Start clears st_Current, which makes a fresh start begin at part 0.
    if (!tp->st_Current.p_List) return {cur, 0};
    const Part next = NextPart(tp->st_Current);
    if (next.p_List) return next;
    // A playlist that does not loop closes with its end part, once: the index test keeps the end
    // part from following itself.
    if (cur->p_End && tp->st_Current.p_List == cur && tp->st_Current.l_Index >= 0) return {cur, -1};
    return {};
}

// Fades every masked track of the audible MultiTrack part.
void FadeTracks(ThemePlayer* tp, SndReal duration, bool masked, bool others, SndReal volume)
{
    const SND_tdst_BinRes* res = tp->st_Current.p_List ? tp->st_Current.Res() : nullptr;
    if (!res || res->ul_Type != SND_C_ResMultiTrack || !tp->p_Current) return;
    const SndThemeRes* t = tp->p_Current->p_Theme;
    // ul_TrackMask has 32 bits, so tracks past that cannot be addressed. Tracks in the mask take
    // the given duration, the others change at once.
    for (uint32_t i = 0; i < res->ul_TrackCount && i < 32; ++i)
    {
        const bool in = (t->ul_TrackMask >> i) & 1u;
        if ((in && masked) || (!in && others))
            SetTransitionTrackFade(tp->h_Voice, volume, in ? duration : 0, t->l_Curve2, int32_t(i));
    }
}

SndReal Remaining(const ThemePlayer* tp)
{
    const SndReal position = GetTransitionPosition(tp->h_Voice);
    return Duration(tp->st_Current.Res()) - (position > 0 ? position : 0);
}

// Fades the masked tracks out ahead of an aligned switch so that they are silent by the end of the
// part. With r_Fade2 at 2 s and 5 s left, the fade waits for SND_ThemeList_Update; with 1.5 s left
// it starts now and lasts 1.5 s.
void PrepareTrackTransition(ThemePlayer* tp)
{
    if (!tp->st_Current.p_List || tp->st_Current.Res()->ul_Type != SND_C_ResMultiTrack || !tp->p_Current) return;
    const SndThemeRes* t = tp->p_Current->p_Theme;
    if (t->ul_Immediate)
    {
        FadeTracks(tp, t->r_Fade2, true, false, SND_C_Silence);
        tp->b_Applied = true;
        return;
    }
    const SndReal r = Remaining(tp);
    // Once a following part is queued, st_Current is that part and not the one heard, so the fade
    // waits until it starts.
    if (t->r_Fade2 < r)
        tp->b_Deferred = true;
    else if (tp->a_Queued.size() > 1)
        tp->b_Deferred = tp->b_Deferred2 = true;
    else
    {
        FadeTracks(tp, r, true, false, SND_C_Silence);
        tp->b_Applied = true;
    }
}

void RestoreTracks(ThemePlayer* tp)
{
    if (tp->p_Current) FadeTracks(tp, tp->p_Current->p_Theme->r_Fade1, true, true, 0);
    tp->b_Applied = false;
}

SndPar WithThemeOffset(const SndPar* par, const Playlist* pl)
{
    SndPar p = par ? *par : SndPar{};
    const SndReal offset = pl ? pl->p_Res->r_VolumeOffset : 0;
    // Only a negative offset counts. The sum is made in 64 bits and held at silence, as two low
    // volumes could overflow an SndReal.
    if (offset < 0) p.r_Volume = SndReal(std::max<int64_t>(int64_t(p.r_Volume) + offset, SND_C_Silence));
    return p;
}

// Starts the current playlist, on a new voice or behind the last part of one that still runs, as
// after OnNeedNext found nothing more to play. Returns -1 when no part or voice is to be had; the
// caller then frees the playlist.
int32_t Start(ThemePlayer* tp)
{
    tp->st_Current = {};
    const Part first = ChooseNext(tp);
    if (!first.p_List) return -1;
    if (tp->l_State == kAligned) PrepareTrackTransition(tp);
    const SndPar par = WithThemeOffset(&tp->st_Par, tp->p_Current);
    if (!Live(tp->h_Voice))
    {
        tp->h_Voice = PlayTransition(first.Res(), nullptr, &par);
        if (!Live(tp->h_Voice)) return -1;
    }
    else
    {
        if (!SetTransitionParameters(tp->h_Voice, &par))
        {
            tp->h_Voice = SND_C_NoPlayHandle;
            return -1;
        }
        if (!SetNextTransition(tp->h_Voice, first.Res()))
        {
            Retire(tp, tp->p_Current, true);
            tp->p_Current = nullptr;
            tp->l_State = kStopped;
        }
    }
    if (tp->p_Current)
    {
        tp->p_Current->ul_Active = 1;
        tp->p_Active = tp->p_Current;
    }
    tp->a_Queued.push_back(first);
    tp->st_Previous = tp->st_Current = first;
    return 0;
}

void OnNeedNext(ThemePlayer* tp)
{
    const Part next = ChooseNext(tp);
    if (next.p_List && tp->p_Current)
    {
        if (tp->l_State == kNextPlaylist || tp->l_State == kAligned)
        {
            // The index must be set before p_Next moves, as Advance counts on from it.
            if (tp->l_State == kAligned) tp->p_Next->ul_Index = uint32_t(next.l_Index);
            // Retired but not finished: its last part still sounds, and OnPartStarted marks the
            // end when the new playlist is heard.
            Retire(tp, tp->p_Current, false);
            tp->p_Previous = tp->p_Current;
            tp->p_Current = tp->p_Next;
            tp->p_Next = nullptr;
        }
        tp->st_Previous = tp->st_Current;
        tp->st_Current = next;
        if (SetNextTransition(tp->h_Voice, next.Res()))
        {
            tp->b_Deferred = false;
            tp->a_Queued.push_back(next);
            return;
        }
    }
    // Reached when nothing is left or the voice refuses the part. The voice is not stopped, so
    // what it already holds can play out.
    Retire(tp, tp->p_Current, false);
    tp->p_Current = nullptr;
    tp->l_State = kStopped;
}

// The part after the one that has just played out: index and position.
void Advance(Playlist* pl, const Part& part)
{
    // Nothing follows the end part, so the playlist is over.
    if (part.l_Index < 0) return void(pl->r_Position = kFinished);
    if (pl->r_Position == kFinished) return;
    if (++pl->ul_Index < pl->a_Items.size())
    {
        pl->r_Position += Duration(part.Res());
        return;
    }
    pl->ul_Index = 0;
    const SndThemeRes* t = pl->p_Theme;
    if (!t->ul_PlayOnce && t->ul_StartIndex < pl->a_Items.size())
    {
        // Back at the loop start, the position is the time of the parts before it. With parts of 4
        // s and ul_StartIndex 2 it becomes 8 s, not 0.
        pl->ul_Index = t->ul_StartIndex;
        pl->r_Position = 0;
        for (uint32_t i = 0; i < t->ul_StartIndex; ++i) pl->r_Position += Duration(pl->a_Items[i]);
    }
    else if (!pl->p_End)
        pl->r_Position = kFinished;
}

void OnPartStarted(ThemePlayer* tp)
{
    if (tp->a_Queued.empty()) return;
    // Copied, because the entry is popped below. It is the part that has just played out; the one
    // after it in the queue is now heard.
    const Part head = tp->a_Queued.front();
    Advance(head.p_List, head);
    tp->b_Deferred2 = false;
    // Two neighbours from different playlists mark the moment of the switch. Only here does
    // p_Active change, so until then positions are reported for the old playlist.
    if (tp->a_Queued.size() > 1 && tp->a_Queued[1].p_List != head.p_List)
    {
        if (tp->b_Applied) RestoreTracks(tp);
        head.p_List->ul_Active = 0;
        head.p_List->r_Position = kFinished;
        Playlist* other = tp->a_Queued[1].p_List;
        other->ul_Active = 1;
        tp->p_Active = other;
        if (tp->b_OffsetPending) other->r_Position = tp->r_StartOffset;
        tp->b_OffsetPending = false;
    }
    tp->a_Queued.pop_front();
}

ThemePlayer* ByVoice(void* id)
{
    for (ThemePlayer* tp : s_Players)
        if (Live(tp->h_Voice) && uintptr_t(GetTransitionVoice(tp->h_Voice)) == reinterpret_cast<uintptr_t>(id))
            return tp;
    return nullptr;
}

void NeedNextHook(void* id)
{
    if (ThemePlayer* tp = ByVoice(id)) OnNeedNext(tp);
}

void PartStartedHook(void* id)
{
    if (ThemePlayer* tp = ByVoice(id)) OnPartStarted(tp);
}

// Stops the voice before the playlists it plays from are freed. Each FreePlaylist takes its
// playlist out of a_Retired, which is what ends the loop.
void FreePlayer(ThemePlayer* tp)
{
    if (Live(tp->h_Voice)) StopTransition(tp->h_Voice);
    for (Playlist* pl : {tp->p_Current, tp->p_Next}) FreePlaylist(tp, pl);
    while (!tp->a_Retired.empty()) FreePlaylist(tp, tp->a_Retired.back());
    s_Players.erase(std::remove(s_Players.begin(), s_Players.end(), tp), s_Players.end());
    delete tp;
}

// Stops the whole player and frees only the given playlist. The others stay retired as finished,
// so their handles read 0 at the next SND_ThemeList_IsPlaying, which frees them.
void StopAll(ThemePlayer* tp, Playlist* given)
{
    StopTransition(tp->h_Voice);
    tp->h_Voice = SND_C_NoPlayHandle;
    tp->p_Active = nullptr;
    Retire(tp, tp->p_Current, true);
    Retire(tp, tp->p_Next, true);
    tp->p_Current = tp->p_Next = nullptr;
    FreePlaylist(tp, given);
    tp->a_Queued.clear();
    tp->st_Current = tp->st_Previous = {};
    tp->l_State = kStopped;
}
}  // namespace

void SND_ThemeList_Create()
{
    SND_ThemeList_Destroy();
    SndManager::SetNotifyCallbacks(&PartStartedHook, &NeedNextHook);
}

void SND_ThemeList_Destroy()
{
    while (!s_Players.empty()) FreePlayer(s_Players.back());
    // Players free what they own first and leave null slots, which delete ignores.
    for (Playlist* pl : s_Playlists) delete pl;
    s_Playlists.clear();
}

int32_t SND_ThemeList_Play(uint32_t themeId, SND_tdst_BinRes* theme, const SndPar* par)
{
    ThemePlayer* tp = nullptr;
    for (ThemePlayer* p : s_Players)
        if (p->ul_ThemeId == themeId) tp = p;
    if (!tp)
    {
        tp = new (std::nothrow) ThemePlayer;
        if (!tp) return -1;
        tp->ul_ThemeId = themeId;
        s_Players.push_back(tp);
    }
    Playlist* pl = Build(theme);
    if (!pl)
    {
        SND_ThemeList_Purge();
        return -1;
    }
    if (par) tp->st_Par = *par;
    if (!tp->p_Current)
        tp->p_Current = pl;
    else
    {
        // Only one playlist can wait. A newer play replaces it, and the replaced one reports
        // finished without having been heard.
        Retire(tp, tp->p_Next, true);
        tp->p_Next = pl;
        if (pl->p_Theme->ul_Mode == 3) PrepareTrackTransition(tp);
    }
    if ((tp->l_State == kNew || tp->l_State == kStopped) && Start(tp) != 0)
    {
        FreePlaylist(tp, pl);
        SND_ThemeList_Purge();
        return -1;
    }
    return pl->l_Id;
}

void SND_ThemeList_Stop(int32_t id)
{
    Playlist* pl = Find(id);
    ThemePlayer* tp = pl ? Holder(pl) : nullptr;
    if (!tp) return;
    StopAll(tp, pl);
    SND_ThemeList_Purge();
}

void SND_ThemeList_Pause(int32_t id)
{
    Playlist* pl = Find(id);
    if (ThemePlayer* tp = pl ? Holder(pl) : nullptr) PauseTransition(tp->h_Voice);
}

void SND_ThemeList_Resume(int32_t id)
{
    Playlist* pl = Find(id);
    if (ThemePlayer* tp = pl ? Holder(pl) : nullptr) ResumeTransition(tp->h_Voice);
}

int32_t SND_ThemeList_IsPlaying(int32_t id)
{
    Playlist* pl = Find(id);
    ThemePlayer* tp = pl ? Holder(pl) : nullptr;
    if (!tp) return 0;
    const bool retired = std::find(tp->a_Retired.begin(), tp->a_Retired.end(), pl) != tp->a_Retired.end();
    if (!retired || pl->r_Position != kFinished) return 1;
    // The query itself frees a finished playlist, and perhaps its player, so the handle must not
    // be used after a 0.
    FreePlaylist(tp, pl);
    SND_ThemeList_Purge();
    return 0;
}

int32_t SND_ThemeList_SetParameters(int32_t id, const SndPar* par)
{
    Playlist* pl = Find(id);
    ThemePlayer* tp = pl ? Holder(pl) : nullptr;
    if (!tp) return 0;
    if (pl == tp->p_Next) return 1;
    if (par) tp->st_Par = *par;
    const SndPar p = WithThemeOffset(&tp->st_Par, pl);
    if (SetTransitionParameters(tp->h_Voice, &p)) return 1;
    tp->h_Voice = SND_C_NoPlayHandle;
    if (tp->p_Current == pl) tp->p_Current = nullptr;
    FreePlaylist(tp, pl);
    SND_ThemeList_Purge();
    return 0;
}

SndReal SND_ThemeList_GetPosition(int32_t id)
{
    Playlist* pl = Find(id);
    ThemePlayer* tp = pl ? Holder(pl) : nullptr;
    if (!tp) return SND_C_MinusOne;
    // Only the playlist being heard adds the voice's position. In the third of parts lasting 4 s,
    // 1.5 s in, that gives 8 + 1.5 = 9.5 s.
    if (pl != tp->p_Active || pl->r_Position == kFinished) return pl->r_Position;
    if (!Live(tp->h_Voice)) return SND_C_MinusOne;
    const SndReal position = GetTransitionPosition(tp->h_Voice);
    return position < 0 ? position : position + pl->r_Position;
}

void SND_ThemeList_Purge()
{
    // Backwards, because FreePlayer erases the entry from s_Players.
    for (size_t i = s_Players.size(); i-- > 0;)
    {
        ThemePlayer* tp = s_Players[i];
        if (!tp->p_Current && !tp->p_Next && tp->a_Retired.empty()) FreePlayer(tp);
    }
}

void SND_ThemeList_Update()
{
    for (ThemePlayer* tp : s_Players)
    {
        if (!tp->b_Deferred || tp->b_Deferred2 || !tp->p_Current || !tp->st_Current.p_List) continue;
        const SndReal r = Remaining(tp);
        if (r > tp->p_Current->p_Theme->r_Fade2) continue;
        FadeTracks(tp, r, true, false, SND_C_Silence);
        tp->b_Applied = true;
        tp->b_Deferred = false;
    }
}

void SND_ThemeList_Forget(const SND_tdst_BinRes* theme)
{
    const SndThemeRes* t = SND_ThemeOf(theme);
    for (size_t i = s_Players.size(); i-- > 0;)
    {
        ThemePlayer* tp = s_Players[i];
        // Decided before anything is freed, as FreePlayer empties slots of the table searched
        // here.
        bool uses = false;
        for (Playlist* pl : s_Playlists)
            uses = uses || (pl && pl->p_Theme == t && Holder(pl) == tp);
        if (uses) FreePlayer(tp);
    }
}

uint32_t SND_ThemePlaylistParts(const SND_tdst_BinRes* theme, SND_tdst_BinRes** out, uint32_t capacity)
{
    const SndThemeRes* t = SND_ThemeOf(theme);
    if (!t) return 0;
    std::vector<SND_tdst_BinRes*> items;
    Unroll(t, &items);
    for (uint32_t i = 0; i < capacity && i < items.size(); ++i) out[i] = items[i];
    // The full count, even above capacity, so a call with capacity 0 tells the size needed.
    return uint32_t(items.size());
}
