/*
 * Turns virtual paths into a device and a device path, and passes opening, existence checks and
 * directory creation on to that device. Lookups bisect the sorted mount list that Insert keeps in
 * order. Links are flattened when mounted, so Resolve takes one step whatever a link points at.
 * Open and others hold m_Lock while Resolve takes it again, so the lock has to be recursive. Paths
 * live in 256-byte buffers and are cut at 255 characters.
 */
#include "base/files/FileManager.h"

#include "base/memory/Allocator.h"

#include "base/core/Singleton.h"
#include "base/files/FileDeviceNative.h"
#include "platform/os/OSprocess.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace ixo
{
namespace
{
constexpr uint32_t kCacheTotal = 4194304;
constexpr uint32_t kCacheBlockSize = 262144;

/// Compares the first strlen(name) characters of name and path as signed bytes.
int ComparePrefix(const char* name, const char* path)
{
    // A path shorter than name stops the loop at its terminator, which differs from the name's
    // character, so nothing past it is read: "/disks" does not match "/disks/".
    for (; *name; ++name, ++path)
    {
        signed char a = static_cast<signed char>(*name);
        signed char b = static_cast<signed char>(*path);
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

void Copy255(char* out, const char* in)
{
    std::snprintf(out, 256, "%s", in);
}

/// out = a followed by b, cut at 255 characters.
void Join255(char* out, const char* a, const char* b)
{
    size_t n = 0;
    for (const char* part : {a, b})
        for (; *part && n < 255; ++part) out[n++] = *part;
    out[n] = 0;
}
}  // namespace

FileMount::~FileMount()
{
    if (m_pDevice) m_pDevice->Release();
    // A link's reference keeps its device mount, and so the device, alive after Unmount has taken
    // that mount off the list.
    if (m_pDeviceMount) m_pDeviceMount->Release();
}

FileManager* FileManager::GetInstance()
{
    return Singleton<FileManager>::GetInstance();
}

FileManager::FileManager()
{
    MEM_GetDefaultAllocator();  // created first so it outlives the mounts at exit
    // Neither mount made below covers this, so relative paths stay unresolved until
    // SetCurrentDirectory first succeeds.
    std::strcpy(m_CurrentDirectory, "/?/");
    DiskCache::GetInstance()->Configure(kCacheTotal, kCacheBlockSize);
    for (const char* name : {"/cdroms/", "/disks/"})
    {
        if (FindExact(name) >= 0) continue;
        FileDevice* device = new FileDeviceNative;
        MountDevice(name, device);
        device->Release();
    }
    char path[256];
    ToVirtualPath(OS_GetExecutableFolder().c_str(), path, sizeof(path));
    // With the executable in "/opt/game/", path is "/disks//opt/game/" and the link's prefix
    // "/opt/game/", so "/exedir/a.txt" resolves to the device path "/opt/game/a.txt".
    MountLink("/exedir/", path);
    std::string current = OS_GetCurrentFolder();
    // Resolve joins the current directory and a relative path with nothing between them: without
    // the '/', "/home/a" and "x" would give "/home/ax".
    if (current.empty() || current.back() != '/') current += '/';
    ToVirtualPath(current.c_str(), path, sizeof(path));
    SetCurrentDirectory(path);
}

FileManager::~FileManager()
{
    for (FileMount* mount : m_Mounts) mount->Release();
    m_Mounts.clear();
}

int FileManager::FindCovering(const char* path) const
{
    // Finds the first mount whose name does not sort before the path's opening characters; the
    // check below then tells a real match from a mere neighbour.
    auto at = std::lower_bound(m_Mounts.begin(), m_Mounts.end(), path,
                               [](const FileMount* mount, const char* p) { return ComparePrefix(mount->m_Name, p) < 0; });
    if (at == m_Mounts.end() || ComparePrefix((*at)->m_Name, path) != 0) return -1;
    return static_cast<int>(at - m_Mounts.begin());
}

int FileManager::FindExact(const char* name) const
{
    int at = FindCovering(name);
    return at >= 0 && std::strcmp(m_Mounts[at]->m_Name, name) == 0 ? at : -1;
}

void FileManager::Insert(FileMount* mount)
{
    auto at = std::lower_bound(m_Mounts.begin(), m_Mounts.end(), mount, [](const FileMount* a, const FileMount* b) {
        return std::strcmp(a->m_Name, b->m_Name) < 0;
    });
    m_Mounts.insert(at, mount);
}

uint32_t FileManager::Resolve(const char* path, ResolvedPath* resolved)
{
    OS_Lock lock(m_Lock);
    char given[256];
    Copy255(given, path);
    std::replace(given, given + std::strlen(given), '\\', '/');
    // Cleared before the lookup, so a failed call leaves no device or device path from an earlier
    // use.
    resolved->SetDevice(nullptr);
    resolved->m_DevicePath[0] = 0;
    Copy255(resolved->m_VirtualPath, given);
    char full[256];
    if (given[0] == '/')
        Copy255(full, given);
    else
        Join255(full, m_CurrentDirectory, given);
    int at = FindCovering(full);
    if (at < 0) return FM_PATH_NOT_COVERED;
    const FileMount* mount = m_Mounts[at];
    const char* rest = full + std::strlen(mount->m_Name);
    if (mount->m_lKind == FileMount::KIND_DEVICE)
    {
        Copy255(resolved->m_DevicePath, rest);
        resolved->SetDevice(mount->m_pDevice);
    }
    else
    {
        Join255(resolved->m_DevicePath, mount->m_Prefix, rest);
        resolved->SetDevice(mount->m_pDeviceMount->m_pDevice);
    }
    return FM_OK;
}

FileObject* FileManager::Open(const char* path, uint32_t flags)
{
    OS_Lock lock(m_Lock);
    ResolvedPath resolved;
    if (Resolve(path, &resolved) != FM_OK)
        throw FileNotFoundException("Virtual path not found", resolved.m_VirtualPath, "", nullptr,
                                    FILE_ERROR_PATH_NOT_FOUND, 0);
    return resolved.m_pDevice->Open(resolved, flags);
}

bool FileManager::FileExists(const char* path)
{
    OS_Lock lock(m_Lock);
    ResolvedPath resolved;
    return Resolve(path, &resolved) == FM_OK && resolved.m_pDevice->FileExists(resolved);
}

bool FileManager::PathExists(const char* path)
{
    OS_Lock lock(m_Lock);
    ResolvedPath resolved;
    return Resolve(path, &resolved) == FM_OK && resolved.m_pDevice->PathExists(resolved);
}

uint32_t FileManager::SetCurrentDirectory(const char* path)
{
    OS_Lock lock(m_Lock);
    if (!PathExists(path)) return FM_PATH_NOT_COVERED;
    Copy255(m_CurrentDirectory, path);
    return FM_OK;
}

void FileManager::CreateOneDirectory(const char* path)
{
    // PathExists is also false for an uncovered path, so Resolve runs again to tell that case from
    // a missing directory.
    if (PathExists(path)) return;
    ResolvedPath resolved;
    if (Resolve(path, &resolved) != FM_OK)
        throw FileNotFoundException("Virtual path not found", resolved.m_VirtualPath, "", nullptr,
                                    FILE_ERROR_DIRECTORY_UNRESOLVED, 0);
    resolved.m_pDevice->CreateDirectory(resolved);
}

void FileManager::CreateDirectory(const char* path, bool recursive)
{
    OS_Lock lock(m_Lock);
    if (recursive)
    {
        char level[256];
        Copy255(level, path);
        // Cuts the path after each '/' in turn: "/disks/a/b/" gives "/disks/", "/disks/a/" and
        // "/disks/a/b/". The search starts past the leading '/', and a name after the last '/' is
        // not created.
        for (char* slash = std::strchr(level + 1, '/'); slash; slash = std::strchr(slash + 1, '/'))
        {
            char kept = slash[1];
            slash[1] = 0;
            CreateOneDirectory(level);
            slash[1] = kept;
        }
        return;
    }
    CreateOneDirectory(path);
}

uint32_t FileManager::MountDevice(const char* name, FileDevice* device)
{
    OS_Lock lock(m_Lock);
    // The covering search also refuses a name below an existing mount: "/disks/x/" answers 2 while
    // "/disks/" is mounted.
    if (FindCovering(name) >= 0) return FM_ALREADY_MOUNTED;
    auto* mount = new FileMount;
    Copy255(mount->m_Name, name);
    mount->m_lKind = FileMount::KIND_DEVICE;
    mount->m_pDevice = device;
    device->AddRef();
    Insert(mount);
    return FM_OK;
}

uint32_t FileManager::MountLink(const char* name, const char* target)
{
    OS_Lock lock(m_Lock);
    if (FindCovering(name) >= 0) return FM_ALREADY_MOUNTED;
    // The target is resolved once, here, so its mount must already be in the list; the constructor
    // therefore mounts the devices before the link.
    int at = FindCovering(target);
    if (at < 0) return FM_TARGET_NOT_COVERED;
    FileMount* under = m_Mounts[at];
    const char* rest = target + std::strlen(under->m_Name);
    auto* mount = new FileMount;
    Copy255(mount->m_Name, name);
    mount->m_lKind = FileMount::KIND_LINK;
    Copy255(mount->m_Target, target);
    if (under->m_lKind == FileMount::KIND_DEVICE)
    {
        Copy255(mount->m_Prefix, rest);
        mount->m_pDeviceMount = under;
    }
    else
    {
        // A link to a link is folded into one: "/data/" to "/exedir/data/" takes the prefix
        // "/opt/game/data/" and the device mount itself, so it goes on working once "/exedir/" is
        // unmounted.
        Join255(mount->m_Prefix, under->m_Prefix, rest);
        mount->m_pDeviceMount = under->m_pDeviceMount;
    }
    mount->m_pDeviceMount->AddRef();
    Insert(mount);
    return FM_OK;
}

uint32_t FileManager::Unmount(const char* name)
{
    OS_Lock lock(m_Lock);
    int at = FindExact(name);
    if (at < 0) return FM_NOT_MOUNTED;
    FileMount* mount = m_Mounts[at];
    m_Mounts.erase(m_Mounts.begin() + at);
    mount->Release();
    return FM_OK;
}

uint32_t FileManager::FindMount(const char* name, FileMount** mount)
{
    OS_Lock lock(m_Lock);
    int at = FindExact(name);
    if (at < 0) return FM_NOT_MOUNTED;
    *mount = m_Mounts[at];
    (*mount)->AddRef();
    return FM_OK;
}

bool FileManager::IsAnyDeviceBusy()
{
    OS_Lock lock(m_Lock);
    for (FileMount* mount : m_Mounts)
        if (mount->m_lKind == FileMount::KIND_DEVICE && mount->m_pDevice && mount->m_pDevice->IsBusy(0)) return true;
    return false;
}

void FileManager::ToVirtualPath(const char* nativePath, char* out, uint32_t size)
{
    if (size == 0) return;
    char path[256];
    std::snprintf(path, sizeof(path), "%s", nativePath);
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which bytes above 127 give where char is signed.
    for (char* c = path; *c; ++c)
        *c = *c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    if (path[0] && path[1] == ':')
    {
        // "C:\Data" is "c:/data" by now; moving the letter over the colon gives "/c/data", without
        // "/disks/" in front.
        path[1] = path[0];
        path[0] = '/';
    }
    else if (path[0] == '/')
    {
        std::snprintf(out, size, "/disks/%s", path);
        return;
    }
    std::snprintf(out, size, "%s", path);
}

}  // namespace ixo
