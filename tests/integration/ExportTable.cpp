/*
 * Checks every function the library exports against the state of an emulated meter. ExportRows
 * builds a list of rows, each holding an export's name, a check that calls the export and compares
 * its result with the meter behind the bench, and a single plain call for callers that only want
 * the result. ExportTable owns the ExportRows object together with its rows, because the checks
 * reach back into that object. ExpectEveryExportGivesTheMetersValue runs the checks in list order
 * on one meter, so a row may find settings an earlier one left; each row must also pass alone on a
 * freshly attached meter. The rows take the meter under test to be in slot 0 and slot 1 to be
 * empty.
 */
#include "ExportTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "LibraryCycles.h"
#include "TavrinComm.h"
#include "fakes/ProgramDataBlock.h"

namespace tavrin::integration {

// Reads the list file whose path the build passes in as TAVRIN_EXPORT_LIST_FILE, one name per
// line. The set sorts the names and drops repeats. Lines are not trimmed, so a name must stand
// alone on its line to match a row's name.
std::set<std::string> ExportNames()
{
    // Stays empty when the file cannot be opened; ExpectOneRowPerExport then fails, since the
    // table does have rows.
    std::set<std::string> names;
    std::ifstream list(TAVRIN_EXPORT_LIST_FILE);
    for (std::string line; std::getline(list, line);) {
        if (!line.empty()) {
            names.insert(line);
        }
    }
    return names;
}

namespace {

using testing::ProgramDataBlock;

// Powers and irradiances carry 0.2 % noise per reading; two readings stay within 2 %.
constexpr double kNoise = 0.02;

}  // namespace

// The meter behind the bench's adapter, as the rows look at it, and the rows themselves.
class ExportRows {
public:
    // Keeps a reference to the bench, which must therefore outlive this object and every row made
    // from it; the serial number is moved in and owned here.
    ExportRows(MeterBench& bench, std::string serial) : m_bench(bench), m_serial(std::move(serial))
    {}

    // The rows hold on to this object.
    std::vector<ExportRow> Rows();

private:
    // Returns a copy of the meter's whole state, taken inside WithMeter. The copy does not follow
    // later changes, so a check that expects a change calls this again afterwards. With no meter
    // behind the serial number the test is marked failed, but the caller goes on with a default
    // state.
    sim::MeterState MeterState() const
    {
        sim::MeterState state;
        EXPECT_TRUE(m_bench.WithMeter(m_serial, [&](sim::MeterEmulator& m) { state = m.State(); }))
            << "no meter behind " << m_serial;
        return state;
    }

    // Runs the given function on the emulated meter directly, without going through the library.
    // It serves to prepare a state the export should report and to read values that MeterState
    // does not carry, such as the meter's clock. A missing meter fails the test without stopping
    // the row.
    void ChangeMeter(const std::function<void(sim::MeterEmulator&)>& change)
    {
        EXPECT_TRUE(m_bench.WithMeter(m_serial, change)) << "no meter behind " << m_serial;
    }

    // A reading the meter takes right now, for comparison with one the library handed out.
    double Reading(const std::function<double(sim::MeterCore&)>& read)
    {
        // Keeps the result at 0 when there is no meter to read. Float readings widen to double
        // without loss, so a caller can still compare them as floats.
        double value = 0;
        ChangeMeter([&](sim::MeterEmulator& meter) { value = read(meter.Core()); });
        return value;
    }

    // Fetches a text through any export of the form (slot, buffer, size) and expects it to return
    // 1. That holds for an empty slot too: GetDeviceDescription on slot 1 must return 1 and
    // deliver its "No Device Found!" text.
    std::string Text(int32_t (*get)(uint16_t, char*, uint16_t), uint16_t index)
    {
        char buffer[64] = {};
        EXPECT_EQ(get(index, buffer, sizeof buffer), 1);
        return buffer;
    }

    // Compares in the order month, day, year, the order in which the date exports take and give
    // their values. The year is the short form that fits a byte: 2, 14, 26 is 14 February of year
    // 26.
    static void ExpectDate(const std::array<uint8_t, 3>& got, const sim::MeterDate& held)
    {
        EXPECT_EQ(got[0], held.month);
        EXPECT_EQ(got[1], held.day);
        EXPECT_EQ(got[2], held.year);
    }

    // A meter that answers nothing leaves its awaited command to the reply time-out.
    void ExpectSilentThenBack(const std::function<void()>& bringBack)
    {
        // Shared by the rows that switch the meter off or put it to sleep. It first proves that
        // the meter is silent with a request that must fail, then brings it back, waits, and
        // proves that the link works again with the same request.
        uint16_t serialNumber = 0;
        EXPECT_EQ(RequestSN(0, &serialNumber), 0) << "a silent meter cannot answer";
        bringBack();
        // The wait must come after the failed request and before the next one: the command the
        // silent meter never answered has to be given up before the library can be expected to
        // complete a new exchange.
        OutwaitSilence();
        EXPECT_EQ(RequestSN(0, &serialNumber), 1);
        // Compared with the meter's present state rather than a fixed number, because the
        // SetSerialNumber row changes the number earlier in an ordered run.
        EXPECT_EQ(serialNumber, MeterState().serialNumber);
    }

