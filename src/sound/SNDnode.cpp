/*
 * Supplies the default behaviour of a node in the mixing graph: a single input link, a format, a
 * run state, and pulls that answer SND_C_PullError until a subclass overrides them. Connect
 * accepts an input only while none is linked and only if its format suits the node, so
 * ReplaceInput has to unlink first. Two helpers grow and free the aligned sample buffers, each
 * described by a pointer and a capacity that change together.
 */
#include "sound/SNDnode.h"

#include "sound/SNDmemory.h"

int32_t SndNode::Connect(SndNode* input)
{
    if (!input || m_ulInputs || !IsFormatCompatible(&input->Format())) return -1;
    m_pInput = input;
    m_ulInputs = 1;
    return 0;
}

int32_t SndNode::ReplaceInput(SndNode* input, SndNode* old)
{
    // The old link has to go first, because Connect refuses a node that already has an input.
    Disconnect(nullptr);
    if (Connect(input) == 0) return 1;
    if (old) Connect(old);
    return 0;
}

int32_t SndNode::Disconnect(SndNode* input)
{
    // The link is cleared whatever the argument; the answer is 1 only for a null argument on a
    // node that had an input.
    const bool had = m_ulInputs != 0;
    m_ulInputs = 0;
    m_pInput = nullptr;
    return had && !input ? 1 : 0;
}

bool SndNode::IsFormatCompatible(const SndFormat* format)
{
    return format != nullptr;
}

bool SndNode::IsFormatValid(const SndFormat* format)
{
    return format && format->ul_Kind != 0 && format->uw_Bits == 16 &&
           (format->uw_Channels == 1 || format->uw_Channels == 2);
}

int32_t SndNode::SetFormat(const SndFormat* format)
{
    if (!IsFormatValid(format)) return 0;
    m_stFormat = *format;
    return 1;
}

int32_t SndNode::GetSourceData(SndRequest*, uint32_t* out, void*)
{
    if (out) *out = 0;
    return SND_C_PullError;
}

int32_t SndNode::GetData(SndRequest*, uint32_t* out, void*)
{
    if (out) *out = 0;
    return SND_C_PullError;
}

uint32_t SndNode::Pause()
{
    const uint32_t previous = m_ulState;
    if (m_ulState == SND_C_NodeRunning) m_ulState = SND_C_NodePaused;
    return previous;
}

void SndNode::Resume()
{
    if (m_ulState == SND_C_NodePaused) m_ulState = SND_C_NodeRunning;
}

bool SND_GrowWorkBuffer(int16_t** buffer, uint32_t* capacity, uint64_t bytes)
{
    // A null buffer is allocated even for 0 bytes, and then gets 8. On failure the pointer and
    // capacity stay as they were.
    if (bytes <= *capacity && *buffer) return true;
    if (bytes > 0x7FFFFFFFu) return false;
    void* grown = SND_fn_pvReAllocSndAligned(*buffer, uint32_t(bytes ? bytes : 8), 8);
    if (!grown) return false;
    *buffer = static_cast<int16_t*>(grown);
    *capacity = uint32_t(bytes ? bytes : 8);
    return true;
}

void SND_FreeWorkBuffer(int16_t** buffer, uint32_t* capacity)
{
    SND_fn_vFreeSndAligned(*buffer, 0);
    *buffer = nullptr;
    *capacity = 0;
}
