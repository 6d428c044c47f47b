/*
 * Turns a text description of routes into route database files. The arguments are read first, then
 * the navigation folder is loaded, the route text is read whole, and BuildRoutes fills a
 * CRouteFileSet that works on the loaded set before it is saved. The exit code is 2 for bad
 * arguments, 1 for a failed load, build or save, and 0 on success.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"

// routebuild NAVFOLDER ROUTES OUTFOLDER [--pilot] [--type N]
// Writes CROUTE and CRTEREF1-4 (ROUTE and RTEREF with --pilot) of the routes
// described in ROUTES, resolved in the navigation database of NAVFOLDER.
int main(int argc, char** argv)
{
    std::string nav, routes, out;
    bool pilot = false;
    int type = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pilot")
            pilot = true;
        else if (a == "--type" && i + 1 < argc)
            type = std::atoi(argv[++i]);
        else if (nav.empty())
            nav = a;
        else if (routes.empty())
            routes = a;
        else
            out = a;
    }
    // OUTFOLDER is filled last, so an empty out also covers a missing NAVFOLDER or ROUTES.
    if (out.empty() || type < 0 || type > 3) {
        std::fprintf(stderr, "usage: routebuild NAVFOLDER ROUTES OUTFOLDER [--pilot] [--type 0-3]\n");
        return 2;
    }
    CJeppesenDBSet set;
    int cancel = 0;
    if (set.LoadDirectory(nav, nullptr, nullptr, nullptr, &cancel, false) != 0) {
        std::fprintf(stderr, "routebuild: cannot load %s\n", nav.c_str());
        return 1;
    }
    std::ifstream in(routes);
    std::stringstream text;
    text << in.rdbuf();
    CRouteFileSet files(&set, pilot, type);
    std::string error;
    // A routes file that did not open stops here before BuildRoutes runs, with error still empty,
    // which selects the fixed message below.
    if (!in || !BuildRoutes(text.str(), files, error) || !files.Save(out, error)) {
        std::fprintf(stderr, "routebuild: %s\n", error.empty() ? "cannot read the routes" : error.c_str());
        return 1;
    }
    std::printf("%d routes written to %s\n", files.Routes().GetRecordCount(), out.c_str());
    return 0;
}
