// The soldier's variable layout against the table of the model's variables
// kept in data/veshman_vars.tsv (field, type as the table words it): every
// field in block order with its type and size; and a model whose layout
// differs is refused when a soldier first runs, naming the variable.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/support/EnemyWorld.h"
#include "support/AIAssembler.h"

namespace
{
using enemy::VarRow;
using enemy::VarType;

std::vector<std::pair<std::string, std::string>> ReadTable()
{
    std::filesystem::path source(__FILE__);
    if (source.is_relative())
        source = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().parent_path() / source;
    const auto path = source.parent_path().parent_path() / "data" / "veshman_vars.tsv";
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        rows.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return rows;
}

/// The table's words for a row of the layout: "int", "vector array of 5",
/// "int array 2 x 11", ... Arrays the table gives no size for read as
/// "<type> array"; a two-dimensional one with none as "<type> array,
/// two-dimensional".
std::string Words(const VarRow& r, bool sized)
{
    static const char* const names[] = {"int", "float", "vector", "object", "message"};
    const std::string t = names[int(r.type)];
    if (r.dims == 0) return t;
    if (r.dims == 2)
        return sized ? t + " array " + std::to_string(r.outer) + " x " + std::to_string(r.count / r.outer)
                     : t + " array, two-dimensional";
    return sized ? t + " array of " + std::to_string(r.count) : t + " array";
}

TEST(VeshManLayout, EveryFieldOfTheModelsTableInBlockOrderWithItsTypeAndSize)
{
    // The sizes the table leaves open, as this program lays them out.
    const std::map<std::string, std::pair<uint32_t, uint32_t>> open = {{"af_TimePulseDurations", {6, 0}},
                                                                        {"af_TimePulseStarts", {6, 0}},
                                                                        {"f_AllyTimes", {20, 0}},
                                                                        {"a_ShapeParts", {24, 6}}};
    const auto table = ReadTable();
    ASSERT_EQ(table.size(), std::size(enemy::soldier::kVarTable));
    for (size_t i = 0; i < table.size(); ++i)
    {
        const VarRow& r = enemy::soldier::kVarTable[i];
        EXPECT_EQ(table[i].first, r.name) << "row " << i;
        auto o = open.find(r.name);
        EXPECT_EQ(table[i].second, Words(r, o == open.end())) << r.name;
        if (o != open.end())
        {
            EXPECT_EQ(std::make_pair(r.count, r.outer), o->second) << r.name;
        }
    }
    // Read by the other models at these bytes.
    EXPECT_EQ(enemy::soldier::b_OrderedAttackRunning.offset, 24u);
    EXPECT_EQ(enemy::soldier::b_Dead.offset, 300u);
}

TEST(VeshManLoad, AModelWithOneVariableMovedIsRefusedNamingIt)
{
    for (const char* name : {"b_Dead", "i_RegisteredActionCount", "a_ShapeParts"})
    {
        enemytest::EnemyWorld w;
        w.soldierModel.moved[name] = 4;
        w.AddSoldier(contentkit::SoldierModel(), {0, 0, 0});
        w.Load();
        try
        {
            w.Start();
            ADD_FAILURE() << "no fatal report for " << name;
        }
        catch (const kootest::AIFatal& e)
        {
            EXPECT_NE(e.message.find(std::string("VeshMan variables: ") + name + " has moved"), std::string::npos)
                << e.message;
        }
    }
}
}  // namespace
