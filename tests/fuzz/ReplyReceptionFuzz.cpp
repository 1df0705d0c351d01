// Reply reception and dispatch fed arbitrary bytes under every pending response code.
//
// The input is a script of steps, each an operation byte, an argument byte, a length byte and
// that many bytes: set the awaited code, hand the meter's adapter raw bytes, hand it a reply
// line with correct check digits (so that arbitrary text reaches the decoders of every code)
// in chunks of a chosen size, run polling cycles, queue a command, or run a synchronous
// exchange. After every step the table must hold its invariants.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fakes/FakeFtDriver.h"
#include "fakes/TableInvariants.h"
#include "link/CTavrinComm.h"
#include "link/Crc8.h"
#include "replies/ReplyTable.h"

namespace {

using tavrin::CTavrinComm;
using tavrin::testing::FakeAdapter;
using tavrin::testing::FakeFtDriver;

enum Operation : uint8_t {
    kAwaitCode,
    kRawBytes,
    kValidLine,
    kPollingCycles,
    kQueueCommand,
    kExchange,
    kOperationCount,
};

// Text, check digits, then what follows them: one further character and a carriage return
// for a reply line, a carriage return alone for a command frame.
std::string WithCheckDigits(std::string_view text, std::string_view ending)
{
    const tavrin::CheckDigits digits = tavrin::ToCheckDigits(tavrin::Crc8(text));
    return std::string(text) + digits.high + digits.low + std::string(ending);
}

uint16_t CodeOf(uint8_t argument)
{
    return static_cast<uint16_t>(argument % (tavrin::kHighestResponseCode + 1));
}

void CheckInvariants(const CTavrinComm& comm, FakeFtDriver& driver)
{
    const std::string broken = tavrin::testing::BrokenTableInvariant(comm, &driver);
    if (!broken.empty()) {
        std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
        std::abort();
    }
}

// Reads what the adapter holds, as the polling cycle does: status query, then one read.
void Receive(CTavrinComm& comm)
{
    if (comm.CheckRxQueue(0) == 1) {
        comm.ReceiveReply(0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeFtDriver driver;
    driver.recordCalls = false;
    driver.Plug(FakeAdapter{"TVFUZZ01"});
    CTavrinComm comm{driver, [](uint32_t) {}};
    comm.RefreshDevices();
    if (!comm.IsActive(0)) {
        std::abort();
    }
    FakeAdapter& adapter = driver.adapters[0];

    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t operation = data[at] % kOperationCount;
        const uint8_t argument = data[at + 1];
        size_t length = data[at + 2];
        at += 3;
        length = length < size - at ? length : size - at;
        const std::string_view bytes(reinterpret_cast<const char*>(data + at), length);
        at += length;

        switch (operation) {
            case kAwaitCode:
                comm.Record(0)->PendingCode = CodeOf(argument);
                break;
            case kRawBytes:
                adapter.rx.append(bytes);
                Receive(comm);
                break;
            case kValidLine: {
                const std::string line = WithCheckDigits(bytes, " \r");
                const size_t chunk = 1 + argument % 70;
                for (size_t from = 0; from < line.size(); from += chunk) {
                    adapter.rx += line.substr(from, chunk);
                    Receive(comm);
                }
                break;
            }
            case kPollingCycles:
                for (int cycle = 0; cycle <= argument % 4; ++cycle) {
                    comm.UpdateData();
                }
                break;
            case kQueueCommand:
                comm.QueueCommand(0, bytes.substr(0, 16), CodeOf(argument));
                break;
            case kExchange:
                comm.SendAndWait(0, WithCheckDigits(bytes.substr(0, 16), "\r"), CodeOf(argument));
                break;
            default:
                break;
        }
        adapter.written.clear();
        CheckInvariants(comm, driver);
    }
    return 0;
}