    // Not owned. The rows use it each time they run, not just while the table is built.
    MeterBench& m_bench;
    // Serial number of the adapter, which is how the bench finds the meter. It is separate from
    // the serial number the meter itself reports through RequestSN.
    std::string m_serial;
};

// Builds the rows in the order in which a whole run executes them. Order matters there: settings
// carry over from row to row, the rows that interrupt the link come late, and CyclePort comes
// last. A new row must leave the meter answering and must not rely on an earlier row, since each
// one can also be run alone.
std::vector<ExportRow> ExportRows::Rows()
{
    using Date = std::array<uint8_t, 3>;

    // Each entry is a name, the full check, the single call and, where it is given, the result
    // expected on failure. The checks capture this object's address through [&], so they are valid
    // only while it lives and stays in place. The single calls capture nothing and write to the
    // MarkedOutputs they are handed, so a caller can see whether an output was touched.
    return {
        // ---- Device table, polling and link ---------------------------------------------
        {"UpdateData", [&] { EXPECT_EQ(UpdateData(), 1); },
         [](MarkedOutputs&) { return UpdateData(); }},
        {"GetNumDevicesConnected",
         [&] { EXPECT_EQ(GetNumDevicesConnected(), int32_t(m_bench.AdapterCount())); },
         [](MarkedOutputs&) { return GetNumDevicesConnected(); }},
        {"DeviceActive",
         [&] {
             // Slot 0 holds the meter. The free slots tried are its neighbour, the two values at
             // the top of the 8-bit range, and 65535, the largest index the parameter can carry,
             // so an index cut to fewer bits would show up as another slot.
             EXPECT_EQ(DeviceActive(0), 1);
             for (uint16_t free : {1, 254, 255, 65535}) {
                 EXPECT_EQ(DeviceActive(free), 0) << "slot " << free;
             }
         },
         [](MarkedOutputs&) { return DeviceActive(0); }},
        {"GetInformation",
         [&] {
             DeviceInformation info{};
             // An ASSERT inside a row returns from that row's lambda only. The function that runs
             // the rows looks for fatal failures itself to decide whether to go on.
             ASSERT_EQ(GetInformation(0, &info), 1);
             const auto eeprom = m_bench.Eeprom(m_serial);
             ASSERT_TRUE(eeprom.has_value());
             EXPECT_EQ(info.SerialNumber, eeprom->serialNumber);
             EXPECT_EQ(info.Description, eeprom->description);
             EXPECT_EQ(info.Manufacturer, eeprom->manufacturer);
             EXPECT_EQ(info.ManufacturerId, eeprom->manufacturerId);
             const TavrinProgramData& n = eeprom->numbers;
             EXPECT_EQ(info.MaxPower, n.MaxPower);
             EXPECT_EQ(info.PnP, n.PnP);
             EXPECT_EQ(info.SelfPowered, n.SelfPowered);
             EXPECT_EQ(info.RemoteWakeup, n.RemoteWakeup);
             EXPECT_EQ(info.Rev4, n.Rev4);
             EXPECT_EQ(info.SerNumEnable, n.SerNumEnable);
             EXPECT_EQ(info.USBVersion, n.USBVersion);
             EXPECT_EQ(info.InvertTXD, n.InvertTXD);
             EXPECT_EQ(info.InvertRI, n.InvertRI);
             EXPECT_EQ(info.ReservedCount, 0u);
             // Slot 1 is empty, so the call must report 0 even though it is handed a valid
             // structure.
             EXPECT_EQ(GetInformation(1, &info), 0);
         },
         [](MarkedOutputs& o) { return GetInformation(0, &o.info); }},
        {"SetProgramMode",
         [&] {
             // The export answers with the mode it was given and not with 1 for success, so 7
             // gives 7 and 0 gives 0. The second call leaves the mode at 0 for the rows that
             // follow.
             EXPECT_EQ(SetProgramMode(7), 7);
             EXPECT_EQ(SetProgramMode(0), 0);
         },
         [](MarkedOutputs&) { return SetProgramMode(0); }},
        {"GetUnitStatus",
         [&] {
             // Turns one status bit on, so that the comparison below cannot pass on an all-zero
             // status.
             ChangeMeter([](sim::MeterEmulator& m) { m.State().batteryLow = true; });
             // With a query every 10th cycle, any 25 cycles in a row contain at least two of them,
             // wherever the count stands at the start. The library has thus asked again after the
             // change above.
             Cycles(25);  // "Sta?" goes out every 10th cycle
             ASSERT_TRUE(Quiet());
             const auto status = static_cast<uint8_t>(
                 Reading([](sim::MeterCore& core) { return core.UnitStatus(); }));
             // The value -1 is neither 0 nor 1, so an output the export leaves unwritten fails the
             // checks below.
             int32_t bits[6] = {-1, -1, -1, -1, -1, -1};
             EXPECT_EQ(GetUnitStatus(0, &bits[0], &bits[1], &bits[2], &bits[3], &bits[4], &bits[5]),
                       1);
             // The first four outputs are bits 0 to 3 of the status. If only the battery bit were
             // set, the status would be 0x02 and the outputs 0, 1, 0, 0.
             for (int bit = 0; bit < 4; ++bit) {
                 EXPECT_EQ(bits[bit], (status >> bit) & 1) << "bit " << bit;
             }
             EXPECT_EQ(bits[1], 1) << "battery low";
             EXPECT_EQ(bits[4], 0);  // the reply carries two hex digits: bits 8 and 9 are 0
             EXPECT_EQ(bits[5], 0);
             // Puts the battery back to normal, because in an ordered run the same meter serves
             // the remaining rows.
             ChangeMeter([](sim::MeterEmulator& m) { m.State().batteryLow = false; });
         },
         [](MarkedOutputs& o) {
             return GetUnitStatus(0, &o.i[0], &o.i[1], &o.i[2], &o.i[3], &o.i[4], &o.i[5]);
         }},
        {"DataReady",
         [&] {
             // Starts with nothing outstanding, since a reply still on its way would make the
             // first DataReady give 1.
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(DataReady(0), 0);
             float power = 0;
             // Only queues the power query; nothing is waiting to be read until the polling cycle
             // below has sent it.
             ASSERT_EQ(GetOutputPower(0, &power), 1);
             UpdateData();  // writes the query; the meter answers at once
             EXPECT_EQ(DataReady(0), 1);
             EXPECT_EQ(DataReady(1), 0);
             // Lets the library take in the reply that DataReady has just reported, so that it is
             // not left over for the next row.
             ASSERT_TRUE(Quiet());
         },
         [](MarkedOutputs&) { return DataReady(0); }},

        // ---- Wavelength options and reply number mode ------------------------------------
        {"GetFiveFreqSetPoints",
         [&] {
             // Passed by address one element at a time and compared as a whole array, so the order
             // of the five options is checked along with their values.
             std::array<uint16_t, 5> o{};
             EXPECT_EQ(
                 Fresh([&] { return GetFiveFreqSetPoints(0, &o[0], &o[1], &o[2], &o[3], &o[4]); }),
                 1);
             EXPECT_EQ(o, MeterState().wavelengthOptions);
         },
         [](MarkedOutputs& o) {
             return GetFiveFreqSetPoints(0, &o.w[0], &o.w[1], &o.w[2], &o.w[3], &o.w[4]);
         }},
        {"SetFiveFreqSetPoints",
         [&] {
             EXPECT_EQ(SetFiveFreqSetPoints(0, 2, 410), 1);
             // The export returns once the command is queued. The meter's state may be read only
             // after the queue has drained; before that it would still show the old option. The
             // other queued setters in this table wait here for the same reason.
             ASSERT_TRUE(Quiet());
             // The option number counts from zero: 2 selects the third of the five.
             EXPECT_EQ(MeterState().wavelengthOptions[2], 410);
         },
         [](MarkedOutputs&) { return SetFiveFreqSetPoints(0, 2, 410); }},
        {"SetDecMode",
         [&] {
             EXPECT_EQ(SetDecMode(0), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_FALSE(MeterState().hexReplies);
         },
         [](MarkedOutputs&) { return SetDecMode(0); }},
        {"CheckHexStatus",
         [&] {
             uint16_t mode = 0;
             // Gets a reply from the meter first, so that the status below rests on one. The
             // returned mode itself is of no interest, and neither is the result of the call.
             Fresh([&] { return RequestMode(0, &mode); });
             // The sense is inverted: the export gives 0 while replies are hexadecimal and 1 while
             // they are decimal.
             EXPECT_EQ(CheckHexStatus(0), MeterState().hexReplies ? 0 : 1);
         },
         [](MarkedOutputs&) { return CheckHexStatus(0); }},
        {"SetHexMode",
         [&] {
             EXPECT_EQ(SetHexMode(0), 1);
             // Checked before the queue drains: the library's own status switches with the call,
             // while the meter follows only once the command has reached it, which the last check
             // looks at.
             EXPECT_EQ(CheckHexStatus(0), 0);
             ASSERT_TRUE(Quiet());
             // The meter stays in hexadecimal mode after this row, and no later row calls
             // SetDecMode. In an ordered run the getters below are therefore exercised in that
             // mode, and alone in the mode the meter has after attaching.
             EXPECT_TRUE(MeterState().hexReplies);
         },
         [](MarkedOutputs&) { return SetHexMode(0); }},

        // ---- Measurements (queued) --------------------------------------------------------
        {"GetOutputPower",
         [&] {
             float power = 0;
             EXPECT_EQ(Fresh([&] { return GetOutputPower(0, &power); }), 1);
             const double held = Reading([](sim::MeterCore& c) { return c.OutputPower(); });
             // The library's reading and this one were taken at different moments and each carries
             // its own noise, so they agree only within a margin. For a held value of 10 the
             // result may lie between 9.8 and 10.2.
             EXPECT_NEAR(power, held, kNoise * held);
             // The margin is relative and shrinks to nothing at zero, so two zero readings would
             // pass the check above. This one demands a real signal.
             EXPECT_GT(power, 0.5f);
         },
         [](MarkedOutputs& o) { return GetOutputPower(0, &o.f[0]); }},
        {"RequestReference",
         [&] {
             ChangeMeter([](sim::MeterEmulator& m) { m.State().settings.reference = 2.5f; });
             float reference = 0;
             EXPECT_EQ(Fresh([&] { return RequestReference(0, &reference); }), 1);
             // Exact equality is intended: 2.5 has an exact binary form and must come through the
             // reply unchanged.
             EXPECT_EQ(reference, MeterState().settings.reference);
         },
         [](MarkedOutputs& o) { return RequestReference(0, &o.f[0]); }},
        {"RequestIrradiance",
         [&] {
             float irradiance = 0;
             EXPECT_EQ(Fresh([&] { return RequestIrradiance(0, &irradiance); }), 1);
             const double held = Reading([](sim::MeterCore& c) { return c.Irradiance(); });
             EXPECT_NEAR(irradiance, held, kNoise * held);
         },
         [](MarkedOutputs& o) { return RequestIrradiance(0, &o.f[0]); }},
        {"RequestCLA",
         [&] {
             // Sets a custom adapter so that the area is not zero, which the last check of this
             // row requires.
             ChangeMeter([](sim::MeterEmulator& m) { m.State().settings.customAdapter = 12; });
             float area = 0;
             EXPECT_EQ(Fresh([&] { return RequestCLA(0, &area); }), 1);
             // Compared as floats. The meter's value passes through Reading as a double and is
             // narrowed again without loss.
             EXPECT_FLOAT_EQ(area,
                             Reading([](sim::MeterCore& c) { return c.CustomAdapterArea(); }));
             EXPECT_GT(area, 0.0f);
         },
         [](MarkedOutputs& o) { return RequestCLA(0, &o.f[0]); }},
        {"RequestLGA",
         [&] {
             float area = 0;
             EXPECT_EQ(Fresh([&] { return RequestLGA(0, &area); }), 1);
             EXPECT_FLOAT_EQ(area, Reading([](sim::MeterCore& c) { return c.ActiveArea(); }));
         },
         [](MarkedOutputs& o) { return RequestLGA(0, &o.f[0]); }},
        {"RequestCLD",
         [&] {
             uint8_t diameter = 0;
             EXPECT_EQ(Fresh([&] { return RequestCLD(0, &diameter); }), 1);
             // Compares with whatever adapter the meter holds: 12 after the RequestCLA row in an
             // ordered run, or the attached meter's own setting when the row runs alone.
             EXPECT_EQ(diameter, MeterState().settings.customAdapter);
         },
         [](MarkedOutputs& o) { return RequestCLD(0, &o.b[0]); }},
        {"RequestLGC",
         [&] {
             ChangeMeter([](sim::MeterEmulator& m) { m.State().settings.customAdapter = 12; });
             char caption[32] = {};
             EXPECT_EQ(Fresh([&] { return RequestLGC(0, caption, sizeof caption); }), 1);
             EXPECT_STREQ(caption, "Custom 12 mm LG");  // the meter's caption for CLD=12
             // Removes the custom adapter again, so that this row's setting does not carry into
             // the rows after it.
             ChangeMeter([](sim::MeterEmulator& m) { m.State().settings.customAdapter = 0; });
         },
         [](MarkedOutputs& o) { return RequestLGC(0, o.text, sizeof o.text); }},
        {"RequestAD",
         [&] {
             int32_t counts = 0;
             EXPECT_EQ(Fresh([&] { return RequestAD(0, &counts); }), 1);
             const double held = Reading([](sim::MeterCore& c) { return c.AdCounts(); });
             EXPECT_NEAR(counts, held, kNoise * held);
         },
         [](MarkedOutputs& o) { return RequestAD(0, &o.i[0]); }},
        {"RequestTemperature",
         [&] {
             float temperature = 0;
             EXPECT_EQ(Fresh([&] { return RequestTemperature(0, &temperature); }), 1);
             // Uses a fixed margin of 0.2 in the reading's own unit instead of the relative
             // kNoise.
             EXPECT_NEAR(temperature, Reading([](sim::MeterCore& c) { return c.Temperature(); }),
                         0.2);
         },
         [](MarkedOutputs& o) { return RequestTemperature(0, &o.f[0]); }},
        {"RequestInputChannel",
         [&] {
             // Two decimal digits behind the marker: 12 tells them from hex digits.
             ChangeMeter([](sim::MeterEmulator& m) { m.State().settings.inputChannel = 12; });
             // Taken as hexadecimal, the digits 12 would come out as 18 and fail the check. A
             // channel below 10 reads the same in both notations and would prove nothing.
             uint8_t channel = 0;
             EXPECT_EQ(Fresh([&] { return RequestInputChannel(0, &channel); }), 1);
             EXPECT_EQ(channel, 12);
         },
         [](MarkedOutputs& o) { return RequestInputChannel(0, &o.b[0]); }},
        {"RequestContrast",
         [&] {
             uint8_t contrast = 0;
             EXPECT_EQ(Fresh([&] { return RequestContrast(0, &contrast); }), 1);
             EXPECT_EQ(contrast, MeterState().settings.contrast);
             // Called directly and not through Fresh, because the point is the repeated call: with
             // no new reply it must give 0. The value fetched before must still be in the variable
             // afterwards, as the next check shows.
             EXPECT_EQ(RequestContrast(0, &contrast), 0) << "no reply since the last call";
             EXPECT_EQ(contrast, MeterState().settings.contrast);
         },
         [](MarkedOutputs& o) { return RequestContrast(0, &o.b[0]); }},
        {"RequestSetPoint",
         [&] {
             ChangeMeter(
                 [](sim::MeterEmulator& m) { m.State().settings.irradianceSetPoint = 0.75f; });
             float setPoint = 0;
             EXPECT_EQ(Fresh([&] { return RequestSetPoint(0, &setPoint); }), 1);
             EXPECT_EQ(setPoint, 0.75f);
         },
         [](MarkedOutputs& o) { return RequestSetPoint(0, &o.f[0]); }},

        // ---- Synchronous getters and the data log -----------------------------------------
        {"RequestPGA",
         [&] {
             // The exports of this group carry out the whole exchange before they return, so their
             // rows need neither Fresh before the comparison nor Quiet after the call.
             uint8_t pga = 0;
             EXPECT_EQ(RequestPGA(0, &pga), 1);
             EXPECT_EQ(pga, MeterState().settings.pga);
         },
         [](MarkedOutputs& o) { return RequestPGA(0, &o.b[0]); }},
        {"RequestNumStoredReadings",
         [&] {
             uint16_t count = 0;
             EXPECT_EQ(RequestNumStoredReadings(0, &count), 1);
             EXPECT_EQ(count, MeterState().dataLog.size());
         },
         [](MarkedOutputs& o) { return RequestNumStoredReadings(0, &o.w[0]); }},
        {"RequestStoredReading",
         [&] {
             uint16_t number = 0, wavelength = 0, date = 0;
             float power = 0, irradiance = 0;
             uint8_t channel = 0;
             EXPECT_EQ(RequestStoredReading(0, &number, &wavelength, &power, &irradiance, &channel,
                                            &date),
                       1);
             // One copy of the state is kept for the whole comparison, so the cursor and the log
             // belong together. It must also be a named variable: the reference taken from it
             // below would dangle if it pointed into a temporary.
             const sim::MeterState m = MeterState();
             // The expected entry is the one under the meter's cursor and not the first one,
             // because RequestNextStoredReading moves the cursor. The at() call throws if the
             // cursor lies outside the log instead of reading past its end.
             const sim::StoredReading& held = m.dataLog.at(m.logCursor);
             EXPECT_EQ(number, held.number);
             EXPECT_EQ(wavelength, held.wavelength);
             EXPECT_EQ(power, held.power);
             EXPECT_EQ(irradiance, held.irradiance);
             EXPECT_EQ(channel, held.channel);
             EXPECT_EQ(date, held.packedDate);
         },
         [](MarkedOutputs& o) {
             return RequestStoredReading(0, &o.w[0], &o.w[1], &o.f[0], &o.f[1], &o.b[0], &o.w[2]);
         }},
        {"RequestReadingNumber",
         [&] {
             uint16_t number = 0;
             EXPECT_EQ(RequestReadingNumber(0, &number), 1);
             const sim::MeterState m = MeterState();
             EXPECT_EQ(number, m.dataLog.at(m.logCursor).number);
         },
         [](MarkedOutputs& o) { return RequestReadingNumber(0, &o.w[0]); }},
        {"RequestNextStoredReading",
         [&] {
             // The cursor is remembered first, since the check is on its movement by one and not
             // on a fixed position. The log needs at least one more entry after the cursor, or
             // at() below throws.
             const std::size_t cursor = MeterState().logCursor;
             EXPECT_EQ(RequestNextStoredReading(0), 1);
             EXPECT_EQ(MeterState().logCursor, cursor + 1);
             uint16_t number = 0;
             // Asks through the library as well, to show that the next request really delivers the
             // entry the cursor moved to.
             EXPECT_EQ(RequestReadingNumber(0, &number), 1);
             EXPECT_EQ(number, MeterState().dataLog.at(cursor + 1).number);
         },
         [](MarkedOutputs&) { return RequestNextStoredReading(0); }},
        {"RequestSN",
         [&] {
             uint16_t serialNumber = 0;
             EXPECT_EQ(RequestSN(0, &serialNumber), 1);
             EXPECT_EQ(serialNumber, MeterState().serialNumber);
         },
         [](MarkedOutputs& o) { return RequestSN(0, &o.w[0]); }},

        // ---- Meter queries (queued) -------------------------------------------------------
        {"RequestCalDueDate",
         [&] {
             Date d{};
             EXPECT_EQ(Fresh([&] { return RequestCalDueDate(0, &d[0], &d[1], &d[2]); }), 1);
             ExpectDate(d, MeterState().calDueDate);
         },
         [](MarkedOutputs& o) { return RequestCalDueDate(0, &o.b[0], &o.b[1], &o.b[2]); }},
        {"SetRTD",
         [&] {
             EXPECT_EQ(SetRTD(0, 2, 14, 26), 1);
             ASSERT_TRUE(Quiet());
             // Reads the date from the meter's running clock, because it is not part of the copied
             // state. The lambda is called on the spot just to make the result const.
             const sim::MeterDate today = [&] {
                 sim::MeterDate date;
                 ChangeMeter([&](sim::MeterEmulator& m) { date = m.Core().Today(); });
                 return date;
             }();
             ExpectDate({2, 14, 26}, today);
         },
         [](MarkedOutputs&) { return SetRTD(0, 2, 14, 26); }},
        {"RequestTimeDate",
         [&] {
             Date d{};
             EXPECT_EQ(Fresh([&] { return RequestTimeDate(0, &d[0], &d[1], &d[2]); }), 1);
             ChangeMeter([&](sim::MeterEmulator& m) { ExpectDate(d, m.Core().Today()); });
         },
         [](MarkedOutputs& o) { return RequestTimeDate(0, &o.b[0], &o.b[1], &o.b[2]); }},
        {"SetRTC",
         [&] {
             EXPECT_EQ(SetRTC(0, 9, 5, 0), 1);
             ASSERT_TRUE(Quiet());
             sim::TimeOfDay now;
             ChangeMeter([&](sim::MeterEmulator& m) { now = m.Core().Now(); });
             EXPECT_EQ(now.hours, 9);
             EXPECT_EQ(now.minutes, 5);
             // The clock keeps running between the set and this reading, so up to two seconds past
             // 9:05:00 are accepted.
             EXPECT_LE(now.seconds, 2);
         },
         [](MarkedOutputs&) { return SetRTC(0, 9, 5, 0); }},
        {"RequestRTC",
         [&] {
             // The three-byte Date array is reused here for hours, minutes and seconds.
             Date t{};
             EXPECT_EQ(Fresh([&] { return RequestRTC(0, &t[0], &t[1], &t[2]); }), 1);
             sim::TimeOfDay now;
             ChangeMeter([&](sim::MeterEmulator& m) { now = m.Core().Now(); });
             // Both times become seconds of the day, so that a carry into the next minute does not
             // disturb the comparison: 9:05:00 is 9 * 3600 + 5 * 60 = 32700, and 9:04:59 is 32699,
             // one less.
             const int got = t[0] * 3600 + t[1] * 60 + t[2];
             const int held = now.hours * 3600 + now.minutes * 60 + now.seconds;
             EXPECT_LE(held - got, 2) << "the meter's clock runs on";
             // The meter's clock is read after the library's reply, so it may be ahead of that
             // reply but never behind it.
             EXPECT_GE(held - got, 0);
         },
         [](MarkedOutputs& o) { return RequestRTC(0, &o.b[0], &o.b[1], &o.b[2]); }},
        {"SetMode",
         [&] {
             // 300 does not fit into a byte; cut to 8 bits it would arrive as 44, so the check
             // also covers the full width of the value.
             EXPECT_EQ(SetMode(0, 300), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().settings.mode, 300);
         },
         [](MarkedOutputs&) { return SetMode(0, 300); }},
        {"RequestMode",
         [&] {
             uint16_t mode = 0;
             EXPECT_EQ(Fresh([&] { return RequestMode(0, &mode); }), 1);
             EXPECT_EQ(mode, MeterState().settings.mode);
         },
         [](MarkedOutputs& o) { return RequestMode(0, &o.w[0]); }},
        {"RequestIdentity",
         [&] {
             // Room for 20 characters and the terminator. The size is passed along, so the export
             // knows the limit.
             char identity[21] = {};
             EXPECT_EQ(Fresh([&] { return RequestIdentity(0, identity, sizeof identity); }), 1);
             EXPECT_EQ(identity, MeterState().identity);
         },
         [](MarkedOutputs& o) { return RequestIdentity(0, o.text, sizeof o.text); }},
        {"RequestKeysPressed",
         [&] {
             ChangeMeter([](sim::MeterEmulator& m) { m.State().keysPressed = 0x1A; });
             uint8_t keys = 0;
             EXPECT_EQ(Fresh([&] { return RequestKeysPressed(0, &keys); }), 1);
             EXPECT_EQ(keys, 0x1A);
         },
         [](MarkedOutputs& o) { return RequestKeysPressed(0, &o.b[0]); }},
        {"Read1WireBus",
         [&] {
             std::array<uint8_t, 4> rom{};
             EXPECT_EQ(Fresh([&] { return Read1WireBus(0, &rom[0], &rom[1], &rom[2], &rom[3]); }),
                       1);
             EXPECT_EQ(rom, MeterState().headRom);
         },
         [](MarkedOutputs& o) { return Read1WireBus(0, &o.b[0], &o.b[1], &o.b[2], &o.b[3]); }},

        // ---- Meter settings and actions (queued) ------------------------------------------
        {"SetCurrentInputChannel",
         [&] {
             uint8_t channel = 11;
             EXPECT_EQ(SetCurrentInputChannel(0, &channel), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().settings.inputChannel, 11);
             // The parameter works both ways: the call reads the channel to set and writes back
             // the one the meter last reported. The first call may therefore have replaced the 11,
             // for instance with the 12 left by the RequestInputChannel row, and it has to be put
             // in again.
             channel = 11;
             EXPECT_EQ(SetCurrentInputChannel(0, &channel), 1);
             EXPECT_EQ(channel, 11) << "the channel the meter reported to the previous one";
             ASSERT_TRUE(Quiet());
         },
         [](MarkedOutputs& o) { return SetCurrentInputChannel(0, &o.b[0]); }},
        {"SetCurrentIrrSetPoint",
         [&] {
             // Handed over by address although the row only sets a value; 0.5 is exact in binary,
             // so the meter must hold precisely that.
             float setPoint = 0.5f;
             EXPECT_EQ(SetCurrentIrrSetPoint(0, &setPoint), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().settings.irradianceSetPoint, 0.5f);
         },
         [](MarkedOutputs& o) { return SetCurrentIrrSetPoint(0, &o.f[0]); }},
        {"SetCurrentRefSetPoint",
         [&] {
             float reference = 1.5f;
             EXPECT_EQ(SetCurrentRefSetPoint(0, &reference), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().settings.reference, 1.5f);
         },
         [](MarkedOutputs& o) { return SetCurrentRefSetPoint(0, &o.f[0]); }},
        {"Save",
         [&] {
             // Counted as a difference, because the meter may have saved before this row ran.
             const unsigned saves = MeterState().saveCount;
             EXPECT_EQ(Save(0), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().saveCount, saves + 1);
         },
         [](MarkedOutputs&) { return Save(0); }},
        {"AddCurrentReadingToDataLog",
         [&] {
             const std::size_t before = MeterState().dataLog.size();
             EXPECT_EQ(AddCurrentReadingToDataLog(0), 1);
             ASSERT_TRUE(Quiet());
             const sim::MeterState m = MeterState();
             // Must come before back(), which is undefined on an empty log; the size check ends
             // the row if the entry was not added.
             ASSERT_EQ(m.dataLog.size(), before + 1);
             EXPECT_EQ(m.dataLog.back().wavelength, m.workingWavelength);
         },
         [](MarkedOutputs&) { return AddCurrentReadingToDataLog(0); }},
        {"SetLCDContrast",
         [&] {
             EXPECT_EQ(SetLCDContrast(0, 40), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().settings.contrast, 40);
         },
         [](MarkedOutputs&) { return SetLCDContrast(0, 40); }},
        {"SetCustomLGAdapter",
         [&] {
             EXPECT_EQ(SetCustomLGAdapter(0, 25), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().settings.customAdapter, 25);
         },
         [](MarkedOutputs&) { return SetCustomLGAdapter(0, 25); }},
        {"PerformCalibrationCmd",
         [&] {
             const unsigned runs = MeterState().calibrationCount;
             EXPECT_EQ(PerformCalibrationCmd(0), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().calibrationCount, runs + 1);
         },
         [](MarkedOutputs&) { return PerformCalibrationCmd(0); }},

        // ---- Working wavelength and calibration tables ------------------------------------
        {"SetWaveLength",
         [&] {
             EXPECT_EQ(SetWaveLength(0, 450), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().workingWavelength, 450);
         },
         [](MarkedOutputs&) { return SetWaveLength(0, 450); }},
        {"GetWaveLength",
         [&] {
             // Sets the wavelength first so that a reply is there to be reported. The getter is
             // then called directly, without Fresh, to show that the reply to a set counts as new
             // for it.
             ASSERT_EQ(SetWaveLength(0, 450), 1);
             ASSERT_TRUE(Quiet());
             uint16_t wavelength = 0;
             EXPECT_EQ(GetWaveLength(0, &wavelength), 1) << "the set's reply is news";
             EXPECT_EQ(wavelength, MeterState().workingWavelength);
             // Clears whatever is still outstanding after the getter, so that the next row's
             // exchange starts on an idle link.
             ASSERT_TRUE(Quiet());
         },
         [](MarkedOutputs& o) { return GetWaveLength(0, &o.w[0]); }},
        {"SetWavelengthCalData",
         [&] {
             EXPECT_EQ(SetWavelengthCalData(0, 450, 1.1f), 1);
             // The meter keeps one factor per 10 steps of wavelength, so 450 belongs to entry 45.
             // The state is read without waiting, since the export has finished its exchange when
             // it returns.
             EXPECT_EQ(MeterState().wavelengthCal[45], 1.1f);
         },
         [](MarkedOutputs&) { return SetWavelengthCalData(0, 450, 1.1f); }},
        {"GetWavelengthCalData",
         [&] {
             float factor = 0;
             // 459 is chosen on purpose: divided by 10 without the remainder it gives 45, the same
             // entry as 450. Rounding to the nearest ten would pick entry 46.
             EXPECT_EQ(GetWavelengthCalData(0, 459, &factor), 1);
             EXPECT_EQ(factor, MeterState().wavelengthCal[45]);
         },
         [](MarkedOutputs& o) { return GetWavelengthCalData(0, 450, &o.f[0]); }},
        {"SetHWGainData",
         [&] {
             EXPECT_EQ(SetHWGainData(0, 2, 4, 150.0f), 1);
             EXPECT_EQ(MeterState().hardwareGain[2][4], 150.0f);
         },
         [](MarkedOutputs&) { return SetHWGainData(0, 2, 4, 150.0f); }},
        {"GetHWGainData",
         [&] {
             float gain = 0;
             // Reads the neighbour of the entry that the SetHWGainData row writes, so the expected
             // gain is one the meter held by itself, and a mixed-up second index would show.
             EXPECT_EQ(GetHWGainData(0, 2, 5, &gain), 1);
             EXPECT_EQ(gain, MeterState().hardwareGain[2][5]);
         },
         [](MarkedOutputs& o) { return GetHWGainData(0, 2, 4, &o.f[0]); }},

        // ---- Service identity and due dates -----------------------------------------------
        {"SetHeadSerialNumber",
         [&] {
             EXPECT_EQ(SetHeadSerialNumber(0, 2002), 1);
             EXPECT_EQ(MeterState().headSerialNumber, 2002);
         },
         [](MarkedOutputs&) { return SetHeadSerialNumber(0, 2002); }},
        {"GetHeadSerialNumber",
         [&] {
             uint16_t serialNumber = 0;
             EXPECT_EQ(GetHeadSerialNumber(0, &serialNumber), 1);
             EXPECT_EQ(serialNumber, MeterState().headSerialNumber);
         },
         [](MarkedOutputs& o) { return GetHeadSerialNumber(0, &o.w[0]); }},
        {"SetSerialNumber",
         [&] {
             EXPECT_EQ(SetSerialNumber(0, 4321), 1);
             // Changes the number the meter reports, while the bench goes on finding the meter by
             // its adapter's serial number.
             EXPECT_EQ(MeterState().serialNumber, 4321);
         },
         [](MarkedOutputs&) { return SetSerialNumber(0, 4321); }},
        {"SetCalDueDate",
         [&] {
             EXPECT_EQ(SetCalDueDate(0, 7, 1, 29), 1);
             ExpectDate({7, 1, 29}, MeterState().calDueDate);
         },
         [](MarkedOutputs&) { return SetCalDueDate(0, 7, 1, 29); }},
        {"SetOPRCalDueDate",
         [&] {
             EXPECT_EQ(SetOPRCalDueDate(0, 1, 31, 29), 1);
             // Day 31 cannot be a month, so a swap of the first two values could not go unnoticed.
             ExpectDate({1, 31, 29}, MeterState().oprCalDueDate);
         },
         [](MarkedOutputs&) { return SetOPRCalDueDate(0, 1, 31, 29); }},
        {"RequestOPRCalDueDate",
         [&] {
             Date d{};
             EXPECT_EQ(Fresh([&] { return RequestOPRCalDueDate(0, &d[0], &d[1], &d[2]); }), 1);
             ExpectDate(d, MeterState().oprCalDueDate);
         },
         [](MarkedOutputs& o) { return RequestOPRCalDueDate(0, &o.b[0], &o.b[1], &o.b[2]); }},

        // ---- Gain, calibration mode, coefficients and defaults ----------------------------
        {"SetGainControlState",
         [&] {
             EXPECT_EQ(SetGainControlState(0, 0), 1);
             EXPECT_EQ(MeterState().settings.gainControlState, 0);
         },
         [](MarkedOutputs&) { return SetGainControlState(0, 0); }},
        {"GetGainControlState",
         [&] {
             // Starts at 9 so that an untouched output is not mistaken for the state 0 that the
             // SetGainControlState row leaves behind.
             uint8_t state = 9;
             EXPECT_EQ(GetGainControlState(0, &state), 1);
             EXPECT_EQ(state, MeterState().settings.gainControlState);
         },
         [](MarkedOutputs& o) { return GetGainControlState(0, &o.b[0]); }},
        {"SetGainControlLevel",
         [&] {
             EXPECT_EQ(SetGainControlLevel(0, 16), 1);
             EXPECT_EQ(MeterState().settings.gainControlLevel, 16);
         },
         [](MarkedOutputs&) { return SetGainControlLevel(0, 16); }},
        {"GetGainControlLevel",
         [&] {
             uint8_t level = 0;
             EXPECT_EQ(GetGainControlLevel(0, &level), 1);
             EXPECT_EQ(level, MeterState().settings.gainControlLevel);
         },
         [](MarkedOutputs& o) { return GetGainControlLevel(0, &o.b[0]); }},
        {"SetCalibrationMode",
         [&] {
             EXPECT_EQ(SetCalibrationMode(0, 21), 1);
             EXPECT_EQ(MeterState().settings.calibrationMode, 21);
         },
         [](MarkedOutputs&) { return SetCalibrationMode(0, 21); }},
        {"GetCalibrationMode",
         [&] {
             uint8_t mode = 0;
             EXPECT_EQ(GetCalibrationMode(0, &mode), 1);
             EXPECT_EQ(mode, MeterState().settings.calibrationMode);
         },
         [](MarkedOutputs& o) { return GetCalibrationMode(0, &o.b[0]); }},
        {"SetPGA",
         [&] {
             EXPECT_EQ(SetPGA(0, 14), 1);
             EXPECT_EQ(MeterState().settings.pga, 14);
         },
         [](MarkedOutputs&) { return SetPGA(0, 14); }},
        {"GetOffsetSlope",
         [&] {
             ChangeMeter([](sim::MeterEmulator& m) {
                 m.State().settings.offset = 0.25f;
                 m.State().settings.slope = 1.5f;
             });
             // All four start at 9, a value no check accepts. For the last two this shows that the
             // export writes zeros itself and does not merely leave them alone.
             float offset = 9, slope = 9, third = 9, fourth = 9;
             EXPECT_EQ(GetOffsetSlope(0, &offset, &slope, &third, &fourth), 1);
             EXPECT_EQ(offset, 0.25f);
             EXPECT_EQ(slope, 1.5f);
             EXPECT_EQ(third, 0.0f);  // no reply fills the last two
             EXPECT_EQ(fourth, 0.0f);
         },
         [](MarkedOutputs& o) { return GetOffsetSlope(0, &o.f[0], &o.f[1], &o.f[2], &o.f[3]); }},
        {"GetCurrentOffsetSlope", [&] { EXPECT_EQ(GetCurrentOffsetSlope(), 0); },
         [](MarkedOutputs&) { return GetCurrentOffsetSlope(); }},
        {"SetTMOData",
         [&] {
             EXPECT_EQ(SetTMOData(0, 0.5f), 1);
             EXPECT_EQ(MeterState().settings.tempOffset, 0.5f);
         },
         [](MarkedOutputs&) { return SetTMOData(0, 0.5f); }},
        {"SetTMSData",
         [&] {
             EXPECT_EQ(SetTMSData(0, 1.02f), 1);
             EXPECT_EQ(MeterState().settings.tempSlope, 1.02f);
         },
         [](MarkedOutputs&) { return SetTMSData(0, 1.02f); }},
        {"SetTPOData",
         [&] {
             // A small negative value checks that both the sign and the digits after the decimal
             // point survive the command text.
             EXPECT_EQ(SetTPOData(0, -0.001f), 1);
             EXPECT_EQ(MeterState().settings.powerTempOffset, -0.001f);
         },
         [](MarkedOutputs&) { return SetTPOData(0, -0.001f); }},
        {"SetTPSData",
         [&] {
             EXPECT_EQ(SetTPSData(0, 0.003f), 1);
             EXPECT_EQ(MeterState().settings.powerTempSlope, 0.003f);
         },
         [](MarkedOutputs&) { return SetTPSData(0, 0.003f); }},
        {"SetDefaults",
         [&] {
             // Moves three settings away from their defaults, so that restoring them is visible.
             // Adding 1 yields a different value even at 255, where the cast wraps to 0.
             ChangeMeter([](sim::MeterEmulator& m) {
                 sim::MeterState& state = m.State();
                 state.settings.contrast = static_cast<uint8_t>(state.defaults.contrast + 1);
                 state.settings.pga = static_cast<uint8_t>(state.defaults.pga + 1);
                 state.settings.customAdapter =
                     static_cast<uint8_t>(state.defaults.customAdapter + 1);
             });
             // Guards the premise of the row: if the settings already equalled the defaults, the
             // checks after SetDefaults would pass without it doing anything.
             ASSERT_NE(MeterState().settings.contrast, MeterState().defaults.contrast);
             EXPECT_EQ(SetDefaults(0), 1);
             const sim::MeterState m = MeterState();
             EXPECT_EQ(m.settings.contrast, m.defaults.contrast);
             EXPECT_EQ(m.settings.pga, m.defaults.pga);
             EXPECT_EQ(m.settings.customAdapter, m.defaults.customAdapter);
             // Not moved away above. In an ordered run it still holds the 1.02 of the SetTMSData
             // row, which makes the restoring visible here too.
             EXPECT_EQ(m.settings.tempSlope, m.defaults.tempSlope);
         },
         [](MarkedOutputs&) { return SetDefaults(0); }},

        // ---- Service access and software version ------------------------------------------
        {"SendPWD",
         [&] {
             // The password comes from the meter's own state. The temporary copy lives until the
             // call has returned, so the pointer stays valid for as long as the export is running.
             EXPECT_EQ(SendPWD(0, MeterState().servicePassword.c_str()), 1);
             EXPECT_TRUE(MeterState().serviceUnlocked);
         },
         [](MarkedOutputs&) { return SendPWD(0, "NORVANE7300"); }},
        {"GetSoftwareVersion",
         [&] {
             int32_t version = 0;
             EXPECT_EQ(Fresh([&] { return GetSoftwareVersion(0, &version); }), 1);
             // The version is the major number times 100 plus the two digits behind the point: 1 *
             // 100 + 25 = 125. The check below confirms that the identity really carries that
             // version, so the fixed number cannot drift from the emulated meter unnoticed.
             EXPECT_EQ(version, 125);  // "v1.25" in the meter's identity
             ASSERT_NE(MeterState().identity.find("v1.25"), std::string::npos);
         },
         [](MarkedOutputs& o) { return GetSoftwareVersion(0, &o.i[0]); }},

        // ---- Names and the adapter's EEPROM -----------------------------------------------
        {"GetDeviceDescription",
         [&] {
             EXPECT_EQ(Text(GetDeviceDescription, 0), m_bench.Eeprom(m_serial)->description);
             EXPECT_EQ(Text(GetDeviceDescription, 1), "No Device Found!");
         },
         [](MarkedOutputs& o) { return GetDeviceDescription(0, o.text, sizeof o.text); }},
        {"SetDeviceName",
         [&] {
             // An empty name of length 0 removes the name, and the getter then falls back to the
             // adapter's serial number.
             EXPECT_EQ(SetDeviceName(0, "", 0), 1);
             EXPECT_EQ(Text(GetDeviceName, 0), m_serial) << "a meter with no name";
             // The length counts the characters without the terminator: 5 + 1 + 5 = 11. In an
             // ordered run the next row expects to find this name.
             EXPECT_EQ(SetDeviceName(0, "Table meter", 11), 1);
         },
         [](MarkedOutputs&) { return SetDeviceName(0, "Table meter", 11); }},
        {"GetDeviceName",
         [&] {
             // Sets no name itself: in an ordered run it reads the one from the row above, and run
             // alone it needs a meter that was attached with that name.
             EXPECT_EQ(Text(GetDeviceName, 0), "Table meter");
             DeviceInformation info{};
             ASSERT_EQ(GetInformation(0, &info), 1);
             EXPECT_STREQ(info.DeviceName, "Table meter");
         },
         [](MarkedOutputs& o) { return GetDeviceName(0, o.text, sizeof o.text); }},
        {"ReadEEProm",
         [&] {
             // The export receives only block.data, yet the texts are checked in the block's own
             // members, so the block must stay alive as long as its data is in use.
             ProgramDataBlock block;
             ASSERT_EQ(ReadEEProm(0, &block.data), 1);
             const auto eeprom = m_bench.Eeprom(m_serial);
             EXPECT_EQ(block.data.VendorId, eeprom->numbers.VendorId);
             EXPECT_EQ(block.data.ProductId, eeprom->numbers.ProductId);
             EXPECT_EQ(block.data.MaxPower, eeprom->numbers.MaxPower);
             EXPECT_EQ(block.manufacturer, eeprom->manufacturer);
             EXPECT_EQ(block.manufacturerId, eeprom->manufacturerId);
             EXPECT_EQ(block.description, eeprom->description);
             EXPECT_EQ(block.serialNumber, eeprom->serialNumber);
         },
         [](MarkedOutputs& o) { return ReadEEProm(0, &o.program); }},
        {"UpdateEEProm",
         [&] {
             ProgramDataBlock block;
             // The block is read first and written back as a whole, so that everything not changed
             // here, such as the serial number checked below, keeps its value.
             ASSERT_EQ(ReadEEProm(0, &block.data), 1);
             std::strcpy(block.description, "LED Photavo Radiometer B");
             block.data.MaxPower = 100;
             EXPECT_EQ(UpdateEEProm(0, &block.data), 1);
             const auto eeprom = m_bench.Eeprom(m_serial);
             EXPECT_EQ(eeprom->description, "LED Photavo Radiometer B");
             EXPECT_EQ(eeprom->numbers.MaxPower, 100);
             EXPECT_EQ(eeprom->serialNumber, m_serial);

             // Reads into a second, new block; the first still holds the edited texts and would
             // match even if nothing had been stored.
             ProgramDataBlock readBack;
             ASSERT_EQ(ReadEEProm(0, &readBack.data), 1);
             EXPECT_STREQ(readBack.description, "LED Photavo Radiometer B");
             // The library's view changes only when the adapter is opened anew (CyclePort).
             EXPECT_EQ(Text(GetDeviceDescription, 0), "LED Photavo Radiometer");
         },
         [](MarkedOutputs& o) { return UpdateEEProm(0, &o.program); }},

        // ---- Power: off, asleep, awake -----------------------------------------------------
        {"TurnRadiometerOff",
         [&] {
             EXPECT_EQ(TurnRadiometerOff(0), 1);
             // The command is only queued by the call, so the meter is still on until the queue
             // has drained.
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().power, sim::PowerState::Off);
             ExpectSilentThenBack(
                 [&] { ChangeMeter([](sim::MeterEmulator& m) { m.PowerKey(); }); });
         },
         [](MarkedOutputs&) { return TurnRadiometerOff(0); }},
        {"PutRadiometerToSleep",
         [&] {
             EXPECT_EQ(PutRadiometerToSleep(0), 1);
             ASSERT_TRUE(Quiet());
             EXPECT_EQ(MeterState().power, sim::PowerState::Asleep);
             ExpectSilentThenBack([&] {
                 // Waking gives 0 as its expected result, unlike the 1 of the other commands, so
                 // the check on the power state below is what shows that the meter woke up.
                 EXPECT_EQ(WakeRadiometer(0), 0);
                 EXPECT_EQ(MeterState().power, sim::PowerState::On);
             });
         },
         [](MarkedOutputs&) { return PutRadiometerToSleep(0); }},
        {"WakeRadiometer",
         [&] {
             // Puts the meter to sleep directly and not by command, so the row tests the waking
             // alone and needs no time-out for an unanswered request.
             ChangeMeter([](sim::MeterEmulator& m) { m.State().power = sim::PowerState::Asleep; });
             const unsigned breaks = m_bench.BreaksSent();
             EXPECT_EQ(WakeRadiometer(0), 0);
             // Waking works through a break on the serial line: exactly one more must have been
             // sent, and the line must be released again afterwards, or it could carry no data.
             EXPECT_EQ(m_bench.BreaksSent(), breaks + 1);
             EXPECT_EQ(MeterState().power, sim::PowerState::On);
             EXPECT_FALSE(m_bench.Line(m_serial)->breakOn);
             // After the whole session on this record: every line the meter sent answered a
             // command that was waiting for it.
             DeviceInformation info{};
             ASSERT_EQ(GetInformation(0, &info), 1);
             EXPECT_EQ(info.UnexpectedReplyCount, 0u);
         },
         [](MarkedOutputs&) { return WakeRadiometer(0); }},

        // ---- Last: the port cycle re-enumerates the adapter --------------------------------
        {"CyclePort",
         [&] {
             // The identity that UpdateEEProm programs, shown once the adapter is opened anew.
             ProgramDataBlock block;
             // Repeats the programming of the UpdateEEProm row, so that this row also works alone
             // on an adapter that still has its old description.
             ASSERT_EQ(ReadEEProm(0, &block.data), 1);
             std::strcpy(block.description, "LED Photavo Radiometer B");
             block.data.MaxPower = 100;
             ASSERT_EQ(UpdateEEProm(0, &block.data), 1);
             // The result is a driver status here, with 0 for success. This is why the entry names
             // its own failure value at its end.
             EXPECT_EQ(CyclePort(0), 0);
             // The disappearance has to be seen before the return is awaited. Otherwise the second
             // wait could end at once on the old connection, and the checks below would read the
             // old identity. The second wait is an ASSERT because those checks need the meter.
             EXPECT_TRUE(PollUntil([] { return DeviceActive(0) == 0; }, 5));
             ASSERT_TRUE(PollUntil([] { return DeviceActive(0) == 1; }, 5));
             // Opened anew, the adapter shows the identity that UpdateEEProm programmed.
             EXPECT_EQ(Text(GetDeviceDescription, 0), "LED Photavo Radiometer B");
             DeviceInformation info{};
             ASSERT_EQ(GetInformation(0, &info), 1);
             EXPECT_EQ(info.MaxPower, 100);
         },
         [](MarkedOutputs&) { return CyclePort(0); }, static_cast<int32_t>(FT_OTHER_ERROR)},
    };
}

// The rows are made from the ExportRows object and point back to it, so m_meter must be
// initialised before m_rows. That order is set by the declarations in the class, not by this list.
// Keeping the object on the heap gives it a fixed address for the rows to hold.
ExportTable::ExportTable(MeterBench& bench, std::string serial)
    : m_meter(std::make_unique<ExportRows>(bench, std::move(serial))), m_rows(m_meter->Rows())
{}

// Defined here, where ExportRows is a complete type; a unique_ptr to it cannot be destroyed where
// the class is only declared.
ExportTable::~ExportTable() = default;

// Compares the table with the export list in both directions: an export without a row, a row for a
// name not in the list, and a name with two rows all fail. The failures are not fatal, so the
// caller goes on to run the rows.
void ExpectOneRowPerExport(const std::vector<ExportRow>& rows)
{
    std::set<std::string> covered;
    for (const ExportRow& row : rows) {
        // The insert reports false when the name is already there. The set comparison below could
        // not notice this, since a set holds each name once.
        EXPECT_TRUE(covered.insert(row.name).second) << "two rows for " << row.name;
    }
    EXPECT_EQ(covered, ExportNames());
}

// Runs the whole table in order on one meter. The caller must have it attached in slot 0 already.
void ExpectEveryExportGivesTheMetersValue(MeterBench& bench, const std::string& serial)
{
    const ExportTable table(bench, serial);
    ExpectOneRowPerExport(table.Rows());
    for (const ExportRow& row : table.Rows()) {
        SCOPED_TRACE(row.name);
        // Commands and replies left over from the previous row would blur what this one checks, so
        // the link must be idle before each row. If it does not settle, the whole run ends here.
        ASSERT_TRUE(Quiet()) << "the meter did not fall quiet before " << row.name;
        row.exercise();
        // An ASSERT that fails inside a row leaves only the row's lambda, so it is looked up here
        // to end the run: the meter may be in a state the later rows cannot work with. Failures of
        // EXPECT let the run go on.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace tavrin::integration
