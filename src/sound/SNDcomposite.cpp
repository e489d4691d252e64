// Composite resources: converters, the sequence, switch, random and
// MultiLayer players, and the theme's conversion and validation.

#include "sound/SNDcomposite.h"

#include "sound/SNDerror.h"
#include "sound/SNDmaths.h"
#include "sound/SNDproject.h"
#include "sound/SNDtheme.h"

#include <algorithm>
#include <new>
#include <vector>

namespace
{
// Upper bound on the entries of one table, tested before any allocation is sized from the count.
constexpr uint32_t kEntryLimit = 65536;
// Size of the handle array in MultiLayerVoice. Loading does not test it; MultiLayerPlay refuses a
// resource with more layers.
constexpr uint32_t kMaxLayers = 16;

uint32_t Word(const uint8_t* record, uint32_t offset)
{
    return SND_RecordWord(record, offset);
}

// Nesting guard: a composite that names itself (directly or not) stops at
// SND_C_CompositeDepth instead of recursing without end.
int s_Depth = 0;
// Counts one level for as long as the object lives, so it must be a named local that spans the
// nested call. The counter is shared by the composite types: a switch inside a sequence inside a
// random makes three levels.
struct Nesting
{
    Nesting() { ++s_Depth; }
    ~Nesting() { --s_Depth; }
    bool Deep() const { return s_Depth > SND_C_CompositeDepth; }
};

// A depth equal to SND_C_CompositeDepth is still accepted; the first level beyond it is reported
// and refused.
bool TooDeep(const Nesting& n, const SND_tdst_BinRes* res)
{
    if (!n.Deep()) return false;
    SND_fn_vDisplayErrorFormat(29, "Composite resource 0x%x nests deeper than %d levels.", res->ul_EditorId,
                               SND_C_CompositeDepth);
    return true;
}

// The table at offset of count records of size bytes, inside the extra
// data; null (reported, naming the resource) when it is not.
const uint8_t* Table(const uint8_t* record, const uint8_t* extra, uint32_t extraBytes, uint32_t offset,
                     uint32_t count, uint32_t size)
{
    // The sum is taken in 64 bits, so a large offset cannot wrap to a small one. For example
    // offset 4294967292 with two 4-byte entries gives 4294967300, not 4. A count of zero still
    // needs extra data and an offset within it.
    if (count <= kEntryLimit && extra && uint64_t(offset) + uint64_t(count) * size <= extraBytes)
        return extra + offset;
    SND_fn_vDisplayErrorFormat(22, "Composite resource 0x%x: its table (offset %u, %u entries) lies outside the "
                               "extra data.", Word(record, 0), offset, count);
    return nullptr;
}

// The index 0xFFFFFFFF stands for no resource.
SND_tdst_BinRes* Resolve(uint32_t index)
{
    return index == 0xFFFFFFFFu ? nullptr : SND_fn_pGetBinRes(int32_t(index));
}

// Converts a table already checked by Table into an array the caller owns and frees with delete[].
// The record size tells how many words exist: 4 bytes give only the resource, 8 add l_Value, 12
// ul_Flag, 20 all five. Words not present stay zero.
SndCompositeEntry* Entries(const uint8_t* table, uint32_t count, uint32_t size)
{
    // An empty table still allocates one entry, so a null result means only that memory ran out.
    auto* entries = new (std::nothrow) SndCompositeEntry[count ? count : 1]();
    if (!entries) return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* in = table + size_t(i) * size;
        SndCompositeEntry& e = entries[i];
        e.ul_FileRes = Word(in, 0);
        e.p_Res = Resolve(e.ul_FileRes);
        if (size >= 8) e.l_Value = int32_t(Word(in, 4));
        if (size >= 12) e.ul_Flag = Word(in, 8);
        if (size >= 16) e.ul_Repeat = Word(in, 12);
        if (size >= 20) e.ul_Word = Word(in, 16);
    }
    return entries;
}

// Copies the parameters and adds the resource's own volume offset. Without parameters it starts
// from unchanged pitch, pan 64 and no position.
SndPar WithOffset(const SndPar* par, SndReal offset)
{
    SndPar p = par ? *par : SndPar{};
    if (!par)
    {
        p.r_Pitch = SND_C_RealOne;
        p.ul_Pan = 64;
        p.ul_Flags = SND_C_SndParNotPositional;
    }
    // Near the silence floor a negative offset could wrap a 32-bit sum to a loud value, so the sum
    // is made in 64 bits and then held at SND_C_Silence or above.
    p.r_Volume = SndReal(std::max<int64_t>(int64_t(p.r_Volume) + offset, SND_C_Silence));
    return p;
}

// Both zero and SND_C_NoPlayHandle mean that nothing plays.
bool Live(SND_tdhPlayHandle h)
{
    return h && h != SND_C_NoPlayHandle;
}

// Voices of one composite type; the voice handle is the index.
template <typename V>
struct VoiceTable
{
    std::vector<V*> a;
    int32_t Add(V* v)
    {
        // The lowest empty slot is reused first, which keeps the vector as short as the largest
        // number of voices alive together.
        for (size_t i = 0; i < a.size(); ++i)
            if (!a[i]) return a[i] = v, int32_t(i);
        a.push_back(v);
        return int32_t(a.size() - 1);
    }
    V* Get(int32_t id) const { return id >= 0 && size_t(id) < a.size() ? a[size_t(id)] : nullptr; }
    void Remove(int32_t id)
    {
        // The id must be one that Get has just accepted; there is no range test here.
        delete a[size_t(id)];
        a[size_t(id)] = nullptr;
    }
    void Clear()
    {
        for (V* v : a) delete v;
        a.clear();
    }
};

// Loop state of a list of entries: 2 when any answers 2, 1 when all answer 1.
template <typename R>
int32_t WalkLoopState(const SND_tdst_BinRes* res, uint32_t count, R resourceAt)
{
    // An empty list answers 1, and a list nested too deep answers 0, the same as a mixed one.
    Nesting n;
    if (TooDeep(n, res)) return 0;
    int32_t all = 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t s = GetResourceLoopState(resourceAt(i));
        if (s == 2) return 2;
        if (s != 1) all = 0;
    }
    return all;
}

template <typename R>
void WalkNeeds(const SND_tdst_BinRes* res, uint32_t count, R resourceAt, uint32_t* flags)
{
    Nesting n;
    // A chain that is too deep is marked as not playable, in addition to the needs gathered so
    // far.
    if (TooDeep(n, res)) return void(*flags |= SND_C_NotPlayable);
    for (uint32_t i = 0; i < count; ++i) AddResourceVoiceNeeds(resourceAt(i), flags);
}

