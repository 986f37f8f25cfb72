/*
 * Tests the update service client from the request signature up to the messages the user sees. The
 * query tests start a LoopbackServer with a canned or scripted answer, point an UpdateFixture at
 * its URL and run the query. They then compare the result code, the stored lists, the statuses
 * shown and the requests the server kept. Handlers run on the server's thread, so what they record
 * is read after the query has returned. The last tests time the query against services that stall
 * or trickle their answer.
 */
#include "loopback_server.h"
#include "update_fixture.h"

#include "update/request_sign.h"
#include "update/service_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <tuple>

namespace {

using Version =
    std::tuple<std::string, std::string, std::string, int>; // softConfName, softName, versionNo, id

// Turns the list into tuples, so that one comparison checks the fields, the number of entries and
// their order.
std::vector<Version> Flatten(const std::vector<SoftVersionInfo>& list) {
    std::vector<Version> out;
    for (const auto& v : list)
        out.emplace_back(v.softConfName, v.softName, v.versionNo, v.versionDetailId);
    return out;
}

// The attributes are put directly behind the element name, so the text has to begin with a blank,
// as in the xsi:type case.
std::string VersionsBody(const std::string& result, const std::string& returnAttributes = "") {
    return "<tns:queryFirmwareVersionsByPdtTypeIdResponse><return" + returnAttributes + ">" + result +
           "</return></tns:queryFirmwareVersionsByPdtTypeIdResponse>";
}

// Uses the function under test, so the signatures expected further down are as good as the fixed
// digests checked in DigestsAndRefusals. A refusal marks the test as failed and gives an empty
// string.
std::string Sign(const std::string& text) {
    char buffer[kSignBufferSize] = {};
    EXPECT_TRUE(MakeSign(text.data(), text.size(), buffer, sizeof buffer));
    return buffer;
}

// The last text is 80 bytes long and so crosses MD5's 64-byte block; the others fit into one block
// with their padding.
TEST(MakeSign, DigestsAndRefusals) {
    // RFC 1321 test suite.
    const std::pair<std::string, std::string> vectors[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : vectors)
        EXPECT_EQ(Sign(text), digest) << text;

    // Zeroed, so that the check after the refused calls can tell whether one of them left digest
    // text behind.
    char buffer[40] = {};
    EXPECT_FALSE(MakeSign(nullptr, 3, buffer, sizeof buffer));
    EXPECT_FALSE(MakeSign("abc", 0, buffer, sizeof buffer));
    EXPECT_FALSE(MakeSign("abc", 3, nullptr, sizeof buffer));
    EXPECT_FALSE(MakeSign("abc", 3, buffer, 0));
    EXPECT_FALSE(MakeSign("abc", 3, buffer, 32)); // no room for the terminator
    EXPECT_EQ(std::string(buffer), "");
    // The length counts bytes: an embedded NUL is signed too.
    EXPECT_TRUE(MakeSign("ab\0c", 4, buffer, sizeof buffer));
    // The digest that would come out if signing stopped at the NUL, as it would with a length
    // taken from strlen.
    EXPECT_NE(std::string(buffer), "187ef4436122d1cc2f40dc2b92f0eba0"); // MD5("ab")
}

TEST(ServiceText, ConvertsAndCutsAtWholeCharacters) {
    // A null pointer reads as empty text, so an element missing from an answer needs no special
    // case.
    EXPECT_EQ(ServiceTextToNarrow(nullptr), "");
    EXPECT_EQ(ServiceTextToNarrow("\xE5\x9B\xBA\xE4\xBB\xB6 V1.0"), "\xE5\x9B\xBA\xE4\xBB\xB6 V1.0");
    // The limit is 255 UTF-16 units: a text of exactly that length stays whole, and one of 300 is
    // cut to it.
    EXPECT_EQ(Utf8ToWide(std::string(255, 'x').c_str()).size(), 255u);
    EXPECT_EQ(Utf8ToWide(std::string(300, 'x').c_str()).size(), 255u);
    // 254 units, then a character that needs a surrogate pair: the pair is left out whole.
    const std::string pairAtEnd = std::string(254, 'x') + "\xF0\x9F\x98\x80";
    // 254 units and the pair's 2 make 256, one over the limit. Cutting at 255 would leave half a
    // pair, so the text ends at 254.
    EXPECT_EQ(Utf8ToWide(pairAtEnd.c_str()), std::u16string(254, u'x'));
    // A byte that is not valid UTF-8 becomes U+FFFD, which is EF BF BD in UTF-8, and the text
    // after it is kept.
    EXPECT_EQ(ServiceTextToNarrow("bad \xFF byte"), "bad \xEF\xBF\xBD byte");
}

TEST(FirmwareVersions, ReadsWhatRealServicesSend) {
    const std::string plain =
        "<code>0</code><firmwareVersionList>"
        "<firmwareVersion><softConfName>C1</softConfName><softName>N1</softName>"
        "<versionDetailId>11</versionDetailId><versionNo>V1.00.001</versionNo></firmwareVersion>"
        "<firmwareVersion><softConfName>C2</softConfName><softName>N2</softName>"
        "<versionDetailId>12</versionDetailId><versionNo>V1.00.002</versionNo></firmwareVersion>"
        "</firmwareVersionList>";
    const std::vector<Version> both = {{"C1", "N1", "V1.00.001", 11}, {"C2", "N2", "V1.00.002", 12}};
    struct Case {
        const char* name;
        std::string answer;
        // What QueryFirmwareVersions returns: the service's own code, or RESULT_DATA_ERROR for an
        // answer without a return element. A call that failed altogether gives 0, so 0 does not
        // prove that versions were read.
        std::int32_t result;
        std::vector<Version> stored;
    };
    const std::string longName(300, 'n');
    // The answers vary one thing at a time around the plain one. Order, unknown elements, an
    // xsi:type and the SOAP version must not matter, while a version with a missing or negative id
    // is left out. Names arrive as UTF-8 whether they were sent as bytes or as character
    // references, and a name of 300 characters is stored with 255.
    const Case cases[] = {
        {"plain", SoapAnswer(Envelope(VersionsBody(plain))), 0, both},
        {"children reordered, unknown elements skipped",
         SoapAnswer(Envelope(VersionsBody(
             "<extra><deep>1</deep></extra><firmwareVersionList><firmwareVersion><versionNo>V2</versionNo>"
             "<unknown>u</unknown><versionDetailId>7</versionDetailId><softName>S</softName>"
             "<softConfName>K</softConfName></firmwareVersion></firmwareVersionList><message>m</message>"
             "<code>0</code><data>d</data>"))),
         0,
         {{"K", "S", "V2", 7}}},
        {"xsi:type on return",
         SoapAnswer(Envelope(VersionsBody(plain, " xsi:type=\"tns:FirmwareVersionResult\""))), 0, both},
        {"SOAP 1.2 envelope", SoapAnswer(Envelope(VersionsBody(plain), kSoap12Env)), 0, both},
        {"no code reads as 0",
         SoapAnswer(Envelope(
             VersionsBody("<firmwareVersionList><firmwareVersion><versionDetailId>5</versionDetailId>"
                          "</firmwareVersion></firmwareVersionList>"))),
         0,
         {{"", "", "", 5}}},
        {"version without id is dropped",
         SoapAnswer(Envelope(VersionsBody("<code>0</code><firmwareVersionList><firmwareVersion><versionNo>V9"
                                          "</versionNo></firmwareVersion><firmwareVersion><versionDetailId>-1"
                                          "</versionDetailId></firmwareVersion></firmwareVersionList>"))),
         0,
         {}},
        {"Chinese names as UTF-8 and as character references",
         SoapAnswer(Envelope(VersionsBody(
             "<code>0</code><firmwareVersionList><firmwareVersion><softConfName>\xE5\x9B\xBA\xE4\xBB\xB6"
             "</softConfName><softName>&#x56FA;&#20214;</softName><versionDetailId>3</versionDetailId>"
             "</firmwareVersion></firmwareVersionList>"))),
         0,
         {{"\xE5\x9B\xBA\xE4\xBB\xB6", "\xE5\x9B\xBA\xE4\xBB\xB6", "", 3}}},
        {"long name cut to 255",
         SoapAnswer(Envelope(VersionsBody("<firmwareVersionList><firmwareVersion><softName>" + longName +
                                          "</softName><versionDetailId>4</versionDetailId></firmwareVersion>"
                                          "</firmwareVersionList>"))),
         0,
         {{"", std::string(255, 'n'), "", 4}}},
        {"no list", SoapAnswer(Envelope(VersionsBody("<code>0</code>"))), 0, {}},
        {"code 401", SoapAnswer(Envelope(VersionsBody("<code>401</code>" + plain.substr(13)))), 401, {}},
        {"no return",
         SoapAnswer(Envelope("<tns:queryFirmwareVersionsByPdtTypeIdResponse/>")),
         RESULT_DATA_ERROR,
         {}},
        // A failed call leaves the lists alone and is not reported.
        {"SOAP fault",
         SoapAnswer(Envelope("<env:Fault><faultcode>env:Server</faultcode><faultstring>boom</faultstring>"
                             "</env:Fault>"),
                    500),
         0,
         {}},
        {"HTTP 404", HttpAnswer(404, "missing"), 0, {}},
        {"not XML", SoapAnswer("<html>busy</html>"), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and fixture for each case, so that the lists start empty and no case sees
        // another's versions.
        LoopbackServer server([&](const HttpRequest&, LoopbackPeer& peer) { peer.Send(c.answer); });
        UpdateFixture f;
        f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
        EXPECT_EQ(f.ctx.QueryFirmwareVersions(PDT_TYPE_FIRMWARE, "en"), c.result);
        EXPECT_EQ(Flatten(f.ctx.m_firmwareVersionList), c.stored);
        // The product type asked for decides which list is filled, so a firmware query must leave
        // the tool list alone.
        EXPECT_TRUE(f.ctx.m_toolVersionList.empty());
        // This call shows nothing even when it fails; the messages belong to the query around it.
        EXPECT_TRUE(f.window.statuses().empty());
    }
}

// The service side of a whole conversation: product types, then versions per type and language.
struct ScriptedService {
    std::string typesAnswer;
    // Holding just the exceptions keeps a case short: a type and language without an entry get a
    // valid answer with one version.
    std::map<std::string, std::string> versionAnswers; // "465/en" -> answer; others: one version, id 1
    std::vector<std::string> asked;                    // "types" or "465/en"

    // Not const, because it records each request in asked, in the order of arrival.
    void operator()(const HttpRequest& request, LoopbackPeer& peer) {
        if (request.body.find("queryPdtTypes>") != std::string::npos) {
            asked.push_back("types");
            peer.Send(typesAnswer);
            return;
        }
        // Joins type and language as they were sent, such as 465/en, so that asked shows both
        // which types were queried and which languages were tried.
        const std::string key =
            ElementText(request.body, "pdtTypeId") + "/" + ElementText(request.body, "displayLan");
        asked.push_back(key);
        const auto it = versionAnswers.find(key);
        peer.Send(
            it != versionAnswers.end()
                ? it->second
                : SoapAnswer(Envelope(VersionsBody("<code>0</code><firmwareVersionList><firmwareVersion>"
                                                   "<versionDetailId>1</versionDetailId><versionNo>V1.0.0"
                                                   "</versionNo></firmwareVersion></firmwareVersionList>"))));
    }
};

// Takes the content of the return element, so that a case can send a bare code or leave the code
// out.
std::string TypesAnswer(const std::string& result, int status = 200) {
    return SoapAnswer(
        Envelope("<tns:queryPdtTypesResponse><return>" + result + "</return></tns:queryPdtTypesResponse>"),
        status);
}

// The code of each product is the same X, so a type can be told apart by its id alone.
std::string TypeList(std::initializer_list<int> ids) {
    std::string list = "<code>0</code><pdtTypeList>";
    for (int id : ids)
        list += "<pdtType><pdtCode>X</pdtCode><pdtTypeId>" + std::to_string(id) + "</pdtTypeId></pdtType>";
    return list + "</pdtTypeList>";
}

// What a refused call's message adds after the outcome's text: the HTTP status the service answered with.
std::string HttpCause(int status) {
    // Follows the outcome's text for a status of HTTP itself; a code inside a SOAP answer gets no
    // such ending.
    return " (" + WithValue(En("WebError", "Error_CauseHttpStatus"), std::to_string(status)) + ")";
}

TEST(QueryServer, ResultsAndMessages) {
    const std::string error401 = SoapAnswer(Envelope(VersionsBody("<code>401</code>")));
    struct Case {
        const char* name;
        std::string typesAnswer;
        std::string language = "en";
        std::map<std::string, std::string> versionAnswers = {};
        // What the fixture reports as the state of the network; false must end the query before a
        // request is sent.
        bool connected = true;
        std::string config = UpdateFixture::DefaultConfig();
        std::int32_t result;
        // The complete list of requests expected, in order, so an extra or missing one fails the
        // case.
        std::vector<std::string> asked;
        // Compared with the end of the status list, so that messages shown between the first one
        // and these do not matter.
        std::vector<RecordingWindow::Status> lastStatuses; // after the query's own messages
        size_t firmwareVersions = 0, toolVersions = 0;
    };
    const std::string unknown = En("WebError", "Error_Unknow");
    // In the first case, type 12 is not asked for, 465 adds one tool version and 385 one firmware
    // version. A 401 for a version query moves on to the next language, from TW to en and then cn.
    // It does not fail the whole query: with en there is nothing to fall back to, yet the result
    // is 0 with both lists empty.
    const Case cases[] = {
        {"types 12, 465, 385: only the wanted ones, in reply order",
         TypesAnswer(TypeList({12, 465, 385})),
         "en",
         {},
         true,
         UpdateFixture::DefaultConfig(),
         0,
         {"types", "465/en", "385/en"},
         {{En("WebInfo", "Info_QueryProductInformationSuccess"), false}},
         1,
         1},
        {"items without id are passed over",
         TypesAnswer("<pdtTypeList><pdtType><pdtCode>A</pdtCode></pdtType><pdtType><pdtTypeId>385</pdtTypeId>"
                     "</pdtType></pdtTypeList>"),
         "en",
         {},
         true,
         UpdateFixture::DefaultConfig(),
         0,
         {"types", "385/en"},
         {{En("WebInfo", "Info_QueryProductInformationSuccess"), false}},
         1,
         0},
        {"code 401",
         TypesAnswer("<code>401</code>"),
         "en",
         {},
         true,
         UpdateFixture::DefaultConfig(),
         401,
         {"types"},
         {{En("WebError", "Error_ArgError"), true}}},
        {"HTTP 401",
         HttpAnswer(401, "no"),
         "en",
         {},
         true,
         UpdateFixture::DefaultConfig(),
         401,
         {"types"},
         {{En("WebError", "Error_ArgError") + HttpCause(401), true}}},
        {"HTTP 404",
         HttpAnswer(404, "no"),
         "en",
         {},
         true,
         UpdateFixture::DefaultConfig(),
         404,
         {"types"},
         {{En("WebError", "Error_RequestNotExist") + HttpCause(404), true}}},
        {"HTTP 500 without a fault",
         HttpAnswer(500, "Internal Server Error"),
         "en",
         {},
         true,
         UpdateFixture::DefaultConfig(),
         500,
         {"types"},
         {{En("WebError", "Error_ServerException") + HttpCause(500), true}}},
        {"code 500",
         TypesAnswer("<code>500</code>"),
         "en",
         {},
         true,
         UpdateFixture::DefaultConfig(),
         500,
         {"types"},
         {{En("WebError", "Error_ServerException"), true}}},
        {"SOAP fault is the runtime's fault error",
         SoapAnswer(
             Envelope("<env:Fault><faultcode>env:Client</faultcode><faultstring>x</faultstring></env:Fault>"),
             500),
         "en",
         {},
         true,
         UpdateFixture::DefaultConfig(),
         12,
         {"types"},
         {{unknown + "12", true}}},
        {"no return",
         SoapAnswer(Envelope("<tns:queryPdtTypesResponse/>")),
         "en",
         {},
         true,
         UpdateFixture::DefaultConfig(),
         RESULT_DATA_ERROR,
         {"types"},
         {{En("WebError", "Error_DataError"), true}}},
        {"empty type list",
         TypesAnswer("<code>0</code><pdtTypeList/>"),
         "en",
         {},
         true,
         UpdateFixture::DefaultConfig(),
         RESULT_DATA_ERROR,
         {"types"},
         {{En("WebError", "Error_DataError"), true}}},
        {"no network",
         TypesAnswer(TypeList({465})),
         "en",
         {},
         false,
         UpdateFixture::DefaultConfig(),
         RESULT_NO_NETWORK,
         {},
         {{En("WebInfo", "Info_NetworkNotConnected"), true}}},
        {"language TW: 401 falls back to en, then cn",
         TypesAnswer(TypeList({465})),
         "TW",
         {{"465/TW", error401}, {"465/en", error401}},
         true,
         UpdateFixture::DefaultConfig(),
         0,
         {"types", "465/TW", "465/en", "465/cn"},
         {{En("WebInfo", "Info_QueryProductInformationSuccess"), false}},
         0,
         1},
        {"language TW: en answers",
         TypesAnswer(TypeList({465})),
         "TW",
         {{"465/TW", error401}},
         true,
         UpdateFixture::DefaultConfig(),
         0,
         {"types", "465/TW", "465/en"},
         {{En("WebInfo", "Info_QueryProductInformationSuccess"), false}},
         0,
         1},
        {"language en: no fall-back",
         TypesAnswer(TypeList({465})),
         "en",
         {{"465/en", error401}},
         true,
         UpdateFixture::DefaultConfig(),
         0,
         {"types", "465/en"},
         {{En("WebInfo", "Info_QueryProductInformationSuccess"), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the server, so that it outlives the thread that calls it.
        ScriptedService service{c.typesAnswer, c.versionAnswers, {}};
        // The lambda refers to service. Passed directly, it would be copied into the server's
        // handler and the test's own asked would stay empty.
        LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { service(r, p); });
        UpdateFixture f(c.config);
        f.connected = c.connected;
        f.ctx.m_strLanguage = c.language;
        f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
        const std::int32_t result = f.ctx.QueryServer();
        EXPECT_EQ(result, c.result);
        f.ctx.ShowQueryResult(result);
        EXPECT_EQ(service.asked, c.asked);
        const auto statuses = f.window.statuses();
        // Stops the case here if there are too few statuses, since the iterator arithmetic below
        // would otherwise start before the beginning.
        ASSERT_GE(statuses.size(), 1 + c.lastStatuses.size());
        // The connection check is announced first in every case, also in the one without a
        // network.
        EXPECT_EQ(statuses.front(),
                  (RecordingWindow::Status{En("WebInfo", "Info_QueryInternetConnectStatus"), false}));
        EXPECT_EQ(std::vector(statuses.end() - static_cast<long>(c.lastStatuses.size()), statuses.end()),
                  c.lastStatuses);
        EXPECT_EQ(f.ctx.m_firmwareVersionList.size(), c.firmwareVersions);
        EXPECT_EQ(f.ctx.m_toolVersionList.size(), c.toolVersions);
    }
}

// Without the operator's key the service refuses every request as an argument error, and an update that
// sent nothing must not report success: the user is told the service is not configured, and the buttons
// come back for another try.
TEST(QueryServer, WithoutAUsableKeyNothingIsSentAndTheUserIsTold) {
    const std::string shipped =
        ReadFileBytes(std::string(FWTOOL_SOURCE_DIR) + "/data/configs/UpdateService.ini");
    // If the shipped file had no such entry, its case would merely repeat the one without a key.
    ASSERT_NE(shipped.find("signKey="), std::string::npos);
    // Each entry misses one condition of a usable key, which is 32 lower-case hexadecimal digits:
    // one has 16 digits, one ends in g after 31 good ones and one is in upper case.
    const std::pair<const char*, std::string> configs[] = {
        {"no file", ""},
        {"no key", "[Service]\n"},
        {"empty key", "[Service]\nsignKey=\n"},
        {"the shipped placeholder", shipped},
        {"too short", "[Service]\nsignKey=0123456789abcdef\n"},
        {"not hexadecimal", "[Service]\nsignKey=0123456789abcdef0123456789abcdeg\n"},
        {"upper case", "[Service]\nsignKey=0123456789ABCDEF0123456789ABCDEF\n"},
    };
    for (const auto& [name, config] : configs) {
        SCOPED_TRACE(name);
        ScriptedService service{TypesAnswer(TypeList({465})), {}, {}};
        LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { service(r, p); });
        UpdateFixture f(config);
        // The fixture sets up its configuration when it is built, so the case without a file has
        // to delete it afterwards, before the update starts.
        if (config.empty())
            std::remove((f.dir / "configs/UpdateService.ini").c_str());
        f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
        // Runs the body of the update thread here on the test's own thread, because the final
        // message and the buttons come from it and not from QueryServer alone.
        EXPECT_EQ(UpdateThreadProc(&f.ctx), RESULT_NOT_CONFIGURED);
        EXPECT_TRUE(server.Requests().empty());
        // Exactly one change of the buttons, and it enables them.
        EXPECT_EQ(f.window.buttonStates(), std::vector<bool>{true});
        const auto statuses = f.window.statuses();
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(),
                  (RecordingWindow::Status{En("WebError", "Error_ServiceNotConfigured"), true}));
        // The comparison above would also hold if the text were missing and both sides were empty.
        EXPECT_FALSE(statuses.back().text.empty());
        // Nothing will be sent: the connection is neither checked nor mentioned.
        for (const auto& status : statuses) {
            EXPECT_NE(status.text, En("WebInfo", "Info_QueryProductInformationSuccess"));
            EXPECT_NE(status.text, En("WebInfo", "Info_QueryInternetConnectStatus"));
        }
    }
}

TEST(QueryServer, RequestsAreSignedDocumentLiteral) {
    ScriptedService service{TypesAnswer(TypeList({465})), {}, {}};
    LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { service(r, p); });
    UpdateFixture f;
    f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
    // Each query sends one request for the types and one for the versions of 465, so the two calls
    // make the four requests checked below.
    ASSERT_EQ(f.ctx.QueryServer(), 0);
    ASSERT_EQ(f.ctx.QueryServer(), 0); // a second press appends the versions again
    EXPECT_EQ(f.ctx.m_toolVersionList.size(), 2u);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const HttpRequest& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, kServiceTarget);
        EXPECT_NE(r.head.find("SOAPAction: \"\"\r\n"), std::string::npos) << r.head;
        EXPECT_NE(r.head.find("Content-Type: text/xml; charset=utf-8\r\n"), std::string::npos) << r.head;
        // The runtime's agent, and one framing of the body only.
        EXPECT_NE(r.head.find("User-Agent: gSOAP/2.8\r\n"), std::string::npos) << r.head;
        EXPECT_NE(r.head.find("Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos)
            << r.head;
        // The value must equal the size of the body received. The next search starts behind this
        // place to find a second such header.
        const size_t length = r.head.find("Content-Length: " + std::to_string(r.body.size()) + "\r\n");
        EXPECT_NE(length, std::string::npos) << r.head;
        EXPECT_EQ(r.head.find("Content-Length:", length + 1), std::string::npos) << r.head;
        EXPECT_EQ(r.head.find("Transfer-Encoding:"), std::string::npos) << r.head;
        EXPECT_NE(r.body.find("xmlns:ns1=\"" FWTOOL_TEST_SERVICE_NS "\""), std::string::npos);
        // In a document/literal message the schema gives the types; type attributes and an
        // encoding style belong to the RPC/encoded form.
        EXPECT_EQ(r.body.find("xsi:type"), std::string::npos);
        EXPECT_EQ(r.body.find("encodingStyle"), std::string::npos);
    }
    const std::string types = requests[0].body;
    // The signature covers the appID followed by the key, with nothing between them.
    EXPECT_NE(types.find("<ns1:queryPdtTypes><appID>nogjcywd</appID><sign>" +
                         Sign(std::string("nogjcywd") + kTestSignKey) + "</sign></ns1:queryPdtTypes>"),
              std::string::npos)
        << types;
    const std::string versions = requests[1].body;
    // The signed text is appID, type, language and key run together, here nogjcywd465en and the
    // key. Its order differs from that of the elements, where the appID comes after the type and
    // language.
    EXPECT_NE(versions.find("<ns1:queryFirmwareVersionsByPdtTypeId><pdtTypeId>465</pdtTypeId><displayLan>en"
                            "</displayLan><appID>nogjcywd</appID><sign>" +
                            Sign(std::string("nogjcywd465en") + kTestSignKey) +
                            "</sign></ns1:queryFirmwareVersionsByPdtTypeId>"),
              std::string::npos)
        << versions;
}

TEST(QueryServer, NonAsciiRequestTextIsSentAsItsBytes) {
    ScriptedService service{TypesAnswer(TypeList({385})), {}, {}};
    LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { service(r, p); });
    UpdateFixture f;
    f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
    // Asks for the versions directly, without the types first, so the server sees a single
    // request.
    EXPECT_EQ(f.ctx.QueryFirmwareVersions(PDT_TYPE_FIRMWARE, "\xE4\xB8\xAD"), 0);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The character must arrive as its three UTF-8 bytes.
    EXPECT_EQ(ElementText(requests[0].body, "displayLan"), "\xE4\xB8\xAD");
    // The signature is taken over those same bytes; signing another encoding than the one sent
    // would not match on the service's side.
    EXPECT_EQ(ElementText(requests[0].body, "sign"),
              Sign("nogjcywd385\xE4\xB8\xAD" + std::string(kTestSignKey)));
}

