// The bank loader and the bank unloader: one bank file read in steps through
// an asynchronous stream, its sound data moved through two staging buffers,
// its resources created and its events bound; and the same undone in steps.

#include "sound/SNDbankprivate.h"

#include "sound/SNDdirectory.h"
#include "sound/SNDerror.h"
#include "sound/SNDevent.h"
#include "sound/SNDfile.h"
#include "sound/SNDframe.h"
#include "sound/SNDinstance.h"
#include "sound/SNDmemory.h"
#include "sound/SNDproject.h"
#include "sound/SNDresource.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// Reads one bank file through an asynchronous stream as a state machine, and takes a loaded bank
// apart with a second, smaller one. SND_BankLoaderStart sets up a job, SND_BankLoaderStep runs
// stages until one has to wait, and SND_BankLoaderStatus hands out the result once and makes the
// loader idle. The stages read the header and tables, move the sound data through two staging
// buffers, create the resources and bind the events. An error or an abort diverts the job into
// cleanup stages that free what the bank had received. The job state sits in s_Loader and
// s_Unloader, so one load and one unload can exist at a time.
enum Stage : int32_t
{
    // The gaps are wait states: a stage that starts a read moves to its own number plus one, and a
    // finished read adds one more. The header read starts in 2, waits in 3 and continues with
    // kVersion, 4, so renumbering breaks the chain.
    kCheck = 0, kOpen = 1, kHeader = 2, kVersion = 4, kEvents = 5, kResources = 7, kExtra = 9, kDescriptors = 11,
    kSubBlock = 13, kStaging = 14, kCreate = 16, kBind = 17, kTemporary = 18, kCleanup = 19, kFailed = 20, kDone = 21,
};

// The single read in progress. ul_Done grows over several polls until it equals ul_Requested.
struct Read
{
    uint8_t* p_Dest = nullptr;
    uint32_t ul_Requested = 0;
    uint32_t ul_Done = 0;
    bool b_Pending = false;
};

struct Loader
{
    bool b_Idle = true;
    int32_t l_Stage = kCheck;
    int32_t l_Cleanup = 0;
    // Becomes null when a load completes, while a finished but uncollected job is still not idle;
    // RequestBankUnload relies on that difference.
    SND_tdst_Bank* p_Bank = nullptr;
    uint8_t* p_FileRes = nullptr;
    uint8_t ac_Header[SND_C_BankHeaderBytes] = {};
    uint8_t* p_Descriptors = nullptr;
    SND_tdhSndStream h_Stream = SND_C_NoFile;
    uint64_t ul_FileSize = 0;
    uint64_t ul_Position = 0;
    Read st_Read;
    uint8_t* ap_Staging[2] = {nullptr, nullptr};
    uint32_t aul_StagingCount[2] = {0, 0};
    // Index of the staging buffer to fill or to copy next, 0 or 1; -2 means that nothing is left
    // to do on that side.
    int32_t l_Fill = -2;
    int32_t l_Transfer = -2;
    bool b_TransferPending = false;
    uint32_t ul_SubBytes = 0;
    uint32_t ul_SubRead = 0;
    uint32_t ul_SubCopied = 0;
    // Advanced when a sub-block is started, so the one being filled is ul_NextSub - 1.
    uint32_t ul_NextSub = 0;
    uint32_t ul_NextRes = 0;
    // -1 while no resource creation is running.
    SND_tdhResCreation h_Creation = -1;
    uint32_t ul_CleanupIndex = 0;
};

struct Unloader
{
    bool b_Idle = true;
    int32_t l_Stage = 0;
    SND_tdst_Bank* p_Bank = nullptr;
    uint32_t ul_Index = 0;
};

Loader* s_Loader = nullptr;
SND_tdpfn_BankLoaderTrace s_Trace = nullptr;
uint32_t s_Opens = 0;
Unloader* s_Unloader = nullptr;

// Diverts the job by overwriting the stage, so callers must return at once: a later assignment to
// l_Stage would undo the diversion.
void Fail(const char* text, int32_t level)
{
    SND_fn_vDisplayError(level, text);
    s_Loader->l_Stage = kCleanup;
    s_Loader->l_Cleanup = 1;
}

