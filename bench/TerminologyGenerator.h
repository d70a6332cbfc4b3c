#pragma once

#include "tools/jetwriter/TableSpec.h"

#include <cstdint>
#include <vector>

namespace bench {

// Reaction and class tables of a chosen size, made up from a fixed seed so
// that every run measures the same rows: Chinese names with their pinyin
// initials, English names in capitals, and one to three class codes per
// reaction (the unused ones NULL).
struct TerminologySize
{
    int reactions = 0;
    int classes = 0;
};

class TerminologyGenerator
{
public:
    explicit TerminologyGenerator(std::uint64_t seed);

    // WHOART first, then LJXT, in the column layout the store reads.
    std::vector<jet::Table> generate(TerminologySize size);

private:
    std::uint64_t next();
    int below(int bound);

    std::uint64_t m_state;
};

// Column order of the two tables, as the generator writes them.
enum ReactionColumn { TID, PY, NAME, ENAME, SID1, SID2, SID3, ReactionColumnCount };

} // namespace bench
