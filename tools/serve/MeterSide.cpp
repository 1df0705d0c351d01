/*
 * Runs the station's polling loop, where one thread drives the library, follows meters as they
 * come and go, applies network settings and takes samples. A reading passes from a meter's
 * ReadingRound into its journal and goes on to the board only when the append succeeded. A name is
 * answered at once, while an accepted wavelength stays pending until a later reading, a deadline,
 * a newer setting or the meter's departure settles it. m_cycle numbers the passes, and comparing
 * these numbers tells whether a round was asked before or after a setting. OpenJournals() is meant
 * to come before Run(), which opens only the journals of meters it takes in.
 */
#include "serve/MeterSide.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "TavrinComm.h"
#include "service/Log.h"
#include "serve/Topics.h"
#include "service/UtcTime.h"
#include "session/DriverBackend.h"
#include "session/MeterNames.h"
#include "session/MeterSelection.h"
#include "session/Wavelengths.h"

namespace tavrin::serve {

using service::Log;
using service::Shown;
using service::UtcTimeText;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::chrono::microseconds kLongestCycle{100000};
// The cycle runs at least this often per sample: a round needs about five.
constexpr int kCyclesPerSample = 10;
// For long intervals, the round is asked this many cycles before its sample.
constexpr uint64_t kLeadCycles = 15;
// Synchronous attempts at the head serial number; one goes through once the meter is idle.
constexpr int kHeadSerialTries = 50;
// Identity queries asked for the software version before it is given up.
constexpr int kIdentityTries = 3;
// A wavelength from the network is confirmed by a reading within this, plus two intervals.
constexpr std::chrono::seconds kConfirmWait{5};

// Blank text gives an empty string; blanks inside the text stay.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Sleeps in steps of at most 50 ms, so a stop request is noticed without waiting out the whole
// cycle.
void SleepUntil(Clock::time_point until, bool (*stopRequested)())
{
    while (!stopRequested() && Clock::now() < until) {
        std::this_thread::sleep_until(std::min(until, Clock::now() + 50ms));
    }
}

}  // namespace

MeterSide::MeterSide(const ServeOptions& options, StationBoard& board)
    : m_options(options), m_board(board)
{}

std::chrono::microseconds MeterSide::CyclePeriod(double interval)
{
    // An interval of 0.5 s gives 500000 / 10 = 50000 us, a 50 ms cycle; 5 s would give 500 ms and
    // is cut to 100 ms. Run() divides by this period, so the interval must be long enough for it
    // not to round down to zero.
    const auto perSample =
        std::chrono::microseconds(static_cast<int64_t>(interval * 1e6 / kCyclesPerSample));
    return std::min(kLongestCycle, perSample);
}

void MeterSide::OpenJournals()
{
    std::error_code error;
    std::filesystem::create_directories(m_options.dataDir, error);
    // The outcome decides, not `error`: a folder that already exists is as good as a new one, and
    // the error text only fills the message.
    if (!std::filesystem::is_directory(m_options.dataDir)) {
        throw std::runtime_error("cannot make the data folder " + m_options.dataDir.string() +
                                 ": " + error.message());
    }
    for (const auto& entry : std::filesystem::directory_iterator(m_options.dataDir)) {
        const std::string segment = entry.path().filename().string();
        // Folders are taken up only when SafeSegment() leaves their name unchanged and they hold
        // journal files, so other folders in the data folder are left alone.
        if (entry.is_directory() && segment == SafeSegment(segment) &&
            !JournalFiles(entry.path()).empty()) {
            JournalOf(segment);
        }
    }
}

MeterJournal& MeterSide::JournalOf(const std::string& segment)
{
    // The lookup makes an empty entry for a new segment, which is filled below. Later calls get
    // the same journal, also after the meter was dropped and came back.
    auto& journal = m_journals[segment];
    if (!journal) {
        const std::filesystem::path folder = m_options.dataDir / segment;
        // Seqs the broker acknowledged are taken, even when a power cut took their lines.
        std::ifstream published(folder / "published");
        // Stays 0 when the file is missing or holds no number.
        uint64_t acknowledged = 0;
        published >> acknowledged;
        journal = std::make_unique<MeterJournal>(folder, acknowledged);
        m_board.AddJournal(segment, segment, journal->LastSeq());
    }
    return *journal;
}

