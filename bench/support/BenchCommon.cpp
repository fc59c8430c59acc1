/*
 * Helpers shared by benchmark programs: argument parsing, a folder for generated media, a check
 * for usable files and a median, with no state kept between calls.
 */
#include "BenchCommon.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace bench {

BenchOptions ParseOptions(int argc, char** argv, int defaultRounds) {
    BenchOptions options;
    options.rounds = defaultRounds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A trailing "rounds" with no number after it is taken as the part name instead. A count
        // that is not a number parses as 0 and is raised to 1.
        if (arg == "rounds" && i + 1 < argc)
            options.rounds = std::max(1, std::atoi(argv[++i]));
        else
            options.only = arg;
    }
    return options;
}

std::string MediaFolder(const std::string& binaryDir) {
    const std::string dir = binaryDir + "/bench-media";
    mkdir(dir.c_str(), 0755);
    return dir;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

double MedianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench
