#pragma once

#include <string>

#include "support/TempDir.h"

// A folder of this machine through sshfs (its defaults), from an sshd the
// test starts on the loopback as root: below is the server's folder (open
// to every account), at the mount (allow_other). Nothing is mounted where
// the test is not root or sshfs, sshd or /dev/fuse is missing; the mount
// and the sshd end with the object.
struct SshfsMount {
    CTempDir dir;
    std::string below = dir.File("below"), at = dir.File("at");
    bool mounted = false;
    bool serving = false;
    SshfsMount();
    ~SshfsMount();
    SshfsMount(const SshfsMount&) = delete;
    SshfsMount& operator=(const SshfsMount&) = delete;
};
