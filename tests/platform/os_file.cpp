/*
 * Checks the file layer against real files in a temporary folder that goes away with each test.
 * Paths are given in the wrong case and with backslashes, and must still reach the entry on disk.
 * Further tests pin down the error code for each way of opening a file, positioned and short
 * reads, and attributes, wildcard listing, renaming and deleting. Most steps build on the files
 * left by the steps before them, so their order matters.
 */
#include "platform/os/OSerror.h"
#include "platform/os/OSfile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using kootest::TempDir;

namespace
{
// Sizes the buffer from the file, reads it in one call and cuts the result to the count actually
// read. An empty file gives an empty string.
std::string ReadAll(const std::string& path)
{
    OS_tdst_File f;
    EXPECT_EQ(OS_FileOpen(path.c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING, &f), OS_ERROR_SUCCESS) << path;
    uint64_t size = 0;
    OS_FileSize(f, &size);
    std::string bytes(size, '\0');
    uint32_t done = 0;
    OS_FileRead(f, bytes.data(), static_cast<uint32_t>(size), &done);
    OS_FileClose(&f);
    return bytes.substr(0, done);
}
}  // namespace

TEST(OSFile, ShippedPathsResolveWithoutRegardToCaseOrSeparator)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "Sound");
    OS_tdst_File f;
    // The mixed-case name is the spelling that later lookups must find and report. On a file
    // system that tells case apart, the paths read below do not exist as written.
    ASSERT_EQ(OS_FileOpen((dir / "Sound/Sound.BIG").c_str(), OS_ACCESS_WRITE, OS_CREATE_NEW, &f), OS_ERROR_SUCCESS);
    uint32_t done = 0;
    OS_FileWrite(f, "pack", 4, &done);
    OS_FileClose(&f);

    EXPECT_EQ(ReadAll(dir.Path() + "\\sound\\SOUND.big"), "pack");
    EXPECT_EQ(ReadAll(dir / "SOUND/sound.BIG"), "pack");

    std::string host;
    // True means the target exists, and host then holds the path as spelled on disk with forward
    // slashes.
    EXPECT_TRUE(OS_ResolvePath((dir / "sound\\sound.big").c_str(), &host));
    EXPECT_EQ(host, dir / "Sound/Sound.BIG");
    // A new file in an existing folder keeps its own name but takes the folder's spelling.
    EXPECT_FALSE(OS_ResolvePath((dir / "SOUND\\New.txt").c_str(), &host));
    EXPECT_EQ(host, dir / "Sound/New.txt");
}

