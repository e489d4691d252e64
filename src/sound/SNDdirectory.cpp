// Data directories, the language sub-directory and the SndToc.

#include "sound/SNDdirectory.h"

#include "sound/SNDerror.h"
#include "sound/SNDfile.h"
#include "sound/SNDframe.h"
#include "sound/SNDmemory.h"
#include "sound/SNDthread.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kPath = 256;
// One table entry in the block: the 40-byte name followed by a 4-byte localised flag.
constexpr uint32_t kEntryBytes = 44;
constexpr uint32_t kNameBytes = 40;

// The path is stored normalised and ending in a separator, so a file name can be appended to it
// directly.
struct PartialDirectory
{
    char sz_Path[kPath];
    PartialDirectory* p_Next;
    PartialDirectory* p_Previous;
};

struct TocEntry
{
    char sz_Name[kNameBytes];
    uint32_t ul_Localised;
};

struct TocBucket
{
    uint32_t ul_Count;
    TocEntry* p_Entries;
};

char s_Master[kPath] = "";
char s_Soft[kPath] = "";
// Holds eight characters and the terminator. A first character of 0 means that no language is set.
char s_Language[9] = "";
PartialDirectory* s_First = nullptr;
PartialDirectory* s_Last = nullptr;
uint32_t s_PartialCount = 0;
TocBucket s_Toc[256] = {};
bool s_TocInitialised = false;
// Set only after a complete load; lookups need both this flag and s_TocInitialised.
bool s_TocLoaded = false;
SND_tdpfn_RefreshLocalised s_Refresh = nullptr;

// Indexed by the hash in SND_fn_lGenerateSndTocKey. A name is searched for in its own bucket
// alone, so changing an entry here would make names in a loaded table unfindable.
const uint8_t kPearson[256] = {
    0x00, 0x3d, 0xa6, 0x13, 0x47, 0x5e, 0x42, 0xfc, 0x54, 0xee, 0x2d, 0xdb, 0x09, 0x03, 0xa1, 0x7f,
    0x49, 0xcd, 0x19, 0x76, 0xa7, 0xf8, 0xab, 0xca, 0x90, 0x0c, 0xe1, 0x14, 0x4f, 0xfb, 0x16, 0x06,
    0x08, 0x93, 0x86, 0xa9, 0xba, 0x66, 0x64, 0x0a, 0xe6, 0x39, 0xdc, 0x8d, 0xf5, 0xa0, 0x62, 0xf1,
    0x3e, 0x85, 0x3c, 0xe3, 0x63, 0x6d, 0xbf, 0x5c, 0x65, 0x37, 0x18, 0x99, 0xb1, 0x73, 0xd2, 0x0d,
    0xad, 0x44, 0xc1, 0xd8, 0x2e, 0xc3, 0x72, 0x6b, 0x27, 0x87, 0x7b, 0x81, 0x1c, 0xd6, 0xe2, 0x91,
    0x84, 0x1e, 0x5b, 0xbb, 0x02, 0x25, 0x1d, 0xe5, 0x20, 0x55, 0xa5, 0xae, 0x82, 0x5d, 0xce, 0x71,
    0x07, 0x3b, 0xd9, 0x6a, 0xc2, 0x61, 0xf4, 0xbc, 0x7e, 0xcb, 0x68, 0xc0, 0x79, 0xb5, 0x35, 0x5a,
    0x22, 0xc8, 0x01, 0x98, 0xd1, 0x9d, 0x88, 0x31, 0x8f, 0x23, 0x7a, 0xcf, 0x75, 0xeb, 0xd5, 0xfd,
    0xff, 0x05, 0x56, 0xe8, 0xd3, 0x4b, 0x0f, 0xfe, 0x28, 0xa4, 0x15, 0x4c, 0x6f, 0x74, 0xf0, 0xe7,
    0xcc, 0x70, 0xb6, 0x10, 0x46, 0x7d, 0x51, 0x83, 0x4e, 0x11, 0x92, 0x67, 0x94, 0x57, 0x3a, 0xe9,
    0x43, 0xe0, 0xde, 0xdd, 0x21, 0xb8, 0x45, 0xa8, 0x1a, 0x59, 0xef, 0xf9, 0x9f, 0x6e, 0x33, 0x0b,
    0x34, 0xaf, 0x29, 0x9c, 0x4a, 0x8e, 0x89, 0x60, 0xc9, 0x32, 0xc5, 0xd0, 0xf7, 0x30, 0xec, 0xb9,
    0x48, 0xb0, 0xf3, 0xbd, 0x8c, 0x17, 0xc7, 0x80, 0x1f, 0xd4, 0x8a, 0x9e, 0xea, 0x2f, 0xa2, 0x12,
    0x9a, 0xa3, 0xbe, 0x96, 0xdf, 0xac, 0x40, 0xe4, 0x2c, 0x50, 0x36, 0x4d, 0x5f, 0xfa, 0x52, 0x95,
    0x3f, 0xf2, 0x53, 0xd7, 0x58, 0xb7, 0x41, 0xb3, 0xb2, 0x97, 0x2a, 0xda, 0x78, 0x69, 0x6c, 0xaa,
    0x1b, 0x26, 0x77, 0x38, 0x8b, 0x04, 0xc6, 0x9b, 0x7c, 0xed, 0xf6, 0xc4, 0x2b, 0x24, 0x0e, 0xb4,
};

