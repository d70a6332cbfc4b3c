#pragma once

// Pieces the writer's own files share; not part of the library's interface.

#include "TableSpec.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jet::detail {

// Jet compares object names without regard to letter case; this is the key we compare by.
std::string asciiLower(std::string_view text);

// Quotes a value for a message, cut short so that a runaway line does not flood the terminal.
std::string quoted(std::string_view text);

// Turns values into the bytes a row stores. Keeps its conversion buffer between calls.
class ValueEncoder {
public:
    // Puts the stored bytes of a non-NULL value into `out` (replacing its content). Returns what is wrong
    // with the value instead, leaving `out` unspecified; empty when the value was stored.
    std::string encode(const Column& column, std::string_view value, std::vector<std::uint8_t>& out);

private:
    std::u16string m_units;
};

} // namespace jet::detail