TEST(OSFile, DispositionsAndErrors)
{
    TempDir dir;
    std::string file = dir / "a.bin";
    OS_tdst_File f;
    // A missing file in an existing folder and a missing folder are told apart by two different
    // errors.
    EXPECT_EQ(OS_FileOpen(file.c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING, &f), OS_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OS_FileOpen((dir / "missing/a.bin").c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING, &f),
              OS_ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(OS_FileOpen(file.c_str(), OS_ACCESS_WRITE, OS_CREATE_NEW, &f), OS_ERROR_SUCCESS);
    uint32_t done;
    OS_FileWrite(f, "0123456789", 10, &done);
    OS_FileClose(&f);
    // Creating new never replaces a file that is already there, so the ten digits survive for the
    // reads below.
    EXPECT_EQ(OS_FileOpen(file.c_str(), OS_ACCESS_WRITE, OS_CREATE_NEW, &f), OS_ERROR_FILE_EXISTS);

    ASSERT_EQ(OS_FileOpen(file.c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING, &f), OS_ERROR_SUCCESS);
    char buf[4] = {};
    EXPECT_EQ(OS_FileReadAt(f, 6, buf, 4, &done), OS_ERROR_SUCCESS);
    // The buffer has no terminating zero, so the string is built from the byte count: four bytes
    // from offset 6 of "0123456789" are "6789".
    EXPECT_EQ(std::string(buf, done), "6789");
    uint64_t pos = 0;
    // Three back from the end of ten bytes is position 7, whatever position the read before left.
    // Only "789" remains, so asking for four bytes yields three.
    EXPECT_EQ(OS_FileSeek(f, -3, OS_SEEK_END, &pos), OS_ERROR_SUCCESS);
    EXPECT_EQ(pos, 7u);
    EXPECT_EQ(OS_FileRead(f, buf, 4, &done), OS_ERROR_SUCCESS);
    EXPECT_EQ(done, 3u);  // short read at the end is not an error
    OS_FileClose(&f);

    // Opening with truncation empties the file by itself; nothing is written before it is closed.
    ASSERT_EQ(OS_FileOpen(file.c_str(), OS_ACCESS_WRITE, OS_TRUNCATE_EXISTING, &f), OS_ERROR_SUCCESS);
    OS_FileClose(&f);
    EXPECT_EQ(ReadAll(file), "");
    // A folder exists but cannot be opened as a file, which is reported as denied access and not
    // as a missing file.
    EXPECT_EQ(OS_FileOpen(dir.Path().c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING, &f), OS_ERROR_ACCESS_DENIED);
}

TEST(OSFile, FolderOperationsAndListing)
{
    TempDir dir;
    EXPECT_EQ(OS_CreateDirectory((dir / "Profiles").c_str()), OS_ERROR_SUCCESS);
    // A name that differs only in case counts as the same folder, so no second one appears beside
    // the first.
    EXPECT_EQ(OS_CreateDirectory((dir / "PROFILES").c_str()), OS_ERROR_ALREADY_EXISTS);
    EXPECT_EQ(OS_GetFileAttributes((dir / "profiles").c_str()) & OS_ATTRIBUTE_DIRECTORY, OS_ATTRIBUTE_DIRECTORY);
    for (const char* name : {"Save1.SAV", "save2.sav", "Profile.DAT"})
        kootest::WriteFile(dir / ("Profiles/" + std::string(name)), "x");
    // A file without write permission is read-only for every user, root too.
    EXPECT_EQ(OS_GetFileAttributes((dir / "Profiles/Save1.SAV").c_str()), uint32_t{OS_ATTRIBUTE_NORMAL});
    std::filesystem::permissions(dir / "Profiles/Save1.SAV", std::filesystem::perms::owner_read);
    EXPECT_EQ(OS_GetFileAttributes((dir / "Profiles/Save1.SAV").c_str()), uint32_t{OS_ATTRIBUTE_READONLY});
    std::filesystem::permissions(dir / "Profiles/Save1.SAV", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::vector<OS_tdst_FindData> found;
    // The question mark stands for one character, so both saves match whatever their case and
    // Profile.DAT does not.
    EXPECT_EQ(OS_FindFiles((dir / "profiles\\SAVE?.sav").c_str(), &found), OS_ERROR_SUCCESS);
    ASSERT_EQ(found.size(), 2u);
    // Names come back as spelled on disk, not as in the pattern, with Save1 ahead of save2.
    EXPECT_EQ(found[0].name, "Save1.SAV");
    EXPECT_EQ(found[1].name, "save2.sav");
    // A pattern without a match is an error, not a success with an empty list.
    EXPECT_EQ(OS_FindFiles((dir / "Profiles/*.none").c_str(), &found), OS_ERROR_FILE_NOT_FOUND);

    // The old name is looked up without regard to case, while the new file takes the name exactly
    // as given.
    EXPECT_EQ(OS_RenameFile((dir / "profiles/profile.dat").c_str(), (dir / "Profiles/Profile.DA1").c_str()),
              OS_ERROR_SUCCESS);
    EXPECT_TRUE(OS_FileExists((dir / "Profiles/Profile.DA1").c_str()));
    EXPECT_EQ(OS_DeleteFile((dir / "PROFILES/PROFILE.DA1").c_str()), OS_ERROR_SUCCESS);
    EXPECT_FALSE(OS_FileExists((dir / "Profiles/Profile.DA1").c_str()));
    EXPECT_EQ(OS_DeleteFile((dir / "Profiles/Profile.DA1").c_str()), OS_ERROR_FILE_NOT_FOUND);
}
