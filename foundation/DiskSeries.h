#pragma once

#include <cstdint>
#include <string>

// What the readers of disk series (the user-set import, the navigation
// data installation) share: the prompt for the next disk and the staging
// of a disk's files.

class IDiskPrompt {
public:
    virtual ~IDiskPrompt() = default;
    // Asks for the next disk with the prompt; folder comes preset with the
    // last source and receives the folder chosen. False: cancelled.
    virtual bool PromptForDisk(const std::string& prompt, std::string& folder) = 0;
};

// Copies a file of a disk to the staging path "to". Refused before any
// byte is copied: what is no regular file (a pipe is never waited on), or
// holds more than limit bytes; after the copy, a copy of another size.
// False with the reason ("not a readable file", ...).
bool StageDiskFile(const std::string& from, const std::string& to, std::uint64_t limit, std::string& why);
