// The hero's bridge to procedures and engine functions not built yet.

#include "scripts/hero/HeroPending.h"

#include <map>
#include <set>

#include "sdk/ERRors/ERRlog.h"

namespace hero::pending
{
namespace
{
// Records each call under its name with its arguments and answers from a table that Script fills.
// Record is the common path; the factory functions pass through it too, but LoadKey and GetValue
// answer from the factory map instead of the scripted value.
struct State
{
    std::vector<Call> calls;
    std::map<std::string, double> answers;
    std::set<std::string> logged;
    std::map<uint32_t, std::map<int32_t, int32_t>> factory;
};

State& S()
{
    static State s;
    return s;
}
}  // namespace

double Record(const char* name, std::initializer_list<double> args)
{
    // insert reports true for a new name only, so a name is logged once however often it is
    // called, even across Clear, which keeps the logged set.
    if (S().logged.insert(name).second) ERR_LogPrintf("%s: not built yet\n", name);
    S().calls.push_back({name, args});
    auto it = S().answers.find(name);
    return it == S().answers.end() ? 0.0 : it->second;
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

void Clear()
{
    S().calls.clear();
    S().answers.clear();
    S().factory.clear();
}

void Script(const char* name, double value)
{
    S().answers[name] = value;
}

int32_t FactoryLoadKey(uint32_t key)
{
    Record("AI_EvalFunc_FACTLoadKey_C", {double(key)});
    return S().factory.count(key) ? 1 : 0;
}

void FactoryInitKey(uint32_t key)
{
    Record("AI_EvalFunc_FACTInitKey_C", {double(key)});
    // Creates the key or empties it; a key without values still makes FactoryLoadKey answer 1.
    S().factory[key].clear();
}

int32_t FactoryGetValue(uint32_t key, int32_t index)
{
    Record("AI_EvalFunc_FACTGetValue_C", {double(index)});
    auto it = S().factory.find(key);
    if (it == S().factory.end()) return 0;
    auto v = it->second.find(index);
    return v == it->second.end() ? 0 : v->second;
}

void FactorySetValue(uint32_t key, int32_t index, int32_t value)
{
    Record("AI_EvalFunc_FACTSetValue_C", {double(index), double(value)});
    // Creates a missing key too, so FactoryInitKey need not come first.
    S().factory[key][index] = value;
}
}  // namespace hero::pending
