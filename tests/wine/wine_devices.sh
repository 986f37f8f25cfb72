# Sourced by the Wine test scripts: devices described in the prefix's registry as Wine reads them (an instance
# below Enum with its class, class GUID and friendly name, and a COM-port interface below DeviceClasses that
# names it; Wine takes the class name from the class GUID's key, as Windows does). Needs $work, a scratch
# folder; the descriptions go to $work/devices.reg, and forget_devices takes them out of the prefix again.

ports_class="{4D36E978-E325-11CE-BFC1-08002BE10318}"
comport_interface="{86E0D1E0-8089-11D0-9CE4-08003E301F73}"
machine='HKEY_LOCAL_MACHINE\System\CurrentControlSet'
added_keys=()

# Takes every key this script added out of the prefix again, in one import.
forget_devices() {
    ((${#added_keys[@]})) || return 0
    printf 'Windows Registry Editor Version 5.00\n\n' >"$work/forget.reg"
    printf '[-%s]\n\n' "${added_keys[@]}" >>"$work/forget.reg"
    wine reg import "$(winepath -w "$work/forget.reg")" >/dev/null 2>&1 || true
    added_keys=()
}

# class GUID NAME [DESCRIPTION]: a device class the prefix lacks.
class() {
    printf '[%s\\Control\\Class\\%s]\n' "$machine" "$1" >>"$work/devices.reg"
    [ -z "${3:-}" ] || printf '@="%s"\n' "$3" >>"$work/devices.reg"
    printf '"Class"="%s"\n\n' "$2" >>"$work/devices.reg"
    added_keys+=("$machine\Control\Class\$1")
}

# device INSTANCE_ID CLASS CLASS_GUID FRIENDLY_NAME [PORT_NAME]: appends the device and its COM-port interface
# to the file; PORT_NAME goes to the device's hardware key ("Device Parameters"), where the ports class
# installer keeps it.
device() {
    local id=$1 class=$2 class_guid=$3 friendly=$4 port=${5:-}
    local escaped=${id//\\/\\\\}
    local link="##?#${id//\\/#}#$comport_interface"
    cat >>"$work/devices.reg" <<REG
[$machine\\Enum\\$id]
"ClassGUID"="$class_guid"
"Class"="$class"
"FriendlyName"="$friendly"
"DeviceDesc"="$friendly"

REG
    [ -z "$port" ] || printf '[%s\\Enum\\%s\\Device Parameters]\n"PortName"="%s"\n\n' "$machine" "$id" "$port" \
        >>"$work/devices.reg"
    cat >>"$work/devices.reg" <<REG
[$machine\\Control\\DeviceClasses\\$comport_interface\\$link]
"DeviceInstance"="$escaped"

[$machine\\Control\\DeviceClasses\\$comport_interface\\$link\\#]
"SymbolicLink"="\\\\\\\\?\\\\${link#\#\#?\#}"

[$machine\\Control\\DeviceClasses\\$comport_interface\\$link\\#\\Control]
"Linked"=dword:00000001

REG
    added_keys+=("$machine\\Enum\\$id" "$machine\\Control\\DeviceClasses\\$comport_interface\\$link")
}
