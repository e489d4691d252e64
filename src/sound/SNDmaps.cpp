// Maps files, map slots and submaps.

#include "sound/SNDmaps.h"

#include "sound/SNDdirectory.h"
#include "sound/SNDerror.h"
#include "sound/SNDevent.h"
#include "sound/SNDfile.h"
#include "sound/SNDframe.h"
#include "sound/SNDinstance.h"
#include "sound/SNDmemory.h"
#include "sound/SNDproject.h"
#include "sound/SNDresource.h"
#include "sound/SNDthread.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// The descriptor table of one maps file, kept in memory between lookups. The loaded flag is
// separate from the pointer because a file with no maps is loaded with a null table.
struct MapsFile
{
    bool b_Loaded = false;
    uint8_t* p_Descriptors = nullptr;
    uint32_t ul_Count = 0;
};

// A sub-block read for a submap. The pair owns p_Data until FreePairs; for kind 2 the pointer is
// null once the submap has loaded.
struct SubBlockPair
{
    uint32_t ul_Kind;
    uint8_t* p_Data;
};

// A loaded map block: the file words stay in the block; the checked table
// addresses sit beside them.
struct MapSlot
{
    // -2 marks an empty slot, and it is what LoadMapSlot tests before it takes the slot.
    int32_t l_MapId = -2;
    // The submap in use besides the submap fix, or -2. The submap fix has id -1 and is tracked by
    // b_FixLoaded, so both can be loaded together.
    int32_t l_SubMap = -2;
    bool b_FixLoaded = false;
    uint8_t* p_Block = nullptr;
    uint32_t ul_BlockSize = 0;
    // False when the caller supplied the block; EmptySlot then leaves the memory alone.
    bool b_OwnBlock = false;
    // Points into the block, as do the other table addresses, so they all die with it.
    uint8_t* p_Events = nullptr;
    uint32_t ul_EventCount = 0;
    const uint8_t* p_FileRes = nullptr;
    uint32_t ul_ResCount = 0;
    const uint8_t* p_SubMaps = nullptr;
    uint32_t ul_SubMapCount = 0;
    const uint8_t* p_Extra = nullptr;
    uint32_t ul_ExtraBytes = 0;
    // A separate allocation with one entry per record of p_FileRes. The same index serves both, so
    // the two must stay parallel.
    SND_tdst_BinRes* p_Res = nullptr;
    std::vector<SubBlockPair> st_FixBlocks;
    std::vector<SubBlockPair> st_CurrentBlocks;
};

// What LoadMap compares a new request against; the name means something only while b_Loaded is
// true.
struct MapRecord
{
    bool b_Loaded = false;
    char sz_Name[36] = "";
};

bool s_Initialised = false;
MapsFile s_Files[2];
MapSlot s_Slots[4];
MapRecord s_Current, s_Fix;

// Plain current is 0, localised current 1, plain fix 2 and localised fix 3.
int32_t SlotIndex(bool fix, bool localised)
{
    return (fix ? 2 : 0) + (localised ? 1 : 0);
}

bool Localised()
{
    return SND_GetProjectWord(3) != 0;
}

// With digit 0 the names are MAPS.SM0 for the plain file and MAPS.LM0 for the localised one. The
// digit stays 0 if GetDataFileDigit does not change it.
void MakeMapsFileName(bool localised, char* out, uint32_t size)
{
    char digit = '0';
    GetDataFileDigit(&digit);
    char name[16];
    std::snprintf(name, sizeof(name), "MAPS.%cM%c", localised ? 'L' : 'S', digit);
    SND_fn_vResolveFileName(name, out, size);
}

// Opens the maps file; its size in *size, its path in path (256 bytes).
SND_tdhSndFile OpenMaps(bool localised, uint64_t* size, char* path)
{
    MakeMapsFileName(localised, path, 256);
    const SND_tdhSndFile file = SND_fn_hOpenFileReadSnd(path);
    if (file == SND_C_NoFile) return file;
    // Seeking to the end gives the size as a signed 32-bit number. A failed seek counts as size 0,
    // which makes ReadAt refuse any later read of data.
    const int32_t end = SND_fn_ulSeekFileSnd(file, 0, 2);
    *size = end > 0 ? uint64_t(end) : 0;
    SND_fn_ulSeekFileSnd(file, 0, 0);
    return file;
}

// Reads count bytes at offset; false when the file has fewer.
bool ReadAt(SND_tdhSndFile file, uint64_t fileSize, uint32_t offset, uint32_t count, void* out)
{
    // The sum is made in 64 bits: in 32 bits, offset 0xFFFFFFF0 with count 0x20 would wrap to 0x10
    // and pass. As the size comes from a signed 32-bit seek, an offset that passes also fits the
    // cast below.
    if (uint64_t(offset) + count > fileSize) return false;
    return SND_fn_ulSeekFileSnd(file, int32_t(offset), 0) == int32_t(offset) &&
           SND_fn_ulReadFileSnd(file, count, out) == count;
}

// Pointers handed out by FindMapDescriptor point into these tables and are dead after this call.
void DropDescriptors()
{
    for (MapsFile& f : s_Files)
    {
        SND_fn_vFreeSnd(f.p_Descriptors);
        f = MapsFile();
    }
}

