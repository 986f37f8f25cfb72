#include "stand_in_win32.h"

#include "platform/ascii_case.h"
#include "platform/executable_path.h"
#include "platform/path_separator.h"
#include "support/temp_dir.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

std::string StandIn(const std::string& variant) {
    return std::filesystem::path(platform::ExecutablePath()).parent_path().string() +
           platform::PathSeparator() + "installer_stand_in" + (variant.empty() ? "" : "_" + variant) + ".exe";
}

bool SamePath(const std::string& a, const std::string& b) {
    const auto text = [](const std::string& path) {
        std::string normal = std::filesystem::path(path).lexically_normal().string();
        // Normalising keeps a trailing separator, so it is cut here; the limit of 3 leaves a drive
        // root such as "C:\" whole.
        while (normal.size() > 3 && (normal.back() == '\\' || normal.back() == '/'))
            normal.pop_back();
        return normal;
    };
    return platform::EqualNoCase(text(a), text(b));
}

void ReportStandInsTo(const std::string& file) {
    SetEnvironmentVariableW(L"FWTOOL_STAND_IN_REPORT", std::filesystem::path(file).wstring().c_str());
}

void HoldStandInsUntil(const std::string& file) {
    SetEnvironmentVariableW(L"FWTOOL_STAND_IN_RELEASE",
                            file.empty() ? nullptr : std::filesystem::path(file).wstring().c_str());
}

std::optional<StandInReport> WaitForStandIn(const std::string& file) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        const std::string text = Exists(file) ? ReadFileBytes(file) : std::string();
        const size_t first = text.find('\n');
        const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
        // Both lines must have ended, so a half-written report is read again: "a\nb" waits,
        // "a\nb\n" gives path "a" and folder "b".
        if (second != std::string::npos)
            return StandInReport{text.substr(0, first), text.substr(first + 1, second - first - 1)};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}
