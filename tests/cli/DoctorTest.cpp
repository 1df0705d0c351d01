// "tavrin doctor" over a fake sysfs tree and device folder (TAVRIN_SYSFS_ROOT,
// TAVRIN_DEV_ROOT), one case per reason a meter goes unseen; and what it says of the other
// driver backends.
//
//   sys/devices/usb1/1-K/                 idVendor, idProduct, serial
//   sys/bus/usb/devices/1-K -> ../../../devices/usb1/1-K
//   sys/devices/usb1/1-K/1-K:1.0/NAME/tty/NAME, sys/class/tty/NAME -> there  (a bound tty)
//   sys/bus/usb-serial/devices/NAME -> sys/devices/usb1/1-K/1-K:1.0/NAME  latency_timer, event_char
//   dev/NAME                              the device node
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "ToolRun.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// Builds a throwaway sysfs tree and device folder, runs "tavrin doctor" on them and checks the
// exit status and parts of the report. A test calls Add for each adapter, may then hold or lock
// the node that Node names, and calls Doctor last, which passes both folders to the tool through
// its environment. Each FakeSystem has its own folder and port counter, so cases do not affect one
// another. The backend test does without the fake tree and sets the driver variables itself.
class FakeSystem {
public:
    // The case tables fill this by position, so the order of the fields matters: {"0403", "b89c",
    // "ttyUSB0", true, "16", true} gives the ids, the tty, an existing node, a latency timer of 16
    // and an event_char. Fields left off the end keep their defaults.
    struct UsbDevice {
        std::string vendorId = "0403";
        std::string productId = "b89c";
        std::string tty;   // empty: no tty bound
        bool node = true;  // the tty's device node exists
        // The port's latency_timer as ftdi_sio shows it (empty: no such file), and whether it
        // takes an event_char.
        std::string latencyTimer = {};
        bool eventChar = false;
    };

    // Creates the real folders under sys/devices first and then the links that lead to them. A
    // device may be added after others, since create_directories accepts folders that exist, but
    // two devices with the same tty name would throw at the second link.
    void Add(const UsbDevice& device)
    {
        // The counter goes up before use, so the first device is port 1-1 with serial number
        // FT1001, the second 1-2 with FT1002. The expected reports rely on these values.
        const std::string port = "1-" + std::to_string(++m_ports);
        const fs::path dir = Sys() / "devices" / "usb1" / port;
        fs::create_directories(dir);
        Write(dir / "idVendor", device.vendorId);
        Write(dir / "idProduct", device.productId);
        Write(dir / "serial", "FT" + std::to_string(1000 + m_ports));
        fs::create_directories(Sys() / "bus" / "usb" / "devices");
        // A relative link target is resolved from the folder that holds the link: three steps up
        // from sys/bus/usb/devices is sys.
        fs::create_directory_symlink(fs::path("../../../devices/usb1") / port,
                                     Sys() / "bus" / "usb" / "devices" / port);
        // With no tty bound there is no class entry, no usb-serial entry and no node, only the USB
        // device itself.
        if (device.tty.empty()) {
            return;
        }
        // Kept relative to sys so that it can serve both as a path below Sys() and as the tail of
        // the link targets.
        const fs::path tty =
            fs::path("devices/usb1") / port / (port + ":1.0") / device.tty / "tty" / device.tty;
        fs::create_directories(Sys() / tty);
        fs::create_directories(Sys() / "class" / "tty");
        fs::create_directory_symlink(fs::path("../..") / tty, Sys() / "class" / "tty" / device.tty);
        // Dropping the last two parts, "tty" and the name, leaves the port's own folder, as in
        // devices/usb1/1-1/1-1:1.0/ttyUSB0.
        const fs::path serialPort = tty.parent_path().parent_path();
        fs::create_directories(Sys() / "bus" / "usb-serial" / "devices");
        fs::create_directory_symlink(fs::path("../../..") / serialPort,
                                     Sys() / "bus" / "usb-serial" / "devices" / device.tty);
        if (!device.latencyTimer.empty()) {
            Write(Sys() / serialPort / "latency_timer", device.latencyTimer);
        }
        // Here the file's presence is what the case sets, not its content.
        if (device.eventChar) {
            Write(Sys() / serialPort / "event_char", "");
        }
        if (device.node) {
            fs::create_directories(Dev());
            // An ordinary file takes the place of the character device; it can be opened and have
            // its permissions removed without any hardware.
            Write(Dev() / device.tty, "");
        }
    }

    fs::path Node(const std::string& tty) const { return Dev() / tty; }

    ToolResult Doctor() const
    {
        return RunTool({"doctor"}, {{"TAVRIN_SYSFS_ROOT", Sys().string()},
                                    {"TAVRIN_DEV_ROOT", Dev().string()}});
    }

private:
    fs::path Sys() const { return m_root.Path() / "sys"; }
    fs::path Dev() const { return m_root.Path() / "dev"; }
    // Ends the text with a newline, as sysfs attributes do. The folder must exist already, since
    // ofstream does not create it.
    static void Write(const fs::path& file, const std::string& text)
    {
        std::ofstream(file) << text << "\n";
    }

