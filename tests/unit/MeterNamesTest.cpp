// Meter names and the adapter's EEPROM block, over the scripted driver and an in-memory store.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fakes/FakeFtDriver.h"
#include "fakes/MemorySettingsStore.h"
#include "link/CTavrinCommApp.h"
#include "link/MeterNames.h"

namespace tavrin {
namespace {

using testing::FakeAdapter;
using testing::FakeFtDriver;
using testing::MemorySettingsStore;

// Checks how meter names and descriptions are looked up, cached and stored, and how the adapter's
// EEPROM block is read and programmed. Each test has a fresh fake driver, an in-memory store and a
// library instance over both. Adapters are plugged into the driver and RefreshDevices turns them
// into slots; names are then set and read by slot index, while the store keeps them under the
// adapter's serial number. The EEPROM tests build on the same set-up, with one meter in slot 0 and
// a block whose string pointers lead to buffers of the fixture.
constexpr char kMarker = static_cast<char>(0xBA);  // a byte the library never writes

class MeterNamesTest : public ::testing::Test {
protected:
    FakeFtDriver driver;
    FakeFtDriver laterDriver;  // the adapters as a later load of the library finds them
    MemorySettingsStore store;
    // Must stay below the drivers and the store: its initialiser uses them, and members are
    // destroyed in reverse order, so the library goes before what it was given.
    std::unique_ptr<CTavrinCommApp> app = StartLibrary(driver);

    // Builds a library whose pause function does nothing and runs InitInstance on it. Instances
    // made here share the one store, which is how a name can outlive the instance that set it.
    std::unique_ptr<CTavrinCommApp> StartLibrary(FakeFtDriver& over)
    {
        auto started = std::make_unique<CTavrinCommApp>(over, store, [](uint32_t) {});
        started->InitInstance();
        return started;
    }
    // Goes through app on each call, so it follows the new instance after a restart; a reference
    // kept from before app.reset() would dangle.
    CTavrinComm& Comm() { return app->Comm; }

    // Plugs the adapters and runs the scan that takes them in, in listing order.
    void PlugMeters(FakeFtDriver& into, std::initializer_list<const char*> serials,
                    CTavrinComm& comm)
    {
        for (const char* serial : serials) {
            into.Plug(FakeAdapter{serial});
        }
        comm.RefreshDevices();
    }

    // The name as GetDeviceName hands it out, or "<0>" when it returns 0.
    std::string NameOf(uint16_t index, CTavrinComm& comm)
    {
        char buffer[64];
        // With no zero bytes left in the buffer, the string returned below ends at a terminator
        // that the call itself wrote.
        std::memset(buffer, kMarker, sizeof buffer);
        if (names::GetDeviceName(comm, index, buffer, sizeof buffer) == 0) {
            return "<0>";
        }
        return buffer;
    }
    std::string NameOf(uint16_t index) { return NameOf(index, Comm()); }

    // The length travels apart from the text, so a name with a zero byte inside arrives whole. The
    // cast would wrap from 65536 bytes on.
    int32_t SetName(uint16_t index, std::string_view name)
    {
        return names::SetDeviceName(Comm(), index, name.data(), static_cast<uint16_t>(name.size()));
    }

