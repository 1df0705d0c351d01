/*
 * Simulates the adapter driver in memory, with no hardware and no waiting. Each FT_ operation
 * first goes through Record, which logs it and may answer with a scripted failure; only then does
 * it touch an adapter. Handles are looked up in m_handles, which ties them to a position in
 * `adapters` and to the adapter's pull count at the open. Live compares that count with the
 * present one, so a handle from before a pull stays dead even after the adapter returns. Listing
 * order comes from ranks, apart from the positions.
 */
#include "fakes/FakeFtDriver.h"

#include <algorithm>
#include <cstring>

#include "link/ListingFlags.h"

namespace tavrin::testing {

namespace {
// Lets a handle stand among the numeric arguments of a FakeCall.
uint64_t AsNumber(FT_HANDLE handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

// Cuts the text to size - 1 characters so that the terminator fits: a 64-byte buffer takes at most
// 63. The check for size 0 also keeps size - 1 from wrapping round.
void CopyBounded(char* destination, size_t size, const std::string& text)
{
    if (destination == nullptr || size == 0) {
        return;
    }
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}
}  // namespace

// Overwrites any listRank the caller set. Plugging Last, Last, First gives ranks 1, 2 and -1, so
// the third adapter is listed first though its position is 2. Growing the vector may move the
// adapters, so pointers from AdapterOf shouldn't be kept across this call.
size_t FakeFtDriver::Plug(FakeAdapter adapter, ListAt where)
{
    adapter.listRank = RankFor(where);
    adapters.push_back(std::move(adapter));
    return adapters.size() - 1;
}

// Leaves the handles in m_handles, where they count as open until FT_Close. An unknown position
// throws std::out_of_range.
void FakeFtDriver::Pull(size_t position)
{
    FakeAdapter& adapter = adapters.at(position);
    adapter.present = false;
    ++adapter.pulls;
}

// The pull count isn't set back, which is what keeps the old handles dead. Bytes in `rx` and
// frames in `written` survive the pull.
void FakeFtDriver::PlugBack(size_t position, ListAt where)
{
    FakeAdapter& adapter = adapters.at(position);
    adapter.present = true;
    adapter.listRank = RankFor(where);
}

void FakeFtDriver::Fail(const std::string& op, int skip, int times, FT_STATUS status)
{
    // Replaces an earlier script for the same operation, along with what was left of its counts.
    m_failures[op] = Failure{skip, times, status};
}

// Returns copies, and nothing for calls made while recordCalls was off.
std::vector<FakeCall> FakeFtDriver::CallsOf(const std::string& op) const
{
    std::vector<FakeCall> result;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(result),
                 [&](const FakeCall& call) { return call.op == op; });
    return result;
}

// Unlike Live, this also finds the adapter of a handle killed by a pull, until that handle is
// closed.
FakeAdapter* FakeFtDriver::AdapterOf(FT_HANDLE handle)
{
    auto found = m_handles.find(handle);
    return found == m_handles.end() ? nullptr : &adapters[found->second.position];
}

FT_STATUS FakeFtDriver::Record(FakeCall call)
{
    // Copied before the call is moved into the log, because the name is needed for the lookup
    // below.
    const std::string op = call.op;
    if (recordCalls) {
        calls.push_back(std::move(call));
    }
    if (m_failures.empty()) {
        return FT_OK;
    }
    auto found = m_failures.find(op);
    if (found == m_failures.end()) {
        return FT_OK;
    }
    Failure& failure = found->second;
    // With skip 2 and times 1, the first two calls use up the skips and succeed, the third fails,
    // and the fourth finds times at 0 and succeeds again.
    if (failure.skip > 0) {
        --failure.skip;
        return FT_OK;
    }
    if (failure.times == 0) {
        return FT_OK;
    }
    // A negative count is never lowered, so such a failure lasts until it is replaced or cleared.
    if (failure.times > 0) {
        --failure.times;
    }
    return failure.status;
}

// Pointers into `adapters` are looked up afresh on each call, since the vector may have grown
// since the open.
FakeAdapter* FakeFtDriver::Live(FT_HANDLE handle)
{
    auto found = m_handles.find(handle);
    if (found == m_handles.end()) {
        return nullptr;
    }
    FakeAdapter& adapter = adapters[found->second.position];
    return adapter.present && adapter.pulls == found->second.pulls ? &adapter : nullptr;
}

std::vector<size_t> FakeFtDriver::Listed() const
{
    std::vector<size_t> listed;
    for (size_t i = 0; i < adapters.size(); ++i) {
        if (adapters[i].present) {
            listed.push_back(i);
        }
    }
    // Positions are sorted rather than the adapters themselves, because open handles and the tests
    // refer to adapters by position.
    std::stable_sort(listed.begin(), listed.end(), [this](size_t a, size_t b) {
        return adapters[a].listRank < adapters[b].listRank;
    });
    return listed;
}

FT_STATUS FakeFtDriver::FT_ListDevices(void* arg1, void* arg2, DWORD flags)
{
    // The first argument is an index carried in a pointer, or a real pointer to the count,
    // depending on the flags. It is recorded before the flags are read, so a count request logs an
    // address here.
    const auto index = reinterpret_cast<uintptr_t>(arg1);
    FT_STATUS status = Record({"FT_ListDevices", nullptr, {index, flags}, {}});
    if (status != FT_OK) {
        return status;
    }
    // Built anew on each call, so a pull between the count and a serial number request shifts the
    // indices that follow.
    const std::vector<size_t> listed = Listed();
    const ListingRequest request = ReadListingFlags(flags);
    if (request == ListingRequest::Count) {
        *static_cast<DWORD*>(arg1) = static_cast<DWORD>(listed.size());
        return FT_OK;
    }
    if (request == ListingRequest::SerialNumber) {
        if (index >= listed.size()) {
            return FT_DEVICE_NOT_FOUND;
        }
        // The caller's buffer must hold 64 bytes.
        CopyBounded(static_cast<char*>(arg2), 64, adapters[listed[index]].serial);
        return FT_OK;
    }
    return FT_NOT_SUPPORTED;
}

FT_STATUS FakeFtDriver::FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle)
{
    // The argument is read as a serial number whatever the flags say; they are only recorded.
    const std::string serial = static_cast<const char*>(arg);
    FT_STATUS status = Record({"FT_OpenEx", nullptr, {flags}, serial});
    if (status != FT_OK) {
        return status;
    }
    // Searches by position, not listing order. With equal serial numbers the first present adapter
    // decides, even when it is already open and the call fails for that.
    for (size_t i = 0; i < adapters.size(); ++i) {
        if (!adapters[i].present || adapters[i].serial != serial) {
            continue;
        }
        // A handle from before the last pull holds nothing any more.
        const bool alreadyOpen =
            std::any_of(m_handles.begin(), m_handles.end(), [&](const auto& entry) {
                return entry.second.position == i && entry.second.pulls == adapters[i].pulls;
            });
        if (alreadyOpen && exclusiveOpen) {
            return FT_DEVICE_NOT_OPENED;
        }
        *handle = reinterpret_cast<FT_HANDLE>(m_nextHandle++);
        // Handle values count upwards and aren't reused, so a closed handle can't come to mean a
        // later open.
        m_handles[*handle] = OpenHandle{i, adapters[i].pulls};
        return FT_OK;
    }
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS FakeFtDriver::FT_Close(FT_HANDLE handle)
{
    FT_STATUS status = Record({"FT_Close", handle, {AsNumber(handle)}, {}});
    if (status != FT_OK) {
        return status;
    }
    // Looks in m_handles rather than asking Live, so a handle killed by a pull can still be
    // closed. A second close finds nothing and fails. A scripted failure returns earlier and
    // leaves the handle open.
    return m_handles.erase(handle) == 1 ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FakeFtDriver::FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    FT_STATUS status = Record({"FT_EE_Read", handle, {AsNumber(handle)}, {}});
    if (status != FT_OK) {
        return status;
    }
    FakeAdapter* adapter = Live(handle);
    if (adapter == nullptr) {
        return FT_INVALID_HANDLE;
    }
    // Fields not assigned here keep what the caller put in them.
    data->VendorId = adapter->vendorId;
    data->ProductId = adapter->productId;
    data->MaxPower = 90;
    data->PnP = 1;
    data->USBVersion = 0x0200;
    data->InvertRTS = 1;
    // The sizes are the least the caller's buffers must hold; a null destination is skipped.
    CopyBounded(data->Manufacturer, 32, adapter->manufacturer);
    CopyBounded(data->ManufacturerId, 16, adapter->manufacturerId);
    CopyBounded(data->Description, 64, adapter->description);
    CopyBounded(data->SerialNumber, 64, adapter->serial);
    return FT_OK;
}

FT_STATUS FakeFtDriver::FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    FT_STATUS status = Record({"FT_EE_Program", handle, {AsNumber(handle)}, {}});
    if (status != FT_OK) {
        return status;
    }
    FakeAdapter* adapter = Live(handle);
    if (adapter == nullptr) {
        return FT_INVALID_HANDLE;
    }
    // Only kept for the test to inspect: FT_EE_Read goes on answering from the adapter's own
    // fields.
    adapter->programmed = *data;
    return FT_OK;
}