TEST(QueryServer, StalledServiceEndsWithinTheTimeOut) {
    // Accepts the request, then never answers.
    LoopbackServer server(
        [](const HttpRequest&, LoopbackPeer& peer) { peer.Pause(std::chrono::seconds(10)); });
    UpdateFixture f;
    f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
    f.ctx.m_nServiceIoTimeoutSec = 2;
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t result = f.ctx.QueryServer();
    // One wait takes 2 seconds and a repeated one would take 4, so a limit of 3.5 seconds tells
    // them apart and leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500))
        << "one receive time-out, not two";
    EXPECT_NE(result, 0);
    f.ctx.ShowQueryResult(result);
    // The cause follows (ServiceCause tests it where the system tells it).
    ASSERT_FALSE(f.window.statuses().empty());
    // rfind from position 0 gives 0 exactly when the status begins with the text and the number.
    EXPECT_EQ(
        f.window.statuses().back().text.rfind(En("WebError", "Error_Unknow") + std::to_string(result), 0), 0u)
        << f.window.statuses().back().text;
}

// Each byte of a trickled answer keeps the wait for the next one short; the whole answer still has to come
// within the receive time-out.
TEST(QueryServer, ATrickledAnswerEndsWithinTheTimeOut) {
    LoopbackServer server([](const HttpRequest&, LoopbackPeer& peer) {
        // About ten seconds of answer, each byte soon after the one before.
        for (const char c : TypesAnswer(TypeList({465, 385, 1, 2, 3, 4, 5, 6, 7, 8}))) {
            // Sending fails once the client has given up; returning then frees the server's thread
            // instead of going through the remaining bytes.
            if (!peer.Send(std::string(1, c)))
                return;
            peer.Pause(std::chrono::milliseconds(10));
        }
    });
    UpdateFixture f;
    f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
    // With a byte about every 10 ms, a limit on each single receive would not run out; the 2
    // seconds have to count for the answer as a whole.
    f.ctx.m_nServiceIoTimeoutSec = 2;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(f.ctx.QueryServer(), 0);
    // Well below the ten seconds that the full answer would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
}

// A stop request (the tool being closed) ends the wait for a stalled service at once, not after 30 s, and
// nothing is shown for the query it cut short.
TEST(QueryServer, AStopEndsTheWaitForAStalledService) {
    LoopbackServer server(
        [](const HttpRequest&, LoopbackPeer& peer) { peer.Pause(std::chrono::seconds(20)); });
    UpdateFixture f;
    f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
    // Longer than the server's pause and far above the limit checked below, so a quick end cannot
    // come from this time-out.
    f.ctx.m_nServiceIoTimeoutSec = 30;
    // The condition becomes true once the server has recorded the request, so the stop is meant
    // for the wait for an answer and not for the connect.
    const StoppedRun run =
        RunUpdateStoppedAfter(f, std::chrono::milliseconds(300), [&] { return !server.Requests().empty(); });
    EXPECT_NE(run.result, 0);
    // The server stays silent for 20 seconds and the client would wait 30, so an end within 5 can
    // be put down to the stop.
    EXPECT_LT(run.took, std::chrono::seconds(5)) << "the 30 s answer wait ran out instead of ending";
    // The user closed the tool, so the non-zero result must not appear as an error message.
    EXPECT_FALSE(run.toldTheUser);
}

} // namespace
