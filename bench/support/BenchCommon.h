#pragma once
// What the benchmarks' main functions share: their "[rounds N] [part]"
// arguments, the build folder's generated media, medians.
#include <string>
#include <vector>

namespace bench {

struct BenchOptions {
    int rounds = 0;
    std::string only;  // one part of the benchmark; empty for all
};

BenchOptions ParseOptions(int argc, char** argv, int defaultRounds);

// binaryDir/bench-media, made if missing: media generated once per build folder.
std::string MediaFolder(const std::string& binaryDir);

// A file that exists and is not empty.
bool FileExists(const std::string& path);

// The median (the mean of the middle two for an even count); 0 when empty.
double MedianOf(std::vector<double> values);

}  // namespace bench
