#pragma once

#include <functional>
#include <vector>

namespace bench {

// Milliseconds per call of two pieces of work, each the median of several
// samples. The samples of the two are taken in turn, so that a slow spell
// of the machine falls on both alike.
struct Comparison
{
    double oursMs = 0.0;
    double referenceMs = 0.0;
    double ratio() const { return referenceMs > 0.0 ? oursMs / referenceMs : 0.0; }
};

double median(std::vector<double> values);

// A piece of work is called with a running call number, so that it can
// alternate its input, and returns the milliseconds of the part that counts
// (set-up and clean-up stay outside). A sample sums calls until it lasts
// at least minSampleMs; rounds samples are taken of each piece.
using TimedWork = std::function<double(long callNumber)>;
Comparison compareInTurn(const TimedWork &ours, const TimedWork &reference, int rounds, double minSampleMs);

} // namespace bench
