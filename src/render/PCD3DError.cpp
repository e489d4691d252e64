/*
 * Turns graphics errors and format codes into readable text. One function writes a failed call to
 * the error log, the other looks a code up in a constant table; they share no changing state.
 */
#include "render/PCD3DError.h"

#include "platform/gpu/GPUutil.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

struct FormatName
{
    uint32_t code;
    const char* name;
};

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    // The first character lands in the lowest byte, as Direct3D stores these codes: 'D', 'X', 'T',
    // '1' gives 0x31545844. The uint8_t casts stop a negative char from setting the higher bytes.
    return (uint32_t)(uint8_t)a | (uint32_t)(uint8_t)b << 8 | (uint32_t)(uint8_t)c << 16 | (uint32_t)(uint8_t)d << 24;
}

// Holds both small enumeration values and four-character codes. The search compares codes one by
// one, so entries need no order.
const FormatName c_FormatNames[] = {
    {20, "D3DFMT_R8G8B8"},
    {21, "D3DFMT_A8R8G8B8"},
    {22, "D3DFMT_X8R8G8B8"},
    {23, "D3DFMT_R5G6B5"},
    {24, "D3DFMT_X1R5G5B5"},
    {25, "D3DFMT_A1R5G5B5"},
    {26, "D3DFMT_A4R4G4B4"},
    {27, "D3DFMT_R3G3B2"},
    {28, "D3DFMT_A8"},
    {29, "D3DFMT_A8R3G3B2"},
    {30, "D3DFMT_X4R4G4B4"},
    {31, "D3DFMT_A2B10G10R10"},
    {32, "D3DFMT_A8B8G8R8"},
    {33, "D3DFMT_X8B8G8R8"},
    {34, "D3DFMT_G16R16"},
    {35, "D3DFMT_A2R10G10B10"},
    {36, "D3DFMT_A16B16G16R16"},
    {40, "D3DFMT_A8P8"},
    {41, "D3DFMT_P8"},
    {50, "D3DFMT_L8"},
    {51, "D3DFMT_A8L8"},
    {52, "D3DFMT_A4L4"},
    {60, "D3DFMT_V8U8"},
    {61, "D3DFMT_L6V5U5"},
    {62, "D3DFMT_X8L8V8U8"},
    {63, "D3DFMT_Q8W8V8U8"},
    {64, "D3DFMT_V16U16"},
    {67, "D3DFMT_A2W10V10U10"},
    {70, "D3DFMT_D16_LOCKABLE"},
    {71, "D3DFMT_D32"},
    {73, "D3DFMT_D15S1"},
    {75, "D3DFMT_D24S8"},
    {77, "D3DFMT_D24X8"},
    {79, "D3DFMT_D24X4S4"},
    {80, "D3DFMT_D16"},
    {81, "D3DFMT_L16"},
    {82, "D3DFMT_D32F_LOCKABLE"},
    {83, "D3DFMT_D24FS8"},
    {100, "D3DFMT_VERTEXDATA"},
    {101, "D3DFMT_INDEX16"},
    {102, "D3DFMT_INDEX32"},
    {110, "D3DFMT_Q16W16V16U16"},
    {111, "D3DFMT_R16F"},
    {112, "D3DFMT_G16R16F"},
    {113, "D3DFMT_A16B16G16R16F"},
    {114, "D3DFMT_R32F"},
    {115, "D3DFMT_G32R32F"},
    {116, "D3DFMT_A32B32G32R32F"},
    {117, "D3DFMT_CxV8U8"},
    {FourCC('M', 'E', 'T', '1'), "D3DFMT_MULTI2_ARGB8"},
    {FourCC('D', 'X', 'T', '1'), "D3DFMT_DXT1"},
    {FourCC('D', 'X', 'T', '2'), "D3DFMT_DXT2"},
    {FourCC('D', 'X', 'T', '3'), "D3DFMT_DXT3"},
    {FourCC('D', 'X', 'T', '4'), "D3DFMT_DXT4"},
    {FourCC('D', 'X', 'T', '5'), "D3DFMT_DXT5"},
    {FourCC('Y', 'U', 'Y', '2'), "D3DFMT_YUY2"},
    {FourCC('G', 'R', 'G', 'B'), "D3DFMT_G8R8_G8B8"},
    {FourCC('R', 'G', 'B', 'G'), "D3DFMT_R8G8_B8G8"},
    {FourCC('U', 'Y', 'V', 'Y'), "D3DFMT_UYVY"},
};

} // namespace

void PC_LogD3DError(const char* function, const char* call, GPU_Result result)
{
    // The format adds the parentheses, so callers pass bare names: "PCIndexBuffer::Init" is logged
    // as "PCIndexBuffer::Init()". Both strings must be non-null.
    ERR_LogPrintf("[D3DError] %s() - Call to %s() failed [%s]\n", function, call, GPU_GetErrorName(result));
}

const char* PC_GetD3DFormatName(uint32_t format)
{
    // The result points to a string literal, so it stays valid and must not be freed. An unlisted
    // code yields the fallback text, never null.
    for (const FormatName& f : c_FormatNames)
        if (f.code == format) return f.name;
    return "<Unknown>";
}
