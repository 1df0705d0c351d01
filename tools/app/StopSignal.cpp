/*
 * Turns SIGINT and SIGTERM into a flag to be polled, since a handler may do little else.
 */
#include "app/StopSignal.h"

#include <csignal>

namespace tavrin::cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

}  // namespace

void CatchStopSignals()
{
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

bool StopRequested()
{
    return g_stop != 0;
}

}  // namespace tavrin::cli
