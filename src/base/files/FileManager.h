#pragma once
// The virtual file system. Every file of the engine is named by a virtual
// path: a '/'-separated path that begins with a mount name ("/disks/",
// "/cdroms/", "/exedir/"). A device mount names a file device; a link mount
// names a prefix under another mount, so "/exedir/" can stand for a folder on
// "/disks/". Resolving a path finds the mount whose name begins the path
// (mounts are kept sorted by name and searched by bisection) and yields the
// device and the device path that device understands. A path that does not
// begin with '/' is taken relative to the current directory, itself a virtual
// path.
//
// On this platform "/disks/" and "/cdroms/" are native devices over the whole
// host file system: their device paths are host paths, relative to the
// process's current folder unless absolute. ToVirtualPath turns an absolute
// host path into "/disks/" followed by that path, leading '/' kept, so the
// device path stays absolute ("/home/a" becomes "/disks//home/a"). Host file
// systems have no drive letters, so no drive mounts are made.

#include "base/files/FileDevice.h"

#include <vector>

namespace ixo
{

/// A mount: a device mount (kind 1) or a link mount (kind 0).
class FileMount : public FileHeapObject
{
public:
    enum : int32_t
    {
        KIND_LINK = 0,
        KIND_DEVICE = 1,
    };
    void AddRef() { ++m_lRefs; }
    void Release()
    {
        if (--m_lRefs == 0) delete this;
    }
    ~FileMount();

    char m_Name[256] = {};  // ends with '/'
    int32_t m_lKind = KIND_DEVICE;
    FileDevice* m_pDevice = nullptr;      // device mount: a reference
    char m_Target[256] = {};              // link: the target as given
    char m_Prefix[256] = {};              // link: the resolved device-path prefix
    FileMount* m_pDeviceMount = nullptr;  // link: a reference to its device mount

private:
    int32_t m_lRefs = 1;  // changed under the file manager's lock
};

class FileManager
{
public:
    static constexpr const char* kClassName = "FileManager";
    static FileManager* GetInstance();

    enum : uint32_t
    {
        FM_OK = 0,
        FM_ALREADY_MOUNTED = 2,
        FM_NOT_MOUNTED = 3,
        FM_TARGET_NOT_COVERED = 4,
        FM_PATH_NOT_COVERED = 5,
    };

    /// Configures the disk cache, mounts the native devices "/cdroms/" and
    /// "/disks/", links "/exedir/" to the executable's folder and takes the
    /// process's current folder as the current directory.
    FileManager();
    /// Releases every mount (and with the last reference each device).
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    /// Fills resolved (virtual path as given, '\' read as '/'); 0, or 5 when no
    /// mount covers the path. path is never written to.
    uint32_t Resolve(const char* path, ResolvedPath* resolved);
    /// Opens through the device (flags FILE_OPEN_*); the caller deletes the
    /// answer. Throws FileNotFoundException "Virtual path not found" (code 2)
    /// for an uncovered path, or the device's file exception.
    FileObject* Open(const char* path, uint32_t flags);
    bool FileExists(const char* path);
    bool PathExists(const char* path);
    /// 0 when the path exists (it is then kept, cut at 255 characters), else 5.
    uint32_t SetCurrentDirectory(const char* path);
    const char* GetCurrentDirectory() const { return m_CurrentDirectory; }
    /// Creates the directory (path ends with '/'); recursive creates every
    /// missing level from the top. Throws FileNotFoundException "Virtual path
    /// not found" (code 3) for an uncovered level, or the device's exception.
    void CreateDirectory(const char* path, bool recursive);
    /// Takes a reference on device. 0, or 2 when name is mounted.
    uint32_t MountDevice(const char* name, FileDevice* device);
    /// 0; 2 when name is mounted; 4 when no mount covers target.
    uint32_t MountLink(const char* name, const char* target);
    /// 0, or 3 when no mount has exactly this name. Unmounting and finding
    /// take the exact name, not the covering search that mounting uses: a
    /// name under a mount ("/disks/x/") would otherwise unmount or answer the
    /// mount that covers it ("/disks/").
    uint32_t Unmount(const char* name);
    /// 0 with a new reference in *mount, or 3 when no mount has exactly this name.
    uint32_t FindMount(const char* name, FileMount** mount);
    /// True while a mounted device is busy (FileDevice::IsBusy).
    bool IsAnyDeviceBusy();
    /// Copies at most size - 1 characters of a host path, lower-cased, '\' as
    /// '/'; "x:" becomes "/x"; an absolute path gets "/disks/" in front.
    static void ToVirtualPath(const char* nativePath, char* out, uint32_t size);

private:
    /// Index of the mount covering path, or -1.
    int FindCovering(const char* path) const;
    int FindExact(const char* name) const;
    void Insert(FileMount* mount);
    void CreateOneDirectory(const char* path);

    char m_CurrentDirectory[256];
    std::vector<FileMount*> m_Mounts;  // sorted by name
    OS_CriticalSection m_Lock;
};

}  // namespace ixo
