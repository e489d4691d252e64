/*
 * Implements file and folder access on POSIX calls for paths that may use backslashes and the
 * wrong case. Functions that take a path first pass it through OS_ResolvePath, which finds the
 * on-disk spelling, and then work on the host path. Open files are plain descriptors, and the read
 * and write loops carry on after short transfers and interrupted calls. Failures leave as
 * OS_ERROR_* numbers translated from errno, with a few callers choosing a more exact number
 * themselves.
 */
#include "platform/os/OSfile.h"

#include "platform/crt/CRTstring.h"
#include "platform/os/OSerror.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Several errno values share one number, and unlisted ones become OS_ERROR_GENERIC. ENOENT cannot
// tell a missing folder from a missing file, so OS_FileOpen and OS_CreateDirectory sort that out
// themselves.
uint32_t OS_ErrorFromErrno(int err)
{
    switch (err)
    {
    case 0: return OS_ERROR_SUCCESS;
    case ENOENT: return OS_ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return OS_ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return OS_ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return OS_ERROR_ACCESS_DENIED;
    case EBADF: return OS_ERROR_INVALID_HANDLE;
    case ENOMEM: return OS_ERROR_NOT_ENOUGH_MEMORY;
    case EIO:
    case ENXIO:
    case ENODEV: return OS_ERROR_NOT_READY;
    case EBUSY:
    case ETXTBSY: return OS_ERROR_SHARING_VIOLATION;
    case EEXIST: return OS_ERROR_FILE_EXISTS;
    case EINVAL: return OS_ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return OS_ERROR_DISK_FULL;
    case ENOTEMPTY: return OS_ERROR_DIR_NOT_EMPTY;
    case ETIMEDOUT: return OS_ERROR_TIMEOUT;
    default: return OS_ERROR_GENERIC;
    }
}

