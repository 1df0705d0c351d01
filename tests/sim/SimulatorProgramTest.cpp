// The simulator program's parts: a meter on a pseudo-terminal, found through the sysfs-shaped
// tree the way the tty backend finds an adapter.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "PtyMeter.h"
#include "SysfsTree.h"

namespace tavrin::sim {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

// The host's side: opens the node raw at the given speed.
int OpenHost(const fs::path& node, speed_t speed)
{
    const int fd = open(node.c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    EXPECT_EQ(tcgetattr(fd, &settings), 0);
    cfmakeraw(&settings);
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    EXPECT_EQ(tcsetattr(fd, TCSANOW, &settings), 0);
    return fd;
}

// Sends a frame, lets the meter serve it, and collects its reply line (bounded waits).
std::string Exchange(int host, PtyMeter& meter, std::string_view frame)
{
    EXPECT_EQ(write(host, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    pollfd meterSide{meter.Descriptor(), POLLIN, 0};
    if (poll(&meterSide, 1, 2000) != 1) {
        return "(meter heard nothing)";
    }
    meter.Serve();
    std::string reply;
    pollfd hostSide{host, POLLIN, 0};
    while (reply.find('\r') == std::string::npos && poll(&hostSide, 1, 200) == 1) {
        char buffer[64];
        const ssize_t got = read(host, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    return reply;
}

TEST(SimulatorProgram, MeterOnAPseudoTerminalIsFoundAndAnswers)
{
    auto tree = SysfsTree::Create();
    ASSERT_TRUE(tree);
    AdapterSetup adapter;
    PtyMeter meter{MeterSetup{}};
    ASSERT_TRUE(meter.Connect());
    ASSERT_TRUE(tree->Add(1, "ttyUSB0", adapter, meter.DevicePath()));

    // The nearest directory above the class entry, links resolved, that holds idVendor.
    const fs::path entry = fs::canonical(tree->SysfsRoot() / "class" / "tty" / "ttyUSB0");
    fs::path usb = entry;
    while (!fs::exists(usb / "idVendor") && usb != usb.root_path()) {
        usb = usb.parent_path();
    }
    EXPECT_EQ(ReadFile(usb / "idVendor"), "0403");
    EXPECT_EQ(ReadFile(usb / "idProduct"), "b89c");
    EXPECT_EQ(ReadFile(usb / "serial"), "SIM00001");
    EXPECT_EQ(ReadFile(usb / "product"), "LED Photavo Radiometer");
    EXPECT_EQ(ReadFile(usb / "manufacturer"), "Norvane");

    const int host = OpenHost(tree->DevRoot() / "ttyUSB0", B19200);
    EXPECT_EQ(Exchange(host, meter, "Sta?40\r"), "Sta=x0131 \r");
    close(host);

    tree->Remove(1, "ttyUSB0");
    EXPECT_FALSE(fs::exists(tree->SysfsRoot() / "class" / "tty" / "ttyUSB0"));
    std::error_code error;
    EXPECT_FALSE(fs::is_symlink(tree->DevRoot() / "ttyUSB0", error));
}

TEST(SimulatorProgram, MeterHearsNothingAtAnotherBaudRate)
{
    PtyMeter meter{MeterSetup{}};
    ASSERT_TRUE(meter.Connect());
    const int host = OpenHost(meter.DevicePath(), B9600);
    EXPECT_EQ(Exchange(host, meter, "Sta?40\r"), "");
    close(host);
}

TEST(SimulatorProgram, PulledMeterHangsUpOnItsHost)
{
    PtyMeter meter{MeterSetup{}};
    ASSERT_TRUE(meter.Connect());
    const int host = OpenHost(meter.DevicePath(), B19200);
    meter.Disconnect();
    pollfd hostSide{host, POLLIN, 0};
    ASSERT_EQ(poll(&hostSide, 1, 2000), 1);
    EXPECT_NE(hostSide.revents & (POLLHUP | POLLERR), 0);  // the port is gone
    close(host);
}

}  // namespace
}  // namespace tavrin::sim
