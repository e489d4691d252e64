#pragma once
// Private-profile (INI) files: "[Section]" headers and "key=value" lines.
// Section and key names compare without regard to case; blanks around names
// and values are dropped; lines starting with ';' are comments; of duplicate
// keys in a section the first wins; a value in matching double quotes loses
// them. A missing file, section or key gives the default.

#include <cstdint>

/// Copies the value (or the default) into out, cut to size - 1 characters and
/// terminated; answers the number of characters copied.
uint32_t OS_GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                                    uint32_t size, const char* file);
/// The value read as a decimal integer (leading sign allowed); the default when
/// the key is missing or the value does not start with a number.
int32_t OS_GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* file);
/// Sets a key (adding the section or key when missing) and writes the file
/// through a temporary file renamed into place. False when it cannot be written.
bool OS_WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);
