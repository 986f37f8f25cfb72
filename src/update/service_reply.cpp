/*
 * Turns the service's two replies from gSOAP's linked records into plain values. Both readers pass
 * on the service's own code when it is not 0 and give RESULT_DATA_ERROR when the result record is
 * absent. Otherwise they append to the caller's vector, which they never clear.
 */
#include "update/service_reply.h"

#include "update/service_text.h"
#include "update/update_context.h"

#include "soapH.h"

std::int32_t ReadProductTypes(const ns1__queryPdtTypesResponse& reply, std::vector<int>& wantedTypes) {
    const ns1__SysPdtTypeListResult* result = reply.return_;
    if (!result)
        return RESULT_DATA_ERROR;
    if (result->code != 0)
        return result->code;
    const _ns1__SysPdtTypeListResult_pdtTypeList* list = result->pdtTypeList;
    // An empty list is an error here, while ReadFirmwareVersions takes one as success. A 0 from
    // this reader still does not promise that a wanted type was found.
    if (!list || list->__sizepdtType <= 0 || !list->pdtType)
        return RESULT_DATA_ERROR;
    for (int i = 0; i < list->__sizepdtType; ++i) {
        const ns1__SysPdtType* item = list->pdtType[i];
        if (!item || !item->pdtTypeId)
            continue;
        const int id = *item->pdtTypeId;
        if (id == PDT_TYPE_FIRMWARE || id == PDT_TYPE_FIRMWARE_TOOL)
            wantedTypes.push_back(id);
    }
    return 0;
}

std::int32_t ReadFirmwareVersions(const ns1__queryFirmwareVersionsByPdtTypeIdResponse& reply,
                                  std::vector<SoftVersionInfo>& versions) {
    const ns1__FirmwareVersionResult* result = reply.return_;
    if (!result)
        return RESULT_DATA_ERROR;
    if (result->code != 0)
        return result->code;
    const _ns1__FirmwareVersionResult_firmwareVersionList* list = result->firmwareVersionList;
    if (!list || !list->firmwareVersion)
        return 0;
    for (int i = 0; i < list->__sizefirmwareVersion; ++i) {
        const ns1__FirmwareVersion* item = list->firmwareVersion[i];
        if (!item)
            continue;
        SoftVersionInfo record;
        // -1 marks an absent id; such an entry is dropped below, as is one whose id really is -1.
        record.versionDetailId = item->versionDetailId ? *item->versionDetailId : -1;
        record.versionNo = ServiceTextToNarrow(item->versionNo);
        record.softName = ServiceTextToNarrow(item->softName);
        record.softConfName = ServiceTextToNarrow(item->softConfName);
        if (record.versionDetailId != -1)
            versions.push_back(std::move(record));
    }
    return 0;
}
