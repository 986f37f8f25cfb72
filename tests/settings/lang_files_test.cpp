/*
 * Checks the language files of the source tree against the code that selects and reads them.
 * ShippedCodes takes the codes from the files on disk, SelectableCodes collects what
 * LanguageCodeForLangId can return, and the two sets must be equal. The LangFile tests then run
 * once for each file found: every entry of kLangKeys must give a visible text, and text beyond
 * ASCII must be stored as UTF-16. A new selectable code therefore needs a file, and a new text is
 * covered only once its key is in the table.
 */
#include "platform/file_system.h"
#include "settings/ini_reader.h"
#include "settings/language.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// Points into the source tree, so the files checked are the ones under data/langs and not a copy
// made by a build or an installation.
const std::string kLangFolder = std::string(FWTOOL_SOURCE_DIR) + "/data/langs";

// The order of the fields matters, because the test unpacks an entry as section, then key.
struct LangKey {
    const char* section;
    const char* key;
};

// Every text the tool looks up. A key missing from a file shows as an empty caption or message.
constexpr LangKey kLangKeys[] = {
    {"GUI", "app_FirmwareUpdateTool"},
    {"GUI", "button_ProgramFirmware"},
    {"GUI", "button_NewVersionQuery"},
    {"GUI", "button_Exit"},
    {"GUI", "button_OK"},
    {"GUI", "button_Cancel"},
    {"GUI", "tip_ConfirmExit"},
    {"GUI", "tip_ConfirmExitProgramming"},
    {"GUI", "tip_ConfirmExitUpdating"},
    {"GUI", "label_Progress"},
    {"ProgramInfo", "Info_FirmwareToolVersion"},
    {"ProgramInfo", "Info_FirmwareVersion"},
    {"ProgramInfo", "Info_CreateLogFileError"},
    {"ProgramInfo", "Info_FindDevice"},
    {"ProgramInfo", "Info_NoDevice"},
    {"ProgramInfo", "Info_OpenDownloadFile"},
    {"ProgramInfo", "Info_OpenDownloadFileFailed"},
    {"ProgramInfo", "Info_DownloadFileError"},
    {"ProgramInfo", "Info_OpenPort"},
    {"ProgramInfo", "Info_OpenPortFailed"},
    {"ProgramInfo", "Info_DeviceNotUnique"},
    {"ProgramInfo", "Info_SendFileNameError"},
    {"ProgramInfo", "Info_CommunicationError"},
    {"ProgramInfo", "Info_CheckDataError"},
    {"ProgramInfo", "Info_FirmwareUpdating"},
    {"ProgramInfo", "Info_FirmwareUpdateSuccess"},
    {"ProgramInfo", "Info_FirmwareUpdateFailed"},
    {"ProgramInfo", "Info_DeviceSilent"},
    {"ProgramInfo", "Info_KeyRefused"},
    {"ProgramInfo", "Info_DigestRefused"},
    {"ProgramInfo", "Info_DeviceDisconnected"},
    {"WebInfo", "Info_QueryInternetConnectStatus"},
    {"WebInfo", "Info_NetworkNotConnected"},
    {"WebInfo", "Info_UpdateRunningElsewhere"},
    {"WebInfo", "Info_QueryProductInformation"},
    {"WebInfo", "Info_QueryProductInformationSuccess"},
    {"WebInfo", "Info_DownloadingFirmwareTool"},
    {"WebInfo", "Info_DownloadFirmwareToolSuccessed"},
    {"WebInfo", "Info_DownloadFirmwareToolFailed"},
    {"WebInfo", "Info_UnzipFirmwareTooling"},
    {"WebInfo", "Info_UnzipFirmwareToolComplete"},
    {"WebInfo", "Info_UnzipFirmwareToolFailed"},
    {"WebInfo", "Info_CanNotGetFirmwareTool"},
    {"WebInfo", "Info_FirmwareToolIsNewest"},
    {"WebInfo", "Info_FirmwareToolUpdateComplete"},
    {"WebInfo", "Info_WhetherInstallFrimwareToolNow"},
    {"WebInfo", "Info_DownloadingFirmware"},
    {"WebInfo", "Info_DownloadFirmwareSuccessed"},
    {"WebInfo", "Info_DownloadFirmwareFailed"},
    {"WebInfo", "Info_UnzipFirmwareing"},
    {"WebInfo", "Info_UnzipFirmwareComplete"},
    {"WebInfo", "Info_UnzipFirmwareFailed"},
    {"WebInfo", "Info_CanNotGetFirmware"},
    {"WebInfo", "Info_FirmwareIsNewest"},
    {"WebInfo", "Info_FirmwareUpdateComplete"},
    {"WebInfo", "Info_FirmwareToolForOtherSystem"},
    {"WebInfo", "Info_FirmwareToolInstallNotConfigured"},
    {"WebInfo", "Info_FirmwareToolUnsigned"},
    {"WebInfo", "Info_FirmwareToolBadSignature"},
    {"WebInfo", "Info_FirmwareToolUnreadable"},
    {"WebInfo", "Info_FirmwareToolOtherProgram"},
    {"WebInfo", "Info_FirmwareToolOtherArchitecture"},
    {"WebInfo", "Info_FirmwareToolNotNewer"},
    {"WebInfo", "Info_FirmwareToolPackageMissing"},
    {"WebInfo", "Info_InstallingFirmwareTool"},
    {"WebInfo", "Info_InstallFirmwareToolFailed"},
    {"WebInfo", "Info_InstallerNotStarted"},
    {"WebInfo", "Info_InstallerStarted"},
    {"WebInfo", "Info_FirmwareToolInstalled"},
    {"WebInfo", "Info_RestartFirmwareToolByHand"},
    {"WebError", "Error_ArgError"},
    {"WebError", "Error_ServerException"},
    {"WebError", "Error_RequestNotExist"},
    {"WebError", "Error_DataError"},
    {"WebError", "Error_ServiceNotConfigured"},
    {"WebError", "Error_Unknow"},
    {"WebError", "Info_VersionUnknown"},
    {"WebError", "Error_CauseRefused"},
    {"WebError", "Error_CauseHostNotFound"},
    {"WebError", "Error_CauseTimedOut"},
    {"WebError", "Error_CauseTlsFailed"},
    {"WebError", "Error_CauseProxyFailed"},
    {"WebError", "Error_CauseHttpStatus"},
    {"Cli", "err_StoppedUpdate"},
    {"Cli", "update_FirmwareReady"},
    {"Cli", "help_Usage"},
    {"Cli", "help_Commands"},
    {"Cli", "help_Options"},
    {"Cli", "help_List"},
    {"Cli", "help_Program"},
    {"Cli", "help_Check"},
    {"Cli", "help_Update"},
    {"Cli", "help_OptJson"},
    {"Cli", "help_OptLang"},
    {"Cli", "help_OptVersion"},
    {"Cli", "help_OptHelp"},
    {"Cli", "help_OptVerbose"},
    {"Cli", "help_OptPort"},
    {"Cli", "help_OptAll"},
    {"Cli", "help_OptImage"},
    {"Cli", "help_OptYes"},
    {"Cli", "help_OptFirmwareOnly"},
    {"Cli", "err_UnknownCommand"},
    {"Cli", "err_UnknownOption"},
    {"Cli", "err_MissingValue"},
    {"Cli", "err_NotForCommand"},
    {"Cli", "err_Conflict"},
    {"Cli", "err_UnknownLanguage"},
    {"Cli", "err_SeeHelp"},
    {"Cli", "err_NoDeviceList"},
    {"Cli", "err_PortMissing"},
    {"Cli", "err_PortBusy"},
    {"Cli", "err_PortDenied"},
    {"Cli", "err_DriverNeedsAdmin"},
    {"Cli", "err_PortNotSerial"},
    {"Cli", "err_DeviceGone"},
    {"Cli", "err_Stopped"},
    {"Cli", "err_CannotAsk"},
    {"Cli", "prompt_YesNo"},
    {"Cli", "answer_YesWords"},
    {"Cli", "answer_AssumedYes"},
    {"Cli", "list_None"},
    {"Cli", "list_Rejected"},
    {"Cli", "list_DriverBound"},
    {"Cli", "list_DriverNotBound"},
    {"Cli", "reason_NoClass"},
    {"Cli", "reason_NoName"},
    {"Cli", "reason_NoMarker"},
    {"Cli", "reason_NoNode"},
    {"Cli", "col_Port"},
    {"Cli", "col_Ids"},
    {"Cli", "col_Serial"},
    {"Cli", "col_Product"},
    {"Cli", "col_Driver"},
    {"Cli", "col_Time"},
    {"Cli", "col_Result"},
    {"Cli", "col_Installed"},
    {"Cli", "col_Newest"},
    {"Cli", "prog_TimeLeft"},
    {"Cli", "prog_Summary"},
    {"Cli", "result_Stopped"},
    {"Cli", "check_Tool"},
    {"Cli", "check_Firmware"},
    {"Cli", "check_NoVersion"},
    {"Cli", "check_Newer"},
    {"Cli", "check_OtherSystem"},
    {"Cli", "check_UpToDate"},
    {"Cli", "check_UpdateAvailable"},
    {"Cli", "help_OptSerial"},
    {"Cli", "help_OptQuiet"},
    {"Cli", "help_OptNoProgress"},
    {"Cli", "prog_Waiting"},
    {"Cli", "prog_Device"},
    {"Cli", "prog_DevicePort"},
    {"Cli", "err_ChooseDevice"},
    {"Cli", "err_NoSerial"},
    {"Cli", "err_SerialNotUnique"},
    {"Cli", "err_ImageTooLarge"},
    {"Cli", "err_ImageMissing"},
    {"Cli", "err_ImageUnreadable"},
    {"Cli", "err_KnownLanguages"},
    {"Cli", "version_Package"},
    {"Cli", "err_ImageEmpty"},
    {"Cli", "warn_PortNotInterface"},
    {"Cli", "next_Reconnect"},
    {"Cli", "next_ProgramAgain"},
    {"Cli", "log_Where"},
    {"Cli", "prog_Image"},
    {"Cli", "prog_ImageVersion"},
    {"Cli", "prog_DryRun"},
    {"Cli", "help_OptDryRun"},
};