FT_STATUS FakeFtDriver::FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate)
{
    FT_STATUS status = Record({"FT_SetBaudRate", handle, {baudRate}, {}});
    // A scripted status wins over the handle check. The setting itself has no effect on the
    // adapter and can be seen only in the recorded call.
    return status != FT_OK ? status : (Live(handle) ? FT_OK : FT_INVALID_HANDLE);
}

FT_STATUS FakeFtDriver::FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength,
                                                  uint8_t stopBits, uint8_t parity)
{
    FT_STATUS status =
        Record({"FT_SetDataCharacteristics", handle, {wordLength, stopBits, parity}, {}});
    return status != FT_OK ? status : (Live(handle) ? FT_OK : FT_INVALID_HANDLE);
}

FT_STATUS FakeFtDriver::FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                          uint8_t xoff)
{
    FT_STATUS status = Record({"FT_SetFlowControl", handle, {flowControl, xon, xoff}, {}});
    return status != FT_OK ? status : (Live(handle) ? FT_OK : FT_INVALID_HANDLE);
}

FT_STATUS FakeFtDriver::FT_Purge(FT_HANDLE handle, DWORD mask)
{
    FT_STATUS status = Record({"FT_Purge", handle, {mask}, {}});
    if (status != FT_OK) {
        return status;
    }
    FakeAdapter* adapter = Live(handle);
    if (adapter == nullptr) {
        return FT_INVALID_HANDLE;
    }
    // Only received bytes are dropped; a purge without the RX bit succeeds and changes nothing,
    // and `written` is never cleared here.
    if ((mask & FT_PURGE_RX) != 0) {
        adapter->rx.clear();
    }
    return FT_OK;
}

