/*
 * Builds a mocked USB bus with umockdev, runs a command inside it and reports what each simulated
 * device received. RunInTestbed turns the device list into description text and opens one
 * pseudo-terminal per port; Testbed::Build loads the text, links every port node to its
 * pseudo-terminal and starts a loop thread that serves port requests. Only then do the simulators
 * start and Run launches the command, so the command finds its ports ready. When it ends, the
 * simulators are stopped and their records collected. A renumbering device calls back into
 * Testbed::Renumber, which does its work on the loop thread.
 */
#include "testbed_mode.h"

#include "device_simulator.h"
#include "pseudo_terminal.h"

#include <umockdev.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace devsim {

namespace {

// The port of the n-th interface, under the node number given.
std::string PortDescription(std::size_t index, std::size_t node) {
    // The index fixes the place on the bus and the node fixes the port's name and minor number, so
    // the two may differ. Index 0 with node 10 gives /dev/ttyACM10 with 166:10, still below
    // 1-1/1-1:1.0, which is how a renumbered port stays on its old interface.
    const std::string number = std::to_string(index + 1);
    const std::string tty = "ttyACM" + std::to_string(node);
    return "P: /devices/pci0000:00/0000:00:14.0/usb1/1-" + number + "/1-" + number + ":1.0/tty/" + tty +
           "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + tty + "\nE: MAJOR=166\nE: MINOR=" + std::to_string(node) +
           "\nA: dev=166:" + std::to_string(node) + "\n";
}

// The interface as the kernel lays it out: the device, its first interface (CDC), the port below it.
std::string InterfaceDescription(std::size_t index, const std::string& productId, std::string serial) {
    const std::string number = std::to_string(index + 1);
    const std::string device = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + number;
    // Without a serial of its own, a device gets one made from its position: index 1 gives
    // DEVSIM0002.
    if (serial.empty()) {
        char made[16];
        std::snprintf(made, sizeof made, "DEVSIM%04zu", index + 1);
        serial = made;
    }
    // Records are parted by blank lines, and parents come before children: device, interface,
    // port. At first the node number equals the index; RemoveOnLoop relies on that when it
    // rebuilds the port's path.
    return "P: " + device + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nA: idVendor=0483\n" +
           "A: idProduct=" + productId + "\nA: manufacturer=VELMOR\nA: product=VELMOR Virtual COM Port\n" +
           "A: serial=" + serial + "\n\n" + "P: " + device + "/1-" + number + ":1.0\nE: SUBSYSTEM=usb\n" +
           "E: DEVTYPE=usb_interface\nE: DRIVER=cdc_acm\nA: bInterfaceClass=02\n\n" +
           PortDescription(index, index);
}

// A serial adapter of another maker: its port has a name without the interface's markers.
std::string ForeignDescription(std::size_t index) {
    // Bus numbers start at 11 here and at 21 for unbound interfaces, while played interfaces start
    // at 1, so up to ten of each keep separate paths.
    const std::string number = std::to_string(index + 11);
    const std::string device = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + number;
    const std::string tty = "ttyUSB" + std::to_string(index);
    return "P: " + device + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nA: idVendor=1a86\n" +
           "A: idProduct=7523\nA: product=USB Serial\n\n" + "P: " + device + "/1-" + number +
           ":1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=ch341\nA: bInterfaceClass=ff\n\n" +
           "P: " + device + "/1-" + number + ":1.0/" + tty + "/tty/" + tty +
           "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + tty +
           "\nE: MAJOR=188\nE: MINOR=" + std::to_string(index) + "\nA: dev=188:" + std::to_string(index) +
           "\n";
}

// An interface whose serial driver is not bound: the device without its port.
std::string UnboundDescription(std::size_t index) {
    const std::string device = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(index + 21);
    return "P: " + device + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nA: idVendor=0483\n" +
           "A: idProduct=6667\nA: product=VELMOR Virtual COM Port\nA: serial=DEVSIMU" +
           std::to_string(index + 1) + "\n";
}

// umockdev answers the exclusive-use requests of a port node itself, with "not a terminal"; they are carried
// out on the host's real descriptor instead, so that the port behaves as a real one does.
gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    // FALSE leaves a request to umockdev's own handling; just the two exclusive-use requests are
    // taken over here.
    if (request != TIOCEXCL && request != TIOCNXCL)
        return FALSE;
    gint error = 0;
    const gint result = umockdev_ioctl_client_execute(client, &error, nullptr);
    // Hands the real call's result and error number back to the host, so a refusal reaches it as a
    // refusal.
    umockdev_ioctl_client_complete(client, result, error);
    return TRUE;
}

