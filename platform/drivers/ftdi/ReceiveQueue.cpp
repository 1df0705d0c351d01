#include "drivers/ftdi/ReceiveQueue.h"

#include <algorithm>
#include <cstdlib>

namespace tavrin::ftdi {

namespace {

// Two status bytes open every packet the chip sends on its IN endpoint.
constexpr int kStatusBytes = 2;
// A transfer takes up to this many packets at once; the chip ends it early with a short one.
constexpr unsigned kPacketsPerTransfer = 8;
// How long closing waits for libusb to hand back a cancelled transfer.
constexpr auto kStopWait = std::chrono::milliseconds(1000);
constexpr auto kStopStep = std::chrono::milliseconds(10);

timeval ToTimeval(std::chrono::milliseconds wait)
{
    const auto ms = std::max<long long>(wait.count(), 0);
    return timeval{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
}

}  // namespace

ReceiveQueue::ReceiveQueue(libusb_context* context, libusb_device_handle* handle,
                           unsigned char endpoint, unsigned packetSize)
    : m_context(context),
      m_transfer(libusb_alloc_transfer(0)),
      m_packetSize(std::max(packetSize, 8u))
{
    const std::size_t size = m_packetSize * kPacketsPerTransfer;
    // The buffer belongs to the transfer (libusb frees it with the transfer), so that it lives
    // as long as libusb may still write into it.
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (m_transfer == nullptr || buffer == nullptr) {
        std::free(buffer);
        libusb_free_transfer(m_transfer);
        m_transfer = nullptr;
        return;
    }
    // No time-out: the chip answers within its latency timer, and a transfer that is never
    // answered is cancelled when the queue closes.
    libusb_fill_bulk_transfer(m_transfer, handle, endpoint, buffer, static_cast<int>(size),
                              &OnTransferDone, this, 0);
    m_transfer->flags = LIBUSB_TRANSFER_FREE_BUFFER;
}

ReceiveQueue::~ReceiveQueue()
{
    Stop();
}

bool ReceiveQueue::Start()
{
    Submit();
    return m_pending;
}

void ReceiveQueue::Submit()
{
    if (m_transfer == nullptr || m_pending || m_gone || m_stopping ||
        m_bytes.size() >= kMaxQueued) {
        return;
    }
    const int result = libusb_submit_transfer(m_transfer);
    if (result == 0) {
        m_pending = true;
    } else if (result == LIBUSB_ERROR_NO_DEVICE) {
        m_gone = true;
    }
}

void ReceiveQueue::Pump(std::chrono::milliseconds wait)
{
    Submit();
    m_arrived = 0;
    timeval limit = ToTimeval(wait);
    libusb_handle_events_timeout_completed(m_context, &limit, &m_arrived);
}

void LIBUSB_CALL ReceiveQueue::OnTransferDone(libusb_transfer* transfer)
{
    static_cast<ReceiveQueue*>(transfer->user_data)->Finished(*transfer);
}

void LIBUSB_CALL ReceiveQueue::FreeWhenDone(libusb_transfer* transfer)
{
    libusb_free_transfer(transfer);
}

void ReceiveQueue::Finished(libusb_transfer& transfer)
{
    m_pending = false;
    m_arrived = 1;
    switch (transfer.status) {
        case LIBUSB_TRANSFER_COMPLETED:
            Append(transfer.buffer, transfer.actual_length);
            // Sent again at once: the chip is polled as long as the port is held.
            Submit();
            break;
        case LIBUSB_TRANSFER_NO_DEVICE:
            m_gone = true;
            break;
        default:
            // Cancelled, stalled or failed: the next Pump tries again, so that a transfer
            // that fails at once cannot keep libusb's event loop busy.
            break;
    }
}

void ReceiveQueue::Append(const unsigned char* data, int length)
{
    for (int packet = 0; packet < length; packet += static_cast<int>(m_packetSize)) {
        const int end = std::min(length, packet + static_cast<int>(m_packetSize));
        if (end - packet > kStatusBytes) {
            m_bytes.insert(m_bytes.end(), data + packet + kStatusBytes, data + end);
        }
    }
}

std::size_t ReceiveQueue::Take(unsigned char* into, std::size_t count)
{
    const std::size_t taken = std::min(count, m_bytes.size());
    std::copy_n(m_bytes.begin(), taken, into);
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    Submit();  // a full queue has room again
    return taken;
}

void ReceiveQueue::Clear()
{
    m_bytes.clear();
    Submit();
}

void ReceiveQueue::Stop()
{
    m_stopping = true;
    if (m_transfer == nullptr) {
        return;
    }
    if (m_pending) {
        // Whatever the cancellation says (the adapter may be gone already), the transfer comes
        // back through libusb's events, as cancelled or as ended by the adapter's departure.
        libusb_cancel_transfer(m_transfer);
        const auto deadline = std::chrono::steady_clock::now() + kStopWait;
        while (m_pending && std::chrono::steady_clock::now() < deadline) {
            m_arrived = 0;
            timeval step = ToTimeval(kStopStep);
            libusb_handle_events_timeout_completed(m_context, &step, &m_arrived);
        }
    }
    if (m_pending) {
        // libusb still holds it: the transfer frees itself, buffer and all, whenever it comes
        // back, and no longer reports to this queue.
        m_transfer->callback = &FreeWhenDone;
        m_transfer->user_data = nullptr;
    } else {
        libusb_free_transfer(m_transfer);
    }
    m_transfer = nullptr;
}

}  // namespace tavrin::ftdi
