#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "platform/core/AccessRules.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/FileOps.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {
using Bytes = std::vector<unsigned char>;
using Files = std::map<std::string, Bytes>;
const Files kFirstSet = {{"HDRUSRDB.000", {1}}, {"M1.001", {2}}};
const Files kSecondSet = {{"HDRUSRDB.000", {3}}, {"M1.001", {4}}};

// Accounts and groups of no one on this machine (an account the system
// lists would bring its own groups).
constexpr uid_t kOwner = 65533, kColleague = 65534, kOutsider = 65531;
constexpr gid_t kTeam = 65530;

bool IsNumbered(const std::string& name)
{
    return name.size() > 4 && name[name.size() - 4] == '.' &&
           std::isdigit(static_cast<unsigned char>(name.back()));
}

// Runs work in a child under account with groups (the first its own;
// none: the account's uid as its group); its result, -1 where it did not end.
int RunAs(uid_t account, const std::vector<gid_t>& groups, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t own = groups.empty() ? account : groups.front();
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(own, own, own) != 0 ||
            (account != 0 && ::setresuid(account, account, account) != 0))
            ::_exit(100);
        ::_exit(work());
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What work answers in a thread that takes account with groups alone (the
// system calls themselves: the C library's would change every thread's);
// the kernel checks a thread's own credentials. A probe costs no fork,
// which under the address sanitizer costs a hundred times more.
bool TriedAs(uid_t account, const std::vector<gid_t>& groups, const std::function<bool()>& work)
{
    bool answer = false;
    std::thread([&] {
        const gid_t own = groups.empty() ? account : groups.front();
        if (::syscall(SYS_setgroups, groups.size(), groups.data()) != 0 ||
            ::syscall(SYS_setresgid, own, own, own) != 0 ||
            (account != 0 && ::syscall(SYS_setresuid, account, account, account) != 0)) {
            ADD_FAILURE() << "could not take account " << account;
            return;
        }
        answer = work();
    }).join();
    // The process's core dumps and /proc files as before the change.
    ::prctl(PR_SET_DUMPABLE, 1);
    return answer;
}

// Whether an account of groups may open path for mode (O_RDONLY, O_WRONLY).
bool Opens(uid_t account, const std::vector<gid_t>& groups, const std::string& path, int mode)
{
    return TriedAs(account, groups, [&] {
        const int fd = ::open(path.c_str(), mode | O_NONBLOCK);
        return fd >= 0 && ::close(fd) == 0;
    });
}

// A save of files into target by account (0: root) of groups under umask
// mask, by exchange unless exchange is an errno the hook fails it with;
// 0 when committed, 1 when Begin refused, its refusal (Begin's or
// Commit's) in refusal (where given).
int SaveAs(uid_t account, const std::vector<gid_t>& groups, const std::string& target, const Files& files,
           mode_t mask = 022, int exchange = 0, std::string* refusal = nullptr,
           const FileOpFaultHook& fault = {})
{
    CChildPipe pipe;
    const int result = RunAs(account, groups, [&] {
        ::close(pipe.fds[0]);
        ::umask(mask);
        SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
            if (fault && fault(op, from, to))
                return fault(op, from, to);
            return op == EFileOp::exchange ? exchange : 0;
        });
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys([](const std::string& name) { return name.starts_with("HDR"); });
        if (!writer.Begin()) {
            const std::string& why = writer.GetRefusal();
            return ::write(pipe.fds[1], why.data(), why.size()) == static_cast<ssize_t>(why.size()) ? 1 : 3;
        }
        for (const auto& [name, bytes] : files)
            WriteAllBytes(writer.GetStagePath() + "/" + name, bytes);
        const CCommitOutcome outcome = writer.Commit();
        const bool told = ::write(pipe.fds[1], outcome.refusal.data(), outcome.refusal.size()) ==
                          static_cast<ssize_t>(outcome.refusal.size());
        return outcome.result == ECommit::committed && told ? 0 : 2;
    });
    const std::string text = pipe.Read();
    if (refusal)
        *refusal = text;
    return result;
}

// Whether an account reads every file of a set as it is.
bool ReadsSet(uid_t account, const std::vector<gid_t>& groups, const std::string& folder, const Files& files)
{
    return RunAs(account, groups, [&] {
               for (const auto& [name, bytes] : files)
                   if (ReadAllBytes(folder + "/" + name) != bytes)
                       return 1;
               return 0;
           }) == 0;
}

