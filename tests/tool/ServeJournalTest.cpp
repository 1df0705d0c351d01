// The station service's journal: lines that read back as written, a torn last line cut at
// start, seq that goes on without a gap across restarts and days, and a reader that follows
// the journal while it grows, across its day files, without taking half-written lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ScratchFolder.h"
#include "serve/Journal.h"
#include "serve/JournalLine.h"
#include "serve/JournalReader.h"

namespace tavrin::serve {
namespace {

namespace fs = std::filesystem;

// Seq stays at its default here, because Append fills it in; tests that call JournalLine directly
// must set it themselves. Irradiance is half the power, so the two columns hold different numbers.
Reading At(const std::string& time, float power = 0.5f)
{
    Reading reading;
    reading.time = time;
    reading.serial = "SIM00001";
    reading.name = "Bench A";
    reading.wavelength = 405;
    reading.power = power;
    reading.irradiance = power / 2;
    reading.temperature = 24.25f;
    return reading;
}

// Binary mode keeps the bytes as they are on disk, so a comparison also covers line endings. A
// file that cannot be opened gives an empty string.
std::string Whole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(JournalLine, ReadsBackWhatItWrote)
{
    struct Row {
        const char* label;
        std::string name;
        float power;
    };
    // The powers are compared exactly after the trip through text, so the line must carry enough
    // digits to name one float, at 1e-9 as well as at 123456.789. The comma and quotes in the
    // second name would break the fields apart if the name were not quoted. The third literal is
    // split because the f after \xFC would otherwise be read as another hex digit.
    const Row rows[] = {
        {"plain", "Bench A", 0.851234567f},
        {"comma_and_quotes", "Bench \"A\", left", 1e-9f},
        {"latin1_byte",
         "Pr\xFC"
         "fplatz",
         123456.789f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Reading reading = At("2025-03-14T09:26:53.589Z", row.power);
        reading.seq = 42;
        reading.name = row.name;
        const std::string line = JournalLine(reading);
        // JournalLine ends its text with the newline, while ParseJournalLine is given the line
        // without it, hence the shorter substr below.
        ASSERT_EQ(line.back(), '\n');
        const auto back = ParseJournalLine(line.substr(0, line.size() - 1));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->seq, 42u);
        EXPECT_EQ(back->time, reading.time);
        EXPECT_EQ(back->name, row.name);
        EXPECT_EQ(back->power, row.power);
        EXPECT_EQ(back->wavelength, 405);
    }
}

TEST(JournalLine, KeepsEveryReadingOnOneLine)
{
    Reading reading = At("2025-03-14T09:26:53.589Z");
    reading.seq = 1;
    reading.name = "two\nlines\r";
    const std::string line = JournalLine(reading);
    // The first newline found must be the last character; one left inside the name would end the
    // reading early for anything that reads line by line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    // Each control character becomes one space, so the closing \r is the space at the end of the
    // expected name.
    EXPECT_EQ(ParseJournalLine(line.substr(0, line.size() - 1))->name, "two lines ");
}

TEST(JournalLine, RefusesWhatIsNoReading)
{
    // This whole line is the control: most rows below differ from it in one place, so their
    // refusal comes from that place. The header row has the same eight fields and must fail by its
    // content, not by its field count.
    ASSERT_TRUE(ParseJournalLine("1,2025-03-14T09:26:53.589Z,SIM00001,A,405,0.5,0.25,24"));
    for (const char* line : {
             "seq,time_utc,serial,name,wavelength_nm,power_W,irradiance_W_per_cm2,temperature_C",
             "1,2025-03-14T09:26:53.589Z,SIM00001,A,405,0.5,0.2",        // torn: a field short
             "x,2025-03-14T09:26:53.589Z,SIM00001,A,405,0.5,0.25,24",    // seq no number
             "0,2025-03-14T09:26:53.589Z,SIM00001,A,405,0.5,0.25,24",    // seq counts from 1
             "1,2025-03-14 09:26:53,SIM00001,A,405,0.5,0.25,24",         // time of another shape
             "1,2025-03-14T09:26:53.589Z,SIM00001,\"A,405,0.5,0.25,24",  // quote left open
             "1,2025-03-14T09:26:53.589Z,SIM00001,A,405,0.5,0.25,24,9",  // a field too many
         }) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ParseJournalLine(line));
    }
}

TEST(MeterJournal, CountsOnAcrossRestartsAndDays)
{
    test::ScratchFolder scratch;
    const fs::path folder = scratch.Path() / "SIM00001";
    std::string error;
    {
        // The second argument is the lowest seq the count may go on from. With 0, whatever LastSeq
        // reports after a restart can come only from the files in the folder.
        MeterJournal journal(folder, 0);
        EXPECT_EQ(journal.LastSeq(), 0u);
        for (const char* time : {"2025-03-14T23:59:59.000Z", "2025-03-14T23:59:59.900Z"}) {
            Reading reading = At(time);
            ASSERT_TRUE(journal.Append(reading, error)) << error;
        }
        EXPECT_TRUE(journal.Sync());
    }
    // The first journal was destroyed at the end of its block, so this one finds the folder as a
    // restarted service would.
    MeterJournal journal(folder, 0);
    EXPECT_EQ(journal.LastSeq(), 2u);
    // Append writes the seq it gave into its argument, which is why the reading is a named
    // variable and can be turned into the expected line further down.
    Reading nextDay = At("2025-03-15T00:00:00.100Z");
    ASSERT_TRUE(journal.Append(nextDay, error));
    EXPECT_EQ(nextDay.seq, 3u);
    // A clock set back does not reopen yesterday's file.
    Reading setBack = At("2025-03-14T23:59:58.000Z");
    ASSERT_TRUE(journal.Append(setBack, error));

    const auto files = JournalFiles(folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "2025-03-14.csv");
    EXPECT_EQ(files[1].filename(), "2025-03-15.csv");
    const std::string header(kJournalHeader);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the header.
    EXPECT_EQ(Whole(files[0]).rfind(header, 0), 0u);
    // The whole file is compared: one header, then both readings in the order they were appended,
    // although the second carries the date of the day before.
    EXPECT_EQ(Whole(files[1]), header + JournalLine(nextDay) + JournalLine(setBack));
}