// Holds the sound lock for a scope, so every early return releases it. The lock has to be
// re-entrant: SND_fn_vAddPartialDirectory calls SND_fn_bIsDataDirectory, which takes it again.
struct SoundLock
{
    SoundLock() { SND_fn_vEnterCriticalSectionThreadSnd(); }
    ~SoundLock() { SND_fn_vQuitCriticalSectionThreadSnd(); }
    SoundLock(const SoundLock&) = delete;
    SoundLock& operator=(const SoundLock&) = delete;
};

// The checks shared by the master and the partial directory: the path with
// its separators turned into the engine's, or false after the message.
bool NormalisePath(const char* path, const char* function, char* out)
{
    char message[160];
    if (!path)
    {
        std::snprintf(message, sizeof(message), "Error in %s : Game send us a NULL pointer string", function);
        SND_fn_vDisplayError(47, message);
        return false;
    }
    const char sep = SND_fn_cGetDirectorySeparator();
    SND_fn_vStrncpy(out, path, kPath);
    for (char* c = out; *c; ++c)
        if (*c == '/' || *c == '\\') *c = sep;
    const size_t length = std::strlen(out);
    // Checked after the conversion, so either kind of slash is accepted at the end: "data/snd/"
    // passes and "data/snd" is refused. An empty path passes too.
    if (length > 0 && out[length - 1] != sep)
    {
        std::snprintf(message, sizeof(message), "Error in %s : path string must include final \\\\ or /.", function);
        SND_fn_vDisplayError(47, message);
        return false;
    }
    return true;
}

// directory + language + separator, compared with path; false when too long.
bool SameDirectory(const char* path, const char* directory, bool withLanguage, bool* tooLong)
{
    char candidate[kPath];
    const size_t length = std::strlen(directory);
    // At most 243 characters plus 8 of language, a separator and the terminator make 253, which
    // fits the 256-byte candidate.
    if (length >= 244)
    {
        *tooLong = true;
        return false;
    }
    if (withLanguage)
        std::snprintf(candidate, sizeof(candidate), "%s%s%c", directory, s_Language, SND_fn_cGetDirectorySeparator());
    else
        std::snprintf(candidate, sizeof(candidate), "%s", directory);
    return SND_fn_lStriCmp(path, candidate) == 0;
}

bool Exists(const char* path)
{
    char copy[kPath];
    SND_fn_vStrncpy(copy, path, kPath);
    return SND_fn_bTestFileExistSnd(copy);
}

// The first existing candidate of the partial directories, with or without
// the language; -1 when a candidate is too long (the search stops).
int32_t FindInPartials(const char* name, bool withLanguage, char* out)
{
    // Directories are tried in the order they were added. The buffer is overwritten by each
    // attempt, so it holds a usable path only when the result is 1.
    for (PartialDirectory* d = s_First; d; d = d->p_Next)
    {
        if (!SND_fn_bBuildDataPath(d->sz_Path, name, out, kPath, withLanguage)) return -1;
        if (Exists(out)) return 1;
    }
    return 0;
}

