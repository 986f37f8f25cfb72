// The command line as users of esptool, dfu-util and fwupdmgr expect it, in devsim's testbed: it names the
// device it programs and refuses to guess among several, judges the image before it looks for a device,
// tells a missing port at once, keeps the outcome as the last line of a terminal, and answers every run with
// one JSON document when asked for one.
#include "cli_run_support.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kImage = "image.bin";

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n') + 1);
}

// Two interfaces and no choice: nothing is programmed, both are listed, and the run ends as a usage error.
// A serial number chooses one, and the one chosen is named before it is programmed.
TEST(CliConventions, SeveralInterfacesWithoutAChoiceAreListedAndTheSerialChoosesOne) {
    TempDir dir;
    const std::string image = ImageBytes(4000, 31);
    dir.Write(kImage, image);
    const CliRun text = RunInTestbed(dir, "--device", "\"$CLI\" program --image image.bin");
    EXPECT_EQ(text.exitCode, 2) << text.out << text.err;
    for (const char* row : {"/dev/ttyACM0", "/dev/ttyACM1"}) {
        const auto listed = LinesWith(text.err, row);
        ASSERT_EQ(listed.size(), 1u) << text.err;
        EXPECT_NE(listed[0].find(row[11] == '0' ? "DEVSIM0001" : "DEVSIM0002"), std::string::npos)
            << listed[0];
    }
    EXPECT_EQ(LinesWith(text.err, "2 interfaces are attached. Choose one with --port or --serial").size(), 1u)
        << text.err;
    EXPECT_EQ(LinesWith(text.err, "with --all.").size(), 1u)
        << "a sentence, not a dangling colon: " << text.err;
    EXPECT_TRUE(LinesWith(text.err, "image:").empty()) << "no device got an image: " << text.err;

    const CliRun json = RunInTestbed(dir, "--device", "\"$CLI\" program --image image.bin --json");
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_EQ(JsonField(dir, FirstLine(json.out),
                        "d['result'], d['exitCode'], d['port'], [i['serial'] for i in d['interfaces']]"),
              "('device-not-chosen', 2, None, ['DEVSIM0001', 'DEVSIM0002'])")
        << json.out;

    const CliRun chosen = RunInTestbed(dir, "--device", "\"$CLI\" program -s DEVSIM0002 -i image.bin");
    EXPECT_EQ(chosen.exitCode, 0) << chosen.out << chosen.err;
    EXPECT_EQ(
        LinesWith(chosen.out, "Programming the interface on /dev/ttyACM1 (serial number DEVSIM0002, VELMOR")
            .size(),
        1u)
        << chosen.out;
    const auto report = LinesWith(chosen.err, "ttyACM1 image: DOWNLOAD.BIN");
    ASSERT_EQ(report.size(), 1u) << chosen.err;
    EXPECT_NE(report[0].find("4000 bytes, " + Md5Of(image) + ", digest accepted"), std::string::npos);
    EXPECT_TRUE(LinesWith(chosen.err, "ttyACM0 image:").empty()) << chosen.err;

    const CliRun unknown =
        RunInTestbed(dir, "--device", "\"$CLI\" program --serial NOPE -i image.bin --json");
    EXPECT_EQ(unknown.exitCode, 3);
    EXPECT_NE(unknown.err.find("No attached interface has the serial number NOPE."), std::string::npos)
        << unknown.err;
    EXPECT_EQ(JsonField(dir, FirstLine(unknown.out), "d['result'], d['port'], d['serial']"),
              "('no-device', None, None)")
        << unknown.out;
}

