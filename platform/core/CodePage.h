#pragma once
// The one converter between UTF-8 text and the bytes of the single-byte
// Windows code pages, used only where a file format declares a code page.
// Windows-1252 has its own short calls. The bytes a code page leaves
// undefined in 0x80-0x9F map to and from the control characters of the same
// number, as Windows maps them; undefined bytes above read as U+FFFD.
// Windows-1258 holds most Vietnamese letters as a base letter followed by a
// combining tone mark: such a letter becomes two bytes, and reading the two
// back gives the precomposed letter again.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The code page byte of a character; false when the code page cannot hold it.
bool CharToCp1252(char32_t codePoint, unsigned char& byte);
// The character of a code page byte.
char32_t Cp1252ToChar(unsigned char byte);

// Characters the code page cannot hold, and malformed UTF-8 bytes, become
// `replacement`, one per character.
std::string Utf8ToCp1252(std::string_view s, char replacement = '?');
std::string Cp1252ToUtf8(std::string_view s);

// The code pages known here, Windows-1252 first, then 1250 (Central
// European), 1251 (Cyrillic), 1253 (Greek), 1254 (Turkish), 1257 (Baltic)
// and 1258 (Vietnamese).
const std::vector<int>& KnownCodePages();
bool IsKnownCodePage(int codePage);

// The bytes of one character in the code page (one byte, or two for a
// Vietnamese letter in 1258); false when the code page cannot hold it or is
// not known.
bool CharToCodePage(int codePage, char32_t codePoint, std::string& bytes);
// The character of one byte; U+FFFD for a byte the code page leaves undefined.
char32_t CodePageToChar(int codePage, unsigned char byte);

// As Utf8ToCp1252 for any known code page; `lost` (when given) receives the
// number of characters replaced.
std::string Utf8ToCodePage(std::string_view s, int codePage, char replacement = '?', std::size_t* lost = nullptr);
std::string CodePageToUtf8(std::string_view s, int codePage);
// Whether the code page holds every character of the text.
bool CodePageHolds(int codePage, std::string_view s);