// Result 3 (absent from the table): every directory, plain before localised.
int32_t FindAnywhere(const char* name, char* out)
{
    // The partial directories are searched completely, plain and then localised, before the master
    // directory, so a file in a partial directory overrides one of the same name in the master.
    const bool language = s_Language[0] != 0;
    int32_t found = FindInPartials(name, false, out);
    if (found == 0 && language) found = FindInPartials(name, true, out);
    // Ends the search both for a hit (1) and for a path that was too long (-1).
    if (found != 0) return found;
    if (!SND_fn_bBuildDataPath(s_Master, name, out, kPath, false)) return -1;
    if (Exists(out)) return 1;
    if (!language) return 0;
    if (!SND_fn_bBuildDataPath(s_Master, name, out, kPath, true)) return -1;
    return Exists(out) ? 1 : 0;
}

void FreeToc()
{
    for (TocBucket& bucket : s_Toc)
    {
        SND_fn_vFreeSnd(bucket.p_Entries);
        // Cleared after freeing, so that calling this again does not free the same entries twice.
        bucket = {};
    }
}
}  // namespace

void SND_fn_vSetMasterDirectory(const char* path)
{
    char normal[kPath];
    // Validated into a local buffer first, so a refused path leaves the previous master directory
    // in place.
    if (!NormalisePath(path, "SND_fn_vSetMasterDirectory", normal)) return;
    SoundLock lock;
    SND_fn_vStrncpy(s_Master, normal, kPath);
}

bool SND_fn_bGetMasterDirectory(char* buffer, uint32_t size)
{
    if (!buffer)
    {
        SND_fn_vDisplayError(47, "Error in SND_fn_vGetMasterDirectory : the function receive a NULL pointer string");
        return false;
    }
    SoundLock lock;
    SND_fn_vStrncpy(buffer, s_Master, size);
    return true;
}

void SND_fn_vAddPartialDirectory(const char* path)
{
    // A null path skips this test on purpose of order: NormalisePath reports it with its own
    // message.
    if (path && s_Master[0] == 0)
        return SND_fn_vDisplayError(47, "Error in SndFile:SND_fn_vAddPartialDirectory : Game has not set the Master Directory.");
    char normal[kPath];
    if (!NormalisePath(path, "SndFile:SND_fn_vAddPartialDirectory", normal)) return;
    SoundLock lock;
    // A known directory is dropped silently. Language sub-directories count as known: with master
    // "data/" and language "fr", adding "data/fr/" does nothing.
    if (SND_fn_bIsDataDirectory(normal)) return;
    auto* node = static_cast<PartialDirectory*>(SND_fn_pvMallocSnd_Real(sizeof(PartialDirectory), 0));
    if (!node) return SND_fn_vDisplayError(47, "Error in SND_fn_vAddPartialDirectory : Memory Allocation failed");
    SND_fn_vStrncpy(node->sz_Path, normal, kPath);
    node->p_Next = nullptr;
    // Added at the tail, which makes the order of the calls the search order.
    node->p_Previous = s_Last;
    (s_Last ? s_Last->p_Next : s_First) = node;
    s_Last = node;
    ++s_PartialCount;
}

void SND_fn_vRemovePartialDirectory(const char* path)
{
    if (!path) return;
    SoundLock lock;
    for (PartialDirectory* d = s_First; d; d = d->p_Next)
    {
        // The path is compared as given, without normalising, so it needs the engine's separators
        // and the final one to match a stored path.
        if (SND_fn_lStriCmp(d->sz_Path, path) != 0) continue;
        (d->p_Previous ? d->p_Previous->p_Next : s_First) = d->p_Next;
        (d->p_Next ? d->p_Next->p_Previous : s_Last) = d->p_Previous;
        --s_PartialCount;
        SND_fn_vFreeSnd(d);
        return;
    }
}

