// Saved games of the AI through the real save-game module and a temporary
// profile: the save buffer's words, the save-point numbers, the round trip
// of flagged variables, play time and factory records, and the damaged
// buffers and files that must restore nothing.

#include "sdk/BigTestSupport.h"

#include <cstring>
#include <memory>

#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/AIsavebuffer.h"
#include "ai/functions/AIFsave.h"
#include "contentkit/AiWriter.h"
#include "contentkit/SaveWriter.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "pc/GameSettingsMgr.h"
#include "pc/InputManagerPC.h"
#include "pc/PCShellHooks.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/AIAssembler.h"

using contentkit::AiVariable;
using contentkit::AiVars;
using contentkit::AiWriter;

namespace
{
// Drives the save functions against a profile in a temporary folder. Global models are built by
// the kit and loaded as the global instance; the write call gathers the flagged variables, the
// play time and the factory records into AI_gst_SaveBuffer, and the save call puts that buffer
// into a file. Loading runs the other way: the load call fills the buffer, then the read call
// checks it and hands its contents back to the game. The buffer, the instance and the factory
// records are global, so the fixture resets them around each test.
constexpr uint32_t kKey = 0x3D00ABCDu;
std::string g_Root;

// Offsets the kit packs the variables at.
constexpr uint32_t kGold = 0, kTemp = 4, kWhere = 8, kGrid = 20, kSpeed = 52;

/// gold (int, saved), temp (int), where (vector, saved), grid (2 x 3 ints,
/// saved), speed (float, saved): 52 saved bytes.
AiVars GameVars()
{
    // Flag 0x10 marks a variable as saved. The grid keeps its 6 elements in the low bits and its 2
    // dimensions in the top two bits of the count; its words begin with the sizes 2 and 3, so it
    // takes 8 words and speed starts at 20 + 32 = 52.
    AiVars v;
    v.variables = {
        {"gold", 0x21, 0x10, 1, {500}},
        {"temp", 0x21, 0, 1, {1}},
        {"where", 0x25, 0x10, 1, {0x3f800000u, 0x40000000u, 0x40400000u}},
        {"grid", 0x21, 0x10, 6 | (2u << 30), {2, 3, 1, 2, 3, 4, 5, 6}},
        {"speed", 0x22, 0x10, 1, {0x3f000000u}},
    };
    return v;
}

AiVars IntArray(uint32_t elements, uint16_t flags)
{
    // One dimension, so one size word comes before the elements. The resize keeps that word and
    // fills the rest with 9: 50 elements give 51 words, 204 bytes.
    AiVars v;
    AiVariable a{"list", 0x21, flags, elements | (1u << 30), {elements}};
    a.words.resize(elements + 1, 9);
    v.variables = {a};
    return v;
}

class AISave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kootest::AIPrepare();
        LOA_InitAddressTables();
        g_Root = m_Dir.Path();
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        // The hook is a plain function pointer, so its lambda can capture nothing and takes the
        // folder from the global string. The pointer it returns holds only as long as g_Root is
        // left unchanged.
        PC_gst_ShellHooks.pfn_GetCurrentDir = [] { return g_Root.c_str(); };
        PC_gpst_GameSettingsMgr = &m_Settings;
        ASSERT_TRUE(PC_gst_InputManager.Init());
        // The profile must exist and be the current one before a test saves, so a failed step here
        // ends the test at once.
        PCHD_LoadProfileList();
        ASSERT_EQ(PCHD_CreateNewProfile(u"Tester"), 0u);
        ASSERT_TRUE(PCHD_SetCurrentProfile(u"Tester"));
        PCHD_ClearSaveStatus();
        TIM_Init();
        AI_ClearSaveBuffer();
        AI_Factory_FreeAll(true);
    }
    void TearDown() override
    {
        // The factory records and the global instance go first, while the tables and the container
        // they were loaded through still exist; the container is closed last.
        AI_Factory_FreeAll(true);
        DropGlobal();
        PCHD_FreeSaveList();
        PCHD_FreeProfileList();
        PC_gst_InputManager.Release();
        // The pointer leads to a member of this fixture and must not outlive it.
        PC_gpst_GameSettingsMgr = nullptr;
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        LOA_ClearAddressTables();
        m_Open.reset();
    }

    /// A container of kit-built global models (instance, model and
    /// variables files each).
    void Models(const std::vector<AiVars>& models)
    {
        AiWriter w;
        contentkit::ContainerWriter kit;
        // Each model takes three keys in a row: the instance names the next key as its model, and
        // the model names the one after that as its variables.
        for (uint32_t i = 0; i < models.size(); ++i)
        {
            kit.AddFile(InstanceKey(i), w.Instance(InstanceKey(i) + 1, 0));
            kit.AddFile(InstanceKey(i) + 1, w.Model({{InstanceKey(i) + 2, ".ova"}}));
            kit.AddFile(InstanceKey(i) + 2, w.Vars(models[i]));
        }
        m_Open = std::make_unique<bigtest::OpenContainer>(kit.Build());
        ENG_gb_DynamicLoading = 0;
    }
    // The step of 16 leaves room for the three keys of a model: model 0 starts at 0x52000001,
    // model 1 at 0x52000011.
    static uint32_t InstanceKey(uint32_t model) { return 0x52000001u + 16 * model; }
    /// Loads the global instance of model i the way a world list does;
    /// answers it (null when refused).
    static AI_tdst_Instance* LoadGlobal(uint32_t model)
    {
        // The former instance is dropped first, so that a refused load answers null and not the
        // instance of an earlier call.
        DropGlobal();
        WOR_LoadGlobalAI(InstanceKey(model));
        return AI_GlobalInstance();
    }
    AI_tdst_Instance* LoadGlobal(const AiVars& vars)
    {
        Models({vars});
        return LoadGlobal(0u);
    }
    static void DropGlobal()
    {
        // The instance is fetched and freed before the world record's pointer to the global AI is
        // cleared.
        if (AI_tdst_Instance* g = AI_GlobalInstance()) AI_FreeInstance(g);
        WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
        if (WOR_gpst_SuperWorld) WOR_CloseSuperWorld();
        WOR_gst_AllWorlds.uc_PendingChange = 255;
    }
    // Gives direct access to the live variable at a byte offset. A global instance must be loaded,
    // since its pointer is used untested.
    static int32_t& Int(uint32_t offset)
    {
        return *reinterpret_cast<int32_t*>(AI_GlobalInstance()->puc_Variables + offset);
    }
    // Reads the buffer at a byte offset. The tests rely on this layout: save point code at 0, play
    // time at 4, the save call's last argument at 8, version at 12, 200 bytes of variables from
    // 16, the size of the factory records at 216.
    static uint32_t Word(uint32_t offset)
    {
        uint32_t w;
        std::memcpy(&w, reinterpret_cast<const uint8_t*>(&AI_gst_SaveBuffer) + offset, 4);
        return w;
    }
    /// The save point number of the save at index (list order).
    static uint32_t SavedPoint(uint32_t index)
    {
        // The list is read again on each call, so that a save written just before is in it.
        PCHD_LoadSaveList();
        uint32_t value = 0, time = 0;
        PCHD_tdst_SaveTime when;
        EXPECT_TRUE(PCHD_GetSaveInfo(index, &value, &time, &when));
        return value;
    }
    static std::string BufferBytes()
    {
        return std::string(reinterpret_cast<const char*>(&AI_gst_SaveBuffer), sizeof AI_gst_SaveBuffer);
    }
    static void SetBuffer(const std::string& bytes)
    {
        // The copy takes as many bytes as the string has, so the size must match exactly. A failed
        // assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(bytes.size(), sizeof AI_gst_SaveBuffer);
        std::memcpy(&AI_gst_SaveBuffer, bytes.data(), bytes.size());
    }

    kootest::TempDir m_Dir;
    GameSettingsMgr m_Settings;
    std::unique_ptr<bigtest::OpenContainer> m_Open;
};

