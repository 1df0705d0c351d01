// What an adapter has received from its meter and the host has not read yet.
//
// The chip answers on its bulk IN endpoint in packets that each begin with two status bytes
// (modem status, line status) before the data; an idle chip sends the two status bytes alone
// whenever its latency timer runs out. libftdi has no receive count, so this queue keeps its
// own: one transfer is always pending on the endpoint, and whenever libusb runs its events
// (inside any other transfer of the same context, or in Pump) the data of a finished transfer
// moves here, without its status bytes, and the transfer is sent again.
//
// The queue holds at most kMaxQueued bytes; while it is full no transfer is pending and the
// chip keeps the rest, as it would for a host that does not read.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

#include <libusb.h>

namespace tavrin::ftdi {

class ReceiveQueue {
public:
    static constexpr std::size_t kMaxQueued = 64 * 1024;

    ReceiveQueue(libusb_context* context, libusb_device_handle* handle, unsigned char endpoint,
                 unsigned packetSize);
    // Stops the pending transfer first.
    ~ReceiveQueue();
    ReceiveQueue(const ReceiveQueue&) = delete;
    ReceiveQueue& operator=(const ReceiveQueue&) = delete;

    // Starts the pending transfer; false when the endpoint refuses it.
    bool Start();
    // Lets libusb deliver what has arrived, waiting at most `wait` for the pending transfer to
    // finish (zero: only what has arrived already). Restarts a transfer that an error ended.
    void Pump(std::chrono::milliseconds wait);

    std::size_t Size() const { return m_bytes.size(); }
    // Takes up to count bytes, oldest first; returns how many.
    std::size_t Take(unsigned char* into, std::size_t count);
    void Clear();
    // A transfer ended because the adapter is no longer on the bus.
    bool AdapterGone() const { return m_gone; }

private:
    static void LIBUSB_CALL OnTransferDone(libusb_transfer* transfer);
    static void LIBUSB_CALL FreeWhenDone(libusb_transfer* transfer);
    void Finished(libusb_transfer& transfer);
    void Append(const unsigned char* data, int length);
    void Submit();
    // Cancels the pending transfer and waits, bounded, for libusb to hand it back.
    void Stop();

    libusb_context* m_context;
    libusb_transfer* m_transfer = nullptr;  // the one transfer, reused
    unsigned m_packetSize;                  // the endpoint's packet size [bytes]
    std::deque<unsigned char> m_bytes;      // received, not yet read
    bool m_pending = false;                 // the transfer is with libusb
    bool m_gone = false;                    // the adapter left the bus
    bool m_stopping = false;                // no more resubmission
    int m_arrived = 0;                      // set when a transfer finishes; ends a Pump early
};

}  // namespace tavrin::ftdi