// Owns the umockdev testbed, the handler for port requests and the thread whose loop runs that
// handler. Build comes first and has to succeed before Renumber may be called, because Renumber
// needs the context and the running loop. Copying is ruled out, since the loop thread and the
// queued callbacks hold pointers to this object.
class Testbed {
public:
    Testbed() : m_bed(umockdev_testbed_new()) {}
    ~Testbed() {
        // The loop thread has to end before anything it uses is released: the handler, the context
        // and the testbed. A port still waiting out its delay then does not come back. The
        // m_returns entries go after this body, when no callback can reach them any more.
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

    // Each port node leads to its pseudo-terminal; nodes[i] is backed by ptys[i].
    bool Build(const std::string& description,
               const std::vector<std::pair<std::string, std::string>>& nodes) {
        // Returns false at the first step that fails, before the loop and its thread exist; the
        // destructor copes with such a half-built state by testing each pointer.
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(m_bed, description.c_str(), &error)) {
            std::fprintf(stderr, "devsim: testbed refused the device: %s\n", error ? error->message : "?");
            g_clear_error(&error);
            return false;
        }
        gchar* root = umockdev_testbed_get_root_dir(m_bed);
        const std::string dev = std::string(root) + "/dev";
        const std::string sys = std::string(root) + "/sys";
        g_free(root);
        // The result is not looked at because the folder may be there already; if it is really
        // missing, the symlink below fails and is reported.
        mkdir(dev.c_str(), 0755);
        for (const auto& [node, ptyPath] : nodes) {
            // "/dev/ttyACM0" loses its first four characters and becomes "<root>/dev/ttyACM0".
            // Whatever stands at that path is removed first, since symlink fails on an existing
            // name.
            const std::string link = dev + node.substr(4); // node without "/dev"
            unlink(link.c_str());
            if (symlink(ptyPath.c_str(), link.c_str()) != 0) {
                std::perror("devsim: port node");
                return false;
            }
        }
        // The serial driver, so that binding the interface to it can be tried and seen.
        g_mkdir_with_parents((sys + "/bus/usb/drivers/cdc_acm").c_str(), 0755);
        std::ofstream(sys + "/bus/usb/drivers/cdc_acm/new_id");

        m_context = g_main_context_new();
        // The context is this thread's default just while the handler is made and attached, which
        // ties the handler to m_context instead of the global default context. It is popped on
        // failure as well, so the caller's thread is left as it was.
        g_main_context_push_thread_default(m_context);
        m_handler = umockdev_ioctl_base_new();
        g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(OnIoctl), nullptr);
        bool attached = true;
        for (const auto& entry : nodes) {
            if (!umockdev_testbed_attach_ioctl(m_bed, entry.first.c_str(), m_handler, &error)) {
                std::fprintf(stderr, "devsim: port requests: %s\n", error ? error->message : "?");
                g_clear_error(&error);
                attached = false;
                break;
            }
        }
        g_main_context_pop_thread_default(m_context);
        if (!attached)
            return false;
        // The handler runs where it was attached: a loop of its own serves it.
        m_loop = g_main_loop_new(m_context, FALSE);
        // The thread makes the context its own default too, so that code called from the loop
        // finds the same context there as at attachment.
        m_thread = std::thread([this] {
            g_main_context_push_thread_default(m_context);
            g_main_loop_run(m_loop);
            g_main_context_pop_thread_default(m_context);
        });
        return true;
    }

    // The port of the n-th interface goes away now and comes back as /dev/ttyACM<node> after `delayMs`,
    // leading to the same pseudo-terminal, with the announcements a re-enumerating device makes. Runs on the
    // testbed's loop, which owns the port requests' handler; the caller waits for the removal only.
    void Renumber(std::size_t index, const std::string& ptyPath, std::size_t node, int delayMs) {
        // The data lives on the heap and belongs to m_returns until the testbed is destroyed,
        // because the timer fires after this call has returned. The raw pointer stays valid when
        // the vector grows, as only the owning pointers move.
        auto call = std::make_unique<Return>(Return{this, index, ptyPath, node, {}});
        std::future<void> removed = call->removed.get_future();
        Return* pending = call.get();
        {
            // Guards the list when calls for several devices overlap.
            std::lock_guard lock(m_returnsMutex);
            m_returns.push_back(std::move(call));
        }
        g_main_context_invoke(
            m_context,
            [](gpointer data) -> gboolean {
                auto* r = static_cast<Return*>(data);
                r->bed->RemoveOnLoop(r->index);
                r->removed.set_value();
                return G_SOURCE_REMOVE;
            },
            pending);
        // The timer is set after the removal is done, so the delay counts from the removal and the
        // port cannot return before it has gone, even with a delay of 0.
        removed.wait();
        GSource* later = g_timeout_source_new(static_cast<guint>(delayMs > 0 ? delayMs : 0));
        g_source_set_callback(
            later,
            [](gpointer data) -> gboolean {
                auto* r = static_cast<Return*>(data);
                r->bed->ReturnOnLoop(r->index, r->ptyPath, r->node);
                return G_SOURCE_REMOVE;
            },
            pending, nullptr);
        g_source_attach(later, m_context);
        // The context keeps its own reference to the attached source; this drops the local one.
        g_source_unref(later);
    }

