#pragma once

#include "platform/net_failure.h"
#include "update/tool_package.h"

#include <cstdint>
#include <string>

// What the update's steps came to, apart from how it is said: one table maps each outcome to its text.

// How the service conversation ended.
enum class QueryOutcome {
    Success,
    NoNetwork,
    ArgumentError,
    ServerException,
    RequestNotExist,
    DataError,
    NotConfigured,
    Unknown, // any other code: the service's, the HTTP status or the SOAP runtime's
};
// Keep it the last outcome: the table's test walks every outcome up to it.
inline constexpr QueryOutcome kLastQueryOutcome = QueryOutcome::Unknown;

QueryOutcome ClassifyQueryResult(std::int32_t result);

struct QueryMessage {
    const char* section;
    const char* key;
    bool popup;
    bool appendResult; // the result follows the text in decimal
};
QueryMessage QueryOutcomeMessage(QueryOutcome outcome);

// Key in section "WebError" of the text that says why the service could not be reached or heard ("{0}": the
// cause's detail), added to the outcome's message; nullptr when the cause is not known.
const char* NetFailureKey(platform::NetFailure failure);

enum class UpdateProduct { Tool, Firmware };

// How one product's step ended.
enum class StepOutcome { Updated, AlreadyNewest, NoVersion, DownloadFailed, UnzipFailed };
inline constexpr StepOutcome kLastStepOutcome = StepOutcome::UnzipFailed;

enum class StepProgress { Downloading, Downloaded, Unzipping, Unzipped };
inline constexpr StepProgress kLastStepProgress = StepProgress::Unzipped;

inline constexpr const char* kStepSection = "WebInfo";

// Key in kStepSection of the summary line for a step's outcome; a failed download or unpack is also
// announced with it at once.
const char* StepOutcomeKey(UpdateProduct product, StepOutcome outcome);
const char* StepProgressKey(UpdateProduct product, StepProgress progress);

// Key in kStepSection of the summary line for a tool package that this system does not install (nullptr for
// an installable one: its line is the one of an updated tool); "{0}" in the text stands for the verdict's
// detail, or the published version for a package this system cannot take.
const char* ToolPackageKey(ToolPackageVerdict verdict);

// How handing the tool package to the system's installer ended; each has its status text in kStepSection
// ("{0}": the new version, the installer's exit code or its program).
enum class InstallOutcome { Installing, Installed, RestartByHand, Failed, NotStarted, Started };
const char* InstallOutcomeKey(InstallOutcome outcome);

// The text with its "{0}" replaced by the value.
std::string WithValue(std::string text, const std::string& value);