// Reads a file's table once and keeps it. A failure leaves the entry empty, so the next call reads
// the file again.
bool LoadMapsDescriptors(bool localised)
{
    MapsFile& f = s_Files[localised ? 1 : 0];
    if (f.b_Loaded) return true;
    uint64_t size = 0;
    char path[256];
    const SND_tdhSndFile file = OpenMaps(localised, &size, path);
    if (file == SND_C_NoFile)
    {
        SND_fn_vDisplayErrorFormat(12, "ERROR: Cannot open maps file %s.", path);
        return false;
    }
    uint8_t header[12];
    bool ok = ReadAt(file, size, 0, 12, header);
    if (!ok) SND_fn_vDisplayErrorFormat(13, "ERROR: Error reading, project file is corrupted %s.", path);
    if (ok && SND_RecordWord(header, 0) != SND_EngineVersionWord())
    {
        SND_fn_vDisplayError(13, "ERROR: Invalid Maps BigFile version number.");
        ok = false;
    }
    // The header holds the version, then the table's offset, then its count.
    const uint32_t offset = ok ? SND_RecordWord(header, 4) : 0, count = ok ? SND_RecordWord(header, 8) : 0;
    const uint64_t bytes = uint64_t(count) * SND_C_MapDescriptorBytes;
    // Testing bytes against the file size also proves that the later casts to 32 bits lose
    // nothing.
    if (ok && (bytes > size || uint64_t(offset) + bytes > size))
    {
        SND_fn_vDisplayErrorFormat(13, "ERROR: Maps file is corrupted (%s: descriptor table at %u, %u descriptors).",
                                   path, offset, count);
        ok = false;
    }
    if (ok && count > 0)
    {
        f.p_Descriptors = static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(uint32_t(bytes), 0));
        if (!f.p_Descriptors) SND_fn_vDisplayError(10, "ERROR: Cannot get maps descriptors, memory allocation failed.");
        ok = f.p_Descriptors && ReadAt(file, size, offset, uint32_t(bytes), f.p_Descriptors);
    }
    SND_fn_vCloseFileSnd(file);
    // One exit for all failures after the open: the file is already closed, and a partly read
    // table is dropped here.
    if (!ok)
    {
        SND_fn_vFreeSnd(f.p_Descriptors);
        f = MapsFile();
        return false;
    }
    f.ul_Count = count;
    f.b_Loaded = true;
    return true;
}

// Returns the descriptor inside the cached table, or null if the file cannot be read or holds no
// such name.
const uint8_t* FindMapDescriptor(const char* name, bool localised)
{
    if (!LoadMapsDescriptors(localised))
    {
        SND_fn_vDisplayError(8, "ERROR: Cannot get Map description, Maps description list is invalid.");
        return nullptr;
    }
    const MapsFile& f = s_Files[localised ? 1 : 0];
    for (uint32_t i = 0; i < f.ul_Count; ++i)
    {
        const uint8_t* d = f.p_Descriptors + SND_C_MapDescriptorBytes * i;
        // The name field is 36 bytes and may fill them all; the 37th byte stays zero to end the
        // string.
        char text[37] = {};
        std::memcpy(text, d + 16, 36);
        if (SND_fn_lStriCmp(text, name) == 0) return d;
    }
    return nullptr;
}

// A table of count records in the block; null (with the message) when it
// leaves the block.
const uint8_t* Table(const MapSlot& slot, uint32_t field, uint32_t recordBytes, uint32_t* count, bool* bad)
{
    // The word at field is the table's offset from the block's start, and the word after it is the
    // count.
    const uint32_t offset = SND_RecordWord(slot.p_Block, field);
    *count = SND_RecordWord(slot.p_Block, field + 4);
    // A count of zero or, read as signed, below zero is an empty table and not an error: the
    // result is null and bad keeps its value.
    if (int32_t(*count) < 1)
    {
        *count = 0;
        return nullptr;
    }
    if (uint64_t(offset) + uint64_t(*count) * recordBytes > slot.ul_BlockSize)
    {
        SND_fn_vDisplayErrorFormat(13, "ERROR: Maps file is corrupted (map block table at %u: %u records of %u bytes).",
                                   field, *count, recordBytes);
        *bad = true;
        *count = 0;
        return nullptr;
    }
    return slot.p_Block + offset;
}

// Each submap's two lists must lie in the block.
bool SubMapsFit(const MapSlot& slot)
{
    // The list offsets in a submap count from the start of the submap table, not of the block.
    // CreateSubMapResources and UnloadSubMapSlot use the same base.
    const uint64_t tableStart = uint64_t(slot.p_SubMaps - slot.p_Block);
    for (uint32_t i = 0; i < slot.ul_SubMapCount; ++i)
    {
        const uint8_t* s = slot.p_SubMaps + SND_C_SubMapBytes * i;
        // Multiplying in 64 bits keeps a huge count from wrapping to a small size that would seem
        // to fit.
        const uint64_t refs = tableStart + SND_RecordWord(s, 4) + uint64_t(SND_RecordWord(s, 8)) * SND_C_MapResRefBytes;
        const uint64_t subs = tableStart + SND_RecordWord(s, 12) + uint64_t(SND_RecordWord(s, 16)) * SND_C_MapSubBlockBytes;
        if (refs > slot.ul_BlockSize || subs > slot.ul_BlockSize)
        {
            SND_fn_vDisplayErrorFormat(13, "ERROR: Maps file is corrupted (submap %u lists leave the map block).", i);
            return false;
        }
    }
    return true;
}

