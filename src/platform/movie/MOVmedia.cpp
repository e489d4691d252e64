/*
 * Builds the table of media functions at run time. The first MOV_Media() call runs Load(), which
 * opens the five libraries and looks up each listed function by name. A failed open or lookup goes
 * to ERR_ReportFatal, and later calls return the same finished table.
 */
#include "platform/movie/MOVmedia.h"

#include <dlfcn.h>

#include <cstdio>

#include "sdk/ERRors/ERRlog.h"

namespace
{
// The major version comes from the headers compiled against, so the library opened matches their
// structure layouts. A major of 60 for avcodec would give "libavcodec.so.60".
#define MOV_SONAME(library, major) "lib" #library ".so." AV_STRINGIFY(major)

void* OpenLibrary(const char* soname)
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) ERR_ReportFatal(0, __FILE__, __LINE__, "dlopen", "A media library cannot be loaded", soname, 1);
    return handle;
}

void* Find(void* library, const char* name)
{
    void* function = dlsym(library, name);
    if (!function) ERR_ReportFatal(0, __FILE__, __LINE__, "dlsym", "A media library lacks a function", name, 1);
    return function;
}

MOV_tdst_Media Load()
{
    // Each library opens the ones it depends on; they stay loaded to the end.
    void* avutil = OpenLibrary(MOV_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR));
    void* avcodec = OpenLibrary(MOV_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR));
    void* avformat = OpenLibrary(MOV_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR));
    void* swresample = OpenLibrary(MOV_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR));
    void* swscale = OpenLibrary(MOV_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR));
    MOV_tdst_Media media;
// The row's library word picks the local handle of the same name, so those variables must keep the
// list's spelling.
#define MOV_MEDIA_FIND(library, name) media.name = reinterpret_cast<decltype(media.name)>(Find(library, #name));
    MOV_MEDIA_FUNCTIONS(MOV_MEDIA_FIND)
#undef MOV_MEDIA_FIND
    return media;
}
}  // namespace

const MOV_tdst_Media& MOV_Media()
{
    static const MOV_tdst_Media s_Media = Load();
    return s_Media;
}
