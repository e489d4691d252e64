// Redirect records: which entry is taken and what an unusable target gives.

#include "BigTestSupport.h"

using namespace bigtest;

namespace
{
constexpr uint32_t kRedirect = 0x0100FFFFu;

// Each row's target list is traced through the selector, which stands at entry index 4 here. Five
// targets with 0x104 last give "entry four". Two targets have no index 4, so entry 0 (0x100) is
// read.
struct RedirectCase
{
    const char* name;
    std::vector<uint32_t> targets;  // entries of the redirect record
    std::string expected;           // bytes read through the redirect
    // Zero marks the row whose chosen key is 0: the content check on ReadTemp is then passed over
    // and ReadAlloc must give an empty string.
    uint32_t expectedLength;
};

// Both texts are ten bytes long, so the length alone can't tell which entry was taken; the text
// has to.
std::string Container(const std::vector<uint32_t>& targets)
{
    contentkit::ContainerWriter kit;
    kit.AddFile(0x100u, "entry zero");
    kit.AddFile(0x104u, "entry four");
    kit.AddRedirect(kRedirect, targets);
    return kit.Build();
}

TEST(BigRedirect, SelectorPicksEntryFourOrFallsBackToEntryZero)
{
    const std::vector<RedirectCase> cases = {
        {"selector within range", {0x100u, 0, 0, 0, 0x104u}, "entry four", 10},
        {"selector beyond range", {0x100u, 0x104u}, "entry zero", 10},
        {"entry four is key 0", {0x100u, 0x104u, 0x104u, 0x104u, 0}, "entry zero", 10},
        {"entry zero is key 0 too", {0, 0, 0, 0, 0}, std::string(40, '\0'), 0},
    };
    for (const RedirectCase& c : cases)
    {
        OpenContainer open(Container(c.targets));
        // Starts at a value that no row expects, so a read that leaves the length unwritten fails
        // the check.
        uint32_t n = 99;
        std::string got = ReadTemp(kRedirect, &n);
        EXPECT_EQ(n, c.expectedLength) << c.name;
        if (c.expectedLength) { EXPECT_EQ(got, c.expected) << c.name; }
        EXPECT_EQ(ReadAlloc(kRedirect), c.expectedLength ? c.expected : std::string()) << c.name;
    }
}

TEST(BigRedirect, WithoutFollowTheRecordItselfComesBack)
{
    OpenContainer open(Container({0x100u}));
    uint32_t n = 0;
    // The last argument 0 turns following off. The one-entry record is then 8 bytes long, and its
    // first two bytes, 00 01, are the low bytes of target 0x100 in little-endian order.
    uint8_t* p = BIG_ReadFileToTemp(BIG_FindPositionOfKey(kRedirect), &n, 0);
    ASSERT_EQ(n, 8u);
    EXPECT_EQ(p[0], 0x00);
    EXPECT_EQ(p[1], 0x01);
}

TEST(BigRedirect, AbsentChosenKeyIsReadAtItsOwnValueAndFailsOutsideTheFile)
{
    // An absent key's position is the key itself; 0x7FFF0000 lies far past the
    // end of the file, so the read must stop with the read error.
    std::string out = FatalOutput([] {
        OpenContainer open(Container({0x7FFF0000u}));
        ReadTemp(kRedirect);
    });
    EXPECT_NE(out.find("Error while reading file"), std::string::npos) << out;
}

TEST(BigRedirect, CycleEndsInTheCorruptReportNotARecursion)
{
    for (bool alloc : {false, true})
    {
        std::string out = FatalOutput([alloc] {
            contentkit::ContainerWriter kit;
            // Each record names the other as its sole target, so following goes 0x200, 0x201,
            // 0x200 and finds no file to stop at.
            kit.AddRedirect(0x200u, {0x201u});
            kit.AddRedirect(0x201u, {0x200u});
            OpenContainer open(kit.Build());
            if (alloc)
                ReadAlloc(0x200u);
            else
                ReadTemp(0x200u);
        });
        EXPECT_NE(out.find("Big file corrupt"), std::string::npos) << "alloc " << alloc << ": " << out;
    }
}

}  // namespace
