// tavrin-sim: emulated meters on pseudo-terminals, for the tty backend.
//
//   tavrin-sim [CONFIG]
//
// CONFIG has the form of TAVRIN_SIM (default: the TAVRIN_SIM variable, else one meter); the
// pace item is ignored, since a pseudo-terminal carries bytes at once. A CONFIG with an item
// that does not parse, an option, or a second argument gets the usage and exit status 2
// (--help: the usage and 0). The program lays out a sysfs-shaped tree and a device directory
// in a temporary folder, prints the shell command that points the tty backend at them, and
// serves the meters until it is told to quit, is interrupted, or is terminated. Console
// commands on standard input: list, pull N, plug N, wake N (a break on the line), power N (the
// power key), help, quit. At the end of standard input it keeps serving until interrupted.
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramArguments.h"
#include "PtyMeter.h"
#include "SysfsTree.h"
#include "sim/bus/SimConfig.h"

namespace {

using namespace tavrin::sim;

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

struct Station {
    unsigned port;          // USB port number, from 1
    std::string name;       // tty name, ttyUSB0 and up
    AdapterSetup identity;  // the adapter's serial number, IDs and strings
    std::unique_ptr<PtyMeter> meter;
};

const char* PowerText(PowerState power)
{
    switch (power) {
        case PowerState::On:
            return "on";
        case PowerState::Asleep:
            return "asleep";
        case PowerState::Off:
            return "off";
    }
    return "?";
}

// Exit status of a command line the program does not accept.
constexpr int kExitUsage = 2;

constexpr char kConsoleCommands[] = "list | pull N | plug N | wake N | power N | help | quit";

void PrintHelp()
{
    std::cerr << "commands: " << kConsoleCommands << "\n";
}

void List(const std::vector<Station>& stations)
{
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const Station& s = stations[i];
        std::fprintf(stderr, "%zu  %-8s %-12s %04x:%04x  %-7s %s  meter %s\n", i + 1,
                     s.name.c_str(), s.identity.serialNumber.c_str(), s.identity.vendorId,
                     s.identity.productId, s.meter->Connected() ? "plugged" : "pulled",
                     s.meter->Connected() ? s.meter->DevicePath().c_str() : "-",
                     PowerText(s.meter->Meter().State().power));
    }
}

// Carries out one console line; false for "quit".
bool Command(const std::string& line, std::vector<Station>& stations, SysfsTree& tree)
{
    std::istringstream words(line);
    std::string verb;
    std::size_t number = 0;
    words >> verb;
    if (verb.empty()) {
        return true;
    }
    if (verb == "quit" || verb == "exit") {
        return false;
    }
    if (verb == "list") {
        List(stations);
        return true;
    }
    if (verb == "help") {
        PrintHelp();
        return true;
    }
    if (verb != "pull" && verb != "plug" && verb != "wake" && verb != "power") {
        std::cerr << "unknown command '" << verb << "'; commands: " << kConsoleCommands << "\n";
        return true;
    }
    if (!(words >> number) || number == 0 || number > stations.size()) {
        std::cerr << "which meter? 1 to " << stations.size() << "\n";
        return true;
    }
    Station& s = stations[number - 1];
    if (verb == "pull") {
        tree.Remove(s.port, s.name);
        s.meter->Disconnect();
    } else if (verb == "plug") {
        if (!s.meter->Connected()) {
            if (!s.meter->Connect() ||
                !tree.Add(s.port, s.name, s.identity, s.meter->DevicePath())) {
                std::cerr << "could not plug meter " << number << " in\n";
            }
            s.meter->Meter().PowerKey();  // powered from the bus
        }
    } else if (verb == "wake") {
        s.meter->Meter().Break();
    } else if (verb == "power") {
        s.meter->Meter().PowerKey();
    }
    List(stations);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    ProgramRequest request = ReadArguments(argc, argv, std::getenv("TAVRIN_SIM"));
    if (request.action == ProgramRequest::Action::ShowUsage) {
        std::cout << Usage();
        return 0;
    }
    if (request.action == ProgramRequest::Action::Refuse) {
        std::cerr << "tavrin-sim: " << request.problem << "\n" << Usage();
        return kExitUsage;
    }
    BusConfig& config = request.config;

    auto tree = SysfsTree::Create();
    if (!tree) {
        std::cerr << "tavrin-sim: cannot make the temporary sysfs tree\n";
        return 1;
    }
    std::vector<Station> stations;
    for (std::size_t i = 0; i < config.adapters.size(); ++i) {
        AdapterSetup& adapter = config.adapters[i];
        Station station;
        station.port = static_cast<unsigned>(i + 1);
        station.name = "ttyUSB" + std::to_string(i);
        station.meter = std::make_unique<PtyMeter>(std::move(adapter.meter));
        station.identity = std::move(adapter);
        if (!station.meter->Connect() ||
            !tree->Add(station.port, station.name, station.identity, station.meter->DevicePath())) {
            std::cerr << "tavrin-sim: cannot start meter " << i + 1 << "\n";
            return 1;
        }
        stations.push_back(std::move(station));
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // One line a shell can run as it is (or eval), so hosts started from it find the meters.
    std::printf("export TAVRIN_DRIVER=tty TAVRIN_SYSFS_ROOT=%s TAVRIN_DEV_ROOT=%s\n",
                ShellWord(tree->SysfsRoot().string()).c_str(),
                ShellWord(tree->DevRoot().string()).c_str());
    std::fflush(stdout);
    List(stations);
    PrintHelp();

    bool readConsole = true;
    std::string pending;
    while (g_stop == 0) {
        std::vector<pollfd> fds;
        fds.push_back({readConsole ? STDIN_FILENO : -1, POLLIN, 0});
        for (const Station& s : stations) {
            fds.push_back({s.meter->Descriptor(), POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), 500) < 0) {
            continue;  // interrupted by a signal: the loop condition decides
        }
        for (std::size_t i = 0; i < stations.size(); ++i) {
            if ((fds[i + 1].revents & POLLIN) != 0) {
                stations[i].meter->Serve();
            }
        }
        if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                readConsole = false;
                continue;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            for (auto end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!Command(line, stations, *tree)) {
                    g_stop = 1;
                }
            }
        }
    }
    return 0;  // the tree is removed and the terminals closed on the way out
}
