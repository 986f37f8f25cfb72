#pragma once

#include <string>

// Every fixed location of the tool, each a literal that begins with "/" and is appended to the program folder
// (through FixedPath, which finds a component in other case where it does not exist as written). One spelling
// each: "Download" and "download" name the same folder.

// Settings and language.
inline constexpr const char* kFontConfigFile = "/configs/Config.ini";
inline constexpr const char* kSiteConfigFile = "/configs/DodiriveDadiSite.ini";
inline constexpr const char* kUpdateConfigFile = "/configs/UpdateService.ini";
inline std::string LanguageFile(const std::string& code) {
    return "/langs/lang_" + code + ".ini";
}

// Versions: the tool's, and the firmware's in its nested and its flat layout.
inline constexpr const char* kToolVersionFile = "/DodiriveDadiVer.ini";
inline constexpr const char* kNestedFirmwareVersionFile =
    "/Download/Diagnostic/Configure/Download/DOWNLOAD.ini";
inline constexpr const char* kFlatFirmwareVersionFile = "/Download/DOWNLOAD.ini";
// Deleted whole once the flat layout is current.
inline constexpr const char* kNestedFirmwareFolder = "/Download/Diagnostic";

// The firmware image: the nested location when it exists, else the flat one.
inline constexpr const char* kNestedImageFile = "/Download/Diagnostic/Configure/Download/DOWNLOAD.bin";
inline constexpr const char* kFlatImageFile = "/Download/DOWNLOAD.bin";

// The script started after a failed open of the device's port differs per system:
// platform::ResetScriptLocation() (platform/reset_script.h).

// The driver package and the folder it unpacks into.
inline constexpr const char* kDriverFolder = "/driver";
inline constexpr const char* kDriverArchive = "/driver/signed_driver.zip";
inline constexpr const char* kUnpackedDriver = "/driver/signed_driver";
inline constexpr const char* kDriverInf = "/driver/signed_driver/TVCX-VCOM.inf";

// The online update: downloaded packages and the folder firmware packages are unpacked into.
inline constexpr const char* kPackagesFolder = "/Packages";
inline constexpr const char* kDownloadFolder = "/Download";
// Below the packages folder: the firmware is unpacked here first and reaches kDownloadFolder only once the
// whole archive came out.
inline constexpr const char* kFirmwareStaging = "/.firmware-unpacked";
// Below the packages folder: the tool version whose package holds nothing this system installs, kept so that
// a later check does not offer it again as an update.
inline constexpr const char* kToolForOtherSystem = "tool-for-other-system.txt";
// The tool's Windows installer, as the tool package unpacks it into the packages folder.
inline constexpr const char* kToolInstaller = "/Packages/FIRMWARETOOL_setup.exe";