// Serves the player types whose only inner allocation is p_Entries. Clearing p_Player makes a
// second release do nothing.
template <typename T>
void ReleaseOf(SND_tdst_BinRes* res)
{
    auto* r = static_cast<T*>(res->p_Player);
    if (!r) return;
    delete[] r->p_Entries;
    delete r;
    res->p_Player = nullptr;
}

// ---- Sequence ------------------------------------------------------------

struct SequenceVoice
{
    SND_tdst_BinRes* p_Res;
    // Borrowed from the resource's p_Player and read at each advance, so the resource must stay
    // loaded while the voice lives.
    const SndSequenceRes* p_Seq;
    // Kept because later entries are started long after SequencePlay has returned and need the
    // same source.
    const void* p_Source;
    SND_tdhPlayHandle h_Entry;
    uint32_t ul_Index;
    // Times the loop end was reached; it stays 0 when the loop has no count.
    uint32_t ul_Pass;
    // Set when the counted loop is used up; from then on the entries run straight to the end.
    uint32_t ul_LoopDone;
    uint32_t ul_Active;
    SndPar st_Par;
};
VoiceTable<SequenceVoice> s_Sequences;

const SndSequenceRes* SequenceOf(const SND_tdst_BinRes* res)
{
    return static_cast<const SndSequenceRes*>(res->p_Player);
}

uintptr_t SequenceLoad(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* extra, uint32_t extraBytes)
{
    const uint32_t count = Word(record, 40);
    const uint8_t* table = Table(record, extra, extraBytes, Word(record, 12), count, 4);
    if (!table) return 0;
    SndSequenceRes s = {Word(record, 24), Word(record, 28), Word(record, 32), Word(record, 36),
                        {Word(record, 44), Word(record, 48)}, count, nullptr};
    // An empty sequence is refused, which lets SequencePlay read entry 0 without a test. The loop
    // bounds are checked only when the loop flag is set, and an accepted loop keeps
    // SequenceAdvance inside the table.
    if (count == 0 || (s.ul_LoopFlag && (s.ul_LoopEnd >= count || s.ul_LoopStart > s.ul_LoopEnd)))
    {
        SND_fn_vDisplayErrorFormat(22, "Sequence 0x%x: loop %u..%u does not fit its %u entries.", res->ul_EditorId,
                                   s.ul_LoopStart, s.ul_LoopEnd, count);
        return 0;
    }
    auto* out = new (std::nothrow) SndSequenceRes(s);
    // Deleting a null pointer is harmless, so one line covers the failure of either allocation.
    if (!out || !(out->p_Entries = Entries(table, count, 4))) return delete out, 0;
    res->p_Player = out;
    return 1;
}

// Only marks the voice as over; SequenceAlive frees it, so callers may still use the pointer after
// this returns.
void SequenceEnd(SequenceVoice* v)
{
    v->ul_Active = 0;
    v->h_Entry = SND_C_NoPlayHandle;
}

// The current entry has ended: the next one by the loop rules.
void SequenceAdvance(SequenceVoice* v)
{
    const SndSequenceRes* s = v->p_Seq;
    const uint32_t i = v->ul_Index;
    v->ul_Index = i + 1;
    if (!s->ul_LoopFlag || v->ul_LoopDone)
    {
        if (i + 1 >= s->ul_Count) return SequenceEnd(v);
    }
    else if (i == s->ul_LoopEnd)
    {
        // With a loop count of 2 the pass counter reads 1, 2, 3 at the loop end; 1 and 2 jump back
        // and 3 goes on, so the range plays three times. Five entries with loop 1..2 play as 0, 1,
        // 2, 1, 2, 1, 2, 3, 4. A count of 0 leaves the counter at 0, which never equals 1, so the
        // loop runs until stopped.
        if (s->ul_LoopCount) ++v->ul_Pass;
        if (v->ul_Pass != s->ul_LoopCount + 1)
            v->ul_Index = s->ul_LoopStart;
        else
        {
            v->ul_LoopDone = 1;
            if (i + 1 >= s->ul_Count) return SequenceEnd(v);
        }
    }
    if (v->ul_Index >= s->ul_Count) return SequenceEnd(v);
    Nesting n;
    // The stored parameters already include the volume offset, so they are passed on as they are.
    // Adding it again would make each entry quieter or louder than the last.
    v->h_Entry = TooDeep(n, v->p_Res) ? SND_C_NoPlayHandle
                                       : PlayResource(s->p_Entries[v->ul_Index].p_Res, -1, &v->st_Par, v->p_Source,
                                                      nullptr);
    // An entry that cannot start ends the whole sequence; it is not skipped.
    if (!Live(v->h_Entry)) SequenceEnd(v);
}

int32_t SequencePlay(SND_tdst_BinRes* res, int32_t, const SndPar* par, const void* source, const void*)
{
    Nesting n;
    if (TooDeep(n, res)) return -1;
    // The voice is built before the first entry starts because PlayResource needs the adjusted
    // parameters in st_Par. It enters the table only if that entry plays, so a failed start leaves
    // no id behind.
    auto* v = new (std::nothrow)
        SequenceVoice{res, SequenceOf(res), source, SND_C_NoPlayHandle, 0, 0, 0, 0, WithOffset(par, res->r_VolumeOffset)};
    if (!v) return -1;
    v->h_Entry = PlayResource(v->p_Seq->p_Entries[0].p_Res, -1, &v->st_Par, source, nullptr);
    if (!Live(v->h_Entry)) return delete v, -1;
    v->ul_Active = 1;
    return s_Sequences.Add(v);
}

// Reports the state and frees an ended voice on the way. Once this answers 0 the id is void, and
// pointers from Get must not be used.
int32_t SequenceAlive(int32_t id)
{
    SequenceVoice* v = s_Sequences.Get(id);
    if (v && v->ul_Active) return 1;
    if (v) s_Sequences.Remove(id);
    return 0;
}

int32_t SequenceParameters(int32_t id, const void* a, const void*)
{
    SequenceVoice* v = s_Sequences.Get(id);
    if (!v) return 0;
    if (a)
    {
        SndPar p = WithOffset(static_cast<const SndPar*>(a), v->p_Res->r_VolumeOffset);
        // Switch values once given stay in force when an update brings none. Otherwise a switch
        // started later in the sequence would choose its entry from values nobody set.
        if (v->st_Par.ul_SwitchFlag && !p.ul_SwitchFlag)
        {
            p.ul_SwitchFlag = 1;
            p.al_Switch[0] = v->st_Par.al_Switch[0];
            p.al_Switch[1] = v->st_Par.al_Switch[1];
        }
        v->st_Par = p;
    }
    // Without new parameters the stored ones are sent again. An answer of 0 means the entry has
    // ended, so the next one starts here without waiting for a poll.
    if (v->ul_Active && !SetPlayHandleParameters(v->h_Entry, &v->st_Par, nullptr)) SequenceAdvance(v);
    return SequenceAlive(id);
}

