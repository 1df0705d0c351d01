/*
 * Writes log lines to stderr under one shared prefix, and trims foreign text until it fits in such
 * a line.
 */
#include "service/Log.h"

#include <cstdio>
#include <mutex>

namespace tavrin::service {

namespace {

constexpr std::size_t kShownText = 40;

std::string& LogName()
{
    static std::string name = "tavrin";
    return name;
}

}  // namespace

void SetLogName(const std::string& name)
{
    LogName() = name;
}

void Log(const std::string& line)
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    std::fprintf(stderr, "%s: %s\n", LogName().c_str(), line.c_str());
    std::fflush(stderr);
}

std::string Shown(std::string_view text)
{
    std::string shown(text.substr(0, kShownText));
    for (char& c : shown) {
        // The cast keeps UTF-8 bytes from 0x80 up out of the test; as signed chars they would
        // count as below 0x20.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return shown + (text.size() > kShownText ? "..." : "");
}

}  // namespace tavrin::service