// Replaces the previous read record, so the earlier read must be complete. A count of 0 is allowed
// and completes at the next poll without asking the stream.
void StartRead(uint8_t* dest, uint32_t count)
{
    s_Loader->st_Read = {dest, count, 0, true};
}

// Polls the pending read: true when it completed; a failure moves to the
// error cleanup.
bool PollRead()
{
    Read& read = s_Loader->st_Read;
    if (!read.b_Pending) return true;
    // Covers empty reads, such as the event table of a bank with no events.
    if (read.ul_Done == read.ul_Requested)
    {
        read.b_Pending = false;
        return true;
    }
    uint32_t got = 0;
    // Asks for the remainder alone: after 2000 of 5000 bytes, the next call requests 3000 and
    // writes at offset 2000.
    const int32_t result = SND_fn_eSynchStreamAsyncSnd(s_Loader->h_Stream, read.ul_Requested - read.ul_Done,
                                                       read.p_Dest + read.ul_Done, &got);
    if (result == 0 || result == 1 || result == 2)
    {
        read.ul_Done += got;
        s_Loader->ul_Position += got;
        // Result 1 ends the read even if it is short, and a short read is an error because the
        // tables were sized from the header. With 0 or 2 an incomplete read stays pending.
        if (read.ul_Done == read.ul_Requested || result == 1)
        {
            if (read.ul_Done != read.ul_Requested)
            {
                SND_fn_vDisplayErrorFormat(13, "Bank %s ends before its data.", s_Loader->p_Bank->sz_Name);
                s_Loader->l_Stage = kCleanup;
                s_Loader->l_Cleanup = 1;
                return false;
            }
            read.b_Pending = false;
            return true;
        }
        return false;
    }
    // Nothing to take over yet; the same request is repeated at the next step.
    if (result == 4) return false;
    SND_fn_vDisplayErrorFormat(13, "Unexpected return value %d of SND_fn_eSynchStreamAsyncSnd.", result);
    s_Loader->l_Stage = kCleanup;
    s_Loader->l_Cleanup = 1;
    return false;
}

// The words used here are 0 version, 1 events, 2 resources, 3 sub-blocks and 4 extra bytes.
uint32_t HeaderWord(uint32_t index)
{
    return SND_RecordWord(s_Loader->ac_Header, 4 * index);
}

void StageOpen()
{
    SND_tdst_Bank* bank = s_Loader->p_Bank;
    char digit = '0', file[20], path[256];
    GetDataFileDigit(&digit);
    // A bank named LEVEL1 with digit 0 gives LEVEL1.SB0. Ten characters, the dot, SB, the digit
    // and the end mark take 15 of the 20 bytes.
    std::snprintf(file, sizeof(file), "%s.SB%c", bank->sz_Name, digit);
    SND_fn_vResolveFileName(file, path, sizeof(path));
    // Counts attempts, so a file that fails to open is included.
    ++s_Opens;
    s_Loader->h_Stream = SND_fn_hCreateStreamAsyncSnd(path, -2);
    if (s_Loader->h_Stream == SND_C_NoFile)
    {
        SND_fn_vDisplayErrorFormat(12, "Problem while opening the bank file %s.", bank->sz_Name);
        s_Loader->l_Stage = kCleanup;
        s_Loader->l_Cleanup = 1;
        return;
    }
    // Kept as the limit against which table and sub-block sizes are checked.
    s_Loader->ul_FileSize = SND_GetStreamSizeSnd(s_Loader->h_Stream);
    s_Loader->l_Stage = kHeader;
}