FT_STATUS FakeFtDriver::FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs)
{
    FT_STATUS status = Record({"FT_SetTimeouts", handle, {readTimeoutMs, writeTimeoutMs}, {}});
    return status != FT_OK ? status : (Live(handle) ? FT_OK : FT_INVALID_HANDLE);
}

FT_STATUS FakeFtDriver::FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                     DWORD* eventWord)
{
    FT_STATUS status = Record({"FT_GetStatus", handle, {AsNumber(handle)}, {}});
    if (status != FT_OK) {
        return status;
    }
    FakeAdapter* adapter = Live(handle);
    if (adapter == nullptr) {
        // A dead handle gives a different status by operation: device not found here, an I/O error
        // from FT_Read and FT_Write, an invalid handle from the setters.
        return FT_DEVICE_NOT_FOUND;
    }
    *rxBytes = static_cast<DWORD>(adapter->rx.size());
    *txBytes = 0;
    *eventWord = 0;
    return FT_OK;
}

FT_STATUS FakeFtDriver::FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead)
{
    FT_STATUS status = Record({"FT_Read", handle, {count}, {}});
    if (status != FT_OK) {
        return status;
    }
    FakeAdapter* adapter = Live(handle);
    if (adapter == nullptr) {
        return FT_IO_ERROR;
    }
    // Never waits, whatever timeouts were set: a short or empty read still returns FT_OK. With 5
    // bytes waiting, a read of 3 takes 3 and the next read of 3 takes the remaining 2.
    const size_t n = std::min<size_t>(count, adapter->rx.size());
    std::memcpy(buffer, adapter->rx.data(), n);
    adapter->rx.erase(0, n);
    *bytesRead = static_cast<DWORD>(n);
    return FT_OK;
}

FT_STATUS FakeFtDriver::FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                                 DWORD* bytesWritten)
{
    // Copied before Record, so the log shows the bytes of a failed write too, while `written`
    // receives only those that succeeded.
    std::string bytes(static_cast<const char*>(buffer), count);
    FT_STATUS status = Record({"FT_Write", handle, {count}, bytes});
    if (status != FT_OK) {
        return status;
    }
    FakeAdapter* adapter = Live(handle);
    if (adapter == nullptr) {
        return FT_IO_ERROR;
    }
    adapter->written.push_back(std::move(bytes));
    *bytesWritten = count;
    return FT_OK;
}

FT_STATUS FakeFtDriver::FT_SetBreakOn(FT_HANDLE handle)
{
    // The handle isn't looked up here, nor in the two operations below, so without a scripted
    // failure the answer is FT_OK even for a dead handle.
    return Record({"FT_SetBreakOn", handle, {AsNumber(handle)}, {}});
}

FT_STATUS FakeFtDriver::FT_SetBreakOff(FT_HANDLE handle)
{
    return Record({"FT_SetBreakOff", handle, {AsNumber(handle)}, {}});
}

FT_STATUS FakeFtDriver::FT_CyclePort(FT_HANDLE handle)
{
    // Changes no adapter: a test that wants the device to vanish and return uses Pull and
    // PlugBack.
    return Record({"FT_CyclePort", handle, {AsNumber(handle)}, {}});
}

FT_STATUS FakeFtDriver::FT_SetChars(FT_HANDLE handle, uint8_t eventChar, uint8_t eventCharEnabled,
                                    uint8_t errorChar, uint8_t errorCharEnabled)
{
    // The arguments are logged in the order of the signature, so a test can compare them by index.
    FT_STATUS status = Record(
        {"FT_SetChars", handle, {eventChar, eventCharEnabled, errorChar, errorCharEnabled}, {}});
    return status != FT_OK ? status : (Live(handle) ? FT_OK : FT_INVALID_HANDLE);
}

FT_STATUS FakeFtDriver::FT_SetLatencyTimer(FT_HANDLE handle, uint8_t timerMs)
{
    FT_STATUS status = Record({"FT_SetLatencyTimer", handle, {timerMs}, {}});
    return status != FT_OK ? status : (Live(handle) ? FT_OK : FT_INVALID_HANDLE);
}

}  // namespace tavrin::testing
