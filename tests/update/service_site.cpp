/*
 * Plays the update service and its download site from one set of published data. Site answers a
 * POST with the product types or with the versions of the type asked for, and takes another
 * request as a download by id. An id that versions lists but packages lacks is therefore offered
 * and then answered with 404.
 */
#include "service_site.h"

#include "update_fixture.h"

// A type without versions still gets code 0, with an empty list.
std::string VersionsAnswer(const std::vector<Published>& all, int type) {
    std::string items;
    for (const Published& p : all)
        if (p.type == type)
            items += "<firmwareVersion><softName>pkg</softName><versionDetailId>" + std::to_string(p.id) +
                     "</versionDetailId><versionNo>" + p.versionNo + "</versionNo></firmwareVersion>";
    return SoapAnswer(
        Envelope("<tns:queryFirmwareVersionsByPdtTypeIdResponse><return><code>0</code>"
                 "<firmwareVersionList>" +
                 items + "</firmwareVersionList></return></tns:queryFirmwareVersionsByPdtTypeIdResponse>"));
}

std::string TypesAnswer(const std::vector<int>& types) {
    std::string items;
    for (int t : types)
        items += "<pdtType><pdtTypeId>" + std::to_string(t) + "</pdtTypeId></pdtType>";
    return SoapAnswer(Envelope("<tns:queryPdtTypesResponse><return><code>0</code><pdtTypeList>" + items +
                               "</pdtTypeList></return></tns:queryPdtTypesResponse>"));
}

void Site::operator()(const HttpRequest& request, LoopbackPeer& peer) const {
    if (request.method == "POST") {
        // The closing bracket follows the bare name, so a namespace prefix does not matter and a
        // version request does not match.
        if (request.body.find("queryPdtTypes>") != std::string::npos)
            peer.Send(TypesAnswer(types));
        else
            peer.Send(VersionsAnswer(versions, std::stoi(ElementText(request.body, "pdtTypeId"))));
        return;
    }
    // For /dl?versionDetailId=12 the number starts after the first equals sign, giving 12; stoi
    // throws if no number stands there.
    const int id = std::stoi(request.target.substr(request.target.find('=') + 1));
    const auto it = packages.find(id);
    if (it == packages.end()) {
        peer.Send(HttpAnswer(404, "gone"));
        return;
    }
    peer.Send(HttpAnswer(200, it->second,
                         "Content-Disposition: attachment; filename=\"" + std::to_string(id) + ".zip\"\r\n"));
}
