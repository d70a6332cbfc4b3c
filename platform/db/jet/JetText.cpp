/*
 * Turns Jet 4.0 text into UTF-8. decodeJetText picks the plain UTF-16LE form or the compressed
 * form behind FF FE, and hands each UTF-16 unit to a converter. The converter pairs surrogates and
 * appends UTF-8 to the caller's string. Its destructor flushes a pending high surrogate as U+FFFD,
 * so the output is only complete once decodeJetText has returned.
 */
#include "platform/db/jet/JetText.h"

namespace velistra::db::jetread {

namespace {

void appendUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // Two bytes for U+0080..U+07FF. For example, U+00E9 gives 0xc0|3 = C3, then 0x80|0x29 =
        // A9.
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

// Turns UTF-16 code units into UTF-8, pairing surrogates; a lone
// surrogate becomes U+FFFD.
class Utf16ToUtf8
{
public:
    explicit Utf16ToUtf8(std::string &out)
        : m_out(out)
    {
    }
    ~Utf16ToUtf8() { flush(); }

    void put(char16_t unit)
    {
        if (unit >= 0xdc00 && unit <= 0xdfff && m_high) {
            // A high surrogate followed by its low half forms one code point. For example, D83D
            // DE00 gives 0x10000 + (0x3d << 10) + 0x200 = U+1F600.
            appendUtf8(0x10000 + ((char32_t(m_high) - 0xd800) << 10) + (char32_t(unit) - 0xdc00), m_out);
            m_high = 0;
            return;
        }
        // A high surrogate still waiting at any other unit has no partner, and becomes U+FFFD
        // before this unit is handled.
        flush();
        if (unit >= 0xd800 && unit <= 0xdbff)
            m_high = unit;
        else if (unit >= 0xdc00 && unit <= 0xdfff)
            appendUtf8(0xfffd, m_out);
        else
            appendUtf8(unit, m_out);
    }

private:
    void flush()
    {
        if (m_high)
            appendUtf8(0xfffd, m_out);
        m_high = 0;
    }

    std::string &m_out;
    char16_t m_high = 0;
};

} // namespace

void decodeJetText(const unsigned char *bytes, std::size_t size, std::string &out)
{
    out.clear();
    Utf16ToUtf8 converter(out);
    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) {
        bool compressed = true;
        for (std::size_t i = 2; i < size;) {
            if (bytes[i] == 0) {
                // A zero byte only switches the mode, and adds no character itself.
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                converter.put(bytes[i]);
                ++i;
            } else if (i + 1 < size) {
                converter.put(char16_t(bytes[i] | (bytes[i + 1] << 8)));
                i += 2;
            } else {
                // A lone byte left at the end in two-byte mode is dropped.
                break;
            }
        }
        return;
    }
    // Plain UTF-16LE; the i + 1 < size bound drops an odd last byte.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        converter.put(char16_t(bytes[i] | (bytes[i + 1] << 8)));
}

} // namespace velistra::db::jetread
