// The trace: one line per frame written, reply line received or refused, LinkStatus change
// and adapter taken in or pruned, with the service password never shown.
#include "fakes/MeterFixture.h"
#include "fakes/TraceLines.h"
#include "link/Trace.h"
#include "replies/Measurements.h"
#include "service/ServiceExports.h"

namespace tavrin {
namespace {

using testing::FrameOf;
using testing::ReplyLine;

// How a traced line names the code it was read under.
std::string ForCode(ResponseCode code)
{
    // The code appears in decimal, and the leading space lets callers append this straight after
    // the closing quote or the words "no reply".
    return " for code " + std::to_string(code);
}

// Tests act on the one meter in slot 0 and then read the recorded lines. They clear the lines
// between steps, because OnlyLine accepts exactly one.
class TraceTest : public testing::OneMeter {
protected:
    void SetUp() override
    {
        OneMeter::SetUp();
        // Connected after the base setup, so that whatever is traced while the meter is being set
        // up does not count among the lines a test expects.
        comm.Trace = &trace;
    }

    // The one line traced about slot 0, without its "slot 0 TV000001: " prefix.
    std::string OnlyLine()
    {
        // A fatal ASSERT cannot be used in a function that returns a value, so a wrong count is
        // recorded and the function goes on. Without a line, or with another prefix, it returns an
        // empty string and the caller's comparison fails as well.
        EXPECT_EQ(trace.lines.size(), 1u) << ::testing::PrintToString(trace.lines);
        const std::string prefix = "slot 0 TV000001: ";
        if (trace.lines.empty() || !trace.lines[0].starts_with(prefix)) {
            return {};
        }
        return trace.lines[0].substr(prefix.size());
    }

