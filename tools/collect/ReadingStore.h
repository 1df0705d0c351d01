// The collector's database: every reading of every station's meters, once, keyed by station,
// serial number and seq; each meter's name and last state; each station's status.
//
// Tables (times are milliseconds since 1970-01-01T00:00:00Z, UTC):
//   stations (station, status, first_seen_ms, last_seen_ms)
//   meters   (id, station, serial, name, online, state, first_seen_ms, last_seen_ms)
//   readings (meter -> meters.id, seq, time_ms, wavelength_nm, power_W,
//             irradiance_W_per_cm2, temperature_C), primary key (meter, seq)
//   reading_rows: a view of readings with their station, serial, name and time_utc as text
// "Seen" is when the collector last heard from the station or meter. A value the meter sent as
// no number is NULL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "collect/Incoming.h"
#include "collect/Sqlite.h"

namespace tavrin::collect {

struct MeterKey {
    std::string station;
    std::string serial;
    bool operator<(const MeterKey& other) const
    {
        return std::tie(station, serial) < std::tie(other.station, other.serial);
    }
};

// What arrived since the last commit, in arrival order within each kind.
struct Batch {
    struct Status {
        std::string station;
        bool online = false;
        int64_t heard = 0;  // [ms since 1970]
    };
    struct State {
        MeterKey meter;
        MeterState state;
        int64_t heard = 0;
    };
    struct Reading {
        MeterKey meter;
        IncomingReading reading;
        int64_t heard = 0;
    };
    std::vector<Status> statuses;
    std::vector<State> states;
    std::vector<Reading> readings;

    bool Empty() const { return statuses.empty() && states.empty() && readings.empty(); }
    std::size_t Size() const { return statuses.size() + states.size() + readings.size(); }
};

// What a commit did with the batch's readings.
struct CommitResult {
    uint64_t stored = 0;      // new readings
    uint64_t duplicates = 0;  // a copy of a reading stored before: dropped
    // A reading whose station, serial and seq are stored already with other values (the
    // station's journal started again, say): the stored one is kept.
    std::vector<std::pair<MeterKey, int64_t>> conflicts;
};

class ReadingStore {
public:
    // Opens the database, making it (and its folder) when it is not there, in WAL mode.
    // Throws std::runtime_error.
    explicit ReadingStore(const std::filesystem::path& file);
    ~ReadingStore();

    // Writes the batch in one transaction. Throws std::runtime_error; the batch is then not
    // written at all.
    CommitResult Commit(const Batch& batch);

private:
    struct Statements;

    int64_t MeterId(const MeterKey& meter, int64_t heard);
    void StoreReading(const Batch::Reading& reading, CommitResult& result);

    Database m_db;
    std::unique_ptr<Statements> m_statements;
    std::map<MeterKey, int64_t> m_meterIds;  // meters.id by station and serial
};

// Opens the schema of a database made by ReadingStore, for reading; throws std::runtime_error
// when the file is not there or is not such a database.
void CheckReadable(Database& db);

}  // namespace tavrin::collect
