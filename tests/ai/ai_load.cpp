// AI files written by the kit (and one by hand) read through the loader:
// instances, models, variables, functions and the dynamic-function table.

#include "sdk/BigTestSupport.h"

#include "ai/AIcompiled.h"
#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIloadfiles.h"
#include "ai/AIstack.h"
#include "base/core/Exception.h"
#include "base/memory/Allocator.h"
#include "contentkit/AiWriter.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/CRC/CRCcompute.h"
#include "sdk/ERRors/ERRlog.h"
#include "support/AIAssembler.h"

#include <cstring>
#include <functional>
#include <memory>

using namespace bigtest;
using contentkit::AiFunction;
using contentkit::AiNode;
using contentkit::AiVariable;
using contentkit::AiVars;
using contentkit::AiWriter;

namespace
{
// Builds small AI files in memory, packs them into a container and checks the structures the
// loader makes of them, their reference counts and the fatal text damaged input ends in. The
// parameterised tests run one set of files through little-endian, big-endian and stream forms, and
// the later ones use fixed files, hand-written bytes or nodes built in place. The
// compiled-function registry, the address tables and the dynamic-function table are global state,
// so the registry has to be chosen before a load: it decides the count a model starts with and
// what a stream keeps. Later checks go through handles, since a pointer may be dead by then.
constexpr uint32_t kInstance = 0x51000001u, kModel = 0x51000002u, kVars = 0x51000003u, kTrack = 0x51000004u,
                   kTable = 0x51000005u, kOwnVars = 0x51000006u, kModel2 = 0x51000007u, kInstance2 = 0x51000008u,
                   kProc = 0x51000009u;
// Speed mode is started with this full key, while the container stores the stream under 0xFF000000
// combined with the key's index, so Open derives one from the other.
constexpr uint32_t kStream = 0x3D000001u;

// The tests compare its address with the pointer the loader stores in a function; the returned
// value is not checked here.
int CompiledTrack()
{
    return AI_Cl_CompiledDone;
}
// The row carries the key of the track file, so loading that file under this registry finds a
// compiled function for it.
const CompiledEntry kRows[] = {{kTrack, &CompiledTrack}};
const AI_tdst_CompiledTable kCompiled{"load test", kRows, 1};
// A registry with a row for no file of these tests: models then go with
// their last instance.
const CompiledEntry kOtherRows[] = {{0x51FFFFFFu, &CompiledTrack}};
const AI_tdst_CompiledTable kOther{"other", kOtherRows, 1};

// One form of the same content. bigEndian goes to both the file writer and the container, which
// have to agree; stream selects stream records in place of separate files, and name becomes the
// suffix of the test name.
struct Variant
{
    const char* name;
    bool bigEndian;
    bool stream;
};

// Variables: counter (int 7), speed (vector), big (64-bit), self (object 1),
// track (function key), list (int array of 5).
AiVars ModelVars()
{
    // The values are packed without gaps in this order, which gives the offsets the tests read:
    // counter 0, speed 4, big 16, self 24, track 28, list 32, and 56 bytes in total. The list has
    // bit 30 set in its element word and a dimension word, 5, ahead of its five elements. That is
    // why it takes 24 bytes and its element 0 lies at offset 36.
    AiVars v;
    v.header = 0x1234;
    v.variables = {
        {"counter", 0x21, 0x10, 1, {7}},
        {"speed", 0x25, 0, 1, {0x3f800000u, 0x40000000u, 0x40400000u}},
        {"big", 0x32, 0, 1, {0x89abcdefu, 0x01234567u}},
        {"self", 0x28, 0, 1, {1}},
        {"track", 0x27, 0, 1, {kTrack}},
        {"list", 0x21, 0, 5 | (1u << 30), {5, 10, 11, 12, 13, 14}},
    };
    // Initial track 0 names a function the model lists too. The event procedure kProc is named by
    // the variables alone, so it tests that functions reached this way are loaded and freed as
    // well; the 0 before it must load as a null entry.
    v.initTracks[0] = kTrack;
    v.events = true;
    v.eventProcs = {0, kProc};
    v.notes = {{"counter", "counts"}, {"", "note only"}};
    return v;
}

// Track: object constant 1, string constant at 12, function constant, end.
AiFunction Track()
{
    // Four nodes are given and the writer adds the end node, so the loaded function has five. The
    // twelve filler characters put "hello" at offset 12, the parameter of the string node, and the
    // zero byte is added by hand because a std::string appended this way brings no terminator
    // along.
    AiFunction f;
    f.localSize = 16;
    f.nodes = {{1, 0x28, 0, 0x01}, {12, 0x26, 0, 0x01}, {int32_t(kTrack), 0x27, 0, 0x01}, {3, 0x21, 0, 0x01}};
    f.debugRecords = 3;
    f.data = std::string("0123456789AB") + "hello" + std::string(1, '\0');
    return f;
}

// Shared setup for the loading tests. A test may replace the registry that SetUp installs, but has
// to do so before it loads. m_Open keeps the container open until TearDown, because files are read
// from it after Open has returned.
class AiLoad : public ::testing::TestWithParam<Variant>
{
protected:
    void SetUp() override
    {
        // The list of registries ends with a null pointer. A registry with rows makes models start
        // at a count of 0, so by default freeing the last instance frees its model; tests that
        // want the other rule install an empty list.
        kootest::AIPrepare();
        ERR_SetFatalHook(nullptr);
        LOA_InitAddressTables();
        const AI_tdst_CompiledTable* tables[] = {&kOther, nullptr};
        AI_BuildCompiledFunctionsFrom(tables);
    }
    void TearDown() override
    {
        // The dynamic-function table, its waiting nodes and the address tables outlive a test, so
        // they are emptied here or the next load would find entries of this one. The default
        // registry replaces whichever one the test chose, and the container is closed last.
        AI_FreeDynAIFunctionTT();
        AI_ResetDynAINodeStacks();
        LOA_ClearAddressTables();
        AI_BuildCompiledFunctions();
        m_Open.reset();
    }

