/*
 * Translates the results of the update into the keys of the messages shown for them. A raw service
 * code is first classed as an outcome, and the outcome then selects its message; steps, package
 * verdicts and installer results go straight from enum to key. The functions keep no state and
 * only choose among constant texts, so they can be called in any order. A key that may be null has
 * to be tested before use.
 */
#include "update/update_outcome.h"

#include "update/update_context.h"

namespace {

// The two tables below fill these members by position. As all have the same type, a swapped or
// inserted member would compile and silently show the wrong message, so change the order here and
// in both tables together.
struct ProductTexts {
    const char* downloading;
    const char* downloaded;
    const char* unzipping;
    const char* unzipped;
    const char* updated;
    const char* newest;
    const char* noVersion;
    const char* downloadFailed;
    const char* unzipFailed;
};

constexpr ProductTexts kToolTexts{
    "Info_DownloadingFirmwareTool",   "Info_DownloadFirmwareToolSuccessed", "Info_UnzipFirmwareTooling",
    "Info_UnzipFirmwareToolComplete", "Info_FirmwareToolUpdateComplete",    "Info_FirmwareToolIsNewest",
    "Info_CanNotGetFirmwareTool",     "Info_DownloadFirmwareToolFailed",    "Info_UnzipFirmwareToolFailed"};

constexpr ProductTexts kFirmwareTexts{
    "Info_DownloadingFirmware",   "Info_DownloadFirmwareSuccessed", "Info_UnzipFirmwareing",
    "Info_UnzipFirmwareComplete", "Info_FirmwareUpdateComplete",    "Info_FirmwareIsNewest",
    "Info_CanNotGetFirmware",     "Info_DownloadFirmwareFailed",    "Info_UnzipFirmwareFailed"};

// Whatever is not the tool gets the firmware texts. The tables live as long as the program, so the
// reference and the keys taken from it stay valid.
const ProductTexts& TextsOf(UpdateProduct product) {
    return product == UpdateProduct::Tool ? kToolTexts : kFirmwareTexts;
}

} // namespace

// Takes service codes and the tool's own negative results in one number. The two cannot collide:
// 404 comes from the service, while -65537 is RESULT_NO_NETWORK.
QueryOutcome ClassifyQueryResult(std::int32_t result) {
    switch (result) {
    case 0:
        return QueryOutcome::Success;
    case 401:
        return QueryOutcome::ArgumentError;
    case 404:
        return QueryOutcome::RequestNotExist;
    case 500:
        return QueryOutcome::ServerException;
    case RESULT_DATA_ERROR:
        return QueryOutcome::DataError;
    case RESULT_NO_NETWORK:
        return QueryOutcome::NoNetwork;
    case RESULT_NOT_CONFIGURED:
        return QueryOutcome::NotConfigured;
    // Other service codes and the SOAP runtime's errors end here: 503, for one, becomes Unknown.
    default:
        return QueryOutcome::Unknown;
    }
}

// Success and a missing network take their text from "WebInfo", the other outcomes from
// "WebError". The first flag is false for success alone, and the second is true for Unknown alone.
QueryMessage QueryOutcomeMessage(QueryOutcome outcome) {
    switch (outcome) {
    case QueryOutcome::Success:
        return {"WebInfo", "Info_QueryProductInformationSuccess", false, false};
    case QueryOutcome::NoNetwork:
        return {"WebInfo", "Info_NetworkNotConnected", true, false};
    case QueryOutcome::ArgumentError:
        return {"WebError", "Error_ArgError", true, false};
    case QueryOutcome::ServerException:
        return {"WebError", "Error_ServerException", true, false};
    case QueryOutcome::RequestNotExist:
        return {"WebError", "Error_RequestNotExist", true, false};
    case QueryOutcome::DataError:
        return {"WebError", "Error_DataError", true, false};
    case QueryOutcome::NotConfigured:
        return {"WebError", "Error_ServiceNotConfigured", true, false};
    case QueryOutcome::Unknown:
        return {"WebError", "Error_Unknow", true, true};
    }
    // The switch has no default, so a compiler can warn when a new outcome lacks a case; a value
    // outside the enum is treated as Unknown.
    return {"WebError", "Error_Unknow", true, true};
}