// The tables' sizes against the file (64-bit sums), then one request for them.
void StageEvents()
{
    SND_tdst_Bank* bank = s_Loader->p_Bank;
    const uint64_t e = HeaderWord(1), r = HeaderWord(2), s = HeaderWord(3), x = HeaderWord(4);
    // Three events, two resources, 10 extra bytes and two sub-blocks give 300 + 256 + 10 + 16 =
    // 582 bytes after the header.
    const uint64_t tables = e * SND_C_EventBytes + r * SND_C_ResourceBytes + x + s * SND_C_SubBlockBytes;
    if (tables > s_Loader->ul_FileSize - s_Loader->ul_Position)
    {
        SND_fn_vDisplayErrorFormat(13, "Bank %s: its tables (%u events, %u resources, %u extra bytes, %u sub-blocks) "
                                   "exceed the file.", bank->sz_Name, uint32_t(e), uint32_t(r), uint32_t(x), uint32_t(s));
        return Fail("Bank file is corrupted.", 13);
    }
    if (bank->p_Events && bank->ul_EventCount != e)
    {
        // The handles into the old table cannot stay valid for another count.
        SND_FreeBankEvents(bank);
    }
    // On a reload with the same count the old table is kept and overwritten in place, so addresses
    // of its records stay the same.
    if (!bank->p_Events && e > 0)
    {
        bank->p_Events = static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(uint32_t(e * SND_C_EventBytes), 0));
        if (!bank->p_Events) return Fail("Problem while Allocating memory.", 10);
    }
    bank->ul_EventCount = uint32_t(e);
    // One request covers all four tables. The following stages take their parts from it in file
    // order: events, resources, extra bytes, descriptors.
    SND_fn_vStartStreamAsyncSnd(s_Loader->h_Stream, uint32_t(s_Loader->ul_Position), uint32_t(tables));
    StartRead(bank->p_Events, uint32_t(e * SND_C_EventBytes));
    s_Loader->l_Stage = kEvents + 1;
}

void StageResources()
{
    SND_tdst_Bank* bank = s_Loader->p_Bank;
    const uint32_t r = HeaderWord(2);
    // Set beforehand for a bank without resources; the failure path and the read below replace it.
    s_Loader->l_Stage = kExtra;
    if (r == 0) return;
    bank->p_Res = static_cast<SND_tdst_BinRes*>(SND_fn_pvMallocSnd_Real(r * uint32_t(sizeof(SND_tdst_BinRes)), 0));
    s_Loader->p_FileRes = static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(r * SND_C_ResourceBytes, 0));
    if (!bank->p_Res || !s_Loader->p_FileRes) return Fail("Problem while Allocating memory.", 10);
    // The allocation is raw memory, so the objects are constructed before anything uses or unloads
    // them.
    for (uint32_t i = 0; i < r; ++i) new (&bank->p_Res[i]) SND_tdst_BinRes{};
    // Set after construction: if an allocation above fails, cleanup sees a count of 0 and does not
    // unload entries that were never built.
    bank->ul_ResCount = r;
    StartRead(s_Loader->p_FileRes, r * SND_C_ResourceBytes);
    s_Loader->l_Stage = kResources + 1;
}

// Unlike the file's resource records, the extra bytes belong to the bank and stay until its
// content is freed, since resource creation and event binding are given pointers into them.
void StageExtra()
{
    SND_tdst_Bank* bank = s_Loader->p_Bank;
    const uint32_t x = HeaderWord(4);
    s_Loader->l_Stage = kDescriptors;
    if (x == 0) return;
    bank->p_Extra = static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(x, 0));
    if (!bank->p_Extra) return Fail("Problem while Allocating memory.", 10);
    bank->ul_ExtraBytes = x;
    StartRead(bank->p_Extra, x);
    s_Loader->l_Stage = kExtra + 1;
}

void StageDescriptors()
{
    const uint32_t s = HeaderWord(3);
    s_Loader->l_Stage = kSubBlock;
    if (s == 0) return;
    s_Loader->p_Descriptors = static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(s * SND_C_SubBlockBytes, 0));
    SND_tdst_Bank* bank = s_Loader->p_Bank;
    bank->p_SubBlocks = static_cast<SND_tdst_SubBlock*>(SND_fn_pvMallocSnd_Real(s * uint32_t(sizeof(SND_tdst_SubBlock)), 0));
    if (!s_Loader->p_Descriptors || !bank->p_SubBlocks) return Fail("Problem while Allocating memory.", 10);
    // Null data pointers let cleanup run over the whole array, including sub-blocks that were
    // never allocated.
    std::memset(bank->p_SubBlocks, 0, s * sizeof(SND_tdst_SubBlock));
    bank->ul_SubBlockCount = s;
    StartRead(s_Loader->p_Descriptors, s * SND_C_SubBlockBytes);
    s_Loader->l_Stage = kDescriptors + 1;
}

