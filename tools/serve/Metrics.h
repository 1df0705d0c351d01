// The station in Prometheus' text exposition format: each meter's latest reading in base units,
// whether it is attached, how many readings it has journaled and how many wait for the broker;
// and whether the broker is connected.
#pragma once

#include <map>
#include <string>

#include "serve/StationBoard.h"

namespace tavrin::serve {

std::string MetricsText(const std::string& station, const std::map<std::string, BoardEntry>& meters,
                        bool connected);

}  // namespace tavrin::serve
