#pragma once
// The scripts' recorder of calls to what is not built yet: such a stand-in
// logs "<name>: not built yet" once per process, records the call (name and
// arguments, objects as their 32-bit references) for the tests, and answers
// 0 or what a test scripted for that name. The tests' kit objects record
// their calls through it as well.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace scr::pending
{
struct Call
{
    std::string name;
    std::vector<double> args;
};

/// Logs the first call of the name, records the call; answers the scripted
/// value (0 without one).
double Record(const char* name, std::initializer_list<double> args);
/// The same for a function answering a vector (the null vector without a
/// scripted one).
MATH_tdst_Vector RecordVector(const char* name, std::initializer_list<double> args);
/// An object argument as recorded: its reference (0 for none).
double Ref(OBJ_tdst_GameObject* object);
/// Calls recorded since the last Clear, in order.
const std::vector<Call>& Calls();
/// Calls of one name.
size_t CountOf(const char* name);
/// The last call of the name; null when none.
const Call* LastOf(const char* name);
/// Forgets the calls, the scripted answers and the engine stand-ins' stored
/// values.
void Clear();
/// Record(name, ...) answers value from now on.
void Script(const char* name, double value);
void ScriptVector(const char* name, const MATH_tdst_Vector& value);

/// Called by Clear: the stand-ins that keep values register a reset.
void OnClear(void (*reset)());
}  // namespace scr::pending
