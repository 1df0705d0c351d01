// The service password and the software version.
#include <cstring>
#include <string_view>

#include "link/ExportShapes.h"
#include "link/Text.h"
#include "service/ServiceExports.h"
#include "service/SoftwareVersion.h"

namespace tavrin::service {

using shapes::QueuedGet;
using shapes::SynchronousSet;

namespace {

constexpr size_t kPasswordLength = 11;
constexpr size_t kPasswordCommandLength =
    CommandStem(response::Password).size() + kPasswordLength;  // Psw= and 11: 15

// The meter reads exactly 11 characters before the check digits. Anything else, and any
// control character (a carriage return would end the frame early and let the rest pass as a
// second command), is refused before it reaches the line.
bool IsAcceptablePassword(const char* password)
{
    if (password == nullptr || ::strnlen(password, kPasswordLength + 1) != kPasswordLength) {
        return false;
    }
    for (size_t i = 0; i < kPasswordLength; ++i) {
        const auto c = static_cast<unsigned char>(password[i]);
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}
}  // namespace

int32_t SendPWD(CTavrinComm& comm, uint32_t index, const char* password)
{
    if (!IsAcceptablePassword(password)) {
        return 0;
    }
    // The password goes from the caller's buffer into the frame only, which the exchange
    // wipes after it; no copy of it outlives the call.
    return SynchronousSet(comm, index,
                          {response::Password, std::string_view{password, kPasswordLength}},
                          kPasswordCommandLength);
}

int32_t GetSoftwareVersion(CTavrinComm& comm, uint32_t index, int32_t* version)
{
    return QueuedGet(comm, index, response::Identity, [&](const CFTDIDevice& record) {
        *version = SoftwareVersionFromIdentity(FieldText(record.Identity));
    });
}

}  // namespace tavrin::service
