#pragma once
// The bridge of the hero's scripts to what is not built yet: procedures of
// the hero model that later work writes, and the engine's action, animation,
// dynamics, effect, modifier and factory-record functions the hero calls.
// Each logs "<name>: not built yet" once per process, records the call (name
// and arguments, objects as their references) for the tests, and answers 0
// or what a test scripted for that name.
//
// The factory-record stand-in keeps values per key in memory for the
// process, so that a snapshot written by one script reads back in another.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace hero::pending
{
struct Call
{
    std::string name;
    std::vector<double> args;
};

/// Logs the first call of the name, records the call; answers the scripted
/// value (0 without one).
double Record(const char* name, std::initializer_list<double> args);
/// Calls recorded since the last Clear, in order.
const std::vector<Call>& Calls();
/// Calls of one name.
size_t CountOf(const char* name);
/// Forgets the calls, the scripted answers and the stored factory records.
void Clear();
/// Record(name, ...) answers value from now on.
void Script(const char* name, double value);

// ---------------------------------------------------------------- factory records
/// 1 when a record of the key exists.
int32_t FactoryLoadKey(uint32_t key);
/// Creates the record of the key (values 0).
void FactoryInitKey(uint32_t key);
int32_t FactoryGetValue(uint32_t key, int32_t index);
void FactorySetValue(uint32_t key, int32_t index, int32_t value);
}  // namespace hero::pending