// Reads the descriptors once they are in: kinds and sizes checked, the sizes'
// sum against what is left of the file; then one request for all the data.
bool StartSubBlocks()
{
    SND_tdst_Bank* bank = s_Loader->p_Bank;
    uint64_t total = 0;
    for (uint32_t i = 0; i < bank->ul_SubBlockCount; ++i)
    {
        SND_tdst_SubBlock& sub = bank->p_SubBlocks[i];
        sub.ul_Kind = SND_RecordWord(s_Loader->p_Descriptors, 8 * i);
        sub.ul_Size = SND_RecordWord(s_Loader->p_Descriptors, 8 * i + 4);
        // Added up in 64 bits, so several large sizes cannot wrap to a small sum.
        total += sub.ul_Size;
        if (sub.ul_Kind > 3)
        {
            SND_fn_vDisplayErrorFormat(13, "Bank %s: sub-block %u has the invalid memory kind %u.", bank->sz_Name, i, sub.ul_Kind);
            Fail("Problem while Allocating memory for Bank.", 10);
            return false;
        }
    }
    if (total > s_Loader->ul_FileSize - s_Loader->ul_Position)
    {
        SND_fn_vDisplayErrorFormat(13, "Bank %s: its sub-blocks (%llu bytes) exceed the file.", bank->sz_Name,
                                   static_cast<unsigned long long>(total));
        Fail("Bank file is corrupted.", 13);
        return false;
    }
    if (total > 0) SND_fn_vStartStreamAsyncSnd(s_Loader->h_Stream, uint32_t(s_Loader->ul_Position), uint32_t(total));
    return true;
}

// Entered once per sub-block and once more after the last, when it passes on to resource creation.
void StageSubBlock()
{
    SND_tdst_Bank* bank = s_Loader->p_Bank;
    // ul_NextSub is 0 on the first entry alone, so the descriptors are read and the data requested
    // once.
    if (s_Loader->ul_NextSub == 0 && bank->ul_SubBlockCount > 0 && !StartSubBlocks()) return;
    s_Loader->ul_SubRead = s_Loader->ul_SubCopied = 0;
    s_Loader->aul_StagingCount[0] = s_Loader->aul_StagingCount[1] = 0;
    s_Loader->l_Fill = 0;
    s_Loader->l_Transfer = 0;
    s_Loader->b_TransferPending = false;
    if (s_Loader->ul_NextSub >= bank->ul_SubBlockCount)
    {
        s_Loader->l_Stage = kCreate;
        return;
    }
    SND_tdst_SubBlock& sub = bank->p_SubBlocks[s_Loader->ul_NextSub];
    s_Loader->ul_SubBytes = sub.ul_Size;
    // An empty sub-block still asks for one byte, so that a null result is read as a failure.
    sub.p_Data = static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(sub.ul_Size ? sub.ul_Size : 1, 0));
    if (!sub.p_Data)
    {
        SND_fn_vDisplayErrorFormat(10, "Problem while Allocating memory for Bank %s.", bank->sz_Name);
        s_Loader->l_Stage = kCleanup;
        s_Loader->l_Cleanup = 1;
        return;
    }
    ++s_Loader->ul_NextSub;
    s_Loader->l_Stage = kStaging;
}