int32_t SequencePoll(int32_t id)
{
    SequenceVoice* v = s_Sequences.Get(id);
    // The end of an entry is noticed only when polled, so the polling rate bounds the gap between
    // two entries.
    if (v && v->ul_Active && !UpdatePlayHandle(v->h_Entry)) SequenceAdvance(v);
    return SequenceAlive(id);
}

void SequenceStop(int32_t id)
{
    SequenceVoice* v = s_Sequences.Get(id);
    if (!v) return;
    v->ul_Active = 0;
    StopPlayHandle(v->h_Entry);
    s_Sequences.Remove(id);
}

void SequencePause(int32_t id)
{
    if (SequenceVoice* v = s_Sequences.Get(id)) PausePlayHandle(v->h_Entry);
}

void SequenceResume(int32_t id)
{
    if (SequenceVoice* v = s_Sequences.Get(id)) ResumePlayHandle(v->h_Entry);
}

// Stands in the operations table for a type that has no single position to report.
SndReal NoPosition(int32_t)
{
    return SND_C_MinusOne;
}

SndReal NoDuration(const SND_tdst_BinRes*)
{
    return SND_C_MinusOne;
}

int32_t SequenceLoopState(const SND_tdst_BinRes* res)
{
    // The flag alone decides, whatever the loop count; the entries are not asked.
    return SequenceOf(res)->ul_LoopFlag ? 2 : 1;
}

void SequenceNeeds(const SND_tdst_BinRes* res, uint32_t* flags)
{
    const SndSequenceRes* s = SequenceOf(res);
    WalkNeeds(res, s->ul_Count, [s](uint32_t i) { return s->p_Entries[i].p_Res; }, flags);
}

// ---- Switch and random: one entry at a time --------------------------------

struct EntryVoice
{
    SND_tdst_BinRes* p_Res;
    SND_tdst_BinRes* p_Entry;
    const void* p_Source;
    // Kept so that a switch which changes its entry can start the new one with the original
    // selector.
    int32_t l_Selector;
    SND_tdhPlayHandle h_Entry;
    // Set when no entry was chosen. Such a voice has a valid id, so playing silence is not taken
    // for a failure, and it ends at its first poll or parameter change.
    uint32_t ul_Silent;
};
VoiceTable<EntryVoice> s_Switches;
VoiceTable<EntryVoice> s_Randoms;

const SndSwitchRes* SwitchOf(const SND_tdst_BinRes* res)
{
    return static_cast<const SndSwitchRes*>(res->p_Player);
}

uintptr_t SwitchLoad(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* extra, uint32_t extraBytes)
{
    const uint32_t count = Word(record, 24);
    const uint8_t* table = Table(record, extra, extraBytes, Word(record, 12), count, 8);
    if (!table) return 0;
    const uint32_t param = Word(record, 28);
    // The value indexes al_Switch in SwitchSelect, which has just these two elements in use.
    if (param > 1)
    {
        SND_fn_vDisplayErrorFormat(22, "Switch 0x%x: parameter index %u is not 0 or 1.", res->ul_EditorId, param);
        return 0;
    }
    auto* out = new (std::nothrow) SndSwitchRes{count, param, int32_t(Word(record, 32)), Word(record, 36), nullptr};
    if (!out || !(out->p_Entries = Entries(table, count, 8))) return delete out, 0;
    res->p_Player = out;
    return 1;
}

// The entry matching the parameters' switch value, else the default's; null none.
SND_tdst_BinRes* SwitchSelect(const SndSwitchRes* s, const SndPar* par)
{
    // Without parameters the switch value is taken as 0.
    const int32_t value = par ? par->al_Switch[s->ul_ParamIndex] : 0;
    // With duplicate values the first entry wins. A match whose resource is null yields null and
    // does not fall back to the default.
    for (uint32_t i = 0; i < s->ul_Count; ++i)
        if (s->p_Entries[i].l_Value == value) return s->p_Entries[i].p_Res;
    // The default is an entry's value, not its index, and -1 means there is none. With values 5,
    // 7, 9 and default 7, a switch value of 6 selects the second entry.
    if (s->l_Default == -1) return nullptr;
    for (uint32_t i = 0; i < s->ul_Count; ++i)
        if (s->p_Entries[i].l_Value == s->l_Default) return s->p_Entries[i].p_Res;
    return nullptr;
}

// Shared start of switch and random voices. A null entry gives a silent voice with a valid id; -1
// is returned only for too deep nesting, lack of memory or an entry that does not start.
int32_t EntryPlay(VoiceTable<EntryVoice>& table, SND_tdst_BinRes* res, SND_tdst_BinRes* entry, int32_t selector,
                  const SndPar* par, const void* source, const void* values)
{
    Nesting n;
    if (TooDeep(n, res)) return -1;
    auto* v = new (std::nothrow) EntryVoice{res, entry, source, selector, SND_C_NoPlayHandle, entry ? 0u : 1u};
    if (!v) return -1;
    if (entry)
    {
        const SndPar p = WithOffset(par, res->r_VolumeOffset);
        v->h_Entry = PlayResource(entry, selector, &p, source, values);
        if (!Live(v->h_Entry)) return delete v, -1;
    }
    return table.Add(v);
}

int32_t SwitchPlay(SND_tdst_BinRes* res, int32_t selector, const SndPar* par, const void* source, const void* values)
{
    return EntryPlay(s_Switches, res, SwitchSelect(SwitchOf(res), par), selector, par, source, values);
}

// Shared update, where next is the entry that should sound now. It returns 0 after freeing the
// voice, so callers must not touch the voice then.
int32_t EntryParameters(VoiceTable<EntryVoice>& table, int32_t id, const SndPar* par, const void* values,
                        SND_tdst_BinRes* next)
{
    EntryVoice* v = table.Get(id);
    if (!v) return 0;
    if (v->ul_Silent) return table.Remove(id), 0;
    const SndPar p = WithOffset(par, v->p_Res->r_VolumeOffset);
    // The comparison is by resource, so moving between two switch values that name the same
    // resource keeps it playing without a restart.
    if (next == v->p_Entry)
    {
        if (!SetPlayHandleParameters(v->h_Entry, &p, values)) return table.Remove(id), 0;
        return 1;
    }
    // The old entry is stopped before the new one starts, so the two do not overlap.
    StopPlayHandle(v->h_Entry);
    v->p_Entry = next;
    // With no entry for the new value the voice ends here, unlike at the start, where it would
    // become a silent voice.
    v->h_Entry = next ? PlayResource(next, v->l_Selector, &p, v->p_Source, values) : SND_C_NoPlayHandle;
    if (!Live(v->h_Entry)) return table.Remove(id), 0;
    return 1;
}

