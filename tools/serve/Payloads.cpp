/*
 * Writes a reading, a meter's card or the outcome of a command as one flat JSON object: each
 * function adds its fields in a fixed order to a JsonObject and closes it with Done(). A field
 * without a value is written as null, not left out, so the keys of a payload do not vary.
 */
#include "serve/Payloads.h"

#include <cstdio>

#include "service/Json.h"

namespace tavrin::serve {

using service::JsonObject;

// The last two digits become the part after the point, padded with a zero: 123 gives "1.23", 205
// gives "2.05". Zero or less gives an empty text.
std::string SoftwareVersionText(int32_t version)
{
    if (version <= 0) {
        return {};
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", version / 100, version % 100);
    return text;
}

std::string ReadingPayload(const Reading& reading)
{
    return JsonObject()
        .Whole("seq", static_cast<int64_t>(reading.seq))
        .Text("time", reading.time)
        .Number("power_W", reading.power)
        .Number("irradiance_W_per_cm2", reading.irradiance)
        .Number("temperature_C", reading.temperature)
        .Whole("wavelength_nm", reading.wavelength)
        .Done();
}

std::string StatePayload(const MeterCard& card)
{
    JsonObject state;
    state.Bool("online", card.online).Text("serial", card.serial).Text("name", card.name);
    // A wavelength of 0 stands for not known.
    if (card.wavelength != 0) {
        state.Whole("wavelength_nm", card.wavelength);
    } else {
        state.Null("wavelength_nm");
    }
    if (card.softwareVersion > 0) {
        state.Text("software_version", SoftwareVersionText(card.softwareVersion));
    } else {
        state.Null("software_version");
    }
    if (card.headSerial != 0) {
        state.Whole("head_serial", card.headSerial);
    } else {
        state.Null("head_serial");
    }
    return state.Done();
}

std::string ResultPayload(const std::string& setting, bool ok, const std::string& error)
{
    JsonObject result;
    result.Text("setting", setting).Bool("ok", ok);
    if (ok) {
        result.Null("error");
    } else {
        result.Text("error", error);
    }
    return result.Done();
}

}  // namespace tavrin::serve
