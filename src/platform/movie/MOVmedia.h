/*
 * Lets the platform layer call FFmpeg through a table of function pointers instead of linking to
 * it. One macro list pairs each function with its library, and both the table's members and the
 * loader's lookups are expanded from it, so the two cannot drift apart. The FFmpeg headers are
 * still included for types, constants and version numbers; only the function addresses wait for
 * the first MOV_Media() call. Callers write MOV_Media().av_read_frame(...) where they would write
 * av_read_frame(...). Another function needs just one new row, while header macros such as AVERROR
 * need none.
 */
#pragma once
// The media libraries (containers, codecs, scaling, resampling) are opened on
// the first movie or video-texture call, not when the process starts: they
// pull in well over a hundred shared libraries, whose loading would otherwise
// be paid by every run of the game and every test process.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Every media function the platform layer calls, with the library it lives in.
#define MOV_MEDIA_FUNCTIONS(X)                                                                                      \
    X(avutil, av_channel_layout_default)                                                                            \
    X(avutil, av_frame_alloc)                                                                                       \
    X(avutil, av_frame_free)                                                                                        \
    X(avutil, av_frame_get_buffer)                                                                                  \
    X(avutil, av_frame_make_writable)                                                                               \
    X(avutil, av_frame_move_ref)                                                                                    \
    X(avutil, av_frame_unref)                                                                                       \
    X(avutil, av_free)                                                                                              \
    X(avutil, av_freep)                                                                                             \
    X(avutil, av_log_set_level)                                                                                     \
    X(avutil, av_malloc)                                                                                            \
    X(avcodec, av_packet_alloc)                                                                                     \
    X(avcodec, av_packet_free)                                                                                      \
    X(avcodec, av_packet_rescale_ts)                                                                                \
    X(avcodec, av_packet_unref)                                                                                     \
    X(avcodec, avcodec_alloc_context3)                                                                              \
    X(avcodec, avcodec_find_decoder)                                                                                \
    X(avcodec, avcodec_find_encoder)                                                                                \
    X(avcodec, avcodec_flush_buffers)                                                                               \
    X(avcodec, avcodec_free_context)                                                                                \
    X(avcodec, avcodec_open2)                                                                                       \
    X(avcodec, avcodec_parameters_from_context)                                                                     \
    X(avcodec, avcodec_parameters_to_context)                                                                       \
    X(avcodec, avcodec_receive_frame)                                                                               \
    X(avcodec, avcodec_receive_packet)                                                                              \
    X(avcodec, avcodec_send_frame)                                                                                  \
    X(avcodec, avcodec_send_packet)                                                                                 \
    X(avformat, av_find_best_stream)                                                                                \
    X(avformat, av_find_input_format)                                                                               \
    X(avformat, av_interleaved_write_frame)                                                                         \
    X(avformat, av_read_frame)                                                                                      \
    X(avformat, av_write_trailer)                                                                                   \
    X(avformat, avformat_alloc_context)                                                                             \
    X(avformat, avformat_alloc_output_context2)                                                                     \
    X(avformat, avformat_close_input)                                                                               \
    X(avformat, avformat_find_stream_info)                                                                          \
    X(avformat, avformat_free_context)                                                                              \
    X(avformat, avformat_new_stream)                                                                                \
    X(avformat, avformat_open_input)                                                                                \
    X(avformat, avformat_write_header)                                                                              \
    X(avformat, avio_alloc_context)                                                                                 \
    X(avformat, avio_closep)                                                                                        \
    X(avformat, avio_context_free)                                                                                  \
    X(avformat, avio_open)                                                                                          \
    X(swresample, swr_alloc_set_opts2)                                                                              \
    X(swresample, swr_convert)                                                                                      \
    X(swresample, swr_free)                                                                                         \
    X(swresample, swr_get_out_samples)                                                                              \
    X(swresample, swr_init)                                                                                         \
    X(swscale, sws_freeContext)                                                                                     \
    X(swscale, sws_getCachedContext)                                                                                \
    X(swscale, sws_getContext)                                                                                      \
    X(swscale, sws_scale)

// Holds one pointer per row of the list, named exactly like the function: the row for
// avcodec_open2 becomes the member avcodec_open2. The members have no initialisers, so an instance
// made elsewhere would hold indeterminate pointers; use the one MOV_Media() returns, which the
// loader fills before handing it out. That instance is const and is not written again, so threads
// may read it without a lock. The loader does not close its library handles, which keeps the
// pointers valid until the process ends.
struct MOV_tdst_Media
{
// The type is taken from FFmpeg's own declaration, so arguments are checked as in a direct call
// and a misspelt row fails to compile. X(avutil, av_malloc) becomes decltype(&::av_malloc)
// av_malloc. The operand of decltype is not evaluated, so it leaves no symbol for the linker to
// resolve. The :: is needed because the member has the same name as the function: without it, the
// name would change its meaning inside the struct.
#define MOV_MEDIA_POINTER(library, name) decltype(&::name) name;
    // Each expansion brings its own semicolon, which is why the list's rows have no separators.
    // The library column is ignored here and matters only to the loader, so a row under the wrong
    // library still compiles and shows up at the lookup, if at all. The loader assigns by member
    // name, so rows may be reordered freely, but everything that includes this header must then be
    // rebuilt, since the member offsets change.
    MOV_MEDIA_FUNCTIONS(MOV_MEDIA_POINTER)
#undef MOV_MEDIA_POINTER
};

/// The media functions. The first call opens the libraries (thread-safe); a
/// library or function that cannot be found ends the process through the
/// fatal report, naming it.
const MOV_tdst_Media& MOV_Media();
