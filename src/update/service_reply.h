#pragma once

#include "settings/version_info.h"

#include <cstdint>
#include <vector>

class ns1__queryPdtTypesResponse;
class ns1__queryFirmwareVersionsByPdtTypeIdResponse;

// Reading of the two service replies once the call has returned 0.

// The result code of a product-type reply and, on 0, the wanted product types in reply order.
std::int32_t ReadProductTypes(const ns1__queryPdtTypesResponse& reply, std::vector<int>& wantedTypes);

// The result code of a version reply and, on 0, every version that names its package.
std::int32_t ReadFirmwareVersions(const ns1__queryFirmwareVersionsByPdtTypeIdResponse& reply,
                                  std::vector<SoftVersionInfo>& versions);
