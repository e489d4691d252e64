// The camera models' buffer layouts against the variable tables kept in
// data/layouts.tsv (model, byte, type, name): every variable on its offset
// with its type, nothing extra, nothing overlapping.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scripts/camera/CAMvars.h"

namespace
{
using cam::FieldRow;
using cam::FieldType;

// Compares two descriptions of the same buffers: the field rows compiled in beside the variable
// structs, and the text table read at run time. A Table joins a model's rows with its struct size,
// and Layouts finds it by model name. The first test walks the text rows and then compares counts,
// so a variable on one side alone fails; the second needs only the compiled rows and checks that
// sorted fields neither overlap nor run past the struct.
struct Table
{
    const FieldRow* rows;
    size_t count;
    size_t size;
};

// The keys must match the first column of the text table, since the test looks them up with at(),
// which throws for an unknown model.
const std::map<std::string, Table>& Layouts()
{
    static const std::map<std::string, Table> s{
        {"Camera", {cam::kCameraVarsFields, std::size(cam::kCameraVarsFields), sizeof(cam::CameraVars)}},
        {"CAM_Zone", {cam::kZoneVarsFields, std::size(cam::kZoneVarsFields), sizeof(cam::ZoneVars)}},
        {"CAM_Manager", {cam::kManagerVarsFields, std::size(cam::kManagerVarsFields), sizeof(cam::ManagerVars)}},
        {"CAM_Sequence", {cam::kSequenceVarsFields, std::size(cam::kSequenceVarsFields), sizeof(cam::SequenceVars)}},
        {"ScriptedPath", {cam::kPathVarsFields, std::size(cam::kPathVarsFields), sizeof(cam::PathVars)}},
    };
    return s;
}

/// A layout row written back in the table's type notation.
std::string TypeText(const FieldRow& r)
{
    // Indexed by the value of r.type, so the order must follow the FieldType enumerators.
    static const char* const names[] = {"i32", "f32", "vec3", "object ref", "key", "fn ref"};
    std::string t = names[int(r.type)];
    // A count of 0 means a single value and gets no brackets. An AI array of three vectors reads
    // "AI array vec3[3]".
    if (r.count) t += "[" + std::to_string(r.count) + "]";
    return r.aiArray ? "AI array " + t : t;
}

// An AI array has 4 bytes in front of its elements, and a single value with count 0 still takes
// one element. An AI array of three vectors takes 4 + 12 * 3 = 40 bytes.
uint32_t Bytes(const FieldRow& r)
{
    const uint32_t element = r.type == FieldType::Vec ? 12 : 4;
    return (r.aiArray ? 4 : 0) + element * std::max<uint32_t>(r.count, 1);
}

std::vector<std::vector<std::string>> ReadTsv()
{
    // __FILE__ is absolute or relative to the build folder, two levels above
    // the test executable's.
    std::filesystem::path source(__FILE__);
    // The first parent_path drops the executable's name, the next two climb the two folders.
    if (source.is_relative())
        source = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().parent_path() / source;
    const auto path = source.parent_path() / "data" / "layouts.tsv";
    std::ifstream in(path);
    // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value. If
    // the file does not open, no rows come back and the row count check fails too.
    EXPECT_TRUE(in) << path;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line))
    {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, '\t');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}
}  // namespace

TEST(CameraLayouts, EveryTableRowSitsOnItsOffsetWithItsType)
{
    std::map<std::string, std::set<std::string>> listed;
    size_t rows = 0;
    for (const auto& cells : ReadTsv())
    {
        ASSERT_EQ(cells.size(), 4u);
        ++rows;
        const Table& t = Layouts().at(cells[0]);
        const FieldRow* end = t.rows + t.count;
        const FieldRow* r = std::find_if(t.rows, end, [&](const FieldRow& f) { return cells[3] == f.name; });
        // Stops here when the name is not found, as r would then point past the last row.
        ASSERT_NE(r, end) << cells[0] << " lacks " << cells[3];
        EXPECT_EQ(std::to_string(r->offset), cells[1]) << cells[0] << "." << cells[3];
        EXPECT_EQ(TypeText(*r), cells[2]) << cells[0] << "." << cells[3];
        listed[cells[0]].insert(cells[3]);
    }
    EXPECT_EQ(rows, 388u) << "202 + 80 + 19 + 32 + 55 variables";
    // Every listed name was found among the model's rows, so equal counts leave no row unlisted.
    for (const auto& [model, t] : Layouts())
        EXPECT_EQ(listed[model].size(), t.count) << model << " has a variable the table does not list";
}

TEST(CameraLayouts, SizesAndNoOverlaps)
{
    const std::map<std::string, size_t> sizes{
        {"Camera", 2028}, {"CAM_Zone", 568}, {"CAM_Manager", 1276}, {"CAM_Sequence", 168}, {"ScriptedPath", 852}};
    for (const auto& [model, t] : Layouts())
    {
        EXPECT_EQ(t.size, sizes.at(model)) << model;
        std::vector<FieldRow> rows(t.rows, t.rows + t.count);
        // Works on a copy, as the rows themselves are const and need not stand in offset order.
        std::sort(rows.begin(), rows.end(), [](const FieldRow& a, const FieldRow& b) { return a.offset < b.offset; });
        uint32_t end = 0;
        for (const FieldRow& r : rows)
        {
            // Gaps are allowed: after a vector at 0 the next field may start at 12 or later, but
            // not at 8.
            EXPECT_GE(r.offset, end) << model << "." << r.name << " overlaps the variable before it";
            end = r.offset + Bytes(r);
        }
        EXPECT_LE(end, t.size) << model;
    }
}
