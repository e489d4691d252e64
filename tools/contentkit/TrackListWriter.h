#pragma once
// Writes event-track list files: the optional header word, tracks with or
// without object key and name, extra values, 1- or 2-byte durations, 2- or
// 4-byte event flags, flags shared from the first event, AI-code payloads and
// event references; little- or big-endian, container or stream form.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

namespace contentkit
{

/// One typed field of a key's file payload.
struct KeyField
{
    enum Kind : uint8_t
    {
        F32,
        I32,
        I16,
        I8,
    } kind;
    double value;
};

/// Payload builders for key events (the fields after the size and flags).
namespace key
{
std::vector<KeyField> Floats(std::initializer_list<float> values);
/// Appends b's fields to a.
std::vector<KeyField> Join(std::vector<KeyField> a, const std::vector<KeyField>& b);
/// A 68-byte matrix: 16 floats and the type word.
std::vector<KeyField> Matrix(const float (&m)[16], uint32_t type);
/// Time-warp table: rate 0, then (start, rate) pairs.
std::vector<KeyField> TimeWarp(float rate0, std::initializer_list<std::pair<float, float>> segments);
/// Words as stored: i16 list, i8 list.
std::vector<KeyField> I16(std::initializer_list<int> values);
std::vector<KeyField> I8(std::initializer_list<int> values);
}  // namespace key

struct TrackEvent
{
    uint16_t duration = 0;
    uint16_t flags = 0;  // written only where the track stores flags
    /// AI-code payload (type 0x40): nodes {i32 value, i16 parameter, u8, u8}.
    struct Node
    {
        int32_t value;
        int16_t param;
        uint8_t a, b;
    };
    std::vector<Node> nodes;
    uint32_t reference = 0;  // any type with flag 0x20: track | event << 16, in place of the payload
    int64_t nodeCount = -1;  // override of the node count written, for bad files
    /// Key payload (type 0x80 without 0x20): the file key flags and fields.
    uint16_t keyFlags = 0;
    std::vector<KeyField> key{};
    uint32_t warpCount = 0;  // entries of the key's time-warp table (in key)
    int64_t keySize = -1;    // override of the declared record size, for bad files
};

struct Track
{
    uint16_t flags = 0;       // load flags as stored (0x8000, 0x3F00, 0x2000 compact, 0x1000 shared key flags, 0x800, 0x200, ...)
    uint16_t value = 0;
    uint32_t objectKey = 0;   // written when flags bit 15 is clear
    std::string name;         // 16 bytes, cut or zero-padded
    uint32_t extra = 0;       // written when bit 15 is set and no bit of 0x3F00
    std::vector<TrackEvent> events;
    /// Overrides of what the writer would compute (-1: computed), for bad files.
    int64_t dataSize = -1;
    int64_t eventCount = -1;
};

struct TrackList
{
    bool headerWord = false;  // write 0x8000 first: event flags take 4 bytes
    uint16_t listFlags = 0;
    std::vector<Track> tracks;
    int64_t trackCount = -1;  // override, for bad files
};

class TrackListWriter
{
public:
    /// The file's bytes; stream form leaves out the 16-byte names.
    static std::string Write(const TrackList& list, bool bigEndian = false, bool streamForm = false);
    /// Bytes of event data the reader puts in a track's block.
    static uint32_t DataSize(const Track& track);
    /// In-memory payload bytes of a key with these file flags (no time-warp table).
    static uint32_t KeyPayloadSize(uint16_t fileFlags);
};

/// A list of one track of two keys moving x from 0 to travel over frames
/// (60 a second; travel 0 holds the object still): a plain list for the
/// items of an action.
std::string MovingTrackList(uint16_t frames, float travel);

}  // namespace contentkit