    /// Opens the files as a container, or inside a stream in this order.
    void Open(const std::vector<contentkit::StreamRecord>& files, const Variant& v)
    {
        contentkit::ContainerWriter kit(v.bigEndian);
        if (v.stream)
        {
            // The keys are entered with empty contents, so they exist in the container while their
            // bytes can come from nowhere but the stream.
            for (const auto& f : files) kit.AddFile(f.key, "");
            kit.AddStream(0xFF000000u | BIG_KeyIndex(kStream), files);
        }
        else
            for (const auto& f : files) kit.AddFile(f.key, f.data);
        m_Open = std::make_unique<OpenContainer>(kit.Build(), v.bigEndian);
        if (v.stream)
        {
            // Both steps come before the first load, so the instance and what it refers to are
            // read from the stream.
            ENG_gb_DynamicLoading = 1;
            BIG_SpeedMode_Start(kStream, 0);
        }
    }

    /// Stream records come in the order the loader asks for them.
    std::vector<contentkit::StreamRecord> ModelFiles(const Variant& v, const AiVars& vars)
    {
        AiWriter w(v.bigEndian, v.stream);
        // The order shows how references are followed: the instance asks for the model, the model
        // for its variables, track and table, and the procedure comes last because it is first
        // named inside the variables. Key 0 in the model has no record, as nothing is read for it.
        // A record moved out of this order would break the stream variants.
        return {{kInstance, w.Instance(kModel, 0)},
                {kModel, w.Model({{kVars, ".ova"}, {kTrack, ".ofc"}, {0, ".ofc"}, {kTable, ".ttt"}})},
                {kVars, w.Vars(vars)},
                {kTrack, w.Function(Track())},
                {kTable, w.Table({1, {{42, kModel, kTrack, 0x21, {0x21, 0x22}}}})},
                {kProc, w.Function(AiFunction{})}};
    }

