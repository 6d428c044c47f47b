/*
 * The constructor works in stages: check the requirements, make keys and a configuration in the
 * temporary folder, start sshd, then try to mount. A stage that fails leaves mounted false, and
 * serving tells the destructor whether there is an sshd to end.
 */
#include "support/SshfsMount.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}
}  // namespace

SshfsMount::SshfsMount()
{
    ::chmod(dir.Path().c_str(), 0755);
    if (::geteuid() != 0 || !Run("command -v sshfs") || !Run("test -x /usr/sbin/sshd") ||
        ::access("/dev/fuse", R_OK | W_OK) != 0)
        return;
    std::filesystem::create_directories(below);
    std::filesystem::create_directories(at);
    std::filesystem::create_directories("/run/sshd");
    ::chmod(below.c_str(), 0777);
    const std::string d = dir.Path();
    if (!Run("ssh-keygen -q -t ed25519 -N '' -f " + d + "/host") ||
        !Run("ssh-keygen -q -t ed25519 -N '' -f " + d + "/user") ||
        !Run("cp " + d + "/user.pub " + d + "/authorized"))
        return;
    // A port of its own: the test's process number, above the well-known ones.
    const int port = 20000 + static_cast<int>(::getpid() % 20000);
    // For process number 45123 the port is 20000 + 5123 = 25123; the range is 20000 to 39999.
    std::ofstream(d + "/sshd_config") << "ListenAddress 127.0.0.1\nPort " << port << "\nHostKey " << d
                                      << "/host\nPidFile " << d << "/sshd.pid\nAuthorizedKeysFile " << d
                                      << "/authorized\nPermitRootLogin yes\nPasswordAuthentication no\n"
                                         "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                                         "Subsystem sftp internal-sftp\n";
    // Without -D sshd goes to the background, so the command returns at once and the destructor
    // needs the PidFile to find the process.
    serving = Run("/usr/sbin/sshd -f " + d + "/sshd_config -E " + d + "/sshd.log");
    // Up to 20 tries with a pause of 100 ms after each failure, about two seconds of waiting
    // besides the attempts themselves.
    for (int tries = 0; serving && !mounted && tries < 20; ++tries) {
        mounted = Run(
            "sshfs -o IdentityFile=" + d +
            "/user,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes,allow_other,port=" +
            std::to_string(port) + " root@127.0.0.1:" + below + " " + at);
        if (!mounted)
            ::usleep(100000);
    }
}

SshfsMount::~SshfsMount()
{
    // Unmounting comes before the server ends and before dir is destroyed, whose removal would
    // otherwise reach through the mount. The lazy umount covers a mount that is still busy.
    if (mounted && !Run("fusermount3 -u " + at))
        Run("umount -l " + at);
    if (serving)
        Run("kill $(cat " + dir.Path() + "/sshd.pid)");
}
