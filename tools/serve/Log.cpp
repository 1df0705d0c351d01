/*
 * A static mutex keeps lines from different threads whole; each is flushed at once.
 */
#include "serve/Log.h"

#include <cstdio>
#include <mutex>

namespace tavrin::serve {

void Log(const std::string& line)
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    std::fprintf(stderr, "tavrin serve: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace tavrin::serve
