// The other names scripts call the encounter procedures by
// (data/aliases.tsv: name, body, the file that writes the name): each
// name written in its file calls the one body of its row, directly or
// through another name; the body is defined once in the scripts' sources,
// and no source defines the name again as a body of its own.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scripts/support/DataTable.h"

namespace encounter_aliases_test
{
namespace fs = std::filesystem;

fs::path ScriptsSource()
{
    fs::path here(__FILE__);
    if (here.is_relative()) here = fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path() / here;
    // tests/scripts/encounters -> the tree's root
    return here.parent_path().parent_path().parent_path().parent_path() / "src" / "scripts";
}

std::string Read(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool IdChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// The identifiers called in the text (an identifier before '(').
std::vector<std::string> Calls(const std::string& text)
{
    static const std::set<std::string> keywords = {"if", "for", "while", "switch", "return", "sizeof"};
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '(') continue;
        size_t e = i;
        while (e > 0 && text[e - 1] == ' ') --e;
        size_t b = e;
        while (b > 0 && IdChar(text[b - 1])) --b;
        if (b < e && !std::isdigit(static_cast<unsigned char>(text[b])) && !keywords.count(text.substr(b, e - b)))
            out.push_back(text.substr(b, e - b));
    }
    return out;
}

/// The definitions of the name in the text: a line that starts with a type
/// and names it before its parameters, whose closing parenthesis is followed
/// by a block. Answers each block's text.
std::vector<std::string> Definitions(const std::string& text, const std::string& name)
{
    std::vector<std::string> blocks;
    for (size_t at = text.find(name + "("); at != std::string::npos; at = text.find(name + "(", at + 1))
    {
        if (at > 0 && IdChar(text[at - 1])) continue;
        const size_t line = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        if (line == at || !std::isalpha(static_cast<unsigned char>(text[line]))) continue;
        if (text.substr(line, at - line).find_first_of(";=(") != std::string::npos) continue;
        int depth = 0;
        size_t i = at + name.size();
        for (; i < text.size(); ++i)
        {
            depth += text[i] == '(';
            if (text[i] == ')' && --depth == 0) break;
        }
        size_t j = text.find_first_not_of(" \n", i + 1);
        if (j == std::string::npos || text[j] != '{') continue;
        int braces = 0;
        size_t k = j;
        for (; k < text.size(); ++k)
        {
            braces += text[k] == '{';
            if (text[k] == '}' && --braces == 0) break;
        }
        blocks.push_back(text.substr(j, k - j + 1));
    }
    return blocks;
}

/// The other names a file writes: "inline constexpr auto& A = B;" and the
/// inline functions whose block calls one procedure of another name.
std::map<std::string, std::string> NamesWritten(const std::string& text)
{
    std::map<std::string, std::string> out;
    const std::string ref = "inline constexpr auto& ";
    for (size_t at = text.find(ref); at != std::string::npos; at = text.find(ref, at + 1))
    {
        std::istringstream s(text.substr(at + ref.size(), text.find(';', at) - at - ref.size()));
        std::string name, eq, body;
        s >> name >> eq >> body;
        out[name] = body;
    }
    for (size_t at = text.find("\ninline "); at != std::string::npos; at = text.find("\ninline ", at + 1))
    {
        const size_t open = text.find('(', at);
        const size_t end = text.find('\n', at + 1);
        if (open == std::string::npos || open > end || text.compare(at, ref.size() + 1, "\n" + ref) == 0) continue;
        size_t b = open;
        while (b > at && IdChar(text[b - 1])) --b;
        const std::string name = text.substr(b, open - b);
        for (const std::string& block : Definitions(text, name))
        {
            std::set<std::string> called;
            for (const std::string& c : Calls(block))
                if (c != name) called.insert(c);
            if (called.size() == 1) out[name] = *called.begin();
        }
    }
    return out;
}

TEST(EncounterAliases, EachOtherNameCallsTheOneBodyOfItsRowAndNoSourceDefinesItAgain)
{
    const fs::path src = ScriptsSource();
    const auto rows = kootest::ReadDataTable(__FILE__, "aliases.tsv");
    ASSERT_GT(rows.size(), 30u);
    std::map<std::string, std::string> sources;  // every .cpp of the scripts
    for (const auto& e : fs::recursive_directory_iterator(src))
        if (e.path().extension() == ".cpp") sources[e.path().string()] = Read(e.path());
    ASSERT_GT(sources.size(), 100u) << src;

    // What each file of the table writes: every other name of a header is
    // a row; a source file answers for the names of its rows.
    std::map<std::string, std::string> written, fileOf;
    std::map<std::string, std::set<std::string>> rowsOfFile;
    for (const auto& r : rows)
    {
        ASSERT_EQ(r.size(), 3u);
        rowsOfFile[r[2]].insert(r[0]);
        fileOf[r[0]] = r[2];
    }
    for (const auto& [file, names] : rowsOfFile)
    {
        const std::string text = Read(src / file);
        ASSERT_FALSE(text.empty()) << file;
        if (fs::path(file).extension() == ".h")
        {
            for (const auto& [name, body] : NamesWritten(text))
            {
                EXPECT_EQ(names.count(name), 1u) << name << " is written in " << file << " and has no row";
                written[name] = body;
            }
            continue;
        }
        for (const std::string& name : names)
        {
            const auto blocks = Definitions(text, name);
            ASSERT_EQ(blocks.size(), 1u) << name << " in " << file;
            std::set<std::string> called;
            for (const std::string& c : Calls(blocks[0]))
                if (c != name) called.insert(c);
            ASSERT_EQ(called.size(), 1u) << name << " calls more than one procedure";
            written[name] = *called.begin();
        }
    }

    for (const auto& r : rows)
    {
        const std::string& name = r[0];
        SCOPED_TRACE(name);
        ASSERT_TRUE(written.count(name)) << "not written in " << r[2];
        // Through other names to the body.
        std::string body = written[name];
        for (int hops = 0; written.count(body) && hops < 4; ++hops) body = written[body];
        EXPECT_EQ(body, r[1]);
        size_t bodies = 0, again = 0;
        for (const auto& [path, text] : sources)
        {
            bodies += Definitions(text, r[1]).size();
            if (path.find(r[2]) == std::string::npos) again += Definitions(text, name).size();
        }
        EXPECT_EQ(bodies, 1u) << r[1] << ": its body is defined once";
        EXPECT_EQ(again, 0u) << "defined again as a body of its own";
    }
}
}  // namespace encounter_aliases_test
