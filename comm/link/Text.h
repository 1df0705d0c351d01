// Bounded text copies into the record's fixed-size fields and the caller's buffers.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tavrin {

// Length of the text in a fixed field: up to its NUL, never past the field.
template <size_t N>
std::string_view FieldText(const char (&field)[N])
{
    return {field, ::strnlen(field, N)};
}

// Copies at most size - 1 characters and always terminates; an empty destination stays so.
inline void CopyText(char* destination, size_t size, std::string_view text)
{
    if (size == 0) {
        return;
    }
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}

template <size_t N>
void CopyText(char (&destination)[N], std::string_view text)
{
    CopyText(destination, N, text);
}

}  // namespace tavrin
