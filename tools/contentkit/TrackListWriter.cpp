/*
 * Turns a TrackList description into the bytes of an event-track file. Callers build key fields
 * with the helpers in key, put them into events and tracks, and pass the list to
 * TrackListWriter::Write, which goes down through WriteTrack, WriteEvent and WriteKey into one Out
 * buffer. Track flags decide which fields exist and how wide they are. DataSize works out a
 * different figure, the size of the events once loaded, and must pick shared flags in the same way
 * as the writing code.
 */
#include "contentkit/TrackListWriter.h"

#include <cstring>

namespace contentkit
{
namespace key
{
std::vector<KeyField> Floats(std::initializer_list<float> values)
{
    std::vector<KeyField> out;
    for (float v : values) out.push_back({KeyField::F32, v});
    return out;
}
std::vector<KeyField> Join(std::vector<KeyField> a, const std::vector<KeyField>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<KeyField> Matrix(const float (&m)[16], uint32_t type)
{
    std::vector<KeyField> out;
    for (float v : m) out.push_back({KeyField::F32, v});
    // A double holds any 32-bit integer exactly, so the type word survives its stay in KeyField.
    out.push_back({KeyField::I32, double(type)});
    return out;
}
std::vector<KeyField> TimeWarp(float rate0, std::initializer_list<std::pair<float, float>> segments)
{
    // The leading count includes rate0, which has no start time. Two segments give count 3 and 4 +
    // 4 + 2 * 8 = 24 bytes, or 8 per counted entry.
    std::vector<KeyField> out{{KeyField::I32, double(segments.size() + 1)}, {KeyField::F32, rate0}};
    for (const auto& s : segments)
    {
        out.push_back({KeyField::F32, s.first});
        out.push_back({KeyField::F32, s.second});
    }
    return out;
}
std::vector<KeyField> I16(std::initializer_list<int> values)
{
    std::vector<KeyField> out;
    for (int v : values) out.push_back({KeyField::I16, double(v)});
    return out;
}
std::vector<KeyField> I8(std::initializer_list<int> values)
{
    std::vector<KeyField> out;
    for (int v : values) out.push_back({KeyField::I8, double(v)});
    return out;
}
}  // namespace key

namespace
{
// Byte sink whose byte order is fixed at construction, so the functions below never have to choose
// one.
class Out
{
public:
    explicit Out(bool bigEndian) : m_BigEndian(bigEndian) {}
    void U8(uint8_t v) { m_Bytes.push_back(char(v)); }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void Bytes(const std::string& s) { m_Bytes += s; }
    const std::string& Result() const { return m_Bytes; }

private:
    void Put(uint32_t v, int n)
    {
        // Big-endian order starts with the highest shift: 0x1234 as two bytes shifts by 8, then 0,
        // giving 12 34.
        for (int i = 0; i < n; i++) U8(uint8_t(v >> (8 * (m_BigEndian ? n - 1 - i : i))));
    }
    std::string m_Bytes;
    bool m_BigEndian;
};

uint32_t FieldBytes(const std::vector<KeyField>& fields)
{
    uint32_t n = 0;
    for (const KeyField& f : fields) n += f.kind == KeyField::I16 ? 2 : f.kind == KeyField::I8 ? 1 : 4;
    return n;
}

// A key: declared size (not on compact tracks), flags (not after the first
// key with shared key flags), then the payload fields.
void WriteKey(Out& out, const Track& track, const TrackEvent& event, size_t index)
{
    // The first key always stores its flags, since later keys on a shared track rely on them.
    bool shared = (track.flags & 0x1000) && index > 0;
    if (!(track.flags & 0x2000))
    {
        // The declared size includes its own 2 bytes and the flags when present: three floats give
        // 2 + 2 + 12 = 16, or 14 for a later key with shared flags.
        uint32_t size = 2 + (shared ? 0 : 2) + FieldBytes(event.key);
        out.U16(uint16_t(event.keySize >= 0 ? uint16_t(event.keySize) : uint16_t(size)));
    }
    if (!shared) out.U16(event.keyFlags);
    for (const KeyField& f : event.key)
    {
        switch (f.kind)
        {
        case KeyField::F32:
        {
            float v = float(f.value);
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            out.U32(bits);
            break;
        }
        // Going through int64_t keeps both ranges: -1 and 4294967295 each come out as 0xFFFFFFFF.
        case KeyField::I32: out.U32(uint32_t(int64_t(f.value))); break;
        case KeyField::I16: out.U16(uint16_t(int32_t(f.value))); break;
        case KeyField::I8: out.U8(uint8_t(int32_t(f.value))); break;
        }
    }
}

void WriteEvent(Out& out, const Track& track, const TrackEvent& event, size_t index, bool wideFlags)
{
    if (track.flags & 0x200)
        out.U8(uint8_t(event.duration));
    else
        out.U16(event.duration);
    // With shared flags only the first event stores them; the others follow them.
    uint16_t flags = (track.flags & 0x800) ? track.events[0].flags : event.flags;
    if (index == 0 || !(track.flags & 0x800))
    {
        if (wideFlags)
            out.U32(flags);
        else
            out.U16(flags);
    }
    // All the type bits are compared together, so 0x80 with another bit of the mask set is a
    // different type and gets no payload. Flag 0x20 is tested first because a reference replaces
    // the payload of any type.
    uint16_t type = flags & 0x17C0;
    if (flags & 0x20)
        out.U32(event.reference);
    else if (type == 0x40)
    {
        // The count is written even when there are no nodes. A node takes 4 + 2 + 1 + 1 = 8 bytes.
        out.U32(event.nodeCount >= 0 ? uint32_t(event.nodeCount) : uint32_t(event.nodes.size()));
        for (const TrackEvent::Node& node : event.nodes)
        {
            out.U32(uint32_t(node.value));
            out.U16(uint16_t(node.param));
            out.U8(node.a);
            out.U8(node.b);
        }
    }
    else if (type == 0x80)
        WriteKey(out, track, event, index);
}

void WriteTrack(Out& out, const Track& track, bool wideFlags, bool streamForm)
{
    out.U16(track.flags);
    out.U16(track.value);
    out.U32(track.dataSize >= 0 ? uint32_t(track.dataSize) : TrackListWriter::DataSize(track));
    // Bit 15 clear means object key and name; bit 15 set means the extra word, unless a bit of
    // 0x3F00 is set, in which case neither is written.
    if (!(track.flags & 0x8000))
    {
        out.U32(track.objectKey);
        // Adding 16 NULs before cutting gives exactly 16 bytes for any length; a name of 16 or
        // more characters ends without a NUL.
        if (!streamForm) out.Bytes((track.name + std::string(16, '\0')).substr(0, 16));
    }
    else if (!(track.flags & 0x3F00))
        out.U32(track.extra);
    out.U32(track.eventCount >= 0 ? uint32_t(track.eventCount) : uint32_t(track.events.size()));
    for (size_t i = 0; i < track.events.size(); i++) WriteEvent(out, track, track.events[i], i, wideFlags);
}
}  // namespace

uint32_t TrackListWriter::KeyPayloadSize(uint16_t f)
{
    // The compressed forms are tested first because they have a fixed size and ignore the second
    // end that 0x40 adds.
    bool rotation = (f & 0x14) != 0;
    if (rotation && (f & 0x0780)) return 8;  // compressed rotation: four i16
    if ((f & 3) && f > 2047) return 12;      // compressed translation: one vector
    uint32_t ends = (f & 0x40) ? 2u : 1u;
    // The low two bits add vectors of 12 bytes: flags 1 give 12, 0x41 give 24, 2 give 24 and 0x43
    // give 48.
    if (f & 3) return 12u * ((f & 3u) - 1u + ends);
    if (f & 4) return 68u * ends;
    if (f & 0x10) return 8u * ends;  // quaternions are kept as four i16
    return 0;
}

uint32_t TrackListWriter::DataSize(const Track& track)
{
    uint32_t size = 0;
    bool compact = (track.flags & 0x2000) != 0;
    for (size_t i = 0; i < track.events.size(); i++)
    {
        const TrackEvent& event = track.events[i];
        uint16_t flags = (track.flags & 0x800) ? track.events[0].flags : event.flags;
        uint16_t type = flags & 0x17C0;
        if (flags & 0x20) continue;  // a reference takes no data
        // Unlike in the file, an empty node list takes nothing here, not even its count. Three
        // nodes take 4 + 24 = 28.
        if (type == 0x40 && !event.nodes.empty()) size += 4 + 8 * uint32_t(event.nodes.size());
        if (type == 0x80 && !compact)
        {
            uint16_t kf = (track.flags & 0x1000) ? track.events[0].keyFlags : event.keyFlags;
            // Only an uncompressed key can carry a time-warp table, at 8 bytes per entry in
            // addition to its 4 + payload bytes.
            bool plain = !((kf & 0x14) && (kf & 0x0780)) && !((kf & 3) && kf > 2047);
            size += 4 + KeyPayloadSize(kf) + ((plain && (kf & 8)) ? 8 * event.warpCount : 0);
        }
    }
    // A compact track's keys take one stride (its first key's) per event.
    if (compact && !track.events.empty()) size += uint32_t(track.events.size()) * KeyPayloadSize(track.events[0].keyFlags);
    return size;
}

std::string TrackListWriter::Write(const TrackList& list, bool bigEndian, bool streamForm)
{
    Out out(bigEndian);
    uint16_t count = list.trackCount >= 0 ? uint16_t(list.trackCount) : uint16_t(list.tracks.size());
    // The same headerWord is passed to WriteTrack, so the marker and the 4-byte event flags always
    // go together.
    if (list.headerWord) out.U16(0x8000);
    out.U16(count);
    out.U16(list.listFlags);
    for (const Track& track : list.tracks) WriteTrack(out, track, list.headerWord, streamForm);
    return out.Result();
}

// The second event has duration 0 and only supplies the end position. Flags 0x8003 select the
// extra word in place of key and name, and 2-byte durations with flags on both events. Each key
// counts 4 + 12 bytes, so the computed data size is 32.
std::string MovingTrackList(uint16_t frames, float travel)
{
    TrackEvent a, b;
    a.duration = frames;
    a.flags = b.flags = 0x0080;
    a.keyFlags = b.keyFlags = 0x0001;
    a.key = key::Floats({0, 0, 0});
    b.key = key::Floats({travel, 0, 0});
    Track t;
    t.flags = 0x8003;
    t.value = 0xFFFF;
    t.events = {a, b};
    TrackList l;
    l.tracks = {t};
    return TrackListWriter::Write(l);
}

}  // namespace contentkit
