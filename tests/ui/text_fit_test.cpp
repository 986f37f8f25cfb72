// Every shipped text must fit the control that shows it, in the tool's own fonts, without being cut: a
// caption that runs over its button or a message whose last line falls below its box is lost to the user.

#include "settings/app_paths.h"
#include "settings/program_locations.h"
#include "settings/settings_context.h"
#include "ui/ui_font.h"
#include "update/update_outcome.h"

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The codes of the language table; every one ships as langs/lang_<code>.ini.
const char* const kLanguages[] = {"cn", "en", "TW", "ja", "ko", "de", "fr", "es", "it", "pt", "ru", "ar",
                                  "tr", "pl", "nl", "sv", "da", "FI", "cs", "hu", "el", "RO", "sr", "fa"};

// Values the texts are followed by at run time, as wide as they come in practice.
const std::string kToolVersion = "V1.02.003";
const std::string kFirmwareVersion = "1.02.003";
// A server's HTTP status or a SOAP runtime's error number.
const std::string kErrorCode = "503";

struct Sample {
    std::string what;
    std::string text;
};
using Texts = std::function<std::vector<Sample>(const CSettingsContext&)>;

Texts Keys(std::string section, std::vector<std::string> keys) {
    return [section, keys](const CSettingsContext& ctx) {
        std::vector<Sample> out;
        for (const std::string& key : keys)
            out.push_back({key, ctx.GetLangText(section, key)});
        return out;
    };
}

Texts Both(Texts a, Texts b) {
    return [a, b](const CSettingsContext& ctx) {
        std::vector<Sample> out = a(ctx);
        for (Sample& s : b(ctx))
            out.push_back(std::move(s));
        return out;
    };
}

// The main window's title carries the tool's version.
std::vector<Sample> WindowTitle(const CSettingsContext& ctx) {
    return {
        {"title with version", ctx.GetLangText("GUI", "app_FirmwareUpdateTool") + "(" + kToolVersion + ")"}};
}

std::vector<Sample> VersionLine(const CSettingsContext& ctx) {
    return {{"version line", ctx.GetLangText("ProgramInfo", "Info_FirmwareToolVersion") + " " + kToolVersion +
                                 ",  " + ctx.GetLangText("ProgramInfo", "Info_FirmwareVersion") + " V" +
                                 kFirmwareVersion}};
}

std::vector<Sample> UnknownError(const CSettingsContext& ctx) {
    return {{"Error_Unknow with code", ctx.GetLangText("WebError", "Error_Unknow") + kErrorCode}};
}

// Why a downloaded tool package is not installed, each with a value as long as it gets in practice.
std::vector<Sample> ToolPackageReasons(const CSettingsContext& ctx) {
    const std::pair<const char*, std::string> reasons[] = {
        {"Info_FirmwareToolForOtherSystem", kToolVersion},
        {"Info_FirmwareToolInstallNotConfigured", kToolVersion},
        {"Info_FirmwareToolUnsigned", ""},
        {"Info_FirmwareToolBadSignature", ""},
        {"Info_FirmwareToolUnreadable", ""},
        {"Info_FirmwareToolOtherProgram", ""},
        {"Info_FirmwareToolOtherArchitecture", "ppc64el"},
        {"Info_FirmwareToolNotNewer", "12.10.100"},
        {"Info_FirmwareToolPackageMissing", ""},
    };
    std::vector<Sample> out;
    for (const auto& [key, value] : reasons)
        out.push_back({key, WithValue(ctx.GetLangText("WebInfo", key), value)});
    return out;
}

// How handing the package to the system's installer ended, as the status box and the message box show it.
std::vector<Sample> InstallReports(const CSettingsContext& ctx) {
    const std::pair<const char*, std::string> reports[] = {
        {"Info_InstallFirmwareToolFailed", "100"},
        {"Info_InstallerNotStarted", "pkexec"},
        {"Info_RestartFirmwareToolByHand", "12.10.100"},
        {"Info_FirmwareToolInstalled", "12.10.100"},
    };
    std::vector<Sample> out;
    for (const auto& [key, value] : reports)
        out.push_back({key, WithValue(ctx.GetLangText("WebInfo", key), value)});
    return out;
}