int32_t SwitchParameters(int32_t id, const void* a, const void* b)
{
    EntryVoice* v = s_Switches.Get(id);
    if (!v) return 0;
    const auto* par = static_cast<const SndPar*>(a);
    const SndSwitchRes* s = SwitchOf(v->p_Res);
    // Passing the present entry means no change. That is done when the resource does not ask to be
    // evaluated again and for silent voices, which EntryParameters ends anyway.
    return EntryParameters(s_Switches, id, par, b, s->ul_Reevaluate && !v->ul_Silent ? SwitchSelect(s, par) : v->p_Entry);
}

// Frees the voice as soon as its entry is over or when it is silent, so each 0 answer also voids
// the id.
int32_t EntryPoll(VoiceTable<EntryVoice>& table, int32_t id)
{
    EntryVoice* v = table.Get(id);
    if (!v) return 0;
    if (!v->ul_Silent && UpdatePlayHandle(v->h_Entry)) return 1;
    table.Remove(id);
    return 0;
}

void EntryStop(VoiceTable<EntryVoice>& table, int32_t id)
{
    EntryVoice* v = table.Get(id);
    if (!v) return;
    if (!v->ul_Silent) StopPlayHandle(v->h_Entry);
    table.Remove(id);
}

SndReal EntryPosition(VoiceTable<EntryVoice>& table, int32_t id)
{
    EntryVoice* v = table.Get(id);
    return v && !v->ul_Silent ? GetPlayHandlePosition(v->h_Entry) : SND_C_MinusOne;
}

int32_t SwitchPoll(int32_t id)
{
    return EntryPoll(s_Switches, id);
}
void SwitchStop(int32_t id)
{
    EntryStop(s_Switches, id);
}
// Pause (or resume) of the entry that plays.
template <VoiceTable<EntryVoice>& Table, bool Resume>
void EntryPauseResume(int32_t id)
{
    EntryVoice* v = Table.Get(id);
    if (!v || v->ul_Silent) return;
    if (Resume)
        ResumePlayHandle(v->h_Entry);
    else
        PausePlayHandle(v->h_Entry);
}
SndReal SwitchPosition(int32_t id)
{
    return EntryPosition(s_Switches, id);
}

int32_t SwitchLoopState(const SND_tdst_BinRes* res)
{
    const SndSwitchRes* s = SwitchOf(res);
    return WalkLoopState(res, s->ul_Count, [s](uint32_t i) { return s->p_Entries[i].p_Res; });
}

void SwitchNeeds(const SND_tdst_BinRes* res, uint32_t* flags)
{
    const SndSwitchRes* s = SwitchOf(res);
    WalkNeeds(res, s->ul_Count, [s](uint32_t i) { return s->p_Entries[i].p_Res; }, flags);
}

// ---- Random ------------------------------------------------------------------

SndRandomRes* RandomOf(const SND_tdst_BinRes* res)
{
    return static_cast<SndRandomRes*>(res->p_Player);
}

uintptr_t RandomLoad(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* extra, uint32_t extraBytes)
{
    const uint32_t count = Word(record, 24);
    const uint8_t* table = Table(record, extra, extraBytes, Word(record, 12), count, 12);
    if (!table) return 0;
    // Both history values start at -2, which RandomDraw reads as nothing drawn yet. They live in
    // the resource, so all voices of one random resource share the same history.
    auto* out = new (std::nothrow) SndRandomRes{count, SndReal(Word(record, 28)), Word(record, 32), -2, -2, nullptr};
    if (!out || !(out->p_Entries = Entries(table, count, 12))) return delete out, 0;
    res->p_Player = out;
    return 1;
}

// One draw by weight, never the last drawn entry again unless it may
// repeat, and never two silences in a row unless allowed. -1: silence.
int32_t RandomDraw(SndRandomRes* r)
{
    const int32_t count = int32_t(r->ul_Count);
    auto at = [r, count](int32_t i) { return i >= 0 && i < count ? &r->p_Entries[i] : nullptr; };
    // The last entry drawn is remembered across silences, while l_LastResult may be the silence
    // itself. The value -3 matches no index and so excludes nothing.
    int32_t excluded = r->l_LastDrawn;
    if (excluded == -2 || (at(excluded) && at(excluded)->ul_Flag)) excluded = -3;
    // After this, -1 means a silence was last and may not follow itself, 0 or more is the last
    // entry when it may not repeat, and -2 sets no limit.
    int32_t guard = r->l_LastResult;
    if (guard < 0)
        guard = r->l_LastResult == -1 && !r->ul_SilenceRepeat ? -1 : -2;
    else if (at(guard) && at(guard)->ul_Flag)
        guard = -2;
    int64_t value = GetSoundRandom(SND_C_RealOne);
    int32_t drawn = -1;
    // The low part of the range, below r_Silence, is silence. A guard of -1 forces an entry even
    // there.
    if (value >= r->r_Silence || guard == -1)
    {
        value -= r->r_Silence;
        // Walks the weights, taking each off the value until it fits. With silence 0.25 and three
        // entries of 0.25, a draw of 0.6 leaves 0.35, then 0.10 after entry 0, so entry 1 is
        // taken. If entry 1 is excluded, its weight brings the value to -0.15 and entry 2 takes
        // its share.
        for (int32_t i = 0; i < count && drawn == -1; ++i)
        {
            if (i != excluded && int64_t(r->p_Entries[i].l_Value) >= value)
                drawn = i;
            else
                value -= r->p_Entries[i].l_Value;
        }
        // Weights that do not cover the whole range, or an excluded last entry, can leave nothing
        // drawn. Entry 0 then fills in, unless it was the last result and may not repeat; in that
        // case the result is silence.
        if (drawn == -1 && guard != 0 && count > 0) drawn = 0;
    }
    r->l_LastResult = drawn;
    // Silence does not overwrite the last entry, so that entry stays excluded after a pause.
    if (drawn >= 0) r->l_LastDrawn = drawn;
    return drawn;
}

