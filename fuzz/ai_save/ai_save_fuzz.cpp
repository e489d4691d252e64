// Reads one saved AI buffer into the global instance: the first byte picks
// one of four kit-built global models (saved scalars, vector and a 2 x 3
// array; nothing saved; one saved 49-element array; the game's universe
// with the words its saved games keep), the rest is the
// 36,220-byte buffer (cut or zero-padded). The buffer goes through the read
// that a loaded game runs, then the factory records it names are bound,
// read, restored, backed up and freed, and the buffer is written back. Bad
// content must be refused or ignored: no crash, no overrun, no engine block
// left behind.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "ai/AIeval.h"
#include "ai/AIfactory.h"
#include "ai/AIload.h"
#include "ai/AIsavebuffer.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFsave.h"
#include "contentkit/AiWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/FlowWriter.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{
constexpr int kModels = 4;

contentkit::AiVars Vars(int model)
{
    contentkit::AiVars v;
    if (model == 0)
        v.variables = {{"gold", 0x21, 0x10, 1, {500}},
                       {"temp", 0x21, 0, 1, {1}},
                       {"where", 0x25, 0x10, 1, {0, 0, 0}},
                       {"grid", 0x21, 0x10, 6 | (2u << 30), {2, 3, 1, 2, 3, 4, 5, 6}},
                       {"speed", 0x22, 0x10, 1, {0}}};
    else if (model == 1)
        v.variables = {{"temp", 0x21, 0, 1, {1}}};
    else if (model == 2)
    {
        contentkit::AiVariable a{"list", 0x21, 0x10, 49 | (1u << 30), {49}};
        a.words.resize(50, 7);
        v.variables = {a};
    }
    else
    {
        v = contentkit::FlowVariables(contentkit::FlowModel{});
        contentkit::MarkSavedUniverseWords(v);
    }
    return v;
}

/// The three global instances, loaded once from a container.
AI_tdst_Instance** Instances()
{
    static AI_tdst_Instance* s_Instances[kModels] = {};
    static const bool s_Loaded = [] {
        AI_BuildIdToRow();
        LOA_InitAddressTables();
        contentkit::AiWriter w;
        contentkit::ContainerWriter kit;
        for (uint32_t m = 0; m < kModels; ++m)
        {
            kit.AddFile(0x53000001u + 16 * m, w.Instance(0x53000002u + 16 * m, 0));
            kit.AddFile(0x53000002u + 16 * m, w.Model({{0x53000003u + 16 * m, ".ova"}}));
            kit.AddFile(0x53000003u + 16 * m, w.Vars(Vars(int(m))));
        }
        const std::string path = "/dev/shm/fuzz_ai_save_" + std::to_string(getpid()) + ".BF";
        FILE* f = std::fopen(path.c_str(), "wb");
        const std::string bytes = kit.Build();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        BIG_Open(path.c_str());
        for (uint32_t m = 0; m < kModels; ++m) s_Instances[m] = AI_LoadInstance(0x53000001u + 16 * m);
        unlink(path.c_str());
        return true;
    }();
    (void)s_Loaded;
    return s_Instances;
}

/// Binds, reads and backs up the records the buffer names.
void UseRecords()
{
    const int32_t count = std::min(AI_gi_NbFactoryRecords, 8);
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t key;
        std::memcpy(&key, AI_gst_SaveBuffer.auc_Factory + size_t(i) * AI_Cul_FactoryRecordBytes, 4);
        if (key == 0xFFFFFFFFu) continue;
        AI_tdst_FactoryData* d = nullptr;
        if (!AI_Factory_LoadKey(key, &d) || !d) continue;
        MATH_tdst_Vector v;
        if (d->uc_Flag & AI_Cuc_FactoryPosition) AI_Factory_GetPosition(d, &v);
        if (d->uc_Flag & AI_Cuc_FactorySight) AI_Factory_GetSight(d, &v);
        if (d->uc_Flag & AI_Cuc_FactoryInteger) AI_Factory_SetValue(d, 0, AI_Factory_GetInteger(d));
    }
    AI_tdst_FactoryData* fresh = nullptr;
    AI_Factory_InitKey(0x12345678u, &fresh);
    AI_Factory_RestoreAll();
    AI_Factory_BackupAll();
}
}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    AI_tdst_Instance* global = Instances()[data[0] % kModels];
    if (!global) return 0;
    WOR_gst_AllWorlds.pst_GlobalAI = global;
    AI_Factory_FreeAll(true);
    std::memset(&AI_gst_SaveBuffer, 0, sizeof AI_gst_SaveBuffer);
    std::memcpy(&AI_gst_SaveBuffer, data + 1, std::min(size - 1, sizeof AI_gst_SaveBuffer));
    if (AI_EvalFunc_SAVReadBuffer_C()) UseRecords();
    AI_EvalFunc_SAVWriteBuffer_C();
    AI_Factory_FreeAll(true);
    WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// Most random buffers end at the version word or the factory size word.
// The model byte always stays; one time in four anything else goes; one in
// four only the factory records change (the saved variables and both words
// as the input has them); otherwise the whole buffer changes, then word 12
// is the version and the size word a whole number of records that the
// input holds.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    constexpr size_t kVersionAt = 1 + offsetof(AI_tdst_SaveBuffer, ul_Version);
    constexpr size_t kSizeAt = 1 + offsetof(AI_tdst_SaveBuffer, ul_FactorySize);
    constexpr size_t kRecordsAt = 1 + offsetof(AI_tdst_SaveBuffer, auc_Factory);
    if (seed % 4 == 1) return FUZZ_MutateAfter(data, size, maxSize, seed, kRecordsAt);
    size = FUZZ_MutateAfter(data, size, maxSize, seed, 1);
    if (seed % 4 == 0 || size < kRecordsAt) return size;
    const uint32_t version = AI_Cul_SaveVersion;
    std::memcpy(data + kVersionAt, &version, 4);
    const uint32_t held = uint32_t(std::min<size_t>((size - kRecordsAt) / AI_Cul_FactoryRecordBytes, AI_Cul_MaxFactoryRecords));
    const uint32_t records = held ? FUZZ_LE32(data + kSizeAt) / AI_Cul_FactoryRecordBytes % (held + 1) : 0;
    const uint32_t bytes = records * AI_Cul_FactoryRecordBytes;
    std::memcpy(data + kSizeAt, &bytes, 4);
    return size;
}