TEST_F(AISave, RoundTripRestoresFlaggedVariablesPlayTimeAndFactoryRecords)
{
    ASSERT_NE(LoadGlobal(GameVars()), nullptr);
    Int(kGold) = 900;
    Int(kTemp) = 77;
    // The last of the six grid elements: 20 for the grid, 8 for its two size words, then five
    // elements of 4 bytes, which gives offset 48.
    Int(kGrid + 8 + 4 * 5) = -6;
    TIM_SetPlayTimeSeconds(1234);
    AI_tdst_FactoryData* d = nullptr;
    AI_Factory_InitKey(kKey, &d);
    AI_Factory_SetInteger(d, 5);
    AI_Factory_BackupAll();

    AI_EvalFunc_SAVWriteBuffer_C();
    AI_EvalFunc_SAVSaveGame_C(-1, 112, 9);
    EXPECT_EQ(PCHD_GetSaveStatus(0), 1u);
    EXPECT_EQ(Word(0), 112u);
    EXPECT_EQ(Word(4), 1234u);
    EXPECT_EQ(Word(8), 9u);
    EXPECT_EQ(Word(12), 0x000500C8u);
    // The saved variables are packed without temp. Gold stays at 0, but the grid moves from its
    // live offset 20 to 16 in the variable area.
    EXPECT_EQ(Word(16 + kGold), 900u);
    EXPECT_EQ(Word(16 + 16), 2u) << "the grid's first dimension word follows gold and where";
    // One factory record takes 36 bytes.
    EXPECT_EQ(Word(216), 36u);
    EXPECT_EQ(SavedPoint(0), 4u);

    // The game moves on, then the save is loaded.
    Int(kGold) = 1;
    // 88 differs from both the model's 1 and the 77 held at the save, so the later check can tell
    // a variable left alone from one reset or restored.
    Int(kTemp) = 88;
    Int(kGrid + 8 + 4 * 5) = 0;
    TIM_SetPlayTimeSeconds(5);
    // Records and buffer are emptied, so what comes back can come only from the file.
    AI_Factory_FreeAll(true);
    AI_ClearSaveBuffer();
    AI_EvalFunc_SAVLoadGame_C(0);
    EXPECT_EQ(PCHD_GetSaveStatus(3), 1u);
    ASSERT_TRUE(AI_EvalFunc_SAVReadBuffer_C());
    EXPECT_EQ(Int(kGold), 900);
    EXPECT_EQ(Int(kTemp), 88) << "not flagged: not saved";
    EXPECT_EQ(Int(kGrid + 8 + 4 * 5), -6);
    EXPECT_EQ(TIM_GetPlayTimeSeconds(), 1234u);
    EXPECT_EQ(AI_gi_NbFactoryRecords, 1);
    ASSERT_EQ(AI_Factory_LoadKey(kKey, &d), 1);
    EXPECT_EQ(AI_Factory_GetInteger(d), 5);
}