// Checks the block's layout and sets the slot's table addresses. Nothing may follow those
// addresses until this has returned true; on false the caller resets the slot.
bool BindBlock(MapSlot& slot)
{
    // Tested first, because the words read below lie in that header.
    if (slot.ul_BlockSize < SND_C_MapBlockHeaderBytes)
    {
        SND_fn_vDisplayError(13, "ERROR: Maps file is corrupted (map block shorter than its header).");
        return false;
    }
    // One flag serves all the tables, so a damaged block has each of its bad tables reported and
    // not just the first.
    bool bad = false;
    slot.p_Events = const_cast<uint8_t*>(Table(slot, 4, 100, &slot.ul_EventCount, &bad));
    slot.p_FileRes = Table(slot, 12, 128, &slot.ul_ResCount, &bad);
    slot.p_SubMaps = Table(slot, 20, SND_C_SubMapBytes, &slot.ul_SubMapCount, &bad);
    const uint32_t extraOffset = SND_RecordWord(slot.p_Block, 28), extraBytes = SND_RecordWord(slot.p_Block, 32);
    if (extraBytes && uint64_t(extraOffset) + extraBytes > slot.ul_BlockSize)
    {
        SND_fn_vDisplayError(13, "ERROR: Maps file is corrupted (extra data leaves the map block).");
        bad = true;
    }
    slot.p_Extra = extraBytes ? slot.p_Block + extraOffset : nullptr;
    slot.ul_ExtraBytes = extraBytes;
    return !bad && (!slot.p_SubMaps || SubMapsFit(slot));
}

// The id packs the group in the high 16 bits and the resource in the low ones: 0x00030007 is
// resource 7 of group 3.
void ReportResource(uint32_t id)
{
    SND_fn_vDisplayErrorFormat(8, "ERROR: Resource %d from the group %d cannot be loaded.", int(id & 0xFFFF), int(id >> 16));
}

// Tells when a record's resource is made: true means with a submap that refers to it, false means
// with the map itself. Map load, submap load and submap unload all ask this function, so each
// resource is made and released by the same side.
bool CreatedWithSubMap(const uint8_t* record)
{
    const uint32_t type = SND_RecordWord(record, 4);
    if (type != SND_C_ResSample && type != SND_C_ResMultiTrack) return false;
    // The deciding word sits at byte 36 in a sample record and at byte 44 in a MultiTrack record;
    // zero means that the submap makes it.
    return SND_RecordWord(record, type == SND_C_ResSample ? 36 : 44) == 0;
}

void ReleaseSlotResources(MapSlot& slot)
{
    // Each resource is stopped before it is unloaded, and the array is freed only after the last
    // one.
    for (uint32_t i = 0; slot.p_Res && i < slot.ul_ResCount; ++i)
    {
        SND_fn_vStopBeforeUnLoadResSnd(&slot.p_Res[i]);
        SND_fn_vUnLoadResBinarySnd(&slot.p_Res[i]);
    }
    SND_fn_vFreeSnd(slot.p_Res);
    slot.p_Res = nullptr;
}

// Releases what a slot holds and marks it empty. Events go before the resources, then the block
// they lie in. With keepMemory the block stays allocated, and since the slot forgets it, the
// caller must have saved its address.
void EmptySlot(MapSlot& slot, bool keepMemory)
{
    for (uint32_t i = 0; slot.p_Events && i < slot.ul_EventCount; ++i)
    {
        Sound3D_StopEventBeforeUnload(slot.p_Events + 100 * i);
        UnbindSoundEvent(slot.p_Events + 100 * i);
    }
    ReleaseSlotResources(slot);
    if (!keepMemory)
    {
        // Event handles are dropped while the event addresses are still valid, just before the
        // block is freed.
        SND_DropEventHandles(slot.p_Events, slot.ul_EventCount);
        if (slot.b_OwnBlock) SND_fn_vFreeSnd(slot.p_Block);
    }
    else if (slot.p_Block)
        std::memset(slot.p_Block + 4, 0, 32);
    slot = MapSlot();
}

