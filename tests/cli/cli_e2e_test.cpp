// The command line end to end: the executable in devsim's testbed, with simulated interfaces and decoys
// plugged in, as a script or a person at a terminal runs it.
#include "cli_run_support.h"

#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr const char* kImage = "image.bin";

TEST(CliList, ShowsTheInterfacesTheUnboundOneAndWhyTheDecoyWasPassedOver) {
    TempDir dir;
    const CliRun text = RunInTestbed(dir, "--device --decoys 1 --unbound 1", "\"$CLI\" list --verbose");
    EXPECT_EQ(text.exitCode, 0) << text.err;
    ASSERT_EQ(LinesWith(text.out, "VELMOR Virtual COM Port").size(), 3u) << text.out;
    for (const char* serial : {"DEVSIM0001", "DEVSIM0002"}) {
        const auto row = LinesWith(text.out, serial);
        ASSERT_EQ(row.size(), 1u) << text.out;
        EXPECT_EQ(row[0].rfind(serial[9] == '1' ? "/dev/ttyACM0 " : "/dev/ttyACM1 ", 0), 0u) << row[0];
        EXPECT_NE(row[0].find(" 0483:6666 "), std::string::npos) << row[0];
        EXPECT_NE(row[0].find(" bound"), std::string::npos) << row[0];
    }
    const auto unbound = LinesWith(text.out, "DEVSIMU1");
    ASSERT_EQ(unbound.size(), 1u) << text.out;
    EXPECT_EQ(unbound[0].rfind("-  ", 0), 0u) << unbound[0];
    EXPECT_NE(unbound[0].find("not bound"), std::string::npos);
    const auto decoy = LinesWith(text.out, "/dev/ttyUSB0");
    ASSERT_EQ(decoy.size(), 1u) << text.out;
    EXPECT_NE(decoy[0].find("its name is not the interface's"), std::string::npos) << decoy[0];

    // Without --verbose the decoy is not mentioned; the JSON document carries the same facts.
    const CliRun plain = RunInTestbed(dir, "--device --decoys 1", "\"$CLI\" list");
    EXPECT_TRUE(LinesWith(plain.out, "ttyUSB0").empty()) << plain.out;
    const CliRun json =
        RunInTestbed(dir, "--device --decoys 1 --unbound 1", "\"$CLI\" list --json --verbose");
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const std::string document = json.out.substr(0, json.out.find('\n') + 1);
    EXPECT_EQ(
        JsonField(dir, document, "[(i['port'], i['serial'], i['driverBound']) for i in d['interfaces']]"),
        "[('/dev/ttyACM0', 'DEVSIM0001', True), ('/dev/ttyACM1', 'DEVSIM0002', True), "
        "(None, 'DEVSIMU1', False)]");
    EXPECT_EQ(JsonField(dir, document, "[(r['port'], r['reason']) for r in d['rejected']]"),
              "[('/dev/ttyUSB0', 'not-the-interface')]");
    EXPECT_EQ(JsonField(dir, document, "d['interfaces'][0]['productId'], d['interfaces'][2]['productId']"),
              "('6666', '6667')");
}

// Nothing attached is a result, not a table: said on standard error, and in the document for a script.
TEST(CliList, NoInterfaceIsExitCodeThree) {
    TempDir dir;
    const CliRun run = RunInTestbed(dir, "--no-interface --decoys 1", "\"$CLI\" list");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("No interface is attached."), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("No interface is attached."), std::string::npos) << run.out;

    const CliRun json = RunInTestbed(dir, "--no-interface --decoys 1", "\"$CLI\" list --json");
    EXPECT_EQ(json.exitCode, 3);
    EXPECT_EQ(JsonField(dir, json.out, "d['interfaces'], d['result'], d['exitCode'], d['message']"),
              "([], 'no-device', 3, 'No interface is attached.')")
        << json.out;
}