TEST(MeterJournal, CutsATornLastLineAndGoesOnFromTheLastWholeOne)
{
    test::ScratchFolder scratch;
    const fs::path folder = scratch.Path() / "SIM00001";
    std::string error;
    {
        MeterJournal journal(folder, 0);
        for (int k = 0; k < 3; ++k) {
            Reading reading = At("2025-03-14T10:00:00.000Z");
            ASSERT_TRUE(journal.Append(reading, error));
        }
    }
    const fs::path file = folder / "2025-03-14.csv";
    const std::string whole = Whole(file);
    // The temporary stream is closed at the end of this statement, so the torn bytes are in the
    // file before the next journal opens it. They have no newline, as after a write that was cut
    // off.
    std::ofstream(file, std::ios::app | std::ios::binary) << "4,2025-03-14T10:00:01.000Z,SIM0";

    MeterJournal journal(folder, 0);
    // Checked before any Append, so it is the constructor that cuts the file. The 4 in the torn
    // line does not count, and the next reading takes it.
    EXPECT_EQ(Whole(file), whole);
    EXPECT_EQ(journal.LastSeq(), 3u);
    Reading next = At("2025-03-14T10:00:02.000Z");
    ASSERT_TRUE(journal.Append(next, error));
    EXPECT_EQ(next.seq, 4u);
}

TEST(MeterJournal, NeverGoesBackBelowWhatLeftTheStation)
{
    test::ScratchFolder scratch;
    // The broker acknowledged up to 17, then a power cut took the journal's last lines.
    MeterJournal journal(scratch.Path() / "SIM00001", 17);
    Reading reading = At("2025-03-14T10:00:00.000Z");
    std::string error;
    ASSERT_TRUE(journal.Append(reading, error));
    // The folder holds no reading, so the given 17 decides and the next is 18. Starting again at 1
    // would reuse numbers the outbox takes as acknowledged, and it sends only what comes after
    // them.
    EXPECT_EQ(reading.seq, 18u);
}

TEST(JournalReader, FollowsTheJournalAcrossDaysAndLeavesHalfLines)
{
    test::ScratchFolder scratch;
    const fs::path folder = scratch.Path() / "SIM00001";
    MeterJournal journal(folder, 0);
    std::string error;
    auto append = [&](const char* time) {
        Reading reading = At(time);
        ASSERT_TRUE(journal.Append(reading, error));
    };
    append("2025-03-14T23:59:59.000Z");
    append("2025-03-14T23:59:59.500Z");

    // The reader is given the last seq already taken, not the first one wanted: 1 makes it begin
    // with 2.
    JournalReader reader(folder, 1);
    EXPECT_EQ(reader.Next()->seq, 2u);
    // An empty result means nothing whole is there yet, not that the reader is finished; the same
    // object goes on below.
    EXPECT_FALSE(reader.Next());

    // Half a line (a write under way) is not taken; once whole, it is.
    const fs::path today = folder / "2025-03-15.csv";
    // Written by hand, because Append would put down a whole line. The serial breaks off at SIM,
    // and the next write completes it to SIM00001, so the reader has to return to the start of the
    // line.
    std::ofstream(today, std::ios::binary) << kJournalHeader << "3,2025-03-15T00:00:00.000Z,SIM";
    EXPECT_FALSE(reader.Next());
    std::ofstream(today, std::ios::app | std::ios::binary) << "00001,A,405,0.5,0.25,24\n";
    const auto third = reader.Next();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->seq, 3u);
    EXPECT_EQ(third->time, "2025-03-15T00:00:00.000Z");
}

TEST(JournalReader, StartsInTheFileThatHoldsTheWantedSeq)
{
    test::ScratchFolder scratch;
    const fs::path folder = scratch.Path() / "SIM00001";
    MeterJournal journal(folder, 0);
    std::string error;
    // The seqs lie as 1 in the first file, 2 and 3 in the second, and 4 in the third.
    for (const char* time : {"2025-03-12T12:00:00.000Z", "2025-03-13T12:00:00.000Z",
                             "2025-03-13T12:00:01.000Z", "2025-03-14T12:00:00.000Z"}) {
        Reading reading = At(time);
        ASSERT_TRUE(journal.Append(reading, error));
    }
    // After 2 the reader must begin in the middle of the second file; after 3 that file has
    // nothing left to give and the first reading comes from the third.
    for (uint64_t after = 0; after < 4; ++after) {
        SCOPED_TRACE(after);
        JournalReader reader(folder, after);
        for (uint64_t seq = after + 1; seq <= 4; ++seq) {
            const auto reading = reader.Next();
            ASSERT_TRUE(reading);
            EXPECT_EQ(reading->seq, seq);
        }
        EXPECT_FALSE(reader.Next());
    }
}

}  // namespace
}  // namespace tavrin::serve
