#pragma once

#include <optional>
#include <string>

// The installer stand-ins the Windows tests start (installer_stand_in.cpp), built beside the test program:
// "" is the one without a version resource, "newer", "upper_case" and "other_program" carry one.
std::string StandIn(const std::string& variant);

// What a started stand-in wrote: its own path and its working folder.
struct StandInReport {
    std::string path;
    std::string folder;
};

// Names the file the stand-ins started from now on report into (they inherit it from this process).
void ReportStandInsTo(const std::string& file);
// Waits up to ten seconds for a stand-in's report in `file`.
std::optional<StandInReport> WaitForStandIn(const std::string& file);
