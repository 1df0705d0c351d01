// The control panel's version-record reader on arbitrary files.
//
// Whatever the bytes, finding the record reads nothing outside them (AddressSanitizer
// watches every access, since the input lives in a buffer of exactly its size), and the root
// block handed out lies within the version information found.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "loader/VersionInfo.h"

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "version record: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that a read one byte past it is caught.
    const std::vector<std::byte> file(reinterpret_cast<const std::byte*>(data),
                                      reinterpret_cast<const std::byte*>(data) + size);
    const std::span<const std::byte> info = tavrin::VersionInfoInFile(file);
    if (info.empty()) {
        return 0;
    }
    Require(info.data() >= file.data() && info.data() + info.size() <= file.data() + file.size(),
            "version information outside the file");
    const std::byte* value = nullptr;
    std::uint32_t length = 0;
    if (tavrin::QueryVersionValue(info, "\\", &value, &length)) {
        Require(value >= info.data() && value + length <= info.data() + info.size(),
                "root block outside the version information");
    }
    Require(!tavrin::QueryVersionValue(info, "\\StringFileInfo", &value, &length),
            "a block other than the root was found");
    return 0;
}
