/*
 * Builds a folder of navigation database files from one of three sources: a description file, a
 * folder of CSV data or a generated large set. Each source fills the same CNavDbDescription, and
 * the common tail makes the folder path absolute and writes the members. With --describe the CSV
 * source stops early and writes its description text to a file instead. Wrong usage exits with 2,
 * a later failure with 1 and success with 0.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "NavDbBuilder.h"
#include "NavDbOurAirports.h"
#include "platform/core/AtomicFileWriter.h"

// navdbbuild DESCRIPTION FOLDER [--group N] [--cycle N]
// navdbbuild --large FOLDER [--group N] [--scale PERCENT]
// navdbbuild --world CSVFOLDER FOLDER [--group N] [--waypoints N] [--describe]
//   (--describe writes the description to the file FOLDER instead of building)
int main(int argc, char** argv)
{
    std::string input, folder, world;
    bool large = false, describe = false;
    int group = -1, cycle = -1, scale = 100, waypoints = 200000;
    // An option that takes a value matches only when another argument follows it, and ++i then
    // steps over that value.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--large") {
            large = true;
        } else if (a == "--world" && i + 1 < argc) {
            world = argv[++i];
        } else if (a == "--describe") {
            describe = true;
        } else if (a == "--waypoints" && i + 1 < argc) {
            waypoints = std::atoi(argv[++i]);
        } else if (a == "--group" && i + 1 < argc) {
            group = std::atoi(argv[++i]);
        } else if (a == "--cycle" && i + 1 < argc) {
            cycle = std::atoi(argv[++i]);
        } else if (a == "--scale" && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
        } else if (!large && world.empty() && input.empty()) {
            // The first plain argument is the description only while neither --large nor --world
            // has been seen, so these must come before the folder. With "out --large", out is
            // taken as input, folder stays empty and the usage text follows.
            input = a;
        } else if (folder.empty()) {
            folder = a;
        } else {
            // One plain argument too many clears both names, which makes the check below fail and
            // print the usage.
            input.clear();
            folder.clear();
            break;
        }
    }
    // -1 marks a group or cycle that was not given, so it has to pass here beside the accepted
    // values.
    if (folder.empty() || (!large && world.empty() && input.empty()) ||
        (group != -1 && group != 0 && group != 2 && group != 3) || (cycle != -1 && cycle < 1) || scale < 1 ||
        waypoints < 0) {
        std::fprintf(stderr,
                     "usage: navdbbuild DESCRIPTION FOLDER [--group N] [--cycle N]\n"
                     "       navdbbuild --large FOLDER [--group N] [--scale PERCENT]\n"
                     "       navdbbuild --world CSVFOLDER FOLDER [--group N] [--waypoints N] [--describe]\n");
        return 2;
    }
    CNavDbDescription desc;
    std::string error;
    if (!world.empty()) {
        std::string text;
        COurAirportsCounts counts;
        // Group 2 stands in when none is given. The counts are needed only for the --describe
        // summary.
        if (!OurAirportsDescription(world, group == -1 ? 2 : group, waypoints, text, error, &counts)) {
            std::fprintf(stderr, "navdbbuild: %s\n", error.c_str());
            return 1;
        }
        // Here folder is the path of a text file. The branch returns before the text is parsed, so
        // no database is built.
        if (describe) {
            if (!WriteFileAtomically(folder, text.data(), text.size())) {
                std::fprintf(stderr, "navdbbuild: cannot write %s\n", folder.c_str());
                return 1;
            }
            std::printf(
                "%d airports, %d runway ends, %d VHF navaids, %d NDBs, %d waypoints described in %s\n",
                counts.airports, counts.runways, counts.navaids, counts.ndbs, counts.waypoints,
                folder.c_str());
            return 0;
        }
        if (!ParseNavDbDescription(text, desc, error)) {
            std::fprintf(stderr, "navdbbuild: %s\n", error.c_str());
            return 1;
        }
    } else if (large) {
        CLargeNavDbSpec spec;
        // Multiplying first keeps the percentage in whole numbers: 400 at 50 gives 20000 / 100 =
        // 200, while 50 / 100 alone would already be 0.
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
        // Applied after the group change, so a cycle from the command line wins over both the
        // file's cycle and the reset to -1.
        if (cycle != -1)
            desc.header.cycle = cycle;
        // Tested last, when group and cycle are final, and through Cycle() because the field
        // itself may hold -1.
        if (!CycleFitsGroup(desc.Cycle(), desc.header.group)) {
            std::fprintf(stderr, "navdbbuild: cycle %d is outside the range of group %d (%s)\n", desc.Cycle(),
                         desc.header.group, CycleRangeText(desc.header.group));
            return 1;
        }
    }
    // Member files are written by absolute path.
    std::error_code ec;
    // With ec, a failure is reported there instead of thrown. lexically_normal works on the text
    // alone, turning /a/b/../c into /a/c without looking at the disk.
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