private:
    // What one renumbering hands to its two callbacks on the loop: the removal uses index and
    // fulfils the promise, the return uses index, ptyPath and node.
    struct Return {
        Testbed* bed;
        std::size_t index;
        std::string ptyPath;
        std::size_t node;
        std::promise<void> removed;
    };

    // Copies the testbed's root folder into a string and frees the GLib text.
    std::string Root() const {
        gchar* rootText = umockdev_testbed_get_root_dir(m_bed);
        std::string root = rootText;
        g_free(rootText);
        return root;
    }

    void RemoveOnLoop(std::size_t index) {
        const std::string number = std::to_string(index + 1);
        const std::string old = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + number + "/1-" + number +
                                ":1.0/tty/ttyACM" + std::to_string(index);
        // The removal is announced while the port is still in the testbed; its entry, request
        // handler and node follow.
        umockdev_testbed_uevent(m_bed, old.c_str(), "remove");
        umockdev_testbed_remove_device(m_bed, old.c_str());
        const std::string node = "/dev/ttyACM" + std::to_string(index);
        // The node's name is free for another device that comes back (the lowest free number).
        GError* error = nullptr;
        // A failure here is dropped on purpose: the node is going away either way.
        if (!umockdev_testbed_detach_ioctl(m_bed, node.c_str(), &error))
            g_clear_error(&error);
        unlink((Root() + node).c_str());
    }

    // The link and the request handler are put in place before the port is added, because adding
    // it makes umockdev announce it and a host may open the node at once. Each failure is reported
    // but does not stop the later steps, as there is no caller left to tell.
    void ReturnOnLoop(std::size_t index, const std::string& ptyPath, std::size_t node) {
        const std::string nodePath = "/dev/ttyACM" + std::to_string(node);
        const std::string link = Root() + nodePath;
        unlink(link.c_str());
        if (symlink(ptyPath.c_str(), link.c_str()) != 0)
            std::perror("devsim: renumbered port node");
        GError* error = nullptr;
        if (!umockdev_testbed_attach_ioctl(m_bed, nodePath.c_str(), m_handler, &error)) {
            std::fprintf(stderr, "devsim: renumbered port requests: %s\n", error ? error->message : "?");
            g_clear_error(&error);
        }
        if (!umockdev_testbed_add_from_string(m_bed, PortDescription(index, node).c_str(), &error)) {
            std::fprintf(stderr, "devsim: renumbered port: %s\n", error ? error->message : "?");
            g_clear_error(&error);
        }
    }

    UMockdevTestbed* m_bed;
    GMainContext* m_context = nullptr;
    UMockdevIoctlBase* m_handler = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;
    std::mutex m_returnsMutex;
    std::vector<std::unique_ptr<Return>> m_returns;
};

// Starts the command with the preload library, waits for it and gives its exit status as a shell
// would. The command must not be empty, since its first item is the program to start. A command
// that cannot be started gives 127.
int Run(const std::vector<std::string>& command) {
    // The testbed has put its folder into the environment; the preload library makes the child use it. The
    // child gets its own environment: changing this process's one would race with the running threads.
    std::vector<std::string> environment;
    // Libraries already preloaded are kept behind umockdev's: "LD_PRELOAD=/x.so" becomes
    // "LD_PRELOAD=libumockdev-preload.so.0:/x.so". The prefix is 11 characters long, so an entry
    // of just that length has an empty value and adds nothing.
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
    // These pointers lead into the strings of environment, so they are taken once that list is
    // complete; adding to it later could move the strings. The closing null pointer marks the end
    // for the spawn call.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The command starts as from a shell: GLib has this process ignore a broken pipe, which the command must
    // not inherit, nor any blocked signal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, which is why the message below uses that and
    // not errno.
    const int failed = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        std::fprintf(stderr, "devsim: cannot start %s: %s\n", argv[0], std::strerror(failed));
        return 127;
    }
    int status = 0;
    // A signal handled in this process can interrupt the wait; the loop then waits again instead
    // of leaving the child behind.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Death by a signal is told as 128 plus its number, so SIGTERM (15) gives 143.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace

