#pragma once

#include "fault_draw.h"

#include <cstdint>
#include <string>

// What one job of the soak did, as the device, the window and the process saw it.
struct SoakJobResult {
    int exitCode = -1;
    std::string finalKey; // language key of the last text shown in the message box; empty when none
    bool deviceHasImage =
        false; // the device holds the image under its name and size, and accepted its digest
    bool hungUp = false;
    std::uint32_t elapsedMs = 0; // protocol time from the start of the job to its end
    std::uint32_t allowedMs = 0;
    int portsOpen = 0;        // descriptors still open on the port once the job has ended
    bool flagCleared = false; // the job flag was 0 when the worker ended, so the window's timer saw the end
    int descriptorsLeaked = 0;
};

// Runs one programming job on a worker thread against the simulated device, on the protocol clock, while
// this thread plays the window's timer. languageFile is the text of the language file to install. A job
// whose worker does not end within minutes ends the process.
SoakJobResult RunSoakJob(const SoakJobPlan& plan, const std::string& languageFile, int realWaitMs);
