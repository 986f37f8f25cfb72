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

// Whether two paths name the same place, by their text (a copy's folder may be gone by the time it is
// compared: another test's next copy removes it once its installer has ended).
bool SamePath(const std::string& a, const std::string& b);

// Names the file the stand-ins started from now on report into (they inherit it from this process).
void ReportStandInsTo(const std::string& file);
// Makes the stand-ins started from now on run until `file` exists; an empty name lets them end at once.
void HoldStandInsUntil(const std::string& file);
// Waits up to ten seconds for a stand-in's report in `file`.
std::optional<StandInReport> WaitForStandIn(const std::string& file);