// One step of the staging pipeline: at most one read of one buffer while
// the other buffer is copied into the sub-block.
void StageStaging()
{
    Loader& l = *s_Loader;
    uint8_t* data = l.p_Bank->p_SubBlocks[l.ul_NextSub - 1].p_Data;
    // Noted before the read below, so a buffer filled in this pass is copied in the next one.
    // Copying thus runs one pass behind reading.
    if (l.l_Transfer >= 0 && l.aul_StagingCount[l.l_Transfer] > 0) l.b_TransferPending = true;
    if (l.l_Fill >= 0 && l.aul_StagingCount[l.l_Fill] == 0 && !l.st_Read.b_Pending)
    {
        // A sub-block of 70000 bytes is read as 32768, 32768 and 4464 bytes into buffers 0, 1 and
        // 0. When the reads complete at once, the last copy happens in the fourth pass.
        const uint32_t left = l.ul_SubBytes - l.ul_SubRead;
        StartRead(l.ap_Staging[l.l_Fill], left < SND_C_StagingBytes ? left : SND_C_StagingBytes);
    }
    if (l.st_Read.b_Pending)
    {
        // While the read is unfinished the copy waits as well; its pending flag keeps it for a
        // later pass.
        if (!PollRead()) return;
        l.aul_StagingCount[l.l_Fill] = l.st_Read.ul_Requested;
        l.ul_SubRead += l.st_Read.ul_Requested;
        if (s_Trace) s_Trace(0, l.st_Read.ul_Requested);
        l.l_Fill = l.ul_SubRead < l.ul_SubBytes ? 1 - l.l_Fill : -2;
    }
    if (l.b_TransferPending)
    {
        const uint32_t count = l.aul_StagingCount[l.l_Transfer];
        std::memmove(data + l.ul_SubCopied, l.ap_Staging[l.l_Transfer], count);
        if (s_Trace) s_Trace(1, count);
        l.ul_SubCopied += count;
        // A count of 0 marks the buffer as free, which is what allows the next read into it.
        l.aul_StagingCount[l.l_Transfer] = 0;
        l.b_TransferPending = false;
        l.l_Transfer = l.ul_SubCopied < l.ul_SubBytes ? 1 - l.l_Transfer : -2;
    }
    // With no bytes there is no copy to end the transfer side, so both sides are closed here.
    if (l.ul_SubBytes == 0) l.l_Fill = l.l_Transfer = -2;
    if (l.l_Fill == -2 && l.l_Transfer == -2) l.l_Stage = kSubBlock;
}

// The data block of a sample that is kept in memory; null for others.
const SND_tdst_SubBlock* DataOf(const uint8_t* record)
{
    if (SND_RecordWord(record, 4) != SND_C_ResSample || SND_RecordWord(record, 36) != 0) return nullptr;
    const int32_t kind = GetResourceSubBlock(record);
    const SND_tdst_Bank* bank = s_Loader->p_Bank;
    // The first sub-block of the matching kind is used, even if several share that kind.
    for (uint32_t i = 0; i < bank->ul_SubBlockCount; ++i)
        if (int32_t(bank->p_SubBlocks[i].ul_Kind) == kind) return &bank->p_SubBlocks[i];
    return nullptr;
}

void StageCreate()
{
    Loader& l = *s_Loader;
    SND_tdst_Bank* bank = l.p_Bank;
    // One creation at a time: a new one starts after the previous handle has been released, and a
    // step ends after one pass, so many resources spread over many steps.
    if (l.h_Creation == -1)
    {
        if (l.ul_NextRes >= bank->ul_ResCount)
        {
            l.l_Stage = kBind;
            return;
        }
        const uint8_t* record = l.p_FileRes + SND_C_ResourceBytes * l.ul_NextRes;
        const SND_tdst_SubBlock* sub = DataOf(record);
        l.h_Creation = StartResourceCreation(record, &bank->p_Res[l.ul_NextRes], sub ? sub->p_Data : nullptr,
                                             sub ? sub->ul_Size : 0, bank->p_Extra, bank->ul_ExtraBytes);
        ++l.ul_NextRes;
    }
    // 2 means still running. Another result ends this creation, and the stage goes on with the
    // next resource whatever that result was.
    if (PollResourceCreation(l.h_Creation) != 2) l.h_Creation = -1;
}

// Comes after the last creation, so the bank's resource array is complete when the events are
// bound.
void StageBind()
{
    SND_tdst_Bank* bank = s_Loader->p_Bank;
    for (uint32_t i = 0; i < bank->ul_EventCount; ++i)
        BindSoundEvent(bank->p_Events + SND_C_EventBytes * i, bank->p_Extra, bank->ul_ExtraBytes);
    s_Loader->l_Stage = kTemporary;
}

void StageTemporary()
{
    SND_tdst_Bank* bank = s_Loader->p_Bank;
    for (uint32_t i = 0; i < bank->ul_SubBlockCount; ++i)
    {
        // Data of kind 2 is needed only while resources are created. Its descriptor stays, with
        // the size but a null pointer.
        if (bank->p_SubBlocks[i].ul_Kind != 2) continue;
        SND_fn_vFreeSnd(bank->p_SubBlocks[i].p_Data);
        bank->p_SubBlocks[i].p_Data = nullptr;
    }
    s_Loader->l_Stage = kDone;
}