    testing::TraceLines trace;
};

TEST_F(TraceTest, QueuedCommandShowsItsFrameAndItsReplyWithTheCode)
{
    float power = 0;
    ASSERT_EQ(measurements::GetOutputPower(comm, 0, &power), 1);
    comm.UpdateData();
    // Six characters are "Pwr?" and its two check digits. The carriage return is cut off because
    // the trace shows it as a backslash and an r.
    EXPECT_EQ(OnlyLine(), "wrote \"" + FrameOf("Pwr?").substr(0, 6) + "\\r\"");

    trace.lines.clear();
    MeterSends("Pwr=x3F59999A");
    comm.UpdateData();
    // Reply lines end in a carriage return too; dropping the last character leaves the part that
    // is traced unchanged.
    const std::string line = ReplyLine("Pwr=x3F59999A");
    EXPECT_EQ(OnlyLine(), "received \"" + line.substr(0, line.size() - 1) + "\\r\"" +
                              ForCode(response::OutputPower));
}

TEST_F(TraceTest, RefusedLinesSayWhy)
{
    struct Case {
        const char* name;
        uint16_t pending;    // the code awaited
        std::string bytes;   // what the meter sent
        std::string traced;  // the line, without the meter's prefix
    };
    // With its carriage return this makes 71 bytes, over the 63 characters a line may have. The
    // refusal then shows empty quotes instead of the text.
    const std::string overlong(70, 'x');
    // The substr lengths stop just before the carriage return: "Err" with two check digits and a
    // space is 6 characters, "Sta=x01" with the same is 10. The last case awaits no code, so its
    // line is traced as received, not refused, and names no code.
    const Case cases[] = {
        {"wrong check digits", response::Irradiance, "Irr?0C \r",
         "refused \"Irr?0C \\r\"" + ForCode(response::Irradiance) + ": wrong check digits"},
        {"overlong", response::Irradiance, overlong + "\r",
         "refused \"\"" + ForCode(response::Irradiance) + ": longer than 63 characters"},
        {"Err where tested", response::SerialNumber, ReplyLine("Err"),
         "refused \"" + ReplyLine("Err").substr(0, 6) + "\\r\"" + ForCode(response::SerialNumber) +
             ": the meter answered Err"},
        {"no command awaits it", response::None, ReplyLine("Sta=x01"),
         "received \"" + ReplyLine("Sta=x01").substr(0, 10) + "\\r\" with no command awaiting it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.lines.clear();
        // The awaited code and the waiting bytes are set directly, without queuing a command, and
        // anew for each case so that nothing carries over from the one before.
        Meter().PendingCode = c.pending;
        Adapter().rx = c.bytes;
        Meter().RxBytesWaiting = static_cast<uint32_t>(c.bytes.size());
        // One call may not use up all the bytes, as with the overlong line, so the waiting count
        // is refreshed from what is left. The loop ends once a line is traced, the bytes run out
        // or the call returns nonzero.
        while (!Adapter().rx.empty() && comm.ReceiveReply(0) == 0 && trace.lines.empty()) {
            Meter().RxBytesWaiting = static_cast<uint32_t>(Adapter().rx.size());
        }
        EXPECT_EQ(OnlyLine(), c.traced);
    }
}

TEST_F(TraceTest, ExchangeWithoutAReplySaysSo)
{
    uint16_t serial = 0;
    // The whole exchange happens inside this call, and no reply was prepared. The first of the two
    // lines is the write, the second the missing reply.
    EXPECT_EQ(measurements::RequestSN(comm, 0, &serial), 0);
    ASSERT_EQ(trace.lines.size(), 2u);
    EXPECT_EQ(trace.lines[1], "slot 0 TV000001: no reply" + ForCode(response::SerialNumber) +
                                  ": no complete line within the exchange");

    // A queued command's reply is given up after 100 cycles.
    float power = 0;
    measurements::GetOutputPower(comm, 0, &power);
    // Two cycles more than the hundred, so that giving up has surely happened; the count of one
    // below shows that it is reported once and not again in later cycles.
    for (int cycle = 0; cycle < 102; ++cycle) {
        comm.UpdateData();
    }
    EXPECT_EQ(trace
                  .With("no reply" + ForCode(response::OutputPower) +
                        ": given up after 100 polling cycles")
                  .size(),
              1u);
}

TEST_F(TraceTest, PasswordNeverAppears)
{
    const std::string password = "Kq7!zR 2#pX";
    // The reply must be ready beforehand, because SendPWD writes and reads within one call.
    MeterSends("Psw=OK");
    EXPECT_EQ(service::SendPWD(comm, 0, password.c_str()), 1);
    ASSERT_EQ(Written().size(), 1u);
    ASSERT_EQ(trace.lines.size(), 2u);
    // Thirteen asterisks cover the 11 characters of the password and the two check digits, which
    // are computed from the frame's text and so depend on the password.
    EXPECT_EQ(trace.lines[0], "slot 0 TV000001: wrote \"Psw=*************\\r\"");
    // Neither the password, nor any four characters of it, nor the frame's check digits.
    const std::string digits = Written()[0].substr(15, 2);
    for (const std::string& line : trace.lines) {
        for (size_t i = 0; i + 4 <= password.size(); ++i) {
            EXPECT_EQ(line.find(password.substr(i, 4)), std::string::npos) << line;
        }
        // Searched with the prefix, since two digits alone could turn up by chance in a slot or
        // serial number.
        EXPECT_EQ(line.find("Psw=" + digits), std::string::npos) << line;
    }
}

TEST_F(TraceTest, LinkStatusBitsSetAndCleared)
{
    driver.Fail("FT_Write", 0, 1);
    float power = 0;
    measurements::GetOutputPower(comm, 0, &power);
    comm.UpdateData();
    EXPECT_EQ(OnlyLine(), "link status set 0x1000 (write failed), now 0x1000");

    trace.lines.clear();
    // Two bits are asked to be cleared but only the write failure was set, so the line names just
    // the bit that changed.
    comm.ClearLinkStatus(0, link_status::kWriteFailed | link_status::kOpenFailed);
    EXPECT_EQ(OnlyLine(), "link status cleared 0x1000 (write failed), now 0x0000");

    trace.lines.clear();
    // Two bits set by one call share one line, which gives their combined value and both names.
    comm.SetLinkStatus(0, link_status::kBaudRateFailed | link_status::kReadFailed);
    EXPECT_EQ(OnlyLine(), "link status set 0x0810 (baud rate failed, read failed), now 0x0810");
    trace.lines.clear();
    comm.SetLinkStatus(0, link_status::kReadFailed);
    EXPECT_TRUE(trace.lines.empty()) << "no change, no line";
}

TEST_F(TraceTest, AdaptersTakenInAndPruned)
{
    driver.Plug(testing::FakeAdapter{"TV000002"});
    comm.RefreshDevices();
    ASSERT_FALSE(trace.lines.empty());
    // Only the first line is compared, so further lines about the new adapter are allowed.
    EXPECT_EQ(trace.lines[0], "slot 1 TV000002: adapter taken in");

    trace.lines.clear();
    driver.Pull(0);
    comm.RefreshDevices();
    // Comparing the whole list also shows that the adapter in slot 1 stays and causes no line.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"slot 0 TV000001: adapter pruned"}));
}

TEST(TraceText, BytesShownAsPrintableTextWithThePasswordMasked)
{
    struct Case {
        std::string bytes;
        std::string shown;
    };
    // Strings holding a zero byte or other raw bytes are built with an explicit length, as a plain
    // literal would end at the zero. Quotes and backslashes are escaped so that the quoted text
    // stays unambiguous. Masking puts one asterisk for each byte and applies only when "Psw="
    // starts the text, so "XPsw=abc" is shown in full.
    const Case cases[] = {
        {"Pwr?8E\r", "Pwr?8E\\r"},
        {std::string("a\"b\\c\n\x01\xFF", 8), "a\\\"b\\\\c\\n\\x01\\xFF"},
        {std::string("\0", 1), "\\x00"},
        {"Psw=secret\r", "Psw=******\\r"},
        {"Psw=sec\rret", "Psw=*******"},  // a CR inside is masked too; only a final one shows
        {"Psw=", "Psw="},
        {"XPsw=abc", "XPsw=abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(trace::Shown(c.bytes), c.shown);
    }
}

}  // namespace
}  // namespace tavrin
