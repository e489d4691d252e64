// Player profiles.
//
// Profiles live in folders under <executable folder>/Profiles, one folder per
// profile named after the profile. The list is built from the folders that
// hold a Profile.DAT (or the Profile.DA1 of an unfinished save). A profile
// file is a 26-byte header ("KOO4" and the UTF-16 name) followed by chunks,
// each with its type, size and checksum; the owners of the data (input
// bindings, video, audio and game settings) write and read the chunk bodies.
//
// Player data is never overwritten in place: a profile is written to
// Profile.DA1 and renamed over Profile.DAT, so a crash at any point leaves
// either the old file or a complete new one. A load prefers Profile.DA1 only
// when it is whole and valid.
//
// Names typed by the player reach the file system only through
// PCHD_GetProfileFolder, which refuses separators, wildcards, drive colons,
// control characters and dot names; every other operation uses the folder of
// the listed entry, so no name can reach outside its own folder.

#include "pc/PCProfile.h"

#include "pc/GameSettingsMgr.h"
#include "pc/InputManagerPC.h"
#include "pc/PCChunk.h"
#include "pc/PCProfileLocal.h"
#include "pc/PCShellHooks.h"
#include "sdk/ERRors/ERRlog.h"

#include <cstring>
#include <memory>

namespace
{
// Largest profile file read; real ones are a few hundred bytes.
constexpr size_t kMaxProfileFile = 1u << 20;

// Entries are held by pointer so that their addresses stay the same while the list grows;
// s_pCurrent and the results of PCHD_FindProfile rely on that. Erasing an entry frees it, so
// s_pCurrent must not point at an entry that is erased.
std::vector<std::unique_ptr<PCHD_tdst_ProfileEntry>> s_Profiles;
PCHD_tdst_ProfileEntry* s_pCurrent = nullptr;

// Without the hook the game counts as not in safe mode.
bool IsSafeMode() { return PC_gst_ShellHooks.pfn_IsSafeMode && PC_gst_ShellHooks.pfn_IsSafeMode(); }

size_t NameLength(const char16_t* name)
{
    size_t n = 0;
    while (name && name[n]) ++n;
    return n;
}

// Folds ASCII letters only: "Bob" and "BOB" are the same profile, while names differing in the
// case of an accented letter stay distinct.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool SameName(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b)
    {
        if (Fold(*a) != Fold(*b)) return false;
        // Both strings end here, since the units were just found equal.
        if (!*a) return true;
    }
}

// The buffer needs PCHD_NAME_LENGTH + 1 units. Everything after the name is zeroed, so a cut name
// is terminated too.
void CopyName(char16_t* out, const char16_t* name)
{
    size_t n = NameLength(name);
    if (n > PCHD_NAME_LENGTH) n = PCHD_NAME_LENGTH;
    std::memcpy(out, name, n * sizeof(char16_t));
    std::fill(out + n, out + PCHD_NAME_LENGTH + 1, u'\0');
}

