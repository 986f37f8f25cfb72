/*
 * Asks the update service over SOAP for product types, then for the versions of each wanted type,
 * and turns the outcome into status text. QueryServer checks the key and the connection first; the
 * type query then fills a local list that drives the version queries, with other languages tried
 * when the answer is 401. Each request loads the configuration anew and uses a session of its own.
 * Versions gather in two lists of the context, and a failed type call leaves its cause in
 * m_serviceFailure for the message shown later.
 */
#include "update/request_sign.h"
#include "update/service_reply.h"
#include "update/soap_session.h"
#include "update/update_config.h"
#include "update/update_context.h"

#include "platform/ascii_case.h"

#include "soapH.h"

#include <array>

namespace {

// Signs the text into a zero-filled buffer; without a configured key no signature can be made.
bool SignText(const std::string& key, const std::string& text, std::array<char, kSignBufferSize>& sign) {
    sign.fill('\0');
    if (!IsSignKeyConfigured(key))
        return false;
    return MakeSign(text.data(), text.size(), sign.data(), sign.size());
}

} // namespace

std::int32_t CUpdateContext::QueryServer() {
    // Cleared first, because ShowQueryOutcome adds the stored cause to whatever message it shows
    // and would otherwise repeat one from an earlier query.
    m_serviceFailure = {};
    // Without the operator's key nothing will be sent: the connection is not worth checking or mentioning.
    if (!IsSignKeyConfigured(LoadUpdateConfig(m_strAppFolder).signKey))
        return RESULT_NOT_CONFIGURED;
    ShowStatus(GetLangText("WebInfo", "Info_QueryInternetConnectStatus"), false);
    if (!m_systemCalls.isConnected || !m_systemCalls.isConnected()) {
        ShowQueryOutcome(QueryOutcome::NoNetwork, RESULT_NO_NETWORK);
        return RESULT_NO_NETWORK;
    }
    ShowStatus(GetLangText("WebInfo", "Info_QueryProductInformation"), false);
    return QueryProductTypes();
}

std::int32_t CUpdateContext::QueryProductTypes() {
    // Declared outside the block below so that the types outlive the session and the reply they
    // are read from.
    std::vector<int> wantedTypes;
    {
        // Without the operator's key every request would be refused as an argument error; say why instead.
        const UpdateConfig config = LoadUpdateConfig(m_strAppFolder);
        const std::string& key = config.signKey;
        std::array<char, kSignBufferSize> sign;
        if (!SignText(key, ProductTypesSignedText(key), sign))
            return RESULT_NOT_CONFIGURED;
        CSoapSession session(m_nServiceConnectTimeoutSec, m_nServiceIoTimeoutSec, &m_stopSignal,
                             config.caFilePath);
        if (!session.get())
            return RESULT_DATA_ERROR;

        std::string appId = kApplicationId;
        ns1__queryPdtTypes request;
        request.appID = appId.data();
        request.sign = sign.data();
        ns1__queryPdtTypesResponse reply;
        // A null endpoint makes the gSOAP stub use its built-in default address.
        const char* endpoint = m_strServiceUrl.empty() ? nullptr : m_strServiceUrl.c_str();
        const int call = soap_call___ns1__queryPdtTypes(session.get(), endpoint, "", &request, &reply);
        if (call != SOAP_OK) {
            m_serviceFailure = session.Failure(call);
            return call;
        }
        const std::int32_t result = ReadProductTypes(reply, wantedTypes);
        if (result != 0)
            return result;
    }
    // The version queries open contexts of their own; this one is already released.
    for (int type : wantedTypes) {
        if (m_bStopRequested)
            break;
        // The result is dropped: a type that fails does not keep the next from being queried, and
        // 0 is returned either way.
        QueryVersionsForType(type);
    }
    return 0;
}

// Tries the configured language, then en, then cn, moving on only at 401. With "de", a 401 for
// both de and en leads to cn, whose result is returned as it is; with "en" or "cn" configured, a
// 401 ends the search with 0.
std::int32_t CUpdateContext::QueryVersionsForType(int pdtTypeId) {
    const std::int32_t first = QueryFirmwareVersions(pdtTypeId, m_strLanguage);
    if (first != 401)
        return first;
    if (platform::EqualNoCase(m_strLanguage, "en") || platform::EqualNoCase(m_strLanguage, "cn"))
        return 0;
    if (QueryFirmwareVersions(pdtTypeId, "en") != 401)
        return 0;
    return QueryFirmwareVersions(pdtTypeId, "cn");
}

// Returns 0 when the versions were read, but also when there is no session or the call fails. A
// 401 can therefore come only from ReadFirmwareVersions, and a transport failure does not set off
// the language fallback.
std::int32_t CUpdateContext::QueryFirmwareVersions(int pdtTypeId, const std::string& language) {
    const UpdateConfig config = LoadUpdateConfig(m_strAppFolder);
    CSoapSession session(m_nServiceConnectTimeoutSec, m_nServiceIoTimeoutSec, &m_stopSignal,
                         config.caFilePath);
    if (!session.get())
        return 0;
    const std::string& key = config.signKey;
    std::array<char, kSignBufferSize> sign;
    SignText(key, FirmwareVersionsSignedText(pdtTypeId, language, key), sign); // sent empty when it fails

    int typeId = pdtTypeId;
    std::string lan = language;
    std::string appId = kApplicationId;
    ns1__queryFirmwareVersionsByPdtTypeId request;
    request.pdtTypeId = &typeId;
    request.displayLan = lan.data();
    request.appID = appId.data();
    request.sign = sign.data();
    ns1__queryFirmwareVersionsByPdtTypeIdResponse reply;
    const char* endpoint = m_strServiceUrl.empty() ? nullptr : m_strServiceUrl.c_str();
    if (soap_call___ns1__queryFirmwareVersionsByPdtTypeId(session.get(), endpoint, "", &request, &reply) !=
        SOAP_OK)
        return 0;

    std::vector<SoftVersionInfo> versions;
    const std::int32_t result = ReadFirmwareVersions(reply, versions);
    if (result != 0)
        return result;
    auto& list = pdtTypeId == PDT_TYPE_FIRMWARE ? m_firmwareVersionList : m_toolVersionList;
    // For any other type list refers to the tool list, so this test is what keeps those versions
    // out of it.
    if (pdtTypeId == PDT_TYPE_FIRMWARE || pdtTypeId == PDT_TYPE_FIRMWARE_TOOL)
        list.insert(list.end(), versions.begin(), versions.end());
    return 0;
}

void CUpdateContext::ShowQueryResult(std::int32_t result) {
    const QueryOutcome outcome = ClassifyQueryResult(result);
    // The query has already said so itself.
    if (outcome != QueryOutcome::NoNetwork)
        ShowQueryOutcome(outcome, result);
}

void CUpdateContext::ShowQueryOutcome(QueryOutcome outcome, std::int32_t result) {
    const QueryMessage message = QueryOutcomeMessage(outcome);
    std::string text = GetLangText(message.section, message.key);
    if (message.appendResult)
        text += std::to_string(result);
    // Without a recorded cause the key is null and the message stands without the bracketed part.
    if (const char* cause = NetFailureKey(m_serviceFailure.kind))
        text += " (" + WithValue(GetLangText("WebError", cause), m_serviceFailure.detail) + ")";
    ShowStatus(text, message.popup);
}
