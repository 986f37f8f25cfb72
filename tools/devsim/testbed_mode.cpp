#include "testbed_mode.h"

#include "device_simulator.h"
#include "pseudo_terminal.h"

#include <umockdev.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace devsim {

namespace {

constexpr const char* kPortNode = "/dev/ttyACM0";

// The interface as the kernel lays it out: the device, its first interface (CDC), the port below it.
constexpr const char* kDevices = "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
                                 "E: SUBSYSTEM=usb\n"
                                 "E: DEVTYPE=usb_device\n"
                                 "E: DRIVER=usb\n"
                                 "A: idVendor=0483\n"
                                 "A: idProduct=6666\n"
                                 "A: manufacturer=VELMOR\n"
                                 "A: product=VELMOR Virtual COM Port\n"
                                 "A: serial=DEVSIM0001\n"
                                 "\n"
                                 "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0\n"
                                 "E: SUBSYSTEM=usb\n"
                                 "E: DEVTYPE=usb_interface\n"
                                 "E: DRIVER=cdc_acm\n"
                                 "A: bInterfaceClass=02\n"
                                 "\n"
                                 "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/tty/ttyACM0\n"
                                 "E: SUBSYSTEM=tty\n"
                                 "E: DEVNAME=/dev/ttyACM0\n"
                                 "E: MAJOR=166\n"
                                 "E: MINOR=0\n"
                                 "A: dev=166:0\n";

// umockdev answers the exclusive-use requests of a port node itself, with "not a terminal"; they are carried
// out on the host's real descriptor instead, so that the port behaves as a real one does.
gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    if (request != TIOCEXCL && request != TIOCNXCL)
        return FALSE;
    gint error = 0;
    const gint result = umockdev_ioctl_client_execute(client, &error, nullptr);
    umockdev_ioctl_client_complete(client, result, error);
    return TRUE;
}

class Testbed {
public:
    Testbed() : m_bed(umockdev_testbed_new()) {}
    ~Testbed() {
        if (m_loop != nullptr) {
            g_main_loop_quit(m_loop);
            if (m_thread.joinable())
                m_thread.join();
            g_main_loop_unref(m_loop);
        }
        if (m_handler != nullptr)
            g_object_unref(m_handler);
        if (m_context != nullptr)
            g_main_context_unref(m_context);
        g_object_unref(m_bed);
    }
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    bool Build(const std::string& portPath) {
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(m_bed, kDevices, &error)) {
            std::fprintf(stderr, "devsim: testbed refused the device: %s\n", error ? error->message : "?");
            g_clear_error(&error);
            return false;
        }
        gchar* root = umockdev_testbed_get_root_dir(m_bed);
        const std::string dev = std::string(root) + "/dev";
        const std::string sys = std::string(root) + "/sys";
        g_free(root);
        // The node leads to the simulator's pseudo-terminal.
        mkdir(dev.c_str(), 0755);
        if (symlink(portPath.c_str(), (dev + "/ttyACM0").c_str()) != 0) {
            std::perror("devsim: port node");
            return false;
        }
        // The serial driver, so that binding the interface to it can be tried and seen.
        g_mkdir_with_parents((sys + "/bus/usb/drivers/cdc_acm").c_str(), 0755);
        std::ofstream(sys + "/bus/usb/drivers/cdc_acm/new_id");

        m_context = g_main_context_new();
        g_main_context_push_thread_default(m_context);
        m_handler = umockdev_ioctl_base_new();
        g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(OnIoctl), nullptr);
        const bool attached = umockdev_testbed_attach_ioctl(m_bed, kPortNode, m_handler, &error);
        g_main_context_pop_thread_default(m_context);
        if (!attached) {
            std::fprintf(stderr, "devsim: port requests: %s\n", error ? error->message : "?");
            g_clear_error(&error);
            return false;
        }
        // The handler runs where it was attached: a loop of its own serves it.
        m_loop = g_main_loop_new(m_context, FALSE);
        m_thread = std::thread([this] {
            g_main_context_push_thread_default(m_context);
            g_main_loop_run(m_loop);
            g_main_context_pop_thread_default(m_context);
        });
        return true;
    }

private:
    UMockdevTestbed* m_bed;
    GMainContext* m_context = nullptr;
    UMockdevIoctlBase* m_handler = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;
};

int Run(const std::vector<std::string>& command) {
    // The testbed has put its folder into the environment; the preload library makes the child use it. The
    // child gets its own environment: changing this process's one would race with the running threads.
    std::vector<std::string> environment;
    std::string preload = "LD_PRELOAD=libumockdev-preload.so.0";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LD_PRELOAD=", 0) == 0) {
            if (entry.size() > 11)
                preload += ":" + entry.substr(11);
        } else {
            environment.push_back(entry);
        }
    }
    environment.push_back(preload);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
    if (failed != 0) {
        std::fprintf(stderr, "devsim: cannot start %s: %s\n", argv[0], std::strerror(failed));
        return 127;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace

int RunInTestbed(const DeviceScript& script, const std::vector<std::string>& command, DeviceRecord& record) {
    PseudoTerminal pty;
    if (!pty.ok()) {
        std::fprintf(stderr, "devsim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    Testbed bed;
    if (!bed.Build(pty.portPath()))
        return 1;
    DeviceSimulator simulator(script);
    simulator.Start(pty.master(), {}, [&pty] { pty.Jam(); });
    const int status = Run(command);
    simulator.Stop();
    record = simulator.Record();
    return status;
}

} // namespace devsim
