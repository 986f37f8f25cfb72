#include "stand_in_win32.h"

#include "platform/installer_copy.h"
#include "support/temp_dir.h"
#include "update/setup_installer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// The judgement of the tool's installer on Windows, with the system's signature check standing aside (Wine
// has no Authenticode chain): the copy it is made on, the publisher's certificates, the version resource.

namespace {

// Certificate thumbprints of 64 hex digits, the length of a SHA-256 value. Each repeats a
// different digit, so no two of them can match by accident.
const std::string kSigner(64, 'A');
const std::string kRoot(64, 'B');
const std::string kOther(64, 'C');

// Builds the chain in the order signer, intermediate, root. The intermediate of 64 'D's is pinned
// by no case, so a match has to come from one of the two ends.
platform::InstallerSignature Trusted(const std::string& name, const std::string& signer,
                                     const std::string& root) {
    return {platform::InstallerTrust::Trusted, name, {signer, std::string(64, 'D'), root}};
}

// The name is the same in every configuration; only the pins differ. Pinned({}, kRoot) pins the
// root alone, and Pinned({}) leaves nothing but the name, which the table expects to be
// NotConfigured.
UpdateConfig Pinned(const std::string& thumbprint, const std::string& root = {}) {
    UpdateConfig config;
    config.publisher = "Test Publisher";
    config.publisherThumbprint = thumbprint;
    config.publisherRoot = root;
    return config;
}

// "aa:aa:..." as a certificate viewer shows a thumbprint.
std::string WithColons(const std::string& hex) {
    std::string text;
    // The colon goes before each pair but the first: "aaaa" becomes "aa:aa".
    for (size_t i = 0; i < hex.size(); i += 2)
        text += (i ? ":" : "") + hex.substr(i, 2);
    return text;
}

TEST(SetupInstaller, JudgedOnAHeldCopyByPublisherCertificateNameAndVersion) {
    struct Case {
        const char* name;
        std::string standIn; // variant; "missing": no file
        UpdateConfig config;
        platform::InstallerSignature signature;
        VersionNumber running;
        ToolPackageVerdict verdict;
        // The version found for Installable and NotNewer, the foreign program's name for
        // OtherProgram, and empty for the other verdicts.
        std::string detail;
    };
    const platform::InstallerSignature publisher = Trusted("Test Publisher", kSigner, kRoot);
    // Most rows change one thing against the first, so a wrong verdict points at the rule that
    // broke. The colon row yields "aa:aa:" followed by 60 upper-case digits, so it matches only if
    // both letter case and colons are ignored.
    const Case cases[] = {
        {"signer certificate pinned",
         "newer",
         Pinned(kSigner),
         publisher,
         {1, 5, 0},
         ToolPackageVerdict::Installable,
         "2.0.0"},
        {"thumbprint in lower case with colons",
         "newer",
         Pinned(WithColons("aaaa") + ":" + kSigner.substr(4)),
         publisher,
         {1, 5, 0},
         ToolPackageVerdict::Installable,
         "2.0.0"},
        {"root pinned",
         "newer",
         Pinned({}, kRoot),
         publisher,
         {1, 5, 0},
         ToolPackageVerdict::Installable,
         "2.0.0"},
        {"another signer certificate of that name",
         "newer",
         Pinned(kSigner),
         Trusted("Test Publisher", kOther, kRoot),
         {1, 5, 0},
         ToolPackageVerdict::BadSignature,
         ""},
        {"another root",
         "newer",
         Pinned({}, kRoot),
         Trusted("Test Publisher", kSigner, kOther),
         {1, 5, 0},
         ToolPackageVerdict::BadSignature,
         ""},
        {"the pinned certificate under another name",
         "newer",
         Pinned(kSigner),
         Trusted("Someone Else", kSigner, kRoot),
         {1, 5, 0},
         ToolPackageVerdict::BadSignature,
         ""},
        {"a signature the system does not trust",
         "newer",
         Pinned(kSigner),
         {platform::InstallerTrust::Untrusted, "", {}},
         {1, 5, 0},
         ToolPackageVerdict::BadSignature,
         ""},
        {"unsigned",
         "newer",
         Pinned(kSigner),
         {platform::InstallerTrust::Unsigned, "", {}},
         {1, 5, 0},
         ToolPackageVerdict::Unsigned,
         ""},
        {"publisher named only by its name",
         "newer",
         Pinned({}),
         publisher,
         {1, 5, 0},
         ToolPackageVerdict::NotConfigured,
         ""},
        {"a SHA-1 thumbprint",
         "newer",
         Pinned(std::string(40, 'A')),
         publisher,
         {1, 5, 0},
         ToolPackageVerdict::NotConfigured,
         ""},
        {"another program",
         "other_program",
         Pinned(kSigner),
         publisher,
         {1, 5, 0},
         ToolPackageVerdict::OtherProgram,
         "Other Program"},
        {"this program's name in another case",
         "upper_case",
         Pinned(kSigner),
         publisher,
         {1, 5, 0},
         ToolPackageVerdict::Installable,
         "2.1.0"},
        {"the running version",
         "newer",
         Pinned(kSigner),
         publisher,
         {2, 0, 0},
         ToolPackageVerdict::NotNewer,
         "2.0.0"},
        {"an older version",
         "newer",
         Pinned(kSigner),
         publisher,
         {2, 0, 1},
         ToolPackageVerdict::NotNewer,
         "2.0.0"},
        {"no version resource",
         "",
         Pinned(kSigner),
         publisher,
         {1, 5, 0},
         ToolPackageVerdict::Unreadable,
         ""},
        {"no installer", "missing", Pinned(kSigner), publisher, {1, 5, 0}, ToolPackageVerdict::Missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "Packages/FIRMWARETOOL_setup.exe";
        // For "missing" nothing is written, so the path handed to the judgement names no file.
        if (c.standIn != "missing")
            dir.Write("Packages/FIRMWARETOOL_setup.exe", ReadFileBytes(StandIn(c.standIn)));
        int checks = 0;
        const InstallerSignatureCheck check = [&](const platform::InstallerCopy& copy) {
            ++checks;
            // What is checked is the held copy, alone in its own folder, that no writer can reach.
            EXPECT_TRUE(copy.Held());
            EXPECT_NE(std::filesystem::path(copy.Folder()), std::filesystem::path(path).parent_path());
            // Append mode asks for write access without truncating, so an open that wrongly
            // succeeds fails the expectation but leaves the bytes intact for the rest of the
            // judgement.
            EXPECT_FALSE(std::ofstream(copy.Path(), std::ios::binary | std::ios::app).is_open());
            return c.signature;
        };
        // Owned here and not by the judgement, so it outlives the call. Being declared after
        // `dir`, it is destroyed before the folder is.
        platform::InstallerCopy copy;
        const ToolPackage judged = JudgeInstallerCopy(path, c.running, c.config, check, copy);
        EXPECT_EQ(judged.verdict, c.verdict);
        EXPECT_EQ(judged.detail, c.detail);
        // The path reported is that of the original in Packages, not of the copy that was checked.
        EXPECT_EQ(judged.path, path);
        // A missing file and an unusable pin are settled before the signature. Rows such as
        // OtherProgram, NotNewer and Unreadable still expect exactly one check, which also proves
        // that the expectations inside the callback ran.
        const bool reachesTheSignature =
            c.standIn != "missing" && c.verdict != ToolPackageVerdict::NotConfigured;
        EXPECT_EQ(checks, reachesTheSignature ? 1 : 0);
    }
}

} // namespace
