/*
 * Checks how the file manager turns virtual paths into a device and a path on it, and what its
 * open calls answer or throw. The VfsTest cases each get a fresh FileManager with two link mounts
 * added in SetUp, so they can change the mount table and the current directory freely. The
 * FileManagerTest cases use the static path conversion or the shared instance, and those that
 * touch the disk work in a temporary folder whose host paths pass through VirtualOf. Failures
 * reach the caller in two ways: mount and resolve calls return a number, with 0 for success, while
 * Open throws.
 */
#include "base/files/FileDeviceNative.h"
#include "base/files/FileManager.h"
#include "files_support.h"
#include "platform/os/OSprocess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace ixo;

namespace
{

struct ResolveCase
{
    const char* path;
    uint32_t answer;
    const char* device;      // expected device mount name
    const char* devicePath;  // expected device path
};

// A file manager with the link chain of an installed game: /c/ stands for a
// drive on /disks/ and /exedir/ for a folder on /c/.
class VfsTest : public ::testing::Test
{
protected:
    // Order matters: the target of /exedir/ lies on /c/, and MountLink refuses a target that no
    // mount covers (answer 4), so /c/ comes first. A new manager already has a mount named
    // /exedir/, which must go before the name can be used again.
    void SetUp() override
    {
        ASSERT_EQ(m_Manager.MountLink("/c/", "/disks/c:/"), 0u);
        ASSERT_EQ(m_Manager.Unmount("/exedir/"), 0u);
        ASSERT_EQ(m_Manager.MountLink("/exedir/", "/c/games/play/"), 0u);
    }
    // FindMount hands out a reference to the mount, which is released here. The returned device is
    // borrowed from the mount table and serves for comparing pointers, so callers must not release
    // it.
    FileDevice* DeviceOf(const char* name)
    {
        FileMount* mount = nullptr;
        EXPECT_EQ(m_Manager.FindMount(name, &mount), 0u) << name;
        if (!mount) return nullptr;
        FileDevice* device = mount->m_pDevice;
        mount->Release();
        return device;
    }
    FileManager m_Manager;
};

TEST_F(VfsTest, ResolvesThroughDeviceAndLinkMounts)
{
    // Links are followed until a device mount is reached: /exedir/Kaelor.BF becomes
    // /c/games/play/Kaelor.BF, then /disks/c:/games/play/Kaelor.BF, which leaves
    // c:/games/play/Kaelor.BF on the /disks/ device. Letter case is kept, and a path that no mount
    // covers answers 5 with a null device.
    const ResolveCase cases[] = {
        {"/disks/Sound/Sound.big", 0, "/disks/", "Sound/Sound.big"},
        {"/exedir/Kaelor.BF", 0, "/disks/", "c:/games/play/Kaelor.BF"},
        {"/cdroms/a", 0, "/cdroms/", "a"},
        {"/c/a", 0, "/disks/", "c:/a"},
        {"\\disks\\x\\y.txt", 0, "/disks/", "x/y.txt"},  // a constant string with backslashes
        {"/nothing/x", 5, nullptr, ""},
        {"/cdrom", 5, nullptr, ""},
    };
    for (const ResolveCase& c : cases)
    {
        ResolvedPath resolved;
        EXPECT_EQ(m_Manager.Resolve(c.path, &resolved), c.answer) << c.path;
        EXPECT_STREQ(resolved.m_DevicePath, c.devicePath) << c.path;
        EXPECT_EQ(resolved.m_pDevice, c.device ? DeviceOf(c.device) : nullptr) << c.path;
    }
}

TEST_F(VfsTest, RelativePathsUseTheCurrentDirectory)
{
    kootest::TempDir dir;
    // The folder must exist before it can become the current directory. VirtualOf lowers the case
    // of the path, so on a case-sensitive disk the manager has to find Games/Play from games/play.
    std::filesystem::create_directories(dir / "Games/Play");
    std::string folder = filestest::VirtualOf(dir / "Games/Play/");
    ASSERT_EQ(m_Manager.SetCurrentDirectory(folder.c_str()), 0u);
    ResolvedPath resolved;
    ASSERT_EQ(m_Manager.Resolve("Data\\file.bin", &resolved), 0u);
    // The 7 characters cut off are "/disks/", the mount name, which is not part of the device
    // path.
    EXPECT_EQ(std::string(resolved.m_DevicePath), folder.substr(7) + "Data/file.bin");
    EXPECT_STREQ(resolved.m_VirtualPath, "Data/file.bin");
    // A folder that does not exist is refused and the old one stays.
    EXPECT_EQ(m_Manager.SetCurrentDirectory("/disks//no/such/folder/"), 5u);
    EXPECT_EQ(std::string(m_Manager.GetCurrentDirectory()), folder);
}

TEST_F(VfsTest, MountTableAnswers)
{
    // The test holds its own reference to the device through the refused and the accepted mount,
    // and gives it up at the end, after /extra/ is unmounted.
    FileDevice* device = new FileDeviceNative;
    // Answer 2 means the name is taken, whether a device or a link asks for it; 3 means no mount
    // has that name; 4 means the link's target is covered by no mount.
    EXPECT_EQ(m_Manager.MountDevice("/disks/", device), 2u);
    EXPECT_EQ(m_Manager.MountDevice("/extra/", device), 0u);
    EXPECT_EQ(m_Manager.MountLink("/extra/", "/disks/"), 2u);
    EXPECT_EQ(m_Manager.MountLink("/orphan/", "/nowhere/x/"), 4u);
    EXPECT_EQ(m_Manager.Unmount("/nope/"), 3u);
    // Unmounting needs the exact name: a path under a mount is not that mount.
    EXPECT_EQ(m_Manager.Unmount("/extra/sub/"), 3u);
    EXPECT_EQ(m_Manager.Unmount("/extra/"), 0u);
    FileMount* mount = nullptr;
    EXPECT_EQ(m_Manager.FindMount("/extra/", &mount), 3u);
    device->Release();
}

TEST_F(VfsTest, OpenOfAnUncoveredPathThrows)
{
    try
    {
        delete m_Manager.Open("/nothing/file", FILE_OPEN_READ);
        FAIL() << "no exception";
    }
    catch (const FileNotFoundException& e)
    {
        EXPECT_EQ(e.m_Code, 2);
        EXPECT_STREQ(e.GetText(), "Virtual path not found - Virtual Path: /nothing/file");
    }
}

TEST(FileManagerTest, ToVirtualPathConvertsHostPaths)
{
    // A drive letter becomes a top folder, while a rooted host path keeps its own slash behind
    // "/disks/", hence the double one. With size 10 the result is cut to nine characters and the
    // terminator: "/disks//h".
    struct Case
    {
        const char* native;
        uint32_t size;
        const char* expected;
    } cases[] = {
        {"C:\\Games\\Play", 256, "/c/games/play"},
        {"/home/User/Game/", 256, "/disks//home/user/game/"},
        {"Relative\\Dir", 256, "relative/dir"},
        {"/home/user", 10, "/disks//h"},
    };
    for (const Case& c : cases)
    {
        char out[256];
        // Non-zero filler, so that a terminator the call failed to write is not supplied by
        // chance.
        std::memset(out, 'x', sizeof(out));
        FileManager::ToVirtualPath(c.native, out, c.size);
        EXPECT_STREQ(out, c.expected) << c.native << " size " << c.size;
    }
}

TEST(FileManagerTest, ExedirIsTheExecutablesFolder)
{
    FileManager* manager = FileManager::GetInstance();
    ResolvedPath resolved;
    ASSERT_EQ(manager->Resolve("/exedir/", &resolved), 0u);
    EXPECT_TRUE(manager->PathExists("/exedir/"));
    std::string expected = OS_GetExecutableFolder();
    EXPECT_EQ(strcasecmp(resolved.m_DevicePath, expected.c_str()), 0) << resolved.m_DevicePath << " vs " << expected;
}

TEST(FileManagerTest, CreatesMissingFoldersWhenOpeningForWrite)
{
    kootest::TempDir dir;
    // Spelled in lower case on purpose: the virtual path is lowered, new folders take their names
    // from it, and the host-side check below looks for this exact spelling.
    std::string path = filestest::VirtualOf(dir / "one/two/file.dat");
    FileManager* manager = FileManager::GetInstance();
    FileObject* file = manager->Open(path.c_str(), FILE_OPEN_CREATE_DIRECTORIES | FILE_OPEN_CREATE_ALWAYS);
    ASSERT_NE(file, nullptr);
    delete file;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "one/two/file.dat"));
    EXPECT_TRUE(manager->FileExists(path.c_str()));
}

TEST(FileManagerTest, OpenFailuresThrowTheirException)
{
    kootest::TempDir dir;
    kootest::WriteFile(dir / "there.bin", "x");
    struct Case
    {
        std::string path;
        uint32_t flags;
        int32_t code;
        const char* text;
    } cases[] = {
        {filestest::VirtualOf(dir / "absent.bin"), FILE_OPEN_READ | FILE_OPEN_EXISTING, 1, "File not found"},
        {filestest::VirtualOf(dir / "no/dir/f.bin"), FILE_OPEN_READ, 2, "Path not found"},
        {filestest::VirtualOf(dir / "there.bin"), 0, 0, "File already exists"},  // create new
    };
    for (const Case& c : cases)
    {
        try
        {
            delete FileManager::GetInstance()->Open(c.path.c_str(), c.flags);
            // Unlike FAIL, this does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << c.path << ": no exception";
        }
        catch (const FileException& e)
        {
            EXPECT_EQ(e.m_Code, c.code) << c.path;
            EXPECT_EQ(std::string(e.GetText()), std::string(c.text) + " - Virtual Path: " + c.path);
            EXPECT_NE(e.m_pDevice, nullptr);
        }
    }
}

}  // namespace