int32_t RandomPlay(SND_tdst_BinRes* res, int32_t selector, const SndPar* par, const void* source, const void* values)
{
    SndRandomRes* r = RandomOf(res);
    // The draw updates the history before the start is tried, so an entry that fails to play still
    // counts as drawn.
    const int32_t drawn = RandomDraw(r);
    return EntryPlay(s_Randoms, res, drawn >= 0 ? r->p_Entries[drawn].p_Res : nullptr, selector, par, source,
                     values);
}

int32_t RandomParameters(int32_t id, const void* a, const void* b)
{
    EntryVoice* v = s_Randoms.Get(id);
    // The present entry is passed as the next one, so a parameter change never draws again.
    return v ? EntryParameters(s_Randoms, id, static_cast<const SndPar*>(a), b, v->p_Entry) : 0;
}
int32_t RandomPoll(int32_t id)
{
    return EntryPoll(s_Randoms, id);
}
void RandomStop(int32_t id)
{
    EntryStop(s_Randoms, id);
}
SndReal RandomPosition(int32_t id)
{
    return EntryPosition(s_Randoms, id);
}

int32_t RandomLoopState(const SND_tdst_BinRes* res)
{
    const SndRandomRes* r = RandomOf(res);
    return WalkLoopState(res, r->ul_Count, [r](uint32_t i) { return r->p_Entries[i].p_Res; });
}

void RandomNeeds(const SND_tdst_BinRes* res, uint32_t* flags)
{
    const SndRandomRes* r = RandomOf(res);
    WalkNeeds(res, r->ul_Count, [r](uint32_t i) { return r->p_Entries[i].p_Res; }, flags);
}

// ---- MultiLayer ----------------------------------------------------------------

// The converted MultiLayer with its curves and points in one owner.
struct MultiLayerStore
{
    SndMultiLayerRes st_Res;
    std::vector<SndLayer> a_Layers;
    std::vector<SndLayerCurve> a_Curves;
    std::vector<SndCurvePoint> a_Points;
};

// The address of st_Res is taken through p_Player, so the resource must be loaded;
// MultiLayerDuration tests for that before it calls this.
const SndMultiLayerRes* MultiLayerOf(const SND_tdst_BinRes* res)
{
    return &static_cast<const MultiLayerStore*>(res->p_Player)->st_Res;
}

struct MultiLayerVoice
{
    SND_tdst_BinRes* p_Res;
    SND_tdhPlayHandle ah_Layers[kMaxLayers];
};
VoiceTable<MultiLayerVoice> s_MultiLayers;

// Reads the layers, then their curves, then the points, each table checked.
bool ReadLayers(const uint8_t* record, const uint8_t* extra, uint32_t extraBytes, MultiLayerStore* store)
{
    const uint32_t count = Word(record, 24);
    const uint8_t* layers = Table(record, extra, extraBytes, Word(record, 12), count, 28);
    if (!layers) return false;
    // Start indices are noted instead of addresses, because each push_back may move the vectors.
    std::vector<size_t> firstCurve, firstPoint;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* l = layers + size_t(i) * 28;
        const uint32_t curves = Word(l, 4);
        const uint8_t* table = Table(record, extra, extraBytes, Word(l, 8), curves, 24);
        // A failure returns with the store partly filled; MultiLayerLoad deletes the whole store
        // then.
        if (!table) return false;
        firstCurve.push_back(store->a_Curves.size());
        store->a_Layers.push_back({Word(l, 0), Resolve(Word(l, 0)), int32_t(Word(l, 12)), Word(l, 16), curves, nullptr});
        for (uint32_t c = 0; c < curves; ++c)
        {
            const uint8_t* in = table + size_t(c) * 24;
            const uint32_t points = Word(in, 8);
            const uint8_t* p = Table(record, extra, extraBytes, Word(in, 12), points, 8);
            if (!p) return false;
            firstPoint.push_back(store->a_Points.size());
            store->a_Curves.push_back({Word(in, 0), Word(in, 4), points, nullptr});
            for (uint32_t k = 0; k < points; ++k)
                store->a_Points.push_back({int32_t(Word(p, k * 8)), int32_t(Word(p, k * 8 + 4))});
        }
    }
    // All elements are in place now, so the addresses are final and the indices can be turned into
    // pointers.
    for (size_t c = 0; c < store->a_Curves.size(); ++c) store->a_Curves[c].p_Points = store->a_Points.data() + firstPoint[c];
    for (size_t i = 0; i < store->a_Layers.size(); ++i) store->a_Layers[i].p_Curves = store->a_Curves.data() + firstCurve[i];
    store->st_Res = {count, store->a_Layers.data()};
    return true;
}

uintptr_t MultiLayerLoad(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* extra, uint32_t extraBytes)
{
    auto* store = new (std::nothrow) MultiLayerStore;
    if (!store) return 0;
    if (!ReadLayers(record, extra, extraBytes, store)) return delete store, 0;
    res->p_Player = store;
    return 1;
}

void MultiLayerRelease(SND_tdst_BinRes* res)
{
    delete static_cast<MultiLayerStore*>(res->p_Player);
    res->p_Player = nullptr;
}

bool LayerOn(const SndLayer& layer, const int32_t* table)
{
    // Word 32 of the parameter table, right after the 32 parameters, holds the switch bits. With
    // the word at 8, a layer on bit 3 is on, or off when inverted. A bit outside 0..31 reads as 0,
    // and the range test also keeps the shift defined.
    if (layer.l_SwitchBit == -1 || !table) return true;
    const bool bit = layer.l_SwitchBit >= 0 && layer.l_SwitchBit < 32 && (uint32_t(table[32]) >> layer.l_SwitchBit) & 1u;
    return layer.ul_Invert ? !bit : bit;
}

