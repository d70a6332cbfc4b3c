#pragma once

#include <cstddef>
#include <string>

namespace velistra::db::jetread {

// Jet 4.0 text as UTF-8: UTF-16LE, or, after the marker FF FE, "compressed"
// text in which single bytes stand for U+0000..U+00FF and each zero byte
// switches between single bytes and two-byte units. An odd byte at the end
// is dropped; a lone surrogate becomes U+FFFD.
void decodeJetText(const unsigned char *bytes, std::size_t size, std::string &out);

} // namespace velistra::db::jetread
