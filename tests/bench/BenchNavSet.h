#pragma once

#include <string>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"

// Writes the navigation builder's large folder of a spec and loads it into
// a set: false with the reason.
inline bool LoadLargeNavSet(const CLargeNavDbSpec& spec, const std::string& folder, CJeppesenDBSet& set,
                            std::string& error)
{
    CNavDbDescription desc;
    MakeLargeNavDb(spec, desc);
    if (!WriteNavDbFolder(desc, folder, error))
        return false;
    int cancel = 0;
    if (set.LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false) != 0) {
        error = "the navigation folder does not load";
        return false;
    }
    return true;
}
