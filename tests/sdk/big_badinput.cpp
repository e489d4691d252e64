// Bad containers end in the fatal report with their text: never a crash, an
// out-of-bounds read, a runaway recursion or a hang.

#include "BigTestSupport.h"

#include "sdk/BIGfiles/LOAding/LOAresolve.h"

#include <functional>

using namespace bigtest;

namespace
{
// Builds small containers, damages one field or block in each, and checks that opening or reading
// them ends in the expected fatal report. Each row of the case table pairs a builder with an
// action to run after the open and the texts that the report must contain. Builder, open and
// action all run in a child process, because the fatal report ends the process. Some rows fail in
// the open itself, others only when a key is read, a pending reference is resolved or a world's
// stream is fetched. The patched offsets depend on the layouts given above the builders.
constexpr uint32_t kKey = 0x11110001u;
constexpr uint32_t kWorld = 0x3D000042u;

// Writes the lowest byte first, the byte order in which OpenContainer opens a file by default. It
// overwrites in place, so the four bytes from at must already exist.
void Put32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// One descriptor at 44, its one-entry table at 68, the record at 76.
std::string OneFile()
{
    contentkit::ContainerWriter kit;
    kit.AddFile(kKey, "payload");
    return kit.Build();
}

// Two descriptors: the second at 76 (after the first one's table).
std::string TwoDescriptors()
{
    contentkit::ContainerWriter kit;
    kit.AddFile(kKey, "payload");
    kit.BeginDescriptor();
    kit.AddFile(kKey + 1, "second");
    return kit.Build();
}

// A stream for kWorld made of hand-made block bytes and an end marker (not
// listed in the stream-length table, so the last 4 bytes are never fetched).
std::string StreamOf(const std::string& blocks)
{
    contentkit::ContainerWriter kit;
    kit.AddFile(0xFF000000u | BIG_KeyIndex(kWorld), blocks + std::string(4, '\0'));
    return kit.Build();
}

// The header is the unpacked size, then the stored size. Both are taken as given and not worked
// out from data, so a case can make them lie.
std::string Block(uint32_t u, uint32_t p, const std::string& data)
{
    std::string b(8, '\0');
    Put32(b, 0, u);
    Put32(b, 4, p);
    return b + data;
}

struct BadCase
{
    const char* name;
    // A function, so that the container is built in the child.
    std::function<std::string()> bytes;
    std::function<void()> action;  // after the open
    const char* text;
    const char* detail = "Kaelor.BF";
};

void ReadKey()
{
    ReadTemp(kKey);
}

void ReadKeyAlloc()
{
    ReadAlloc(kKey);
}

// Resolvers reading the record at a position as the loader's readers do.
void* ReadToTemp(uint32_t pos)
{
    uint32_t n;
    return BIG_ReadFileToTemp(pos, &n, 1);
}

void* ReadToAlloc(uint32_t pos)
{
    uint32_t n;
    // The buffer is released at once, so null is returned in place of a dangling pointer.
    BIGio_Free(BIG_ReadFileAlloc(pos, &n, 1));
    return nullptr;
}

void* LengthOnly(uint32_t pos)
{
    BIG_GetFileLength(pos);
    return nullptr;
}

// An absent key comes back from the key lookup unchanged and would then serve as a file position:
// key 77 points into the record at 76. The report must name the key instead. out has to live until
// LOA_Resolve returns.
void Resolve(uint32_t key, LOA_tdpfn_Resolve reader)
{
    void* out = nullptr;
    LOA_AddPendingRef(key, &out, reader, 0);
    LOA_Resolve();
}

// Switches reading to kWorld's stream. The cases that use it expect a block or stream error, so
// neither key 1 nor position 0 has to name a file.
void FetchFromWorld()
{
    ENG_gb_DynamicLoading = 1;
    BIG_SpeedMode_Start(kWorld, 0);
    LOA_SetFetchKey(1);
    uint32_t n;
    BIG_ReadFileToTemp(0, &n, 1);
}

// A descriptor's next link, at offset 12, holds the target's position plus 24. So 44 + 24 in the
// second descriptor leads back to the first, and a link of 4 would seek to -20. The looping case
// also raises the descriptor count at 36 to 3, so that the reader goes on past the second
// descriptor and follows the link.
std::vector<BadCase> Cases()
{
    // For containers that must already fail in the open.
    auto none = [] {};
    std::string lzo = Payload(9, 4096);
    return {
        {"truncated header", [] { return OneFile().substr(0, 30); }, none, "Error while reading file"},
        {"wrong magic", [] { std::string b = OneFile(); b[2] = 'F'; return b; }, none, "Big file corrupt"},
        {"descriptor chain past the end",
         [] { std::string b = TwoDescriptors(); Put32(b, 44 + 12, 0x00100000u); return b; }, none,
         "Error while reading file"},
        {"descriptor chain loops",
         [] { std::string b = TwoDescriptors(); Put32(b, 36, 3); Put32(b, 76 + 12, 44 + 24); return b; }, none,
         "Big file corrupt"},
        {"descriptor next below 24", [] { std::string b = TwoDescriptors(); Put32(b, 44 + 12, 4); return b; },
         none, "fseek error"},
        {"descriptor count beyond the file", [] { std::string b = OneFile(); Put32(b, 36, 0x40000000u); return b; },
         none, "Big file corrupt"},
        {"file table past the end", [] { std::string b = OneFile(); Put32(b, 44 + 8, 0x00200000u); return b; },
         none, "Error while reading file"},
        {"file table longer than the file", [] { std::string b = OneFile(); Put32(b, 44, 0x0FFFFFFFu); return b; },
         none, "Error while reading file"},
        {"record length past the end", [] { std::string b = OneFile(); Put32(b, 76, 0x7FFFFFF0u); return b; },
         ReadKey, "Error while reading file"},
        {"record length past the end, alloc", [] { std::string b = OneFile(); Put32(b, 76, 0x00001000u); return b; },
         ReadKeyAlloc, "Error while reading file"},
        {"absent key read at its own value", OneFile, [] { ReadTemp(0x00F00000u); }, "Error while reading file"},
        // Keys the container lacks whose values lie inside it: in the header,
        // inside a record, and the length asked of one.
        {"absent key inside the header", OneFile, [] { Resolve(0x2u, ReadToTemp); }, "Error while reading file (",
         "Kaelor.BF, key 00000002)"},
        {"absent key inside a record", OneFile, [] { Resolve(77u, ReadToAlloc); }, "Error while reading file (",
         "Kaelor.BF, key 0000004d)"},
        {"length of an absent key", OneFile, [] { Resolve(0x44u, LengthOnly); }, "Error while reading file (",
         "Kaelor.BF, key 00000044)"},
        {"corrupt LZO block", [] { return StreamOf(Block(4096, 12, "garbage data")); },
         FetchFromWorld, "Big file corrupt"},
        {"LZO block unpacks short",
         [lzo] {
             contentkit::StreamLayout layout;
             // StreamOf adds the end marker itself.
             layout.endMarker = false;
             std::string good = contentkit::ContainerWriter::PackBlocks(lzo, layout);
             // 8000 is more than the whole 4096-byte payload but below the 128 KB limit, so the
             // size check is not what stops it.
             Put32(good, 0, 8000);  // claims more than the data unpacks to
             return StreamOf(good);
         },
         FetchFromWorld, "Big file corrupt"},
        {"block over 128 KB", [] { return StreamOf(Block(0x30000, 4, "abcd")); }, FetchFromWorld,
         "Big file corrupt"},
        {"block over the decoded window", [] { return StreamOf(Block(0x200000, 4, "abcd")); }, FetchFromWorld,
         "Read Buffer not big enough. Need 2097152 bytes.."},
        {"packed size beyond any window", [] { return StreamOf(Block(0x1000, 0x7FFFFFF0u, "abcd")); },
         FetchFromWorld, "Big file corrupt"},
        {"stored block longer than it unpacks", [] { return StreamOf(Block(4, 8, "abcdefgh")); }, FetchFromWorld,
         "Big file corrupt"},
        {"stream shorter than its blocks", [] { return StreamOf(Block(0x1000, 0x1000, "abcd")); }, FetchFromWorld,
         "Reached End Of Stream"},
    };
}

TEST(BigBadInput, EachEndsInItsFatalReport)
{
    for (const BadCase& c : Cases())
    {
        std::string out = FatalOutput([&c] {
            // Many cases end inside this constructor and never reach the action.
            OpenContainer open(c.bytes());
            c.action();
        });
        EXPECT_NE(out.find(c.text), std::string::npos) << c.name << ": expected \"" << c.text << "\", got: " << out;
        EXPECT_NE(out.find(c.detail), std::string::npos) << c.name << ": the report names the file: " << out;
    }
}

TEST(BigBadInput, MissingFileIsReportedWithItsPath)
{
    // Calls BIG_Open directly, since OpenContainer would create the file first.
    std::string out = FatalOutput([] { BIG_Open("/nonexistent/folder/Kaelor.BF"); });
    EXPECT_NE(out.find("Unable to open file (/nonexistent/folder/Kaelor.BF)"), std::string::npos) << out;
}

}  // namespace