// The image reaches the device byte for byte, on the port discovery finds and on a port the user names (the
// second of two interfaces, so that discovery's first choice would be the wrong one).
TEST(CliProgram, WritesTheImageExactlyOnTheFoundAndOnAGivenPort) {
    TempDir dir;
    const std::string image = ImageBytes(10000, 7);
    dir.Write(kImage, image);
    const struct {
        const char* testbed;
        const char* command;
        const char* programmed; // devsim's report prefix of the device that must hold the image
        const char* untouched;
    } cases[] = {
        {"", "\"$CLI\" program --image image.bin", "image: DOWNLOAD.BIN", nullptr},
        {"--device", "\"$CLI\" program --port /dev/ttyACM1 --image image.bin", "ttyACM1 image: DOWNLOAD.BIN",
         "ttyACM0 image:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const CliRun run = RunInTestbed(dir, c.testbed, c.command);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const auto report = LinesWith(run.err, c.programmed);
        ASSERT_EQ(report.size(), 1u) << run.out;
        EXPECT_NE(report[0].find("10000 bytes, " + Md5Of(image) + ", digest accepted"), std::string::npos)
            << report[0];
        if (c.untouched) {
            EXPECT_TRUE(LinesWith(run.err, c.untouched).empty()) << run.out;
        }
        EXPECT_EQ(LinesWith(run.out, "The firmware was updated successfully.").size(), 1u) << run.out;
    }
}

// Each failure a script must tell apart ends with its own code and says why, in the language's words.
TEST(CliProgram, FailuresEndWithTheirOwnCodeAndMessage) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(5000, 3));
    dir.Write("big.bin", std::string(983041, 'x'));
    const struct {
        const char* what;
        const char* testbed;
        const char* command;
        int code;
        const char* message;
        const char* result;
    } cases[] = {
        {"no device", "--no-interface --decoys 1", "\"$CLI\" program --image image.bin --json", 3,
         "No device found.", "no-device"},
        {"image too large", "", "\"$CLI\" program --image big.bin --json", 4,
         "The firmware file is invalid or too large.", "image-too-large"},
        {"missing image", "", "\"$CLI\" program --image nothing.bin --json", 4,
         "The firmware file could not be found or opened.", "image-unreadable"},
        {"a FIFO as the image is refused, not waited on", "",
         "rm -f fifo.bin; mkfifo fifo.bin; \"$CLI\" program --image fifo.bin --json", 4,
         "The firmware file could not be found or opened.", "image-unreadable"},
        {"port held by another program", "",
         "flock -n /dev/ttyACM0 \"$CLI\" program --port /dev/ttyACM0 --image image.bin --json", 5,
         "The port /dev/ttyACM0 is in use by another program.", "port-not-opened"},
        {"key refused", "--wrong-status-at 2503", "\"$CLI\" program --image image.bin --json", 6,
         "The device refused the unlock key.", "key-refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = RunInTestbed(dir, c.testbed, c.command);
        EXPECT_EQ(run.exitCode, c.code) << run.out << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        const std::string document = run.out.substr(0, run.out.find('\n') + 1);
        EXPECT_EQ(JsonField(dir, document, "d['result'], d['exitCode']"),
                  "('" + std::string(c.result) + "', " + std::to_string(c.code) + ")")
            << document;
        // The message told is the document's too, never an empty text.
        EXPECT_NE(JsonField(dir, document, "d['message']").find(c.message), std::string::npos) << document;
    }
    // What is not known is null, the same everywhere.
    const CliRun none = RunInTestbed(dir, "--no-interface", "\"$CLI\" program --image image.bin --json");
    EXPECT_EQ(JsonField(dir, none.out, "d['port'], d['serial'], d['imageBytes']"), "(None, None, 5000)")
        << none.out;
}

} // namespace

namespace {

// Ctrl-C or SIGTERM in the middle of a transfer: the job stops the way the window's Exit stops it, the tool
// ends within a second with the signal's own code (130 for Ctrl-C, 143 for SIGTERM, as shells count them),
// says so in its document too, and the port is free again for the next run, whose image the device then takes
// from the start.
TEST(CliProgram, AnInterruptStopsTheTransferWithinASecondAndFreesThePort) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(100 * 1024, 11));
    const std::string next = ImageBytes(1000, 12);
    dir.Write("next.bin", next);
    const struct {
        const char* signal;
        int code;
    } cases[] = {{"INT", 130}, {"TERM", 143}};
    for (const auto& [signal, expected] : cases) {
        SCOPED_TRACE(signal);
        const CliRun run = RunInTestbed(
            dir, "--pace 115200",
            std::string(
                "\"$CLI\" program --image image.bin --json >stopped.json 2>stopped.err & pid=$!; sleep 2; "
                "start=$(date +%s%N); kill -") +
                signal +
                " $pid; wait $pid; code=$?; end=$(date +%s%N); echo \"exit $code after $(( (end - start) / "
                "1000000 )) ms\"; \"$CLI\" program --image next.bin");
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const auto stop = LinesWith(run.out, "exit ");
        ASSERT_EQ(stop.size(), 1u) << run.out;
        int code = -1;
        int ms = -1;
        ASSERT_EQ(std::sscanf(stop[0].c_str(), "exit %d after %d ms", &code, &ms), 2) << stop[0];
        EXPECT_EQ(code, expected);
        EXPECT_LT(ms, 1000);
        EXPECT_NE(ReadFileBytes(dir / "stopped.err").find("Stopped. The port is closed"), std::string::npos);
        const std::string document = ReadFileBytes(dir / "stopped.json");
        EXPECT_EQ(JsonField(dir, document,
                            "d['result'], d['exitCode'], 0 < d['bytesSent'] < d['imageBytes'], d['message']"),
                  "('stopped', " + std::to_string(expected) +
                      ", True, 'Stopped. The port is closed; the device stays as the job left it.')")
            << document;
        const auto report = LinesWith(run.err, "image: DOWNLOAD.BIN");
        ASSERT_EQ(report.size(), 1u) << run.out;
        EXPECT_NE(report[0].find("1000 bytes, " + Md5Of(next) + ", digest accepted"), std::string::npos)
            << report[0];
    }
}

