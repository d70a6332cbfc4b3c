/*
 * Calibrates each piece of work to a call count per sample, then takes one sample of each per
 * round, ours before reference, and reduces each side to the median of its per-call means. Each
 * side keeps its own running call number across calibration and sampling, so the two trial calls
 * also count toward the alternation of inputs.
 */
#include "bench/Timing.h"

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

// Calls per sample so that a sample lasts about minSampleMs; even, so that
// alternating inputs weigh alike.
long callsPerSample(const TimedWork &work, long &callNumber, double minSampleMs)
{
    double once = work(callNumber++);
    once = std::max(once, work(callNumber++));
    // The slower of the two trial calls sets the count, and the 1e-4 ms floor keeps a zero timing
    // from dividing to infinity. Example: a slowest trial of 0.03 ms and minSampleMs 50 give
    // ceil(1666.7) = 1667, made even as 1668.
    long calls = std::max(1L, long(std::ceil(minSampleMs / std::max(once, 1e-4))));
    if (calls > 1 && calls % 2 != 0)
        ++calls;
    return calls;
}

double sampleMs(const TimedWork &work, long &callNumber, long calls)
{
    double total = 0.0;
    for (long i = 0; i < calls; ++i)
        total += work(callNumber++);
    return total / double(calls);
}

} // namespace

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

Comparison compareInTurn(const TimedWork &ours, const TimedWork &reference, int rounds, double minSampleMs)
{
    long oursCall = 0;
    long referenceCall = 0;
    const long oursCalls = callsPerSample(ours, oursCall, minSampleMs);
    const long referenceCalls = callsPerSample(reference, referenceCall, minSampleMs);

    std::vector<double> oursSamples;
    std::vector<double> referenceSamples;
    for (int round = 0; round < rounds; ++round) {
        oursSamples.push_back(sampleMs(ours, oursCall, oursCalls));
        referenceSamples.push_back(sampleMs(reference, referenceCall, referenceCalls));
    }
    return {median(oursSamples), median(referenceSamples)};
}

} // namespace bench
