// The JSON payloads of the station's topics. Units are SI and sit in the field names.
#pragma once

#include <string>

#include "serve/MeterCard.h"
#include "serve/Reading.h"

namespace tavrin::serve {

// <serial>/reading: {"seq","time","power_W","irradiance_W_per_cm2","temperature_C",
// "wavelength_nm"}; a value the meter sent as no number is null.
std::string ReadingPayload(const Reading& reading);

// <serial>/state (retained): {"online","serial","name","wavelength_nm","software_version",
// "head_serial"}; what is not known yet is null.
std::string StatePayload(const MeterCard& card);

// <serial>/result: {"setting","ok","error"}; error is null when ok.
std::string ResultPayload(const std::string& setting, bool ok, const std::string& error);

}  // namespace tavrin::serve
