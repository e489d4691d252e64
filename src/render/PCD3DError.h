#pragma once
// The renderer's diagnostics: the one log line every renderer class writes
// when a device or utility call fails, and the names of device formats used by
// the device information block.

#include <cstdint>

#include "platform/gpu/GPUdevice.h"

/// Writes "[D3DError] <function>() - Call to <call>() failed [<result name>]"
/// to the log. Callers carry on afterwards.
void PC_LogD3DError(const char* function, const char* call, GPU_Result result);

/// The name of a format code as the device's format enumeration spells it
/// ("D3DFMT_A8R8G8B8", "D3DFMT_DXT1", ...); "<Unknown>" for any other value.
const char* PC_GetD3DFormatName(uint32_t format);