    std::unique_ptr<OpenContainer> m_Open;
};

// Copies the bytes instead of casting the pointer, so a value can be read at an offset that does
// not suit the alignment of T.
template <typename T>
T At(const uint8_t* buffer, uint32_t offset)
{
    T v;
    std::memcpy(&v, buffer + offset, sizeof v);
    return v;
}

// Follows one instance through loading, node fix-up, initialisation and release. The expected
// values are the same in the four forms, except for the reference counts, which depend on the
// registry installed before Open.
TEST_P(AiLoad, KitModelLoadsPreparesAndReinitialises)
{
    const Variant v = GetParam();
    // A stream keeps nodes and the table's entries only without compiled rows.
    const AI_tdst_CompiledTable* none[] = {nullptr};
    if (v.stream) AI_BuildCompiledFunctionsFrom(none);
    Open(ModelFiles(v, ModelVars()), v);
    AI_tdst_Instance* instance = AI_LoadInstance(kInstance);
    ASSERT_NE(instance, nullptr);
    AI_tdst_Model* model = instance->pst_Model;
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->ul_NbFunctions, 2u) << "both function entries, key 0 included";
    EXPECT_EQ(model->ppst_Functions[1], nullptr);
    AI_tdst_Function* track = model->ppst_Functions[0];
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->ul_SizeLocalStack, 16u);
    EXPECT_EQ(track->w_NbRefs, 1);
    EXPECT_EQ(model->w_NbRefs, v.stream ? 2 : 1) << "models start at 0 with compiled rows, else 1; the instance adds one";

    const AI_tdst_Vars* vars = model->pst_VarDes;
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars->ul_Header, 0x1234u);
    ASSERT_EQ(vars->ul_NbVars, 6u);
    EXPECT_EQ(vars->pst_VarIds[0].ul_Id, AiWriter::VariableId("counter"));
    EXPECT_EQ(vars->pst_VarsInfos[0].c_Flags, 0x10);
    EXPECT_EQ(vars->pst_VarsInfos[1].w_Type, AI_Cw_RowVector) << "type ids become rows";
    EXPECT_EQ(vars->apst_InitTracks[0], track);
    ASSERT_EQ(vars->ul_NbEventProcs, 2u);
    EXPECT_EQ(vars->ppst_EventProcs[0], nullptr);
    ASSERT_NE(vars->ppst_EventProcs[1], nullptr);

    // Variables: packed values, swapped per type, keys resolved.
    const uint8_t* live = instance->puc_Variables;
    // The sizes are counter, speed, big, self, track and list in order, 56 bytes together; the
    // list counts its dimension word and five elements.
    ASSERT_EQ(instance->ul_VariableSize, 4u + 12 + 8 + 4 + 4 + 24);
    EXPECT_EQ(At<int32_t>(live, 0), 7);
    // The vector starts at 4, so offset 8 is its second component, 0x40000000, which is 2.0.
    EXPECT_EQ(At<float>(live, 8), 2.0f);
    // The kit gets the low word first, then the high one. Swapping the two halves separately in a
    // big-endian file would leave them in the wrong order.
    EXPECT_EQ(At<uint64_t>(live, 16), 0x0123456789abcdefull) << "64-bit values swap as one unit";
    EXPECT_EQ(At<uint32_t>(live, 24), 1u) << "main actor reference stays 1";
    EXPECT_EQ(AI_ValueToFunction(At<uint32_t>(live, 28)), track) << "function key becomes its handle";
    EXPECT_EQ(At<uint32_t>(live, 32), 5u) << "dimension word";
    // Element 3 of the list: 32 for its start, 4 for the dimension word and 3 * 4 for the elements
    // before it.
    EXPECT_EQ(At<int32_t>(live, 48), 13);

    // Node fix-up.
    ASSERT_EQ(track->ul_NbNodes, 5u);
    const AI_tdst_Node* n = track->pst_Nodes;
    EXPECT_TRUE(n[0].c_Flags & AI_Cuc_NodeFixedUp);
    EXPECT_EQ(n[0].l_Param, 1) << "object constant 1 stays 1";
    EXPECT_EQ(n[0].w_Param, AI_Cw_RowObject);
    // The file holds the offset 12; after the fix-up the parameter is a handle that leads to that
    // place inside the function's own data block.
    EXPECT_EQ(AI_ValueToString(uint32_t(n[1].l_Param)), reinterpret_cast<const char*>(track->pc_Data) + 12);
    EXPECT_STREQ(AI_ValueToString(uint32_t(n[1].l_Param)), "hello");
    EXPECT_EQ(AI_ValueToFunction(uint32_t(n[2].l_Param)), track);
    EXPECT_EQ(n[4].c_Type, AI_Cuc_RowEndList);

    // Reinitialised: slot 0 runs the track from its start.
    EXPECT_EQ(AI_ValueToFunction(instance->aul_TrackFunctions[0]), track);
    // The current node is a pointer into the shared function's node array, not a copy, so the
    // function has to outlive the instance's use of it.
    EXPECT_EQ(instance->apst_CurrentNode[0], track->pst_Nodes);
    EXPECT_EQ(instance->aul_TrackFunctions[1], 0u);

    // The table (text, or binary in the stream).
    AI_tdst_DynAIFunction* entry = AI_FindDynAIFunction(42);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ul_ModelKey, kModel);
    EXPECT_EQ(entry->ul_FileKey, kTrack);
    EXPECT_EQ(entry->l_NbParams, 2);
    EXPECT_EQ(entry->al_ParamTypes[1], 0x22);
    AI_FreeInstance(instance);
    // The model may be touched here in the stream forms alone. There the registry was empty, so
    // its count went from 1 to 2 and back to 1, and the test has to free it; in the other forms it
    // went from 1 to 0 and was freed with the instance.
    if (v.stream)
    {
        EXPECT_EQ(model->w_NbRefs, 1) << "without compiled rows the last instance leaves the model";
        AI_FreeModel(model);
    }
}

// Loads the same files with a registry that has a row for the track. The plain forms still keep
// the nodes, yet the current node is the compiled cursor in all four, so a non-null node array
// does not mean that the nodes are run.
TEST_P(AiLoad, StreamWithCompiledScriptsKeepsNoNodes)
{
    const Variant v = GetParam();
    const AI_tdst_CompiledTable* tables[] = {&kCompiled, nullptr};
    AI_BuildCompiledFunctionsFrom(tables);
    Open(ModelFiles(v, ModelVars()), v);
    AI_tdst_Instance* instance = AI_LoadInstance(kInstance);
    ASSERT_NE(instance, nullptr);
    AI_tdst_Function* track = instance->pst_Model->ppst_Functions[0];
    EXPECT_EQ(track->pfn_CompiledFunction, &CompiledTrack);
    EXPECT_EQ(track->pst_Nodes == nullptr, v.stream) << "only a stream leaves the nodes out";
    EXPECT_EQ(instance->apst_CurrentNode[0], AI_Cpst_CompiledCursor);
    EXPECT_EQ(instance->pst_Model->w_NbRefs, 1) << "with compiled rows a model starts at 0";
    EXPECT_EQ(AI_FindDynAIFunction(42) != nullptr, !v.stream) << "a binary table is only counted then";
    AI_FreeInstance(instance);
}