// A plain file at path with bytes, owner, group and mode.
void PlantFile(const std::string& path, uid_t owner, gid_t group, mode_t mode)
{
    WriteAllBytes(path, {9});
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// A folder for a set in a folder every account may enter.
std::string MakeSetFolder(const CTempDir& dir, uid_t owner, gid_t group, mode_t mode)
{
    EXPECT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string folder = dir.File("company");
    EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(::chown(folder.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
    return folder;
}

// The permissions a file's access list gives the named account or group
// (tag ACL_USER, ACL_GROUP); -1 where it names none.
int NamedPerms(const std::string& path, std::uint16_t tag, std::uint32_t id)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    const AclEntries list = fd >= 0 ? ReadAccessList(fd) : AclEntries();
    if (fd >= 0)
        ::close(fd);
    for (const auto& entry : list)
        if (entry.e_tag == tag && entry.e_id == id)
            return entry.e_perm;
    return -1;
}

// An access list of entries (tag, perms, id) as the kernel takes it.
std::string ListBytes(const std::vector<posix_acl_xattr_entry>& entries)
{
    const posix_acl_xattr_header head = {POSIX_ACL_XATTR_VERSION};
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes.append(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof entries.front());
    return bytes;
}
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10,
                        kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

bool SetList(const std::string& path, const char* name, const std::vector<posix_acl_xattr_entry>& entries)
{
    const std::string bytes = ListBytes(entries);
    return ::setxattr(path.c_str(), name, bytes.data(), bytes.size(), 0) == 0;
}

bool Unknown(uid_t account)
{
    return ::getpwuid(account) == nullptr;
}
}  // namespace

// A colleague who may write the folder but not read the set (0600, the
// owner's) renames a file of its own, 0640 of a group the saver shares,
// onto a member's name: the owner's save and root's, by exchange and file
// by file, give the new member the header's access, never the planted
// file's: the colleague neither owns, is named in nor reads it.
TEST(AccessRules, APlantedMemberDecidesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    for (const uid_t saver : {kOwner, uid_t{0}})
        for (const int exchange : {0, EINVAL}) {
            SCOPED_TRACE("saved by " + std::to_string(saver) + (exchange ? ", file by file" : ""));
            CTempDir dir;
            const std::string target = MakeSetFolder(dir, kOwner, kTeam, 0770);
            for (const auto& [name, bytes] : kFirstSet)
                PlantFile(target + "/" + name, kOwner, kOwner, 0600);
            const std::string member = target + "/M1.001";
            PlantFile(member, kColleague, kTeam, 0640);
            ASSERT_EQ(SaveAs(saver, {kOwner, kTeam}, target, kSecondSet, 022, exchange), 0);
            struct stat st;
            ASSERT_EQ(::stat(member.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kOwner);
            EXPECT_EQ(st.st_gid, kOwner);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(NamedPerms(member, kUser, kColleague), -1);
            EXPECT_EQ(NamedPerms(member, kGroup, kTeam), -1);
            EXPECT_FALSE(Opens(kColleague, {kColleague, kTeam}, member, O_RDONLY));
            EXPECT_TRUE(ReadsSet(kOwner, {kOwner}, target, kSecondSet));
        }
}

// The first set saved in a group folder without the setgid bit, by its
// owner (a member of the group) under umask 022, 077 and 002: a member of
// the group reads it and writes it where the folder lets the group write;
// others read it where they may enter the folder (as a file made there
// under umask 022 lets them) and write none. The files have the folder's
// group.
TEST(AccessRules, TheFirstSetInAGroupFolderLetsTheGroupIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    const struct {
        mode_t folder;
        bool memberWrites, outsiderReads;
    } cases[] = {{0770, true, false}, {0750, false, false}, {0711, false, true}};
    for (const auto& c : cases)
        for (const mode_t mask : {022, 077, 002}) {
            SCOPED_TRACE("folder 0" + std::to_string(c.folder >> 6) + std::to_string((c.folder >> 3) & 7) +
                         std::to_string(c.folder & 7) + ", umask " + std::to_string(mask));
            CTempDir dir;
            const std::string target = MakeSetFolder(dir, kOwner, kTeam, c.folder);
            ASSERT_EQ(SaveAs(kOwner, {kOwner, kTeam}, target, kFirstSet, mask), 0);
            for (const auto& [name, bytes] : kFirstSet) {
                const std::string path = target + "/" + name;
                struct stat st;
                ASSERT_EQ(::stat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_gid, kTeam) << name;
                EXPECT_TRUE(Opens(kColleague, {kColleague, kTeam}, path, O_RDONLY)) << name;
                EXPECT_EQ(Opens(kColleague, {kColleague, kTeam}, path, O_WRONLY), c.memberWrites) << name;
                EXPECT_EQ(Opens(kOutsider, {kOutsider}, path, O_RDONLY), c.outsiderReads) << name;
                EXPECT_FALSE(Opens(kOutsider, {kOutsider}, path, O_WRONLY)) << name;
            }
            if (c.memberWrites) {
                EXPECT_EQ(SaveAs(kColleague, {kColleague, kTeam}, target, kSecondSet, mask), 0);
                EXPECT_TRUE(ReadsSet(kOwner, {kOwner, kTeam}, target, kSecondSet));
            }
        }
}

// A folder shared by a named entry alone (no default list): the first set
// its owner saves there lets the colleague it names open and save it, and
// the owner open the colleague's save; an account it does not name reads
// nothing.
TEST(AccessRules, TheFirstSetInAFolderSharedByANamedEntryLetsItIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    for (const mode_t mask : {022, 077}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        CTempDir dir;
        const std::string target = MakeSetFolder(dir, kOwner, kOwner, 0700);
        if (!SetList(target, "system.posix_acl_access",
                     {{kUserObj, 7, kNoId},
                      {kUser, 7, kColleague},
                      {kGroupObj, 0, kNoId},
                      {kMask, 7, kNoId},
                      {kOther, 0, kNoId}}))
            GTEST_SKIP() << "no access lists here";
        ASSERT_EQ(SaveAs(kOwner, {}, target, kFirstSet, mask), 0);
        EXPECT_TRUE(ReadsSet(kColleague, {}, target, kFirstSet));
        EXPECT_FALSE(Opens(kOutsider, {kOwner}, target + "/HDRUSRDB.000", O_RDONLY));
        ASSERT_EQ(SaveAs(kColleague, {}, target, kSecondSet, mask), 0);
        EXPECT_TRUE(ReadsSet(kOwner, {}, target, kSecondSet));
        EXPECT_TRUE(ReadsSet(kColleague, {}, target, kSecondSet));
    }
}

// A file of owner kOwner, group 2000 and each mode, replaced by an account
// of group 2001 that cannot give 2000: whatever each account of 2000,
// 2001, both or neither could do with the old file, it can with the new
// one, and no more. Written out: nobody in both groups reads where the old
// file kept group 2000 out of reading, or writes where out of writing.
TEST(AccessRules, AReplacedFileLetsInNobodyItsGroupsKeptOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    constexpr gid_t kOld = 2000, kNew = 2001;
    const struct {
        mode_t mode;
        bool bothRead, bothWrite;  // an account of both groups, after
    } cases[] = {{0604, false, false}, {0646, true, false}, {0660, true, true},
                 {0664, true, true},   {0640, true, false}, {0606, false, false}};
    const std::vector<std::vector<gid_t>> probes = {{kOld}, {kNew}, {kOld, kNew}, {kNew, kOld}, {kOutsider}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode 0" + std::to_string(c.mode >> 6) + std::to_string((c.mode >> 3) & 7) +
                     std::to_string(c.mode & 7));
        CTempDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        const std::string old = dir.File("old"), made = dir.File("new");
        PlantFile(old, kOwner, kOld, c.mode);
        ASSERT_EQ(RunAs(kColleague, {kNew},
                        [&] {
                            const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
                            const int like = OpenForAccess(old);
                            return fd >= 0 && like >= 0 && GiveAccessOf(fd, like, EAccessFit::letIn) ? 0 : 1;
                        }),
                  0);
        struct stat st;
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        ASSERT_EQ(st.st_gid, kNew);
        for (const auto& groups : probes)
            for (const int mode : {O_RDONLY, O_WRONLY}) {
                const bool before = Opens(kOutsider, groups, old, mode);
                const bool after = Opens(kOutsider, groups, made, mode);
                EXPECT_TRUE(before || !after) << "gained " << (mode == O_RDONLY ? "read" : "write") << " as "
                                              << groups.front() << (groups.size() > 1 ? " and more" : "");
            }
        EXPECT_EQ(Opens(kOutsider, {kOld, kNew}, made, O_RDONLY), c.bothRead);
        EXPECT_EQ(Opens(kOutsider, {kOld, kNew}, made, O_WRONLY), c.bothWrite);
        // The old file's owner keeps what it had.
        EXPECT_TRUE(Opens(kOwner, {kOwner}, made, O_RDWR));
    }
}

// A set file's list names an account and a group (read and write) the
// folder lets in as it does (root's save gives the file its owner): the
// account's name stays with what the folder lets it do there, the group's
// with what the folder lets anyone do (its members may be of the folder's
// group too), and each goes where that is nothing.
TEST(AccessRules, ANameLastsOnlyWhileTheFolderLetsItIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files owners";
    constexpr uid_t kNamed = 4321;
    constexpr gid_t kNamedGroup = 4400;
    if (!Unknown(kNamed) || ::getgrgid(kNamedGroup) != nullptr)
        GTEST_SKIP() << "account 4321 or group 4400 is known here";
    const struct {
        const char* name;
        mode_t folder;
        bool namesBoth;   // the folder's list names both with rwx
        int user, group;  // what the new file's list gives them (-1: not named)
    } cases[] = {
        {"group folder 0770", 0770, false, -1, 6},  {"group folder 0775", 0775, false, 4, 6},
        {"folder naming both", 0770, true, 6, 6},   {"folder nobody writes", 0555, false, 4, 4},
        {"folder nobody enters", 0, false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string folder = MakeSetFolder(dir, kOwner, kTeam, c.folder);
        const std::string like = folder + "/M1.001", made = folder + "/.~M1.001-1-1.tmp";
        PlantFile(like, kOwner, kTeam, 0660);
        if (!SetList(like, "system.posix_acl_access",
                     {{kUserObj, 6, kNoId},
                      {kUser, 6, kNamed},
                      {kGroupObj, 6, kNoId},
                      {kGroup, 6, kNamedGroup},
                      {kMask, 6, kNoId},
                      {kOther, 0, kNoId}}))
            GTEST_SKIP() << "no access lists here";
        if (c.namesBoth) {
            ASSERT_TRUE(SetList(folder, "system.posix_acl_access",
                                {{kUserObj, 7, kNoId},
                                 {kUser, 7, kNamed},
                                 {kGroupObj, 7, kNoId},
                                 {kGroup, 7, kNamedGroup},
                                 {kMask, 7, kNoId},
                                 {kOther, 0, kNoId}}));
        }
        const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        const int likeFd = OpenForAccess(like);
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_TRUE(fd >= 0 && likeFd >= 0 && folderFd >= 0);
        EXPECT_TRUE(GiveSetFileAccess(fd, likeFd, folderFd));
        for (const int open : {fd, likeFd, folderFd})
            ::close(open);
        EXPECT_EQ(NamedPerms(made, kUser, kNamed), c.user);
        EXPECT_EQ(NamedPerms(made, kGroup, kNamedGroup), c.group);
        struct stat st;
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOwner);
        EXPECT_EQ(st.st_gid, kTeam);
        EXPECT_EQ(st.st_mode & 0777, 0660u);
    }
}

// A save whose access step fails: the refusal names the file and why, and
// the set stays. Where a set file in the way cannot be read by the saver
// as well, the check that names it comes first.
TEST(AccessRules, AFailedAccessStepIsNamedAfterTheChecks)
{
    const FileOpFaultHook failAccess = [](EFileOp op, const std::string& path, const std::string&) {
        return op == EFileOp::access && path.ends_with("/M1.001") ? EIO : 0;
    };
    {
        CTempDir dir;
        const std::string target = dir.File("company");
        ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
        ASSERT_EQ(SaveAs(0, {}, target, kFirstSet), 0);
        std::string refusal;
        EXPECT_EQ(SaveAs(0, {}, target, kSecondSet, 022, 0, &refusal, failAccess), 2);
        EXPECT_NE(refusal.find(target + "/M1.001"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(std::strerror(EIO)), std::string::npos) << refusal;
        EXPECT_EQ(ReadAllBytes(target + "/M1.001"), kFirstSet.at("M1.001"));
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    CTempDir dir;
    const std::string target = MakeSetFolder(dir, kOwner, kOwner, 0777);
    for (const auto& [name, bytes] : kFirstSet)
        PlantFile(target + "/" + name, kOwner, kOwner, 0644);
    PlantFile(target + "/CROUTE.002", kColleague, kColleague, 0600);
    std::string refusal;
    EXPECT_EQ(SaveAs(kOwner, {}, target, kSecondSet, 022, 0, &refusal, failAccess), 2);
    EXPECT_NE(refusal.find(target + "/CROUTE.002 belongs to"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("cannot be read by this account"), std::string::npos) << refusal;
}

namespace {
// An access list written as getfacl shows it ("u::rw- u:1003:r-x g::r--
// m::r-x o::---") as entries, and back.
std::vector<posix_acl_xattr_entry> ParseList(const std::string& text)
{
    std::vector<posix_acl_xattr_entry> entries;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = item.find(':', 2);
        const std::string id = item.substr(2, colon - 2), perms = item.substr(colon + 1);
        const std::uint16_t tag = item[0] == 'u'   ? (id.empty() ? kUserObj : kUser)
                                  : item[0] == 'g' ? (id.empty() ? kGroupObj : kGroup)
                                  : item[0] == 'm' ? kMask
                                                   : kOther;
        const auto bit = [&](int i, char c, int value) {
            return perms[static_cast<std::size_t>(i)] == c ? value : 0;
        };
        entries.push_back({tag, static_cast<std::uint16_t>(bit(0, 'r', 4) | bit(1, 'w', 2) | bit(2, 'x', 1)),
                           id.empty() ? kNoId : static_cast<std::uint32_t>(std::stoul(id))});
    }
    return entries;
}

// A file's owner, group, mode and access list: "0:2000 0442 [u::r-- ...]"
// (no list: the mode alone).
std::string AccessText(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    std::string text = std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " + mode;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    const AclEntries list = fd >= 0 ? ReadAccessList(fd) : AclEntries();
    if (fd >= 0)
        ::close(fd);
    if (list.empty())
        return text;
    text += " [";
    for (const auto& entry : list) {
        const char tag = entry.e_tag == kUserObj || entry.e_tag == kUser     ? 'u'
                         : entry.e_tag == kGroupObj || entry.e_tag == kGroup ? 'g'
                         : entry.e_tag == kMask                              ? 'm'
                                                                             : 'o';
        const bool named = entry.e_tag == kUser || entry.e_tag == kGroup;
        text += std::string(text.back() == '[' ? "" : " ") + tag + ":" +
                (named ? std::to_string(entry.e_id) : "") + ":" + ((entry.e_perm & 4) ? "r" : "-") +
                ((entry.e_perm & 2) ? "w" : "-") + ((entry.e_perm & 1) ? "x" : "-");
    }
    return text + "]";
}

// A folder (or file) given an owner, a group and an access list (its mode
// follows the list); false where the file system takes no list.
bool GiveListed(const std::string& path, uid_t owner, gid_t group, const std::string& list)
{
    return ::chown(path.c_str(), owner, group) == 0 &&
           SetList(path, "system.posix_acl_access", ParseList(list));
}

// A file system of its own in a folder (root only), unmounted as it goes.
struct CMounted {
    CTempDir dir;
    std::string at = dir.File("mounted");
    bool mounted = false;
    explicit CMounted(const char* type)
    {
        ::chmod(dir.Path().c_str(), 0755);
        mounted = ::mkdir(at.c_str(), 0755) == 0 && ::mount("none", at.c_str(), type, 0, nullptr) == 0;
    }
    ~CMounted()
    {
        if (mounted && ::umount(at.c_str()) != 0)
            ::umount2(at.c_str(), MNT_DETACH);
    }
};
}  // namespace

// A file replaced (a set file, saved by root or by its owner) or made
// where no set is, its list taken through its mask before it is fitted to
// the folder: nobody gains. Each expected list is worked out by hand.
TEST(AccessRules, AListIsTakenThroughItsMaskBeforeItIsFitted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files owners";
    for (const uid_t id : {uid_t{1003}, kOwner})
        if (!Unknown(id))
            GTEST_SKIP() << "account " << id << " is known here";
    for (const gid_t id : {gid_t{2000}, gid_t{2001}, gid_t{2002}, kTeam})
        if (::getgrgid(id) != nullptr)
            GTEST_SKIP() << "group " << id << " is known here";
    const std::vector<gid_t> ownerGroups = {kOwner, kTeam};
    const struct {
        const char* name;
        uid_t folderOwner;
        gid_t folderGroup;
        const char* folderList;
        const char* like;  // the replaced file's list (kOwner:kTeam, or root:2000); none: a new file
        uid_t saver;
        const char* expected;
    } cases[] = {
        {"group held to read by the mask, saved by the owner", kOwner, kTeam, "u::rwx g::r-x o::---",
         "u::rw- g::rwx m::r-- o::---", kOwner, "65533:65530 0640"},
        {"group held to read by the mask, saved by root", kOwner, kTeam, "u::rwx g::r-x o::---",
         "u::rw- g::rwx m::r-- o::---", 0, "65533:65530 0640"},
        {"named entries and the owning group held by the mask", 0, 2000, "u::rwx g::rwx o::rwx",
         "u::r-- u:1003:r-x g::rwx g:2000:rwx g:2002:rw- m::r-- o::-w-", 0,
         "0:2000 0442 [u::r-- u:1003:r-- g::r-- g:2000:r-- g:2002:r-- m::r-- o::-w-]"},
        {"an account masked to nothing", 0, 2000, "u::rwx g::rwx o::rwx",
         "u::rw- u:1003:rwx g::r-- m::--- o::---", 0, "0:2000 0600 [u::rw- u:1003:--- g::--- m::--- o::---]"},
        {"a group denied where others read and write", kOwner, kTeam, "u::rwx g::rwx o::---",
         "u::rw- g::r-- g:2001:--- m::r-- o::rw-", 0,
         "65533:65530 0646 [u::rw- g::r-- g:2001:--- m::r-- o::rw-]"},
        {"a new file where the folder's list names its owner", kOwner, kTeam,
         "u::r-x u:65533:-w- g::rwx m::rwx o::---", nullptr, 0,
         "0:65530 0660 [u::rw- u:65533:r-- g::rw- m::rw- o::---]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string folder = MakeSetFolder(dir, c.folderOwner, c.folderGroup, 0700);
        const std::string like = folder + "/M1.001", made = folder + "/.~M1.001-1-1.tmp";
        if (!GiveListed(folder, c.folderOwner, c.folderGroup, c.folderList))
            GTEST_SKIP() << "no access lists here";
        if (c.like) {
            PlantFile(like, c.folderOwner, c.folderGroup, 0600);
            ASSERT_TRUE(GiveListed(like, c.folderOwner, c.folderGroup, c.like));
        }
        ASSERT_EQ(
            RunAs(c.saver, c.saver ? ownerGroups : std::vector<gid_t>{},
                  [&] {
                      const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
                      const int likeFd = c.like ? OpenForAccess(like) : -1;
                      const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
                      if (fd < 0 || folderFd < 0 || (c.like && likeFd < 0))
                          return 1;
                      return (c.like ? GiveSetFileAccess(fd, likeFd, folderFd) : GiveMadeAccess(fd, folderFd))
                                 ? 0
                                 : 2;
                  }),
            0);
        EXPECT_EQ(AccessText(made), c.expected);
    }
}

// A folder its owner shares the usual way (an entry of a colleague's in
// its access list and its default list; a second colleague named in the
// access list alone): the first set the colleague or root saves there,
// under umask 022 or 077, lets the owner and every account the folder lets
// write open and save it in turn; an account named nowhere reads nothing.
TEST(AccessRules, TheFirstSetInAFolderSharedByADefaultListLetsItsWritersIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    constexpr uid_t kStranger = 65532;
    if (!Unknown(kStranger) || !Unknown(kOutsider))
        GTEST_SKIP() << "account 65531 or 65532 is known here";
    const std::string kDefault = "u::rwx u:65534:rwx g::--- m::rwx o::---";
    const struct {
        const char* name;
        std::string access;
        const char* list;  // the first set's header's
        std::vector<uid_t> writers;
    } cases[] = {
        {"one colleague in both lists",
         kDefault,
         "[u::rw- u:65533:rw- u:65534:rw- g::--- m::rw- o::---]",
         {kOwner, kColleague}},
        {"a second colleague in the access list alone",
         "u::rwx u:65531:rwx u:65534:rwx g::--- m::rwx o::---",
         "[u::rw- u:65531:r-- u:65533:rw- u:65534:rw- g::--- m::rw- o::---]",
         {kOwner, kOutsider, kColleague}},
    };
    for (const auto& c : cases)
        for (const uid_t first : {kColleague, uid_t{0}})
            for (const mode_t mask : {022, 077}) {
                SCOPED_TRACE(std::string(c.name) + ", saved first by " + std::to_string(first) + ", umask " +
                             std::to_string(mask));
                CTempDir dir;
                const std::string target = MakeSetFolder(dir, kOwner, kOwner, 0700);
                if (!GiveListed(target, kOwner, kOwner, c.access) ||
                    !SetList(target, "system.posix_acl_default", ParseList(kDefault)))
                    GTEST_SKIP() << "no access lists here";
                ASSERT_EQ(SaveAs(first, {}, target, kFirstSet, mask), 0);
                EXPECT_EQ(AccessText(target + "/HDRUSRDB.000"),
                          std::to_string(first) + ":" + std::to_string(first ? kColleague : kOwner) +
                              " 0660 " + c.list);
                const Files* saved = &kFirstSet;
                for (const uid_t writer : c.writers) {
                    SCOPED_TRACE("then " + std::to_string(writer));
                    EXPECT_TRUE(ReadsSet(writer, {}, target, *saved));
                    saved = saved == &kFirstSet ? &kSecondSet : &kFirstSet;
                    ASSERT_EQ(SaveAs(writer, {}, target, *saved, mask), 0);
                }
                EXPECT_TRUE(ReadsSet(c.writers.front(), {}, target, *saved));
                EXPECT_FALSE(Opens(kStranger, {kStranger}, target + "/HDRUSRDB.000", O_RDONLY));
            }
}

// Where the file system takes no access list (ramfs), the first set
// gives at least the read a file made there under umask 022 gives: the
// folder's owner reads root's set, the folder's group the set of an owner
// outside it; nobody gains write.
TEST(AccessRules, WithoutAccessListsTheFirstSetKeepsItsReaders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount and switch accounts";
    CMounted ramfs("ramfs");
    if (!ramfs.mounted)
        GTEST_SKIP() << "ramfs cannot be mounted here";
    const struct {
        const char* name;
        mode_t folder;
        uid_t saver;
        std::vector<gid_t> saverGroups;
        uid_t reader;
        std::vector<gid_t> readerGroups;
        const char* expected;
    } cases[] = {
        {"root's set in the owner's 0700 folder", 0700, 0, {}, kOwner, {kOwner}, "0:65530 0644"},
        {"an owner outside its folder's group, 0750",
         0750,
         kOwner,
         {kOwner},
         kColleague,
         {kColleague, kTeam},
         "65533:65533 0644"},
        {"an owner outside its folder's group, 0770",
         0770,
         kOwner,
         {kOwner},
         kColleague,
         {kColleague, kTeam},
         "65533:65533 0644"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = ramfs.at + "/company";
        std::filesystem::remove_all(target);
        ASSERT_EQ(::mkdir(target.c_str(), c.folder), 0);
        ASSERT_EQ(::chown(target.c_str(), kOwner, kTeam), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.folder), 0);
        ASSERT_EQ(SaveAs(c.saver, c.saverGroups, target, kFirstSet, 077), 0);
        for (const auto& [name, bytes] : kFirstSet) {
            EXPECT_EQ(AccessText(target + "/" + name), c.expected) << name;
            EXPECT_FALSE(Opens(c.reader, c.readerGroups, target + "/" + name, O_WRONLY)) << name;
        }
        EXPECT_TRUE(ReadsSet(c.reader, c.readerGroups, target, kFirstSet));
        EXPECT_FALSE(Opens(kOutsider, {kOutsider}, target + "/HDRUSRDB.000", O_RDONLY));
    }
}

// A setgid team folder whose group was changed without its files' (the
// set's files are of group 2000, the folder of 65530), the files 0660 or
// with a list naming a third group: after a save by the owner (a member of
// both groups, or in its session of the folder's group alone), by a
// colleague of both or by root, by exchange and file by file, every mix of
// the groups reads and writes each set file as it could before; a member
// of both does either. Where the file system keeps no access list and the
// saver cannot give the files' group, the save says so and the set stays.
TEST(AccessRules, ASetOfAnotherGroupStaysWithWhoeverCouldUseIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount, give files owners and switch accounts";
    constexpr gid_t kOld = 2000, kThird = 2002;
    for (const gid_t id : {kOld, kThird, kTeam})
        if (::getgrgid(id) != nullptr)
            GTEST_SKIP() << "group " << id << " is known here";
    CMounted ramfs("ramfs");
    const std::vector<gid_t> kBoth = {kOwner, kOld, kTeam}, kTeamOnly = {kOwner, kTeam};
    const struct {
        const char* name;
        bool onRamfs;
        mode_t folder;
        const char* list;  // the set files' (none: 0660)
        uid_t saver;
        std::vector<gid_t> groups;
        bool commits;
    } cases[] = {
        {"the owner, of both groups", false, 02770, nullptr, kOwner, kBoth, true},
        {"the owner, of the folder's group alone", false, 02770, nullptr, kOwner, kTeamOnly, true},
        {"a colleague of both groups", false, 02770, nullptr, kColleague, {kColleague, kOld, kTeam}, true},
        {"root", false, 02770, nullptr, 0, {}, true},
        {"the owner, of the folder's group alone, a third group named", false, 02770,
         "u::rw- g::rw- g:2002:r-- m::rw- o::---", kOwner, kTeamOnly, true},
        {"the owner, of the folder's group alone, others enter", false, 02775, nullptr, kOwner, kTeamOnly,
         true},
        {"ramfs, the owner of both groups", true, 02770, nullptr, kOwner, kBoth, true},
        {"ramfs, the owner of the folder's group alone", true, 02770, nullptr, kOwner, kTeamOnly, false},
        {"ramfs, root", true, 02770, nullptr, 0, {}, true},
    };
    const std::vector<std::vector<gid_t>> probes = {{kOutsider, kOld, kTeam},  {kOutsider, kOld},
                                                    {kOutsider, kTeam},        {kOutsider, kThird, kTeam},
                                                    {kOutsider, kThird, kOld}, {kOutsider}};
    for (const auto& c : cases)
        for (const int exchange : {0, EINVAL}) {
            SCOPED_TRACE(std::string(c.name) + (exchange ? ", file by file" : ""));
            if (c.onRamfs && !ramfs.mounted)
                GTEST_SKIP() << "ramfs cannot be mounted here";
            CTempDir dir;
            const std::string target =
                c.onRamfs ? ramfs.at + "/company" : MakeSetFolder(dir, kOwner, kTeam, 0);
            if (c.onRamfs) {
                std::filesystem::remove_all(target);
                ASSERT_EQ(::mkdir(target.c_str(), 0), 0);
                ASSERT_EQ(::chown(target.c_str(), kOwner, kTeam), 0);
            }
            ASSERT_EQ(::chmod(target.c_str(), c.folder), 0);
            for (const auto& [name, bytes] : kFirstSet) {
                const std::string path = target + "/" + name;
                WriteAllBytes(path, bytes);
                ASSERT_EQ(::chown(path.c_str(), kOwner, kOld), 0);
                ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
                if (c.list && !GiveListed(path, kOwner, kOld, c.list))
                    GTEST_SKIP() << "no access lists here";
            }
            // What each probe may do with each set file, as the kernel decides.
            const auto opens = [&] {
                std::map<std::tuple<std::size_t, std::string, int>, bool> may;
                for (std::size_t probe = 0; probe < probes.size(); ++probe)
                    for (const auto& [name, bytes] : kFirstSet)
                        for (const int mode : {O_RDONLY, O_WRONLY})
                            may[{probe, name, mode}] =
                                Opens(kOutsider, probes[probe], target + "/" + name, mode);
                return may;
            };
            const auto before = opens();
            std::string refusal;
            ASSERT_EQ(SaveAs(c.saver, c.groups, target, kSecondSet, 022, exchange, &refusal),
                      c.commits ? 0 : 2)
                << refusal;
            if (!c.commits) {
                const auto told = [&](const char* name) {
                    return "The set file " + target + "/" + name +
                           " lets group 2000 read and write it, but this account cannot give the set's new "
                           "files that group, and the file system there keeps no access lists to name it in, "
                           "so the set was not changed. Ask the folder's administrator to add this account "
                           "to group 2000, or to give the set's files the folder's group, then try again.";
                };
                EXPECT_TRUE(refusal == told("HDRUSRDB.000") || refusal == told("M1.001")) << refusal;
            }
            const Files& now = c.commits ? kSecondSet : kFirstSet;
            EXPECT_TRUE(ReadsSet(kOwner, kBoth, target, now));
            for (const auto& [probe, may] : opens()) {
                const auto& [index, name, mode] = probe;
                const std::vector<gid_t>& groups = probes[index];
                const std::string path = target + "/" + name;
                EXPECT_EQ(may, before.at(probe))
                    << (mode == O_RDONLY ? "read" : "write") << " by a member of "
                    << groups[1 % groups.size()] << " and " << groups.back() << ": " << AccessText(path);
                if (groups.size() == 3 && groups[1] == kOld) {
                    EXPECT_TRUE(may) << "a member of both groups: " << AccessText(path);
                }
            }
        }
}

namespace {
// Whether a file or folder could be marked immutable (on) or unmarked.
bool MarkImmutable(const std::string& path, bool on)
{
    return std::system(((on ? "chattr +i '" : "chattr -i '") + path + "' 2>/dev/null").c_str()) == 0;
}
}  // namespace

// Every save that fails says which file or folder stopped it and why, in
// words a user knows, and what to do; the set stays as it was.
TEST(SaveFailureTexts, EveryFailureNamesTheFolderAndWhy)
{
    const std::string kAfter = " then try again.";
    const struct {
        const char* name;
        int exchange;
        // The fault at the save's file operations, target given.
        std::function<int(const std::string& target, EFileOp op, const std::string& from,
                          const std::string& to)>
            fault;
        std::string (*expected)(const std::string& target);
    } cases[] = {
        {"the disk fills as the new files are flushed", 0,
         [](const std::string&, EFileOp op, const std::string&, const std::string&) {
             return op == EFileOp::sync ? ENOSPC : 0;
         },
         [](const std::string& target) {
             return "The disk holding " + target +
                    " is full, so the set there was not changed. Make room on that disk, then try again.";
         }},
        {"the account's quota ends as a file goes in, file by file", EINVAL,
         [](const std::string& target, EFileOp op, const std::string&, const std::string& to) {
             return op == EFileOp::rename && to == target + "/M1.001" ? EDQUOT : 0;
         },
         [](const std::string& target) {
             return "The disk holding " + target +
                    " is full, so the set there was not changed. Make room on that disk, then try again.";
         }},
        {"a colleague's folder under a new file's name after the check", EINVAL,
         [](const std::string& target, EFileOp op, const std::string&, const std::string& to) {
             if (op == EFileOp::rename && to == target + "/M2.002")
                 ::mkdir(to.c_str(), 0755);
             return 0;
         },
         [](const std::string& target) {
             return "The folder " + target +
                    "/M2.002 was put under the name of the set's file M2.002 while the save was in progress, "
                    "so "
                    "the set was not changed. Move or rename that folder, then try again.";
         }},
        {"the disk fills as the previous files are to be kept", EINVAL,
         [](const std::string& target, EFileOp op, const std::string& from, const std::string&) {
             return op == EFileOp::make && from.starts_with(target + "/.~previous files-") ? ENOSPC : 0;
         },
         [](const std::string& target) {
             return "The disk holding " + target +
                    " is full, so the set there was not changed. Make room on that disk, then try again.";
         }},
        {"an I/O error as a file goes in", EINVAL,
         [](const std::string& target, EFileOp op, const std::string&, const std::string& to) {
             return op == EFileOp::rename && to == target + "/M1.001" ? EIO : 0;
         },
         [](const std::string& target) {
             return "The new file " + target + "/M1.001 could not be put in place (" + std::strerror(EIO) +
                    "), so the set there was not changed. Check the disk, then try again.";
         }},
    };
    const Files kThird = {{"HDRUSRDB.000", {5}}, {"M1.001", {6}}, {"M2.002", {7}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string target = dir.File("company");
        ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
        ASSERT_EQ(SaveAs(0, {}, target, kFirstSet), 0);
        std::string refusal;
        EXPECT_EQ(SaveAs(0, {}, target, kThird, 022, c.exchange, &refusal,
                         [&](EFileOp op, const std::string& from, const std::string& to) {
                             return c.fault(target, op, from, to);
                         }),
                  2);
        EXPECT_EQ(refusal, c.expected(target));
        for (const auto& [name, bytes] : kFirstSet)
            EXPECT_EQ(ReadAllBytes(target + "/" + name), bytes) << name;
    }
}

// Begin's refusals of a folder no save can write: each names it, says why
// and what to do, and nothing is made there (no lock file either).
TEST(SaveFailureTexts, BeginNamesTheFolderNoSaveCanWrite)
{
    {
        CTempDir dir;
        const std::string file = dir.File("company");
        WriteAllBytes(file, {1});
        for (const std::string& target : {file, file + "/sets"}) {
            std::string refusal;
            EXPECT_EQ(SaveAs(0, {}, target, kFirstSet, 022, 0, &refusal), 1);
            EXPECT_EQ(refusal,
                      file +
                          " is a file, not a folder, so nothing was changed. Move or rename that file, "
                          "or choose another folder, then try again.");
        }
        const std::string target = dir.File(std::string(300, 'c'));
        std::string refusal;
        EXPECT_EQ(SaveAs(0, {}, target, kFirstSet, 022, 0, &refusal), 1);
        EXPECT_EQ(refusal, "The folder " + target + " could not be made (" + std::strerror(ENAMETOOLONG) +
                               "), so nothing was changed. Check its name and its disk, then try again.");
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount, mark and switch accounts";
    {
        CTempDir dir;
        const std::string parent = dir.File("sets"), target = parent + "/company";
        ASSERT_EQ(::mkdir(parent.c_str(), 0755), 0);
        if (MarkImmutable(parent, true)) {
            std::string refusal;
            EXPECT_EQ(SaveAs(0, {}, target, kFirstSet, 022, 0, &refusal), 1);
            EXPECT_TRUE(MarkImmutable(parent, false));
            EXPECT_EQ(refusal,
                      "The folder " + parent +
                          " is marked immutable, so nothing was changed. Ask its administrator to remove "
                          "the mark, then try again.");
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
    {
        CMounted tmpfs("tmpfs");
        if (tmpfs.mounted) {
            const std::string target = tmpfs.at + "/company";
            ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
            ASSERT_EQ(SaveAs(0, {}, target, kFirstSet), 0);
            ASSERT_EQ(::mount(nullptr, tmpfs.at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
            std::string refusal;
            EXPECT_EQ(SaveAs(0, {}, target, kSecondSet, 022, 0, &refusal), 1);
            EXPECT_EQ(refusal,
                      "The folder " + target +
                          " is on a read-only file system, so nothing was changed. Choose a folder on "
                          "another disk, or have that one mounted for writing, then try again.");
            EXPECT_TRUE(ReadsSet(0, {}, target, kFirstSet));
        }
    }
    // A default list that gives a new file's owner read only: the owner's
    // save is refused before it locks.
    CTempDir dir;
    const std::string target = MakeSetFolder(dir, kOwner, kOwner, 0700);
    if (!SetList(target, "system.posix_acl_default", ParseList("u::r-- g::--- o::---")))
        GTEST_SKIP() << "no access lists here";
    std::string refusal;
    EXPECT_EQ(SaveAs(kOwner, {}, target, kFirstSet, 022, 0, &refusal), 1);
    EXPECT_EQ(refusal,
              "The folder " + target +
                  " gives the owner of each file and folder made in it only u::r-- (its default access "
                  "list), so this account could not write the set's files there, and nothing was changed. "
                  "Ask the folder's owner or administrator to give the owner u::rwx in that list, then try "
                  "again.");
    EXPECT_TRUE(std::filesystem::is_empty(target));
}

// Lists of every shape (drawn from a fixed sequence), replaced by root and
// by an account that can give neither the owner nor the group, in folders
// that let every probe in, narrow some of them, or deny a named group: no
// account but the saver, in any mix of the groups, reads or writes the new
// file where it could not read or write the old one.
TEST(AccessRules, NobodyGainsWhateverTheList)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files owners and switch accounts";
    for (const uid_t id : {uid_t{1003}, uid_t{1004}, uid_t{1005}, uid_t{1006}})
        if (!Unknown(id))
            GTEST_SKIP() << "account " << id << " is known here";
    const char* const folders[] = {"u::rwx g::rwx o::rwx", "u::rwx g::rwx g:2001:r-x m::rwx o::rwx",
                                   "u::rwx u:1003:r-x g::rwx g:2002:--x m::rwx o::r-x"};
    const struct {
        uid_t account;
        std::vector<gid_t> groups;
    } probes[] = {{1005, {1005}},       {1003, {1003}},       {1003, {2001}}, {1004, {2000}},
                  {1004, {2001}},       {1004, {2002}},       {1004, {2003}}, {1004, {2000, 2002}},
                  {1004, {2001, 2002}}, {1004, {2000, 2003}}, {1004, {1004}}};
    std::uint32_t state = 93;
    const auto draw = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFFu;
    };
    const auto perms = [](unsigned bits) {
        return std::string((bits & 4) ? "r" : "-") + ((bits & 2) ? "w" : "-") + ((bits & 1) ? "x" : "-");
    };
    for (int n = 0; n < 24; ++n) {
        std::string list = "u::" + perms(draw());
        bool named = false;
        for (const char* entry : {"u:1003:", "g::", "g:2000:", "g:2001:", "g:2002:"})
            if (entry[2] == ':' || (draw() & 1)) {
                named = named || entry[2] != ':';
                list += std::string(" ") + entry + perms(draw());
            }
        if (named)
            list += " m::" + perms(draw());
        list += " o::" + perms(draw());
        for (const char* folderList : folders)
            for (const uid_t saver : {uid_t{0}, uid_t{1006}}) {
                SCOPED_TRACE(list + " in a folder " + folderList + ", saved by " + std::to_string(saver));
                CTempDir dir;
                const std::string folder = MakeSetFolder(dir, 0, 2000, 0777);
                const std::string like = folder + "/M1.001", made = folder + "/.~M1.001-1-1.tmp";
                if (!GiveListed(folder, 0, 2000, folderList))
                    GTEST_SKIP() << "no access lists here";
                PlantFile(like, 1005, 2000, 0600);
                ASSERT_TRUE(GiveListed(like, 1005, 2000, list));
                PlantFile(made, saver, saver ? 2003 : 0, 0600);
                ASSERT_EQ(RunAs(saver, saver ? std::vector<gid_t>{2003} : std::vector<gid_t>{},
                                [&] {
                                    const int fd = ::open(made.c_str(), O_RDWR);
                                    const int likeFd = OpenForAccess(like);
                                    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
                                    return fd >= 0 && likeFd >= 0 && folderFd >= 0 &&
                                                   GiveSetFileAccess(fd, likeFd, folderFd)
                                               ? 0
                                               : 1;
                                }),
                          0);
                for (const auto& probe : probes)
                    for (const int mode : {O_RDONLY, O_WRONLY})
                        EXPECT_TRUE(Opens(probe.account, probe.groups, like, mode) ||
                                    !Opens(probe.account, probe.groups, made, mode))
                            << probe.account << " of " << probe.groups.front()
                            << (probe.groups.size() > 1 ? " and more" : "") << " gained "
                            << (mode == O_RDONLY ? "read" : "write") << ": " << AccessText(made);
            }
    }
}

// Folders of every shape (lists drawn from a fixed sequence, some sticky,
// some with a default list): the file root or the folder's owner makes
// there where no set is lets every account the folder lets write read it
// (so each can open and save the set), and write it only where the folder
// lets that account write (no default list deciding). The accounts named
// are of the groups the system lists for them (none); an account of no
// list probes the groups in every mix.
TEST(AccessRules, AFirstSetLetsInEveryWriterAndNobodyMore)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files owners and switch accounts";
    for (const uid_t id : {uid_t{1003}, uid_t{1004}, uid_t{1005}})
        if (!Unknown(id))
            GTEST_SKIP() << "account " << id << " is known here";
    const struct {
        uid_t account;
        std::vector<gid_t> groups;
    } probes[] = {{1005, {1005}}, {1003, {1003}}, {1004, {2000}},       {1004, {2001}},
                  {1004, {2002}}, {1004, {1004}}, {1004, {2000, 2002}}, {1004, {2001, 2002}}};
    std::uint32_t state = 89;
    const auto draw = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFFu;
    };
    const auto perms = [](unsigned bits) {
        return std::string((bits & 4) ? "r" : "-") + ((bits & 2) ? "w" : "-") + ((bits & 1) ? "x" : "-");
    };
    const auto drawList = [&] {
        std::string list = "u::" + perms(draw() | 7);
        bool named = false;
        for (const char* entry : {"u:1003:", "g::", "g:2001:", "g:2002:"})
            if (entry[2] == ':' || (draw() & 1)) {
                named = named || entry[2] != ':';
                list += std::string(" ") + entry + perms(draw());
            }
        if (named)
            list += " m::" + perms(draw() | 1);
        return list + " o::" + perms(draw());
    };
    for (int n = 0; n < 24; ++n) {
        const std::string access = drawList();
        const std::string defaults = (draw() % 3) == 0 ? drawList() : std::string();
        const bool sticky = (draw() % 4) == 0;
        for (const uid_t saver : {uid_t{0}, uid_t{1005}}) {
            SCOPED_TRACE(access + (defaults.empty() ? "" : ", default " + defaults) +
                         (sticky ? ", sticky" : "") + ", saved by " + std::to_string(saver));
            CTempDir dir;
            const std::string folder = MakeSetFolder(dir, 1005, 2000, 0777);
            if (!GiveListed(folder, 1005, 2000, access) ||
                (!defaults.empty() && !SetList(folder, "system.posix_acl_default", ParseList(defaults))))
                GTEST_SKIP() << "no access lists here";
            struct stat st;
            ASSERT_EQ(::stat(folder.c_str(), &st), 0);
            if (sticky) {
                ASSERT_EQ(::chmod(folder.c_str(), (st.st_mode & 07777) | S_ISVTX), 0);
            }
            const std::string made = folder + "/HDRUSRDB.000";
            ASSERT_EQ(RunAs(saver, saver ? std::vector<gid_t>{1005} : std::vector<gid_t>{},
                            [&] {
                                const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
                                const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
                                return fd >= 0 && folderFd >= 0 && GiveMadeAccess(fd, folderFd) ? 0 : 1;
                            }),
                      0);
            for (const auto& probe : probes) {
                if (probe.account == saver)
                    continue;
                const bool writes = TriedAs(probe.account, probe.groups,
                                            [&] { return ::access(folder.c_str(), W_OK | X_OK) == 0; });
                const std::string who = std::to_string(probe.account) + " of " +
                                        std::to_string(probe.groups.front()) +
                                        (probe.groups.size() > 1 ? " and more" : "");
                if (writes || probe.account == 1005) {
                    EXPECT_TRUE(Opens(probe.account, probe.groups, made, O_RDONLY))
                        << who << " cannot read: " << AccessText(made);
                }
                if (defaults.empty() && (!writes || sticky)) {
                    EXPECT_FALSE(Opens(probe.account, probe.groups, made, O_WRONLY))
                        << who << " writes: " << AccessText(made);
                }
            }
        }
    }
}
