/*
 * Wraps SQLite's C interface so that handles are released by destructors and failures of opening,
 * preparing and running become exceptions. A Statement is used in a cycle: Bind, Step, read the
 * columns while Step returns true, then Reset before the next Bind. Statement and Transaction hold
 * a reference to their Database, which must outlive them.
 */
#include "collect/Sqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace tavrin::collect {

namespace {

// A writer that finds the database busy (a long query holding a checkpoint back) waits this
// long before it reports it [ms].
constexpr int kBusyWait = 5000;

}  // namespace

Database::Database(const std::filesystem::path& file, Mode mode) : m_file(file)
{
    const int flags =
        mode == Mode::Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one Database
    // at the same time.
    if (sqlite3_open_v2(file.string().c_str(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const std::string reason = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
        // SQLite usually hands out a handle even when opening fails. It is closed here because the
        // destructor does not run for a constructor that throws.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error("cannot open the database " + file.string() + ": " + reason);
    }
    sqlite3_busy_timeout(m_db, kBusyWait);
    sqlite3_extended_result_codes(m_db, 1);
}

Database::~Database()
{
    // Statements must be finalized by now: sqlite3_close refuses, and leaves the connection open,
    // while one remains.
    sqlite3_close(m_db);
}

void Database::Fail(const std::string& what) const
{
    throw std::runtime_error("database " + m_file.string() + ": " + what + ": " +
                             sqlite3_errmsg(m_db));
}

void Database::Execute(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message != nullptr ? message : "failed";
        sqlite3_free(message);
        throw std::runtime_error("database " + m_file.string() + ": " + reason);
    }
}

int Database::Changes() const
{
    return sqlite3_changes(m_db);
}

int64_t Database::LastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

Statement::Statement(Database& db, const char* sql) : m_db(db)
{
    // PERSISTENT tells SQLite that the statement will be kept and reused for long.
    if (sqlite3_prepare_v3(db.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement,
                           nullptr) != SQLITE_OK) {
        db.Fail("cannot prepare a statement");
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement& Statement::Bind(int index, std::string_view text)
{
    sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
    return *this;
}

Statement& Statement::Bind(int index, int64_t value)
{
    sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::optional<double> value)
{
    if (value) {
        sqlite3_bind_double(m_statement, index, *value);
    } else {
        sqlite3_bind_null(m_statement, index);
    }
    return *this;
}

Statement& Statement::BindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
    return *this;
}

bool Statement::Step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Copied before Reset, as SQLite's message lasts only until later calls replace it.
    const std::string reason = sqlite3_errmsg(m_db.Handle());
    Reset();
    throw std::runtime_error("database " + m_db.File().string() + ": " + reason);
}

void Statement::Reset()
{
    sqlite3_reset(m_statement);
    // sqlite3_reset alone keeps the bound values; clearing them makes a parameter left out next
    // time NULL instead of the previous row's value.
    sqlite3_clear_bindings(m_statement);
}

bool Statement::IsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int64_t Statement::Whole(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double Statement::Decimal(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

std::optional<double> Statement::MaybeDecimal(int column) const
{
    // Asked first because SQLite reads a NULL column as 0.0, which could not be told from a
    // measured zero.
    if (IsNull(column)) {
        return std::nullopt;
    }
    return Decimal(column);
}

std::string Statement::Text(int column) const
{
    // The text is fetched before its length, so that sqlite3_column_bytes counts the UTF-8 form.
    // NULL comes out as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (text == nullptr) {
        return {};
    }
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
}

Transaction::Transaction(Database& db) : m_db(db)
{
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // halfway through the batch.
    m_db.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (m_open) {
        // Called directly rather than through Execute, which could throw out of a destructor.
        sqlite3_exec(m_db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::Commit()
{
    m_db.Execute("COMMIT");
    // Reached only when COMMIT succeeded; otherwise m_open stays true and the destructor rolls
    // back.
    m_open = false;
}

}  // namespace tavrin::collect