// A workshop keeps a record per device: the run names the image it wrote (size, MD5 and, for the program
// folder's image, its version); a dry run checks image and interface and sends nothing.
TEST(CliConventions, TheRunNamesTheImageItWroteAndADryRunSendsNothing) {
    TempDir dir;
    const std::string image = ImageBytes(4000, 36);
    dir.Write(kImage, image);
    const std::string md5 = Md5Of(image).substr(4);

    const CliRun given =
        RunInTestbed(dir, "", "\"$CLI\" program -i image.bin && \"$CLI\" program -i image.bin --json");
    EXPECT_EQ(given.exitCode, 0) << given.err;
    EXPECT_EQ(LinesWith(given.out, "Image image.bin: 4000 bytes, MD5 " + md5 + ".").size(), 1u) << given.out;
    EXPECT_EQ(
        JsonField(dir, LinesWith(given.out, "{")[0], "d['imageBytes'], d['imageMd5'], d['imageVersion']"),
        "(4000, '" + md5 + "', None)");

    // The program folder's own image and the version recorded for it.
    const std::string cli = ProgramFolderWithResetLog(dir);
    ASSERT_FALSE(cli.empty());
    dir.Write("program/Download/DOWNLOAD.bin", image);
    dir.Write("program/Download/DOWNLOAD.ini", "[Info]\r\nVersion=V2.1.0\r\n");
    const CliRun own = RunInTestbed(dir, "", "'" + cli + "' program --json");
    EXPECT_EQ(own.exitCode, 0) << own.err;
    EXPECT_EQ(JsonField(dir, FirstLine(own.out), "d['imageMd5'], d['imageVersion']"),
              "('" + md5 + "', 'V2.1.0')")
        << own.out;

    const CliRun dry = RunInTestbed(dir, "", "\"$CLI\" program --dry-run -i image.bin --json");
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(JsonField(dir, FirstLine(dry.out),
                        "d['result'], d['port'], d['imageBytes'], d['imageMd5'], d['bytesSent']"),
              "('ready', '/dev/ttyACM0', 4000, '" + md5 + "', 0)")
        << dry.out;
    EXPECT_EQ(LinesWith(dry.err, "requests: 0,").size(), 1u) << "nothing was sent: " << dry.err;

    // A port that does not open fails the dry run as it would fail the job.
    const CliRun held = RunInTestbed(
        dir, "", "flock -n /dev/ttyACM0 \"$CLI\" program --dry-run -p /dev/ttyACM0 -i image.bin");
    EXPECT_EQ(held.exitCode, 5) << held.err;
    EXPECT_NE(held.err.find("The port /dev/ttyACM0 is in use by another program."), std::string::npos)
        << held.err;
}

// A port discovery passes over is still opened when --port names it, with a warning first.
TEST(CliConventions, APassedOverPortNamedByPortIsWarnedAbout) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(1000, 37));
    const CliRun run = RunInTestbed(dir, "--decoys 1", "\"$CLI\" program -p /dev/ttyUSB0 -i image.bin");
    EXPECT_NE(
        run.err.find("Warning: /dev/ttyUSB0 is not the interface's port (its name is not the interface's); "
                     "it is opened because --port names it."),
        std::string::npos)
        << run.err;
    const CliRun own = RunInTestbed(dir, "--decoys 1", "\"$CLI\" program -p /dev/ttyACM0 -i image.bin");
    EXPECT_EQ(own.exitCode, 0) << own.err;
    EXPECT_EQ(own.err.find("Warning:"), std::string::npos) << own.err;
}

