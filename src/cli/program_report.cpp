/*
 * Turns the outcome of programming runs into JSON text and explains a refused image in words. Both
 * document builders open and close the JSON objects and share one helper that writes a report's
 * members, so a device reads the same alone or in a list. The image text joins a general sentence
 * for the failure with a detail naming the file.
 */
#include "cli/program_report.h"

#include "cli/cli_text.h"
#include "cli/json_writer.h"
#include "programming/programming_context.h"

#include <filesystem>

namespace cli {

namespace {

// Writes members into an object the caller has already opened and must close, so the caller can
// add members of its own after them.
void WriteReport(JsonWriter& json, const ProgramReport& report) {
    json.Key("port").StringOrNull(report.port);
    json.Key("serial").StringOrNull(report.serial);
    json.Key("image").StringOrNull(report.image);
    json.Key("imageBytes");
    // An unset size becomes null, which keeps it distinct from 0, the size of an empty file.
    if (report.imageBytes)
        json.Number(static_cast<std::int64_t>(*report.imageBytes));
    else
        json.Null();
    json.Key("imageMd5").StringOrNull(report.imageMd5);
    json.Key("imageVersion").StringOrNull(report.imageVersion);
    json.Field("bytesSent", report.bytesSent)
        .Field("result", std::string(report.result.name))
        .Field("exitCode", report.result.exitCode);
    json.Key("message").StringOrNull(report.message);
    json.Key("log").StringOrNull(report.log);
    json.Key("nextStep").StringOrNull(report.nextStep);
    json.Key("seconds").Seconds(report.seconds);
}

} // namespace

std::string ProgramDocument(const ProgramReport& report, const std::vector<AttachedInterface>* choices) {
    JsonWriter json;
    json.BeginObject();
    WriteReport(json, report);
    // A null pointer leaves the key out, while an empty list still gives an empty array.
    if (choices) {
        json.Key("interfaces").BeginArray();
        for (const AttachedInterface& item : *choices) {
            json.BeginObject();
            json.Key("port").StringOrNull(item.port);
            json.Key("serial").StringOrNull(item.serial);
            json.Key("product").StringOrNull(item.product);
            json.EndObject();
        }
        json.EndArray();
    }
    return json.EndObject().Text();
}

// The failed count is derived, so `programmed` must count entries of `devices`: 3 reports with 2
// programmed give 1. Of `whole`, only the result, exit code and message are written.
std::string AllDocument(const std::vector<ProgramReport>& devices, int programmed,
                        const ProgramReport& whole) {
    JsonWriter json;
    json.BeginObject().Key("devices").BeginArray();
    for (const ProgramReport& device : devices) {
        json.BeginObject();
        WriteReport(json, device);
        json.EndObject();
    }
    json.EndArray()
        .Field("programmed", programmed)
        .Field("failed", static_cast<int>(devices.size()) - programmed)
        .Field("result", std::string(whole.result.name))
        .Field("exitCode", whole.result.exitCode);
    json.Key("message").StringOrNull(whole.message);
    return json.EndObject().Text();
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
    std::error_code error;
    // The u8string has the path's bytes read as UTF-8 instead of the platform's narrow encoding;
    // the error_code form reports failure without throwing.
    const std::uintmax_t bytes =
        std::filesystem::file_size(std::filesystem::path(std::u8string(path.begin(), path.end())), error);
    if (error)
        return std::nullopt;
    return bytes;
}

std::string ImageProblemText(const CSettingsContext& texts, const std::string& shown, const std::string& path,
                             programming::ProgramFailure failure, std::optional<std::uint64_t>& size) {
    using programming::ProgramFailure;
    std::string text =
        texts.GetLangText(programming::kProgramSection, programming::ProgramMessageKey(failure));
    std::error_code error;
    const std::filesystem::path file = std::filesystem::path(std::u8string(path.begin(), path.end()));
    std::string detail;
    // Only this branch and the next write `size`; for other failures the caller's value stays.
    if (failure == ProgramFailure::ImageEmpty) {
        size = 0;
        detail = CliText(texts, "err_ImageEmpty", {shown});
    } else if (failure == ProgramFailure::ImageTooLarge) {
        size = FileSize(path);
        detail =
            CliText(texts, "err_ImageTooLarge",
                    {shown, size ? std::to_string(*size) : "?", std::to_string(programming::kMaxImageSize)});
    } else if (!std::filesystem::exists(file, error)) {
        detail = CliText(texts, "err_ImageMissing", {shown});
    } else {
        detail = CliText(texts, "err_ImageUnreadable", {shown});
    }
    return text.empty() ? detail : text + " " + detail;
}

} // namespace cli
