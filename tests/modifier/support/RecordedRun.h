#pragma once
// Drives the time recorder over one object in 16,666 µs frames: a recording
// whose state the caller sets from the game time, then a rewind checked at
// every frame against the recorder's time.

#include <cstdint>

#include "anim/TIMErecorder.h"
#include "engine/Sound/SNDinterface.h"
#include "pc/TIMframe.h"

namespace mdftest
{

class RecordedRun
{
public:
    static constexpr uint64_t Frame = 16666;

    explicit RecordedRun(OBJ_tdst_GameObject* object)
    {
        TIM_gull_TimeUs = m_Start;
        TIM_gull_FrameTimeUs = Frame;
        m_Recorder.AddObject(object);
        m_Recorder.Start();
    }
    ~RecordedRun()
    {
        m_Recorder.RemoveAll();
        SND_gi_SoundAllowed = 1;  // a rewind left running would keep later sounds refused
    }

    /// Seconds since the start at game time t.
    double Seconds(uint64_t t) const { return double(t - m_Start) / 1e6; }

    /// `frames` recorded frames; set(seconds) puts the scene in its state first.
    template <typename Set>
    void Record(int frames, Set&& set)
    {
        for (int i = 0; i < frames; ++i)
        {
            TIM_gull_TimeUs += Frame;
            set(Seconds(TIM_gull_TimeUs));
            m_Recorder.Update();
        }
    }
    /// Starts a rewind and runs `frames` of it; check(frame, seconds) sees the
    /// state after each step at the recorder's time.
    template <typename Check>
    void Rewind(int frames, Check&& check)
    {
        m_Recorder.StartRewind();
        for (int i = 0; i < frames && m_Recorder.IsRewinding(); ++i)
        {
            TIM_gull_TimeUs += Frame;
            m_Recorder.RewindStep();
            check(i, Seconds(m_Recorder.GetTime()));
        }
    }
    CTimeRecorder& Recorder() { return m_Recorder; }

private:
    CTimeRecorder m_Recorder;
    uint64_t m_Start = 5000000;
};

}  // namespace mdftest