void SND_fn_vPurgeAllDirectories()
{
    SoundLock lock;
    // With the master cleared, partial directories are refused until a new master is set.
    s_Master[0] = 0;
    while (s_First)
    {
        PartialDirectory* next = s_First->p_Next;
        SND_fn_vFreeSnd(s_First);
        s_First = next;
    }
    s_Last = nullptr;
    s_PartialCount = 0;
}

uint32_t SND_fn_ulGetNumberOfPartialDirectory()
{
    // Counts the master as well, whereas SND_fn_bGetOnePartialDirectory indexes the partial ones
    // alone: with two of them this returns 3 and the valid indices are 0 and 1.
    return s_PartialCount + 1;
}

bool SND_fn_bGetOnePartialDirectory(uint32_t index, char* buffer, uint32_t size)
{
    if (!buffer)
    {
        SND_fn_vDisplayError(8, "Invalid string pointer.");
        return false;
    }
    SoundLock lock;
    if (index >= s_PartialCount)
    {
        SND_fn_vDisplayError(8, "Partial directory element number is bigger than current number of PArtial directories.");
        return false;
    }
    PartialDirectory* d = s_First;
    for (uint32_t i = 0; i < index; ++i) d = d->p_Next;
    SND_fn_vStrncpy(buffer, d->sz_Path, size);
    return true;
}

void SND_fn_vSetSoftDirectory(const char* path)
{
    SoundLock lock;
    SND_fn_vStrncpy(s_Soft, path ? path : "", kPath);
}

// Returns the shared buffer itself, so its text changes with the next SND_fn_vSetSoftDirectory.
const char* SND_fn_szGetSoftDirectory()
{
    return s_Soft;
}

// Stores the name without calling the refresh; null clears the language, unlike in
// SND_fn_vSetCurrentLanguage, where null is ignored.
void SND_fn_vSetCurrentLangDirectory(const char* name)
{
    SND_fn_vStrncpy(s_Language, name ? name : "", sizeof(s_Language));
}

void SND_fn_vSetCurrentLanguage(const char* name)
{
    SoundLock lock;
    if (!name || SND_fn_lStriCmp(name, s_Language) == 0) return;
    const bool hadLanguage = s_Language[0] != 0;
    SND_fn_vStrncpy(s_Language, name, sizeof(s_Language));
    // Choosing the first language triggers no refresh; only a change from one to another does. The
    // callback runs under the sound lock and already sees the new name.
    if (hadLanguage && s_Refresh) s_Refresh();
}

const char* SND_fn_szGetCurrentLangDirectory()
{
    return s_Language;
}

void SND_SetRefreshLocalised(SND_tdpfn_RefreshLocalised refresh)
{
    s_Refresh = refresh;
}

int32_t SND_fn_lGenerateSndTocKey(const char* name)
{
    if (!name) return -1;
    char copy[37];
    std::strncpy(copy, name, 36);
    // strncpy adds no terminator when it fills all 36 characters. Longer names are hashed by their
    // first 36, so names that differ later share a bucket.
    copy[36] = 0;
    // Lower-casing comes before hashing, so spellings that differ only in case get the same key.
    SND_fn_lStrLwr(copy);
    for (const char* c = copy; *c; ++c)
    {
        if (static_cast<unsigned char>(*c) > 127)
        {
            SND_fn_vDisplayErrorFormat(12, "Filename %s contains an invalid character for SNDTOC.", name);
            return -1;
        }
    }
    // The first character plus one seeds the hash and the loop starts at the second. The name "a"
    // gives 97 + 1 = 98 without touching the table, and an empty name gives 1.
    uint32_t h = static_cast<unsigned char>(copy[0]) + 1u;
    for (const char* c = copy[0] ? copy + 1 : copy; *c; ++c) h = kPearson[(h ^ static_cast<unsigned char>(*c)) & 255];
    return int32_t(h & 255);
}

// Has to come before SND_fn_vLoadSndToc, which refuses to work otherwise. It also drops a table
// loaded earlier.
void SND_fn_vInitSndToc()
{
    FreeToc();
    s_TocInitialised = true;
    s_TocLoaded = false;
}

