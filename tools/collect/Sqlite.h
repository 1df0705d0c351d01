// A thin hold on SQLite: a database that closes itself and statements with bound parameters.
// Text from the network reaches SQL only as a bound parameter, never inside the statement.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrin::collect {

class Database {
public:
    enum class Mode { Write, Read };
    // Opens (for Write: creates) the file. Throws std::runtime_error naming the file and
    // SQLite's reason.
    Database(const std::filesystem::path& file, Mode mode);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs statements without parameters. Throws std::runtime_error.
    void Execute(const char* sql);
    sqlite3* Handle() const { return m_db; }
    // The rows the last statement changed, and the id of the row it added last.
    int Changes() const;
    int64_t LastInsertId() const;
    const std::filesystem::path& File() const { return m_file; }
    // Throws std::runtime_error with `what` and SQLite's last reason.
    [[noreturn]] void Fail(const std::string& what) const;

private:
    sqlite3* m_db = nullptr;
    std::filesystem::path m_file;
};

class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1. Texts are copied by SQLite.
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::optional<double> value);  // NULL when empty
    Statement& BindNull(int index);

    // True while there is a row to read; false when done. Throws std::runtime_error.
    bool Step();
    // Clears the bindings and rewinds, for the next use.
    void Reset();

    bool IsNull(int column) const;
    int64_t Whole(int column) const;
    double Decimal(int column) const;
    std::optional<double> MaybeDecimal(int column) const;
    std::string Text(int column) const;

private:
    Database& m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when left without Commit() (an exception).
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void Commit();

private:
    Database& m_db;
    bool m_open = true;
};

}  // namespace tavrin::collect
