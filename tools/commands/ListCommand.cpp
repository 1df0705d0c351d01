// tavrin list: every attached meter, one line each.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>

#include "TavrinComm.h"
#include "app/Errors.h"
#include "commands/Commands.h"
#include "output/Csv.h"
#include "output/Terminal.h"
#include "session/MeterSelection.h"
#include "session/Session.h"

namespace tavrin::cli {

namespace {

// A meter whose link is open answers a short synchronous query; one whose adapter could not
// be opened (or that is asleep or switched off) does not.
constexpr std::chrono::milliseconds kProbeWait{1500};

// Asks about the port first, because a port held by another program needs no probe: the answer is
// then "in use by ..." and no query is sent. Only a port without other users goes on to the
// RequestSN() exchange.
std::string LinkState(const MeterEntry& meter)
{
    if (const std::string users = PortUsers(meter); !users.empty()) {
        return "in use by " + users;
    }
    uint16_t serialNumber = 0;
    // The serial number read here is thrown away. What counts is whether the request returned 1
    // within the exchange, which is limited by kProbeWait.
    const bool answers =
        Exchange([&] { return RequestSN(meter.slot, &serialNumber) == 1; }, kProbeWait);
    return answers ? "ok" : "no reply";
}

struct Row {
    std::string slot, serialNumber, name, description, link;
};

// Works in two passes: it measures each column first and prints afterwards. The widths start from
// the header's, so a column is never narrower than its title: slot "0" still gets the four
// characters of "SLOT".
void PrintTable(const std::vector<Row>& rows)
{
    const Row header{"SLOT", "SERIAL", "NAME", "DESCRIPTION", "LINK"};
    // Four widths for five columns, in the order of Row. The link text comes last and is printed
    // without padding, so it needs no width and leaves no trailing blanks.
    std::size_t widths[4] = {header.slot.size(), header.serialNumber.size(), header.name.size(),
                             header.description.size()};
    for (const Row& row : rows) {
        widths[0] = std::max(widths[0], row.slot.size());
        widths[1] = std::max(widths[1], row.serialNumber.size());
        widths[2] = std::max(widths[2], row.name.size());
        widths[3] = std::max(widths[3], row.description.size());
    }
    auto print = [&](const Row& row) {
        // The * in the format takes its width from an int argument, hence the casts from
        // std::size_t.
        std::printf("%-*s  %-*s  %-*s  %-*s  %s\n", static_cast<int>(widths[0]), row.slot.c_str(),
                    static_cast<int>(widths[1]), row.serialNumber.c_str(),
                    static_cast<int>(widths[2]), row.name.c_str(), static_cast<int>(widths[3]),
                    row.description.c_str(), row.link.c_str());
    };
    print(header);
    for (const Row& row : rows) {
        print(row);
    }
}

void PrintCsv(const std::vector<Row>& rows)
{
    CsvWriter csv(stdout);
    csv.Row({"slot", "serial_number", "name", "description", "link"});
    for (const Row& row : rows) {
        // The slot skips CsvField() because it is only digits from std::to_string(); the other
        // fields are free text.
        csv.Row({row.slot, CsvField(row.serialNumber), CsvField(row.name),
                 CsvField(row.description), CsvField(row.link)});
    }
}

void RunList(bool forceCsv)
{
    FindMeters();
    const std::vector<MeterEntry> meters = ListMeters();
    if (meters.empty()) {
        SelectMeter(meters, {});  // throws the "no meter found" error
    }
    std::vector<Row> rows;
    for (const MeterEntry& meter : meters) {
        // LinkState() runs for one meter after another before anything is printed, so silent
        // meters add up their waits ahead of the first line of output.
        rows.push_back({std::to_string(meter.slot), meter.serialNumber, meter.name,
                        meter.description, LinkState(meter)});
    }
    if (forceCsv || !IsTerminal(stdout)) {
        PrintCsv(rows);
    } else {
        PrintTable(rows);
    }
}

}  // namespace

void AddListCommand(CLI::App& app, const GlobalOptions&)
{
    CLI::App* list = app.add_subcommand(
        "list",
        "List the attached meters: slot, serial number, name, description and whether "
        "the meter answers (a table on a terminal, CSV otherwise)");
    // CLI11 writes the flag through the reference given to add_flag(), after this function has
    // returned. The callback's copy of the pointer keeps the bool alive until then.
    auto csv = std::make_shared<bool>(false);
    list->add_flag("--csv", *csv, "CSV even on a terminal");
    list->callback([csv] { RunList(*csv); });
}

}  // namespace tavrin::cli