void MeterSide::Run(bool (*stopRequested)(), void (*ready)())
{
    cli::RefuseUnknownDriver();
    const auto period = CyclePeriod(m_options.interval);
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(m_options.interval));
    const auto sync =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_options.sync));
    // Whole cycles in an interval: 10 s at 100 ms is 100. This decides whether a round asked at
    // one sample can wait for the next, or has to be asked shortly before it.
    const auto cyclesPerInterval = static_cast<uint64_t>(interval / period);
    const bool askAhead = cyclesPerInterval + 2 > cli::kMostCyclesBetweenRounds;
    // With 100 ms cycles this is 1.5 s, about three times what a round needs.
    const auto lead = period * kLeadCycles;

    auto nextCycle = Clock::now();
    auto nextSample = nextCycle + interval;
    // Syncs fall between samples, so a slow disk holds up no reading on its way out.
    auto nextSync = nextCycle + sync + interval / 2;
    bool askedAhead = false;
    bool readySaid = false;
    while (!stopRequested()) {
        UpdateData();
        ++m_cycle;
        // The table is followed before the commands are handled, so a meter that just appeared can
        // already be set and one that just left is no longer addressed.
        FollowTable();
        HandleCommands();
        CheckPendingWavelengths();
        for (auto& [slot, meter] : m_meters) {
            uint16_t headSerial = 0;
            // Waits for a first reading, then spends one try per cycle: 50 tries at 100 ms are
            // about 5 s. A head serial number still 0 after that stays unknown until the meter is
            // taken in again.
            if (meter.answered && meter.card.headSerial == 0 && meter.headSerialTries > 0) {
                --meter.headSerialTries;
                if (GetHeadSerialNumber(slot, &headSerial) == 1 && headSerial != 0) {
                    meter.card.headSerial = headSerial;
                    m_board.PutCard(meter.card);
                }
            }
        }
        // Said after the first pass even when no meter is attached.
        if (!readySaid) {
            ready();
            readySaid = true;
        }
        const auto now = Clock::now();
        // The values this call returns are dropped; what counts is the fresh round it asks, which
        // Sample(true) collects at nextSample. askedAhead limits this to once per sample.
        if (askAhead && !askedAhead && now >= nextSample - lead) {
            Sample(false);
            askedAhead = true;
        }
        if (now >= nextSample) {
            Sample(true);
            askedAhead = false;
            // Adding to the due time and not to `now` keeps samples from drifting: one due at
            // 10.00 s and taken at 10.07 s is followed by one due at 20.00 s. After a hold-up
            // until 35 s, 20 lies in the past and the next is due at 45 s.
            nextSample += interval;
            if (nextSample < now) {
                nextSample = now + interval;  // the process was held up: no burst of samples
            }
        }
        if (now >= nextSync) {
            for (auto& [segment, journal] : m_journals) {
                // A failed sync is only logged; the journal stays in use and is tried again at the
                // next sync.
                if (!journal->Sync()) {
                    Log("journal " + journal->Folder().string() + ": cannot sync to disk");
                }
            }
            nextSync = now + sync;
        }
        // Limits how much lost time is caught up. With a 100 ms period, a pass due at 0 that ends
        // at 250 ms sets max(100, 150) = 150, so the next starts at once; if that ends at 260, the
        // one after is due at 250 and also starts at once, and then the schedule holds again at
        // 350.
        nextCycle = std::max(nextCycle + period, Clock::now() - period);
        SleepUntil(nextCycle, stopRequested);
    }
    for (auto& [segment, journal] : m_journals) {
        journal->Sync();
    }
    for (auto& [slot, meter] : m_meters) {
        meter.card.online = false;
        m_board.PutCard(meter.card);
    }
}

void MeterSide::FollowTable()
{
    // Compares slots 0 to 254 with m_meters on each pass. A slot that TakeIn() could not use stays
    // out of m_meters and is therefore tried again on the next pass.
    for (uint16_t slot = 0; slot < 255; ++slot) {
        const bool active = DeviceActive(slot) == 1;
        const auto known = m_meters.find(slot);
        if (active && known == m_meters.end()) {
            TakeIn(slot);
        } else if (!active && known != m_meters.end()) {
            Drop(known);
        }
        if (!active) {
            // An emptied slot forgets its refusal, so the next meter refused there is logged
            // again.
            m_refusedSlots.erase(slot);
        }
    }
}

