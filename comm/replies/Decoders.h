// Field decoders: turn the value runs of a reply text into numbers, floats and texts.
//
// Each reads the completed, validated reply text in one meter's LineBuffer (cut where the
// check digits began), finds the value start by its own marker rule, and returns one value.
// The meter marks hexadecimal values with "x" (usually "=x"); a decoder that finds no marker
// sets the record's NonHexReply. No decoder reads past the reply text: characters beyond
// it count as "0".
#pragma once

#include <cstdint>

#include "link/CFTDIDevice.h"

namespace tavrin {

// Value start behind "x" (or "=x"); a bare "=" makes it the start of the text: width
// hexadecimal digits at value start + offset.
int32_t DecodeHex(CFTDIDevice& record, uint8_t offset, uint8_t width);
// Value start as DecodeHex: 8 hexadecimal digits at the value start, all 32 bits.
int32_t DecodeHex32(CFTDIDevice& record);
// Value start as DecodeHex: decimal conversion of the 2 characters at the value start.
int32_t DecodeDecimal2(CFTDIDevice& record);
// Value start behind "=" only: decimal conversion of the 2 characters at value start +
// offset.
int32_t DecodeDatePart(CFTDIDevice& record, uint8_t offset);
// Value start behind "x" only: up to 8 hexadecimal digits to the end of the text, as an IEEE-754
// single, most significant byte first; missing low-order digits count as 0.
float DecodeFloat(CFTDIDevice& record);
// Value start behind "x" (or "=x"), or just after a bare "=": the 8 hexadecimal digits at
// value start + offset as an IEEE-754 single.
float DecodeFloatAt(CFTDIDevice& record, uint8_t offset);
// Value start as DecodeFloatAt: the text from the value start, at most 20 characters, into destination (21 bytes
// or more).
void DecodeText(CFTDIDevice& record, char* destination);

}  // namespace tavrin
