/*
 * Serves sound data to the engine from two packs through integer handles. A plain file handle is
 * the address of the pack's member reader itself; a stream handle is the address of a small record
 * that adds how its reads wait. The calls that take a name open the packs on first use, and the
 * calls that take a handle treat 0 and -1 as no file. A plain file is ready to read once opened,
 * while a stream is created first and told its range by a separate start call.
 */
#include "sound/SNDfile.h"

#include "base/core/Exception.h"
#include "sdk/PackFiles/BigFile.h"
#include "sound/SNDerror.h"

#include <new>

namespace
{
ixo::BigFile* s_Primary = nullptr;
ixo::BigFile* s_Secondary = nullptr;
bool s_Opened = false;
bool s_FollowPulls = false;

// Owns its reader from creation to SND_fn_vDestroyStreamAsyncSnd. Both flags are fixed at
// creation, so switching SND_SetStreamsFollowPulls later leaves existing streams as they are.
struct Stream
{
    ixo::BigFileStream* p_File;
    uint8_t uc_Polling;
    uint8_t uc_FollowsPulls;
    uint32_t ul_Buffer;
};

// A pack that cannot be read stays absent: its members are not found.
ixo::BigFile* OpenPack(const char* name)
{
    try
    {
        return new ixo::BigFile(name);
    }
    catch (const ixo::FileException&)
    {
        SND_fn_vDisplayErrorFormat(24, "Sound pack %s cannot be read", name);
        return nullptr;
    }
}

void OpenSoundPacks()
{
    if (s_Opened) return;
    // Set before the packs are tried, so a pack that cannot be read is reported once and not
    // retried on every call; SND_CloseSoundPacks clears it.
    s_Opened = true;
    s_Primary = OpenPack("sound/sound");
    s_Secondary = OpenPack("sound/soundlocal");
}

void Lower(char* name, bool slashes)
{
    // Works in the caller's buffer, which must therefore be writable. Null and empty names pass
    // through, and letters outside A to Z keep their value.
    for (; name && *name; ++name)
    {
        if (*name >= 'A' && *name <= 'Z') *name = char(*name - 'A' + 'a');
        if (slashes && *name == '\\') *name = '/';
    }
}

ixo::BigFileStream* File(SND_tdhSndFile file)
{
    return (file == 0 || file == SND_C_NoFile) ? nullptr : reinterpret_cast<ixo::BigFileStream*>(file);
}

Stream* GetStream(SND_tdhSndStream stream)
{
    return (stream == 0 || stream == SND_C_NoFile) ? nullptr : reinterpret_cast<Stream*>(stream);
}
}  // namespace

SND_tdhSndFile SND_fn_hOpenFileReadSnd(char* name)
{
    OpenSoundPacks();
    Lower(name, false);
    ixo::BigFileStream* file = s_Primary && name ? s_Primary->OpenMember(name, 9437184) : nullptr;
    if (!file) return SND_C_NoFile;
    // The range covers the whole member, so reads can follow at once without a start call.
    file->BeginStream(0, file->m_ulSize);
    return reinterpret_cast<SND_tdhSndFile>(file);
}

bool SND_fn_bTestFileExistSnd(char* name)
{
    OpenSoundPacks();
    Lower(name, true);
    return s_Primary && name && s_Primary->HasMember(name);
}

uint32_t SND_fn_ulReadFileSnd(SND_tdhSndFile handle, uint32_t count, void* buffer)
{
    ixo::BigFileStream* file = File(handle);
    return file && buffer ? file->Read(count, buffer) : 0;
}

int32_t SND_fn_ulSeekFileSnd(SND_tdhSndFile handle, int32_t offset, int32_t origin)
{
    ixo::BigFileStream* file = File(handle);
    if (!file || (origin != 0 && origin != 2)) return -1;
    // Origin 2 counts back from the end, so a negative offset there becomes 0, the end itself.
    if (offset < 0) offset = 0;
    return file->Seek(offset, origin);
}