void MeterSide::TakeIn(uint16_t slot)
{
    const auto entries = cli::ListMeters();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [slot](const cli::MeterEntry& e) { return e.slot == slot; });
    if (entry == entries.end()) {
        return;  // not readable yet: the next cycle tries again
    }
    MeterCard card;
    card.serial = entry->serialNumber;
    card.segment = SafeSegment(card.serial);
    std::string refusal;
    // Different serial numbers can become the same segment. Two such meters would share a journal
    // and topics, so the one that comes second is refused.
    for (const auto& [otherSlot, other] : m_meters) {
        if (other.card.segment == card.segment) {
            refusal = "has the same topic name as meter " + other.card.serial;
        }
    }
    if (card.segment.empty()) {
        refusal = "has no character of A-Z a-z 0-9 _ - for its topic and folder";
    }
    if (!refusal.empty()) {
        // The insert succeeds only the first time, which keeps the retry on each pass from filling
        // the log.
        if (m_refusedSlots.insert(slot).second) {
            Log("meter in slot " + std::to_string(slot) + " (serial number '" + Shown(card.serial) +
                "') is not served: its serial number " + refusal);
        }
        return;
    }
    DeviceInformation info{};
    GetInformation(slot, &info);
    // The length is bounded by the array, so a manufacturer text that fills it without a
    // terminating zero is not read past its end.
    card.manufacturer.assign(info.Manufacturer,
                             strnlen(info.Manufacturer, sizeof info.Manufacturer));
    card.name = entry->name;
    card.model = entry->description;
    card.online = true;
    // Opened before the card is put, so that AddJournal() reaches the board first for a new
    // segment.
    JournalOf(card.segment);

    SetHexMode(slot);
    int32_t version = 0;
    GetSoftwareVersion(slot, &version);  // queues the identity query that LearnIdentity reads
    Served& meter = m_meters.try_emplace(slot, slot, card).first->second;
    meter.headSerialTries = kHeadSerialTries;
    m_board.PutCard(card);
    Log("meter " + cli::MeterLabel(*entry) + " taken in at slot " + std::to_string(slot));
}

void MeterSide::Drop(std::map<uint16_t, Served>::iterator meter)
{
    Served& gone = meter->second;
    gone.card.online = false;
    m_board.PutCard(gone.card);
    if (gone.pendingWavelength) {
        // The original command is gone by now. Its segment and setting are enough to address the
        // answer, so the value is left empty.
        Answer({gone.pendingWavelength->segment, "wavelength", ""}, false,
               "the meter went away before it confirmed the wavelength");
    }
    JournalOf(gone.card.segment).Sync();
    Log("meter " + gone.card.serial + " is gone (slot " + std::to_string(gone.slot) + ")");
    // Ends the life of `gone` and of the iterator, so it comes last. The journal itself stays open
    // in m_journals.
    m_meters.erase(meter);
}

void MeterSide::Sample(bool keep)
{
    for (auto& [slot, meter] : m_meters) {
        // Take() returns the answers to the previous round and asks a new one, so the old
        // lastAsked belongs to the values and m_cycle to the new round. It moves on even when the
        // values are dropped.
        const uint64_t askedAt = meter.lastAsked;
        meter.lastAsked = m_cycle;
        const auto values = meter.round.Take(m_cycle);
        if (!values || !keep) {
            continue;
        }
        Journal(meter, *values, askedAt);
        LearnIdentity(meter);
    }
}

void MeterSide::Journal(Served& meter, const cli::MeterValues& values, uint64_t askedAt)
{
    Reading reading;
    reading.time = UtcTimeText(std::chrono::system_clock::now());
    reading.serial = meter.card.serial;
    reading.name = meter.card.name;
    reading.wavelength = values.wavelength;
    reading.power = values.power;
    reading.irradiance = values.irradiance;
    reading.temperature = values.temperature;
    std::string error;
    if (!JournalOf(meter.card.segment).Append(reading, error)) {
        // A lasting failure is logged once, not at each sample; a different error, or the same one
        // after a successful write, is logged again.
        if (error != meter.journalProblem) {
            Log("journal of " + meter.card.serial + ": cannot write a reading (" + error +
                "); readings are lost until it can");
            meter.journalProblem = error;
        }
        // The board and a pending wavelength are left alone: a reading that is not in the journal
        // is neither shown nor used as confirmation.
        return;
    }
    meter.journalProblem.clear();
    meter.card.wavelength = reading.wavelength;
    m_board.Journaled(meter.card.segment, reading);

    auto& pending = meter.pendingWavelength;
    // A wavelength set in cycle 150 is not judged by a round asked in cycle 100, which may hold
    // the old value, but by one asked in cycle 200. Equality counts too, because within a pass
    // commands are handled before samples are taken.
    if (pending && askedAt >= pending->askedFrom) {
        const bool kept = reading.wavelength == pending->nanometres;
        Answer({pending->segment, "wavelength", ""}, kept,
               kept ? ""
                    : "the meter kept its wavelength at " + std::to_string(reading.wavelength) +
                          " nm");
        pending.reset();
    }
}

