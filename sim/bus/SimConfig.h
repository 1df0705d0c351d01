// What the simulated adapters are: their identities, their meters and the wire's pace.
//
// TAVRIN_SIM holds items "key=value" separated by ";":
//   meters=N               N adapters with serial numbers SIM00001, SIM00002, ...
//   meter=SERIAL[:VID:PID] one more adapter (IDs in hex, default 0403:B89C); repeatable
//   pace=on|off            bytes reach the host at 19200 baud (on, the default) or at once
//   seed=N                 noise seed of the first meter; the next ones count up from it
//   mode=hex|dec           the reply number mode the meters start in (default hex)
//   log=N                  readings in each meter's data log when it is switched on (default 3,
//                          at most the log's capacity of 500)
// With no "meter=" item, "meters" defaults to 1; with one, to 0. Items that do not parse are
// skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/MeterEmulator.h"
#include "sim/SimExport.h"

namespace tavrin::sim {

struct AdapterSetup {
    std::string serialNumber = "SIM00001";
    uint16_t vendorId = 0x0403;
    uint16_t productId = 0xB89C;
    std::string manufacturer = "Norvane";
    std::string manufacturerId = "NV";
    std::string description = "LED Photavo Radiometer";
    MeterSetup meter;
};

struct BusConfig {
    std::vector<AdapterSetup> adapters;
    bool paced = true;  // bytes take their time on the wire: 10 bits each at 19200 baud
};

// The serial number of the n-th default adapter (n from 1).
TAVRIN_SIM_API std::string DefaultSerialNumber(unsigned n);

// The adapters that `text` describes. Items that do not parse are skipped; when `skipped` is
// given, they are added to it as they were written.
TAVRIN_SIM_API BusConfig ParseSimConfig(std::string_view text,
                                        std::vector<std::string>* skipped = nullptr);

}  // namespace tavrin::sim