// Fills the slot that the descriptor and language choose: block, checked tables, then resources.
// Any failure up to the resource array undoes everything. After that the map counts as loaded, and
// a resource that cannot be made is only reported.
bool LoadMapSlot(const uint8_t* descriptor, bool localised, uint8_t* memory, uint32_t memorySize)
{
    const bool fix = SND_RecordWord(descriptor, 0) != 0;
    MapSlot& slot = s_Slots[SlotIndex(fix, localised)];
    if (slot.l_MapId != -2)
    {
        SND_fn_vDisplayError(8, fix ? "ERROR: Map fix is already loaded."
                                    : "ERROR: A map is already loaded, cannot load more than one map at a time.");
        return false;
    }
    // The descriptor's words are the fix flag, map id, block offset and block size, followed by
    // the name at byte 16.
    const uint32_t offset = SND_RecordWord(descriptor, 8), size = SND_RecordWord(descriptor, 12);
    slot.b_OwnBlock = !memory;
    // Memory from the caller is taken only if its size matches exactly. A size of 0 still
    // allocates one byte, and BindBlock then refuses the block as too short.
    slot.p_Block = memory ? (memorySize == size ? memory : nullptr) : static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(size ? size : 1, 0));
    slot.ul_BlockSize = size;
    if (!slot.p_Block)
    {
        SND_fn_vDisplayError(10, "ERROR: Cannot allocate sufficient memory to load map descriptor.");
        slot = MapSlot();
        return false;
    }
    uint64_t fileSize = 0;
    char path[256];
    const SND_tdhSndFile file = OpenMaps(localised, &fileSize, path);
    bool ok = file != SND_C_NoFile;
    if (!ok) SND_fn_vDisplayError(12, "ERROR: Cannot open maps file.");
    if (ok && !ReadAt(file, fileSize, offset, size, slot.p_Block))
    {
        SND_fn_vDisplayErrorFormat(13, "ERROR: Maps file is corrupted (%s: map block at %u, %u bytes).", path, offset, size);
        ok = false;
    }
    if (file != SND_C_NoFile) SND_fn_vCloseFileSnd(file);
    ok = ok && BindBlock(slot);
    if (ok && slot.ul_ResCount)
    {
        slot.p_Res = static_cast<SND_tdst_BinRes*>(SND_fn_pvMallocSnd_Real(slot.ul_ResCount * uint32_t(sizeof(SND_tdst_BinRes)), 0));
        if (!slot.p_Res) SND_fn_vDisplayError(10, "ERROR: Cannot load map information, memory allocation failed.");
        for (uint32_t i = 0; slot.p_Res && i < slot.ul_ResCount; ++i)
        {
            // The allocation is raw memory, so each entry is constructed in place. The id is set
            // now because error messages need it even for a resource that is made later or not at
            // all.
            new (&slot.p_Res[i]) SND_tdst_BinRes{};
            slot.p_Res[i].ul_EditorId = SND_RecordWord(slot.p_FileRes + 128 * i, 0);
        }
        ok = slot.p_Res != nullptr;
    }
    if (!ok)
    {
        // A block supplied by the caller is left for the caller to free.
        if (slot.b_OwnBlock) SND_fn_vFreeSnd(slot.p_Block);
        SND_fn_vFreeSnd(slot.p_Res);
        slot = MapSlot();
        return false;
    }
    // Set only now, because an id other than -2 tells the rest of the code that the slot is in
    // use.
    slot.l_MapId = int32_t(SND_RecordWord(descriptor, 4));
    for (uint32_t i = 0; i < slot.ul_EventCount; ++i) BindSoundEvent(slot.p_Events + 100 * i, slot.p_Extra, slot.ul_ExtraBytes);
    for (uint32_t i = 0; i < slot.ul_ResCount; ++i)
    {
        const uint8_t* record = slot.p_FileRes + 128 * i;
        // Resources that belong to a submap are passed over here; CreateSubMapResources makes them
        // from sub-block data.
        if (!CreatedWithSubMap(record) && !CreateResourceAndWait(record, &slot.p_Res[i], nullptr, 0, slot.p_Extra, slot.ul_ExtraBytes))
            ReportResource(slot.p_Res[i].ul_EditorId);
    }
    return true;
}

const uint8_t* FindSubMap(const MapSlot& slot, int32_t id)
{
    for (uint32_t i = 0; i < slot.ul_SubMapCount; ++i)
        if (int32_t(SND_RecordWord(slot.p_SubMaps + SND_C_SubMapBytes * i, 0)) == id)
            return slot.p_SubMaps + SND_C_SubMapBytes * i;
    return nullptr;
}

// Resources made from these blocks must be unloaded before this is called.
void FreePairs(std::vector<SubBlockPair>& pairs)
{
    for (SubBlockPair& p : pairs) SND_fn_vFreeSnd(p.p_Data);
    pairs.clear();
}

// Reads the sub-blocks of a submap; false (and nothing kept) on failure.
bool ReadSubBlocks(const MapSlot& slot, const uint8_t* sub, bool localised, std::vector<SubBlockPair>& pairs)
{
    // Each list record holds the kind, the buffer size, the bytes to read and the file offset. The
    // read may be shorter than the buffer but not longer.
    const uint8_t* list = slot.p_SubMaps + SND_RecordWord(sub, 12);
    for (uint32_t i = 0; i < SND_RecordWord(sub, 16); ++i)
    {
        const uint8_t* d = list + SND_C_MapSubBlockBytes * i;
        const uint32_t kind = SND_RecordWord(d, 0), size = SND_RecordWord(d, 4), read = SND_RecordWord(d, 8);
        if (read > size || kind > 3)
        {
            SND_fn_vDisplayErrorFormat(13, "ERROR: Maps file is corrupted (sub-block %u reads %u bytes into %u, kind %u).",
                                       i, read, size, kind);
            return false;
        }
        // The pair joins the vector before its data is read, so that LoadSubMapSlot can free it if
        // a later step fails.
        pairs.push_back({kind, static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(size ? size : 1, 0))});
        if (!pairs.back().p_Data)
        {
            SND_fn_vDisplayError(10, "ERROR: Cannot load submap, memory allocation failed.");
            return false;
        }
        uint64_t fileSize = 0;
        char path[256];
        const SND_tdhSndFile file = OpenMaps(localised, &fileSize, path);
        if (file == SND_C_NoFile) return SND_fn_vDisplayError(8, "ERROR: Cannot open maps file."), false;
        const bool ok = ReadAt(file, fileSize, SND_RecordWord(d, 12), read, pairs.back().p_Data);
        SND_fn_vCloseFileSnd(file);
        if (!ok) return SND_fn_vDisplayError(13, "ERROR: Maps file is corrupted."), false;
    }
    return true;
}