    // Asks the store itself, so that a name cached in the record cannot pass for one that was
    // written.
    std::optional<std::string> Stored(const std::string& serial)
    {
        return store.ReadString(serial, "DeviceName");
    }
};

TEST_F(MeterNamesTest, InitialisationNamesTheStoreOfTheCompanyAndLibrary)
{
    // The fixture has run InitInstance once by now, so one naming is expected without any call
    // from the test.
    ASSERT_EQ(store.namings.size(), 1u);
    EXPECT_EQ(store.namings[0].first, "Norvane");
    EXPECT_EQ(store.namings[0].second, "TavrinComm");
}

TEST_F(MeterNamesTest, UnnamedMeterIsCalledBySerialNumberWhichIsThenCached)
{
    PlugMeters(driver, {"TV000001"}, Comm());
    // The scan alone resolves no name; the record is filled by the first look-up.
    EXPECT_STREQ(Comm().Record(0)->DeviceName, "");

    EXPECT_EQ(NameOf(0), "TV000001");
    EXPECT_STREQ(Comm().Record(0)->DeviceName, "TV000001");
    // That one read found nothing under the serial number, so the number itself became the cached
    // name.
    EXPECT_EQ(store.reads, 1);

    EXPECT_EQ(NameOf(0), "TV000001");
    EXPECT_EQ(store.reads, 1);  // the second look-up is served from the record
}

TEST_F(MeterNamesTest, NameLengthLimitAndBytesAsGiven)
{
    PlugMeters(driver, {"TV000001"}, Comm());
    struct Case {
        const char* what;
        std::string bytes;
        int32_t result;
        std::optional<std::string> stored;
    };
    const std::string longest(63, 'n');
    // Each hex escape here is followed by another escape or by a character that is no hex digit; a
    // digit or a letter from a to f would be swallowed by the escape.
    const std::string latin1 = "\xC9t\xE9 \xA0\xFF\x80~";
    // The rows run in this order on one meter and one store, so the refused 64-character row
    // expects the 63 characters left by the row before it.
    const Case cases[] = {
        {"63 characters", longest, 1, longest},
        {"64 characters", std::string(64, 'm'), 0, longest},  // refused: the old name stays
        {"8-bit bytes", latin1, 1, latin1},
        {"stops at a terminator", std::string("ab\0cd", 5), 1, "ab"},
        {"empty: called by serial number again", "", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int writesBefore = store.writes;
        EXPECT_EQ(SetName(0, c.bytes), c.result);
        // The result doubles as the number of writes expected: a refusal adds none, and storing
        // the empty name adds one like any other.
        EXPECT_EQ(store.writes - writesBefore, c.result);
        EXPECT_EQ(Stored("TV000001"), c.stored);
        // An empty stored name counts as no name. Each row must give a stored value, since it is
        // dereferenced here.
        const std::string expectedName = c.stored->empty() ? std::string("TV000001") : *c.stored;
        EXPECT_EQ(NameOf(0), expectedName);
    }
}

TEST_F(MeterNamesTest, NameFollowsTheAdapterAcrossRestartAndIntoAnotherSlot)
{
    PlugMeters(driver, {"TV000001"}, Comm());
    ASSERT_EQ(SetName(0, "Bench A"), 1);
    EXPECT_EQ(NameOf(0), "Bench A");

    // The library is loaded again, and this time another adapter is listed first.
    app.reset();
    // The new instance has another driver but the same store, so only what was written there can
    // carry the name over. The reset ends the old instance first; assignment alone would start the
    // new one while the old still lived.
    app = StartLibrary(laterDriver);
    PlugMeters(laterDriver, {"TV000009", "TV000001"}, Comm());
    ASSERT_STREQ(Comm().Record(1)->SerialNumber, "TV000001");

    EXPECT_EQ(NameOf(1), "Bench A");
    // Slot 0 is where the name was set before the restart, yet the adapter there now does not
    // inherit it: names belong to serial numbers, not to slots.
    EXPECT_EQ(NameOf(0), "TV000009");
}

TEST_F(MeterNamesTest, TextIsHandedOutOnlyWhenItFitsWithItsTerminator)
{
    PlugMeters(driver, {"TV000001"}, Comm());  // description "LED light meter", 15 characters
    ASSERT_EQ(SetName(0, "Bench A"), 1);
    using Getter = int32_t (*)(CTavrinComm&, uint16_t, char*, uint16_t);
    const Getter name = names::GetDeviceName;
    const Getter description = names::GetDeviceDescription;
    struct Case {
        const char* what;
        Getter get;
        uint16_t index;
        // The size the call is told. The real buffer has 64 bytes, so a write past this size lands
        // on marker bytes and shows.
        uint16_t size;
        const char* text;  // null: the result is 0 and the buffer untouched
    };
    // A text needs its length plus one: "Bench A" has 7 characters, so 8 is enough and 7 is not,
    // and "No Device Found!" has 16 and needs 17. Index 254 still gets that text, while 255 and
    // 65535 give 0 even with room for it.
    const Case cases[] = {
        {"name, one more than its length", name, 0, 8, "Bench A"},
        {"name, size equal to its length", name, 0, 7, nullptr},
        {"name, size 0", name, 0, 0, nullptr},
        {"description fits", description, 0, 16, "LED light meter"},
        {"description, size equal to its length", description, 0, 15, nullptr},
        {"description, size 0", description, 0, 0, nullptr},
        {"name of a free slot", name, 4, 17, "No Device Found!"},
        {"name of a free slot, size 16", name, 4, 16, nullptr},
        {"description of a free slot", description, 254, 17, "No Device Found!"},
        {"free slot, size 0", description, 4, 0, nullptr},
        {"name, index 255", name, 255, 64, nullptr},
        {"description, index 65535", description, 65535, 64, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[64];
        std::memset(buffer, kMarker, sizeof buffer);
        const int32_t result = c.get(Comm(), c.index, buffer, c.size);
        if (c.text == nullptr) {
            EXPECT_EQ(result, 0);
            // A refusal may not even write an empty string. The length is given because the
            // untouched buffer has no terminator.
            EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, kMarker));
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_STREQ(buffer, c.text);
            // For "Bench A" the terminator is at index 7, so index 8 must still hold the marker.
            EXPECT_EQ(buffer[std::strlen(c.text) + 1], kMarker);  // nothing past the terminator
        }
    }
}

TEST_F(MeterNamesTest, NoAdapterCountedGivesNoDevicesAndStoresNothing)
{
    PlugMeters(driver, {"TV000001"}, Comm());
    // Only the count is changed and the meter's record stays in place, so the answers below come
    // from the count and not from an empty slot.
    Comm().AdapterCount = 0;

    char buffer[64];
    EXPECT_EQ(names::GetDeviceName(Comm(), 0, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "No Devices");
    EXPECT_EQ(names::GetDeviceDescription(Comm(), 0, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "No Devices");
    // With no adapter counted, setting a name reports success although nothing is written.
    EXPECT_EQ(SetName(0, "Bench A"), 1);
    EXPECT_EQ(store.writes, 0);
}

TEST_F(MeterNamesTest, InactiveOrMissingSlotsTakeNoName)
{
    PlugMeters(driver, {"TV000001"}, Comm());
    Comm().Active[0] = 2;  // only exactly 1 counts as active

    // The adapter is still plugged in, but its slot is now answered like a free one: the
    // placeholder text for a look-up and 0 for setting a name.
    EXPECT_EQ(NameOf(0), "No Device Found!");
    EXPECT_EQ(SetName(0, "Bench A"), 0);
    EXPECT_EQ(SetName(7, "Bench A"), 0);
    EXPECT_EQ(SetName(255, "Bench A"), 0);
    EXPECT_EQ(names::SetDeviceName(Comm(), 0, nullptr, 3), 0);
    EXPECT_EQ(store.writes, 0);
}

TEST_F(MeterNamesTest, BeforeInitialisationTheSerialNumberIsTheNameAndNothingIsStored)
{
    // Made without CTavrinCommApp, so InitInstance never runs for this instance and it has not
    // been given the store.
    CTavrinComm bare(driver, [](uint32_t) {});
    PlugMeters(driver, {"TV000001"}, bare);

    EXPECT_EQ(NameOf(0, bare), "TV000001");
    // The result is 1 although there is nowhere to keep the name, which is why the next look-up
    // still gives the serial number.
    EXPECT_EQ(names::SetDeviceName(bare, 0, "Bench A", 7), 1);
    EXPECT_EQ(NameOf(0, bare), "TV000001");
    EXPECT_EQ(store.reads + store.writes, 0);
}

TEST_F(MeterNamesTest, UnavailableStoreGivesTheSerialNumberWhileSettingStillSucceeds)
{
    PlugMeters(driver, {"TV000001"}, Comm());
    store.available = false;

    // The 1 says that the name was accepted, not that it was kept; the look-up below falls back to
    // the serial number.
    EXPECT_EQ(SetName(0, "Bench A"), 1);
    EXPECT_EQ(NameOf(0), "TV000001");
}

// Adds a meter in slot 0 and a block ready for use. The block holds its texts as pointers into the
// caller's memory, so AimStrings has to run before the block is handed over.
class EepromTest : public MeterNamesTest {
protected:
    void SetUp() override
    {
        PlugMeters(driver, {"TV000001"}, Comm());
        AimStrings(block);
    }

    // The buffers belong to the fixture and so outlive the calls. The block carries no buffer
    // sizes, so they must be large enough for whatever the driver writes.
    void AimStrings(FT_PROGRAM_DATA& data)
    {
        data.Manufacturer = manufacturer;
        data.ManufacturerId = manufacturerId;
        data.Description = description;
        data.SerialNumber = serialNumber;
    }

    FT_PROGRAM_DATA block{};
    char manufacturer[64] = {};
    char manufacturerId[16] = {};
    char description[64] = {};
    char serialNumber[64] = {};
};

TEST_F(EepromTest, ReadFillsTheCallersBlock)
{
    EXPECT_EQ(names::ReadEEProm(Comm(), 0, &block), 1);
    // The block and its buffers started out zeroed and the test sets none of these values, so they
    // can only come from the read.
    EXPECT_EQ(block.ProductId, 0xB89C);
    EXPECT_STREQ(serialNumber, "TV000001");
    EXPECT_STREQ(description, "LED light meter");
    EXPECT_EQ(Comm().Record(0)->LinkStatus & link_status::kEepromFailed, 0);
}

TEST_F(EepromTest, ProgrammingWritesTheAdapterButNotTheRecord)
{
    block.ProductId = 0x6001;
    std::strcpy(description, "Renamed meter");
    const CFTDIDevice& record = *Comm().Record(0);
    FT_PROGRAM_DATA before;
    // A byte copy takes in the string pointers but not the texts behind them, so the record's
    // description is saved separately below.
    std::memcpy(&before, &record.ProgramData, sizeof before);
    char descriptionBefore[64];
    std::memcpy(descriptionBefore, record.Description, sizeof descriptionBefore);

    EXPECT_EQ(names::UpdateEEProm(Comm(), 0, &block), 1);

    EXPECT_EQ(driver.adapters[0].programmed.ProductId, 0x6001);
    EXPECT_EQ(std::memcmp(&before, &record.ProgramData, sizeof before), 0);
    EXPECT_EQ(std::memcmp(descriptionBefore, record.Description, sizeof descriptionBefore), 0);
}

TEST_F(EepromTest, DriverFailureSetsTheEepromBitAndGivesZero)
{
    using Operation = int32_t (*)(CTavrinComm&, uint16_t, FT_PROGRAM_DATA*);
    const struct {
        const char* op;
        Operation call;
    } cases[] = {{"FT_EE_Read", names::ReadEEProm}, {"FT_EE_Program", names::UpdateEEProm}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        // Cleared so that the whole word can be compared below: the failure must set this one bit
        // and no other.
        Comm().Record(0)->LinkStatus = 0;
        driver.Fail(c.op, 0, 1);
        EXPECT_EQ(c.call(Comm(), 0, &block), 0);
        EXPECT_EQ(Comm().Record(0)->LinkStatus, link_status::kEepromFailed);
        EXPECT_EQ(c.call(Comm(), 0, &block), 1);  // the failure was the driver's, once
    }
}

TEST_F(EepromTest, NoRecordNoHandleOrNoBlockNeverReachesTheDriver)
{
    // Opening fails before the scan meets the second adapter, so slot 1 gets a record without a
    // handle. Slot 0 was opened in SetUp.
    driver.Fail("FT_OpenEx");
    driver.Plug(FakeAdapter{"TV000002"});
    Comm().RefreshDevices();
    ASSERT_NE(Comm().Record(1), nullptr);
    ASSERT_EQ(Comm().Record(1)->Handle, nullptr);
    // AimStrings is not run on this block, so its string pointers are null and a read would have
    // nowhere to put the texts.
    FT_PROGRAM_DATA noStrings{};

    // Taken after the set-up, so that only driver calls made by the refused operations could
    // change the counts.
    const size_t reads = driver.CountOf("FT_EE_Read");
    const size_t programs = driver.CountOf("FT_EE_Program");
    // Slot 1 has a record but no handle, 7 is a free slot, and 255 and 65535 are indices the text
    // getters refuse as well.
    for (uint16_t index : {uint16_t{1}, uint16_t{7}, uint16_t{255}, uint16_t{65535}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(names::ReadEEProm(Comm(), index, &block), 0);
        EXPECT_EQ(names::UpdateEEProm(Comm(), index, &block), 0);
    }
    EXPECT_EQ(names::ReadEEProm(Comm(), 0, nullptr), 0);
    EXPECT_EQ(names::UpdateEEProm(Comm(), 0, nullptr), 0);
    EXPECT_EQ(names::ReadEEProm(Comm(), 0, &noStrings), 0);
    EXPECT_EQ(driver.CountOf("FT_EE_Read"), reads);
    EXPECT_EQ(driver.CountOf("FT_EE_Program"), programs);
    // A call turned away before the driver is not an EEPROM failure, so the bit stays clear.
    EXPECT_EQ(Comm().Record(1)->LinkStatus & link_status::kEepromFailed, 0);
}

}  // namespace
}  // namespace tavrin
