// A scripted adapter driver for the unit tests.
//
// It holds a list of simulated adapters, records every call with its arguments, and can make
// any operation fail at once or after a number of calls. Bytes a test puts into an adapter's
// `rx` are what the meter has sent; bytes the library writes land in its `written` frames.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "link/FtDriver.h"

namespace tavrin::testing {

struct FakeAdapter {
    explicit FakeAdapter(std::string serialNumber = {}) : serial(std::move(serialNumber)) {}

    std::string serial;
    uint16_t vendorId = 0x0403;
    uint16_t productId = 0xB89C;
    std::string manufacturer = "Norvane";
    std::string manufacturerId = "NV";
    std::string description = "LED light meter";
    bool present = true;               // false: listing skips it and its handles fail
    int64_t listRank = 0;              // listed in rising rank; set by each plug
    uint32_t pulls = 0;                // handles opened before a pull stay dead for good
    std::string rx;                    // bytes waiting to be read
    std::vector<std::string> written;  // one entry per successful write
    FT_PROGRAM_DATA programmed{};      // last block handed to FT_EE_Program
};

struct FakeCall {
    std::string op;              // operation name, e.g. "FT_Write"
    FT_HANDLE handle = nullptr;  // handle argument, when the operation takes one
    std::vector<uint64_t> args;  // the numeric arguments in order
    std::string text;            // serial number of FT_OpenEx, bytes of FT_Write
};

// Where a plugged adapter lands in the listing: after every adapter, or before them.
enum class ListAt { Last, First };

class FakeFtDriver : public FtDriver {
public:
    // Adds an adapter; returns its position in `adapters`.
    size_t Plug(FakeAdapter adapter, ListAt where = ListAt::Last);
    // Marks the adapter gone: it is no longer listed, and every handle opened for it fails
    // from now on, also once it is plugged back.
    void Pull(size_t position);
    // Plugs a pulled adapter in again, perhaps on another port: the same serial number at
    // another place in the listing.
    void PlugBack(size_t position, ListAt where = ListAt::Last);

    // Makes `op` fail with `status` on its (skip + 1)-th call from now on, and on every call
    // after that until `times` failures have been given (times < 0: forever).
    void Fail(const std::string& op, int skip = 0, int times = -1, FT_STATUS status = FT_IO_ERROR);
    void ClearFailures() { m_failures.clear(); }

    // Calls of one operation, in order.
    std::vector<FakeCall> CallsOf(const std::string& op) const;
    size_t CountOf(const std::string& op) const { return CallsOf(op).size(); }
    // The adapter a handle was opened for, or null.
    FakeAdapter* AdapterOf(FT_HANDLE handle);
    // Handles not closed yet, those killed by a pull included.
    size_t OpenHandleCount() const { return m_handles.size(); }

    std::vector<FakeAdapter> adapters;
    std::vector<FakeCall> calls;
    // FT_OpenEx fails when the adapter already has an open handle, as the vendor driver does.
    bool exclusiveOpen = true;
    // Off for benchmarks, which make millions of calls.
    bool recordCalls = true;

    FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) override;
    FT_STATUS FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;
    FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) override;
    FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) override;
    FT_STATUS FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate) override;
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                        uint8_t parity) override;
    FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                uint8_t xoff) override;
    FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs) override;
    FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                           DWORD* eventWord) override;
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                       DWORD* bytesWritten) override;
    FT_STATUS FT_SetBreakOn(FT_HANDLE handle) override;
    FT_STATUS FT_SetBreakOff(FT_HANDLE handle) override;
    FT_STATUS FT_CyclePort(FT_HANDLE handle) override;
    FT_STATUS FT_SetChars(FT_HANDLE handle, uint8_t eventChar, uint8_t eventCharEnabled,
                          uint8_t errorChar, uint8_t errorCharEnabled) override;
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t timerMs) override;

private:
    struct Failure {
        int skip;
        int times;
        FT_STATUS status;
    };
    // Records the call; returns the scripted failure status, or FT_OK.
    FT_STATUS Record(FakeCall call);
    struct OpenHandle {
        size_t position;  // the adapter it was opened for
        uint32_t pulls;   // the adapter's pulls at the open; a later pull kills the handle
    };
    // Adapter of a handle that is open and whose adapter is present since the open, else null.
    FakeAdapter* Live(FT_HANDLE handle);
    // Positions of the present adapters in listing order.
    std::vector<size_t> Listed() const;
    int64_t RankFor(ListAt where) { return where == ListAt::Last ? ++m_lastRank : --m_firstRank; }

    std::map<std::string, Failure> m_failures;
    std::map<FT_HANDLE, OpenHandle> m_handles;
    uintptr_t m_nextHandle = 0x100;
    int64_t m_lastRank = 0;   // rank of the adapter listed last so far
    int64_t m_firstRank = 0;  // rank of the adapter listed first so far
};

}  // namespace tavrin::testing
