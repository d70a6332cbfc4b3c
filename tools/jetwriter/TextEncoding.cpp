#include "TextEncoding.h"

#include <algorithm>

namespace jet {

namespace {

// Decodes one character starting at p; returns nullptr for a malformed sequence.
// The callers run over many megabytes, so this stays free of allocations.
const unsigned char* decodeOne(const unsigned char* p, const unsigned char* end, char32_t& cp)
{
    const unsigned char lead = *p++;
    if (lead < 0x80) {
        cp = lead;
        return p;
    }
    int trailing = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        trailing = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        trailing = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        trailing = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return nullptr;
    }
    if (end - p < trailing)
        return nullptr;
    for (int i = 0; i < trailing; ++i) {
        const unsigned char c = *p++;
        if ((c & 0xC0) != 0x80)
            return nullptr;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return nullptr;
    return p;
}

} // namespace

bool utf8ToUtf16(std::string_view utf8, std::u16string& out)
{
    out.resize(utf8.size()); // never more code units than bytes
    char16_t* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        char32_t cp = 0;
        p = decodeOne(p, end, cp);
        if (!p) {
            out.clear();
            return false;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(cp);
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return true;
}

std::optional<std::u16string> utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    if (!utf8ToUtf16(utf8, out))
        return std::nullopt;
    return out;
}

std::optional<std::size_t> utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        char32_t cp = 0;
        p = decodeOne(p, end, cp);
        if (!p)
            return std::nullopt;
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

namespace {

// A character that compressed mode can hold in one byte. Zero is the mode switch.
bool fitsOneByte(char16_t c)
{
    return c >= 0x01 && c <= 0xFF;
}

std::uint8_t* putTwoByte(std::uint8_t* o, char16_t c)
{
    *o++ = static_cast<std::uint8_t>(c & 0xFF);
    *o++ = static_cast<std::uint8_t>(c >> 8);
    return o;
}

// Returns the number of bytes written; `o` must have room for 2 + 3 * text.size() bytes.
std::size_t compress(std::u16string_view text, std::uint8_t* const begin)
{
    std::uint8_t* o = begin;
    *o++ = 0xFF;
    *o++ = 0xFE;
    bool oneByteMode = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const bool narrow = fitsOneByte(text[i]);
        std::size_t j = i;
        while (j < text.size() && fitsOneByte(text[j]) == narrow)
            ++j;
        const std::size_t runLength = j - i;
        if (narrow && !oneByteMode) {
            // Switching costs a byte each way; only worth it for runs that save more than that.
            const bool last = j == text.size();
            if (runLength > 2 || (last && runLength > 1)) {
                *o++ = 0;
                oneByteMode = true;
            }
        } else if (!narrow && oneByteMode) {
            *o++ = 0;
            oneByteMode = false;
        }
        for (std::size_t k = i; k < j; ++k) {
            if (oneByteMode)
                *o++ = static_cast<std::uint8_t>(text[k]);
            else
                o = putTwoByte(o, text[k]);
        }
        i = j;
    }
    return static_cast<std::size_t>(o - begin);
}

} // namespace

bool encodeJetText(std::u16string_view text, std::vector<std::uint8_t>& out, Compression compression)
{
    const bool startsWithMarker = !text.empty() && text.front() == 0xFEFF;
    // Readers take a zero low byte inside two-byte mode for a mode switch, so such text is never compressed.
    const bool compressible = compression == Compression::WhenShorter
                              && std::none_of(text.begin(), text.end(), [](char16_t c) { return (c & 0xFF) == 0; });
    if (compressible) {
        out.resize(2 + 3 * text.size());
        const std::size_t packed = compress(text, out.data());
        if (startsWithMarker || packed < text.size() * 2) {
            out.resize(packed);
            return true;
        }
    } else if (startsWithMarker) {
        out.clear();
        return false;
    }
    out.resize(text.size() * 2);
    std::uint8_t* o = out.data();
    for (char16_t c : text)
        o = putTwoByte(o, c);
    return true;
}

std::optional<std::vector<std::uint8_t>> encodeJetText(std::u16string_view text, Compression compression)
{
    std::vector<std::uint8_t> out;
    if (!encodeJetText(text, out, compression))
        return std::nullopt;
    return out;
}

} // namespace jet