// Releases what belongs to the job and not to the bank. The pointers and the stream handle are
// reset, so it can run at the end of a job and again when the next one starts.
void FreeJobBuffers()
{
    for (uint8_t*& buffer : s_Loader->ap_Staging)
    {
        SND_fn_vFreeSnd(buffer);
        buffer = nullptr;
    }
    SND_fn_vFreeSnd(s_Loader->p_FileRes);
    SND_fn_vFreeSnd(s_Loader->p_Descriptors);
    s_Loader->p_FileRes = s_Loader->p_Descriptors = nullptr;
    if (s_Loader->h_Stream != SND_C_NoFile) SND_fn_vDestroyStreamAsyncSnd(s_Loader->h_Stream);
    s_Loader->h_Stream = SND_C_NoFile;
}

// The bank's content freed; the event table stays.
void FreeBankContent(SND_tdst_Bank* bank)
{
    for (uint32_t i = 0; i < bank->ul_EventCount && bank->p_Events; ++i)
    {
        Sound3D_StopEventBeforeUnload(bank->p_Events + SND_C_EventBytes * i);
        UnbindSoundEvent(bank->p_Events + SND_C_EventBytes * i);
    }
    for (uint32_t i = 0; i < bank->ul_ResCount; ++i) SND_fn_vUnLoadResBinarySnd(&bank->p_Res[i]);
    for (uint32_t i = 0; i < bank->ul_SubBlockCount; ++i) SND_fn_vFreeSnd(bank->p_SubBlocks[i].p_Data);
    SND_fn_vFreeSnd(bank->p_Res);
    SND_fn_vFreeSnd(bank->p_SubBlocks);
    SND_fn_vFreeSnd(bank->p_Extra);
    SND_fn_vFreeSnd(bank->p_Header);
    bank->p_Res = nullptr;
    bank->p_SubBlocks = nullptr;
    bank->p_Extra = nullptr;
    bank->p_Header = nullptr;
    bank->ul_ResCount = bank->ul_SubBlockCount = bank->ul_ExtraBytes = 0;
}

// Error cleanup, one sub-stage per step.
void StageCleanup()
{
    Loader& l = *s_Loader;
    switch (l.l_Cleanup)
    {
    case 1:
        // The pending read is aborted before its stream and its destination buffer go away.
        if (l.st_Read.b_Pending && l.h_Stream != SND_C_NoFile) SND_fn_vAbortLastStreamAsyncSnd(l.h_Stream);
        l.st_Read = {};
        if (l.h_Stream != SND_C_NoFile) SND_fn_vDestroyStreamAsyncSnd(l.h_Stream);
        l.h_Stream = SND_C_NoFile;
        l.l_Cleanup = 2;
        break;
    case 2:
        if (l.h_Creation != -1)
        {
            // A creation in progress works on the bank's resource array and sub-block data, so the
            // content must not be freed until it has ended. Breaking out repeats this sub-stage in
            // the next step.
            if (PollResourceCreation(l.h_Creation) == 2) break;
            l.h_Creation = -1;
        }
        l.l_Cleanup = l.p_Bank ? 3 : 6;
        break;
    case 3:
        if (l.p_Bank) FreeBankContent(l.p_Bank);
        l.l_Cleanup = 6;
        break;
    default:
        FreeJobBuffers();
        l.l_Stage = kFailed;
        break;
    }
}