// UTF-16 (at most 10 units) to the UTF-8 of folder names.
std::string ToFolderName(const char16_t* name)
{
    std::string out;
    for (size_t i = 0; name[i] && i < PCHD_NAME_LENGTH; ++i)
    {
        uint32_t c = name[i];
        // Units below 0x80 take one byte, those below 0x800 two, the rest three. U+00E9 gives 0xC0
        // | 3 and 0x80 | 0x29, the bytes C3 A9.
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
        else out += {char(0xE0 | c >> 12), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    return out;
}

// UTF-8 folder name to UTF-16, at most 10 units (invalid bytes become '?').
void FromFolderName(const std::string& s, char16_t* out)
{
    size_t n = 0;
    for (size_t i = 0; i < s.size() && n < PCHD_NAME_LENGTH;)
    {
        uint8_t b = uint8_t(s[i]);
        // The fallback stands for a byte that starts no one-, two- or three-byte sequence, or
        // whose sequence runs past the end of the string; one byte is then skipped. As
        // PCHD_IsValidProfileName refuses '?', a folder whose decoded name contains one is left
        // out of the profile list.
        uint32_t c = '?';
        size_t len = 1;
        if (b < 0x80) c = b;
        else if ((b & 0xE0) == 0xC0 && i + 1 < s.size()) c = (b & 0x1F) << 6 | (s[i + 1] & 0x3F), len = 2;
        else if ((b & 0xF0) == 0xE0 && i + 2 < s.size())
            c = (b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F), len = 3;
        out[n++] = char16_t(c);
        i += len;
    }
    std::fill(out + n, out + PCHD_NAME_LENGTH + 1, u'\0');
}

std::string Join(const std::string& folder, const char* file) { return folder + "\\" + file; }

void MakeHeader(const char16_t* name, uint8_t header[PCHD_PROFILE_HEADER_SIZE])
{
    std::memset(header, 0, PCHD_PROFILE_HEADER_SIZE);
    std::memcpy(header, "KOO4", 4);
    size_t n = std::min<size_t>(NameLength(name), PCHD_NAME_LENGTH);
    // Ten units fill bytes 4 to 23 of the 26, so even the longest name is followed by a zero unit
    // from the memset.
    for (size_t i = 0; i < n; ++i) PC_PutU16(header + 4 + 2 * i, name[i]);
}

// Lets the owner of one chunk type fill the writer. Without a settings manager the video, audio
// and game cases add nothing, which gives a chunk of length 0; PCHD_ParseChunks steps over such a
// chunk without handing it out.
void WriteChunkData(uint32_t type, uint32_t mask, PCChunkWriter* writer)
{
    GameSettingsMgr* settings = PC_gpst_GameSettingsMgr;
    switch (type)
    {
    case PCHD_CHUNK_INPUT: PC_gst_InputManager.SaveData(writer); break;
    // The flag is true when the mask consists of exactly the bits 2 and 4.
    case PCHD_CHUNK_VIDEO: if (settings) settings->SaveVideoData(writer, mask == 6); break;
    case PCHD_CHUNK_AUDIO: if (settings) settings->SaveAudioData(writer); break;
    case PCHD_CHUNK_GAME: if (settings) settings->SaveGameSettingsData(writer); break;
    default: break;
    }
}

// The reading side of WriteChunkData: the two switches must pair the same type with the same
// owner. Without a settings manager its chunks are dropped.
void HandChunk(uint32_t type, PCChunkReader* reader)
{
    GameSettingsMgr* settings = PC_gpst_GameSettingsMgr;
    switch (type)
    {
    case PCHD_CHUNK_INPUT: PC_gst_InputManager.LoadData(reader); break;
    case PCHD_CHUNK_VIDEO: if (settings) settings->LoadVideoData(reader); break;
    case PCHD_CHUNK_AUDIO: if (settings) settings->LoadAudioData(reader); break;
    case PCHD_CHUNK_GAME: if (settings) settings->LoadGameSettingsData(reader); break;
    default: break;
    }
}

// Each type is a single bit, so that a mask can select it. A stored value such as 3 would pass the
// mask test as well, and is turned away here.
bool IsChunkType(uint32_t type) { return type == 1 || type == 2 || type == 4 || type == 8; }

// A whole file image is valid when its header and every chunk are.
bool IsValidProfileImage(const std::vector<uint8_t>& image)
{
    // The size is tested first so that memcmp has its four bytes. Parsing with apply off checks
    // the chunks without changing any settings.
    return image.size() >= PCHD_PROFILE_HEADER_SIZE && std::memcmp(image.data(), "KOO4", 4) == 0 &&
           PCHD_ParseChunks(image.data(), image.size(), 0, false);
}

// Opening the file, rather than asking whether it exists, means that one which cannot be read does
// not count.
bool FolderOpens(const std::string& folder, const char* file)
{
    OS_tdst_File f;
    if (OS_FileOpen(Join(folder, file).c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING, &f) != 0) return false;
    OS_FileClose(&f);
    return true;
}

bool EnsureFolder(const std::string& path)
{
    uint32_t attributes = OS_GetFileAttributes(path.c_str());
    // Something that exists under this name but is not a folder is a failure. Callers make the
    // profiles root before a profile's folder, since the one lies inside the other.
    if (attributes != OS_INVALID_ATTRIBUTES) return (attributes & OS_ATTRIBUTE_DIRECTORY) != 0;
    return OS_CreateDirectory(path.c_str()) == 0;
}
}  // namespace

// The opened flag tells a file that could not be opened from one that was too large or could not
// be read in full. When the result is false the bytes must not be used, as a short read leaves the
// vector already resized.
bool PCHD_ReadWholeFile(const char* path, size_t maxSize, std::vector<uint8_t>* bytes, bool* opened)
{
    OS_tdst_File file;
    *opened = OS_FileOpen(path, OS_ACCESS_READ, OS_OPEN_EXISTING, &file) == 0;
    if (!*opened) return false;
    uint64_t size = 0;
    // The limit is tested before the resize, so a damaged or foreign file cannot ask for a huge
    // buffer, and the size fits the 32-bit read count.
    bool ok = OS_FileSize(file, &size) == 0 && size <= maxSize;
    if (ok)
    {
        bytes->resize(size);
        uint32_t done = 0;
        ok = size == 0 || (OS_FileRead(file, bytes->data(), uint32_t(size), &done) == 0 && done == size);
    }
    OS_FileClose(&file);
    return ok;
}

bool PCHD_WriteAll(OS_tdst_File file, const void* data, size_t size)
{
    uint32_t done = 0;
    // An empty body succeeds without a write call; a partial write counts as failure.
    return size == 0 || (OS_FileWrite(file, data, uint32_t(size), &done) == 0 && done == size);
}

const char* PCHD_GetProfilesRoot()
{
    // The string is rebuilt at each call, so a pointer from an earlier call must not be kept. The
    // callers here copy it into a string of their own at once.
    static std::string s_Root;
    s_Root = std::string(PC_HookCurrentDir()) + "\\Profiles";
    return s_Root.c_str();
}

bool PCHD_IsValidProfileName(const char16_t* name)
{
    size_t n = NameLength(name);
    if (n == 0 || n > PCHD_NAME_LENGTH) return false;
    // Names made of dots alone, such as "." and "..", would lead to the folder itself or its
    // parent. A dot beside other characters is allowed.
    bool allDots = true;
    for (size_t i = 0; i < n; ++i)
    {
        char16_t c = name[i];
        if (c < 32 || c == 127 || std::u16string_view(u"/\\:*?\"<>|").find(c) != std::u16string_view::npos)
            return false;
        allDots = allDots && c == u'.';
    }
    return !allDots;
}

// An empty result means the name was refused; callers must test for it before building a path.
std::string PCHD_GetProfileFolder(const char16_t* name)
{
    if (!PCHD_IsValidProfileName(name)) return "";
    return std::string(PCHD_GetProfilesRoot()) + "\\" + ToFolderName(name);
}

// ---------------------------------------------------------------- list

void PCHD_FreeProfileList()
{
    s_Profiles.clear();
    // The current profile pointed into the list just freed. After a reload it has to be chosen
    // again with PCHD_SetCurrentProfile.
    s_pCurrent = nullptr;
}

void PCHD_LoadProfileList()
{
    PCHD_FreeProfileList();
    std::vector<OS_tdst_FindData> found;
    OS_FindFiles((std::string(PCHD_GetProfilesRoot()) + "\\*").c_str(), &found);
    for (const OS_tdst_FindData& f : found)
    {
        if (!(f.attributes & OS_ATTRIBUTE_DIRECTORY)) continue;
        auto entry = std::make_unique<PCHD_tdst_ProfileEntry>();
        FromFolderName(f.name, entry->wc_Name);
        // This also drops the "." and ".." entries of a folder search, and a second folder whose
        // name differs only in ASCII case or beyond the tenth unit.
        if (!PCHD_IsValidProfileName(entry->wc_Name) || PCHD_FindProfile(entry->wc_Name)) continue;
        // The path keeps the folder's real name on disk, which can be longer than the name decoded
        // into the entry; building it again from wc_Name could miss the folder.
        entry->sz_Folder = std::string(PCHD_GetProfilesRoot()) + "\\" + f.name;
        if (!FolderOpens(entry->sz_Folder, "Profile.DAT") && !FolderOpens(entry->sz_Folder, "Profile.DA1")) continue;
        s_Profiles.push_back(std::move(entry));
    }
}

uint32_t PCHD_GetProfileCount() { return static_cast<uint32_t>(s_Profiles.size()); }

PCHD_tdst_ProfileEntry* PCHD_GetProfile(uint32_t index)
{
    return index < s_Profiles.size() ? s_Profiles[index].get() : nullptr;
}

PCHD_tdst_ProfileEntry* PCHD_FindProfile(const char16_t* name)
{
    if (!name) return nullptr;
    for (auto& e : s_Profiles)
        if (SameName(e->wc_Name, name)) return e.get();
    return nullptr;
}

bool PCHD_ProfileExists(const char16_t* name) { return PCHD_FindProfile(name) != nullptr; }

PCHD_tdst_ProfileEntry* PCHD_GetCurrentProfile() { return s_pCurrent; }

bool PCHD_SetCurrentProfile(const char16_t* name)
{
    if (!name || !name[0])
    {
        s_pCurrent = nullptr;
        return true;
    }
    PCHD_tdst_ProfileEntry* entry = PCHD_FindProfile(name);
    // A current profile has to be cleared with a null or empty name before another can be set;
    // until then even the same name is refused.
    if (s_pCurrent || !entry) return false;
    s_pCurrent = entry;
    return true;
}

// ---------------------------------------------------------------- files

bool PCHD_ParseChunks(const uint8_t* image, size_t size, uint32_t mask, bool apply)
{
    // An image that ends with its header is valid and has no chunks. Shorter ones also pass here,
    // so callers check the header size and the "KOO4" mark themselves.
    if (size < PCHD_PROFILE_HEADER_SIZE + 1) return true;
    PCChunkReader reader;
    size_t position = PCHD_PROFILE_HEADER_SIZE;
    while (position < size)
    {
        if (size - position < PCHD_CHUNK_HEADER_SIZE)
        {
            ERR_LogPrintf("[Error] PCHD_ParseChunks() - Error while reading a chunk header\n");
            return false;
        }
        uint32_t type = PC_GetU32(image + position);
        uint32_t length = PC_GetU32(image + position + 4);
        uint32_t checksum = PC_GetU32(image + position + 8);
        position += PCHD_CHUNK_HEADER_SIZE;
        // The length is compared with the bytes left rather than added to the position, so a huge
        // value cannot wrap round: with a body starting at 40 in a 100-byte image, 60 passes and
        // 61 is refused. The checksum is read only after that test.
        if (length > size - position || (length && PC_Checksum(image + position, length) != checksum))
        {
            ERR_LogPrintf("[Error] PCHD_ParseChunks() - Chunk is not valid\n");
            return false;
        }
        // Chunks of unknown types or outside the mask are still checked, then stepped over by
        // their length. Chunks are handed over as they are met, so a broken one makes the result
        // false after earlier ones were already applied.
        if (length && apply && IsChunkType(type) && (mask & type))
        {
            reader.SetData(image + position, length);
            HandChunk(type, &reader);
        }
        position += length;
    }
    return true;
}

bool PCHD_LoadProfileFile(const char* path, uint32_t mask)
{
    std::vector<uint8_t> image;
    bool opened = false;
    bool read = PCHD_ReadWholeFile(path, kMaxProfileFile, &image, &opened);
    if (!opened)
    {
        ERR_LogPrintf("[Error] PCHD_LoadProfileFile() - Unable to open the profile file\n");
        return false;
    }
    // PCHD_ParseChunks accepts an image shorter than the header, so such a file has to be refused
    // here, before the mark is compared.
    if (!read || image.size() < PCHD_PROFILE_HEADER_SIZE)
    {
        ERR_LogPrintf("[Error] PCHD_LoadProfileFile() - Unable to read the profile file header\n");
        return false;
    }
    if (std::memcmp(image.data(), "KOO4", 4) != 0)
    {
        ERR_LogPrintf("[Error] PCHD_LoadProfileFile() - Invalid profile file\n");
        return false;
    }
    if (!PCHD_ParseChunks(image.data(), image.size(), mask))
    {
        ERR_LogPrintf("[Error] PCHD_LoadProfileFile() - Error while reading the file\n");
        return false;
    }
    return true;
}

bool PCHD_SaveProfileFile(const char* path, const char16_t* name, uint32_t mask)
{
    OS_tdst_File file;
    // Opening this way empties an existing file at once, which is why the callers pass a temporary
    // path and rename it afterwards. A failed write leaves the partial file in place.
    uint32_t error = OS_FileOpen(path, OS_ACCESS_WRITE, OS_CREATE_ALWAYS, &file);
    if (error)
    {
        ERR_LogPrintf("[Error] PCHD_SaveProfileFile() - Unable to create the profile file [%u]\n", error);
        return false;
    }
    uint8_t header[PCHD_PROFILE_HEADER_SIZE];
    MakeHeader(name, header);
    bool ok = PCHD_WriteAll(file, header, sizeof(header));
    PCChunkWriter writer;
    // The type runs through 1, 2, 4 and 8, and a failed write ends the loop. The single writer is
    // reset for each type, so that no body carries over the bytes of the one before.
    for (uint32_t type = 1; ok && type <= 8; type <<= 1)
    {
        if (!(mask & type)) continue;
        writer.Reset();
        WriteChunkData(type, mask, &writer);
        uint8_t chunk[PCHD_CHUNK_HEADER_SIZE];
        PC_PutU32(chunk, type);
        PC_PutU32(chunk + 4, uint32_t(writer.GetLength()));
        PC_PutU32(chunk + 8, PC_Checksum(writer.GetData(), writer.GetLength()));
        ok = PCHD_WriteAll(file, chunk, sizeof(chunk)) && PCHD_WriteAll(file, writer.GetData(), writer.GetLength());
    }
    // The data is flushed before the caller may rename the file over the old one; a failed flush
    // makes the save fail and the old file stays.
    ok = ok && OS_FileFlush(file) == 0;
    OS_FileClose(&file);
    return ok;
}

bool PCHD_CreateProfileDirectory(const char16_t* name)
{
    std::string folder = PCHD_GetProfileFolder(name);
    if (folder.empty()) return false;
    return EnsureFolder(PCHD_GetProfilesRoot()) && EnsureFolder(folder);
}

bool PCHD_LoadProfile(const char16_t* name)
{
    PCHD_tdst_ProfileEntry* entry = PCHD_FindProfile(name);
    if (!entry)
    {
        ERR_LogPrintf("[Error] PCHD_LoadProfile() - Unable to find the profile in the profile entries\n");
        return false;
    }
    // An unfinished save left Profile.DA1: it wins only when it is whole.
    std::string path = Join(entry->sz_Folder, "Profile.DA1");
    std::vector<uint8_t> image;
    bool opened = false;
    // A Profile.DA1 that is missing, too large or damaged falls back to Profile.DAT. The whole
    // image is checked before any of it is applied, then PCHD_LoadProfileFile reads the chosen
    // file afresh.
    if (!PCHD_ReadWholeFile(path.c_str(), kMaxProfileFile, &image, &opened) || !IsValidProfileImage(image))
        path = Join(entry->sz_Folder, "Profile.DAT");
    // In safe mode the stored video settings are left alone, so they cannot replace those in use.
    uint32_t mask = IsSafeMode() ? PCHD_CHUNK_ALL & ~PCHD_CHUNK_VIDEO : PCHD_CHUNK_ALL;
    if (!PCHD_LoadProfileFile(path.c_str(), mask))
    {
        ERR_LogPrintf("[Error] PCHD_LoadProfile() - PCHD_LoadProfileFile() failed\n");
        return false;
    }
    return true;
}

// The name must already be listed. With deleteOnFailure the files are removed when the write or
// rename fails, yet the entry stays in the list; PCHD_CreateNewProfile, which asks for this, takes
// it out itself.
bool PCHD_SaveProfile(const char16_t* name, bool deleteOnFailure)
{
    PCHD_tdst_ProfileEntry* entry = PCHD_FindProfile(name);
    if (!entry)
    {
        ERR_LogPrintf("[Error] PCHD_SaveProfile() - Unable to find the profile in the profile entries\n");
        return false;
    }
    if (!EnsureFolder(PCHD_GetProfilesRoot()) || !EnsureFolder(entry->sz_Folder))
    {
        ERR_LogPrintf("[Error] PCHD_SaveProfile() - Unable to create the profile directory\n");
        return false;
    }
    std::string temp = Join(entry->sz_Folder, "Profile.DA1");
    // The rename runs only after a complete write, so a failure up to that point leaves the old
    // Profile.DAT untouched.
    if (PCHD_SaveProfileFile(temp.c_str(), entry->wc_Name, PCHD_CHUNK_ALL) &&
        OS_RenameFile(temp.c_str(), Join(entry->sz_Folder, "Profile.DAT").c_str()) == 0)
        return true;
    if (deleteOnFailure) PCHD_DeleteProfile(name);
    ERR_LogPrintf("[Error] PCHD_SaveProfile() - Unable to write the profile file\n");
    return false;
}

bool PCHD_SaveNamedProfile(const char16_t* name) { return PCHD_SaveProfile(name, false); }

// Returns 0 on success, 4 when the name is taken or refused or its folder cannot be made, and 5
// when the first save fails.
uint32_t PCHD_CreateNewProfile(const char16_t* name)
{
    if (PCHD_FindProfile(name) || !PCHD_CreateProfileDirectory(name))
    {
        ERR_LogPrintf("[Error] PCHD_CreateNewProfile() - Path creation failed\n");
        return 4;
    }
    auto entry = std::make_unique<PCHD_tdst_ProfileEntry>();
    CopyName(entry->wc_Name, name);
    entry->sz_Folder = PCHD_GetProfileFolder(name);
    // The entry has to be listed before the save, because PCHD_SaveProfile looks the profile up by
    // name.
    s_Profiles.push_back(std::move(entry));
    if (PCHD_SaveProfile(name, true)) return 0;
    PCHD_tdst_ProfileEntry* added = PCHD_FindProfile(name);
    for (size_t i = 0; i < s_Profiles.size(); ++i)
        if (s_Profiles[i].get() == added) s_Profiles.erase(s_Profiles.begin() + long(i));
    return 5;
}

// Removes the files but keeps the list entry, so pointers to it stay valid; PCHD_RemoveProfile is
// the call that drops it. A profile that is not listed counts as already deleted.
bool PCHD_DeleteProfile(const char16_t* name)
{
    PCHD_tdst_ProfileEntry* entry = PCHD_FindProfile(name);
    if (!entry)
    {
        ERR_LogPrintf("[Warning] PCHD_DeleteProfile() - Profile was not found\n");
        return true;
    }
    const std::string& folder = entry->sz_Folder;
    OS_DeleteFile(Join(folder, "Profile.DAT").c_str());
    OS_DeleteFile(Join(folder, "Profile.DA1").c_str());
    for (const char* pattern : {"Save*.SAV", "Save*.SA1"})
    {
        std::vector<OS_tdst_FindData> found;
        OS_FindFiles(Join(folder, pattern).c_str(), &found);
        for (const OS_tdst_FindData& f : found)
            if (!(f.attributes & OS_ATTRIBUTE_DIRECTORY)) OS_DeleteFile(Join(folder, f.name.c_str()).c_str());
    }
    // The files go first because a folder must be empty to be removed. Files matching none of the
    // names above are not deleted, and keep the folder in place.
    OS_RemoveDirectory(folder.c_str());
    return true;
}

bool PCHD_RemoveProfile(const char16_t* name)
{
    PCHD_tdst_ProfileEntry* entry = PCHD_FindProfile(name);
    bool result = PCHD_DeleteProfile(name);
    // The entry of the current profile stays listed even though its files are gone, since
    // s_pCurrent still points at it.
    if (!entry || entry == s_pCurrent) return result;
    for (size_t i = 0; i < s_Profiles.size(); ++i)
        if (s_Profiles[i].get() == entry) s_Profiles.erase(s_Profiles.begin() + long(i));
    return result;
}

uint32_t PCHD_RecreateProfile(const char16_t* name)
{
    if (PCHD_FindProfile(name)) PCHD_RemoveProfile(name);
    // Code 2 stands for a null or empty name; the other results come from PCHD_CreateNewProfile.
    if (!name || !name[0]) return 2;
    return PCHD_CreateNewProfile(name);
}

uint32_t PCHD_EnsureProfile(const char16_t* name)
{
    // Returns 1 when the profile is already listed, without touching its files. Otherwise there is
    // nothing to remove, and the result is that of the creation, 0 for success.
    return PCHD_ProfileExists(name) ? 1 : PCHD_RecreateProfile(name);
}

bool PCHD_ResolveProfile(const char16_t* name)
{
    PCHD_tdst_ProfileEntry* entry = PCHD_FindProfile(name);
    if (!entry)
    {
        ERR_LogPrintf("[Error] PCHD_ResolveProfile() - Unable to find the profile in the profile entries\n");
        return false;
    }
    if (FolderOpens(entry->sz_Folder, "Profile.DAT")) return true;
    // Without a readable Profile.DAT one is written from the data its owners hold at this moment.
    return PCHD_SaveProfile(entry->wc_Name, false);
}

// ---------------------------------------------------------------- machine-wide

void PCHD_LoadDefaultProfile()
{
    // Input bindings and game settings are not taken from the default profile. Safe mode leaves
    // out video as well, as in PCHD_LoadProfile.
    uint32_t mask = IsSafeMode() ? PCHD_CHUNK_AUDIO : PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO;
    if (PCHD_LoadProfileFile(Join(PCHD_GetProfilesRoot(), "DefaultProfile.DAT").c_str(), mask)) return;
    ERR_LogPrintf("[Error] Error while loading the default profile\n");
    // A default file that is missing or invalid is replaced by one made from the settings now in
    // force, so that the next start finds one.
    PCHD_SaveDefaultProfile();
}

void PCHD_LoadSafeProfile()
{
    // Only video settings are taken. A failure is logged and, unlike with the default profile, no
    // file is written in its place.
    if (PCHD_LoadProfileFile(Join(PCHD_GetProfilesRoot(), "SafeProfile.DAT").c_str(), PCHD_CHUNK_VIDEO)) return;
    ERR_LogPrintf("[Error] Error while loading the safe mode profile\n");
}

bool PCHD_SaveDefaultProfile()
{
    std::string root = PCHD_GetProfilesRoot();
    std::string temp = Join(root, "DefaultProfile.DA1");
    // Each step runs only if the one before succeeded, so the old default file is replaced only by
    // a fully written one.
    bool ok = EnsureFolder(root) && PCHD_SaveProfileFile(temp.c_str(), u"Default", PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO) &&
              OS_RenameFile(temp.c_str(), Join(root, "DefaultProfile.DAT").c_str()) == 0;
    if (!ok) ERR_LogPrintf("[Error] Error while writing the default profile\n");
    return ok;
}
