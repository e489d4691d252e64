#pragma once
// The interactive models' trace: while on (KOO_IO_TRACE=1, read by the game
// executable), each interactive model logs the changes of its state words
// and the messages it sends, one line each:
//   io <object> <model> <word> <before> -> <after>
//   io <object> <model> sends <id>/<value 3> to <receiver> value4 <value 4>
// A translating door also logs its height as the word z.
// Objects are written as the scripts' references (0 for none).

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

namespace objects
{
/// Off at start.
void IO_SetTrace(bool on);
bool IO_TraceOn();
/// A state word's change (nothing when the value is the same).
void IO_TraceWord(OBJ_tdst_GameObject* object, const char* model, const char* word, double before, double after);
/// A message the object's model sends to the receiver.
void IO_TraceSend(OBJ_tdst_GameObject* object, const char* model, const AI_tdst_Message& message,
                  OBJ_tdst_GameObject* receiver);
}  // namespace objects