void RunStage()
{
    Loader& l = *s_Loader;
    switch (l.l_Stage)
    {
    // A bank that is already loaded finishes at once without opening its file.
    case kCheck: l.l_Stage = l.p_Bank->ul_Loaded ? kDone : kOpen; break;
    case kOpen: StageOpen(); break;
    case kHeader:
        SND_fn_vStartStreamAsyncSnd(l.h_Stream, 0, SND_C_BankHeaderBytes);
        StartRead(l.ac_Header, SND_C_BankHeaderBytes);
        l.l_Stage = kHeader + 1;
        break;
    case kVersion:
        if (HeaderWord(0) != SND_EngineVersionWord())
        {
            SND_fn_vDisplayErrorFormat(9, "The version of the bank %s is incorrect.", l.p_Bank->sz_Name);
            l.l_Stage = kCleanup;
            l.l_Cleanup = 1;
            break;
        }
        l.p_Bank->p_Header = static_cast<uint32_t*>(SND_fn_pvMallocSnd_Real(SND_C_BankHeaderBytes, 0));
        if (!l.p_Bank->p_Header) return Fail("Problem while Allocating memory.", 10);
        // Seven words are the whole 28-byte header.
        for (uint32_t i = 0; i < 7; ++i) l.p_Bank->p_Header[i] = HeaderWord(i);
        l.l_Stage = kEvents;
        break;
    case kEvents: StageEvents(); break;
    case kResources: StageResources(); break;
    case kExtra: StageExtra(); break;
    case kDescriptors: StageDescriptors(); break;
    case kSubBlock: StageSubBlock(); break;
    case kStaging: StageStaging(); break;
    case kCreate: StageCreate(); break;
    case kBind: StageBind(); break;
    case kTemporary: StageTemporary(); break;
    case kCleanup: StageCleanup(); break;
    case kHeader + 1: case kEvents + 1: case kResources + 1: case kExtra + 1: case kDescriptors + 1:
        // On failure PollRead has already set the cleanup stage, which must not be advanced.
        if (PollRead()) ++l.l_Stage;
        break;
    default: break;
    }
}

// Stages that finish at once run on within the step; a step ends at a read
// still pending, after one pass of the staging pipeline, one resource
// creation or one cleanup sub-stage, and at the end.
bool RunsOn(int32_t stage, int32_t before)
{
    // An unchanged stage means that a read is still waiting, and running it again at once would
    // just poll in a loop.
    if (stage == kFailed || stage == kDone || stage == before) return false;
    return before != kStaging && before != kCreate && before != kCleanup;
}

}  // namespace

bool SND_CreateBankLoaders()
{
    // If one allocation fails, the other object is released again, so either both exist or neither
    // does.
    s_Loader = new (std::nothrow) Loader();
    s_Unloader = new (std::nothrow) Unloader();
    if (s_Loader && s_Unloader) return true;
    SND_DestroyBankLoaders();
    return false;
}

void SND_DestroyBankLoaders()
{
    if (s_Loader) FreeJobBuffers();
    delete s_Loader;
    delete s_Unloader;
    s_Loader = nullptr;
    s_Unloader = nullptr;
}

void SND_BankLoaderStart(SND_tdst_Bank* bank)
{
    // Must precede the reset, which would otherwise lose the pointers and the stream of the
    // previous job.
    FreeJobBuffers();
    *s_Loader = Loader();
    s_Loader->p_Bank = bank;
    s_Loader->b_Idle = false;
    for (uint8_t*& buffer : s_Loader->ap_Staging)
    {
        buffer = static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(SND_C_StagingBytes, 0));
        // The job is already marked as running, so the failure goes through cleanup and reaches
        // the caller as status 2.
        if (!buffer) return Fail("Problem while Allocating memory.", 10);
    }
}

// Returns 0 idle, 1 running, 2 failed, 3 done. Reading a final result consumes it, so a second
// reader would get 0; cleanup after an error still counts as running.
int32_t SND_BankLoaderStatus()
{
    if (!s_Loader || s_Loader->b_Idle) return 0;
    if (s_Loader->l_Stage != kFailed && s_Loader->l_Stage != kDone) return 1;
    s_Loader->b_Idle = true;
    return s_Loader->l_Stage == kFailed ? 2 : 3;
}

// Only redirects the job; the stream and the bank's content are released by later steps, so the
// caller has to keep stepping until the status is no longer 1. Both callers first check that
// SND_BankLoaderBank returns a bank.
void SND_BankLoaderAbort()
{
    if (!s_Loader || s_Loader->l_Stage == kFailed) return;
    s_Loader->l_Stage = kCleanup;
    s_Loader->l_Cleanup = 1;
}