// A bad image is told at once, as an image problem, naming the file (and its size), whether or not a device
// is attached; never as a missing device.
TEST(CliConventions, TheImageIsJudgedBeforeAnyDeviceIsLookedFor) {
    TempDir dir;
    dir.Write("big.bin", std::string(983041, 'x'));
    const struct {
        const char* what;
        const char* testbed;
        const char* command;
        const char* message;
        const char* fields; // result, imageBytes
    } cases[] = {
        {"too large, no device", "--no-interface", "\"$CLI\" program --image big.bin --json",
         "big.bin is 983041 bytes; at most 983040 fit the device.", "('image-too-large', 983041)"},
        {"missing, no device", "--no-interface", "\"$CLI\" program --image gone.bin --json",
         "gone.bin does not exist.", "('image-unreadable', None)"},
        {"missing, two devices and no choice", "--device", "\"$CLI\" program --image gone.bin --json",
         "gone.bin does not exist.", "('image-unreadable', None)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = RunInTestbed(dir, c.testbed, c.command);
        EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(JsonField(dir, FirstLine(run.out), "d['result'], d['imageBytes']"), c.fields) << run.out;
    }
    // Every device at once: the same, with the run's counts.
    const CliRun all = RunInTestbed(dir, "--no-interface", "\"$CLI\" program --all --image big.bin --json");
    EXPECT_EQ(all.exitCode, 4) << all.err;
    EXPECT_EQ(JsonField(dir, FirstLine(all.out), "d['devices'], d['programmed'], d['failed'], d['result']"),
              "([], 0, 0, 'image-too-large')")
        << all.out;
}

// A port that does not exist is told at once: the reopening attempts with their port resets are kept for a
// device on its way back from its mode switch.
TEST(CliConventions, AMissingPortIsToldWithoutTheResetAttempts) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(1000, 32));
    const std::string cli = ProgramFolderWithResetLog(dir);
    ASSERT_FALSE(cli.empty());
    const CliRun run =
        RunInTestbed(dir, "", "'" + cli + "' program --port /dev/ttyACM7 --image image.bin --json");
    EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
    // The job's message and its cause together, on standard error.
    EXPECT_EQ(LinesWith(run.err, "The device port could not be opened. The port /dev/ttyACM7 does not exist.")
                  .size(),
              1u)
        << run.err;
    EXPECT_EQ(JsonField(dir, FirstLine(run.out), "d['result'], d['port']"),
              "('port-not-opened', '/dev/ttyACM7')")
        << run.out;
    EXPECT_FALSE(Exists(dir / "resets.txt")) << "no port reset ran: " << ReadFileBytes(dir / "resets.txt");

    // The same program folder resets a device that switches its mode, and then finds it again.
    const CliRun switching =
        RunInTestbed(dir, "--mode 01,01 --mode 00,00", "'" + cli + "' program --image image.bin");
    EXPECT_EQ(switching.exitCode, 0) << switching.out << switching.err;
    EXPECT_EQ(ReadFileBytes(dir / "resets.txt"), "reset\n") << "the reset after the mode switch";
}

// On a terminal the outcome is the last line on the screen, not a progress bar drawn after it; a device that
// keeps silent for a while is shown as waited for.
TEST(CliConventions, TheOutcomeIsTheLastLineOnATerminal) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(40000, 33));
    const struct {
        const char* what;
        const char* testbed;
        const char* last;
        bool waits;
        const char* code;
    } cases[] = {
        {"success", "--pace 115200", "The firmware was updated successfully.", false, "0\n"},
        {"failure: its log and what to do next follow its cause",
         "--pace 115200 --fault 2403:wrong-status:1:4:3", "Reconnect the device and run program again.",
         false, "1\n"},
        {"a device that takes its time to come back", "--mode 01,01 --mode 00,00 --renumber-delay 4",
         "The firmware was updated successfully.", true, "0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = RunInTestbed(
            dir, c.testbed,
            "script -qec '\"$CLI\" program --image image.bin' /dev/null >screen.txt; echo $? >code.txt");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFileBytes(dir / "code.txt"), c.code);
        const std::string screen = ReadFileBytes(dir / "screen.txt");
        EXPECT_NE(screen.find("\x1b[J"), std::string::npos) << "live lines were drawn: " << screen;
        EXPECT_EQ(LastScreenLine(screen), c.last) << screen;
        EXPECT_EQ(screen.find("waiting for the device") != std::string::npos, c.waits) << screen;
    }
}

// With several devices, one that has ended says how on its live line at once, while the others go on.
TEST(CliConventions, AFinishedDeviceShowsItsOutcomeWhileOthersRun) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(40000, 35));
    const CliRun run = RunInTestbed(
        dir, "--wrong-status-at 2503 --device --pace 115200",
        "script -qec '\"$CLI\" program --all --image image.bin' /dev/null >screen.txt; echo $? >code.txt");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "code.txt"), "8\n");
    const std::string screen = ReadFileBytes(dir / "screen.txt");
    // A live frame: the ended device's line, then the running one's bar.
    EXPECT_NE(screen.find("ttyACM0: The device refused the unlock key.\r\nttyACM1 ["), std::string::npos)
        << screen;
}

