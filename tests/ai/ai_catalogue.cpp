// The function part of the dispatch table against the id catalogue
// data/ai_ids.tsv (id, handler, file, and for stubs what they take and
// push): every id is built in its file or a stub.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "ai/AIeval.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// The columns stay text, so the test compares the table's strings with the file as written; takes
// and pushes are compared for stubs only.
struct CatalogueRow
{
    std::string handler, file, takes, pushes;
};

// Rows are keyed by id. A repeated id overwrites the earlier row, so it shows up only as a smaller
// map. A file that cannot be opened yields an empty map, not an error.
std::map<uint16_t, CatalogueRow> ReadCatalogue()
{
    std::ifstream in(KOO_AI_TEST_DATA "/ai_ids.tsv");
    std::map<uint16_t, CatalogueRow> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line))
    {
        std::istringstream s(line);
        std::string id;
        CatalogueRow r;
        std::getline(s, id, '\t');
        std::getline(s, r.handler, '\t');
        std::getline(s, r.file, '\t');
        std::getline(s, r.takes, '\t');
        std::getline(s, r.pushes, '\t');
        // The id column is hexadecimal. A line without a leading number makes stoul throw, which
        // fails the test.
        rows[uint16_t(std::stoul(id, nullptr, 16))] = r;
    }
    return rows;
}

class AICatalogue : public AITest
{
};

TEST_F(AICatalogue, EveryIdIsBuiltOrAStubAsTheCatalogueSays)
{
    const std::map<uint16_t, CatalogueRow> catalogue = ReadCatalogue();
    // Stops here when the file was not found, instead of reporting a failure for every table
    // entry.
    ASSERT_GT(catalogue.size(), 1000u);
    uint32_t count = 0;
    const AI_tdst_FunctionInfo* info = AI_GetFunctionInfo(&count);
    EXPECT_EQ(count, catalogue.size()) << "the table and the catalogue name the same ids";
    for (uint32_t r = 0; r < count; ++r)
    {
        const AI_tdst_FunctionInfo& f = info[r];
        auto it = catalogue.find(f.uw_Id);
        if (it == catalogue.end())
        {
            ADD_FAILURE() << "0x" << std::hex << f.uw_Id << " is not in the catalogue";
            continue;
        }
        const CatalogueRow& c = it->second;
        EXPECT_EQ(f.sz_File, c.file) << "0x" << std::hex << f.uw_Id;
        EXPECT_EQ(f.sz_Handler, c.handler) << "0x" << std::hex << f.uw_Id;
        // A negative count marks a function built in its file, which has no stub signature to
        // compare.
        if (f.c_Takes < 0) continue;
        EXPECT_EQ(std::to_string(f.c_Takes), c.takes) << "0x" << std::hex << f.uw_Id;
        EXPECT_EQ(f.sz_Pushes, c.pushes) << "0x" << std::hex << f.uw_Id;
    }
}

}  // namespace