// Makes the resources that the submap refers to from the sub-blocks just read. A reference may
// name a resource in another slot, for instance the map fix. A bad reference or a missing
// sub-block ends the load, while a resource that fails to be created is only reported.
bool CreateSubMapResources(const MapSlot& slot, const uint8_t* sub, const std::vector<SubBlockPair>& pairs)
{
    const uint8_t* refs = slot.p_SubMaps + SND_RecordWord(sub, 4);
    for (uint32_t i = 0; i < SND_RecordWord(sub, 8); ++i)
    {
        const int32_t reference = int32_t(SND_RecordWord(refs, 8 * i));
        // -2 is an unused entry. It has to be tested before decoding, since its bits would read as
        // a localised fix reference with index 0xFFFE.
        if (reference == -2) continue;
        // The top bit selects the fix slots, the next bit the localised ones, and the low 16 bits
        // are the index: 0xC0000005 is resource 5 of slot 3.
        const MapSlot& owner = s_Slots[SlotIndex(reference & int32_t(0x80000000), reference & 0x40000000)];
        const uint32_t index = uint32_t(reference) & 0xFFFF;
        if (!owner.p_Res || index >= owner.ul_ResCount)
            return SND_fn_vDisplayError(8, "ERROR: Cannot find block resource memory"), false;
        const uint8_t* record = owner.p_FileRes + 128 * index;
        // A resource another reference already made keeps its voice data:
        // making it again would lose that data.
        if (!CreatedWithSubMap(record) || IsResourceLoaded(&owner.p_Res[index])) continue;
        const int32_t kind = GetResourceSubBlock(record);
        const SubBlockPair* data = nullptr;
        for (const SubBlockPair& p : pairs)
            if (!data && int32_t(p.ul_Kind) == kind) data = &p;
        if (!data) return SND_fn_vDisplayError(8, "ERROR: Cannot find SubBlock in SubMap list."), false;
        // The second word of a reference is where the resource's data starts in the sub-block.
        const uint32_t at = SND_RecordWord(refs, 8 * i + 4);
        // The pair does not hold its size, so it is read from the list record with the same index.
        // This works only while pairs stays in list order, one pair per record.
        const uint32_t bytes = SND_RecordWord(slot.p_SubMaps + SND_RecordWord(sub, 12) + SND_C_MapSubBlockBytes * uint32_t(data - pairs.data()), 4);
        // The resource gets what remains after its start: at 100 in a sub-block of 1000 bytes
        // leaves 900. A start past the end would make the subtraction wrap, so it is refused.
        if (at > bytes || !CreateResourceAndWait(record, &owner.p_Res[index], data->p_Data + at, bytes - at, owner.p_Extra,
                                                   owner.ul_ExtraBytes))
            ReportResource(owner.p_Res[index].ul_EditorId);
    }
    return true;
}

// Loads one submap into one slot. The submap fix must come first: once another submap is in the
// slot, the second test refuses id -1 as well.
bool LoadSubMapSlot(int32_t id, bool fix, bool localised)
{
    MapSlot& slot = s_Slots[SlotIndex(fix, localised)];
    if (id == -1 && slot.b_FixLoaded) return SND_fn_vDisplayError(8, "ERROR: Submap fix of map already loaded."), false;
    if (slot.l_SubMap != -2) return SND_fn_vDisplayError(8, "ERROR: A SubMap is already loaded."), false;
    if (!slot.p_Block) return SND_fn_vDisplayError(8, "ERROR: Invalid Map header."), false;
    const uint8_t* sub = FindSubMap(slot, id);
    if (!sub) return SND_fn_vDisplayError(8, "ERROR: Cannot find SubMap."), false;
    std::vector<SubBlockPair> pairs;
    // The slot is not changed before both steps succeed, so a failure only has the local pairs to
    // free.
    if (!ReadSubBlocks(slot, sub, localised, pairs) || !CreateSubMapResources(slot, sub, pairs))
    {
        FreePairs(pairs);
        return false;
    }
    // Kind 2 data is released as soon as the resources exist, while the other kinds stay until the
    // unload. The emptied pair keeps its place in the list.
    for (SubBlockPair& p : pairs)
        if (p.ul_Kind == 2)
        {
            SND_fn_vFreeSnd(p.p_Data);
            p.p_Data = nullptr;
        }
    (id == -1 ? slot.st_FixBlocks : slot.st_CurrentBlocks) = pairs;
    if (id == -1)
        slot.b_FixLoaded = true;
    else
        slot.l_SubMap = id;
    return true;
}

