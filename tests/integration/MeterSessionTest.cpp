// A host's session with a simulated meter through the C interface: plugging it in, the five
// wavelength options, the data log and the reply number modes.
#include <array>
#include <vector>

#include "SimMeterFixture.h"
#include "sim/DataLog.h"

namespace tavrin::integration {
namespace {

using Options = std::array<uint16_t, 5>;

int32_t ReadOptions(Options& options)
{
    return GetFiveFreqSetPoints(0, &options[0], &options[1], &options[2], &options[3], &options[4]);
}

class MeterSessionTest : public SimMeterFixture {};

// The whole road on the paced wire, where a reply takes its 19200-baud time to come in:
// the adapter is found and set up, and the options travel both ways.
TEST_F(MeterSessionTest, PlugActivateAndSetTheFiveOptionsOnThePacedWire)
{
    Attach("meter=PACED001;pace=on");
    EXPECT_EQ(DeviceActive(0), 1);
    EXPECT_EQ(DeviceActive(1), 0);
    EXPECT_EQ(GetNumDevicesConnected(), 1);
    const auto line = Bus().Line("PACED001");
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->MatchesMeter()) << "line at " << line->baudRate << " baud";
    EXPECT_EQ(line->readTimeoutMs, 1000u);
    EXPECT_EQ(line->writeTimeoutMs, 250u);

    // A new record knows no options yet; its first call asks the meter for them.
    Options options{};
    EXPECT_EQ(ReadOptions(options), 0);
    EXPECT_EQ(options, Options{});
    ASSERT_TRUE(PollPacedUntil([&] { return ReadOptions(options) != 0; }));
    EXPECT_EQ(options, MeterState().wavelengthOptions);

    const Options wanted{380, 400, 420, 440, 0};
    for (uint16_t slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(SetFiveFreqSetPoints(0, slot, wanted[slot]), 1) << "slot " << slot;
    }
    ASSERT_TRUE(PollPacedUntil([&] { return MeterState().wavelengthOptions == wanted; }));
    // Queries queued before the writes were answered with the old options, which replaced
    // the library's copy; the first call after the writes asks anew, behind them.
    ReadOptions(options);
    ASSERT_TRUE(PollPacedUntil([&] { return ReadOptions(options) != 0; }));
    EXPECT_EQ(options, wanted);

    // A synchronous exchange waits out the wire as well. It starts once no queued command
    // awaits its reply (the polls above queued a query on every cycle).
    uint16_t serial = 0;
    ASSERT_TRUE(PollPacedUntil([&] { return RequestSN(0, &serial) == 1; }));
    EXPECT_EQ(serial, MeterState().serialNumber);
}

// "Num?" starts the walk; each reading comes whole with "Dat?", "Rec?" names it and "Next"
// moves on, until the meter reports the end of its log.
TEST_F(MeterSessionTest, WalksTheDataLogToItsEnd)
{
    ChangeMeter([](sim::MeterEmulator& meter) {
        meter.State().workingWavelength = 385;
        meter.State().settings.inputChannel = 2;
        sim::LogCurrentReading(meter.Core());
    });
    const std::vector<sim::StoredReading> log = MeterState().dataLog;
    ASSERT_EQ(log.size(), 4u);

    uint16_t count = 0;
    ASSERT_EQ(RequestNumStoredReadings(0, &count), 1);
    EXPECT_EQ(count, log.size());

    uint16_t number = 0, wavelength = 0, date = 0;
    float power = 0.0f, irradiance = 0.0f;
    uint8_t channel = 0;
    std::size_t walked = 0;
    while (walked <= log.size() && RequestStoredReading(0, &number, &wavelength, &power,
                                                        &irradiance, &channel, &date) == 1) {
        SCOPED_TRACE(testing::Message() << "reading " << walked);
        ASSERT_LT(walked, log.size()) << "the walk ran past the log";
        const sim::StoredReading& held = log[walked];
        EXPECT_EQ(number, held.number);
        EXPECT_EQ(wavelength, held.wavelength);
        EXPECT_EQ(date, held.packedDate);
        EXPECT_EQ(power, held.power);
        EXPECT_EQ(irradiance, held.irradiance);
        EXPECT_EQ(channel, held.channel);

        uint16_t readingNumber = 0;
        EXPECT_EQ(RequestReadingNumber(0, &readingNumber), 1);
        EXPECT_EQ(readingNumber, held.number);
        EXPECT_EQ(RequestNextStoredReading(0), 1);
        ++walked;
    }
    EXPECT_EQ(walked, log.size());

    // Past the end: "End Of Datalog" leaves the last reading in the outputs.
    EXPECT_EQ(number, log.back().number);
    EXPECT_EQ(wavelength, 385);
    EXPECT_EQ(channel, 2);
    uint16_t readingNumber = 99;
    EXPECT_EQ(RequestReadingNumber(0, &readingNumber), 1);
    EXPECT_EQ(readingNumber, 0);

    // A new walk starts at the first reading again. In decimal mode the record comes as
    // "Dat=" with the same 30 digits, and reads the same.
    ASSERT_EQ(SetDecMode(0), 1);
    ASSERT_TRUE(Quiet());
    ASSERT_FALSE(MeterState().hexReplies);
    ASSERT_EQ(RequestNumStoredReadings(0, &count), 1);  // the bare count is not read here
    ASSERT_EQ(RequestStoredReading(0, &number, &wavelength, &power, &irradiance, &channel, &date),
              1);
    const sim::StoredReading& first = log.front();
    EXPECT_EQ(number, first.number);
    EXPECT_EQ(wavelength, first.wavelength);
    EXPECT_EQ(date, first.packedDate);
    EXPECT_EQ(power, first.power);
    EXPECT_EQ(irradiance, first.irradiance);
    EXPECT_EQ(channel, first.channel);
}

// A meter left in decimal mode by another program answers without the value marker, which
// CheckHexStatus reveals; SetHexMode brings it back, and SetDecMode sends it there again.
TEST_F(MeterSessionTest, HexAndDecimalModesShowInCheckHexStatus)
{
    Attach("meter=DECIMAL1;mode=dec;pace=off");
    EXPECT_FALSE(MeterState().hexReplies);
    uint8_t contrast = 0;
    Fresh([&] { return RequestContrast(0, &contrast); });
    EXPECT_EQ(CheckHexStatus(0), 1);

    EXPECT_EQ(SetHexMode(0), 1);
    EXPECT_EQ(CheckHexStatus(0), 0) << "SetHexMode clears the flag at once";
    ASSERT_TRUE(Quiet());
    EXPECT_TRUE(MeterState().hexReplies);
    // Commands queued ahead of "Hex" (the periodic status request among them) may still
    // have been answered in decimal; once the meter has switched, a new SetHexMode starts
    // a clean watch.
    EXPECT_EQ(SetHexMode(0), 1);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Fresh([&] { return RequestContrast(0, &contrast); }), 1);
    EXPECT_EQ(contrast, MeterState().settings.contrast);
    uint16_t wavelength = 0;
    EXPECT_EQ(Fresh([&] { return GetWaveLength(0, &wavelength); }), 1);
    EXPECT_EQ(wavelength, MeterState().workingWavelength);
    EXPECT_EQ(CheckHexStatus(0), 0) << "hexadecimal replies all carry the marker";

    EXPECT_EQ(SetDecMode(0), 1);
    ASSERT_TRUE(Quiet());
    EXPECT_FALSE(MeterState().hexReplies);
    Fresh([&] { return GetWaveLength(0, &wavelength); });
    EXPECT_EQ(CheckHexStatus(0), 1);
}

}  // namespace
}  // namespace tavrin::integration
