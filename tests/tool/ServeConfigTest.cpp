// The station service's settings: a configuration file whose mistakes are named by line and
// key, values checked alike from the file and the command line, and a password that no other
// user can read and --check never shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ScratchFolder.h"
#include "app/Errors.h"
#include "mqtt/Addresses.h"
#include "serve/ServeOptions.h"
#include "service/Settings.h"

namespace tavrin::serve {
namespace {

namespace fs = std::filesystem;
using mqtt::BrokerAddress;
using mqtt::ParseBroker;
using mqtt::ParseListen;
using service::ReadPasswordFile;

// Reads the file into the options, as tavrin serve does.
void ReadConfigFile(const fs::path& file, ServeOptions& options, std::set<std::string>& given)
{
    // The values land in `options`, because the settings list handed to the reader is built over
    // that object; the tests read them back from there.
    service::ReadConfigFile(file, ServeSettings(options), "tavrin serve", given);
}

// Each test gets a fixture of its own, so its folder and options start fresh. Within one test,
// `m_options` is shared by successive calls of `Error` and keeps what earlier texts set.
class ConfigFileTest : public testing::Test {
protected:
    // The fixed name `serve.toml` is what the expected messages begin with. By default only the
    // owner may read the file, so a text with a password is accepted.
    fs::path Write(const std::string& text,
                   fs::perms perms = fs::perms::owner_read | fs::perms::owner_write)
    {
        const fs::path file = m_scratch.Path() / "serve.toml";
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the mode changes and the file is read. Binary mode keeps each "\n" as written.
        std::ofstream(file, std::ios::trunc | std::ios::binary) << text;
        // Replaces the whole mode, so the result doesn't depend on the process's umask.
        fs::permissions(file, perms);
        return file;
    }
    // The error's text, or "" when the file was taken.
    std::string Error(const std::string& text)
    {
        try {
            // Starts empty for each text, so no key recorded for one row is carried into the next.
            std::set<std::string> given;
            ReadConfigFile(Write(text), m_options, given);
        } catch (const cli::UsageError& error) {
            // Only a usage error becomes text; any other exception leaves the helper and fails the
            // test.
            return error.what();
        }
        return "";
    }

