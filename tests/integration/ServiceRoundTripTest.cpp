// Every calibration and service setting written through the C interface lands in the meter,
// and the matching query reads the meter's value back. Values sit at the edges of their
// number forms: two-digit settings above 9 are written as decimal digits and come back as
// hex digits, and only a meter and a library that agree on both turn them round intact.
#include <array>
#include <vector>

#include "SimMeterFixture.h"

namespace tavrin::integration {
namespace {

class ServiceRoundTripTest : public SimMeterFixture {
public:
    // A queued set, carried to the meter and answered.
    static int32_t Settled(int32_t queued)
    {
        Quiet();
        return queued;
    }
};

struct RoundTrip {
    const char* name;
    std::vector<double> values;
    std::function<int32_t(double value)> set;
    // The query's result and the value it hands out; empty for a setting with no query.
    std::function<int32_t(double& value)> get;
    std::function<double(const sim::MeterState&)> held;
};

std::vector<RoundTrip> RoundTrips()
{
    const auto u8 = [](double v) { return static_cast<int32_t>(v); };
    return {
        {"SetWaveLength/GetWaveLength",
         {450, 999, 200},
         [](double v) { return ServiceRoundTripTest::Settled(SetWaveLength(0, int32_t(v))); },
         [](double& v) {
             uint16_t out = 0;
             GetWaveLength(0, &out);  // the reply to the set raised the flag; this asks anew
             const int32_t fresh = Fresh([&] { return GetWaveLength(0, &out); });
             v = out;
             return fresh;
         },
         [](const sim::MeterState& s) { return s.workingWavelength; }},
        {"SetWavelengthCalData/GetWavelengthCalData",
         {1.25, -0.5, 3.0e-7},
         [](double v) { return SetWavelengthCalData(0, 405, float(v)); },
         [](double& v) {
             float out = 0;
             const int32_t r = GetWavelengthCalData(0, 409, &out);
             v = out;
             return r;
         },
         [](const sim::MeterState& s) { return s.wavelengthCal[40]; }},
        {"SetHWGainData/GetHWGainData",
         {2500.0, -0.125},
         [](double v) { return SetHWGainData(0, 3, 7, float(v)); },
         [](double& v) {
             float out = 0;
             const int32_t r = GetHWGainData(0, 3, 7, &out);
             v = out;
             return r;
         },
         [](const sim::MeterState& s) { return s.hardwareGain[3][7]; }},
        {"SetHeadSerialNumber/GetHeadSerialNumber",
         {65535, 0, 1234},
         [](double v) { return SetHeadSerialNumber(0, int32_t(v)); },
         [](double& v) {
             uint16_t out = 1;
             const int32_t r = GetHeadSerialNumber(0, &out);
             v = out;
             return r;
         },
         [](const sim::MeterState& s) { return s.headSerialNumber; }},
        {"SetSerialNumber/RequestSN",
         {9999, 0, 42},
         [](double v) { return SetSerialNumber(0, int32_t(v)); },
         [](double& v) {
             uint16_t out = 1;
             const int32_t r = RequestSN(0, &out);
             v = out;
             return r;
         },
         [](const sim::MeterState& s) { return s.serialNumber; }},
        {"SetGainControlState/GetGainControlState",
         {0, 12, 1},
         [u8](double v) { return SetGainControlState(0, u8(v)); },
         [](double& v) {
             uint8_t out = 255;
             const int32_t r = GetGainControlState(0, &out);
             v = out;
             return r;
         },
         [](const sim::MeterState& s) { return s.settings.gainControlState; }},
        {"SetGainControlLevel/GetGainControlLevel",
         {99, 10, 0},
         [u8](double v) { return SetGainControlLevel(0, u8(v)); },
         [](double& v) {
             uint8_t out = 255;
             const int32_t r = GetGainControlLevel(0, &out);
             v = out;
             return r;
         },
         [](const sim::MeterState& s) { return s.settings.gainControlLevel; }},
        {"SetCalibrationMode/GetCalibrationMode",
         {7, 45, 0},
         [u8](double v) { return SetCalibrationMode(0, u8(v)); },
         [](double& v) {
             uint8_t out = 255;
             const int32_t r = GetCalibrationMode(0, &out);
             v = out;
             return r;
         },
         [](const sim::MeterState& s) { return s.settings.calibrationMode; }},
        {"SetPGA/RequestPGA",
         {3, 15, 1},
         [u8](double v) { return SetPGA(0, u8(v)); },
         [](double& v) {
             uint8_t out = 255;
             const int32_t r = RequestPGA(0, &out);
             v = out;
             return r;
         },
         [](const sim::MeterState& s) { return s.settings.pga; }},
        // The four coefficients have no query: the meter's own value is the read-back.
        {"SetTMOData",
         {1.0, -2.5},
         [](double v) { return SetTMOData(0, float(v)); },
         {},
         [](const sim::MeterState& s) { return s.settings.tempOffset; }},
        {"SetTMSData",
         {0.98, 1.0},
         [](double v) { return SetTMSData(0, float(v)); },
         {},
         [](const sim::MeterState& s) { return s.settings.tempSlope; }},
        {"SetTPOData",
         {-1.5e-3, 0.0},
         [](double v) { return SetTPOData(0, float(v)); },
         {},
         [](const sim::MeterState& s) { return s.settings.powerTempOffset; }},
        {"SetTPSData",
         {2.0e-3, -4.0e-3},
         [](double v) { return SetTPSData(0, float(v)); },
         {},
         [](const sim::MeterState& s) { return s.settings.powerTempSlope; }},
    };
}

TEST_F(ServiceRoundTripTest, EverySettingReachesTheMeterAndReadsBack)
{
    for (const RoundTrip& row : RoundTrips()) {
        for (double value : row.values) {
            SCOPED_TRACE(testing::Message() << row.name << " with " << value);
            // Floats travel as their bit pattern, so what comes back is the float itself.
            const double sent = static_cast<float>(value);
            ASSERT_TRUE(Quiet());
            EXPECT_EQ(row.set(value), 1);
            EXPECT_EQ(row.held(MeterState()), sent);
            if (row.get) {
                double readBack = -1;
                EXPECT_EQ(row.get(readBack), 1);
                EXPECT_EQ(readBack, sent);
            }
        }
    }
}

// The two due dates: written month, day, year and read back in the meter's order.
TEST_F(ServiceRoundTripTest, DueDatesReachTheMeterAndReadBack)
{
    using Date = std::array<uint8_t, 3>;
    struct DueDate {
        const char* name;
        std::function<int32_t(const Date&)> set;
        std::function<int32_t(Date&)> get;
        std::function<sim::MeterDate(const sim::MeterState&)> held;
    };
    const DueDate rows[] = {
        {"SetCalDueDate/RequestCalDueDate",
         [](const Date& d) { return SetCalDueDate(0, d[0], d[1], d[2]); },
         [](Date& d) { return Fresh([&] { return RequestCalDueDate(0, &d[0], &d[1], &d[2]); }); },
         [](const sim::MeterState& s) { return s.calDueDate; }},
        {"SetOPRCalDueDate/RequestOPRCalDueDate",
         [](const Date& d) { return SetOPRCalDueDate(0, d[0], d[1], d[2]); },
         [](Date& d) {
             return Fresh([&] { return RequestOPRCalDueDate(0, &d[0], &d[1], &d[2]); });
         },
         [](const sim::MeterState& s) { return s.oprCalDueDate; }},
    };
    for (const DueDate& row : rows) {
        for (const Date& date : {Date{12, 31, 11}, Date{2, 29, 28}, Date{1, 5, 0}}) {
            SCOPED_TRACE(testing::Message() << row.name << " with " << int(date[0]) << "/"
                                            << int(date[1]) << "/" << int(date[2]));
            ASSERT_TRUE(Quiet());
            EXPECT_EQ(row.set(date), 1);
            const sim::MeterDate held = row.held(MeterState());
            EXPECT_EQ((Date{uint8_t(held.month), uint8_t(held.day), uint8_t(held.year)}), date);
            Date readBack{};
            EXPECT_EQ(row.get(readBack), 1);
            EXPECT_EQ(readBack, date);
        }
    }
    // A date that does not exist is refused and changes nothing.
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(SetCalDueDate(0, 2, 30, 27), 0);
    EXPECT_EQ(MeterState().calDueDate.day, 5);
}

// The password opens the meter's service functions; a wrong one is refused. The defaults
// restore every setting of the meter.
TEST_F(ServiceRoundTripTest, PasswordAndDefaults)
{
    EXPECT_EQ(SendPWD(0, "WRONGPASSWD"), 0);
    EXPECT_FALSE(MeterState().serviceUnlocked);
    EXPECT_EQ(SendPWD(0, MeterState().servicePassword.c_str()), 1);
    EXPECT_TRUE(MeterState().serviceUnlocked);

    EXPECT_EQ(SetGainControlLevel(0, 40), 1);
    EXPECT_EQ(SetPGA(0, 5), 1);
    ASSERT_NE(MeterState().settings.pga, MeterState().defaults.pga);
    EXPECT_EQ(SetDefaults(0), 1);
    const sim::MeterState meter = MeterState();
    EXPECT_EQ(meter.settings.pga, meter.defaults.pga);
    EXPECT_EQ(meter.settings.gainControlLevel, meter.defaults.gainControlLevel);
    uint8_t level = 255;
    EXPECT_EQ(GetGainControlLevel(0, &level), 1);
    EXPECT_EQ(level, meter.defaults.gainControlLevel);
}

}  // namespace
}  // namespace tavrin::integration
