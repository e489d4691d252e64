#pragma once
// Sound data files: members of the two sound packs, the primary
// "sound/sound" and the language pack "sound/soundlocal", opened together
// on first use. Names match without regard to case: every open and test
// lower-cases the name in place; the existence test and the stream open
// also turn '\' into '/' in place (a plain open does not). Files open in the
// primary pack only; streams try the primary pack, then the language pack.

#include <cstdint>

typedef intptr_t SND_tdhSndFile;
typedef intptr_t SND_tdhSndStream;
#define SND_C_NoFile (intptr_t(-1))

/// The handle, or -1 when the primary pack has no such member.
SND_tdhSndFile SND_fn_hOpenFileReadSnd(char* name);
bool SND_fn_bTestFileExistSnd(char* name);
/// Bytes read; fewer only at the end of the member. 0 for no file.
uint32_t SND_fn_ulReadFileSnd(SND_tdhSndFile file, uint32_t count, void* buffer);
/// origin 0 from the start, 2 back from the end; -1 for another origin.
int32_t SND_fn_ulSeekFileSnd(SND_tdhSndFile file, int32_t offset, int32_t origin);
void SND_fn_vCloseFileSnd(SND_tdhSndFile file);
char SND_fn_cGetDirectorySeparator();

/// bufferSize -2: 102,400 bytes and waiting reads; other values: that size
/// and polling reads. -1 when neither pack holds the member.
SND_tdhSndStream SND_fn_hCreateStreamAsyncSnd(char* name, int32_t bufferSize);
void SND_fn_vStartStreamAsyncSnd(SND_tdhSndStream stream, uint32_t offset, uint32_t count);
void SND_fn_vAbortLastStreamAsyncSnd(SND_tdhSndStream stream);
/// 0 all taken, more to come; 1 all taken and complete; 2 fewer, more to
/// come; 3 ended with fewer; 4 nothing yet (polling streams).
int32_t SND_fn_eSynchStreamAsyncSnd(SND_tdhSndStream stream, uint32_t count, void* buffer, uint32_t* received);
bool SND_fn_bIsLastStreamAsyncDoneSnd(SND_tdhSndStream stream);
void SND_fn_vDestroyStreamAsyncSnd(SND_tdhSndStream stream);
/// Size in bytes of the member a stream reads; 0 for no stream.
uint32_t SND_GetStreamSizeSnd(SND_tdhSndStream stream);

/// Closes both packs (engine shutdown); the next use opens them again.
void SND_CloseSoundPacks();

/// While on (the recording), streams created from then on wait for their
/// data instead of answering that none has come, and a stream's fetch counts
/// as complete once the bytes it has left fit in its buffer: what a stream
/// delivers then follows the pulls alone, not the disk's pace.
void SND_SetStreamsFollowPulls(bool on);