namespace
{
// lstat does not follow links, so a link whose target is gone still counts as present.
bool PathExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Finds the on-disk spelling of one component inside folder; empty when none.
std::string MatchComponent(const std::string& folder, const std::string& name)
{
    // A folder that cannot be opened gives the same empty answer as one without a match. If
    // several entries differ only in case, the first that readdir returns wins.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string match;
    while (dirent* entry = ::readdir(dir))
    {
        if (CRT_stricmp(entry->d_name, name.c_str()) == 0)
        {
            match = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return match;
}

// Call it right after the failing call, before anything else can change errno.
uint32_t LastError()
{
    return OS_ErrorFromErrno(errno);
}
}  // namespace

bool OS_ResolvePath(const char* path, std::string* hostPath)
{
    std::string in(path ? path : "");
    std::replace(in.begin(), in.end(), '\\', '/');
    // A path that exists as written is taken at once, without reading any folder.
    if (PathExists(in))
    {
        *hostPath = in;
        return true;
    }

    // Walk component by component; the first missing one ends the search.
    std::string out;
    // With "Data" on disk but no "new" in it, "data\NEW\a.txt" runs like this: "data" is matched
    // to "Data", "NEW" finds nothing and clears exists, "a.txt" is appended unsearched. The result
    // is "Data/NEW/a.txt" and false, which a caller can still use to create something.
    size_t pos = 0;
    if (!in.empty() && in[0] == '/')
    {
        out = "/";
        pos = 1;
    }
    bool exists = true;
    // The test is <= because pos ends up one past the size after the last component; a path ending
    // in '/' gets one more round with an empty name, which breaks out.
    while (pos <= in.size())
    {
        size_t slash = in.find('/', pos);
        if (slash == std::string::npos) slash = in.size();
        std::string name = in.substr(pos, slash - pos);
        pos = slash + 1;
        // Doubled slashes give empty names and are dropped.
        if (name.empty())
        {
            if (slash == in.size()) break;
            continue;
        }
        std::string folder = out;
        std::string candidate = out.empty() || out.back() == '/' ? out + name : out + "/" + name;
        // "." and ".." are kept as written; they are steps in the path, not names to look up.
        if (exists && !PathExists(candidate) && name != "." && name != "..")
        {
            std::string match = MatchComponent(folder.empty() ? "." : folder, name);
            if (match.empty())
                exists = false;
            else
                candidate = out.empty() || out.back() == '/' ? out + match : out + "/" + match;
        }
        out = candidate;
    }
    // The walk drops a trailing slash, so it is put back here.
    if (!in.empty() && in.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
    *hostPath = out;
    return exists && PathExists(out);
}

uint32_t OS_FileOpen(const char* path, uint32_t access, uint32_t disposition, OS_tdst_File* file)
{
    // Set first, so that a failed open leaves a file that OS_FileClose can take.
    file->fd = -1;
    std::string host;
    // The answer is ignored on purpose: the file may be about to be created, and open reports a
    // missing one itself.
    OS_ResolvePath(path, &host);
    int flags = O_CLOEXEC;
    if ((access & OS_ACCESS_READ) && (access & OS_ACCESS_WRITE))
        flags |= O_RDWR;
    else if (access & OS_ACCESS_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (disposition)
    {
    case OS_CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case OS_CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OS_OPEN_EXISTING: break;
    case OS_OPEN_ALWAYS: flags |= O_CREAT; break;
    case OS_TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: return OS_ERROR_INVALID_PARAMETER;
    }
    int fd = ::open(host.c_str(), flags, 0644);
    if (fd < 0)
    {
        // A missing folder on the way is a path error, a missing leaf a file error.
        if (errno == ENOENT)
        {
            // For "a/b.txt" this looks at "a". A slash at position 0 is the root folder, which
            // needs no check.
            size_t slash = host.rfind('/');
            if (slash != std::string::npos && slash > 0 && !PathExists(host.substr(0, slash)))
                return OS_ERROR_PATH_NOT_FOUND;
        }
        return LastError();
    }
    struct stat st;
    // POSIX lets a folder be opened for reading, so it is refused here with the number that EISDIR
    // also maps to.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        ::close(fd);
        return OS_ERROR_ACCESS_DENIED;
    }
    file->fd = fd;
    return OS_ERROR_SUCCESS;
}

void OS_FileClose(OS_tdst_File* file)
{
    if (file->fd >= 0) ::close(file->fd);
    file->fd = -1;
}

// Reads until length bytes are in or the file ends. The end is not an error: the call succeeds
// with *done below length. After a failure *done still tells how much arrived.
uint32_t OS_FileRead(OS_tdst_File file, void* buffer, uint32_t length, uint32_t* done)
{
    *done = 0;
    auto* out = static_cast<char*>(buffer);
    while (*done < length)
    {
        ssize_t n = ::read(file.fd, out + *done, length - *done);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return LastError();
        }
        if (n == 0) break;
        *done += static_cast<uint32_t>(n);
    }
    return OS_ERROR_SUCCESS;
}

uint32_t OS_FileReadAt(OS_tdst_File file, uint64_t offset, void* buffer, uint32_t length, uint32_t* done)
{
    *done = 0;
    auto* out = static_cast<char*>(buffer);
    while (*done < length)
    {
        // The offset is worked out again from *done each time, because pread leaves the file
        // pointer alone.
        ssize_t n = ::pread(file.fd, out + *done, length - *done, static_cast<off_t>(offset + *done));
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return LastError();
        }
        if (n == 0) break;
        *done += static_cast<uint32_t>(n);
    }
    return OS_ERROR_SUCCESS;
}

uint32_t OS_FileReadPiecesAt(OS_tdst_File file, uint64_t offset, uint8_t* const* buffers, uint32_t count,
                             uint32_t length, uint64_t* done)
{
    *done = 0;
    // Widened to 64 bits before multiplying. With a count or length of zero the total is 0, so the
    // divisions by length below are not reached.
    const uint64_t total = static_cast<uint64_t>(count) * length;
    while (*done < total)
    {
        // The pieces still wanted, the first one cut where the last call stopped.
        iovec pieces[16];
        // With pieces of 4,096 bytes and 10,000 already read, first is 2 and skip is 1,808, so the
        // next call starts 1,808 bytes into the third buffer and asks for the 2,288 bytes left in
        // it.
        uint32_t first = static_cast<uint32_t>(*done / length);
        uint32_t skip = static_cast<uint32_t>(*done % length);
        int used = 0;
        // One call takes at most 16 pieces; the outer loop comes back for the rest.
        for (uint32_t i = first; i < count && used < 16; ++i, ++used)
        {
            uint32_t from = i == first ? skip : 0;
            pieces[used].iov_base = buffers[i] + from;
            pieces[used].iov_len = length - from;
        }
        ssize_t n = ::preadv(file.fd, pieces, used, static_cast<off_t>(offset + *done));
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return LastError();
        }
        if (n == 0) break;
        *done += static_cast<uint64_t>(n);
    }
    return OS_ERROR_SUCCESS;
}