// The device still answers the block the stopped run sent, after the next run has opened the port: that late
// answer is not the answer to the next run's first request. Three rounds of stop-then-program on one device
// that answers every block 400 ms late, each next run started at once.
TEST(CliProgram, ProgrammingAgainRightAfterAStopSucceeds) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(40 * 1024, 21));
    const std::string next = ImageBytes(6000, 22);
    dir.Write("next.bin", next);
    const CliRun run =
        RunInTestbed(dir, "--late 2403:400",
                     "for round in 1 2 3; do "
                     // Stopped once the first block is through, so that the next block waits for its answer.
                     ": >stopped.txt; \"$CLI\" program --image image.bin >stopped.txt 2>&1 & pid=$!; "
                     "for i in $(seq 600); do grep -q '% (' stopped.txt && break; sleep 0.05; done; "
                     "kill -INT $pid; "
                     "wait $pid; stopped=$?; "
                     "\"$CLI\" program --image next.bin --json >next$round.json 2>next$round.err; "
                     "echo \"round $round: stopped $stopped, then $?\"; done");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(LinesWith(run.out, "round " + std::to_string(round) + ": stopped 130, then 0").size(), 1u)
            << run.out << ReadFileBytes(dir / ("next" + std::to_string(round) + ".err"));
        const std::string document = ReadFileBytes(dir / ("next" + std::to_string(round) + ".json"));
        EXPECT_EQ(JsonField(dir, document, "d['result'], d['bytesSent']"), "('success', 6000)") << document;
    }
    const auto report = LinesWith(run.err, "image: DOWNLOAD.BIN");
    ASSERT_EQ(report.size(), 1u) << run.err;
    EXPECT_NE(report[0].find("6000 bytes, " + Md5Of(next) + ", digest accepted"), std::string::npos)
        << report[0];
}

} // namespace