void MeterSide::LearnIdentity(Served& meter)
{
    meter.answered = true;
    // A version of 0 means no answer yet, and after three tries it stays unknown. The call in
    // TakeIn() is not counted.
    if (meter.card.softwareVersion > 0 || meter.identityTries >= kIdentityTries) {
        return;
    }
    ++meter.identityTries;
    // The identity query went out before the round this reading answers: its reply is in. The
    // call queues another, which a meter that answered "Err" may answer next time.
    int32_t version = 0;
    GetSoftwareVersion(meter.slot, &version);
    if (version > 0) {
        meter.card.softwareVersion = version;
        m_board.PutCard(meter.card);
    }
}

void MeterSide::HandleCommands()
{
    for (const NetworkCommand& command : m_board.TakeCommands()) {
        Served* meter = nullptr;
        for (auto& [slot, served] : m_meters) {
            // At most one meter matches, since TakeIn() refuses a second one with the same
            // segment.
            if (served.card.segment == command.segment) {
                meter = &served;
            }
        }
        if (meter == nullptr) {
            Answer(command, false, "no meter " + Shown(command.segment) + " is attached here");
        } else if (command.setting == "wavelength") {
            ApplyWavelength(command, *meter);
        } else if (command.setting == "name") {
            ApplyName(command, *meter);
        } else {
            Answer(command, false,
                   "unknown setting '" + Shown(command.setting) +
                       "': only wavelength and name can be set");
        }
    }
}

void MeterSide::ApplyWavelength(const NetworkCommand& command, Served& meter)
{
    const std::string text = Trimmed(command.value);
    // Digits only, so "+532" and "532.5" are refused while " 532 " passes after trimming. Six
    // digits at most keep std::stol from overflowing.
    const bool digits = !text.empty() && text.size() <= 6 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
        Answer(command, false, "'" + Shown(text) + "' is not a whole number of nanometres");
        return;
    }
    const long nanometres = std::stol(text);
    // Comes before the casts below, which rely on the value being small.
    if (!cli::IsWorkingWavelength(nanometres)) {
        Answer(command, false,
               "wavelength " + text + " nm is outside the meter's range of 320 to 750 nm");
        return;
    }
    if (SetWaveLength(meter.slot, static_cast<int32_t>(nanometres)) != 1) {
        Answer(command, false, "the meter does not take commands now");
        return;
    }
    // The earlier request is given up only once the library has taken the new one; had that
    // failed, the earlier one would still be waiting.
    if (meter.pendingWavelength) {
        Answer({meter.pendingWavelength->segment, "wavelength", ""}, false,
               "a later wavelength came before the meter confirmed this one");
    }
    // After the setting, up to one interval passes before a round is asked and another before it
    // is read. With a 10 s interval the limit is 5 + 2 x 10 = 25 s.
    const auto confirmWithin =
        kConfirmWait + 2 * std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(m_options.interval));
    meter.pendingWavelength = Served::PendingWavelength{
        static_cast<uint16_t>(nanometres), command.segment, m_cycle, Clock::now() + confirmWithin};
    Log(meter.card.serial + ": wavelength " + text + " nm asked over the network");
}

void MeterSide::ApplyName(const NetworkCommand& command, Served& meter)
{
    if (const std::string problem = cli::NameProblem(command.value); !problem.empty()) {
        Answer(command, false, problem);
        return;
    }
    const cli::NameChange change = cli::StoreName(meter.slot, meter.card.serial, command.value);
    // The card changes only when the name was both taken and stored, so after a failure readings
    // go on under the old name.
    if (!change.taken || !change.kept) {
        Answer(command, false,
               change.taken ? "the name could not be stored in the settings file"
                            : "the meter cannot be renamed now");
        return;
    }
    meter.card.name = change.now;
    m_board.PutCard(meter.card);
    Answer(command, true, "");
}

void MeterSide::CheckPendingWavelengths()
{
    for (auto& [slot, meter] : m_meters) {
        // Checked on each pass, apart from any reading, so a meter that falls silent or a journal
        // that cannot be written still leads to an answer.
        if (meter.pendingWavelength && Clock::now() > meter.pendingWavelength->deadline) {
            Answer({meter.pendingWavelength->segment, "wavelength", ""}, false,
                   "the meter did not confirm the wavelength in time");
            meter.pendingWavelength.reset();
        }
    }
}

void MeterSide::Answer(const NetworkCommand& command, bool ok, const std::string& error)
{
    const std::string what = "set/" + Shown(command.setting) + " for " + Shown(command.segment);
    Log(ok ? what + ": done" : what + " refused: " + error);
    // The board gets segment and setting as the command had them; Shown() is applied only to the
    // log text.
    m_board.PostResult({command.segment, command.setting, ok, error});
}

}  // namespace tavrin::serve
