// Writes the seed corpus of fuzz_shapes into the folder given: event texts as
// the control writes them for drawn rectangles, quadrilaterals and polygons,
// several of them joined into one host text, and the malformed forms the
// parser must stop at. Existing seeds are left alone.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ShapeText.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shapes_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const PointList rectangle = {{240, 90}, {720, 90}, {720, 360}, {240, 360}, {240, 90}};
    const PointList quadrilateral = {{240, 180}, {960, 180}, {960, 540}, {240, 540}, {240, 180}};
    const PointList polygon = {{240, 180}, {1200, 180}, {1200, 720}, {240, 720}, {100, 400}, {240, 180}};
    const PointList triangle = {{240, 180}, {1200, 180}, {720, 720}, {240, 180}};
    const PointList farOff = {{-2147483647 - 1, 0}, {2147483647, 0}, {2147483647, -5}, {0, 2147483647}, {-1, -1}};
    std::vector<std::string> seeds = {
        FormatShapeText(rectangle),
        FormatShapeText(quadrilateral),
        FormatShapeText(polygon),
        FormatShapeText(triangle),
        FormatShapeText(farOff),
        FormatShapeText(rectangle) + ";" + FormatShapeText(polygon) + ";" + FormatShapeText(triangle),
        ";;" + FormatShapeText(quadrilateral) + ";",
        "[[10,10],[200,10],[200,120],[10,120],[10,10]];[[0,0],[5,5]]",
        "[[1, 2],[9,0],[9,9],[0,9],[0,0]]",
        "[[0,0],[9,0],[a,5],[0,9],[0,0]]",
        "[[+0,-0],[9,0],[9,9],[0,9],[0,0],[7]]",
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::filesystem::path file = folder / ("seed-" + std::to_string(i) + ".txt");
        if (std::filesystem::exists(file)) continue;
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) return 1;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), out);
        std::fclose(out);
    }
    return 0;
}