void SND_fn_vFreeSndToc()
{
    FreeToc();
    s_TocInitialised = false;
    s_TocLoaded = false;
}

// The block holds 256 buckets, each a count followed by that many entries. The old table is
// dropped before reading, so any failure past the first test leaves no table at all, and lookups
// then return 0.
bool SND_fn_vLoadSndToc(const uint8_t* block, uint64_t size, const char* file)
{
    if (!s_TocInitialised) return false;
    FreeToc();
    s_TocLoaded = false;
    uint64_t at = 0;
    for (uint32_t b = 0; b < 256; ++b)
    {
        if (at + 4 > size)
        {
            SND_fn_vDisplayErrorFormat(13, "%s: SndToc bucket %u lies outside the block.", file, b);
            FreeToc();
            return false;
        }
        const uint32_t count = uint32_t(block[at]) | uint32_t(block[at + 1]) << 8 | uint32_t(block[at + 2]) << 16 |
                               uint32_t(block[at + 3]) << 24;
        at += 4;
        // The product is taken in 64 bits so a huge count cannot wrap past the test, and the check
        // above ensures at does not exceed size. A count of 3 needs 132 bytes.
        if (uint64_t(count) * kEntryBytes > size - at)
        {
            SND_fn_vDisplayErrorFormat(13, "%s: SndToc bucket %u count %u overruns the block.", file, b, count);
            FreeToc();
            return false;
        }
        if (count == 0) continue;
        auto* entries = static_cast<TocEntry*>(SND_fn_pvMallocSnd_Real(count * uint32_t(sizeof(TocEntry)), 0));
        if (!entries)
        {
            FreeToc();
            return false;
        }
        // Registered before it is filled, so that FreeToc also releases this bucket if a later one
        // fails.
        s_Toc[b] = {count, entries};
        for (uint32_t i = 0; i < count; ++i, at += kEntryBytes)
        {
            std::memcpy(entries[i].sz_Name, block + at, kNameBytes);
            // Forces a terminator, because a name filling all 40 bytes would have none and later
            // comparisons would run past it.
            entries[i].sz_Name[kNameBytes - 1] = 0;
            const uint8_t* flag = block + at + kNameBytes;
            entries[i].ul_Localised =
                uint32_t(flag[0]) | uint32_t(flag[1]) << 8 | uint32_t(flag[2]) << 16 | uint32_t(flag[3]) << 24;
        }
    }
    s_TocLoaded = true;
    return true;
}

// Returns 0 when there is no table or no valid key, 1 for a localised file, 2 for a plain one and
// 3 when the table lacks the name. SND_fn_vResolveFileName chooses its search by these values.
int32_t SND_fn_eLookUpSndToc(const char* name)
{
    if (!s_TocInitialised || !s_TocLoaded) return 0;
    const int32_t key = SND_fn_lGenerateSndTocKey(name);
    // Also catches a null name, whose key is -1, before it reaches the comparison.
    if (key < 0) return 0;
    const TocBucket& bucket = s_Toc[key];
    for (uint32_t i = 0; i < bucket.ul_Count; ++i)
        if (SND_fn_lStriCmp(bucket.p_Entries[i].sz_Name, name) == 0) return bucket.p_Entries[i].ul_Localised ? 1 : 2;
    return 3;
}

bool SND_fn_bBuildDataPath(const char* directory, const char* name, char* out, uint32_t size, bool withLanguage)
{
    char dir[kPath];
    std::snprintf(dir, sizeof(dir), "%s", directory);
    const int written = withLanguage
                            ? std::snprintf(out, size, "%s%s%c%s", dir, s_Language, SND_fn_cGetDirectorySeparator(), name)
                            : std::snprintf(out, size, "%s%s", dir, name);
    // snprintf returns the length it needed, so a result equal to size already means a cut path:
    // 256 characters do not fit 256 bytes with the terminator.
    return written >= 0 && uint32_t(written) < size;
}