// Unloads the resources of one submap and then frees its sub-blocks. The submap fix can go only
// when no other submap is loaded.
bool UnloadSubMapSlot(int32_t id, bool fix, bool localised)
{
    MapSlot& slot = s_Slots[SlotIndex(fix, localised)];
    if (id == -1 && slot.b_FixLoaded && slot.l_SubMap != -2)
        return SND_fn_vDisplayError(8, "ERROR: Can't unload SubMapFix because another SubMap is loaded."), false;
    if (id == -2) return SND_fn_vDisplayError(8, "ERROR: Can't unload SubMap, SubMap Id specified is invalid."), false;
    if (id != -1 && id != slot.l_SubMap)
        return SND_fn_vDisplayError(8, slot.l_SubMap == -2 ? "ERROR: Can't unload SubMap, there's no SubMap currently loaded."
                                                           : "ERROR: Can't unload SubMap, another SubMap is loaded."),
               false;
    if (!slot.p_Block) return SND_fn_vDisplayError(8, "ERROR: Invalid Map header."), false;
    const uint8_t* sub = FindSubMap(slot, id);
    if (!sub) return SND_fn_vDisplayError(8, "ERROR: Cannot find SubMap."), false;
    bool ok = true;
    const uint8_t* refs = slot.p_SubMaps + SND_RecordWord(sub, 4);
    for (uint32_t i = 0; i < SND_RecordWord(sub, 8); ++i)
    {
        const int32_t reference = int32_t(SND_RecordWord(refs, 8 * i));
        if (reference == -2) continue;
        MapSlot& owner = s_Slots[SlotIndex(reference & int32_t(0x80000000), reference & 0x40000000)];
        const uint32_t index = uint32_t(reference) & 0xFFFF;
        // A reference whose owner is already gone, or whose resource came with the map, is skipped
        // without a message.
        if (!owner.p_Res || index >= owner.ul_ResCount || !CreatedWithSubMap(owner.p_FileRes + 128 * index)) continue;
        SND_tdst_BinRes& res = owner.p_Res[index];
        if (!IsResourceLoaded(&res))
        {
            SND_fn_vDisplayErrorFormat(8, "ERROR: Can't unload resource %d from %d group which is not loaded.",
                                       int(res.ul_EditorId & 0xFFFF), int(res.ul_EditorId >> 16));
            // Only the result is spoilt: the loop goes on, and the sub-blocks are still freed
            // afterwards.
            ok = false;
            continue;
        }
        // The voice data goes before the sub-blocks it was made from.
        SND_fn_vStopBeforeUnLoadResSnd(&res);
        SND_fn_vUnLoadResBinarySnd(&res);
    }
    FreePairs(id == -1 ? slot.st_FixBlocks : slot.st_CurrentBlocks);
    if (id == -1)
        slot.b_FixLoaded = false;
    else
        slot.l_SubMap = -2;
    return ok;
}

bool LoadSubMap(int32_t id, bool fix)
{
    if (!s_Initialised) return SND_fn_vDisplayError(8, "ERROR: Project has not been initialized yet."), false;
    if (!LoadSubMapSlot(id, fix, false)) return false;
    // Plain and localised halves are loaded together or not at all, so the plain one is taken back
    // when the localised one fails.
    if (Localised() && !LoadSubMapSlot(id, fix, true))
    {
        UnloadSubMapSlot(id, fix, false);
        return false;
    }
    return true;
}

bool UnloadSubMap(int32_t id, bool fix)
{
    if (!s_Initialised) return SND_fn_vDisplayError(8, "ERROR: Project has not been initialized yet."), false;
    bool ok = true;
    if (Localised()) ok = UnloadSubMapSlot(id, fix, true);
    // The call stands before ok, so that the plain half is unloaded even when the localised half
    // reported a failure.
    return UnloadSubMapSlot(id, fix, false) && ok;
}

// Empties the plain and localised slots of the current map or the map fix. It does not touch
// s_Current or s_Fix; the callers clear those flags.
bool UnloadMapSlots(bool fix, bool keep)
{
    MapSlot& plain = s_Slots[SlotIndex(fix, false)];
    if (plain.l_MapId == -2) return SND_fn_vDisplayError(8, "ERROR: Can't unload Map, map Id specified is invalid."), false;
    // A submap unload that reports a resource it found not loaded has still
    // freed its sub-blocks: the map goes too, so that its block is not lost.
    bool ok = true;
    // The current submap goes before the submap fix, because UnloadSubMapSlot refuses the other
    // order.
    if (plain.l_SubMap != -2) ok = UnloadSubMap(plain.l_SubMap, fix) && ok;
    if (plain.b_FixLoaded) ok = UnloadSubMap(-1, fix) && ok;
    EmptySlot(plain, keep);
    MapSlot& localised = s_Slots[SlotIndex(fix, true)];
    if (localised.l_MapId != -2) EmptySlot(localised, keep);
    return ok;
}

// Loads the slots of a descriptor pair and the submap fix; undoes on failure.
bool LoadMapPair(const uint8_t* plain, const uint8_t* localised, uint8_t* block, uint32_t blockSize, uint8_t* lBlock,
                 uint32_t lSize)
{
    // Only the plain descriptor's fix flag is read here, while LoadMapSlot reads the localised
    // one's own, so the two files must agree on it.
    const bool fix = SND_RecordWord(plain, 0) != 0;
    if (!LoadMapSlot(plain, false, block, blockSize)) return false;
    if (localised && !LoadMapSlot(localised, true, lBlock, lSize))
    {
        // The second argument keeps memory that came from the caller from being treated as the
        // slot's own.
        EmptySlot(s_Slots[SlotIndex(fix, false)], block != nullptr);
        return false;
    }
    // A map is usable only with its submap fix, id -1, so a map without one fails to load.
    if (LoadSubMap(-1, fix)) return true;
    EmptySlot(s_Slots[SlotIndex(fix, false)], block != nullptr);
    if (localised) EmptySlot(s_Slots[SlotIndex(fix, true)], lBlock != nullptr);
    return false;
}
}  // namespace

