// The field readers: byte order, the stream-absent flag and record sizes.

#include "BigTestSupport.h"

#include <cstring>

using namespace bigtest;

namespace
{
// Runs body with the speed mode on (a one-record stream is open) or off.
void WithSpeedMode(bool on, const std::function<void()>& body)
{
    // The container stays open until body returns, so the mode holds for all of it. The stream is
    // present in both cases; only the start call differs.
    contentkit::ContainerWriter kit;
    kit.AddStream(0xFD000001u, {{1, "x"}});
    OpenContainer open(kit.Build());
    ENG_gb_DynamicLoading = 1;
    if (on) BIG_SpeedMode_Start(0xFD000001u, 0);
    // A failed ASSERT returns from this helper alone: body is skipped, but the calling test goes
    // on.
    ASSERT_EQ(BIG_IsSpeedModeActive(), on);
    body();
}

// Byte i holds i + 1, so a value shows the offset it was read from: little-endian 0x04030201 comes
// from offset 0 and 0x08070605 from offset 4. Past 255 the count wraps to 0.
std::vector<uint8_t> Counting(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; i++) bytes[i] = uint8_t(i + 1);
    return bytes;
}

TEST(LoaRead, ByteOrderFollowsTheSwitch)
{
    const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
    struct
    {
        int bigEndian;
        uint32_t u32;
        uint16_t u16;
    } cases[] = {{0, 0x44332211u, 0x2211}, {1, 0x11223344u, 0x1122}};
    for (const auto& c : cases)
    {
        // The byte order is a global switch. It is put back to 0 after the loop, since later tests
        // count on little-endian reads.
        BIG_gb_BigEndian = c.bigEndian;
        const uint8_t* pc = bytes;
        EXPECT_EQ(LOA_ReadU32(&pc, 0), c.u32) << "big-endian " << c.bigEndian;
        EXPECT_EQ(pc, bytes + 4);
        pc = bytes;
        EXPECT_EQ(LOA_ReadU16(&pc, 0), c.u16) << "big-endian " << c.bigEndian;
        pc = bytes;
        float f = LOA_ReadFloat(&pc, 0);
        uint32_t bits;
        // The float is compared through its bits, so the value expected from LOA_ReadU32 serves
        // for both.
        std::memcpy(&bits, &f, 4);
        EXPECT_EQ(bits, c.u32) << "float bits, big-endian " << c.bigEndian;
    }
    BIG_gb_BigEndian = 0;
}

TEST(LoaRead, StreamAbsentFlagSkipsOnlyInSpeedMode)
{
    for (bool speed : {false, true})
        WithSpeedMode(speed, [speed] {
            std::vector<uint8_t> bytes = Counting(64);
            const uint8_t* pc = bytes.data();
            // In speed mode a flagged field is taken as not stored: the reader gives 0 and leaves
            // the pointer where it is. Otherwise it reads four bytes as usual.
            uint32_t flagged = LOA_ReadU32(&pc, LOA_C_StreamAbsent);
            EXPECT_EQ(flagged, speed ? 0u : 0x04030201u) << "speed " << speed;
            EXPECT_EQ(pc - bytes.data(), speed ? 0 : 4) << "speed " << speed;
            pc = bytes.data();
            EXPECT_EQ(LOA_ReadU32(&pc, 0), 0x04030201u) << "unflagged always reads, speed " << speed;
            pc = bytes.data();
            MATH_tdst_Vector v{};
            // A null destination still moves the pointer over the 12 bytes when the field is
            // stored, which lets a caller skip a vector.
            LOA_ReadVector(&pc, nullptr, LOA_C_StreamAbsent);
            EXPECT_EQ(pc - bytes.data(), speed ? 0 : 12) << "skipped vector, speed " << speed;
            // The pointer is not set back before this read, so the total is 12 after a skipped
            // vector and 24 after one that was passed over.
            LOA_ReadVector(&pc, &v, 0);
            EXPECT_EQ(pc - bytes.data(), speed ? 12 : 24);
        });
}

TEST(LoaRead, MatrixElementByElementMatchesTheWholeCopy)
{
    std::vector<uint8_t> bytes = Counting(LOA_C_MatrixSize);
    // One matrix is filled with speed mode off, the other with it on, where the whole block is
    // copied. Both must match the source bytes, so the two ways can't drift apart.
    MATH_tdst_Matrix element{}, whole{};
    WithSpeedMode(false, [&] {
        const uint8_t* pc = bytes.data();
        LOA_ReadMatrix(&pc, &element, 0);
        EXPECT_EQ(pc - bytes.data(), int(LOA_C_MatrixSize));
    });
    WithSpeedMode(true, [&] {
        const uint8_t* pc = bytes.data();
        LOA_ReadMatrix(&pc, &whole, LOA_C_StreamAbsent);  // copied whole, whatever the flags
        EXPECT_EQ(pc - bytes.data(), int(LOA_C_MatrixSize));
    });
    EXPECT_EQ(std::memcmp(&element, bytes.data(), LOA_C_MatrixSize), 0);
    EXPECT_EQ(std::memcmp(&element, &whole, LOA_C_MatrixSize), 0);
}