// Replaces this process with a fresh start of the same program and arguments, because the loader
// reads LD_PRELOAD just at program start. The variable survives execv, so the second pass finds
// the library named and returns true, which ends the cycle. False means the restart failed. Call
// it before threads or devices exist, as execv discards them.
bool RestartUnderPreload(char** argv) {
    const char* previous = std::getenv("LD_PRELOAD");
    if (previous && std::strstr(previous, "libumockdev-preload"))
        return true;
    const std::string preload =
        std::string("libumockdev-preload.so.0") + (previous && *previous ? std::string(":") + previous : "");
    setenv("LD_PRELOAD", preload.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("devsim: restart under umockdev's preload");
    return false;
}

// The node an interface has at the start; after a renumbering it still names the device's original
// port, not the current one.
std::string TestbedPortNode(std::size_t index) {
    return "/dev/ttyACM" + std::to_string(index);
}

// Returns the command's exit status, or 1 when the testbed cannot be set up, in which case records
// is left untouched. Otherwise records[i] belongs to devices[i]. The order of the locals matters:
// simulators are destroyed first, then the testbed, then the pseudo-terminals, so the callbacks'
// references to bed and pty stay valid as long as a simulator exists.
int RunInTestbed(const std::vector<TestbedDevice>& devices, const TestbedDecoys& decoys,
                 const std::vector<std::string>& command, std::vector<DeviceRecord>& records) {
    std::vector<std::unique_ptr<PseudoTerminal>> ptys;
    std::vector<std::pair<std::string, std::string>> nodes;
    std::string description;
    // Devices are told apart by a blank line.
    const auto add = [&description](const std::string& device) {
        description += (description.empty() ? "" : "\n") + device;
    };
    // Keeps nodes and ptys in step, which Build relies on. Interfaces are added before decoys, so
    // ptys[i] is the terminal of devices[i].
    const auto addPty = [&](const std::string& node) {
        ptys.push_back(std::make_unique<PseudoTerminal>());
        nodes.emplace_back(node, ptys.back()->portPath());
        return ptys.back()->ok();
    };
    for (std::size_t i = 0; i < devices.size(); ++i) {
        add(InterfaceDescription(i, devices[i].productId, devices[i].serial));
        if (!addPty(TestbedPortNode(i))) {
            std::fprintf(stderr, "devsim: no pseudo-terminal: %s\n", std::strerror(errno));
            return 1;
        }
    }
    // A foreign adapter's node leads to a pseudo-terminal that nobody answers on.
    for (int i = 0; i < decoys.foreignPorts; ++i) {
        add(ForeignDescription(static_cast<std::size_t>(i)));
        if (!addPty("/dev/ttyUSB" + std::to_string(i)))
            return 1;
    }
    for (int i = 0; i < decoys.unboundInterfaces; ++i)
        add(UnboundDescription(static_cast<std::size_t>(i)));

    Testbed bed;
    if (!bed.Build(description, nodes))
        return 1;
    std::vector<std::unique_ptr<DeviceSimulator>> simulators;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        simulators.push_back(std::make_unique<DeviceSimulator>(devices[i].script));
        PseudoTerminal& pty = *ptys[i];
        // Stays empty for a device that does not renumber.
        std::function<void()> renumber;
        if (devices[i].renumbers) {
            const TestbedDevice& d = devices[i];
            // A negative renumberNode means none was chosen, and the device then returns ten
            // higher: the first one moves from ttyACM0 to ttyACM10. A chosen 0 is valid and brings
            // it back as ttyACM0.
            const std::size_t node = d.renumberNode >= 0 ? static_cast<std::size_t>(d.renumberNode) : i + 10;
            renumber = [&bed, &pty, i, node, delay = d.renumberDelayMs] {
                bed.Renumber(i, pty.portPath(), node, delay);
            };
        }
        simulators.back()->Start(
            pty.master(), [&pty] { pty.Unplug(); }, [&pty] { pty.Jam(); }, renumber);
    }
    const int status = Run(command);
    records.clear();
    for (const auto& simulator : simulators) {
        // The simulator is stopped before its record is read, so the record is final.
        simulator->Stop();
        records.push_back(simulator->Record());
    }
    return status;
}

} // namespace devsim
