#pragma once

#include "support/recording_window.h"
#include "support/temp_dir.h"
#include "update/update_context.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kTestSignKey = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kServiceTarget = "/services/firmwareManagerService";
inline constexpr const char* kSoap11Env = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoap12Env = "http://www.w3.org/2003/05/soap-envelope";

// A program folder as an installation lays it out (English texts, update settings), with a context on it
// whose window records everything and whose waits are short.
struct UpdateFixture {
    explicit UpdateFixture(const std::string& updateConfig = DefaultConfig());
    static std::string DefaultConfig();

    TempDir dir;
    RecordingWindow window;
    CUpdateContext ctx;
    bool connected = true;
    int restarts = 0;
    int ends = 0; // the tool ended itself for the installer
};

// The update worker run to its end, with a stop raised `delay` after `ready` holds (at once without one).
struct StoppedRun {
    std::int32_t result = 0;
    std::chrono::steady_clock::duration took{}; // the whole run
    bool toldTheUser = false;                   // a message box came up
};
StoppedRun RunUpdateStoppedAfter(UpdateFixture& f, std::chrono::milliseconds delay,
                                 const std::function<bool()>& ready = {});

// A text of the English language file.
std::string En(const std::string& section, const std::string& key);

// A SOAP envelope around the body's contents; the service's namespace is bound to the prefix "tns".
std::string Envelope(const std::string& body, const std::string& envelopeNamespace = kSoap11Env);
std::string SoapAnswer(const std::string& body, int status = 200);

// The text of the first element of that local name; empty when absent.
std::string ElementText(const std::string& xml, const std::string& name);

// A ZIP archive of stored entries.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries);

// Linux only (update_fixture_linux.cpp), down to InstallerStandIn: shell scripts, OpenSSL and dpkg.

// A scratch folder filled once per test program by the named script of this folder (given the folder's path).
const TempDir& MadeByScript(const std::string& script);

// Debian packages and signatures made once per test program by make_signed_packages.sh: "tool.deb" (2.0.0,
// signed by "Test Publisher" under "trusted.pem") and its variants; "arch" and "foreign" hold this machine's
// architecture and another one.
const TempDir& SignedPackages();
// A program folder's update settings that trust that publisher.
std::string TrustingConfig();
// Installs the trust anchor of SignedPackages() where TrustingConfig() names it.
void InstallTrustAnchor(const UpdateFixture& f);

// A stand-in for an installer (or for pkexec with the helper): records its arguments, one per line, in `log`
// and exits with `code`; with `release`, only once that file exists, and then leaves "<log>.ended".
std::string InstallerStandIn(const TempDir& dir, const std::string& log, int code,
                             const std::string& release = "");

// A minimal 32-bit Windows executable.
std::string MinimalPe();
