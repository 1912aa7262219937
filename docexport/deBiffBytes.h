#pragma once
// Little-endian writers of the workbook's records and of the compound file
// that holds them, and the fill-pattern code a record gives a brush. Both
// workbook sources write through these, so a record is laid out one way.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/core/Streams.h"
#include "platform/gui/Graphics.h"

// The low byte, the low 16 bits, 32 bits and an IEEE double, lowest byte
// first.
void Put8(TStream& s, Byte b);
void Put16(TStream& s, unsigned v);
void Put32(TStream& s, std::uint32_t v);
void PutDouble(TStream& s, double d);
// Each value's low byte, in order.
void PutBytes(TStream& s, std::initializer_list<int> bytes);
void PutZeros(TStream& s, int n);
// Adds the low 16 bits to the string, lowest byte first.
void Append16(std::string& s, unsigned v);
// Overwrites the four bytes at the offset with the value, lowest first.
void Poke32(std::string& s, std::size_t at, std::uint32_t v);
// Everything written to the memory stream.
std::string StreamBytes(TMemoryStream& m);
// The fill-pattern code of a cell format or drawing object: 0 (none) for no
// brush or a clear one, 1 for solid, the hatch codes otherwise.
Byte SheetFillPattern(const TBrush* brush);