namespace {

// Every attached interface at once, one of them failing: each device that works holds the image byte for
// byte, the summary tells the one that failed, the exit code says not all succeeded, and every device has
// a communication log of its own although all started in the same second.
TEST(CliProgramAll, ProgramsEveryInterfaceAndSumsUp) {
    TempDir dir;
    const std::string image = ImageBytes(20000, 5);
    dir.Write(kImage, image);
    // The second device refuses the switch into its programming mode.
    const std::string bench = "--device --mode 01,02 --switch-status 1 --device --decoys 1 --unbound 1";
    const CliRun json = RunInTestbed(dir, bench, "\"$CLI\" program --all --image image.bin --json");
    EXPECT_EQ(json.exitCode, 8) << json.out << json.err;
    for (const char* port : {"ttyACM0", "ttyACM2"}) {
        const auto report = LinesWith(json.err, std::string(port) + " image: DOWNLOAD.BIN");
        ASSERT_EQ(report.size(), 1u) << json.out;
        EXPECT_NE(report[0].find("20000 bytes, " + Md5Of(image) + ", digest accepted"), std::string::npos)
            << report[0];
    }
    EXPECT_TRUE(LinesWith(json.err, "ttyACM1 image:").empty()) << "the refusing device got no image";
    const std::string document = json.out.substr(0, json.out.find('\n') + 1);
    EXPECT_EQ(
        JsonField(dir, document,
                  "[(x['port'], x['serial'], x['result'], x['exitCode']) for x in d['devices']]"),
        "[('/dev/ttyACM0', 'DEVSIM0001', 'success', 0), ('/dev/ttyACM1', 'DEVSIM0002', 'mode-refused', 6), "
        "('/dev/ttyACM2', 'DEVSIM0003', 'success', 0)]");
    EXPECT_EQ(JsonField(dir, document, "d['programmed'], d['failed']"), "(2, 1)");
    // Live lines name their device.
    EXPECT_EQ(LinesWith(json.err, "ttyACM1: The firmware update failed.").size(), 1u) << json.err;

    const CliRun text = RunInTestbed(dir, bench, "\"$CLI\" program --all --image image.bin");
    EXPECT_EQ(text.exitCode, 8);
    // The summary's row (the device was named by its port above it too); the failure itself on standard
    // error.
    std::vector<std::string> failed;
    for (const std::string& line : LinesWith(text.out, "/dev/ttyACM1 ")) {
        if (line.starts_with("/dev/ttyACM1 "))
            failed.push_back(line);
    }
    ASSERT_EQ(failed.size(), 1u) << text.out;
    EXPECT_EQ(LinesWith(text.err, "ttyACM1: The firmware update failed.").size(), 1u) << text.err;
    EXPECT_NE(failed[0].find("DEVSIM0002"), std::string::npos);
    EXPECT_NE(failed[0].find("The firmware update failed."), std::string::npos) << failed[0];
    EXPECT_EQ(LinesWith(text.out, "The firmware was updated successfully.").size(), 4u)
        << "two messages and two summary rows: " << text.out;
    EXPECT_EQ(LinesWith(text.out, "2 of 3 interfaces programmed.").size(), 1u) << text.out;

    // Two runs of three devices: six logs, each named after its port.
    std::vector<std::string> logs;
    for (const platform::DirEntry& entry : platform::ListDirectory(dir / "log"))
        logs.push_back(entry.name);
    EXPECT_EQ(logs.size(), 6u);
    for (const char* port : {"ttyACM0", "ttyACM1", "ttyACM2"}) {
        EXPECT_EQ(
            std::count_if(logs.begin(), logs.end(),
                          [&](const std::string& name) { return name.find(port) != std::string::npos; }),
            2)
            << port;
    }
}

TEST(CliProgramAll, NoInterfaceWithAPortIsExitCodeThree) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(100, 1));
    const CliRun run = RunInTestbed(dir, "--no-interface --unbound 1 --decoys 1",
                                    "\"$CLI\" program --all --image image.bin");
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_NE(run.err.find("No device found."), std::string::npos) << run.err;
    // The document carries the run's counts and result like every other.
    const CliRun json = RunInTestbed(dir, "--no-interface --unbound 1 --decoys 1",
                                     "\"$CLI\" program --all --image image.bin --json");
    EXPECT_EQ(json.exitCode, 3);
    EXPECT_EQ(
        JsonField(dir, json.out, "d['devices'], d['programmed'], d['failed'], d['result'], d['exitCode']"),
        "([], 0, 0, 'no-device', 3)")
        << json.out;
}

} // namespace

namespace {

// A device whose mode switch resets its port comes back under another node (/dev/ttyACM10 here); its job
// follows it there, while the other device's job goes on beside it. Without the following, the reopening
// finds the old node gone and the job fails.
TEST(CliProgramAll, FollowsADeviceThatComesBackUnderAnotherPort) {
    TempDir dir;
    const std::string image = ImageBytes(9000, 21);
    dir.Write(kImage, image);
    const CliRun run = RunInTestbed(dir, "--mode 01,01 --mode 00,00 --renumber --device",
                                    "\"$CLI\" program --all --image image.bin");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* port : {"ttyACM0", "ttyACM1"}) {
        const auto report = LinesWith(run.err, std::string(port) + " image: DOWNLOAD.BIN");
        ASSERT_EQ(report.size(), 1u) << run.out;
        EXPECT_NE(report[0].find("9000 bytes, " + Md5Of(image) + ", digest accepted"), std::string::npos)
            << report[0];
    }
    EXPECT_EQ(LinesWith(run.out, "2 of 2 interfaces programmed.").size(), 1u) << run.out;
}