TEST_F(AISave, SavePointCodesGiveTheFileItsNumber)
{
    const struct
    {
        // A code missing from the table, such as 0x1111 or 999, gives the file point 0, the same
        // as code 0. The bits of 0x5000 above 821 are ignored.
        int32_t code;
        uint32_t point;
    } cases[] = {{0x1111, 0}, {112, 4}, {11, 1}, {0, 0}, {0x5000 | 821, 42}, {999, 0}};
    uint32_t index = 0;
    for (const auto& c : cases)
    {
        // Slot -1 adds a new save each time, so the list index advances with the cases.
        AI_EvalFunc_SAVSaveGame_C(-1, c.code, 0);
        ASSERT_EQ(PCHD_GetSaveStatus(0), 1u) << c.code;
        EXPECT_EQ(SavedPoint(index++), c.point) << c.code;
    }
    EXPECT_EQ(AI_GetSavePointRow(0x1111), -1);
    // This is the table row, not the point number: code 223 is in row 12, which the front end
    // numbers 13.
    EXPECT_EQ(AI_GetSavePointRow(223), 12);
}

TEST_F(AISave, AModelWithoutFlaggedVariablesLeavesTheVariableAreaAsItWas)
{
    ASSERT_NE(LoadGlobal(IntArray(3, 0)), nullptr);
    // The pattern makes a single byte written to the variable area visible.
    std::memset(AI_gst_SaveBuffer.auc_Variables, 0x5A, sizeof AI_gst_SaveBuffer.auc_Variables);
    AI_tdst_FactoryData* d = nullptr;
    AI_Factory_InitKey(kKey, &d);
    AI_EvalFunc_SAVWriteBuffer_C();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(AI_gst_SaveBuffer.auc_Variables), 200), std::string(200, '\x5A'));
    EXPECT_EQ(Word(216), 36u);
    // The read refuses a buffer with another version word, and no save call is made in this test,
    // so the word is set by hand.
    AI_gst_SaveBuffer.ul_Version = 0x000500C8u;
    ASSERT_TRUE(AI_EvalFunc_SAVReadBuffer_C());
    EXPECT_EQ(AI_gi_NbFactoryRecords, 1);
}