// The two lines of the update's summary, "1. " for the tool and "2. " for the firmware, each in every
// outcome.
std::vector<std::string> SummaryParts(const CSettingsContext& ctx, int line) {
    struct Step {
        const char *updated, *newest, *downloadFailed, *unzipFailed, *noVersion;
        std::string version;
    };
    const Step steps[] = {
        {"Info_FirmwareToolUpdateComplete", "Info_FirmwareToolIsNewest", "Info_DownloadFirmwareToolFailed",
         "Info_UnzipFirmwareToolFailed", "Info_CanNotGetFirmwareTool", kToolVersion},
        {"Info_FirmwareUpdateComplete", "Info_FirmwareIsNewest", "Info_DownloadFirmwareFailed",
         "Info_UnzipFirmwareFailed", "Info_CanNotGetFirmware", kFirmwareVersion},
    };
    const Step& s = steps[line - 1];
    const std::string number = std::to_string(line) + ". ";
    std::vector<std::string> parts;
    for (const std::string& text :
         {ctx.GetLangText("WebInfo", s.updated) + "(" + s.version + ")", ctx.GetLangText("WebInfo", s.newest),
          ctx.GetLangText("WebInfo", s.downloadFailed), ctx.GetLangText("WebInfo", s.unzipFailed),
          ctx.GetLangText("WebInfo", s.noVersion)})
        parts.push_back(number + text);
    // A tool package this system does not install: the reason, with what it is about.
    if (line == 1)
        for (const Sample& reason : ToolPackageReasons(ctx))
            parts.push_back(number + reason.text);
    return parts;
}

std::vector<Sample> SummaryLines(const CSettingsContext& ctx) {
    std::vector<Sample> out;
    for (int line : {1, 2})
        for (std::string& part : SummaryParts(ctx, line))
            out.push_back({"summary line", std::move(part)});
    return out;
}

// The status box shows the whole summary with its line break turned into one blank.
std::vector<Sample> JoinedSummaries(const CSettingsContext& ctx) {
    std::vector<Sample> out;
    for (const std::string& tool : SummaryParts(ctx, 1))
        for (const std::string& firmware : SummaryParts(ctx, 2))
            out.push_back({"summary", tool + " " + firmware});
    return out;
}

// The summary box shows both lines, each in every outcome.
std::vector<Sample> WholeSummaries(const CSettingsContext& ctx) {
    std::vector<Sample> out;
    for (const std::string& tool : SummaryParts(ctx, 1))
        for (const std::string& firmware : SummaryParts(ctx, 2))
            out.push_back({"summary box", tool + "\n" + firmware});
    return out;
}

// Texts that end up in the message box through a status report with its box.
const Texts kReportedTexts = Both(
    Both(Keys("ProgramInfo", {"Info_CreateLogFileError", "Info_NoDevice", "Info_OpenDownloadFileFailed",
                              "Info_DownloadFileError", "Info_OpenPortFailed", "Info_SendFileNameError",
                              "Info_CommunicationError", "Info_CheckDataError", "Info_FirmwareUpdateSuccess",
                              "Info_FirmwareUpdateFailed", "Info_DeviceSilent", "Info_KeyRefused",
                              "Info_DigestRefused", "Info_DeviceDisconnected"}),
         Both(Keys("WebInfo", {"Info_NetworkNotConnected"}),
              Both(Keys("WebError", {"Error_ArgError", "Error_ServerException", "Error_RequestNotExist",
                                     "Error_DataError", "Error_ServiceNotConfigured"}),
                   UnknownError))),
    Both(ToolPackageReasons, InstallReports));

// Every text of the status box.
const Texts kStatusTexts =
    Both(Both(Keys("ProgramInfo",
                   {"Info_FindDevice", "Info_OpenDownloadFile", "Info_OpenPort", "Info_FirmwareUpdating"}),
              Keys("WebInfo", {"Info_QueryInternetConnectStatus", "Info_QueryProductInformation",
                               "Info_QueryProductInformationSuccess", "Info_DownloadingFirmwareTool",
                               "Info_DownloadFirmwareToolSuccessed", "Info_DownloadFirmwareToolFailed",
                               "Info_UnzipFirmwareTooling", "Info_UnzipFirmwareToolComplete",
                               "Info_UnzipFirmwareToolFailed", "Info_DownloadingFirmware",
                               "Info_DownloadFirmwareSuccessed", "Info_DownloadFirmwareFailed",
                               "Info_UnzipFirmwareing", "Info_UnzipFirmwareComplete",
                               "Info_UnzipFirmwareFailed", "Info_InstallingFirmwareTool"})),
         Both(kReportedTexts, Both(VersionLine, JoinedSummaries)));

enum class Lines { One, Wrapped };

struct Control {
    const char* name;
    QSize box;
    // Room the control keeps between its edges and its text.
    int inset;
    Lines lines;
    std::function<QFont(const CSettingsContext&)> font;
    Texts texts;
};

QFont FromSetting(const FontSetting& s) {
    return CreateUiFont(s.size, s.weight, QString::fromStdString(s.name));
}

QFont MessageBoxFont(int height) {
    return CreateUiFont(height, 600, QStringLiteral("Microsoft YaHei"));
}