// Each job finds its own device after the mode switch, by the device's identity, never by the name it had:
// a device that comes back fast gets the lowest free node, which may be the slow one's old name.
TEST(CliProgramAll, EachJobFollowsItsOwnDeviceWhenAFastOneTakesASlowOnesOldPort) {
    TempDir dir;
    const std::string image = ImageBytes(9000, 22);
    dir.Write(kImage, image);
    const CliRun run =
        RunInTestbed(dir,
                     "--mode 01,01 --mode 00,00 --renumber-delay 4 --device --mode 01,01 --mode "
                     "00,00 --renumber-delay 0.3 --renumber-node 0",
                     "\"$CLI\" program --all --image image.bin --json");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* port : {"ttyACM0", "ttyACM1"}) {
        SCOPED_TRACE(port);
        const auto commands = LinesWith(run.err, std::string(port) + " commands:");
        ASSERT_EQ(commands.size(), 1u) << run.out;
        // One file header and one digest per device: none got the image twice.
        for (const char* once : {" 2402", " 2404"}) {
            const std::size_t first = commands[0].find(once);
            EXPECT_NE(first, std::string::npos) << commands[0];
            EXPECT_EQ(first, commands[0].rfind(once)) << commands[0];
        }
        const auto report = LinesWith(run.err, std::string(port) + " image: DOWNLOAD.BIN");
        ASSERT_EQ(report.size(), 1u) << run.out;
        EXPECT_NE(report[0].find("9000 bytes, " + Md5Of(image) + ", digest accepted"), std::string::npos)
            << report[0];
    }
    const std::string document = run.out.substr(0, run.out.find('\n') + 1);
    EXPECT_EQ(JsonField(dir, document, "[(x['serial'], x['result']) for x in d['devices']], d['programmed']"),
              "([('DEVSIM0001', 'success'), ('DEVSIM0002', 'success')], 2)")
        << document;
}

// A device that takes its time to come back (2.5 s) is still found within the reopening attempts.
TEST(CliProgram, ADeviceThatComesBackSlowlyIsFound) {
    TempDir dir;
    const std::string image = ImageBytes(3000, 23);
    dir.Write(kImage, image);
    const CliRun run = RunInTestbed(dir, "--mode 01,01 --mode 00,00 --renumber-delay 2.5",
                                    "\"$CLI\" program --image image.bin");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto report = LinesWith(run.err, "image: DOWNLOAD.BIN");
    ASSERT_EQ(report.size(), 1u) << run.out;
    EXPECT_NE(report[0].find("3000 bytes, " + Md5Of(image) + ", digest accepted"), std::string::npos)
        << report[0];
}

// Two interfaces with the same serial number cannot be told apart once they re-enumerate: neither job follows
// a device, both fail and say why, and no device gets an image meant for the other.
TEST(CliProgramAll, TwinsWithOneSerialAreFollowedByNeither) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(2000, 24));
    const CliRun run = RunInTestbed(dir,
                                    "--serial TWIN --mode 01,01 --mode 00,00 --renumber-delay 0.2 --device "
                                    "--serial TWIN --mode 01,01 --mode 00,00 --renumber-delay 0.2",
                                    "\"$CLI\" program --all --image image.bin --json");
    EXPECT_EQ(run.exitCode, 8) << run.out << run.err;
    EXPECT_TRUE(LinesWith(run.err, "image: DOWNLOAD.BIN").empty()) << run.out;
    const std::string document = run.out.substr(0, run.out.find('\n') + 1);
    EXPECT_EQ(JsonField(dir, document, "[(x['serial'], x['result'], x['exitCode']) for x in d['devices']]"),
              "[('TWIN', 'device-not-unique', 5), ('TWIN', 'device-not-unique', 5)]")
        << document;
    EXPECT_EQ(LinesWith(run.err, "have the same serial number").size(), 2u) << run.err;
}

// A device that never comes back: the job fails after its attempts and says so, naming the device.
TEST(CliProgram, ADeviceThatDoesNotComeBackIsNamed) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(2000, 25));
    const CliRun run = RunInTestbed(dir, "--mode 01,01 --mode 00,00 --renumber-delay 60",
                                    "\"$CLI\" program --image image.bin");
    EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
    EXPECT_NE(run.err.find("The interface DEVSIM0001 did not come back on any port"), std::string::npos)
        << run.err;
}

} // namespace

namespace {

// A reader that goes away early (a pager closed, `| head`) must not end the job half-way through the
// device's flash: the messages no one reads are dropped and the image still goes through.
TEST(CliProgram, AReaderThatGoesAwayDoesNotCutTheJobShort) {
    TempDir dir;
    const std::string image = ImageBytes(30000, 4);
    dir.Write(kImage, image);
    const CliRun run =
        RunInTestbed(dir, "--pace 115200",
                     "{ \"$CLI\" program --image image.bin; echo \"cli exit $?\" >&2; } | head -c 1");
    EXPECT_NE(run.err.find("cli exit 0"), std::string::npos) << run.err;
    const auto report = LinesWith(run.err, "image: DOWNLOAD.BIN");
    ASSERT_EQ(report.size(), 1u) << run.out;
    EXPECT_NE(report[0].find("30000 bytes, " + Md5Of(image) + ", digest accepted"), std::string::npos)
        << report[0];
}

} // namespace
