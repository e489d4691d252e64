#pragma once
// Shared by the fuzz targets that stage a scene of scripted objects (the
// script tests' kit worlds) and run steps on it: the run of one input, which
// the fatal report may end at any point, and what every input puts back for
// the next one.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "FuzzSupport.h"
#include "ai/functions/AIFtime.h"

/// Mostly small values in quarter steps; now and then a large one, an
/// infinity or a NaN.
inline float FUZZ_AnyFloat(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    if (pick == 255) return std::numeric_limits<float>::quiet_NaN();
    if (pick == 254) return std::numeric_limits<float>::infinity();
    if (pick == 253) return -std::numeric_limits<float>::infinity();
    if (pick >= 240) return float(pick - 240) * 1000.0f;
    return float(int8_t(in.Byte())) * 0.25f;
}

/// Runs one input's staging and steps (run()); the fatal report ends them,
/// an accepted end of an input (the scene built inside run() goes with it).
/// Then puts back what an input may leave set for the next: the AI time
/// scale at 1 and no scripted bridge answers. Answers 0, what
/// LLVMFuzzerTestOneInput answers.
template <class Run>
int FUZZ_RunScene(Run run)
{
    try
    {
        run();
    }
    catch (const FuzzFatalReport&)
    {
    }
    AI_EvalFunc_TIMESetScale_C(1.0f);
    return 0;
}

/// The steps of an input: step() while the input lasts, at most maxSteps
/// times (a step checks what it must), then end() once (the last frame and
/// its check).
template <class Step, class End>
void FUZZ_Steps(const FuzzReader& in, size_t maxSteps, Step step, End end)
{
    for (size_t n = 0; n < maxSteps && in.More(); ++n) step();
    end();
}

/// The steps of an input with frames among them: a frame (and its check)
/// before the first step, after a step one time in three as the input says,
/// and after the last.
template <class Step, class Frame>
void FUZZ_StepsWithFrames(FuzzReader& in, size_t maxSteps, Step step, Frame frame)
{
    frame();
    FUZZ_Steps(
        in, maxSteps,
        [&] {
            step();
            if (in.Byte() % 3 == 0) frame();
        },
        frame);
}
