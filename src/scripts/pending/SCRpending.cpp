// The recorder behind the scripts' stand-ins.

#include "scripts/pending/SCRpending.h"

#include <map>
#include <set>

#include "ai/AIhandles.h"
#include "sdk/ERRors/ERRlog.h"

namespace scr::pending
{
namespace
{
// Clear empties calls, answers and vectors but keeps logged and resets, so a name is logged once
// per process and registered resets run at each later Clear.
struct State
{
    std::vector<Call> calls;
    std::map<std::string, double> answers;
    std::map<std::string, MATH_tdst_Vector> vectors;
    std::set<std::string> logged;
    std::vector<void (*)()> resets;
};

// The local static is built on first use, so a caller running during another file's static
// initialisation still finds it ready.
State& S()
{
    static State s;
    return s;
}
}  // namespace

double Record(const char* name, std::initializer_list<double> args)
{
    if (S().logged.insert(name).second) ERR_LogPrintf("%s: not built yet\n", name);
    S().calls.push_back({name, args});
    auto it = S().answers.find(name);
    return it == S().answers.end() ? 0.0 : it->second;
}

// Record's numeric answer is dropped here; vectors have their own map, so Script has no effect on
// this result.
MATH_tdst_Vector RecordVector(const char* name, std::initializer_list<double> args)
{
    Record(name, args);
    auto it = S().vectors.find(name);
    return it == S().vectors.end() ? MATH_tdst_Vector{0, 0, 0} : it->second;
}

double Ref(OBJ_tdst_GameObject* object)
{
    return object ? double(AI_ObjectToValue(object)) : 0.0;
}

const std::vector<Call>& Calls()
{
    return S().calls;
}

size_t CountOf(const char* name)
{
    size_t n = 0;
    for (const Call& c : S().calls) n += c.name == name;
    return n;
}

// Points into the call list, so the next Record or Clear can leave it dangling.
const Call* LastOf(const char* name)
{
    for (auto it = S().calls.rbegin(); it != S().calls.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

void Clear()
{
    S().calls.clear();
    S().answers.clear();
    S().vectors.clear();
    // A reset must not call OnClear, because growing the list would invalidate this loop.
    for (auto reset : S().resets) reset();
}

void Script(const char* name, double value)
{
    S().answers[name] = value;
}

void ScriptVector(const char* name, const MATH_tdst_Vector& value)
{
    S().vectors[name] = value;
}

void OnClear(void (*reset)())
{
    S().resets.push_back(reset);
}
}  // namespace scr::pending
