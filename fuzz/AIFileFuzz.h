#pragma once
// Shared by the AI file targets (ai_instance, ai_model, ai_vars, ai_function,
// ai_tt): a kit-built instance, its model, variables, track and translation
// table, one of which the input replaces, loaded through the loader and
// prepared as the engine loads an instance (AI_LoadInstance), then freed.
// Input: a flags byte (bit 0 big-endian content, bit 1 the files inside a
// speed-mode stream, in the order the loader asks for them, bit 2 a registry
// of compiled scripts with a row), then the replaced file's bytes. The fatal
// report is the expected end of damaged content.
//
// KOO_FUZZ_SEED_DIR=<dir> makes a target write its kit seeds (each flags
// combination of the unchanged file) into dir and exit.

#include "ai/AIcompiled.h"
#include "ai/AIeval.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "contentkit/AiWriter.h"
#include "contentkit/ContainerWriter.h"
#include "engine/ENGine/ENGmain.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace aifuzz
{
enum Which
{
    kInstanceFile,
    kModelFile,
    kVarsFile,
    kFunctionFile,
    kTableFile,
};

constexpr uint32_t kInstance = 0x3E000001u, kModel = 0x3E000002u, kVars = 0x3E000003u, kTrack = 0x3E000004u,
                   kTable = 0x3E000005u, kStream = 0x3E0000FFu, kCompiledOnly = 0x3E0000FEu;

inline int CompiledRow()
{
    return AI_Cl_CompiledDone;
}
inline const CompiledEntry kRows[] = {{kCompiledOnly, &CompiledRow}};
inline const AI_tdst_CompiledTable kTableOfRows{"fuzz", kRows, 1};

/// The kit's files, in the order the loader reads them.
inline std::vector<contentkit::StreamRecord> KitFiles(bool bigEndian, bool stream)
{
    using contentkit::AiNode;
    const contentkit::AiWriter w(bigEndian, stream);
    contentkit::AiVars vars;
    vars.variables = {{"counter", 0x21, 0x10, 1, {7}},
                      {"list", 0x21, 0, 3 | (1u << 30), {3, 1, 2, 3}},
                      {"place", 0x25, 0, 1, {0, 0x3f800000u, 0}},
                      {"self", 0x28, 0, 1, {1}},
                      {"track", 0x27, 0, 1, {kTrack}}};
    vars.initTracks[0] = kTrack;
    vars.events = true;
    vars.eventProcs = {0, kTrack};
    vars.notes = {{"counter", "counts"}};
    contentkit::AiFunction track;
    track.localSize = 8;
    track.nodes = {{0, 100, 0, 0x1b}, {0, 0, 0, 0x10},        {0, 100, 0, 0x1c}, {0, 0x21, 0, 0x14},
                   {1, 0x21, 0, 0x01}, {0, 0x899, 0, 0x02},   {0, 0, 0, 0x1d},   {4, 0x26, 0, 0x01},
                   {1, 0x28, 0, 0x01}, {int32_t(kTrack), 0x27, 0, 0x01}};
    track.debugRecords = 2;
    track.data = std::string("name") + std::string(1, '\0') + "text";
    contentkit::AiTable table;
    table.entries = {{100, kModel, kTrack, 0, {}}, {7, kModel, kTrack, 0x21, {0x21, 0x22}}};
    return {{kInstance, w.Instance(kModel, 0)},
            {kModel, w.Model({{kVars, ".ova"}, {kTrack, ".ofc"}, {0, ".ofc"}, {kTable, ".ttt"}})},
            {kVars, w.Vars(vars)},
            {kTrack, w.Function(track)},
            {kTable, w.Table(table)}};
}

inline std::string InputPath()
{
    return "/dev/shm/fuzz_ai_" + std::to_string(getpid()) + ".BF";
}

inline bool WriteContainer(const std::vector<contentkit::StreamRecord>& files, bool bigEndian, bool stream)
{
    contentkit::ContainerWriter kit(bigEndian);
    for (const auto& f : files) kit.AddFile(f.key, stream ? std::string() : f.data);
    if (stream) kit.AddStream(0xFF000000u | BIG_KeyIndex(kStream), files);
    const std::string bytes = kit.Build();
    FILE* out = std::fopen(InputPath().c_str(), "wb");
    if (!out) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return true;
}

inline void LoadAndFree()
{
    AI_tdst_Instance* instance = nullptr;
    try
    {
        instance = AI_LoadInstance(kInstance);
        AI_ResolveDynAINodes();
    }
    catch (const FuzzFatalReport&)
    {
    }
    // Without compiled scripts a model keeps its starting count after its
    // last instance goes (it stays loaded): it is freed here.
    AI_tdst_Model* model = instance ? instance->pst_Model : nullptr;
    const bool keptByCount = model && AI_GetCompiledFunctionCount() <= 1;
    AI_FreeInstance(instance);
    if (keptByCount) AI_FreeModel(model);
    AI_FreeDynAIFunctionTT();
    AI_ResetDynAINodeStacks();
}

inline int OneInput(Which which, const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const bool s_Built = [] {
        AI_BuildIdToRow();
        return true;
    }();
    (void)s_Built;
    const bool bigEndian = data[0] & 1, stream = data[0] & 2, compiled = data[0] & 4;
    std::vector<contentkit::StreamRecord> files = KitFiles(bigEndian, stream);
    files[which].data.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!WriteContainer(files, bigEndian, stream)) return 0;
    const AI_tdst_CompiledTable* withRow[] = {&kTableOfRows, nullptr};
    const AI_tdst_CompiledTable* none[] = {nullptr};
    AI_BuildCompiledFunctionsFrom(compiled ? withRow : none);
    BIG_gb_BigEndian = bigEndian ? 1 : 0;
    BIG_SetRedirectSelector(4);
    BIG_Open(InputPath().c_str());
    LOA_InitAddressTables();
    AI_ResetRegisters();
    if (stream)
    {
        ENG_gb_DynamicLoading = 1;
        BIG_SpeedMode_Start(kStream, 0);
    }
    LoadAndFree();
    BIG_SpeedMode_Stop();
    LOA_SetFetchAnyFile(0);
    LOA_SetFetchKey(BIG_C_InvalidKey);
    LOA_ClearAddressTables();
    ENG_gb_DynamicLoading = 0;
    BIG_Close();
    BIG_gb_BigEndian = 0;
    std::remove(InputPath().c_str());
    return 0;
}