// The picture buttons keep their captions clear of the rounded corners; the status box's document keeps
// its margin of 4 pixels.
const Control kControls[] = {
    {"main window title",
     {730, 40},
     0,
     Lines::One,
     [](const CSettingsContext& c) { return FromSetting(c.m_fontTitle); },
     WindowTitle},
    {"programming button",
     {338, 157},
     8,
     Lines::One,
     [](const CSettingsContext& c) { return FromSetting(c.m_fontButton); },
     Keys("GUI", {"button_ProgramFirmware"})},
    {"update and Exit buttons",
     {338, 63},
     8,
     Lines::One,
     [](const CSettingsContext& c) { return FromSetting(c.m_fontButton); },
     Keys("GUI", {"button_NewVersionQuery", "button_Exit"})},
    {"status box",
     {725, 80},
     4,
     Lines::Wrapped,
     [](const CSettingsContext& c) { return FromSetting(c.m_fontInfo); },
     kStatusTexts},
    {"message box title",
     {450, 41},
     0,
     Lines::One,
     [](const CSettingsContext&) { return MessageBoxFont(24); },
     Keys("GUI", {"app_FirmwareUpdateTool"})},
    {"message box text",
     {410, 100},
     0,
     Lines::Wrapped,
     [](const CSettingsContext&) { return MessageBoxFont(22); },
     Both(Keys("GUI", {"tip_ConfirmExit", "tip_ConfirmExitProgramming", "tip_ConfirmExitUpdating"}),
          Both(Keys("WebInfo", {"Info_WhetherInstallFrimwareToolNow"}), Both(kReportedTexts, SummaryLines)))},
    // The one-button box lets a long message use the room above its button, down to 8 pixels above it.
    {"one-button message box text",
     {410, 260 - 80 - 8},
     0,
     Lines::Wrapped,
     [](const CSettingsContext&) { return MessageBoxFont(22); },
     WholeSummaries},
    {"message box buttons",
     {258, 63},
     8,
     Lines::One,
     [](const CSettingsContext&) { return MessageBoxFont(22); },
     Keys("GUI", {"button_OK", "button_Cancel"})},
};

struct Measure {
    qreal widest = 0;
    qreal height = 0;
    int lines = 0;
};

// Lays the text out as the control does: on one line, or wrapped at word boundaries to the width, with the
// message box's "\n" and the summary's line break as line breaks. Fall-back fonts of other scripts count
// with their own line heights.
Measure LayOut(const QString& raw, const QFont& font, Lines lines, qreal width) {
    QString text = raw;
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(lines == Lines::One ? QTextOption::NoWrap : QTextOption::WordWrap);
    layout.setTextOption(option);
    Measure m;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        m.widest = std::max(m.widest, line.naturalTextWidth());
        m.height += line.height();
        ++m.lines;
    }
    layout.endLayout();
    return m;
}

class TextFit : public testing::TestWithParam<const char*> {};

TEST_P(TextFit, EveryTextFitsItsControl) {
    CSettingsContext ctx;
    ctx.m_strAppFolder = FWTOOL_PROGRAM_DIR;
    ctx.m_strLanguage = GetParam();
    ASSERT_TRUE(
        std::filesystem::is_regular_file(FixedPath(ctx.m_strAppFolder, LanguageFile(ctx.m_strLanguage))))
        << "no language file for " << ctx.m_strLanguage;
    ctx.LoadFontConfig();

    for (const Control& control : kControls) {
        const QFont font = control.font(ctx);
        const qreal width = control.box.width() - 2 * control.inset;
        const qreal height = control.box.height() - 2 * control.inset;
        for (const Sample& sample : control.texts(ctx)) {
            ASSERT_FALSE(sample.text.empty()) << sample.what;
            const Measure m = LayOut(QString::fromStdString(sample.text), font, control.lines, width);
            const bool fits =
                m.widest <= width && m.height <= height && (control.lines == Lines::Wrapped || m.lines == 1);
            EXPECT_TRUE(fits) << control.name << " (" << width << " x " << height << "), " << sample.what
                              << ": " << m.lines << " lines, " << m.widest << " x " << m.height << ": "
                              << QString::fromStdString(sample.text).replace('\n', " | ").toStdString();
        }
    }
}

// The measure itself must see a cut: a caption too wide for its button, a message a line too long for the
// box, and a line break in a one-line control.
TEST(TextFitMeasure, SeesWhatWouldBeCut) {
    const QFont font = MessageBoxFont(22);
    EXPECT_GT(LayOut(QStringLiteral("Cancel the firmware update"), font, Lines::One, 242).widest, 242);
    const QString message = QStringLiteral("Do you want to exit the Firmware Update Tool?");
    const Measure three = LayOut(message + "\\n" + message, font, Lines::Wrapped, 410);
    EXPECT_GE(three.lines, 3);
    EXPECT_GT(LayOut(message + "\\n" + message + "\\n" + message, font, Lines::Wrapped, 410).height, 100);
    EXPECT_EQ(LayOut(QStringLiteral("OK\\nCancel"), font, Lines::One, 242).lines, 2);
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, TextFit, testing::ValuesIn(kLanguages));

} // namespace
