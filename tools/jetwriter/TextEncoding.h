#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

// Strict UTF-8 to UTF-16: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
// Characters outside the BMP become surrogate pairs, as Access stores them.
// Returns std::nullopt for malformed input.
std::optional<std::u16string> utf8ToUtf16(std::string_view utf8);
// The same into a buffer the caller reuses; false for malformed input.
bool utf8ToUtf16(std::string_view utf8, std::u16string& out);
// How many UTF-16 code units the text takes, without converting it; std::nullopt for malformed input.
std::optional<std::size_t> utf16Length(std::string_view utf8);

// Whether text may be stored compressed. Access never compresses memo text longer than 1024 characters.
enum class Compression { WhenShorter, Never };
inline constexpr std::size_t kMaxCompressedMemoLength = 1024;

// The bytes Jet 4 stores for a text value: little-endian UTF-16, or the "compressed Unicode" form
// (FF FE, then one byte per character below U+0100, a zero byte switching between one- and two-byte
// characters) when that is shorter. Text that starts with U+FEFF is always compressed, since plain
// storage would begin with the FF FE marker itself. Returns std::nullopt for the text Jet readers
// cannot get back: a leading U+FEFF together with a character whose low byte is zero (U+0100, U+4E00...),
// or with compression ruled out.
std::optional<std::vector<std::uint8_t>> encodeJetText(std::u16string_view text,
                                                       Compression compression = Compression::WhenShorter);
// The same into a buffer the caller reuses; false where the text cannot be stored.
bool encodeJetText(std::u16string_view text, std::vector<std::uint8_t>& out,
                   Compression compression = Compression::WhenShorter);

} // namespace jet