/// A file word in the input's byte order (flags bit 0: big-endian).
inline uint32_t FileWord(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : FUZZ_LE32(p);
}

inline void PutFileWord(uint8_t* p, uint32_t v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i));
}

/// Mutation that keeps most runs past the readers' first size checks: three
/// times in four the flags byte stays and the file keeps the shape its
/// reader checks first: a model file whole 8-byte entries, an instance file
/// its two words, a function file a node block (the second word) that fits
/// in the file as whole 8-byte nodes. The fourth time anything goes.
inline size_t Mutate(Which which, uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    size = FUZZ_MutateAfter(data, size, maxSize, seed, 1);
    if (size < 1 || seed % 4 == 0) return size;
    const bool bigEndian = data[0] & 1;
    const size_t file = size - 1;
    switch (which)
    {
    case kModelFile: return 1 + file / 8 * 8;
    case kInstanceFile: return file >= 8 ? 9 : size;
    case kFunctionFile:
        if (file >= 8)
        {
            const uint32_t fits = uint32_t((file - 8) / 8 * 8);
            const uint32_t nodes = FileWord(data + 5, bigEndian) / 8 * 8;
            PutFileWord(data + 5, nodes < fits ? nodes : fits, bigEndian);
        }
        return size;
    default: return size;
    }
}

/// Writes the kit seeds of one target when KOO_FUZZ_SEED_DIR is set.
inline void WriteSeeds(Which which)
{
    const char* dir = std::getenv("KOO_FUZZ_SEED_DIR");
    if (!dir) return;
    for (int flags = 0; flags < 8; ++flags)
    {
        const std::string file = KitFiles(flags & 1, flags & 2)[which].data;
        const std::string path = std::string(dir) + "/kit_" + std::to_string(flags) + ".bin";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) std::exit(1);
        std::fputc(flags, out);
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    std::exit(0);
}
}  // namespace aifuzz

#define KOO_AI_FILE_FUZZ_TARGET(which)                                                                  \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                  \
    {                                                                                                   \
        aifuzz::WriteSeeds(which);                                                                      \
        return 0;                                                                                       \
    }                                                                                                   \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                             \
    {                                                                                                   \
        return FUZZ_RunChecked(data, size, [](const uint8_t* d, size_t n) { aifuzz::OneInput(which, d, n); }); \
    }                                                                                                   \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) \
    {                                                                                                   \
        return aifuzz::Mutate(which, data, size, maxSize, seed);                                        \
    }
