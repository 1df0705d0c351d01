// The library object over the tty backend and a throw-away system of pseudo-terminals, with
// the meter's side of one exchange played by the test, in the documented timing unless the
// test chooses the fast one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "FakeTtySystem.h"
#include "TtyTestHelpers.h"
#include "fakes/ListingHookDriver.h"
#include "fakes/TableInvariants.h"
#include "link/CTavrinComm.h"
#include "link/Crc8.h"

namespace tavrin::test {

inline std::string WithCheckDigits(const std::string& text)
{
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    return text + digits.high + digits.low;
}

class LibraryOverTty : public ::testing::Test {
protected:
    explicit LibraryOverTty(ListingSeams seams = {}) : driver(system.Roots(), std::move(seams)) {}

    void UseTiming(TimingMode timing) { comm.Timing = timing; }

    // A queued "Pwr?" reaches the meter on the line of adapter NAME, and its answer comes
    // back through the record's link and is decoded.
    void ExpectPolledAnswer(uint16_t slot, const std::string& name)
    {
        const int meter = system.Master(name);
        ASSERT_EQ(comm.QueueCommand(slot, "Pwr?", response::OutputPower), 1);
        comm.UpdateData();
        const std::string frame = WithCheckDigits("Pwr?") + "\r";
        ASSERT_EQ(ReadFromMaster(meter, frame.size()), frame);

        const std::string reply = WithCheckDigits("Pwr=x3F800000") + " \r";
        WriteToMaster(meter, reply);
        ASSERT_EQ(WaitForReceived(driver, comm.Record(slot)->Handle, reply.size()), reply.size());
        comm.Record(slot)->OutputPower = 0;
        comm.UpdateData();
        EXPECT_FLOAT_EQ(comm.Record(slot)->OutputPower, 1.0f);
        EXPECT_EQ(comm.Record(slot)->PendingCode, response::None);
    }

    FakeTtySystem system;
    TtyDriver driver;
    // Where the tests step in before a listing by index; the pauses of the scan are not waited.
    testing::ListingHookDriver listing{driver};
    CTavrinComm comm{listing, [](uint32_t) {}};
};

}  // namespace tavrin::test