void SND_BankLoaderStep()
{
    if (!s_Loader || s_Loader->b_Idle) return;
    // From kCheck to the first staging pass takes at most 15 stages when the reads finish at once,
    // so the limit is not reached in a normal run.
    for (int32_t guard = 0; guard < 64; ++guard)
    {
        const int32_t before = s_Loader->l_Stage;
        RunStage();
        if (!RunsOn(s_Loader->l_Stage, before)) break;
    }
    if (s_Loader->l_Stage == kDone)
    {
        FreeJobBuffers();
        s_Loader->p_Bank = nullptr;
    }
}

SND_tdst_Bank* SND_BankLoaderBank()
{
    return s_Loader && !s_Loader->b_Idle ? s_Loader->p_Bank : nullptr;
}

// Overwrites the previous unload, so one must have ended before the next begins.
void SND_BankUnloaderStart(SND_tdst_Bank* bank)
{
    *s_Unloader = Unloader{false, 0, bank, 0};
}

// Returns 0 idle, 1 running, 2 finished, and like the loader's status reports the end once.
int32_t SND_BankUnloaderStatus()
{
    if (!s_Unloader || s_Unloader->b_Idle) return 0;
    if (s_Unloader->l_Stage != 4) return 1;
    s_Unloader->b_Idle = true;
    return 2;
}

void SND_BankUnloaderStep()
{
    if (!s_Unloader || s_Unloader->b_Idle) return;
    Unloader& u = *s_Unloader;
    SND_tdst_Bank* bank = u.p_Bank;
    switch (u.l_Stage)
    {
    case 0:
        // Cleared first, so FindLoadedEvent and FindLoadedResource stop returning this bank's
        // records before they are taken apart.
        bank->ul_Loaded = 0;
        u.l_Stage = 1;
        break;
    case 1:
        for (uint32_t i = 0; i < bank->ul_EventCount && bank->p_Events; ++i)
        {
            Sound3D_StopEventBeforeUnload(bank->p_Events + SND_C_EventBytes * i);
            UnbindSoundEvent(bank->p_Events + SND_C_EventBytes * i);
        }
        // Events and resources are stopped for the whole bank, followed by one SynchroSound,
        // before the first resource is unloaded in the next stage.
        for (uint32_t i = 0; i < bank->ul_ResCount; ++i) SND_fn_vStopBeforeUnLoadResSnd(&bank->p_Res[i]);
        SynchroSound();
        u.l_Stage = 2;
        u.ul_Index = 0;
        break;
    case 2:
        if (u.ul_Index < bank->ul_ResCount)
        {
            // One resource per step keeps a single update short; the sub-blocks below are freed at
            // the same pace.
            SND_fn_vUnLoadResBinarySnd(&bank->p_Res[u.ul_Index++]);
            break;
        }
        u.l_Stage = 3;
        u.ul_Index = 0;
        break;
    case 3:
        if (u.ul_Index < bank->ul_SubBlockCount)
        {
            SND_tdst_SubBlock& sub = bank->p_SubBlocks[u.ul_Index++];
            SND_fn_vFreeSnd(sub.p_Data);
            // Cleared because FreeBankContent frees the data pointers of the whole array
            // afterwards.
            sub.p_Data = nullptr;
            break;
        }
        FreeBankContent(bank);
        u.l_Stage = 4;
        break;
    default: break;
    }
}

// Frees the event table that an ordinary unload keeps, for a reload with another count or at
// shutdown. Handles are dropped while the table still exists, since they are identified by its
// address and count.
void SND_FreeBankEvents(SND_tdst_Bank* bank)
{
    for (uint32_t i = 0; i < bank->ul_EventCount && bank->p_Events; ++i)
    {
        Sound3D_StopEventBeforeUnload(bank->p_Events + SND_C_EventBytes * i);
        UnbindSoundEvent(bank->p_Events + SND_C_EventBytes * i);
    }
    SND_DropEventHandles(bank->p_Events, bank->ul_EventCount);
    SND_fn_vFreeSnd(bank->p_Events);
    bank->p_Events = nullptr;
    bank->ul_EventCount = 0;
}

void SND_SetBankLoaderTrace(SND_tdpfn_BankLoaderTrace trace)
{
    s_Trace = trace;
}

uint32_t SND_GetBankFileOpens()
{
    return s_Opens;
}
