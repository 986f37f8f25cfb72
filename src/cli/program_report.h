#pragma once

#include "cli/exit_codes.h"
#include "device/interface_list.h"
#include "programming/program_failure.h"
#include "settings/settings_context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// How one programming run ended, as the JSON document and the closing message tell it. An empty text is a
// value that is not known, written as null.
struct ProgramReport {
    std::string port;
    std::string serial;
    std::string image;
    std::optional<std::uint64_t> imageBytes;
    std::string imageMd5;     // of the bytes the job read and sent
    std::string imageVersion; // the program folder's firmware version, when its image was the one
    std::uint32_t bytesSent = 0;
    ProgramResult result{kExitOk, "success"};
    std::string message;
    double seconds = 0;
    std::string log;      // the job's communication log, when one was made
    std::string nextStep; // what the user does now, after a failure or a stop
};

// `program`'s document; `choices`: the interfaces a user has to choose among, when given.
std::string ProgramDocument(const ProgramReport& report,
                            const std::vector<AttachedInterface>* choices = nullptr);
// `program --all`'s document: one report per device and the run's own result and message.
std::string AllDocument(const std::vector<ProgramReport>& devices, int programmed,
                        const ProgramReport& whole);

// The size of the file at `path`, when it can be measured.
std::optional<std::uint64_t> FileSize(const std::string& path);

// The job's message for a refused image with what is wrong with the file named `shown` (as the user gave it)
// at `path`; `size` is set when the file could be measured.
std::string ImageProblemText(const CSettingsContext& texts, const std::string& shown, const std::string& path,
                             programming::ProgramFailure failure, std::optional<std::uint64_t>& size);

} // namespace cli
