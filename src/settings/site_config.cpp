/*
 * Works out the service address and the download address from the site file in the program folder.
 * LoadSiteConfig drives it: the ini path comes first because the three readers take it from the
 * member, then the environment, then one host per address, looked up by site and environment. An
 * empty host gives way to the build's default before the path is appended.
 */
#include "settings/app_paths.h"
#include "settings/build_config.h"
#include "settings/ini_reader.h"
#include "settings/program_locations.h"
#include "settings/settings_context.h"

#include "platform/ascii_case.h"

namespace {

using platform::EqualNoCase;

// The key for an environment: the plain key for the release word and any unknown one, key + "_dev" for
// dev, and "_test" alone for test.
std::string KeyForEnvironment(const std::string& plainKey, const char* releaseWord, const std::string& env) {
    // The release word differs per caller. With the environment "release" the download lookup,
    // whose word is "official", matches nothing here and still gets its plain key from the last
    // line.
    if (EqualNoCase(env, releaseWord))
        return plainKey;
    if (EqualNoCase(env, "dev"))
        return plainKey + "_dev";
    if (EqualNoCase(env, "test"))
        return "_test";
    return plainKey;
}

} // namespace

std::string CSettingsContext::ReadEnvironment() {
    std::string text;
    ReadIniString(m_strSiteIniPath, "Environment", "action", text);
    return text;
}

std::string CSettingsContext::ReadServiceHost(const std::string& site, const std::string& environment) {
    if (environment.empty())
        return {};
    std::string text;
    ReadIniString(m_strSiteIniPath, "WebServiceHost_" + site,
                  KeyForEnvironment("host", "release", environment), text);
    return text;
}

std::string CSettingsContext::ReadDownloadSite(const std::string& site, const std::string& environment) {
    if (environment.empty())
        return {};
    std::string text;
    ReadIniString(m_strSiteIniPath, "HttpDownload_" + site,
                  KeyForEnvironment("site", "official", environment), text);
    return text;
}

void CSettingsContext::LoadSiteConfig() {
    m_strSiteIniPath = FixedPath(m_strAppFolder, kSiteConfigFile);
    m_strEnvironment = ReadEnvironment();
    if (m_strEnvironment.empty())
        m_strEnvironment = "release";

    // Needs m_strLanguage to be set already. Any language other than CN shares the US sections and
    // the US default.
    const bool cnSite = EqualNoCase(m_strLanguage, "CN");
    const std::string site = cnSite ? m_strLanguage : "US";
    const std::string defaultBase = cnSite ? FWTOOL_DEFAULT_CN_URL : FWTOOL_DEFAULT_US_URL;

    m_strServiceUrl = ReadServiceHost(site, m_strEnvironment);
    if (m_strServiceUrl.empty())
        m_strServiceUrl = defaultBase;
    m_strServiceUrl += kServicePath;

    m_strDownloadUrl = ReadDownloadSite(site, m_strEnvironment);
    if (m_strDownloadUrl.empty())
        m_strDownloadUrl = defaultBase;
    // kDownloadPath ends in "versionDetailId=", so this address is complete only once an id is
    // appended.
    m_strDownloadUrl += kDownloadPath;
}
