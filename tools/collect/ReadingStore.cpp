/*
 * Keeps stations, meters and readings in SQLite and writes each batch as a whole or not at all.
 * The constructor refuses a later schema, creates what is absent and then prepares the statements
 * that Commit reuses. Commit writes statuses, states and readings in one transaction; MeterId
 * turns station and serial into a row id, making the row at first sight, and StoreReading sorts a
 * reading into new, duplicate or conflict. The ids cached in m_meterIds are good only while their
 * rows are, so a failed commit empties the cache.
 */
#include "collect/ReadingStore.h"

#include <algorithm>
#include <stdexcept>

namespace tavrin::collect {

namespace {

// The schema's version, in PRAGMA user_version: a later one is not written by this program.
constexpr int64_t kSchemaVersion = 1;

// Each statement says IF NOT EXISTS, so running this on an existing database leaves its tables as
// they are. Dividing time_ms by 1000.0 rather than 1000 keeps the milliseconds in time_utc. A
// meter's name is NULL until its first state arrives; the view shows the serial until then.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS stations (
    station TEXT PRIMARY KEY,
    status TEXT NOT NULL,
    first_seen_ms INTEGER NOT NULL,
    last_seen_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS meters (
    id INTEGER PRIMARY KEY,
    station TEXT NOT NULL,
    serial TEXT NOT NULL,
    name TEXT,
    online INTEGER,
    state TEXT,
    first_seen_ms INTEGER NOT NULL,
    last_seen_ms INTEGER NOT NULL,
    UNIQUE (station, serial)
);
CREATE TABLE IF NOT EXISTS readings (
    meter INTEGER NOT NULL REFERENCES meters (id),
    seq INTEGER NOT NULL,
    time_ms INTEGER NOT NULL,
    wavelength_nm INTEGER NOT NULL,
    power_W REAL,
    irradiance_W_per_cm2 REAL,
    temperature_C REAL,
    PRIMARY KEY (meter, seq)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS readings_by_time ON readings (meter, time_ms);
CREATE VIEW IF NOT EXISTS reading_rows AS
    SELECT m.station, m.serial, COALESCE(m.name, m.serial) AS name, r.seq,
           strftime('%Y-%m-%dT%H:%M:%fZ', r.time_ms / 1000.0, 'unixepoch') AS time_utc,
           r.wavelength_nm, r.power_W, r.irradiance_W_per_cm2, r.temperature_C
    FROM readings AS r JOIN meters AS m ON m.id = r.meter;
)sql";

// SQLite reports 0 for a file whose version was never set, a new one included. The statement is
// finalized on return, so it holds no read open when the caller goes on.
int64_t UserVersion(Database& db)
{
    Statement version(db, "PRAGMA user_version");
    return version.Step() ? version.Whole(0) : 0;
}

// The file, once its folder is there.
const std::filesystem::path& WithFolder(const std::filesystem::path& file)
{
    // A bare file name has no parent path, and so no folder to make.
    if (!file.parent_path().empty()) {
        std::error_code ignored;  // a folder that cannot be made is said when the file cannot
        std::filesystem::create_directories(file.parent_path(), ignored);
    }
    return file;
}

// Two empty values are the same, an empty one and a number are not. Exact comparison works because
// SQLite keeps a REAL as an 8-byte double and gives back what was bound.
bool Same(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

}  // namespace

// Prepared once and reused for the life of the store. A number that stands twice, such as ?3 in
// the inserts, needs one Bind: it fills both first_seen_ms and last_seen_ms.
struct ReadingStore::Statements {
    explicit Statements(Database& db)
        : status(
              db,
              "INSERT INTO stations (station, status, first_seen_ms, last_seen_ms) "
              "VALUES (?1, ?2, ?3, ?3) ON CONFLICT (station) DO UPDATE SET "
              "status = excluded.status, last_seen_ms = max(last_seen_ms, excluded.last_seen_ms)"),
          findMeter(db, "SELECT id FROM meters WHERE station = ?1 AND serial = ?2"),
          addMeter(db,
                   "INSERT INTO meters (station, serial, first_seen_ms, last_seen_ms) "
                   "VALUES (?1, ?2, ?3, ?3)"),
          state(db,
                "UPDATE meters SET name = ?2, online = ?3, state = ?4, "
                "last_seen_ms = max(last_seen_ms, ?5) WHERE id = ?1"),
          seen(db, "UPDATE meters SET last_seen_ms = max(last_seen_ms, ?2) WHERE id = ?1"),
          addReading(db,
                     "INSERT OR IGNORE INTO readings (meter, seq, time_ms, wavelength_nm, "
                     "power_W, irradiance_W_per_cm2, temperature_C) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
          storedReading(db,
                        "SELECT time_ms, wavelength_nm, power_W, irradiance_W_per_cm2, "
                        "temperature_C FROM readings WHERE meter = ?1 AND seq = ?2")
    {}
    // A known station keeps its first_seen_ms. max() stops last_seen_ms from going back: with 5000
    // stored, a status heard at 4000 still replaces the status but leaves 5000.
    Statement status;
    Statement findMeter;
    Statement addMeter;
    Statement state;
    Statement seen;
    Statement addReading;
    Statement storedReading;
};

ReadingStore::ReadingStore(const std::filesystem::path& file)
    : m_db(WithFolder(file), Database::Mode::Write)
{
    // Read before anything is changed, so a database with a later schema is refused with its
    // tables untouched.
    const int64_t version = UserVersion(m_db);
    if (version > kSchemaVersion) {
        throw std::runtime_error("the database " + file.string() +
                                 " was made by a later version of tavrin collect (schema " +
                                 std::to_string(version) + ")");
    }
    // Set outside a transaction, since SQLite does not change the journal mode within one.
    m_db.Execute("PRAGMA journal_mode = WAL");
    // A commit is on disk when it returns: what the broker handed over stays handed over.
    m_db.Execute("PRAGMA synchronous = FULL");
    // Tables and version are committed together, so a file never carries version 1 without its
    // tables; CheckReadable relies on that.
    Transaction schema(m_db);
    m_db.Execute(kSchema);
    m_db.Execute("PRAGMA user_version = 1");
    schema.Commit();
    // Has to follow the schema: SQLite cannot prepare a statement on a table that does not exist.
    m_statements = std::make_unique<Statements>(m_db);
}

// Defined here, where Statements is complete, as unique_ptr needs. Members go in reverse order, so
// the statements are finalized before m_db closes.
ReadingStore::~ReadingStore() = default;

// Looks in the cache, then in the table, and adds the meter last. `heard` is used only for a new
// row. Call it within Commit's transaction, whose failure path also drops the cached ids.
int64_t ReadingStore::MeterId(const MeterKey& meter, int64_t heard)
{
    const auto known = m_meterIds.find(meter);
    if (known != m_meterIds.end()) {
        return known->second;
    }
    Statement& find = m_statements->findMeter;
    find.Bind(1, meter.station).Bind(2, meter.serial);
    int64_t id = 0;
    if (find.Step()) {
        id = find.Whole(0);
    } else {
        Statement& add = m_statements->addMeter;
        add.Bind(1, meter.station).Bind(2, meter.serial).Bind(3, heard);
        add.Step();
        add.Reset();
        // Must be read before any other row is inserted on this connection.
        id = m_db.LastInsertId();
    }
    find.Reset();
    m_meterIds.emplace(meter, id);
    return id;
}

void ReadingStore::StoreReading(const Batch::Reading& pending, CommitResult& result)
{
    const IncomingReading& reading = pending.reading;
    const int64_t meter = MeterId(pending.meter, pending.heard);
    Statement& add = m_statements->addReading;
    add.Bind(1, meter)
        .Bind(2, reading.seq)
        .Bind(3, reading.time)
        .Bind(4, reading.wavelength)
        .Bind(5, reading.power)
        .Bind(6, reading.irradiance)
        .Bind(7, reading.temperature);
    add.Step();
    add.Reset();
    // An insert ignored because (meter, seq) is taken changes 0 rows. The count has to be read
    // before another statement writes.
    if (m_db.Changes() == 1) {
        ++result.stored;
        return;
    }
    // Rows written earlier in this transaction are seen too. If seq 7 with power 0.5 comes twice
    // in a batch, one is stored and one is a duplicate; a third with 0.6 is a conflict, and 0.5
    // stays.
    Statement& stored = m_statements->storedReading;
    stored.Bind(1, meter).Bind(2, reading.seq);
    const bool found = stored.Step();
    const bool same = found && stored.Whole(0) == reading.time &&
                      stored.Whole(1) == reading.wavelength &&
                      Same(stored.MaybeDecimal(2), reading.power) &&
                      Same(stored.MaybeDecimal(3), reading.irradiance) &&
                      Same(stored.MaybeDecimal(4), reading.temperature);
    stored.Reset();
    if (same) {
        ++result.duplicates;
    } else {
        result.conflicts.emplace_back(pending.meter, reading.seq);
    }
}

CommitResult ReadingStore::Commit(const Batch& batch)
{
    CommitResult result;
    std::map<int64_t, int64_t> heardOf;  // meters.id -> the latest time a reading came
    try {
        // Declared inside the try block so that it has rolled back by the time the handler runs.
        Transaction transaction(m_db);
        for (const Batch::Status& status : batch.statuses) {
            Statement& write = m_statements->status;
            write.Bind(1, status.station)
                .Bind(2, status.online ? "online" : "offline")
                .Bind(3, status.heard);
            write.Step();
            write.Reset();
        }
        for (const Batch::State& state : batch.states) {
            Statement& write = m_statements->state;
            write.Bind(1, MeterId(state.meter, state.heard))
                .Bind(2, state.state.name)
                .Bind(3, int64_t{state.state.online ? 1 : 0})
                .Bind(4, state.state.payload)
                .Bind(5, state.heard);
            write.Step();
            write.Reset();
        }
        for (const Batch::Reading& reading : batch.readings) {
            StoreReading(reading, result);
            // A new entry starts at 0. Readings heard at 1000, 3000 and 2000 end as 3000, written
            // by one update per meter instead of three.
            int64_t& heard = heardOf[MeterId(reading.meter, reading.heard)];
            heard = std::max(heard, reading.heard);
        }
        for (const auto& [meter, heard] : heardOf) {
            Statement& seen = m_statements->seen;
            seen.Bind(1, meter).Bind(2, heard);
            seen.Step();
            seen.Reset();
        }
        transaction.Commit();
    } catch (...) {
        // Ids given out in the rolled-back transaction are gone with it.
        m_meterIds.clear();
        throw;
    }
    return result;
}

void CheckReadable(Database& db)
{
    const int64_t version = UserVersion(db);
    // ReadingStore stamps its files with 1, so 0 means that it never set this one up.
    if (version == 0) {
        throw std::runtime_error(db.File().string() +
                                 " is not a database of tavrin collect (it holds no readings)");
    }
    if (version > kSchemaVersion) {
        throw std::runtime_error("the database " + db.File().string() +
                                 " was made by a later version of tavrin collect");
    }
}

}  // namespace tavrin::collect