uint32_t OS_FileWrite(OS_tdst_File file, const void* buffer, uint32_t length, uint32_t* done)
{
    *done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (*done < length)
    {
        // write may take only part of the data, so the loop continues from where it stopped.
        ssize_t n = ::write(file.fd, in + *done, length - *done);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return LastError();
        }
        *done += static_cast<uint32_t>(n);
    }
    return OS_ERROR_SUCCESS;
}

uint32_t OS_FileSeek(OS_tdst_File file, int64_t offset, uint32_t origin, uint64_t* position)
{
    // An origin other than current or end counts from the beginning.
    int whence = origin == OS_SEEK_CURRENT ? SEEK_CUR : origin == OS_SEEK_END ? SEEK_END : SEEK_SET;
    off_t at = ::lseek(file.fd, static_cast<off_t>(offset), whence);
    if (at < 0) return LastError();
    if (position) *position = static_cast<uint64_t>(at);
    return OS_ERROR_SUCCESS;
}

uint32_t OS_FileSize(OS_tdst_File file, uint64_t* size)
{
    struct stat st;
    if (::fstat(file.fd, &st) != 0) return LastError();
    *size = static_cast<uint64_t>(st.st_size);
    return OS_ERROR_SUCCESS;
}

uint32_t OS_FileSetEnd(OS_tdst_File file, uint64_t size)
{
    return ::ftruncate(file.fd, static_cast<off_t>(size)) == 0 ? OS_ERROR_SUCCESS : LastError();
}

uint32_t OS_FileFlush(OS_tdst_File file)
{
    return ::fsync(file.fd) == 0 ? OS_ERROR_SUCCESS : LastError();
}

uint32_t OS_DeleteFile(const char* path)
{
    std::string host;
    if (!OS_ResolvePath(path, &host)) return OS_ERROR_FILE_NOT_FOUND;
    return ::unlink(host.c_str()) == 0 ? OS_ERROR_SUCCESS : LastError();
}

// The target is resolved too, so renaming to "SAVE.dat" replaces an existing "Save.dat" instead of
// adding a second spelling. A target that does not exist yet is fine.
uint32_t OS_RenameFile(const char* from, const char* to)
{
    std::string hostFrom, hostTo;
    if (!OS_ResolvePath(from, &hostFrom)) return OS_ERROR_FILE_NOT_FOUND;
    OS_ResolvePath(to, &hostTo);
    return ::rename(hostFrom.c_str(), hostTo.c_str()) == 0 ? OS_ERROR_SUCCESS : LastError();
}

uint32_t OS_CreateDirectory(const char* path)
{
    std::string host;
    // A folder or file whose name differs only in case already counts as existing.
    if (OS_ResolvePath(path, &host)) return OS_ERROR_ALREADY_EXISTS;
    if (::mkdir(host.c_str(), 0755) == 0) return OS_ERROR_SUCCESS;
    // Here ENOENT means that the parent folder is missing.
    return errno == ENOENT ? OS_ERROR_PATH_NOT_FOUND : LastError();
}

