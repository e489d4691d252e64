#pragma once
// The rows of a tab-separated table kept beside a test, in the folder
// "data" of the test's source folder (or of the given levels above it);
// lines that are empty or start with '#' are passed over.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kootest
{
/// sourceFile: the test's __FILE__; up: folders above the test's own that hold "data".
inline std::vector<std::vector<std::string>> ReadDataTable(const char* sourceFile, const char* name, int up = 0)
{
    std::filesystem::path source(sourceFile);
    if (source.is_relative())
        source = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().parent_path() / source;
    std::filesystem::path folder = source.parent_path();
    for (int i = 0; i < up; ++i) folder = folder.parent_path();
    std::ifstream in(folder / "data" / name);
    EXPECT_TRUE(in) << name;
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream s(line);
        for (std::string cell; std::getline(s, cell, '\t');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}
}  // namespace kootest