void SND_fn_vResolveFileName(const char* name, char* out, uint32_t size)
{
    if (!out || size == 0) return;
    // Cleared before name is read, so name must not point into out.
    out[0] = 0;
    if (!name) return;
    char candidate[kPath];
    int32_t found = 0;
    const int32_t where = SND_fn_eLookUpSndToc(name);
    if (where == 1 || where == 2)
    {
        found = FindInPartials(name, where == 1, candidate);
        // The table vouches for the name, so the master path is taken as the last resort without
        // testing that the file exists. Only a path that is too long fails here.
        if (found == 0) found = SND_fn_bBuildDataPath(s_Master, name, candidate, kPath, where == 1) ? 1 : -1;
    }
    else if (where == 3)
        found = FindAnywhere(name, candidate);
    // Result 0 from the lookup also ends here: without a loaded table the name is reported and
    // returned unresolved. The caller gets no other sign than the message.
    if (found != 1)
    {
        SND_fn_vDisplayErrorFormat(12, "File %s cannot be found in any DataDirectory", name);
        SND_fn_vStrncpy(out, name, size);
        return;
    }
    SND_fn_vStrncpy(out, candidate, size);
}

void SND_fn_vResolveInMasterDirectory(const char* name, char* out, uint32_t size)
{
    // A null name leaves out untouched, whereas SND_fn_vResolveFileName empties it.
    if (!out || size == 0 || !name) return;
    char candidate[kPath];
    if (SND_fn_bBuildDataPath(s_Master, name, candidate, kPath, false) && Exists(candidate))
        return SND_fn_vStrncpy(out, candidate, size);
    SND_fn_vDisplayErrorFormat(12, "File %s cannot be found in any DataDirectory", name);
    SND_fn_vStrncpy(out, name, size);
}

// Tests by opening the file, master directory first and then the partial ones, without the
// language sub-directories. A path that is too long counts as absent and the search goes on.
bool SND_fn_bFileNameExist(const char* name)
{
    if (!name) return false;
    char candidate[kPath];
    auto opens = [&](const char* directory) {
        if (!SND_fn_bBuildDataPath(directory, name, candidate, kPath, false)) return false;
        const SND_tdhSndFile file = SND_fn_hOpenFileReadSnd(candidate);
        if (file == SND_C_NoFile) return false;
        SND_fn_vCloseFileSnd(file);
        return true;
    };
    if (opens(s_Master)) return true;
    for (PartialDirectory* d = s_First; d; d = d->p_Next)
        if (opens(d->sz_Path)) return true;
    return false;
}

bool SND_fn_bIsDataDirectory(const char* path)
{
    if (!path) return false;
    SoundLock lock;
    bool tooLong = false;
    const bool language = s_Language[0] != 0;
    bool found = SameDirectory(path, s_Master, false, &tooLong) || (language && SameDirectory(path, s_Master, true, &tooLong));
    // Stops at the first match or the first directory that is too long to compare; the latter is
    // reported and answered with false.
    for (PartialDirectory* d = s_First; d && !found && !tooLong; d = d->p_Next)
        found = SameDirectory(path, d->sz_Path, false, &tooLong) || (language && SameDirectory(path, d->sz_Path, true, &tooLong));
    if (tooLong && !found)
    {
        SND_fn_vDisplayError(10, "Invalid size of path.");
        return false;
    }
    return found;
}

bool SND_fn_bLoadDataInMem(void* buffer, uint32_t size, const char* path, uint32_t offset)
{
    if (!path) return false;
    char copy[kPath];
    SND_fn_vStrncpy(copy, path, kPath);
    const SND_tdhSndFile file = SND_fn_hOpenFileReadSnd(copy);
    if (file == SND_C_NoFile) return false;
    // Succeeds only if the seek lands exactly on the offset and the full size is read. Asking for
    // 100 bytes at offset 50 of a 120-byte file yields 70 and returns false; the file is closed
    // either way.
    const bool ok = SND_fn_ulSeekFileSnd(file, int32_t(offset), 0) == int32_t(offset) &&
                    SND_fn_ulReadFileSnd(file, size, buffer) == size;
    SND_fn_vCloseFileSnd(file);
    return ok;
}