// The curve's result at the parameter value v (clamped to its range).
int32_t CurveValue(const SndLayerCurve& c, int32_t v)
{
    const SndCurvePoint* p = c.p_Points;
    const uint32_t last = c.ul_Points - 1;
    // The caller has ensured at least two points. They are expected in rising order of l_Param, so
    // the first and last bound the range.
    if (v < p[0].l_Param)
    {
        SND_fn_vDisplayError(29, "MULTILAYER : The parameter value you try to send is lower than the minimum range value "
                                 "setted in the multilayer.\nThe sound designer should lower the minimum range in sound "
                                 "editor or a programmer should fix the bug in the game.\n(Note : the current param value "
                                 "will be set to the minimum range value to prevent a crash)");
        v = p[0].l_Param;
    }
    else if (v > p[last].l_Param)
    {
        SND_fn_vDisplayError(29, "MULTILAYER : The parameter value you try to send is higher than the maximum range value "
                                 "setted in the multilayer.\nThe sound designer should higher the maximum range in sound "
                                 "editor or a programmer should fix the bug in the game.\n(Note : the current param value "
                                 "will be set to the maximum range value to prevent a crash)");
        v = p[last].l_Param;
    }
    // Finds the first point at or above v; the segment then runs from k - 1 to k.
    uint32_t k = 0;
    while (k < last && p[k].l_Param < v) ++k;
    // Pan results are small whole numbers, so they gain 16 fraction bits for the interpolation and
    // lose them at the end.
    const int32_t shift = c.ul_Target == 2 ? 16 : 0;
    const SndReal y2 = SndReal(uint32_t(p[k].l_Result) << shift);
    // An exact hit or a flat segment needs no interpolation. The last test catches points with
    // equal or falling parameters, which would give a zero or negative divisor below.
    if (k == 0 || v == p[k].l_Param || p[k - 1].l_Result == p[k].l_Result || p[k].l_Param <= p[k - 1].l_Param)
        return y2 >> shift;
    const SndReal y1 = SndReal(uint32_t(p[k - 1].l_Result) << shift);
    // For pan points (0, 0) and (100, 128) with v = 25 the ratio is 16384, a quarter of 65536. A
    // quarter of 128 << 16 is 2097152, and shifting back gives 32. The differences are taken
    // unsigned because signed overflow would be undefined.
    const SndReal ratio = SND_fn_rDivRealRealSnd(SndReal(uint32_t(v) - uint32_t(p[k - 1].l_Param)),
                                                 SndReal(uint32_t(p[k].l_Param) - uint32_t(p[k - 1].l_Param)));
    const SndReal y = SndReal(uint32_t(y1) + uint32_t(SND_fn_rMulRealRealSnd(ratio, SndReal(uint32_t(y2) - uint32_t(y1)))));
    return y >> shift;
}
}  // namespace

// Applies the layer's curves in order to par and notes in applied what was set. Volume curves add
// up and pitch curves multiply, while each pan curve replaces the one before. On 0, earlier curves
// may already have changed par.
int32_t fn_bModifyMultiLayerParams(const SndLayer* layer, SndPar* par, const int32_t* table,
                                   SndLayerApplied* applied)
{
    for (uint32_t i = 0; i < layer->ul_Curves; ++i)
    {
        const SndLayerCurve& c = layer->p_Curves[i];
        // Index 32 of the table is the switch word read by LayerOn, so a curve may use 0 to 31
        // only.
        if (c.ul_ParamId > 31)
        {
            SND_fn_vDisplayError(29, "fn_bModifyMultiLayerParams: Probleme with multilayer, Parameter id is to big");
            return 0;
        }
        // CurveValue reads a first and a last point without a test, and zero points would make its
        // last index wrap.
        if (c.ul_Points < 2)
        {
            SND_fn_vDisplayError(30, "fn_bModifyMultiLayerParams: Number of coordinate should be 2 or greater");
            return 0;
        }
        // Without a table each parameter counts as 0, which may then be clamped to the curve's
        // range.
        const int32_t result = CurveValue(c, table ? table[c.ul_ParamId] : 0);
        switch (c.ul_Target)
        {
        case 0:
            par->r_Volume = SndReal(std::max<int64_t>(int64_t(par->r_Volume) + result, SND_C_Silence));
            applied->ul_Volume = 1;
            applied->r_Volume = par->r_Volume;
            break;
        case 1:
            par->r_Pitch = SND_fn_rMulRealRealSnd(par->r_Pitch, result);
            applied->ul_Pitch = 1;
            applied->r_Pitch = par->r_Pitch;
            break;
        case 2:
            par->ul_Pan = uint32_t(std::clamp(result, 0, 128));
            // A pan from a curve holds only if the sound is not placed by its position, hence the
            // flag.
            par->ul_Flags |= SND_C_SndParNotPositional;
            applied->ul_Pan = 1;
            applied->l_Pan = int32_t(par->ul_Pan);
            break;
        default: return 0;
        }
    }
    return 1;
}

