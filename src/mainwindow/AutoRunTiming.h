#pragma once

// The pace of the all-engines run and of the scheduler, in milliseconds. Tests shorten it
// so that a due project runs end to end in seconds.
struct AutoRunTiming
{
    // How often the scheduler looks for a due project.
    int tickMs = 60000;
    // The pause between a scheduled engine's end and the next step.
    int nextStepMs = 1000;
    // The keyword window's delay between being armed and starting its lookup.
    int startDelayMs = 1000;
    // A scheduled engine that shows no sign of life for this long is given up.
    int watchdogMs = 15 * 60 * 1000;
};