bool InitMaps()
{
    DropDescriptors();
    // Slots are reset, not released: maps that are still loaded have to be closed with CloseMaps
    // before this.
    for (MapSlot& slot : s_Slots) slot = MapSlot();
    s_Current = MapRecord();
    s_Fix = MapRecord();
    s_Initialised = true;
    return true;
}

// Loads a map by name, replacing the current one if needed. Without block memory the slots
// allocate their own; ReloadMaps passes the blocks it kept. Asking for the current map again
// succeeds without doing anything, and so does asking for a map fix while one is loaded, whatever
// its name.
bool LoadMap(const char* name, uint8_t* block, uint32_t blockSize, uint8_t* localisedBlock, uint32_t localisedSize)
{
    if (!s_Initialised || !name) return SND_fn_vDisplayError(8, "ERROR: Project has not been initialized yet."), false;
    const uint8_t* plain = FindMapDescriptor(name, false);
    const uint8_t* localised = plain && Localised() ? FindMapDescriptor(name, true) : nullptr;
    if (!plain || (Localised() && !localised))
    {
        SND_fn_vDisplayError(8, plain ? "ERROR: Cannot load map, can't find map in localised Maps BigFile."
                                      : "ERROR: Cannot load map, can't find map in Maps BigFile.");
        // Dropping the cached tables makes the next attempt read the files afresh.
        DropDescriptors();
        return false;
    }
    const bool fix = SND_RecordWord(plain, 0) != 0;
    MapRecord& record = fix ? s_Fix : s_Current;
    if (fix && s_Fix.b_Loaded) return true;
    // The map fix has to be loaded before any current map, just as UnloadMapFix wants it to leave
    // last.
    if (fix && s_Current.b_Loaded) return SND_fn_vDisplayError(8, "ERROR: Cannot load Map Fix, another Map is already loaded."), false;
    if (!fix && s_Current.b_Loaded)
    {
        if (SND_fn_lStriCmp(s_Current.sz_Name, name) == 0) return true;
        if (!UnloadCurrentMap())
        {
            SND_fn_vDisplayError(8, "ERROR: Cannot unload current Map.");
            DropDescriptors();
            return false;
        }
    }
    // The descriptors may have been read again by the unload: look them up anew.
    plain = FindMapDescriptor(name, false);
    localised = plain && Localised() ? FindMapDescriptor(name, true) : nullptr;
    if (!plain || !LoadMapPair(plain, localised, block, blockSize, localisedBlock, localisedSize))
    {
        DropDescriptors();
        return false;
    }
    // The record is written only after the whole load succeeded, so a failed load is not taken for
    // a loaded map.
    SND_fn_vStrncpy(record.sz_Name, name, sizeof(record.sz_Name));
    record.b_Loaded = true;
    return true;
}

bool UnloadCurrentMap()
{
    if (!s_Current.b_Loaded) return false;
    const bool ok = UnloadMapSlots(false, false);
    if (!ok) SND_fn_vDisplayError(8, "ERROR: Error while unloading current map.");
    // Cleared even after an error, because UnloadMapSlots goes on past submap errors and empties
    // the slots.
    s_Current.b_Loaded = false;
    return ok;
}

bool UnloadMapFix()
{
    if (s_Current.b_Loaded)
        return SND_fn_vDisplayError(8, "ERROR: Cannot unload Map Fix, Current Map must be unloaded first."), false;
    if (!s_Fix.b_Loaded) return false;
    const bool ok = UnloadMapSlots(true, false);
    if (!ok) SND_fn_vDisplayError(8, "ERROR: Error while unloading map fix.");
    s_Fix.b_Loaded = false;
    return ok;
}

bool CloseMaps()
{
    if (!s_Initialised)
    {
        SND_fn_vDisplayError(8, "ERROR: Cannot unload project, project has not been initialized yet.");
        return false;
    }
    bool ok = true;
    // The current map goes first, as UnloadMapFix refuses while one is loaded.
    if (s_Current.b_Loaded) ok = UnloadCurrentMap() && ok;
    if (s_Fix.b_Loaded) ok = UnloadMapFix() && ok;
    DropDescriptors();
    s_Initialised = false;
    return ok;
}

