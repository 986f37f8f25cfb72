/*
 * Asks the platform for the present devices, has ListInterfaces part them into accepted interfaces
 * and rejected ports, and prints the outcome as one JSON document or as text tables. The exit code
 * follows from the accepted interfaces alone and is fixed before the output form is chosen, so
 * both forms end alike. What was found goes out as the console's result; an unreadable device list
 * or an empty outcome is told as an error, in JSON mode in addition to the document.
 */
#include "cli/cli_run.h"
#include "cli/cli_text.h"
#include "cli/exit_codes.h"
#include "cli/json_writer.h"
#include "cli/port_reason.h"
#include "cli/text_table.h"
#include "device/interface_list.h"
#include "platform/device_list.h"

namespace cli {

int RunList(const RunContext& run) {
    const CSettingsContext& t = run.texts;
    std::vector<platform::DeviceInfo> devices;
    // A device list that cannot be read is a failure and not an empty list, so it ends with
    // kExitFailed instead of kExitNoDevice. The document still has an empty interfaces array, so a
    // script finds that key in either case.
    if (!platform::ListPresentDevices(devices)) {
        const std::string message = CliText(t, "err_NoDeviceList");
        run.console.Error(message);
        if (run.options.json)
            run.console.Result(JsonWriter()
                                   .BeginObject()
                                   .Key("interfaces")
                                   .BeginArray()
                                   .EndArray()
                                   .Field("result", std::string("device-list-unreadable"))
                                   .Field("exitCode", kExitFailed)
                                   .Field("message", message)
                                   .EndObject()
                                   .Text());
        return kExitFailed;
    }
    const InterfaceList list = ListInterfaces(devices);
    // Rejected ports do not count: with two of them and no accepted interface the code is still
    // kExitNoDevice.
    const int code = list.interfaces.empty() ? kExitNoDevice : kExitOk;

    if (run.options.json) {
        JsonWriter json;
        json.BeginObject().Key("interfaces").BeginArray();
        for (const AttachedInterface& item : list.interfaces) {
            json.BeginObject();
            json.Key("port").StringOrNull(item.port);
            json.Key("vendorId").StringOrNull(item.vendorId);
            json.Key("productId").StringOrNull(item.productId);
            json.Key("serial").StringOrNull(item.serial);
            json.Key("product").StringOrNull(item.product);
            json.Field("driverBound", item.driverBound).EndObject();
        }
        json.EndArray();
        // With --verbose the key is there even when its array is empty; without it the key is
        // absent, not null.
        if (run.options.verbose) {
            json.Key("rejected").BeginArray();
            for (const RejectedPort& port : list.rejected) {
                json.BeginObject();
                json.Key("port").StringOrNull(port.port);
                json.Key("name").StringOrNull(port.friendlyName);
                json.Field("reason", std::string(ReasonName(port.why))).EndObject();
            }
            json.EndArray();
        }
        // These three fields are added only when nothing was found. A document that lists
        // interfaces has none of them, so a script goes by the filled array or the exit code.
        if (list.interfaces.empty()) {
            const std::string message = CliText(t, "list_None");
            run.console.Error(message);
            json.Field("result", std::string("no-device")).Field("exitCode", code).Field("message", message);
        }
        json.EndObject();
        run.console.Result(json.Text());
        return code;
    }

    if (list.interfaces.empty()) {
        // Not a result a pipe should take for a table.
        run.console.Error(CliText(t, "list_None"));
    } else {
        // The headings are the first row of the same table, so that FormatTable lays them out
        // together with the data.
        std::vector<std::vector<std::string>> rows = {{CliText(t, "col_Port"), CliText(t, "col_Ids"),
                                                       CliText(t, "col_Serial"), CliText(t, "col_Product"),
                                                       CliText(t, "col_Driver")}};
        // An interface can be attached without having a port, which is shown as "-" so that the
        // first cell is not blank.
        for (const AttachedInterface& item : list.interfaces)
            rows.push_back({item.port.empty() ? "-" : item.port, item.vendorId + ":" + item.productId,
                            item.serial, item.product,
                            CliText(t, item.driverBound ? "list_DriverBound" : "list_DriverNotBound")});
        run.console.Result(FormatTable(rows));
    }
    // Also reached when no interface was accepted: the error message is then followed by the
    // reasons each port was passed over. These rows have no headings, only the introducing line.
    if (run.options.verbose && !list.rejected.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const RejectedPort& port : list.rejected)
            rows.push_back(
                {port.port.empty() ? "-" : port.port, port.friendlyName, CliText(t, ReasonKey(port.why))});
        run.console.Result(CliText(t, "list_Rejected") + "\n" + FormatTable(rows));
    }
    return code;
}

} // namespace cli
