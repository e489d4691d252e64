/*
 * Checks the texts, codes and device references carried by the ixo exception classes. Exceptions
 * are really thrown and caught through their base classes, so the class hierarchy is tested along
 * with the contents. A counting device shows that copying, assigning and destroying a file
 * exception keeps its references balanced.
 */
#include "base/core/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Only counts and never deletes itself, so it can live on the stack. The count starts at 1 for the
// test's own reference.
class CountedDevice : public ixo::RefCounted
{
public:
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    int refs = 1;
};
}  // namespace

TEST(Exception, TextsAreCutAt4095)
{
    std::string longText(5000, 't');
    ixo::Exception e(longText.c_str());
    EXPECT_EQ(std::string(e.GetText()), std::string(4095, 't'));
    EXPECT_STREQ(ixo::MemoryException().GetText(), "There is not enough memory!");
    EXPECT_STREQ(ixo::Exception(nullptr).GetText(), "");
}

TEST(Exception, FileErrorTexts)
{
    // Codes 8 and 9 lie beyond the last known code, 7, and share the fallback text.
    const struct
    {
        int32_t code;
        const char* text;
    } cases[] = {{0, "File already exists"},  {1, "File not found"},      {2, "Path not found"},
                 {3, "Virtual path not found"}, {4, "Too many open files"}, {5, "Access denied"},
                 {6, "Disk is full"},          {7, "Device not ready"},    {9, "Unknown error"},
                 {8, "Unknown error"}};
    for (const auto& c : cases) EXPECT_STREQ(ixo::FileErrorText(c.code), c.text) << c.code;
}

TEST(Exception, FileExceptionCarriesPathCodesAndADeviceReference)
{
    CountedDevice device;
    try
    {
        throw ixo::FileNotFoundException("Virtual path not found", "/nowhere/a.bin", "", &device,
                                         ixo::FILE_ERROR_PATH_NOT_FOUND, 0);
    }
    catch (const ixo::FileException& e)  // the derived kind is caught as a file exception
    {
        EXPECT_STREQ(e.GetText(), "Virtual path not found - Virtual Path: /nowhere/a.bin");
        EXPECT_STREQ(e.m_VirtualPath, "/nowhere/a.bin");
        EXPECT_EQ(e.m_Code, 2);
        EXPECT_EQ(e.m_SystemError, 0u);
        // A lower bound, because the compiler may or may not copy the exception while throwing it.
        EXPECT_GE(device.refs, 2);
        ixo::FileException copy = e;
        EXPECT_EQ(copy.m_pDevice, &device);
        int held = device.refs;
        {
            ixo::FileException another = copy;
            EXPECT_EQ(device.refs, held + 1);
            // The target already holds the same device: one reference is taken and one dropped, so
            // the count stays at held + 1.
            another = e;
            EXPECT_EQ(device.refs, held + 1);
        }
        EXPECT_EQ(device.refs, held);
    }
    EXPECT_EQ(device.refs, 1);  // every reference taken was released

    try
    {
        // A null device is accepted, and the third argument, "/x", does not show up in the text.
        throw ixo::FileExistsException("File already exists", "/disks/x", "/x", nullptr, 0, 80);
    }
    catch (const ixo::Exception& e)
    {
        EXPECT_STREQ(e.GetText(), "File already exists - Virtual Path: /disks/x");
    }
    try
    {
        throw ixo::MemoryException();
    }
    catch (const ixo::Exception& e)
    {
        EXPECT_STREQ(e.GetText(), "There is not enough memory!");
    }
}
