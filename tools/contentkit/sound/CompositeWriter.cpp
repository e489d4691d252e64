/*
 * Turns composite sound descriptions into fixed-size records plus variable-length tables. Each
 * function appends its tables to the shared extra string and stores their byte offsets in the
 * record, so extra may only grow between calls: inserting or removing earlier bytes would break
 * offsets already handed out. Signed values are stored as their 32-bit two's complement pattern.
 */
#include "contentkit/sound/CompositeWriter.h"

#include "contentkit/sound/SoundProjectWriter.h"

namespace contentkit
{
namespace
{
void Put(std::string* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out->push_back(char(value >> (8 * i)));
}

// Fills the fields the five kinds share and leaves the rest zero. table must be the size of extra
// just before the entries are appended, which is why callers build the header first.
std::string Header(uint32_t editorId, uint32_t type, int32_t volumeOffset, uint32_t table)
{
    std::string r(128, '\0');
    PokeU32(&r, 0, editorId);
    PokeU32(&r, 4, type);
    PokeU32(&r, 12, table);
    PokeU32(&r, 20, uint32_t(volumeOffset));
    return r;
}

// A part takes five words, 20 bytes, the last of them zero; the transition part of a theme has the
// same layout.
void PutPart(std::string* out, const SoundThemePart& p)
{
    Put(out, p.resource);
    Put(out, p.loopGroup ? 1 : 0);
    Put(out, p.groupEnd ? 1 : 0);
    Put(out, p.repeat);
    Put(out, 0);
}
}  // namespace

std::string SequenceRecord(const SoundSequence& s, std::string* extra)
{
    // With 100 bytes already in extra, three entries get table offset 100 and extra grows to 112.
    std::string r = Header(s.editorId, 4, s.volumeOffset, uint32_t(extra->size()));
    for (uint32_t e : s.entries) Put(extra, e);
    PokeU32(&r, 24, s.loops ? 1 : 0);
    PokeU32(&r, 28, s.loopStart);
    PokeU32(&r, 32, s.loopEnd);
    PokeU32(&r, 36, s.loopCount);
    PokeU32(&r, 40, uint32_t(s.entries.size()));
    return r;
}

std::string SwitchRecord(const SoundSwitch& s, std::string* extra)
{
    std::string r = Header(s.editorId, 8, s.volumeOffset, uint32_t(extra->size()));
    for (const auto& e : s.entries)
    {
        // The resource comes first, then the value to match; a match value of -1 is stored as
        // 0xFFFFFFFF.
        Put(extra, e.first);
        Put(extra, uint32_t(e.second));
    }
    PokeU32(&r, 24, uint32_t(s.entries.size()));
    PokeU32(&r, 28, s.paramIndex);
    PokeU32(&r, 32, uint32_t(s.defaultValue));
    PokeU32(&r, 36, s.reevaluate ? 1 : 0);
    return r;
}

std::string RandomRecord(const SoundRandom& s, std::string* extra)
{
    std::string r = Header(s.editorId, 10, s.volumeOffset, uint32_t(extra->size()));
    for (const SoundRandomEntry& e : s.entries)
    {
        Put(extra, e.resource);
        Put(extra, uint32_t(e.weight));
        Put(extra, e.repeat ? 1 : 0);
    }
    PokeU32(&r, 24, uint32_t(s.entries.size()));
    PokeU32(&r, 28, uint32_t(s.silence));
    PokeU32(&r, 32, s.silenceRepeat ? 1 : 0);
    return r;
}

// Points first, then each layer's curves, then the layer table.
std::string MultiLayerRecord(const SoundMultiLayer& m, std::string* extra)
{
    // Offsets are noted as each table is begun, because a table can only point to bytes already
    // placed. One layer with one curve of two points, on an empty extra, puts the points at 0, the
    // curve table at 16 and the layer table at 40.
    std::vector<uint32_t> curveTables;
    for (const SoundLayer& l : m.layers)
    {
        std::vector<uint32_t> pointTables;
        for (const SoundLayerCurve& c : l.curves)
        {
            pointTables.push_back(uint32_t(extra->size()));
            for (const auto& p : c.points)
            {
                Put(extra, uint32_t(p.first));
                Put(extra, uint32_t(p.second));
            }
        }
        // Noted even for a layer without curves, so curveTables keeps one entry per layer and the
        // index below stays in step.
        curveTables.push_back(uint32_t(extra->size()));
        for (size_t i = 0; i < l.curves.size(); ++i)
        {
            Put(extra, l.curves[i].target);
            Put(extra, l.curves[i].param);
            Put(extra, uint32_t(l.curves[i].points.size()));
            Put(extra, pointTables[i]);
            Put(extra, 0);
            Put(extra, 0);
        }
    }
    // Built only now, since the record must point to the layer table and not to the points and
    // curves before it.
    std::string r = Header(m.editorId, 14, m.volumeOffset, uint32_t(extra->size()));
    for (size_t i = 0; i < m.layers.size(); ++i)
    {
        const SoundLayer& l = m.layers[i];
        Put(extra, l.resource);
        Put(extra, uint32_t(l.curves.size()));
        Put(extra, curveTables[i]);
        Put(extra, uint32_t(l.switchBit));
        Put(extra, l.invert ? 1 : 0);
        Put(extra, 0);
        Put(extra, 0);
    }
    PokeU32(&r, 24, uint32_t(m.layers.size()));
    return r;
}

std::string ThemeRecord(const SoundTheme& t, std::string* extra)
{
    std::string r = Header(t.editorId, 12, t.volumeOffset, uint32_t(extra->size()));
    for (const SoundThemePart& p : t.parts) PutPart(extra, p);
    // All ones mark a theme without a transition part; offset 0 could not, as it is a valid place
    // in extra.
    PokeU32(&r, 44, 0xFFFFFFFFu);
    if (t.hasEnd)
    {
        // The transition part lies right behind the playlist but is not in the part count: after
        // three parts on an empty extra it is at 60.
        PokeU32(&r, 44, uint32_t(extra->size()));
        PutPart(extra, t.end);
    }
    PokeU32(&r, 24, t.startIndex);
    PokeU32(&r, 28, t.playOnce ? 1 : 0);
    PokeU32(&r, 40, uint32_t(t.parts.size()));
    PokeU32(&r, 48, uint32_t(t.fade1));
    PokeU32(&r, 52, uint32_t(t.curve1));
    PokeU32(&r, 56, uint32_t(t.fade2));
    PokeU32(&r, 60, uint32_t(t.curve2));
    PokeU32(&r, 64, t.immediate ? 1 : 0);
    PokeU32(&r, 68, t.trackMask);
    PokeU32(&r, 72, t.mode);
    return r;
}

}  // namespace contentkit
