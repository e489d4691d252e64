// Loads a text list, its banks and their tables from one input, in container
// form or from the text stream, then reads every string and switches the
// language. The input is a flags byte (bit 0: stream; bits 1-3: language)
// followed by files {u8 key selector, u16 length, bytes}; the selector picks
// one of eight fixed keys (the world's text list, the global list, two banks
// and four tables), and every file also becomes a stream record in input
// order. A fatal report is the expected end of bad input: it is turned into
// an exception and the half-built banks are freed, so the next input runs in
// the same process.

#include "contentkit/ContainerWriter.h"
#include "contentkit/TextWriter.h"
#include "engine/Text/TEXT.h"
#include "engine/Text/TEXTload.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/ERRors/ERRlog.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kWorldList = 0x00C00001;
constexpr uint32_t kKeys[8] = {kWorldList, TEXT_C_GlobalListKey, 0x00C00010, 0x00C00011,
                               0x00C00100, 0x00C00101,           0x00C00102, 0x00C00103};

std::string InputPath()
{
    return "/dev/shm/fuzz_text_" + std::to_string(getpid()) + ".BF";
}

// The container of the input's files; false when no file is whole.
bool BuildContainer(const uint8_t* data, size_t size, int32_t language, std::string* out)
{
    contentkit::ContainerWriter writer;
    std::vector<contentkit::StreamRecord> records;
    bool added[8] = {};
    size_t at = 0;
    while (at + 3 <= size)
    {
        uint32_t which = data[at] % 8;
        size_t length = data[at + 1] | (size_t(data[at + 2]) << 8);
        at += 3;
        if (length > size - at) length = size - at;
        std::string bytes(reinterpret_cast<const char*>(data + at), length);
        at += length;
        if (!added[which]) writer.AddFile(kKeys[which], bytes);
        added[which] = true;
        records.push_back({kKeys[which], bytes});
    }
    if (records.empty()) return false;
    writer.AddStream(contentkit::TextStreamKey(kWorldList, language), records);
    *out = writer.Build();
    return true;
}

void ReadEveryString(const TEXT_tdst_BankList& list)
{
    if (!list.dpst_Banks) return;
    for (uint32_t i = 0; i < list.ul_Count; i++)
    {
        const TEXT_tdst_Bank* bank = list.dpst_Banks[i];
        if (!bank) continue;
        for (uint32_t s = 0; s <= bank->ul_NbStrings; s++)
        {
            TEXT_tdst_Ref ref{bank->ul_Key, s};
            if (const char* text = TEXT_GetString(&ref)) (void)TEXT_StrLen(text);
            (void)TEXT_GetCountFrom(&ref);
        }
    }
}

void LoadAndRead(int32_t language)
{
    try
    {
        TEXT_LoadWorldBank(kWorldList);
        ReadEveryString(TEXT_gst_WorldBanks);
        ReadEveryString(TEXT_gst_GlobalBanks);
        TEXT_SetLanguage((language + 1) % TEXT_GetLanguageCount());
        ReadEveryString(TEXT_gst_WorldBanks);
        TEXT_FreeBanks(1);
    }
    catch (const FuzzFatalReport&)
    {
        TEXT_FreeAllReaderBlocks();
    }
}
}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    FUZZ_Init();
    bool stream = data[0] & 1;
    int32_t language = ((data[0] >> 1) & 7) % TEXT_GetLanguageCount();
    std::string bytes;
    if (!BuildContainer(data + 1, size - 1, language, &bytes)) return 0;
    std::string path = InputPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    BIG_SetRedirectSelector(4);
    BIG_Open(path.c_str());
    LOA_InitAddressTables();
    TEXT_Init();
    TEXT_gi_Language = language;
    WOR_gul_TextBankKey = kWorldList;
    ENG_gb_DynamicLoading = stream ? 1 : 0;
    LoadAndRead(language);
    BIG_SpeedMode_Stop();
    LOA_SetFetchAnyFile(0);
    LOA_SetFetchKey(BIG_C_InvalidKey);
    LOA_ClearAddressTables();
    ENG_gb_DynamicLoading = 0;
    BIG_Close();
    std::remove(path.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// Three times in four one file's bytes change in place, so that every
// record's selector and length stay whole; otherwise the whole input mutates.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    std::vector<std::pair<size_t, size_t>> files;  // start, end
    for (size_t at = 1; at + 3 <= size;)
    {
        const size_t length = std::min<size_t>(data[at + 1] | size_t(data[at + 2]) << 8, size - at - 3);
        at += 3;
        if (length) files.emplace_back(at, at + length);
        at += length;
    }
    if (seed % 4 == 0 || files.empty()) return LLVMFuzzerMutate(data, size, maxSize);
    const auto& [start, end] = files[(seed / 4) % files.size()];
    return FUZZ_MutateInPlace(data, size, seed / 4, start, end);
}
