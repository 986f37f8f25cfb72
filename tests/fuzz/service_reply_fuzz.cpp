// Replies of the firmware-management service as they come off the wire (HTTP head and SOAP envelope): the
// first byte picks the operation, the rest is the reply read by the generated client and then by the tool.
#include "update/service_reply.h"
#include "update/soap_session.h"

#include "soapH.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    std::istringstream reply(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    CSoapSession session(1, 1);
    soap* ctx = session.get();
    ctx->is = &reply;
    if (data[0] & 1) {
        ns1__queryPdtTypesResponse response;
        if (soap_recv___ns1__queryPdtTypes(ctx, &response) == SOAP_OK) {
            std::vector<int> types;
            ReadProductTypes(response, types);
        }
    } else {
        ns1__queryFirmwareVersionsByPdtTypeIdResponse response;
        if (soap_recv___ns1__queryFirmwareVersionsByPdtTypeId(ctx, &response) == SOAP_OK) {
            std::vector<SoftVersionInfo> versions;
            ReadFirmwareVersions(response, versions);
        }
    }
    return 0;
}