// Swaps the submap of the current map or, when there is none, of the map fix. The tool lock is
// held for the whole swap, so other holders of the lock do not see the state between the unload
// and the load.
bool ChangeSubMap(int32_t id)
{
    SND_fn_vEnterCriticalSectionThreadSnd();
    bool ok = false;
    const bool fix = !s_Current.b_Loaded;
    if (!s_Current.b_Loaded && !s_Fix.b_Loaded)
        SND_fn_vDisplayError(8, "No map is currenlty loaded; cannot change SubMap.");
    else
    {
        // The plain slot speaks for both languages, because LoadSubMap changes the two together.
        const int32_t current = s_Slots[SlotIndex(fix, false)].l_SubMap;
        // Without the test for -2, asking for no submap while none is loaded would count as
        // success.
        ok = id != -2 && id == current;
        // The new submap is tried only if the old one was unloaded without an error, or if there
        // was none.
        if (!ok && (current == -2 || UnloadSubMap(current, fix))) ok = LoadSubMap(id, fix);
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
    return ok;
}

void ReloadMaps()
{
    if (!s_Initialised) return;
    // Each loaded map is unloaded keeping its block memory, then loaded
    // again from the new language's files into that memory.
    struct Kept
    {
        bool loaded;
        char name[36];
        int32_t subMap;
        MapSlot plain, localised;
    } kept[2];
    for (int f = 0; f < 2; ++f)
    {
        const bool fix = f == 1;
        const MapRecord& record = fix ? s_Fix : s_Current;
        // The slots are copied because unloading resets them. After the unload the copies'
        // resource and sub-block pointers are dead; only the block's address, size and ownership
        // and the events' address and count are used again.
        kept[f] = {record.b_Loaded, {}, s_Slots[SlotIndex(fix, false)].l_SubMap, s_Slots[SlotIndex(fix, false)],
                   s_Slots[SlotIndex(fix, true)]};
        std::memcpy(kept[f].name, record.sz_Name, sizeof(kept[f].name));
    }
    // Unloading runs from current to fix and the loading below from fix to current, the order
    // LoadMap insists on.
    for (int f = 0; f < 2; ++f)
        if (kept[f].loaded && !UnloadMapSlots(f == 1, true)) SND_fn_vDisplayError(8, "ERROR: Error while unloading current map.");
    // UnloadMapSlots leaves these flags set, and LoadMap would then take the old maps as still
    // loaded.
    s_Current.b_Loaded = s_Fix.b_Loaded = false;
    DropDescriptors();
    for (int f = 1; f >= 0; --f)
    {
        if (!kept[f].loaded) continue;
        // The result is not needed: the loop below finds out block by block what was taken. A
        // block whose size differs in the new file is refused by LoadMapSlot, so that map does not
        // load and its old block is freed.
        LoadMap(kept[f].name, kept[f].plain.p_Block, kept[f].plain.ul_BlockSize, kept[f].localised.p_Block,
                kept[f].localised.ul_BlockSize);
        // The slots own their kept blocks again; a block the reload did not take is freed.
        for (const MapSlot* old : {&kept[f].plain, &kept[f].localised})
        {
            if (!old->p_Block || !old->b_OwnBlock) continue;
            MapSlot* now = nullptr;
            // A block was taken if some slot now holds its address. LoadMapSlot marked it as the
            // caller's, so ownership is given back to the slot.
            for (MapSlot& slot : s_Slots)
                if (slot.p_Block == old->p_Block) now = &slot;
            if (now)
                now->b_OwnBlock = true;
            else
            {
                // The kept unload did not drop the event handles, so that has to happen before
                // their memory is freed.
                SND_DropEventHandles(old->p_Events, old->ul_EventCount);
                SND_fn_vFreeSnd(old->p_Block);
            }
        }
        // ChangeSubMap prefers the current map. The fix's submap still reaches the fix, because
        // this pass runs before the current map is loaded again.
        if (kept[f].subMap != -2) ChangeSubMap(kept[f].subMap);
    }
}

bool SND_AreMapsInitialised()
{
    return s_Initialised;
}

uint8_t* FindMapEvent(uint32_t editorId)
{
    // The first match wins: current before fix, and both plain slots before the localised ones.
    // Without localisation only the first two are searched.
    const int32_t order[4] = {SlotIndex(false, false), SlotIndex(true, false), SlotIndex(false, true), SlotIndex(true, true)};
    for (int32_t i = 0; i < (Localised() ? 4 : 2); ++i)
    {
        const MapSlot& slot = s_Slots[order[i]];
        for (uint32_t e = 0; slot.p_Events && e < slot.ul_EventCount; ++e)
            if (SND_RecordWord(slot.p_Events + 100 * e, 0) == editorId) return slot.p_Events + 100 * e;
    }
    return nullptr;
}

// Uses the same reference layout as the submap lists: 0x80000002 is event 2 of the plain map fix,
// at byte 200 of its event table. The result is null, with a message, if the slot is empty or the
// index too large.
uint8_t* GetMapEventByRef(int32_t reference)
{
    const MapSlot& slot = s_Slots[SlotIndex(reference & int32_t(0x80000000), reference & 0x40000000)];
    const uint32_t index = uint32_t(reference) & 0xFFFF;
    if (!slot.p_Block || !slot.p_Events || index >= slot.ul_EventCount)
    {
        SND_fn_vDisplayError(8, "ERROR: Cannot find block event.");
        return nullptr;
    }
    return slot.p_Events + 100 * index;
}

SND_tdst_BinRes* GetMapResourceByRef(int32_t reference)
{
    const MapSlot& slot = s_Slots[SlotIndex(reference & int32_t(0x80000000), reference & 0x40000000)];
    const uint32_t index = uint32_t(reference) & 0xFFFF;
    if (!slot.p_Res || index >= slot.ul_ResCount)
    {
        SND_fn_vDisplayError(8, "ERROR: Cannot find block resource memory");
        return nullptr;
    }
    // The address is good until the slot is emptied. The resource behind it may not be made yet if
    // it belongs to a submap.
    return &slot.p_Res[index];
}

// -2 stands for an empty slot as well as for a number outside 0 to 3.
int32_t SND_GetMapSlotId(int32_t slot)
{
    return slot >= 0 && slot < 4 ? s_Slots[slot].l_MapId : -2;
}

int32_t SND_GetMapSlotSubMap(int32_t slot)
{
    return slot >= 0 && slot < 4 ? s_Slots[slot].l_SubMap : -2;
}

bool SND_IsMapSlotSubMapFixLoaded(int32_t slot)
{
    return slot >= 0 && slot < 4 && s_Slots[slot].b_FixLoaded;
}
