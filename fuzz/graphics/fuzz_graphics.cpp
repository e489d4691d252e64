// Feeds the input to the graphic-object resolver and to the colour-buffer
// reader of visuals. The first byte picks the reader (bit 0) and the byte
// order (bit 1); the rest is the file, put in a container around it. A fatal
// report is an accepted end of bad input: it becomes an exception so that the
// next input runs in the same process.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "contentkit/ContainerWriter.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHinit.h"
#include "FuzzSupport.h"

namespace
{

constexpr uint32_t kInput = 0x00050051u;

std::string Path()
{
    return "/dev/shm/fuzz_graphics_" + std::to_string(getpid()) + ".BF";
}

void Run(bool colourBuffer)
{
    if (colourBuffer)
    {
        OBJ_tdst_Visual v{};
        OBJ_tdst_LoadCursor unused = OBJ_Cursor_Make(nullptr, 0, 0);
        GFX_Visual_ReadColourBuffer(&v, &unused, kInput);
        GFX_Visual_FreeExtras(&v);
        return;
    }
    void* out = nullptr;
    LOA_AddPendingRef(kInput, &out, GFX_ul_CallbackLoadObject, 1);
    LOA_Resolve();
    if (out)
    {
        LOA_UnregisterAddress(out);
        GFX_Release(static_cast<GFX_tdst_Object*>(out));
    }
}

}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    FUZZ_Init();
    static const bool s_bInit = [] {
        MATH_Init();
        GFX_Init();
        return true;
    }();
    (void)s_bInit;
    const uint8_t mode = data[0];
    const bool bigEndian = (mode & 2) != 0;
    contentkit::ContainerWriter w(bigEndian);
    w.AddFile(kInput, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::string bytes = w.Build();
    FILE* f = std::fopen(Path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    BIG_gb_BigEndian = bigEndian;
    BIG_Open(Path().c_str());
    LOA_InitAddressTables();
    try
    {
        Run(mode & 1);
    }
    catch (const FuzzFatalReport&)
    {
    }
    LOA_ClearAddressTables();
    BIG_Close();
    BIG_gb_BigEndian = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// The reader byte and the object's type and version stay most of the time,
// so that most runs reach the type's own reader.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return FUZZ_MutateAfter(data, size, maxSize, seed, 1 + 8);
}
