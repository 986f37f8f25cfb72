/*
 * Translates package verdicts to process exit codes and back through one table searched in both
 * directions.
 */
#include "update/helper_exit.h"

namespace {

struct Refusal {
    ToolPackageVerdict verdict;
    int code;
};
// Order matters for the way back: 83 stands here twice with Unreadable first, so ForOtherSystem
// goes out as 83 and returns as Unreadable.
constexpr Refusal kRefusals[] = {
    {ToolPackageVerdict::NotConfigured, 80},  {ToolPackageVerdict::Unsigned, 81},
    {ToolPackageVerdict::BadSignature, 82},   {ToolPackageVerdict::Unreadable, 83},
    {ToolPackageVerdict::OtherProgram, 84},   {ToolPackageVerdict::OtherArchitecture, 85},
    {ToolPackageVerdict::NotNewer, 86},       {ToolPackageVerdict::Missing, 87},
    {ToolPackageVerdict::ForOtherSystem, 83}, // a Debian package is all the helper reads
};

} // namespace

int HelperExitCode(ToolPackageVerdict verdict) {
    if (verdict == ToolPackageVerdict::Installable)
        return kHelperInstalled;
    for (const Refusal& refusal : kRefusals)
        if (refusal.verdict == verdict)
            return refusal.code;
    // A verdict without a table entry is reported as 71, as if the helper could not run.
    return kHelperCannotRun;
}

std::optional<ToolPackageVerdict> HelperRefusal(int exitCode) {
    if (exitCode == kHelperSettingsUnsafe)
        return ToolPackageVerdict::NotConfigured;
    // The first entry of a code is its verdict.
    for (const Refusal& refusal : kRefusals)
        if (refusal.code == exitCode)
            return refusal.verdict;
    return std::nullopt;
}