uint32_t OS_RemoveDirectory(const char* path)
{
    std::string host;
    if (!OS_ResolvePath(path, &host)) return OS_ERROR_FILE_NOT_FOUND;
    return ::rmdir(host.c_str()) == 0 ? OS_ERROR_SUCCESS : LastError();
}

uint32_t OS_GetFileAttributes(const char* path)
{
    std::string host;
    if (!OS_ResolvePath(path, &host)) return OS_INVALID_ATTRIBUTES;
    struct stat st;
    // stat follows links, so a link without a target has no attributes and OS_FileExists answers
    // false for it.
    if (::stat(host.c_str(), &st) != 0) return OS_INVALID_ATTRIBUTES;
    uint32_t attributes = S_ISDIR(st.st_mode) ? uint32_t{OS_ATTRIBUTE_DIRECTORY} : 0u;
    // Read-only is the file's own mark (no write permission bit), as the
    // player set it, whoever runs the game: a privileged user could still
    // write through it, but the game must not.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::access(host.c_str(), W_OK) != 0)
        attributes |= OS_ATTRIBUTE_READONLY;
    // NORMAL stands alone: a writable file gives 0x80, a write-protected one 0x01, a
    // write-protected folder 0x11.
    return attributes ? attributes : uint32_t{OS_ATTRIBUTE_NORMAL};
}

bool OS_FileExists(const char* path)
{
    return OS_GetFileAttributes(path) != OS_INVALID_ATTRIBUTES;
}

namespace
{
// For "*.big" against "a.b.big", the star first takes "a"; ".b" then matches but "." against "i"
// fails, so the star grows by one character at a time until ".big" fits the end.
bool WildcardMatch(const char* pattern, const char* name)
{
    // Iterative '*' matcher with one backtrack point: linear in practice.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name)
    {
        char p = *pattern;
        char n = *name;
        // Compares with length 1 because p and n are single characters without a terminator. The
        // test of p keeps an exhausted pattern from matching.
        if (p == '?' || (p && CRT_strnicmp(&p, &n, 1) == 0))
        {
            ++pattern;
            ++name;
        }
        else if (p == '*')
        {
            star = pattern++;
            resume = name;
        }
        else if (star)
        {
            // Lets the last star swallow one more character and tries the rest of the pattern
            // again from there.
            pattern = star + 1;
            name = ++resume;
        }
        else
            return false;
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}
}  // namespace

uint32_t OS_FindFiles(const char* pattern, std::vector<OS_tdst_FindData>* found)
{
    found->clear();
    std::string in(pattern ? pattern : "");
    std::replace(in.begin(), in.end(), '\\', '/');
    size_t slash = in.rfind('/');
    std::string folder = slash == std::string::npos ? "." : in.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? in : in.substr(slash + 1);
    std::string hostFolder;
    if (!OS_ResolvePath(folder.c_str(), &hostFolder)) return OS_ERROR_PATH_NOT_FOUND;
    DIR* dir = ::opendir(hostFolder.c_str());
    if (!dir) return LastError();
    while (dirent* entry = ::readdir(dir))
    {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        if (!WildcardMatch(mask.c_str(), entry->d_name)) continue;
        OS_tdst_FindData data;
        data.name = entry->d_name;
        std::string full = hostFolder + (hostFolder.back() == '/' ? "" : "/") + data.name;
        struct stat st;
        // An entry that stat cannot reach is still listed, with attributes and size 0.
        if (::stat(full.c_str(), &st) == 0)
        {
            data.attributes = S_ISDIR(st.st_mode) ? OS_ATTRIBUTE_DIRECTORY : OS_ATTRIBUTE_NORMAL;
            data.size = static_cast<uint64_t>(st.st_size);
        }
        found->push_back(std::move(data));
    }
    ::closedir(dir);
    // readdir gives no fixed order. This one compares names by byte value, so case matters.
    std::sort(found->begin(), found->end(),
              [](const OS_tdst_FindData& a, const OS_tdst_FindData& b) { return a.name < b.name; });
    return found->empty() ? OS_ERROR_FILE_NOT_FOUND : OS_ERROR_SUCCESS;
}