TEST_F(AISave, GlobalModelsWhoseSavedVariablesPassTwoHundredBytesAreRefused)
{
    // The size word of an array is saved with its elements, so 49 elements are the most that fit:
    // 4 + 49 x 4 = 200.
    Models({IntArray(50, 0x10), IntArray(49, 0x10), IntArray(50, 0)});
    EXPECT_EQ(LoadGlobal(0u), nullptr) << "4 + 50 x 4 = 204 bytes";
    EXPECT_NE(LoadGlobal(1u), nullptr) << "200 bytes fit";
    EXPECT_NE(LoadGlobal(2u), nullptr) << "not saved, any size";
}

TEST_F(AISave, DamagedBuffersRestoreNothingAndSayWhy)
{
    ASSERT_NE(LoadGlobal(GameVars()), nullptr);
    // A good buffer made by the kit: gold 700, where, grid 2 x 3, speed.
    contentkit::AiSave good;
    good.playTime = 600;
    // Thirteen words, 52 bytes in all: gold, the three of where, the grid's two sizes and six
    // elements, then speed.
    for (uint32_t w : {700u, 0u, 0u, 0u, 2u, 3u, 1u, 1u, 1u, 1u, 1u, 1u, 0u}) contentkit::AppendSaveWord(good.variables, w);
    good.records.push_back({kKey, {1, 2, 3, 4, 5, 6, 7}, 0x22});
    // A records value of -1 stands for a refused buffer, after which the one record made before
    // the read must still be there. Bytes 16 and 20 are the low bytes of the grid's sizes; 3 x 2
    // has the same six elements and is refused all the same. A wrong records size does not refuse
    // the buffer: 37 is no multiple of 36 and 36,036 would be 1,001 records, so variables and time
    // are restored but no record is left.
    const struct
    {
        const char* name;
        void (*damage)(contentkit::AiSave&);
        bool taken;
        int32_t records;
    } cases[] = {
        {"good", [](contentkit::AiSave&) {}, true, 1},
        {"word 12 not the version", [](contentkit::AiSave& s) { s.version = 0x000500C9u; }, false, -1},
        {"grid dimensions 3 x 2", [](contentkit::AiSave& s) { s.variables[16] = 3; s.variables[20] = 2; }, false, -1},
        {"size word 37", [](contentkit::AiSave& s) { s.factorySize = 37; }, true, 0},
        {"size word 36,036", [](contentkit::AiSave& s) { s.factorySize = 36036; }, true, 0},
    };
    for (const auto& c : cases)
    {
        Int(kGold) = 11;
        TIM_SetPlayTimeSeconds(3);
        AI_Factory_FreeAll(true);
        AI_tdst_FactoryData* d = nullptr;
        // This key differs from the one in the buffer. In the good case the count stays 1, because
        // the restored record replaces this one instead of joining it.
        AI_Factory_InitKey(0x3D000001u, &d);
        // Status 3 starts as a success, so the 2 expected after a refusal must come from the read
        // itself.
        PCHD_SetSaveStatus(3, true);
        contentkit::AiSave s = good;
        c.damage(s);
        SetBuffer(contentkit::WriteAiSave(s));
        EXPECT_EQ(AI_EvalFunc_SAVReadBuffer_C(), c.taken) << c.name;
        EXPECT_EQ(Int(kGold), c.taken ? 700 : 11) << c.name;
        EXPECT_EQ(TIM_GetPlayTimeSeconds(), c.taken ? 600u : 3u) << c.name;
        EXPECT_EQ(AI_gi_NbFactoryRecords, c.records < 0 ? 1 : c.records) << c.name;
        EXPECT_EQ(PCHD_GetSaveStatus(3), c.taken ? 1u : 2u) << c.name;
    }
}