// A dynamic function of 19 parameters is refused in the text table and in
// the binary one a stream holds.
TEST_P(AiLoad, ATableEntryOfMoreThan18ParametersIsCorrupt)
{
    const Variant v = GetParam();
    // The load runs in a child, because the fatal report ends the process; the parent then
    // searches the text it printed.
    const std::string out = FatalOutput([this, &v] {
        ERR_SetFatalHook(nullptr);
        const AI_tdst_CompiledTable* none[] = {nullptr};
        // An empty registry is needed for the stream forms, since with compiled rows the entries
        // of a binary table are counted and not read, and the limit would not be reached.
        AI_BuildCompiledFunctionsFrom(none);
        std::vector<contentkit::StreamRecord> files = ModelFiles(v, ModelVars());
        // Just the table is swapped, for one with 19 parameters, one above the limit; the other
        // files stay valid and cannot cause the report.
        for (contentkit::StreamRecord& f : files)
            if (f.key == kTable)
                f.data = AiWriter(v.bigEndian, v.stream)
                             .Table({1, {{42, kModel, kTrack, 0x21, std::vector<int32_t>(19, 0x21)}}});
        Open(files, v);
        AI_LoadInstance(kInstance);
    });
    // The text parser and the binary reader report the same limit in different words. The spelling
    // is the loader's own and has to match it.
    const char* expected = v.stream ? "a dynamic function has more than 18 parameters" : "The Translation table is corupt";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

// The variant's name becomes part of the test name, so it may hold letters, digits and underscores
// but no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Forms, AiLoad,
                         ::testing::Values(Variant{"little", false, false}, Variant{"big", true, false},
                                           Variant{"stream", false, true}, Variant{"bigstream", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same fixture for tests that run once. They pass a fixed Variant to Open, since GetParam has
// no value in a TEST_F test.
class AiLoadFile : public AiLoad
{
};

// Two models list the same track, so its count is 2 while both live. Freeing the first instance
// takes its model and the procedure along and brings the track to 1; freeing the second brings it
// to 0.
TEST_F(AiLoadFile, SharedFunctionReadOnceAndKeptWhenOneModelIsFreed)
{
    AiWriter w;
    Open({{kInstance, w.Instance(kModel, 0)},
          {kInstance2, w.Instance(kModel2, 0)},
          {kModel, w.Model({{kVars, ".ova"}, {kTrack, ".ofc"}})},
          {kModel2, w.Model({{kTrack, ".OFC"}})},
          {kVars, w.Vars(ModelVars())},
          {kProc, w.Function(AiFunction{})},
          {kTrack, w.Function(Track())}},
         {"", false, false});
    AI_tdst_Instance* a = AI_LoadInstance(kInstance);
    AI_tdst_Instance* b = AI_LoadInstance(kInstance2);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(b->pst_Model->ul_NbFunctions, 1u) << "\".OFC\" counts as a function entry";
    AI_tdst_Function* shared = a->pst_Model->ppst_Functions[0];
    ASSERT_EQ(b->pst_Model->ppst_Functions[0], shared) << "read once";
    EXPECT_EQ(shared->w_NbRefs, 2);
    // The handles are taken while the objects live. After the release the pointers may not be
    // followed, but looking up a handle answers null for an object that is gone.
    const uint32_t handle = AI_FunctionToValue(shared);
    const uint32_t modelHandle = AI_ModelToValue(a->pst_Model);
    // The event procedure only the variables name is held by the model too.
    AI_tdst_Function* procedure = a->pst_Model->pst_VarDes->ppst_EventProcs[1];
    ASSERT_NE(procedure, nullptr);
    EXPECT_EQ(procedure->w_NbRefs, 1);
    const uint32_t procedureHandle = AI_FunctionToValue(procedure);
    AI_FreeInstance(a);
    EXPECT_EQ(AI_ValueToModel(modelHandle), nullptr) << "the first model went with its instance";
    EXPECT_EQ(AI_ValueToFunction(procedureHandle), nullptr) << "and the procedure with it";
    EXPECT_EQ(AI_ValueToFunction(handle), shared) << "the function stays for the second model";
    EXPECT_EQ(shared->w_NbRefs, 1);
    // Reads the last node to show that the surviving function kept its node array, not just its
    // handle.
    EXPECT_EQ(shared->pst_Nodes[4].c_Type, AI_Cuc_RowEndList);
    AI_FreeInstance(b);
    EXPECT_EQ(AI_ValueToFunction(handle), nullptr) << "freed with its last model";
}

TEST_F(AiLoadFile, AnInstanceWithoutAModelFreesTheFunctionsItsVariablesLoaded)
{
    // No model key; the instance's own variables still load
    // their initial track and event procedure, which only it can free.
    AiWriter w;
    Open({{kInstance, w.Instance(0, kVars)},
          {kVars, w.Vars(ModelVars())},
          {kProc, w.Function(AiFunction{})},
          {kTrack, w.Function(Track())}},
         {"", false, false});
    // The second round loads the same keys after everything was freed, so it also shows that a
    // released function can be read again.
    for (int round = 0; round < 2; ++round)
    {
        AI_tdst_Instance* instance = AI_LoadInstance(kInstance);
        ASSERT_NE(instance, nullptr);
        ASSERT_EQ(instance->pst_Model, nullptr);
        ASSERT_NE(instance->pst_VarDes, nullptr);
        AI_tdst_Function* track = instance->pst_VarDes->apst_InitTracks[0];
        AI_tdst_Function* procedure = instance->pst_VarDes->ppst_EventProcs[1];
        ASSERT_TRUE(track && procedure);
        // Taken before the instance is freed, as afterwards the two pointers may be dangling.
        const uint32_t trackHandle = AI_FunctionToValue(track), procedureHandle = AI_FunctionToValue(procedure);
        AI_FreeInstance(instance);
        EXPECT_EQ(AI_ValueToFunction(trackHandle), nullptr) << "round " << round;
        EXPECT_EQ(AI_ValueToFunction(procedureHandle), nullptr) << "round " << round;
    }
}

TEST_F(AiLoadFile, SavedArrayOfThreeMergesIntoModelArrayOfFive)
{
    AiWriter w;
    AiVars own;
    // Saved variables are matched with the model's by name, not by position: counter is first in
    // the model and last here. "gone" has no partner in the model and must be dropped without
    // disturbing the rest.
    own.variables = {{"list", 0x21, 0, 3 | (1u << 30), {3, 100, 101, 102}}, {"gone", 0x21, 0, 1, {9}},
                     {"counter", 0x21, 0, 1, {70}}};
    Open({{kInstance, w.Instance(kModel, kOwnVars)},
          {kModel, w.Model({{kVars, ".ova"}, {kTrack, ".ofc"}})},
          {kOwnVars, w.Vars(own)},
          {kVars, w.Vars(ModelVars())},
          {kProc, w.Function(AiFunction{})},
          {kTrack, w.Function(Track())}},
         {"", false, false});
    AI_tdst_Instance* instance = AI_LoadInstance(kInstance);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->pst_VarDes, nullptr) << "merged and freed";
    const uint8_t* live = instance->puc_Variables;
    EXPECT_EQ(At<int32_t>(live, 0), 70) << "same element word: the saved value";
    EXPECT_EQ(At<uint32_t>(live, 32), 5u) << "the model's dimension word stays";
    // The three saved elements replace the first three of the model's 10 to 14, and the last two
    // keep the model's values. Reading starts at 36, past the dimension word at 32.
    const int32_t expected[5] = {100, 101, 102, 13, 14};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(At<int32_t>(live, 36 + 4 * i), expected[i]) << "element " << i;
    AI_FreeInstance(instance);
}

TEST(AiCrc, ComputeIsTheUninvertedChecksum)
{
    // The usual CRC-32 of this string is 0xCBF43926, and the expected value is its bitwise
    // complement, so the final inversion is left out. With no bytes the result is the starting
    // value, all bits set.
    EXPECT_EQ(CRC_Compute(CRC_gpul_Table, "123456789", 9), 0x340BC6D9u);
    EXPECT_EQ(CRC_Compute(CRC_gpul_Table, "", 0), 0xFFFFFFFFu);
    const std::string field = AiWriter::NameField("counter");
    // The id covers the whole 30-byte name field and not just the seven letters, so the bytes
    // after the name count too. An id computed over the bare name would not match.
    ASSERT_EQ(field.size(), 30u);
    EXPECT_EQ(AiWriter::VariableId("counter"), CRC_Compute(CRC_gpul_Table, field.data(), 30));
}

// A reference to a key that is not loaded (absent from the container, or
// present but not read) becomes -1: scripts see -1, every accessor null.
TEST(AiResolve, AKeyNotLoadedIsMinusOneAndReadsAsNull)
{
    kootest::AIPrepare();
    contentkit::ContainerWriter kit;
    // This file is in the container but never read, which gives the case of a key that exists
    // without an address; the other key in the loop is absent altogether.
    kit.AddFile(kVars, AiWriter().Vars(ModelVars()));
    OpenContainer open(kit.Build());
    LOA_InitAddressTables();
    // The characters are type ids written as letters: '\'' is 0x27, the function key type of the
    // variables above, and '(' is 0x28, the object type.
    for (const char kind : {'\'', '(', '*', '+'})
        for (const uint32_t key : {kVars, 0x51FFFFFFu})
        {
            const uint32_t v = AI_ResolveKeyIfRef(kind, key);
            EXPECT_EQ(int32_t(v), -1) << kind << " " << std::hex << key;
            EXPECT_EQ(AI_ValueToObject(v), nullptr) << kind;
            EXPECT_EQ(AI_ValueToFunction(v), nullptr) << kind;
            EXPECT_EQ(AI_ValueToModel(v), nullptr) << kind;
            EXPECT_EQ(AI_Handle_Get(v, AI_tden_HandleKind::Network), nullptr) << kind;
        }
    // Values that must pass unchanged: 0, 1 and 2 for an object, 0 for a function, and a key-like
    // number under a type that is no reference, such as '!', which is 0x21, an int.
    const struct
    {
        char kind;
        uint32_t value, expected;
    } kept[] = {{'(', 0, 0}, {'(', 1, 1}, {'(', 2, 2}, {'\'', 0, 0}, {'/', 0x51FFFFFFu, 0x51FFFFFFu},
                {'!', 0x51FFFFFFu, 0x51FFFFFFu}};
    for (const auto& k : kept) EXPECT_EQ(AI_ResolveKeyIfRef(k.kind, k.value), k.expected) << k.kind << " " << k.value;
    LOA_ClearAddressTables();
}

// Bytes written by hand, not by the kit: a model whose one function entry
// is ".OFC" and a function of two nodes with an empty data block.
TEST_F(AiLoadFile, HandWrittenModelAndFunction)
{
    // Two entries of eight bytes, a little-endian key and a four-character extension. The first is
    // kTrack with ".OFC", the second key 0 with ".ofc"; both count as functions, and the second
    // loads as null.
    const uint8_t model[] = {0x04, 0x00, 0x00, 0x51, '.', 'O', 'F', 'C', 0x00, 0x00, 0x00, 0x00, '.', 'o', 'f', 'c'};
    // A node takes eight bytes: parameter, 16-bit word, flags and type. The 0x10 node bytes are
    // therefore two nodes, and the mark sits in the flags of the second one.
    const uint8_t function[] = {
        0x08, 0, 0, 0,                          // local frame size
        0x10, 0, 0, 0,                          // node bytes
        0x05, 0, 0, 0, 0x21, 0, 0x00, 0x01,     // constant 5, int
        0, 0, 0, 0, 0, 0, 0x04, 0x1f,           // end node, fixed-up mark from the file
        0, 0, 0, 0,                             // debug block
        0, 0, 0, 0,                             // data length 0
    };
    const AiWriter w;
    // The sizes are passed along because both arrays hold zero bytes, where a plain C string would
    // end.
    Open({{kInstance, w.Instance(kModel, 0)},
          {kModel, std::string(reinterpret_cast<const char*>(model), sizeof model)},
          {kTrack, std::string(reinterpret_cast<const char*>(function), sizeof function)}},
         {"", false, false});
    AI_tdst_Instance* instance = AI_LoadInstance(kInstance);
    ASSERT_NE(instance, nullptr);
    AI_tdst_Model* m = instance->pst_Model;
    ASSERT_EQ(m->ul_NbFunctions, 2u);
    AI_tdst_Function* f = m->ppst_Functions[0];
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(m->ppst_Functions[1], nullptr);
    EXPECT_EQ(f->ul_SizeLocalStack, 8u);
    EXPECT_EQ(f->pc_Data, nullptr) << "a data length of 0 writes no byte";
    EXPECT_EQ(f->pst_Nodes[0].c_Type, AI_IdToRow(AI_Cuc_CategConstant)) << "fixed up despite the file's mark";
    EXPECT_EQ(f->pst_Nodes[0].w_Param, AI_Cw_RowInt);
    EXPECT_EQ(instance->puc_Variables, nullptr) << "a model without variables makes no buffer";
    AI_FreeInstance(instance);
}

// One text for the parser with its expected outcome. The text pointers may come from c_str, so the
// strings behind them have to live as long as the case.
struct TableCase
{
    const char* text;
    const char* error;  // null: parses
    int entries;        // after the parse
};

TEST(AiTable, ParserCases)
{
    const std::string one = "Version #1\nID=5\nname\nMODEL=ab\nFile=cd\nNBParam=1\nReturnType=33\nParamType=34\n";
    const std::string corrupt = "The Translation table is corupt. Remove all engine AI reference from AI menu";
    const std::string goodThenBad = one + "ID=6\nname\nMODEL=ab\n";
    // Covers the edges of the format: the version line needs its line end, another version is
    // skipped without an error, and 19 parameters, a missing ParamType line or a missing field
    // spoil the table.
    const TableCase cases[] = {
        {"Version #1\n", nullptr, 0},
        {"Version #1\r\n  \t\r\n", nullptr, 0},
        {"Version #1", corrupt.c_str(), 0},
        {"Version #2\nanything", nullptr, 0},
        {one.c_str(), nullptr, 1},
        {"Version #1\nID=5\nname\nMODEL=ab\nFile=cd\nNBParam=19\nReturnType=33\n", corrupt.c_str(), 0},
        {"Version #1\nID=5\nname\nMODEL=ab\nFile=cd\nNBParam=2\nReturnType=33\nParamType=1\n", corrupt.c_str(), 0},
        {"Version #1\nID=5\nname\nMODEL=ab\n", corrupt.c_str(), 0},
        {"Version #1\nXX=5\n", corrupt.c_str(), 0},
        // A good entry before a damaged one: the table takes none of them.
        {goodThenBad.c_str(), corrupt.c_str(), 0},
    };
    for (const TableCase& c : cases)
    {
        const char* error = AI_ParseDynAIFunctionTT(c.text);
        // A null error is turned into "none" first, since a std::string may not be built from a
        // null pointer.
        EXPECT_EQ(error ? std::string(error) : std::string("none"), c.error ? std::string(c.error) : "none") << c.text;
        EXPECT_EQ(AI_i_DynAIFunctionTTLevel, c.entries) << c.text;
        // Emptied after each case, because the parser adds to the table and the next count would
        // include earlier entries.
        AI_FreeDynAIFunctionTT();
    }
}

TEST(AiTable, KnownIdUpdatesItsEntryAndCallsLinkToIt)
{
    kootest::AIPrepare();
    // IDs 5 and 9 get the indices 0 and 1. The second text names 9 again, so that entry is changed
    // in place: it keeps index 1, the level stays at 2, and the file key goes from 3 to 4.
    ASSERT_EQ(AI_ParseDynAIFunctionTT("Version #1\nID=5\nn\nMODEL=1\nFile=2\nNBParam=0\nReturnType=33\n\n"
                                      "ID=9\nn\nMODEL=1\nFile=3\nNBParam=0\nReturnType=33\n"),
              nullptr);
    ASSERT_EQ(AI_ParseDynAIFunctionTT("Version #1\nID=9\nn\nMODEL=1\nFile=4\nNBParam=1\nReturnType=34\nParamType=33"),
              nullptr);
    ASSERT_EQ(AI_i_DynAIFunctionTTLevel, 2);
    AI_tdst_DynAIFunction* nine = AI_FindDynAIFunction(9);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->l_Index, 1);
    EXPECT_EQ(nine->ul_FileKey, 4u);
    EXPECT_EQ(nine->l_ReturnType, 34);

    // A body named by ID and a call named by index both reach entry 1.
    AI_tdst_Function f{};
    AI_tdst_Node nodes[] = {{0, 9, 0, AI_Cuc_CategDynBodyStart}, {0, 0, 0, AI_Cuc_CategDynBodyEnd},
                            {0, 1, 0, AI_Cuc_CategCallDynFunction}, {0, 0, 0, AI_Cuc_CategEndArgs},
                            {0, 0, 0, AI_Cuc_CategEndList}};
    f.pst_Nodes = nodes;
    f.ul_NbNodes = 5;
    f.w_NbRefs = 1;  // its model's
    AI_ResolveNode(&f);
    // Resolving the function leaves one node waiting on each of the two stacks. The links are made
    // by AI_ResolveDynAINodes, which empties both, so the entry has no body before that call.
    EXPECT_EQ(AI_GetDynAINodeLevel(0), 1u);
    EXPECT_EQ(AI_GetDynAINodeLevel(1), 1u);
    AI_ResolveDynAINodes();
    EXPECT_EQ(nine->pst_Body, &nodes[0]);
    EXPECT_EQ(nine->pst_BodyOwner, &f);
    EXPECT_EQ(f.w_NbRefs, 2) << "the entry holds the function its body lies in";
    EXPECT_EQ(nodes[2].w_Param, 1);
    EXPECT_EQ(AI_GetDynAINodeLevel(0) + AI_GetDynAINodeLevel(1), 0u);
    // Freeing the table gives back the reference its entry held, so the count returns to the 1 set
    // above. The function and its nodes are locals of the test and must not be released to zero.
    AI_FreeDynAIFunctionTT();
    EXPECT_EQ(f.w_NbRefs, 1);
}

/// One damaged file each, read in a child: the fatal text it must end with.
struct BadCase
{
    const char* name;
    std::function<std::string(const AiWriter&)> file;
    // Called on the bytes directly, whatever kind of file they are, so no instance or model is
    // needed to reach the reader under test.
    LOA_tdpfn_Resolve reader;
    const char* text;
};

// Damages one thing per case, mostly in content that is otherwise valid, so the report can be
// traced to the one field that was changed.
TEST(AiLoadBad, DamagedFilesEndInTheFatalReport)
{
    const BadCase cases[] = {
        {"unsupported type", [](const AiWriter& w) {
             AiVars v;
             v.variables = {{"v", 0x7c, 0, 1, {1, 2, 3}}};
             return w.Vars(v);
         }, &AI_ul_CallbackLoadVars, "AI_ul_CallbackLoadVars: Unsupported type"},
        {"id count", [](const AiWriter& w) {
             // Nine ids are claimed where there are six variables.
             AiVars v = ModelVars();
             v.idCount = 9;
             return w.Vars(v);
         }, &AI_ul_CallbackLoadVars, "AI file corrupt"},
        {"entry bytes", [](const AiWriter& w) {
             AiVars v = ModelVars();
             v.entryBytes = 0x7FFFFFF0;
             return w.Vars(v);
         }, &AI_ul_CallbackLoadVars, "AI file corrupt"},
        {"offset outside", [](const AiWriter& w) {
             // The values take 56 bytes, so a variable at offset 60 begins past their end.
             AiVars v = ModelVars();
             v.variables[0].offset = 60;
             return w.Vars(v);
         }, &AI_ul_CallbackLoadVars, "AI file corrupt"},
        {"dimensions", [](const AiWriter& w) {
             // The element word says two elements while the dimension word says nine; trusting the
             // latter would let a script index past the array.
             AiVars v;
             v.variables = {{"a", 0x21, 0, 2 | (1u << 30), {9, 1, 2}}};
             return w.Vars(v);
         }, &AI_ul_CallbackLoadVars, "AI file corrupt"},
        {"truncated vars", [](const AiWriter& w) { return w.Vars(ModelVars()).substr(0, 100); },
         &AI_ul_CallbackLoadVars, "AI file corrupt"},
        {"node bytes", [](const AiWriter& w) {
             // The claimed node size is far more than the file holds.
             AiFunction f = Track();
             f.nodeBytes = 0x10000;
             return w.Function(f);
         }, &AI_ul_CallbackLoadFunction, "AI file corrupt"},
        {"no end node", [](const AiWriter& w) {
             AiFunction f = Track();
             f.nodeBytes = 8 * 4;  // the end node falls into the debug block
             return w.Function(f);
         }, &AI_ul_CallbackLoadFunction, "AI file corrupt"},
        {"data length", [](const AiWriter& w) {
             // The data block has 18 bytes, twelve of filler and "hello" with its zero, so a
             // length of 1000 runs past the file.
             AiFunction f = Track();
             f.dataLength = 1000;
             return w.Function(f);
         }, &AI_ul_CallbackLoadFunction, "AI file corrupt"},
        {"instance", [](const AiWriter&) { return std::string("abc"); }, &AI_ul_CallbackLoadInstance,
         "AI file corrupt"},
        {"model", [](const AiWriter&) { return std::string("abcdefghij"); }, &AI_ul_CallbackLoadModel,
         "AI file corrupt"},
        {"table", [](const AiWriter&) { return std::string("Version #1\nID=1\n"); }, &AI_ul_CallbackLoadTT,
         "The Translation table is corupt"},
    };
    for (const BadCase& c : cases)
    {
        const std::string out = FatalOutput([&c] {
            ERR_SetFatalHook(nullptr);
            AiWriter w;
            contentkit::ContainerWriter kit;
            // The damaged file is stored under kVars in every case. The key just has to match the
            // reference queued below; the reader given there decides how the bytes are taken.
            kit.AddFile(kVars, c.file(w));
            OpenContainer open(kit.Build());
            LOA_InitAddressTables();
            // This queues the reference, and the reader runs when LOA_Resolve works through the
            // queue.
            LOA_AddPendingRef(kVars, nullptr, c.reader, LOA_C_MustExist);
            LOA_Resolve();
        });
        EXPECT_NE(out.find(c.text), std::string::npos) << c.name << ": " << out;
    }
}

TEST(AiLoadBad, StringOffsetPastTheDataBlockIsAnInvalidNode)
{
    const std::string out = FatalOutput([] {
        kootest::AIPrepare();
        ERR_SetFatalHook(nullptr);
        AI_tdst_Function f{};
        uint8_t data[4] = {'a', 'b', 'c', 0};
        // The data block has the offsets 0 to 3, so 4 is the first one outside it, and the check
        // has to refuse an offset equal to the size.
        AI_tdst_Node nodes[] = {{4, AI_Cw_TypeString, 0, AI_Cuc_CategConstant}, {0, 0, 0, AI_Cuc_CategEndList}};
        f.pst_Nodes = nodes;
        f.ul_NbNodes = 2;
        f.pc_Data = data;
        f.ul_DataSize = 4;
        AI_ResolveNode(&f);
    });
    EXPECT_NE(out.find("Invalid AI Node. See an engineer"), std::string::npos) << out;
}

}  // namespace

// The loader's blocks come from an allocator of 32-bit sizes: a block of 4 GB
// and 16 bytes is refused as one the memory cannot hold; cut to its low bits
// it was 16 bytes, and zeroing the whole size wrote past them.
TEST(AiLoadBad, ABlockPast32BitSizesIsRefusedNotCut)
{
    EXPECT_THROW(ai_load::Zeroed((size_t(1) << 32) + 16), ixo::MemoryException);
    // A node has eight bytes, so this count also comes to 4 GB and 16 bytes. The size must be
    // worked out in 64 bits before it is compared with the limit.
    EXPECT_THROW(ai_load::New<AI_tdst_Node>((size_t(1) << 29) + 2), ixo::MemoryException);
    auto* small = static_cast<uint8_t*>(ai_load::Zeroed(16));
    ASSERT_NE(small, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(small[i], 0) << i;
    MEM_Free(small);
}
