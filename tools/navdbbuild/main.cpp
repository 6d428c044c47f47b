#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "NavDbBuilder.h"

// navdbbuild DESCRIPTION FOLDER [--group N]
// navdbbuild --large FOLDER [--group N] [--scale PERCENT]
int main(int argc, char** argv)
{
    std::string input, folder;
    bool large = false;
    int group = -1, scale = 100;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--large") {
            large = true;
        } else if (a == "--group" && i + 1 < argc) {
            group = std::atoi(argv[++i]);
        } else if (a == "--scale" && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
        } else if (!large && input.empty()) {
            input = a;
        } else if (folder.empty()) {
            folder = a;
        } else {
            input.clear();
            folder.clear();
            break;
        }
    }
    if (folder.empty() || (!large && input.empty()) ||
        (group != -1 && group != 0 && group != 2 && group != 3) || scale < 1) {
        std::fprintf(stderr,
                     "usage: navdbbuild DESCRIPTION FOLDER [--group N]\n"
                     "       navdbbuild --large FOLDER [--group N] [--scale PERCENT]\n");
        return 2;
    }
    CNavDbDescription desc;
    std::string error;
    if (large) {
        CLargeNavDbSpec spec;
        spec.waypoints = spec.waypoints * scale / 100;
        spec.navaids = spec.navaids * scale / 100;
        spec.airports = spec.airports * scale / 100;
        if (group != -1)
            spec.group = group;
        MakeLargeNavDb(spec, desc);
    } else {
        if (!ReadNavDbDescriptionFile(input, desc, error)) {
            std::fprintf(stderr, "navdbbuild: %s\n", error.c_str());
            return 1;
        }
        if (group != -1 && group != desc.header.group) {
            // The cycle comes with the group: one of another group's range
            // gives way to the group's own.
            desc.header.group = group;
            if (!CycleFitsGroup(desc.header.cycle, group))
                desc.header.cycle = -1;
        }
        if (!CycleFitsGroup(desc.Cycle(), desc.header.group)) {
            std::fprintf(stderr, "navdbbuild: cycle %d is outside the range of group %d (%s)\n", desc.Cycle(),
                         desc.header.group, CycleRangeText(desc.header.group));
            return 1;
        }
    }
    // Member files are written by absolute path.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(folder, ec).lexically_normal().string();
    if (ec) {
        std::fprintf(stderr, "navdbbuild: cannot resolve %s\n", folder.c_str());
        return 1;
    }
    std::vector<std::string> written;
    if (!WriteNavDbFolder(desc, absolute, error, &written)) {
        std::fprintf(stderr, "navdbbuild: %s\n", error.c_str());
        return 1;
    }
    std::printf("%zu files written to %s\n", written.size(), folder.c_str());
    return 0;
}