// Codes of the shipped files, taken from the exact file names.
std::vector<std::string> ShippedCodes() {
    std::vector<std::string> codes;
    // The names come from a directory listing, not from opening each expected path. The INI reader
    // also finds a file whose name differs in case, so opening would hide a misnamed file.
    for (const auto& entry : platform::ListDirectory(kLangFolder)) {
        const std::string& name = entry.name;
        // The fixed parts lang_ and .ini take 5 and 4 characters, so a name must be longer than 9
        // to hold a code. lang_de.ini has 11, which leaves 2 characters from position 5: de. Both
        // comparisons respect case, so LANG_de.ini is not counted.
        if (!entry.isDirectory && name.size() > 9 && name.starts_with("lang_") && name.ends_with(".ini"))
            codes.push_back(name.substr(5, name.size() - 9));
    }
    return codes;
}

// Every code the tool can select, whatever the system language.
std::set<std::string> SelectableCodes() {
    // A set, because the 65536 identifiers share a small number of codes and many of them end at
    // en.
    std::set<std::string> codes;
    // The counter is wider than the identifier on purpose of the end condition: a 16-bit counter
    // would wrap from 0xFFFF to 0 and the loop would never stop.
    for (std::uint32_t id = 0; id <= 0xFFFF; ++id)
        codes.insert(LanguageCodeForLangId(static_cast<std::uint16_t>(id)));
    return codes;
}

