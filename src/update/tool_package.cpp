/*
 * Decides whether a Debian package may replace the running tool. The folder search sorts its
 * candidates and hands them one at a time to the single-file check, which looks for the file, the
 * settings and the detached signature before it asks dpkg for the control fields. The first check
 * that fails fixes the verdict, so a later one can rely on those before it. No state is kept
 * between calls; each answer carries the verdict, the path and, where one applies, the value it
 * turned on.
 */
#include "update/tool_package.h"

#include "update/package_signature.h"

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/process_run.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// dpkg answers in milliseconds; the bound only keeps a hung one from holding the update.
constexpr int kDpkgTimeoutMs = 10000;

// The size test must come first: for a text shorter than the suffix the subtraction would wrap
// around and substr would throw.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           platform::EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// A bare file name lies in the current folder, hence "."; "/opt/fw.deb" gives "/opt", without the
// slash that callers add themselves.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    return std::string(text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1));
}

// Output counts only after a normal exit with code 0. Any other ending comes back as nothing, so
// callers never parse half an answer.
std::optional<std::string> Dpkg(const std::string& program, const std::vector<std::string>& arguments,
                                const platform::StopSignal* stop) {
    platform::RunOptions options;
    options.captureOutput = true;
    options.timeoutMs = kDpkgTimeoutMs;
    options.stop = stop;
    platform::RunResult run = platform::RunProgram(program, arguments, options);
    if (run.end != platform::RunEnd::Exited || run.exitCode != 0)
        return std::nullopt;
    return std::move(run.output);
}

// The package's control fields, as "Name: value" lines.
std::map<std::string, std::string> ControlFields(const std::string& path, const platform::StopSignal* stop) {
    std::map<std::string, std::string> fields;
    // "--" ends the options: a file name cannot be taken for one.
    const std::optional<std::string> output =
        Dpkg("dpkg-deb", {"--field", "--", path, "Package", "Version", "Architecture"}, stop);
    if (!output)
        return fields;
    size_t start = 0;
    while (start < output->size()) {
        // The last line counts even when no line end follows it.
        size_t end = output->find('\n', start);
        if (end == std::string::npos)
            end = output->size();
        const std::string_view line(output->data() + start, end - start);
        // Only the first colon separates name and value, so "Version: 2:1.4.0-1" keeps its epoch
        // in the value.
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos)
            fields[std::string(line.substr(0, colon))] = Trimmed(line.substr(colon + 1));
        start = end + 1;
    }
    return fields;
}

// Empty when dpkg gave no usable answer; the package check turns that into Unreadable rather than
// comparing against it.
std::string MachineArchitecture(const platform::StopSignal* stop) {
    const std::optional<std::string> output = Dpkg("dpkg", {"--print-architecture"}, stop);
    return output ? Trimmed(*output) : std::string();
}

// A Debian version as the tool's versions read: without the epoch ("2:") and the revision ("-1").
VersionNumber DebianVersion(std::string text) {
    const size_t colon = text.find(':');
    if (colon != std::string::npos)
        text.erase(0, colon + 1);
    // The last dash starts the revision, since the part before it may hold dashes of its own:
    // "2:1.4-rc1-2" becomes "1.4-rc1", and "1.4.0" stays whole.
    const size_t dash = text.rfind('-');
    if (dash != std::string::npos)
        text.erase(dash);
    return ParseVersion(text);
}

} // namespace

std::optional<std::string> ToolPackageSignature(const std::string& path) {
    const std::string wanted = NameOf(path) + ".p7s";
    const std::string folder = FolderOf(path);
    // The exact spelling is tried first, which spares the folder listing and settles which file
    // wins if several differ only in case.
    if (platform::IsRegularFile(folder + "/" + wanted))
        return folder + "/" + wanted;
    // The entry's own spelling is returned, because a case-sensitive file system would not find
    // the wanted one.
    for (const platform::DirEntry& entry : platform::ListDirectory(folder))
        if (!entry.isDirectory && platform::EqualNoCase(entry.name, wanted))
            return folder + "/" + entry.name;
    return std::nullopt;
}

ToolPackage ExamineToolPackageFile(const std::string& path, const VersionNumber& running,
                                   const UpdateConfig& config, const platform::StopSignal* stop) {
    ToolPackage package{ToolPackageVerdict::Installable, path, {}};
    // Writes into the shared result and returns a copy of it, so that each check below can end the
    // examination in one statement.
    const auto judged = [&](ToolPackageVerdict verdict, std::string detail = {}) {
        package.verdict = verdict;
        package.detail = std::move(detail);
        return package;
    };
    if (!platform::IsRegularFile(path))
        return judged(ToolPackageVerdict::Missing);
    if (config.publisher.empty() || config.trustAnchorPath.empty())
        return judged(ToolPackageVerdict::NotConfigured);
    // Nothing the package says of itself counts before its signature does.
    const std::optional<std::string> signature = ToolPackageSignature(path);
    if (!signature)
        return judged(ToolPackageVerdict::Unsigned);
    if (!VerifyDetachedSignature(path, *signature, config.publisher, config.trustAnchorPath))
        return judged(ToolPackageVerdict::BadSignature);

    // Not const, because the lookups below use operator[]: a field dpkg did not print appears as
    // an empty one and is caught by the same test as a blank value.
    std::map<std::string, std::string> fields = ControlFields(path, stop);
    const std::string machine = MachineArchitecture(stop);
    if (fields["Package"].empty() || fields["Version"].empty() || fields["Architecture"].empty() ||
        machine.empty())
        return judged(ToolPackageVerdict::Unreadable);
    if (fields["Package"] != FWTOOL_PACKAGE_NAME)
        return judged(ToolPackageVerdict::OtherProgram, fields["Package"]);
    // The names must match exactly, so a package marked "all" is turned away as well.
    if (fields["Architecture"] != machine)
        return judged(ToolPackageVerdict::OtherArchitecture, fields["Architecture"]);
    // An equal version is refused too: with 1.4.0 running, "1:1.4.0-2" is compared as 1.4.0 and is
    // not newer, while the detail keeps the full Debian text. When the running version is not set,
    // this check is skipped.
    if (running.IsSet() && DebianVersion(fields["Version"]) <= running)
        return judged(ToolPackageVerdict::NotNewer, fields["Version"]);
    package.detail = fields["Version"];
    return package;
}

bool OffersThisSystem(const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name.find('/') == std::string::npos && EndsWithNoCase(name, ".deb");
    });
}

ToolPackage ExamineToolPackage(const std::string& folder, const VersionNumber& running,
                               const UpdateConfig& config, const platform::StopSignal* stop) {
    std::vector<std::string> names;
    for (const platform::DirEntry& entry : platform::ListDirectory(folder))
        if (!entry.isDirectory && EndsWithNoCase(entry.name, ".deb"))
            names.push_back(entry.name);
    // Sorting makes the choice independent of the listing order. It compares text, not versions:
    // "fw_1.10.deb" comes before "fw_1.9.deb" and wins if both are installable.
    std::sort(names.begin(), names.end());
    std::optional<ToolPackage> first;
    for (const std::string& name : names) {
        ToolPackage package = ExamineToolPackageFile(folder + "/" + name, running, config, stop);
        if (package.verdict == ToolPackageVerdict::Installable)
            return package;
        // Only the first refusal is kept; later ones are dropped, but the search goes on for an
        // installable package.
        if (!first)
            first = std::move(package);
    }
    // Without a candidate the default verdict, ForOtherSystem, stands with an empty path.
    return first ? *first : ToolPackage{};
}