    test::ScratchFolder m_scratch;
    ServeOptions m_options;
};

TEST_F(ConfigFileTest, TakesEveryKindOfValue)
{
    ASSERT_EQ(Error("broker = \"mqtts://broker.lab:8884\"\n"
                    "station = \"lab.1\"\n"
                    "interval = 2\n"
                    "sync = 0.5\n"
                    "ha-discovery = true\n"
                    "username = \"station\"\n"
                    "password = \"s3cret\"\n"),
              "");
    EXPECT_EQ(m_options.broker.url, "mqtts://broker.lab:8884");
    // The dot is dropped from the station name: "lab.1" becomes "lab1".
    EXPECT_EQ(m_options.station, "lab1");
    // A whole number without a decimal point is taken for a setting held as a fraction: 2 reads as
    // 2.0.
    EXPECT_EQ(m_options.interval, 2.0);
    EXPECT_EQ(m_options.sync, 0.5);
    EXPECT_TRUE(m_options.haDiscovery);
    EXPECT_EQ(m_options.broker.password, "s3cret");
}

TEST_F(ConfigFileTest, NamesTheLineAndTheKeyOfEachMistake)
{
    struct Row {
        const char* text;
        const char* said;
    };
    const Row rows[] = {
        {"interval = 1\nintervall = 2\n", "serve.toml line 2: intervall is not a setting"},
        {"\n\ninterval = 0.01\n", "serve.toml line 3: interval must be from 0.1 to 3600 seconds"},
        {"interval = \"1\"\n", "serve.toml line 1: interval must be a number"},
        {"ha-discovery = 1\n", "serve.toml line 1: ha-discovery must be true or false"},
        {"broker = \"http://x\"\n", "serve.toml line 1: broker: 'http://x' is not mqtt://"},
        {"broker = \"mqtt://host:99999\"\n", "is no port number"},
        {"station = \"+/#\"\n", "serve.toml line 1: station: '+/#' has none of the characters"},
        {"ha-prefix = \"home/+\"\n", "serve.toml line 1: ha-prefix: 'home/+' is no topic prefix"},
        {"[broker]\nhost = \"x\"\n", "serve.toml line 1: broker must be a quoted text"},
        {"interval = \n", "serve.toml line 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string error = Error(row.text);
        // `said` need only occur somewhere in the message, and a mismatch doesn't stop the
        // remaining rows.
        EXPECT_NE(error.find(row.said), std::string::npos) << error;
    }
}

#ifndef _WIN32
TEST_F(ConfigFileTest, RefusesAPasswordThatOthersMayRead)
{
    const fs::perms readable =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    std::set<std::string> given;
    try {
        ReadConfigFile(Write("username = \"u\"\npassword = \"s3cret\"\n", readable), m_options,
                       given);
        // Reached only if nothing was thrown. It records the failure and returns from the test, so
        // the password file checks below don't run.
        FAIL() << "taken";
    } catch (const cli::UsageError& error) {
        EXPECT_NE(std::string(error.what()).find("serve.toml line 2: password"), std::string::npos)
            << error.what();
    }
    // Without a password the same file is fine.
    EXPECT_NO_THROW(ReadConfigFile(Write("username = \"u\"\n", readable), m_options, given));

    const fs::path secret = m_scratch.Path() / "secret";
    std::ofstream(secret) << "s3cret\nignored\n";
    // Reading by the group is accepted for a password file; adding read permission for others, as
    // `readable` does, gets the same file refused.
    fs::permissions(secret, fs::perms::owner_read | fs::perms::group_read);
    // Only the first line is the password, without its line break.
    EXPECT_EQ(ReadPasswordFile(secret), "s3cret");
    fs::permissions(secret, readable);
    EXPECT_THROW(ReadPasswordFile(secret), cli::UsageError);
}
#endif

TEST(ServeOptions, BrokerAndListenAddresses)
{
    // An address without a port gets its scheme's default.
    EXPECT_EQ(ParseBroker("mqtt://broker").port, 1883);
    EXPECT_EQ(ParseBroker("mqtts://broker").port, 8883);
    // The brackets keep the colons of an IPv6 host apart from the one before the port, and aren't
    // part of `host`.
    const BrokerAddress v6 = ParseBroker("mqtts://[::1]:8884");
    EXPECT_TRUE(v6.tls);
    EXPECT_EQ(v6.host, "::1");
    EXPECT_EQ(v6.port, 8884);
    EXPECT_EQ(ParseListen("127.0.0.1:9464").port, 9464);
    // In turn: no host, a port without a host, an unknown scheme, and a user name inside the
    // address.
    for (const char* bad : {"mqtt://", "mqtt://:1883", "tcp://broker", "mqtt://user@broker"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseBroker(bad), cli::UsageError);
    }
    EXPECT_THROW(ParseListen("127.0.0.1"), cli::UsageError);
}

TEST(ServeOptions, CheckMasksThePassword)
{
    ServeOptions options;
    options.station = "lab";
    options.broker.url = "mqtt://127.0.0.1:1883";
    options.broker.username = "station";
    options.broker.password = "s3cret";
    const std::string text = service::EffectiveConfiguration(ServeSettings(options));
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    // The mask has eight asterisks for a password of six characters, so it doesn't show the length
    // either.
    EXPECT_NE(text.find("password = \"********\""), std::string::npos);
    EXPECT_NE(text.find("broker = \"mqtt://127.0.0.1:1883\""), std::string::npos);
    options.broker.caFile = "ca.pem";
    EXPECT_THROW(CheckTogether(options), cli::UsageError);  // TLS files need mqtts
    // Cleared so that the next refusal can come only from the password left without a user name.
    options.broker.caFile.clear();
    options.broker.username.clear();
    EXPECT_THROW(CheckTogether(options), cli::UsageError);  // a password needs a user name
}

}  // namespace
}  // namespace tavrin::serve
