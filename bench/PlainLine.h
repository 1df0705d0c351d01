// A "Pwr?" exchange with nothing but termios calls: framing, check digits and the hex float
// reply decoded by hand. The reference the library's exchanges over the tty backend are
// measured against.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tavrin {

class PlainLine {
public:
    explicit PlainLine(const std::string& node);
    ~PlainLine();
    PlainLine(const PlainLine&) = delete;
    PlainLine& operator=(const PlainLine&) = delete;

    bool Ready() const { return m_ready; }

    // Sends the query and returns the decoded value; NaN when the reply is not sound. The
    // reply is waited for with poll(), or, given an interval, looked for once per interval
    // with a read that does not wait, as a host that polls on a timer does.
    float Query(std::string_view command);
    float QueryPolledEvery(std::string_view command, std::chrono::microseconds interval);

private:
    bool Send(std::string_view command);
    // Reads into the line until its carriage return; false when a wait fails.
    bool ReadLine(std::chrono::microseconds interval);
    float Decode() const;

    int m_fd = -1;
    bool m_ready = false;
    char m_line[64] = {};
    std::size_t m_length = 0;
};

}  // namespace tavrin
