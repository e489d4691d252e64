#pragma once
// Case-insensitive compares as the engine uses them (ASCII letters only).

#include <cstddef>

int CRT_stricmp(const char* a, const char* b);
int CRT_strnicmp(const char* a, const char* b, size_t n);
