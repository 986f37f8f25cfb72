#include "platform/device_list.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <setupapi.h>

namespace platform {

namespace {

std::optional<std::string> RegistryText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    // 520 bytes, as the friendly name is read: a longer value is no device of ours.
    wchar_t buffer[260] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer),
                                           sizeof buffer - sizeof(wchar_t), nullptr) ||
        type != REG_SZ)
        return std::nullopt;
    return Narrow(buffer);
}

std::optional<std::string> InstanceId(HDEVINFO set, SP_DEVINFO_DATA& device) {
    wchar_t buffer[260] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &device, buffer, 260, nullptr))
        return std::nullopt;
    return Narrow(buffer);
}

bool ClassHasDescription(const GUID& classGuid) {
    wchar_t buffer[260] = {};
    return SetupDiGetClassDescriptionW(&classGuid, buffer, 260, nullptr) != 0;
}

// The name the ports class installer gave the port, from the device's hardware key. The friendly name is
// text for people, which a driver's description (or a device's own product string) shapes as well.
std::optional<std::string> PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return std::nullopt;
    wchar_t buffer[64] = {};
    DWORD type = 0;
    DWORD size = sizeof buffer - sizeof(wchar_t);
    const LSTATUS status =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return Narrow(buffer);
}

} // namespace

bool ListPresentDevices(std::vector<DeviceInfo>& devices) {
    devices.clear();
    const HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr,
                                              DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return false;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        DeviceInfo info;
        info.className = RegistryText(set, device, SPDRP_CLASS);
        info.instanceId = InstanceId(set, device);
        info.classHasDescription = ClassHasDescription(device.ClassGuid);
        info.friendlyName = RegistryText(set, device, SPDRP_FRIENDLYNAME);
        info.portName = PortNameOf(set, device);
        devices.push_back(std::move(info));
        device = SP_DEVINFO_DATA{};
        device.cbSize = sizeof device;
    }
    SetupDiDestroyDeviceInfoList(set);
    return true;
}

} // namespace platform
