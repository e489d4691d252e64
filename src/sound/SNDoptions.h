#pragma once
// The options file "ZARO.INI" in the sound soft directory, read and written
// through the private-profile INI functions.
//
// | section                 | key                   | default                    |
// | "Options"               | "SUPERVISATER_ON_OFF" | debug library not loaded   |
// | "Renderer options"      | "Output frequency"    | 44100 (not written back)   |
// | "Sound Manager Options" | "NB_AUDIBLE_VOICES"   | 20 (written back if absent)|
// | "Renderer DS3D Options" | "DS3D_CACHE_SIZE"     | 2097152 (written back)     |
//
// A value that is not a positive number gives the default.

#include <cstdint>

/// Builds the file's path from the soft directory (the directory, '\' and
/// "ZARO.INI", at most 255 characters) and reads the debug switch.
void LoadSoundOptions(const char* softDirectory);
void FreeSoundDebugLibrary();
/// The debug library's handle; null when not loaded (it never is here).
void* SND_fn_vGetHModuleDbg();
/// The path LoadSoundOptions built ("" before).
const char* SND_GetOptionsPath();

/// Reads the key with the default "None"; false when the text is exactly "None".
bool SND_fn_bGetOptions(const char* section, const char* key, char* buffer, uint32_t size);
/// Writes the key; reports when it cannot be written.
bool SND_fn_vSetOptions(const char* section, const char* key, const char* value);

uint32_t SND_GetOutputFrequency();
uint32_t SND_GetAudibleVoicesOption();
uint32_t SND_GetDS3DCacheSizeOption();
