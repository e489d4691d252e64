#pragma once
// A sound bank whose events all play one looping tone: the hero's sound
// tests start the game's sound on a loopback output with it.

#include <cstdint>
#include <initializer_list>

#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"

namespace herotest
{
inline contentkit::SoundBank ToneBank(std::initializer_list<uint32_t> events)
{
    contentkit::SoundSample tone;
    tone.editorId = 0x21;
    for (uint32_t f = 0; f < 4410; ++f) tone.samples.push_back(int16_t((f % 100) * 200));
    tone.loops = true;
    contentkit::SoundBank bank;
    bank.resources = {contentkit::SampleRecord(tone)};
    bank.subBlocks = {{0, contentkit::SampleData(tone)}};
    for (uint32_t id : events) bank.events.push_back(contentkit::SoundPlayEvent(id, 0, false));
    return bank;
}
}  // namespace herotest