void SND_fn_vCloseFileSnd(SND_tdhSndFile handle)
{
    ixo::BigFileStream* file = File(handle);
    if (!file) return;
    file->EndStream();
    delete file;
}

char SND_fn_cGetDirectorySeparator()
{
    return '/';
}

SND_tdhSndStream SND_fn_hCreateStreamAsyncSnd(char* name, int32_t bufferSize)
{
    OpenSoundPacks();
    Lower(name, true);
    if (!name) return SND_C_NoFile;
    const bool waiting = bufferSize == -2;
    // A size of 4,096 is kept; 0 and negative sizes fall back to 102,400.
    const uint32_t size = waiting ? 102400u : uint32_t(bufferSize > 0 ? bufferSize : 102400);
    ixo::BigFileStream* file = s_Primary ? s_Primary->OpenMember(name, size) : nullptr;
    if (!file && s_Secondary) file = s_Secondary->OpenMember(name, size);
    if (!file) return SND_C_NoFile;
    Stream* stream =
        new (std::nothrow) Stream{file, uint8_t(waiting || s_FollowPulls ? 0 : 1), uint8_t(s_FollowPulls ? 1 : 0), size};
    // The stream record would have owned the reader, so without it the reader is released here.
    if (!stream) delete file;
    return stream ? reinterpret_cast<SND_tdhSndStream>(stream) : SND_C_NoFile;
}

void SND_fn_vStartStreamAsyncSnd(SND_tdhSndStream handle, uint32_t offset, uint32_t count)
{
    if (Stream* s = GetStream(handle)) s->p_File->BeginStream(offset, count);
}

void SND_fn_vAbortLastStreamAsyncSnd(SND_tdhSndStream handle)
{
    if (Stream* s = GetStream(handle)) s->p_File->EndStream();
}

int32_t SND_fn_eSynchStreamAsyncSnd(SND_tdhSndStream handle, uint32_t count, void* buffer, uint32_t* received)
{
    uint32_t got = 0;
    Stream* s = GetStream(handle);
    int32_t status = 3;
    if (s)
    {
        // The reader: 0 more, 1 end with all, 2 end with fewer, 3 not yet, 4 fewer before the end.
        static const int32_t kStatus[5] = {0, 1, 3, 4, 2};
        const uint32_t answer = s->p_File->ReadAsync(count, buffer, &got, s->uc_Polling != 0);
        // The table swaps the reader's numbering for the engine's: answer 2 becomes 3 and 4
        // becomes 2. Answers outside it, like a missing stream, read as ended.
        status = answer < 5 ? kStatus[answer] : 3;
    }
    if (received) *received = got;
    return status;
}

bool SND_fn_bIsLastStreamAsyncDoneSnd(SND_tdhSndStream handle)
{
    Stream* s = GetStream(handle);
    if (!s) return false;
    // With a length of 500,000 and a buffer of 102,400, position 400,000 leaves 100,000 bytes and
    // counts as done; position 390,000 leaves 110,000 and does not.
    if (s->uc_FollowsPulls) return s->p_File->m_ulLength - s->p_File->m_ulPosition <= s->ul_Buffer;
    return s->p_File->IsComplete();
}

void SND_fn_vDestroyStreamAsyncSnd(SND_tdhSndStream handle)
{
    Stream* s = GetStream(handle);
    if (!s) return;
    s->p_File->EndStream();
    delete s->p_File;
    delete s;
}

uint32_t SND_GetStreamSizeSnd(SND_tdhSndStream handle)
{
    Stream* s = GetStream(handle);
    return s ? s->p_File->m_ulSize : 0;
}

void SND_SetStreamsFollowPulls(bool on)
{
    s_FollowPulls = on;
}

void SND_CloseSoundPacks()
{
    delete s_Primary;
    delete s_Secondary;
    s_Primary = s_Secondary = nullptr;
    // Lets the next OpenSoundPacks open both packs afresh.
    s_Opened = false;
}