TEST_F(AISave, AFailedLoadKeepsTheGamesOwnBuffer)
{
    AI_tdst_FactoryData* d = nullptr;
    AI_Factory_InitKey(kKey, &d);
    AI_EvalFunc_SAVWriteBuffer_C();
    AI_EvalFunc_SAVSaveGame_C(-1, 11, 0);
    ASSERT_EQ(PCHD_GetSaveStatus(0), 1u);
    // The file's data is damaged on disk: its checksum no longer matches.
    const std::string path = m_Dir / "Profiles/Tester/Save0.SAV";
    std::string file = kootest::ReadFile(path);
    ASSERT_EQ(file.size(), size_t(PCHD_SAVE_HEADER_SIZE + PCHD_SAVE_DATA_SIZE));
    // One bit changes in the data while the header and the file length stay as they were, so only
    // the checksum can give the damage away.
    file[PCHD_SAVE_HEADER_SIZE + 220] ^= 0x40;
    kootest::WriteFile(path, file);
    // The buffer must now differ from the saved one, or a load that overwrote it could pass
    // unnoticed.
    AI_gst_SaveBuffer.ul_SavePoint = 0xCAFE;  // the game's state, since the save
    const std::string before = BufferBytes();
    AI_EvalFunc_SAVLoadGame_C(0);
    EXPECT_EQ(PCHD_GetSaveStatus(3), 2u);
    EXPECT_EQ(BufferBytes(), before);
    AI_EvalFunc_SAVLoadGame_C(7);
    EXPECT_EQ(PCHD_GetSaveStatus(3), 2u) << "no such save";
}

TEST_F(AISave, SlotQueriesAnswerTheirConstants)
{
    for (int32_t slot : {-1, 0, 3})
    {
        EXPECT_EQ(AI_EvalFunc_SAVGetSlotInfo_C(slot, 6), 1) << slot;
        EXPECT_EQ(AI_EvalFunc_SAVGetSlotInfo_C(slot, 7), 0) << slot;
        EXPECT_EQ(AI_EvalFunc_SAVGetSlotInfo_C(slot, 8), 1) << slot;
    }
    // Through the interpreter: slot text (empty), slot ready, status of entry 0.
    PCHD_SetSaveStatus(0, false);
    kootest::AINodeAssembler a;
    // The first function takes two values and the others one each; each leaves one answer, hence
    // the depth of 3.
    a.Const(1).Const(2).Func(0x1969).Const(0).Func(0x196c).Const(0).Func(0x196d);
    AI_tdst_Node* cursor = nullptr;
    ASSERT_EQ(kootest::AIRunNodes(a.Finish(), &cursor).end, kootest::AIRunEnd::End);
    ASSERT_EQ(AI_gi_StackDepth, 3);
    // Entries are counted from the bottom of the stack, so 0 is the first answer pushed.
    auto word = [](int i) { return *static_cast<const uint32_t*>(AI_gast_StackDesc[i].p_Value); };
    EXPECT_STREQ(AI_ValueToString(word(0)), "");
    EXPECT_EQ(word(1), 1u);
    // 2 is the failure set for entry 0 before the run.
    EXPECT_EQ(word(2), 2u);
    AI_DropValues(3);
}

}  // namespace