namespace
{
int32_t MultiLayerPlay(SND_tdst_BinRes* res, int32_t, const SndPar* par, const void* source, const void* values)
{
    Nesting n;
    if (TooDeep(n, res)) return -1;
    const SndMultiLayerRes* ml = MultiLayerOf(res);
    if (ml->ul_Layers > kMaxLayers) return -1;
    if (ml->ul_Layers == 0)
    {
        SND_fn_vDisplayError(30, "\nMULTILAYER : Trying to play a MultiLayer with no layer.\n)");
        return -1;
    }
    auto* v = new (std::nothrow) MultiLayerVoice{res, {}};
    if (!v)
    {
        SND_fn_vDisplayError(10, "\nMULTILAYER: Cannot allocate memory for multilayer.\n");
        return -1;
    }
    // The fill marks the layers that have no resource, so the later walks pass over them.
    std::fill(std::begin(v->ah_Layers), std::end(v->ah_Layers), SND_C_NoPlayHandle);
    const auto* table = static_cast<const int32_t*>(values);
    for (uint32_t i = 0; i < ml->ul_Layers; ++i)
    {
        const SndLayer& layer = ml->p_Layers[i];
        if (!layer.p_Res) continue;
        SndPar p = WithOffset(par, res->r_VolumeOffset);
        SndLayerApplied applied = {};
        if (!LayerOn(layer, table))
            p.r_Volume = SND_C_Silence;
        else if (!fn_bModifyMultiLayerParams(&layer, &p, table, &applied))
            return delete v, -1;
        v->ah_Layers[i] = PlayResource(layer.p_Res, -1, &p, source, values);
        if (!Live(v->ah_Layers[i])) return delete v, -1;
    }
    return s_MultiLayers.Add(v);
}

int32_t MultiLayerParameters(int32_t id, const void* a, const void* b)
{
    MultiLayerVoice* v = s_MultiLayers.Get(id);
    // Without parameters the voice is left as it is and reported alive.
    if (!v || !a) return v ? 1 : 0;
    const SndMultiLayerRes* ml = MultiLayerOf(v->p_Res);
    const auto* par = static_cast<const SndPar*>(a);
    const auto* table = static_cast<const int32_t*>(b);
    bool any = false;
    for (uint32_t i = 0; i < ml->ul_Layers && i < kMaxLayers; ++i)
    {
        if (!Live(v->ah_Layers[i])) continue;
        // Each layer starts again from the caller's parameters, so the curves of one layer do not
        // affect the next and repeated updates do not add up.
        SndPar p = WithOffset(par, v->p_Res->r_VolumeOffset);
        SndLayerApplied applied = {};
        if (!LayerOn(ml->p_Layers[i], table))
            p.r_Volume = SND_C_Silence;
        else if (!fn_bModifyMultiLayerParams(&ml->p_Layers[i], &p, table, &applied))
            p = *par;
        // A layer that has ended is forgotten. The voice lives on as long as one layer accepts the
        // change.
        if (SetPlayHandleParameters(v->ah_Layers[i], &p, b))
            any = true;
        else
            v->ah_Layers[i] = SND_C_NoPlayHandle;
    }
    if (!any) s_MultiLayers.Remove(id);
    return any ? 1 : 0;
}

int32_t MultiLayerPoll(int32_t id)
{
    MultiLayerVoice* v = s_MultiLayers.Get(id);
    if (!v) return 0;
    for (SND_tdhPlayHandle& h : v->ah_Layers)
    {
        if (!Live(h)) continue;
        if (UpdatePlayHandle(h)) return 1;
        // The handle is cleared so that later calls do not reach a playback that is over. When no
        // layer is left the voice is freed and its id is void.
        h = SND_C_NoPlayHandle;
    }
    s_MultiLayers.Remove(id);
    return 0;
}

void MultiLayerStop(int32_t id)
{
    MultiLayerVoice* v = s_MultiLayers.Get(id);
    if (!v) return;
    for (SND_tdhPlayHandle h : v->ah_Layers)
        if (Live(h)) StopPlayHandle(h);
    s_MultiLayers.Remove(id);
}

void MultiLayerPause(int32_t id)
{
    if (MultiLayerVoice* v = s_MultiLayers.Get(id))
        for (SND_tdhPlayHandle h : v->ah_Layers)
            if (Live(h)) PausePlayHandle(h);
}

void MultiLayerResume(int32_t id)
{
    if (MultiLayerVoice* v = s_MultiLayers.Get(id))
        for (SND_tdhPlayHandle h : v->ah_Layers)
            if (Live(h)) ResumePlayHandle(h);
}

SndReal MultiLayerPosition(int32_t id)
{
    MultiLayerVoice* v = s_MultiLayers.Get(id);
    // Several layers have no common position, so only a resource with a single layer reports one.
    if (!v || MultiLayerOf(v->p_Res)->ul_Layers != 1) return SND_C_MinusOne;
    return GetPlayHandlePosition(v->ah_Layers[0]);
}

SndReal MultiLayerDuration(const SND_tdst_BinRes* res)
{
    // May be asked before the resource is loaded, when there is no player to read.
    if (!res->p_Player) return SND_C_MinusOne;
    const SndMultiLayerRes* ml = MultiLayerOf(res);
    Nesting n;
    if (ml->ul_Layers != 1 || TooDeep(n, res)) return SND_C_MinusOne;
    return GetResourceDuration(ml->p_Layers[0].p_Res);
}

int32_t MultiLayerLoopState(const SND_tdst_BinRes* res)
{
    const SndMultiLayerRes* ml = MultiLayerOf(res);
    return WalkLoopState(res, ml->ul_Layers, [ml](uint32_t i) { return ml->p_Layers[i].p_Res; });
}

void MultiLayerNeeds(const SND_tdst_BinRes* res, uint32_t* flags)
{
    const SndMultiLayerRes* ml = MultiLayerOf(res);
    WalkNeeds(res, ml->ul_Layers, [ml](uint32_t i) { return ml->p_Layers[i].p_Res; }, flags);
}

// ---- Theme ---------------------------------------------------------------------

SndThemeRes* ThemeOf(const SND_tdst_BinRes* res)
{
    return static_cast<SndThemeRes*>(res->p_Player);
}

bool ThemePartType(const SND_tdst_BinRes* res)
{
    return res->ul_Type == SND_C_ResSample || res->ul_Type == SND_C_ResMultiTrack || res->ul_Type == SND_C_ResSilence;
}

const char kThemePartTypes[] =
    "\nTheme resource only accept TYPE_SAMPLE, TYPE_MULTITRACK or TYPE_SILENCE as a part.";

// Loop groups do not nest and every group is closed; parts are samples,
// MultiTracks or silences.
bool ThemeValid(const SND_tdst_BinRes* res, const SndThemeRes* t)
{
    if (t->ul_Count == 0)
    {
        SND_fn_vDisplayError(29, "\nThe Theme have no part\n");
        return false;
    }
    if (t->ul_StartIndex >= t->ul_Count)
    {
        SND_fn_vDisplayErrorFormat(29, "Theme 0x%x: start index %u is not below its %u parts.", res->ul_EditorId,
                                   t->ul_StartIndex, t->ul_Count);
        return false;
    }
    // In a part, l_Value opens a loop group and ul_Flag closes one; a part with both is a group of
    // its own and leaves the count at 0. Marks (1,0), (0,0), (0,1) count 1, 1, 0 and pass, while
    // (1,0), (1,1) fails because a group opens inside another.
    int32_t open = 0;
    for (uint32_t i = 0; i < t->ul_Count; ++i)
    {
        const SndCompositeEntry& p = t->p_Parts[i];
        if (!IsResourceLoaded(p.p_Res)) continue;
        if (!ThemePartType(p.p_Res))
        {
            SND_fn_vDisplayError(29, kThemePartTypes);
            return false;
        }
        if (p.l_Value)
        {
            if (open != 0) return false;
            if (!p.ul_Flag) ++open;
        }
        else if (p.ul_Flag && --open < 0)
            return false;
    }
    // An end part of the wrong type is reported but does not refuse the theme.
    if (t->ul_HasEnd && IsResourceLoaded(t->st_End.p_Res) && !ThemePartType(t->st_End.p_Res))
        SND_fn_vDisplayError(29, kThemePartTypes);
    return open == 0;
}

void Fade(const uint8_t* record, uint32_t at, int32_t index, SndReal* duration, int32_t* curve)
{
    *duration = SndReal(Word(record, at));
    *curve = int32_t(Word(record, at + 4));
    // A duration of SND_C_MinusOne asks for the project's default fade with this index, which may
    // set both the duration and the curve.
    if (*duration == SND_C_MinusOne) GetDefaultFade(index, duration, curve);
}

uintptr_t ThemeLoad(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* extra, uint32_t extraBytes)
{
    const uint32_t count = Word(record, 40);
    const uint8_t* table = Table(record, extra, extraBytes, Word(record, 12), count, 20);
    if (!table) return 0;
    const uint32_t endAt = Word(record, 44);
    // An end offset of 0xFFFFFFFF means the theme has no end part. Any other offset must hold one
    // full 20-byte record, or the load fails.
    const uint8_t* end = endAt == 0xFFFFFFFFu ? nullptr : Table(record, extra, extraBytes, endAt, 1, 20);
    if (endAt != 0xFFFFFFFFu && !end) return 0;
    auto* t = new (std::nothrow) SndThemeRes{};
    if (!t || !(t->p_Parts = Entries(table, count, 20))) return delete t, 0;
    t->ul_Count = count;
    if (end)
    {
        SndCompositeEntry* e = Entries(end, 1, 20);
        if (!e) return delete[] t->p_Parts, delete t, 0;
        // The end part is copied by value, so the one-element array can be freed right away.
        t->st_End = *e;
        t->ul_HasEnd = 1;
        delete[] e;
    }
    t->ul_StartIndex = Word(record, 24);
    t->ul_PlayOnce = Word(record, 28);
    t->aul_Words[0] = Word(record, 32);
    t->aul_Words[1] = Word(record, 36);
    t->ul_TrackMask = Word(record, 68);
    t->ul_Mode = Word(record, 72);
    Fade(record, 48, 1, &t->r_Fade1, &t->l_Curve1);
    Fade(record, 56, 2, &t->r_Fade2, &t->l_Curve2);
    t->ul_Immediate = Word(record, 64);
    res->p_Player = t;
    // Validation runs last, on the fully converted theme. When it fails, the theme is freed and
    // p_Player cleared, so no pointer to it remains in the resource.
    if (ThemeValid(res, t)) return 1;
    delete[] t->p_Parts;
    delete t;
    res->p_Player = nullptr;
    return 0;
}

void ThemeRelease(SND_tdst_BinRes* res)
{
    SndThemeRes* t = ThemeOf(res);
    if (!t) return;
    // Must come before the deletes, so the theme list can let go of the resource while its data
    // still exists.
    SND_ThemeList_Forget(res);
    delete[] t->p_Parts;
    delete t;
    res->p_Player = nullptr;
}

int32_t ThemePlay(SND_tdst_BinRes* res, int32_t, const SndPar* par, const void*, const void*)
{
    const SndThemeRes* t = ThemeOf(res);
    // Validation at load passes over parts that are not loaded yet, so each part is checked again
    // here before playing.
    for (uint32_t i = 0; i < t->ul_Count; ++i)
        if (!IsResourceLoaded(t->p_Parts[i].p_Res))
        {
            SND_fn_vDisplayError(8, "One or more parts of Theme is not loaded.");
            return -1;
        }
    // The id returned belongs to the theme list, not to a VoiceTable; the other theme operations
    // hand it back to that list.
    return SND_ThemeList_Play(res->ul_EditorId, res, par);
}

int32_t ThemeParameters(int32_t id, const void* a, const void*)
{
    return SND_ThemeList_SetParameters(id, static_cast<const SndPar*>(a));
}

int32_t ThemeLoopState(const SND_tdst_BinRes* res)
{
    // The play-once flag alone decides; the parts are not asked.
    return ThemeOf(res)->ul_PlayOnce ? 1 : 2;
}

void ThemeNeeds(const SND_tdst_BinRes* res, uint32_t* flags)
{
    const SndThemeRes* t = ThemeOf(res);
    WalkNeeds(res, t->ul_Count, [t](uint32_t i) { return t->p_Parts[i].p_Res; }, flags);
}

// The entries are positional and must follow the member order of SND_tdst_ResourceOps: play,
// pause, resume, parameters, stop, position, poll, duration, load, release, loop state, needs.
// Several share a signature, so a swap would still compile.
const SND_tdst_ResourceOps kSequenceOps = {&SequencePlay, &SequencePause, &SequenceResume, &SequenceParameters,
                                           &SequenceStop, &NoPosition, &SequencePoll, &NoDuration, &SequenceLoad,
                                           &ReleaseOf<SndSequenceRes>, &SequenceLoopState, &SequenceNeeds};
const SND_tdst_ResourceOps kSwitchOps = {&SwitchPlay, &EntryPauseResume<s_Switches, false>,
                                         &EntryPauseResume<s_Switches, true>, &SwitchParameters,
                                         &SwitchStop, &SwitchPosition, &SwitchPoll, &NoDuration, &SwitchLoad,
                                         &ReleaseOf<SndSwitchRes>, &SwitchLoopState, &SwitchNeeds};
const SND_tdst_ResourceOps kRandomOps = {&RandomPlay, &EntryPauseResume<s_Randoms, false>,
                                         &EntryPauseResume<s_Randoms, true>, &RandomParameters,
                                         &RandomStop, &RandomPosition, &RandomPoll, &NoDuration, &RandomLoad,
                                         &ReleaseOf<SndRandomRes>, &RandomLoopState, &RandomNeeds};
const SND_tdst_ResourceOps kMultiLayerOps = {&MultiLayerPlay, &MultiLayerPause, &MultiLayerResume,
                                             &MultiLayerParameters, &MultiLayerStop, &MultiLayerPosition,
                                             &MultiLayerPoll, &MultiLayerDuration, &MultiLayerLoad,
                                             &MultiLayerRelease, &MultiLayerLoopState, &MultiLayerNeeds};
const SND_tdst_ResourceOps kThemeOps = {&ThemePlay, &SND_ThemeList_Pause, &SND_ThemeList_Resume, &ThemeParameters,
                                        &SND_ThemeList_Stop, &SND_ThemeList_GetPosition, &SND_ThemeList_IsPlaying,
                                        &NoDuration, &ThemeLoad, &ThemeRelease, &ThemeLoopState, &ThemeNeeds};
}  // namespace

// Null means the type is not a composite. The tables are constants, so the pointer stays valid for
// the whole run.
const SND_tdst_ResourceOps* SND_CompositeOps(uint32_t type)
{
    switch (type)
    {
    case SND_C_ResSequence: return &kSequenceOps;
    case SND_C_ResSwitch: return &kSwitchOps;
    case SND_C_ResRandom: return &kRandomOps;
    case SND_C_ResTheme: return &kThemeOps;
    case SND_C_ResMultiLayer: return &kMultiLayerOps;
    default: return nullptr;
    }
}

// Frees the voice records without stopping the playbacks they hold, and ids handed out before are
// void afterwards. Themes are not covered, since their voices live in the theme list.
void SND_ResetCompositeVoices()
{
    s_Sequences.Clear();
    s_Switches.Clear();
    s_Randoms.Clear();
    s_MultiLayers.Clear();
}
