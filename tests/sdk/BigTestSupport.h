#pragma once
// Shared by the container and loader tests: a container written to a
// temporary folder and opened for the scope of a test, and readers of a key's
// bytes through both plain roads.

#include "contentkit/ContainerWriter.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace bigtest
{

/// Writes the bytes as Kaelor.BF in a fresh folder and opens it; closes it and
/// restores the global switches on destruction.
class OpenContainer
{
public:
    explicit OpenContainer(const std::string& bytes, bool bigEndian = false)
    {
        kootest::WriteFile(Path(), bytes);
        BIG_gb_BigEndian = bigEndian ? 1 : 0;
        BIG_SetRedirectSelector(4);
        BIG_Open(Path().c_str());
    }
    ~OpenContainer()
    {
        BIG_SpeedMode_Stop();
        BIG_Close();
        ENG_gb_DynamicLoading = 0;
        BIG_gb_BigEndian = 0;
        LOA_SetFetchAnyFile(0);
        LOA_SetFetchKey(BIG_C_InvalidKey);
    }
    std::string Path() const { return m_Dir / "Kaelor.BF"; }

private:
    kootest::TempDir m_Dir;
};

inline std::string ReadTemp(uint32_t key, uint32_t* length = nullptr)
{
    uint32_t n = 0xDEAD;
    uint8_t* p = BIG_ReadFileToTemp(BIG_FindPositionOfKey(key), &n, 1);
    if (length) *length = n;
    EXPECT_EQ(p[n], 0) << "no zero byte after key " << std::hex << key;
    return std::string(reinterpret_cast<char*>(p), n);
}

inline std::string ReadAlloc(uint32_t key)
{
    uint32_t n = 0xDEAD;
    uint8_t* p = BIG_ReadFileAlloc(BIG_FindPositionOfKey(key), &n, 1);
    std::string bytes = p ? std::string(reinterpret_cast<char*>(p), n) : std::string();
    if (!p) { EXPECT_EQ(n, 0u); }
    BIGio_Free(p);
    return bytes;
}

/// Runs body in a child that must end in the fatal report; answers its output.
inline std::string FatalOutput(const std::function<void()>& body)
{
    kootest::ChildResult child = kootest::RunInChild(body);
    EXPECT_EQ(child.exitCode, 255) << child.output;
    return child.output;
}

/// Bytes that LZO packs well and that differ per seed.
inline std::string Payload(uint32_t seed, size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; i++) s[i] = char('a' + ((i / 7 + seed * 13) % 26));
    return s;
}

}  // namespace bigtest
