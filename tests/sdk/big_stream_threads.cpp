// The speed-mode stream started and stopped at once, again and again, over a
// stream of one big record (nearly the whole decoding window): the stop closes the read-ahead while its reads
// still run on the I/O thread. The stream reads whole afterwards.

#include "BigTestSupport.h"

using namespace bigtest;

namespace
{
constexpr uint32_t kWorldKey = 0x3D012346u;
constexpr uint32_t kRecordKey = 0x5000u;

TEST(BigStreamThreads, StopWhileReadsRunThenTheRecordReadsWhole)
{
    const std::string record = Payload(7, 0xFF000);
    contentkit::ContainerWriter kit;
    kit.AddFile(kWorldKey, "plain copy of the world");
    contentkit::StreamLayout layout;
    layout.kinds = {contentkit::BlockKind::Stored};
    layout.blockSize = 0x20000;
    kit.AddStream(0xFF000000u | BIG_KeyIndex(kWorldKey), {{kRecordKey, record}}, layout);
    OpenContainer open(kit.Build());
    ENG_gb_DynamicLoading = 1;
    for (int i = 0; i < 200; i++)
    {
        BIG_SpeedMode_Start(kWorldKey, 0);
        ASSERT_TRUE(BIG_IsSpeedModeActive()) << "round " << i;
        BIG_SpeedMode_Stop();
    }
    BIG_SpeedMode_Start(kWorldKey, 0);
    LOA_SetFetchKey(kRecordKey);
    uint32_t n = 0;
    const uint8_t* p = BIG_ReadFileToTemp(0, &n, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(p), n) == record) << "size " << n;
    BIG_SpeedMode_Stop();
}
}  // namespace
