#pragma once
// The engine's 15-bit random generator. Its sequence is part of the game's
// behaviour (particles, ripples, effects), so every engine draw goes through
// these two functions, never through the host C library's rand().

#define CRT_RAND_MAX 32767

/// Seeds the generator (the engine seeds it once with 1 at pre-initialisation).
void CRT_srand(unsigned int seed);

/// state = state * 214013 + 2531011; answers bits 16 to 30 of the new state.
int CRT_rand();