    TempDir m_root;
    int m_ports = 0;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct DoctorCase {
    const char* name;
    std::vector<FakeSystem::UsbDevice> devices;
    int status;
    std::vector<std::string> said;  // parts of the report
};

TEST(ToolDoctor, FindsTheReasonAndSaysHowToFixIt)
{
    // An adapter counts by its ids: 0403:6010 has the vendor but not the product and is passed
    // over, while 1234:B89E is reported despite its vendor, in lower case. A latency timer of 16
    // is a problem and 1 is not; without the file the adapter still passes. One faulty adapter
    // among good ones is enough for status 1.
    const DoctorCase cases[] = {
        {"nothing on the bus",
         {},
         1,
         {"Driver backend: tty (the default)", "No meter adapter found"}},
        {"only other devices",
         {{"046d", "c52b", "hidraw0"}, {"0403", "6010", "ttyUSB0"}},
         1,
         {"No meter adapter found"}},
        {"adapter without a tty",
         {{"0403", "b89c", ""}},
         1,
         {"Adapter 0403:b89c at USB 1-1, serial number FT1001", "PROBLEM: no tty is bound to it",
          "70-tavrin-meter.rules", "udevadm trigger"}},
        {"program-mode adapter of another vendor without a tty",
         {{"1234", "B89E", ""}},
         1,
         {"Adapter 1234:b89e", "no tty is bound"}},
        {"tty without its device node",
         {{"0403", "b89c", "ttyUSB0", false}},
         1,
         {"dev/ttyUSB0 does not exist"}},
        {"adapter ready",
         {{"0403", "b89c", "ttyUSB0"}},
         0,
         {"Adapter 0403:b89c at USB 1-1, serial number FT1001, tty ttyUSB0",
          "ok: ", "dev/ttyUSB0 is ready", "No problem found."}},
        {"adapter whose chip holds replies back",
         {{"0403", "b89c", "ttyUSB0", true, "16", true}},
         1,
         {"PROBLEM: the adapter's latency timer is 16 ms: it holds every reply back",
          "its event character is set through", "70-tavrin-meter.rules", "echo 1 | sudo tee ",
          "bus/usb-serial/devices/ttyUSB0/latency_timer"}},
        {"adapter in low-latency mode",
         {{"0403", "b89c", "ttyUSB0", true, "1"}},
         0,
         {"ok: the adapter's latency timer is 1 ms", "No problem found."}},
        {"one ready, one without a tty",
         {{"0403", "b89c", "ttyUSB0"}, {"0403", "b898", ""}},
         1,
         {"dev/ttyUSB0 is ready", "Adapter 0403:b898", "1 problem found."}},
    };
    for (const DoctorCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        for (const auto& device : c.devices) {
            system.Add(device);
        }
        const ToolResult result = system.Doctor();
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        // Problems belong to the report on stdout, so stderr stays empty even when the status is
        // 1.
        EXPECT_EQ(result.err, "");
        for (const std::string& part : c.said) {
            EXPECT_TRUE(Has(result.out, part)) << part << "\n" << result.out;
        }
    }
}

TEST(ToolDoctor, SaysWhichBackendIsInUse)
{
    struct Case {
        std::map<std::string, std::string> env;
        int status;
        std::vector<std::string> said;
    };
    // An empty configuration folder keeps the simulated run away from the user's own settings.
    const TempDir config;
    const Case cases[] = {
        {{{"TAVRIN_DRIVER", "sim"},
          {"TAVRIN_SIM", "meters=2;pace=off"},
          {"XDG_CONFIG_HOME", config.Path().string()}},
         0,
         {"Driver backend: sim (TAVRIN_DRIVER=sim)", "ok: simulated meter SIM00001 in slot 0",
          "ok: simulated meter SIM00002 in slot 1", "No problem found."}},
#if TAVRIN_HAVE_FTDI
        // No adapter on the bus (or no USB at all): the backend is named, not refused.
        {{{"TAVRIN_DRIVER", "ftdi"}},
         1,
         {"Driver backend: ftdi (TAVRIN_DRIVER=ftdi)",
          "PROBLEM: libftdi finds no meter's adapter"}},
#endif
        {{{"TAVRIN_DRIVER", "foo"}},
         1,
         {"PROBLEM: TAVRIN_DRIVER=foo names no driver backend",
          "fix: unset TAVRIN_DRIVER, or set it to one of: tty (the default), sim"}},
    };
    for (const Case& c : cases) {
        // at() throws when the key is absent, so every case has to set TAVRIN_DRIVER.
        SCOPED_TRACE(c.env.at("TAVRIN_DRIVER"));
        const ToolResult result = RunTool({"doctor"}, c.env);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        for (const std::string& part : c.said) {
            EXPECT_TRUE(Has(result.out, part)) << part << "\n" << result.out;
        }
    }
}

TEST(ToolDoctor, PortHeldByAnotherProcess)
{
    FakeSystem system;
    system.Add({"0403", "b89c", "ttyUSB0"});
    // This test process holds the node open, as a terminal program left running would.
    const int held = open(system.Node("ttyUSB0").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    const ToolResult result = system.Doctor();
    // The descriptor must stay open until the tool has returned, or there would be no holder to
    // find.
    close(held);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Has(result.out, "dev/ttyUSB0 is held open by process " + std::to_string(getpid())))
        << result.out;
    EXPECT_TRUE(Has(result.out, "kill " + std::to_string(getpid()))) << result.out;
}

TEST(ToolDoctor, NodeWithoutAccess)
{
    // Permission bits do not stop root, so the missing access could not be produced.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may open every node";
    }
    FakeSystem system;
    system.Add({"0403", "b89c", "ttyUSB0"});
    fs::permissions(system.Node("ttyUSB0"), fs::perms::none);
    const ToolResult result = system.Doctor();
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Has(result.out, "dev/ttyUSB0 is not readable and writable by you")) << result.out;
    // dialout is the group that owns serial ports on many Linux distributions, so the advice
    // should mention it.
    EXPECT_TRUE(Has(result.out, "dialout")) << result.out;
}

}  // namespace
}  // namespace tavrin::test