TEST(LangFileSet, EverySelectableCodeHasAFileOfExactlyThatName) {
    const std::vector<std::string> shipped = ShippedCodes();
    // Equality works in both directions: it fails for a code without a file and for a file that no
    // identifier selects. Case counts as well, so the code TW needs lang_TW.ini, and lang_tw.ini
    // would fail on both sides.
    EXPECT_EQ(std::set<std::string>(shipped.begin(), shipped.end()), SelectableCodes());
}

// The parameter is a language code from ShippedCodes; Path puts it back between the same fixed
// parts, so de leads to lang_de.ini again.
class LangFile : public ::testing::TestWithParam<std::string> {
protected:
    std::string Path() const { return kLangFolder + "/lang_" + GetParam() + ".ini"; }
};

TEST_P(LangFile, HoldsAVisibleTextForEveryKey) {
    // EXPECT does not stop the loop, so one run reports every missing key of a file and not just
    // the first.
    for (const auto& [section, key] : kLangKeys) {
        std::string text;
        // The return value is not needed: a missing key and an empty value both leave text empty,
        // and the next check catches that.
        ReadIniString(Path(), section, key, text);
        // The search gives npos for an empty text and for one made only of blanks and tabs. The
        // reader trims bare blanks, but blanks between quotes survive and would show as an empty
        // caption.
        EXPECT_NE(text.find_first_not_of(" \t"), std::string::npos) << "[" << section << "] " << key;
        // U+FFFD: bytes that did not decode, as from a file saved in another encoding.
        EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos)
            << "[" << section << "] " << key << ": " << text;
    }
}

TEST_P(LangFile, NonAsciiTextIsStoredAsUtf16WithByteOrderMark) {
    // The Windows profile API reads any other file as the system's 8-bit code page, which garbles it.
    const std::string bytes = ReadFileBytes(Path());
    // The cast is needed where char is signed: a byte such as 0xFF would be negative there and
    // never reach 0x80. The UTF-16 mark itself lies above that limit, so a marked file never
    // counts as ASCII, while a pure ASCII file passes without a mark.
    const bool ascii =
        std::ranges::none_of(bytes, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (!ascii) {
        // FF FE is the little-endian mark. A file with the UTF-8 mark EF BB BF is not ASCII either
        // and fails here.
        EXPECT_TRUE(bytes.starts_with("\xFF\xFE")) << Path();
    }
}

// The code itself becomes the test name, so it may hold only letters, digits and underscores; a
// hyphen would make the name invalid. If no file is found, no LangFile test is generated, but the
// comparison of the two sets still fails.
INSTANTIATE_TEST_SUITE_P(Shipped, LangFile, ::testing::ValuesIn(ShippedCodes()),
                         [](const auto& info) { return info.param; });

} // namespace
