#pragma once
// The sound language follows the game's text language: the sound engine's
// language directory is set from it, and a world bank set that is loaded is
// unloaded around the change and loaded again with the "chglang" set.

#include <cstdint>

/// Set by the sound start-up once the game names events by editor id.
extern int SND_gi_InterfaceReady;

/// The sound language directory of a text language index: 1 and 6
/// "french", 2 and 7 "spanish", 3 "italian", 4 "german", others "english".
const char* SND_LanguageName(int32_t textLanguage);
/// Nothing while the sound is off.
void SND_SetLanguage(int32_t textLanguage);
