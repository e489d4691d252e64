#pragma once
// The demo builder's output, built once per run of the test executable for
// each set of options and copied into the folder of each test that wants it
// (the builder writes the same files whatever the folder).

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kootest
{

/// Puts into folder what the builder program writes with these options (the
/// folder follows them on its command line). Answers the builder's result:
/// exit code 0 and no output when this run had built it already.
inline ChildResult PutDemoData(const std::string& builder, const std::vector<std::string>& options,
                               const std::string& folder)
{
    ChildResult built;
    built.exitCode = 0;
    std::string key = builder;
    for (const std::string& o : options) key += "\n" + o;
    const bool ok = CachedFolder(key, folder, [&](const std::string& dir) {
        std::vector<std::string> args = options;
        args.push_back(dir);
        built = RunProgram(builder, args);
        return built.exitCode == 0;
    });
    if (!ok && built.exitCode == 0)
    {
        built.exitCode = -1;
        built.output = "the demo data could not be copied into " + folder;
    }
    return built;
}

}  // namespace kootest
