/*
 * Plays the part of the kernel for tests of the tty backend: it writes sysfs-like files, opens
 * pseudo-terminals and can take each piece away separately. Add builds the sysfs entry first and
 * then opens the line, whose master is kept in m_masters under the tty name; the later calls find
 * the line by that name. OpenWatcher is independent of this and uses inotify to tell whether a
 * file was opened. Setup failures throw, so a test stops there instead of running on half a
 * system.
 */
#include "FakeTtySystem.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tavrin::test {
namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text << '\n';
}

std::string Hex4(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

}  // namespace

FakeTtySystem::FakeTtySystem()
{
    std::string pattern = (fs::temp_directory_path() / "tavrin-tty-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    fs::create_directories(m_root / "sys" / "class" / "tty");
    fs::create_directories(m_root / "dev");
}

FakeTtySystem::~FakeTtySystem()
{
    // HangUp leaves -1 for a line it has closed, hence the check; the retired masters are all
    // still open.
    for (const auto& [name, master] : m_masters)
        if (master >= 0)
            close(master);
    for (const int master : m_retired)
        close(master);
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

int FakeTtySystem::OpenPseudoTerminal(const std::string& name)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const fs::path node = m_root / "dev" / name;
    // create_symlink fails if the name exists, so an old node has to go first; this is what lets
    // ReplaceNode reuse a name. Removing a missing node is no error.
    fs::remove(node);
    fs::create_symlink(ptsname(master), node);
    return master;
}

void FakeTtySystem::Add(const FakeAdapter& adapter)
{
    // The number only goes up, so an adapter added again after a pull gets a new USB directory,
    // such as 1-2 after 1-1.
    const std::string port = "1-" + std::to_string(m_nextPort++);
    const fs::path usbDevice = m_root / "sys" / "devices" / "usb1" / port;
    // Kept relative because it serves twice: below sys/ to make the directories, and after "../.."
    // as the target of the class link.
    const fs::path relativeTty =
        fs::path("devices") / "usb1" / port / (port + ":1.0") / adapter.name / "tty" / adapter.name;
    fs::create_directories(m_root / "sys" / relativeTty);
    WriteFile(usbDevice / "idVendor", Hex4(adapter.vendorId));
    WriteFile(usbDevice / "idProduct", Hex4(adapter.productId));
    if (!adapter.serialNumber.empty())
        WriteFile(usbDevice / "serial", adapter.serialNumber);
    WriteFile(usbDevice / "product", adapter.product);
    WriteFile(usbDevice / "manufacturer", adapter.manufacturer);
    WriteFile(usbDevice / "busnum", "1");
    // m_nextPort has already moved on, so device 1-1 gets devnum 2.
    WriteFile(usbDevice / "devnum", std::to_string(m_nextPort));
    WriteFile(usbDevice / "bMaxPower", "90mA");
    WriteFile(usbDevice / "bmAttributes", "a0");
    fs::create_directory_symlink(fs::path("..") / ".." / relativeTty,
                                 m_root / "sys" / "class" / "tty" / adapter.name);
    m_usbDevices[adapter.name] = usbDevice;
    m_masters[adapter.name] = OpenPseudoTerminal(adapter.name);
}

void FakeTtySystem::AddPlainTty(const std::string& name)
{
    const fs::path relativeTty = fs::path("devices") / "platform" / "serial8250" / "tty" / name;
    fs::create_directories(m_root / "sys" / relativeTty);
    fs::create_directory_symlink(fs::path("..") / ".." / relativeTty,
                                 m_root / "sys" / "class" / "tty" / name);
    // No entry goes into m_usbDevices, so UsbDevice throws std::out_of_range for a plain tty.
    m_masters[name] = OpenPseudoTerminal(name);
}

fs::path FakeTtySystem::SlavePath(const std::string& name) const
{
    return fs::read_symlink(m_root / "dev" / name);
}

fs::path FakeTtySystem::UsbDevice(const std::string& name) const
{
    return m_usbDevices.at(name);
}

void FakeTtySystem::RemoveEntry(const std::string& name)
{
    fs::remove(m_root / "sys" / "class" / "tty" / name);
    fs::remove_all(m_usbDevices.at(name));
}

void FakeTtySystem::RemoveNode(const std::string& name)
{
    fs::remove(m_root / "dev" / name);
}

void FakeTtySystem::HangUp(const std::string& name)
{
    int& master = m_masters.at(name);
    close(master);
    // The -1 is stored through the reference into the map, which keeps the destructor from closing
    // a number that may by then belong to another file.
    master = -1;
}

void FakeTtySystem::Pull(const std::string& name)
{
    RemoveEntry(name);
    RemoveNode(name);
    // The line drops last, so a host that reacts to the hang-up finds entry and node already gone.
    HangUp(name);
}

void FakeTtySystem::ReplaceNode(const std::string& name)
{
    int& master = m_masters.at(name);
    // The old line stays up, so that only the node tells the two apart.
    m_retired.push_back(master);
    master = OpenPseudoTerminal(name);
}

void FakeTtySystem::BlockNode(const std::string& name)
{
    const fs::path node = m_root / "dev" / name;
    fs::remove(node);
    // The link itself still exists, so the name stays listed in dev/, but opening it follows the
    // link to a missing file and fails.
    fs::create_symlink(m_root / "nowhere", node);
}

void FakeTtySystem::RestoreNode(const std::string& name)
{
    const fs::path node = m_root / "dev" / name;
    fs::remove(node);
    // The master was not touched by BlockNode, so its ptsname is still the same slave; the line
    // must not have been hung up.
    fs::create_symlink(ptsname(m_masters.at(name)), node);
}

OpenWatcher::OpenWatcher(const fs::path& file)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The link is followed once, when the watch is set. Pointing the node elsewhere later does not
    // move the watch, which stays on the first file.
    if (m_fd < 0 || inotify_add_watch(m_fd, file.c_str(), IN_OPEN) < 0)
        throw std::runtime_error("cannot watch " + file.string());
}

OpenWatcher::~OpenWatcher()
{
    close(m_fd);
}

bool OpenWatcher::SawOpen()
{
    // inotify reports the open synchronously: the event is queued before open() returns.
    alignas(inotify_event) char events[4096];
    // Reads until the non-blocking queue is empty. The flag is never reset, so once an open was
    // seen, later calls return true as well.
    while (read(m_fd, events, sizeof events) > 0)
        m_sawOpen = true;
    return m_sawOpen;
}

}  // namespace tavrin::test