TEST(LoaRead, StringKeepsNMinusOneCharacters)
{
    const char text[31] = "abcdefghijklmnopqrstuvwxyz0123";  // 30 bytes, no zero within
    char dst[30];
    const uint8_t* pc = reinterpret_cast<const uint8_t*>(text);
    // All 30 bytes are consumed but 29 are kept: the last character, '3', gives way to the
    // terminating zero. The pointer must still move by 30, or the next field would be read out of
    // step.
    LOA_ReadString(&pc, dst, 30, 0);
    EXPECT_EQ(std::string(dst), std::string(text, 29));
    EXPECT_EQ(pc, reinterpret_cast<const uint8_t*>(text) + 30);
}

TEST(LoaRead, RecordSizesInsideAndOutsideTheStream)
{
    for (bool speed : {false, true})
        WithSpeedMode(speed, [speed] {
            std::vector<uint8_t> bytes = Counting(LOA_C_TableRecordSize);
            const uint8_t* pc = bytes.data();
            LOA_tdst_NamedRecord named{};
            LOA_ReadNamedRecord(&pc, &named, 0);
            // Two words and a 30-byte name make 38 bytes; outside the stream two more bytes follow
            // and must be passed over.
            EXPECT_EQ(pc - bytes.data(), speed ? 38 : 40) << "named record, speed " << speed;
            EXPECT_EQ(named.ul_B, 0x08070605u);
            // The source byte here is 38, from offset 8 + 29, so a zero shows that the reader ends
            // the name itself.
            EXPECT_EQ(named.asz_Name[29], 0);
            EXPECT_EQ(named.asz_Name[0], 9);

            pc = bytes.data();
            LOA_tdst_TableRecord table{};
            // A marker value, so that a reader writing to this slot is noticed.
            table.ul_Free = 0x5A5A5A5Au;
            LOA_ReadTableRecord(&pc, &table, 0);
            EXPECT_EQ(pc - bytes.data(), speed ? 88 : 228) << "table record, speed " << speed;
            // 0x14131211 begins at offset 16 and 0x18171615 at offset 20, so the container form
            // holds one more word ahead of this field.
            EXPECT_EQ(table.ul_Free, 0x5A5A5A5Au) << "the free slot is left alone";
            // The first middle word stands after the skipped word in a container only.
            EXPECT_EQ(table.aul_Mid[0], speed ? 0x14131211u : 0x18171615u) << "speed " << speed;
        });
}

// Fields of the math types land where the stored layout puts them, whatever
// the byte order (the file holds floats 1..16, then the type word).
TEST(LoaRead, MathTypesTakeTheirFieldsInStoredOrder)
{
    for (int bigEndian : {0, 1})
    {
        std::string bytes;
        auto put = [&](uint32_t ul) {
            // Writes the word highest byte first or lowest byte first: 0x2A becomes 00 00 00 2A or
            // 2A 00 00 00.
            for (int i = 0; i < 4; i++) bytes.push_back(char(bigEndian ? ul >> (24 - 8 * i) : ul >> (8 * i)));
        };
        for (int i = 1; i <= 16; i++)
        {
            float f = float(i);
            uint32_t ul;
            std::memcpy(&ul, &f, 4);
            put(ul);
        }
        put(0x2Au);
        BIG_gb_BigEndian = bigEndian;
        const uint8_t* pc = reinterpret_cast<const uint8_t*>(bytes.data());
        MATH_tdst_Matrix m{};
        LOA_ReadMatrix(&pc, &m, 0);
        // Listed in stored order: each axis is followed by its scale, so floats 4, 8 and 12 are
        // Sx, Sy and Sz, and w is float 16, after T.
        const float got[16] = {m.I.x, m.I.y, m.I.z, m.Sx, m.J.x, m.J.y, m.J.z, m.Sy,
                               m.K.x, m.K.y, m.K.z, m.Sz, m.T.x, m.T.y, m.T.z, m.w};
        for (int i = 0; i < 16; i++) EXPECT_EQ(got[i], float(i + 1)) << "matrix float " << i << ", big-endian " << bigEndian;
        EXPECT_EQ(m.lType, 0x2Au) << "big-endian " << bigEndian;
        pc = reinterpret_cast<const uint8_t*>(bytes.data());
        MATH_tdst_Quaternion q{};
        // Takes floats 1 to 4 and leaves the pointer on the fifth. The vector read next therefore
        // starts at 5.0, which also checks how far the quaternion moved the pointer.
        LOA_ReadQuaternion(&pc, &q, 0);
        EXPECT_EQ(q.x, 1.0f);
        EXPECT_EQ(q.w, 4.0f) << "big-endian " << bigEndian;
        MATH_tdst_Vector v{};
        LOA_ReadVector(&pc, &v, 0);
        EXPECT_EQ(v.x, 5.0f);
        EXPECT_EQ(v.z, 7.0f) << "big-endian " << bigEndian;
    }
    // Puts the global byte order back for the tests that follow.
    BIG_gb_BigEndian = 0;
}

}  // namespace