// --quiet leaves the outcome alone; --no-progress only the progress out.
TEST(CliConventions, QuietAndNoProgressLeaveOutWhatTheySay) {
    TempDir dir;
    dir.Write(kImage, ImageBytes(30000, 34));
    const struct {
        const char* options;
        bool progress;
        bool information;
    } cases[] = {
        {"", true, true},
        {"--no-progress", false, true},
        {"-q", false, false},
        {"--quiet", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const CliRun run =
            RunInTestbed(dir, "", std::string("\"$CLI\" program --image image.bin ") + c.options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(LinesWith(run.out, "100% (").size(), c.progress ? 1u : 0u) << run.out;
        EXPECT_EQ(LinesWith(run.out, "Programming the interface on /dev/ttyACM0").size(),
                  c.information ? 1u : 0u)
            << run.out;
        EXPECT_EQ(LinesWith(run.out, "The firmware was updated successfully.").size(), 1u) << run.out;
    }
}

// Usage errors, unknown languages and the version, as scripts and people read them.
TEST(CliConventions, UsageLanguageAndVersion) {
    TempDir dir;
    const CliRun usage = RunCli(dir, "\"$CLI\" program --bogus --json");
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(JsonField(dir, FirstLine(usage.out), "d['result'], d['exitCode'], d['message']"),
              "('usage-error', 2, 'Unknown option: --bogus')")
        << usage.out;

    const CliRun language = RunCli(dir, "\"$CLI\" --lang xx list --json");
    EXPECT_EQ(language.exitCode, 2);
    const std::string message = JsonField(dir, FirstLine(language.out), "d['message']");
    for (const char* code : {" de ", " en ", " pt ", " tw "})
        EXPECT_NE(message.find(code), std::string::npos) << code << " in " << message;
    const CliRun help = RunCli(dir, "\"$CLI\" program --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(LinesWith(help.out, "Language codes: ").size(), 1u) << help.out;
    EXPECT_NE(help.out.find(" fi "), std::string::npos) << "codes in one case: " << help.out;

    // Language tags as well as file codes, in any case.
    const struct {
        const char* tag;
        const char* text; // of the chosen file
    } tags[] = {
        {"zh-Hans", "没有连接接口设备。"}, {"ZH_cn", "没有连接接口设备。"}, {"zh_TW", "沒有連接介面裝置。"}};
    for (const auto& tag : tags) {
        SCOPED_TRACE(tag.tag);
        const CliRun run =
            RunInTestbed(dir, "--no-interface", std::string("\"$CLI\" --lang ") + tag.tag + " list");
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_NE(run.err.find(tag.text), std::string::npos) << run.err;
    }

    // A locale's name falls back to its language, as the locale does.
    for (const char* code : {"pt_BR", "pt-BR", "pt_BR.UTF-8"}) {
        SCOPED_TRACE(code);
        const CliRun run =
            RunInTestbed(dir, "--no-interface", std::string("\"$CLI\" --lang ") + code + " list");
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_NE(run.err.find("Nenhuma interface ligada."), std::string::npos) << run.err;
    }

    const CliRun version = RunCli(dir, "\"$CLI\" -V");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find(std::string("(package ") + FWTOOL_PACKAGE_VERSION + ")"), std::string::npos)
        << version.out;
}

// devsim's report stays out of the command's standard output, so that a document can be piped on as it is;
// and devsim tells its options, the faults included.
TEST(CliConventions, DevsimKeepsTheCommandsOutputItsOwn) {
    TempDir dir;
    const CliRun run = RunInTestbed(dir, "--device", "\"$CLI\" list --json");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(JsonField(dir, run.out, "len(d['interfaces'])"), "2")
        << "the whole output is one document: " << run.out;
    EXPECT_EQ(LinesWith(run.err, "ttyACM1 commands:").size(), 1u) << run.err;

    const CliRun help = RunCli(dir, std::string("'") + FWTOOL_DEVSIM + "' --help");
    EXPECT_EQ(help.exitCode, 0) << help.err;
    for (const char* option :
         {"--fault CMD:ACTION", "--wrong-status-at", "--pace", "--renumber-delay", "--decoys"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << " in " << help.out;
}

} // namespace