// Null means that there is no cause to name, so a caller must test the result before looking up a
// text.
const char* NetFailureKey(platform::NetFailure failure) {
    switch (failure) {
    case platform::NetFailure::None:
        return nullptr;
    case platform::NetFailure::Refused:
        return "Error_CauseRefused";
    case platform::NetFailure::HostNotFound:
        return "Error_CauseHostNotFound";
    case platform::NetFailure::TimedOut:
        return "Error_CauseTimedOut";
    case platform::NetFailure::TlsFailed:
        return "Error_CauseTlsFailed";
    case platform::NetFailure::ProxyFailed:
        return "Error_CauseProxyFailed";
    case platform::NetFailure::HttpStatus:
        return "Error_CauseHttpStatus";
    }
    return nullptr;
}

const char* StepOutcomeKey(UpdateProduct product, StepOutcome outcome) {
    const ProductTexts& texts = TextsOf(product);
    switch (outcome) {
    case StepOutcome::Updated:
        return texts.updated;
    case StepOutcome::AlreadyNewest:
        return texts.newest;
    case StepOutcome::NoVersion:
        return texts.noVersion;
    case StepOutcome::DownloadFailed:
        return texts.downloadFailed;
    case StepOutcome::UnzipFailed:
        return texts.unzipFailed;
    }
    // Reached only by a value outside the enum; the answer is still a real key, so callers need no
    // null test.
    return texts.noVersion;
}

const char* StepProgressKey(UpdateProduct product, StepProgress progress) {
    const ProductTexts& texts = TextsOf(product);
    switch (progress) {
    case StepProgress::Downloading:
        return texts.downloading;
    case StepProgress::Downloaded:
        return texts.downloaded;
    case StepProgress::Unzipping:
        return texts.unzipping;
    case StepProgress::Unzipped:
        return texts.unzipped;
    }
    return texts.downloading;
}

// Installable has no key, because this table only explains why a package is not installed. Test
// for null before making a string of the result.
const char* ToolPackageKey(ToolPackageVerdict verdict) {
    switch (verdict) {
    case ToolPackageVerdict::Installable:
        return nullptr;
    case ToolPackageVerdict::ForOtherSystem:
        return "Info_FirmwareToolForOtherSystem";
    case ToolPackageVerdict::NotConfigured:
        return "Info_FirmwareToolInstallNotConfigured";
    case ToolPackageVerdict::Unsigned:
        return "Info_FirmwareToolUnsigned";
    case ToolPackageVerdict::BadSignature:
        return "Info_FirmwareToolBadSignature";
    case ToolPackageVerdict::Unreadable:
        return "Info_FirmwareToolUnreadable";
    case ToolPackageVerdict::OtherProgram:
        return "Info_FirmwareToolOtherProgram";
    case ToolPackageVerdict::OtherArchitecture:
        return "Info_FirmwareToolOtherArchitecture";
    case ToolPackageVerdict::NotNewer:
        return "Info_FirmwareToolNotNewer";
    case ToolPackageVerdict::Missing:
        return "Info_FirmwareToolPackageMissing";
    }
    return nullptr;
}

// Unlike the package verdicts, each outcome here has a key, success included, and even the
// fallback is not null.
const char* InstallOutcomeKey(InstallOutcome outcome) {
    switch (outcome) {
    case InstallOutcome::Installing:
        return "Info_InstallingFirmwareTool";
    case InstallOutcome::Installed:
        return "Info_FirmwareToolInstalled";
    case InstallOutcome::RestartByHand:
        return "Info_RestartFirmwareToolByHand";
    case InstallOutcome::Failed:
        return "Info_InstallFirmwareToolFailed";
    case InstallOutcome::NotStarted:
        return "Info_InstallerNotStarted";
    case InstallOutcome::Started:
        return "Info_InstallerStarted";
    }
    return "";
}

// Replaces the first "{0}" only, and does not search the inserted value again. "Version {0} is
// ready" with "1.4.0" finds the mark at 8, replaces its 3 characters and gives "Version 1.4.0 is
// ready"; a text without the mark comes back unchanged and the value is dropped.
std::string WithValue(std::string text, const std::string& value) {
    const size_t at = text.find("{0}");
    if (at != std::string::npos)
        text.replace(at, 3, value);
    return text;
}
