#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/NAVDB/NavDataInstall.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/DiskSetImport.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "DiskHelpers.h"
#include "UserSetFixture.h"
#include "foundation/DbLatLon.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderIdentity.h"
#include "support/ScriptedMessageBox.h"
#include "tools/navdbbuild/NavDbBuilder.h"
#include "tools/navdbbuild/NavDbDescription.h"

extern char** environ;

// The system calls of a save, an import, an export and an install, traced
// by strace: from the operation's start (the steps the documents run
// around the writer included), every name a call takes is one entry of a
// folder the process holds by its descriptor (or such a descriptor's
// /proc/self/fd path and one entry), but for the exchange of the stage and
// the set folder, the looks at its two names around it, and the lines of
// kStillByName.
namespace {

// Calls that still go by name, each at its one call site: the call's
// shape, its descriptor where it has one ("<fd ...>"), the names it takes
// ("<set>" the set folder, "<tmp>" the folder it stands in, "<above>" the
// folders above that, "<disk>" a disk read, ".~<temp>" a temporary, "<set
// file>" a numbered file), and the function that makes it (a frame of the
// call's stack). Each names a path once in an operation: a second call of
// the same shape and path fails. Take a line off once no call is made so
// (the test says which).
const std::map<std::string, std::string> kStillByName = {
    // A disk of an import or install, opened once as chosen: ReadDisk's
    // hold of the disk by its path (CHeldFolder::Hold, whose open strace
    // shows in HoldUnlisted); its files are read through that descriptor.
    {"openat(\"<disk>\")", "CHeldFolder::HoldUnlisted"},
};

// A traced system call.
struct CCall {
    std::string phase;  // the test's step it belongs to
    std::string name;
    std::vector<std::string> args;  // as strace shows them
    std::string result;
    std::vector<std::string> frames;  // "module: function", innermost first
    std::string text;                 // the whole line
};

// strace's marker of the checked step, made by the test.
constexpr const char* kPhaseMark = "/mdn-trace-phase/";
// getcpu's answer once strace traces this process (it answers in its stead).
constexpr long kReadyValue = 7777;

// Splits an argument list at its top-level commas (quotes, braces,
// brackets and parentheses kept whole).
std::vector<std::string> SplitArgs(const std::string& text)
{
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            current += c;
            if (c == '\\' && i + 1 < text.size())
                current += text[++i];
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '{' || c == '[' || c == '(')
            ++depth;
        else if (c == '}' || c == ']' || c == ')')
            --depth;
        else if (c == ',' && depth == 0) {
            args.push_back(current);
            current.clear();
            if (i + 1 < text.size() && text[i + 1] == ' ')
                ++i;
            continue;
        }
        current += c;
    }
    if (!current.empty())
        args.push_back(current);
    return args;
}

// The text of a quoted argument ("..." with C escapes); nullopt for NULL
// or an address.
std::optional<std::string> Unquote(const std::string& arg)
{
    if (arg.size() < 2 || arg.front() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < arg.size() && arg[i] != '"'; ++i) {
        if (arg[i] != '\\' || i + 1 >= arg.size()) {
            out += arg[i];
            continue;
        }
        const char e = arg[++i];
        if (e == 'x' && i + 2 < arg.size()) {
            out += static_cast<char>(std::stoi(arg.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (e >= '0' && e <= '7') {
            std::size_t n = 0;
            int value = 0;
            while (n < 3 && i < arg.size() && arg[i] >= '0' && arg[i] <= '7')
                value = value * 8 + (arg[i++] - '0'), ++n;
            --i;
            out += static_cast<char>(value);
        } else {
            const std::map<char, char> plain = {
                {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'v', '\v'}, {'f', '\f'}};
            out += plain.count(e) ? plain.at(e) : e;
        }
    }
    return out;
}

// A descriptor argument ("5</tmp/x>", "AT_FDCWD</tmp>"): its number
// (AT_FDCWD for the current folder) and the path strace shows for it.
std::pair<int, std::string> Descriptor(const std::string& arg)
{
    const std::size_t open = arg.find('<');
    const std::string number = arg.substr(0, open);
    std::string path = open == std::string::npos ? "" : arg.substr(open + 1, arg.size() - open - 2);
    if (path.ends_with(" (deleted)"))
        path.resize(path.size() - 10);
    if (number == "AT_FDCWD")
        return {AT_FDCWD, path};
    try {
        return {std::stoi(number), path};
    } catch (const std::exception&) {
        return {-1, path};
    }
}

// One line of strace's output, "PID  call(args) = result"; pending keeps
// each thread's unfinished call.
std::optional<CCall> ParseLine(std::string line, std::map<std::string, std::string>& pending)
{
    const std::size_t space = line.find(' ');
    if (space == std::string::npos)
        return std::nullopt;
    const std::string pid = line.substr(0, space);
    line = line.substr(line.find_first_not_of(' ', space));
    if (line.starts_with("<... ")) {
        const std::size_t resumed = line.find(" resumed>");
        if (resumed == std::string::npos || !pending.count(pid))
            return std::nullopt;
        line = pending[pid] + line.substr(resumed + 9);
        pending.erase(pid);
    } else if (line.ends_with("<unfinished ...>")) {
        pending[pid] = line.substr(0, line.size() - 16);
        return std::nullopt;
    }
    const std::size_t paren = line.find('(');
    if (paren == std::string::npos || line.starts_with("---") || line.starts_with("+++"))
        return std::nullopt;
    CCall call;
    call.name = line.substr(0, paren);
    call.text = line;
    int depth = 0;
    bool quoted = false;
    std::size_t end = paren;
    for (; end < line.size(); ++end) {
        const char c = line[end];
        if (quoted) {
            if (c == '\\')
                ++end;
            else if (c == '"')
                quoted = false;
        } else if (c == '"')
            quoted = true;
        else if (c == '(' || c == '{' || c == '[')
            ++depth;
        else if ((c == ')' || c == '}' || c == ']') && --depth == 0)
            break;
    }
    call.args = SplitArgs(line.substr(paren + 1, end - paren - 1));
    const std::size_t equals = line.find("= ", end);
    call.result = equals == std::string::npos ? "" : line.substr(equals + 2);
    return call;
}

// A function as a stack line shows it, without its parameters and clones.
std::string FunctionName(std::string function)
{
    static const std::regex noise(
        R"(\(anonymous namespace\)::|\[abi:cxx11\]|std::__cxx11::| \[clone [^\]]*\])");
    function = std::regex_replace(function, noise, "");
    const std::size_t parameters = function.find('(');
    return parameters == std::string::npos ? function : function.substr(0, parameters);
}

// The traced process's calls, from strace's output with its stack lines.
std::vector<CCall> ParseTrace(const std::string& path)
{
    std::vector<CCall> calls;
    std::map<std::string, std::string> pending;
    std::ifstream in(path);
    std::string phase;
    bool lastKept = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(" > ")) {
            // " > /lib/libx.so(function+0x12) [0x34]"
            if (!lastKept)
                continue;
            const std::size_t open = line.find('(');
            const std::size_t plus = line.rfind('+');
            if (open == std::string::npos || plus == std::string::npos || plus < open)
                continue;
            std::string module = line.substr(3, open - 3);
            module = module.substr(module.rfind('/') + 1);
            if (module.starts_with("libc.so") || module.starts_with("ld-linux"))
                continue;
            calls.back().frames.push_back(module + ": " +
                                          FunctionName(line.substr(open + 1, plus - open - 1)));
            continue;
        }
        std::optional<CCall> call = ParseLine(line, pending);
        lastKept = false;
        if (!call || call->name == "getcpu")
            continue;
        const auto marked = [&](std::size_t arg) {
            const auto mark = arg < call->args.size() ? Unquote(call->args[arg]) : std::nullopt;
            if (mark && mark->starts_with(kPhaseMark))
                phase = mark->substr(std::string(kPhaseMark).size());
            return mark && mark->starts_with(kPhaseMark);
        };
        if (marked(0) || marked(1))
            continue;
        call->phase = phase;
        calls.push_back(std::move(*call));
        lastKept = true;
    }
    return calls;
}

// strace attached to this process from Start to Stop.
class CSyscallTrace {
public:
    explicit CSyscallTrace(std::string folder) : m_folder(std::move(folder)) {}
    ~CSyscallTrace() { Stop(); }
    CSyscallTrace(const CSyscallTrace&) = delete;
    CSyscallTrace& operator=(const CSyscallTrace&) = delete;

    // Empty once every later call of this process is traced; else why not.
    // The calls' stacks (their innermost function as this strace unwinds
    // them) only where MDN_TRACE_STACKS is set: unwinding every traced
    // call takes ten times as long as the rest of the trace.
    std::string Start()
    {
        std::string why = StartStrace(std::getenv("MDN_TRACE_STACKS") != nullptr);
        return why.empty() ? why : StartStrace(false);
    }
    // Marks the start of the test's next step in the trace.
    static void Phase(const std::string& name) { ::access((kPhaseMark + name).c_str(), F_OK); }
    // Detaches strace; its output complete.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGINT);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    std::string Output() const { return m_folder + "/strace.out"; }

private:
    std::string StartStrace(bool stacks)
    {
        const std::string pid = std::to_string(getpid());
        std::vector<std::string> args = {"strace", "-f",
                                         "-y",     "-qq",
                                         "-e",     "trace=%file,close,dup,dup2,dup3,getcpu",
                                         "-e",     "inject=getcpu:retval=" + std::to_string(kReadyValue),
                                         "-o",     Output(),
                                         "-p",     pid};
        if (stacks)
            args.insert(args.begin() + 1, "-k");
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const std::string errors = m_folder + "/strace.err";
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = posix_spawnp(&m_pid, "strace", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            m_pid = -1;
            return "strace cannot be started: " + std::string(strerror(spawned));
        }
        prctl(PR_SET_PTRACER, m_pid, 0, 0, 0);  // where Yama allows only ancestors
        // Traced from strace's first injected answer on.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (syscall(SYS_getcpu, nullptr, nullptr, nullptr) != kReadyValue) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                std::ifstream in(errors);
                return "strace cannot trace this process: " +
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            if (std::chrono::steady_clock::now() > until) {
                Stop();
                return "strace did not attach";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }
    std::string m_folder;
    pid_t m_pid = -1;
};

// Where a call that takes names has them: (descriptor argument, or -1 for
// the current folder; name argument).
using CNameArgs = std::vector<std::pair<int, int>>;
const std::map<std::string, CNameArgs>& NameArgs()
{
    static const std::map<std::string, CNameArgs> names = [] {
        std::map<std::string, CNameArgs> m;
        for (const char* call :
             {"open",         "creat",     "stat",     "lstat",     "access",    "mkdir",      "rmdir",
              "unlink",       "chmod",     "chown",    "lchown",    "truncate",  "readlink",   "statfs",
              "getxattr",     "lgetxattr", "setxattr", "lsetxattr", "listxattr", "llistxattr", "removexattr",
              "lremovexattr", "utime",     "utimes",   "mknod",     "chdir",     "chroot",     "execve"})
            m[call] = {{-1, 0}};
        for (const char* call : {"openat", "openat2", "mkdirat", "unlinkat", "fchmodat", "fchmodat2",
                                 "fchownat", "newfstatat", "statx", "faccessat", "faccessat2", "readlinkat",
                                 "utimensat", "futimesat", "mknodat", "name_to_handle_at", "execveat"})
            m[call] = {{0, 1}};
        m["rename"] = m["link"] = {{-1, 0}, {-1, 1}};
        m["symlink"] = {{-1, 1}};
        m["renameat"] = m["renameat2"] = m["linkat"] = {{0, 1}, {2, 3}};
        m["symlinkat"] = {{1, 2}};
        m["inotify_add_watch"] = {{-1, 1}};
        return m;
    }();
    return names;
}

// The path a name argument stands for: the name where it is absolute,
// else joined to its descriptor's path as strace shows it.
std::optional<std::string> NamedPath(const CCall& call, int dirArg, int nameArg)
{
    if (nameArg >= static_cast<int>(call.args.size()))
        return std::nullopt;
    const std::optional<std::string> name = Unquote(call.args[static_cast<std::size_t>(nameArg)]);
    if (!name || name->starts_with("/") || dirArg < 0)
        return name;
    const std::string dir = Descriptor(call.args[static_cast<std::size_t>(dirArg)]).second;
    return dir.empty() ? *name : dir + "/" + *name;
}

bool IsOpen(const std::string& call)
{
    return call == "open" || call == "openat" || call == "openat2" || call == "creat";
}
bool IsLook(const std::string& call)
{
    return call == "newfstatat" || call == "statx" || call == "lstat" || call == "stat";
}
// A call that changes which names a folder holds.
bool ChangesNames(const CCall& call)
{
    static const std::set<std::string> changing = {"mkdir",   "mkdirat",   "unlink",    "unlinkat", "rmdir",
                                                   "rename",  "renameat",  "renameat2", "link",     "linkat",
                                                   "symlink", "symlinkat", "mknod",     "mknodat",  "creat"};
    if (changing.count(call.name))
        return true;
    return IsOpen(call.name) && std::any_of(call.args.begin(), call.args.end(), [](const std::string& arg) {
               return arg.find("O_CREAT") != std::string::npos;
           });
}

// The folders of a case by what they are ("<set>"), for the calls' shapes;
// the last the folder every other is in.
using CLabels = std::vector<std::pair<std::string, std::string>>;

// A path in the words of the case: its folders by label (the longest
// first), the folders above them, the writer's temporaries and descriptor
// numbers without their numbers.
std::string Shape(const std::string& path, const CLabels& labels)
{
    std::string out = path;
    for (const auto& [folder, label] : labels)
        if (path == folder || path.starts_with(folder + "/")) {
            out = label + path.substr(folder.size());
            break;
        } else if (&label == &labels.back().second && (folder.starts_with(path + "/") || path == "/"))
            out = "<above>";
    static const std::regex temporary(R"(\.~[^/]*-[0-9]+-[0-9]+\.tmp)");
    static const std::regex descriptor(R"(/proc/(self|thread-self|[0-9]+)/fd/[0-9]+)");
    static const std::regex setFile(R"(/[A-Za-z0-9_]+\.[0-9]{3}$)");
    out = std::regex_replace(out, temporary, ".~<temp>");
    out = std::regex_replace(out, setFile, "/<set file>");
    return std::regex_replace(out, descriptor, "/proc/self/fd/<n>");
}

// What an operation is checked against.
struct CTraced {
    std::string target;  // the set folder
    CLabels labels;
};

// Whether a path is one of the system's own (mounts, configuration), no
// folder a colleague may change.
bool IsSystemPath(const std::string& path)
{
    for (const char* prefix : {"/etc/", "/usr/", "/lib/", "/lib64/", "/sys/", "/dev/"})
        if (path.starts_with(prefix))
            return true;
    // /proc's own files; not its links to folders and files anywhere (a
    // process's root, its current folder, its descriptors).
    static const std::regex links(R"(^/proc/[^/]+(/task/[^/]+)?/(root|cwd|exe|fd|map_files)(/|$))");
    return path.starts_with("/proc/") && !std::regex_search(path, links);
}

// A call of the checked steps that takes a name other than one entry of a
// folder held by its descriptor.
struct COffence {
    std::string shape;                // "call(folder, name)" in the case's words
    std::string where;                // the whole call and its stack
    std::string paths;                // the paths it names
    std::vector<std::string> frames;  // its stack, innermost first
};
std::vector<COffence> Offences(const std::vector<CCall>& calls, const CTraced& traced, bool& opened)
{
    std::set<int> held;  // descriptors this process opened while traced
    std::vector<COffence> found;
    std::vector<bool> byName(calls.size(), false);
    std::vector<std::string> shapes(calls.size());
    std::vector<std::string> paths(calls.size());
    const std::string self = "/proc/" + std::to_string(getpid()) + "/fd/";
    opened = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const CCall& call = calls[i];
        const std::pair<int, std::string> result = Descriptor(call.result);
        const bool succeeded = result.first >= 0;
        if (call.name == "close" && !call.args.empty()) {
            held.erase(Descriptor(call.args[0]).first);
            continue;
        }
        const auto names = NameArgs().find(call.name);
        const bool dup = call.name == "dup" || call.name == "dup2" || call.name == "dup3";
        if (dup && succeeded)
            held.insert(result.first);
        if (names == NameArgs().end()) {
            // Another call that takes a name (strace's %file): named whole.
            if (!dup && call.phase == "checked") {
                byName[i] = true;
                shapes[i] = call.name + "(?)";
            }
            continue;
        }
        bool taken = false;
        std::string shape;
        std::string named;
        for (const auto& [dirArg, nameArg] : names->second) {
            if (nameArg >= static_cast<int>(call.args.size()))
                continue;
            const std::optional<std::string> name = Unquote(call.args[nameArg]);
            const std::pair<int, std::string> dir =
                dirArg < 0 ? std::pair<int, std::string>{AT_FDCWD, ""} : Descriptor(call.args[dirArg]);
            if (!name || (name->empty() && call.text.find("AT_EMPTY_PATH") != std::string::npos))
                continue;  // the descriptor itself
            if (IsOpen(call.name) && succeeded && NamedPath(call, dirArg, nameArg) == traced.target)
                opened = true;
            bool fine = false;
            static const std::regex here(R"(/\.(?=/|$))");
            std::string plain = std::regex_replace("/" + *name, here, "");  // "./" names nothing more
            plain.erase(0, std::min<std::size_t>(plain.size(), 1));
            if (name->starts_with("/")) {
                std::smatch m;
                static const std::regex procFd(
                    R"(^/proc/(?:self|thread-self|[0-9]+)/fd/([0-9]+)(?:/([^/]+))?$)");
                fine = IsSystemPath(*name) ||
                       (std::regex_match(plain, m, procFd) &&
                        (name->starts_with("/proc/self/") || name->starts_with("/proc/thread-self/") ||
                         name->starts_with(self)) &&
                        held.count(std::stoi(m[1].str())));
            } else if (dir.first != AT_FDCWD && held.count(dir.first))
                fine = plain.find('/') == std::string::npos;  // ".." too: no link on the way
            if (fine)
                continue;
            const bool relative = dir.first != AT_FDCWD && !name->starts_with("/");
            shape += std::string(shape.empty() ? "" : ", ") +
                     (relative ? "<fd " + Shape(dir.second, traced.labels) + ">, " : "") + "\"" +
                     Shape(*name, traced.labels) + "\"";
            named += " " + NamedPath(call, dirArg, nameArg).value_or(*name);
            taken = true;
        }
        if (IsOpen(call.name) && succeeded)
            held.insert(result.first);
        if (taken && call.phase == "checked") {
            byName[i] = true;
            shapes[i] = call.name + "(" + shape + ")";
            paths[i] = named;
        }
    }
    // The exchange, and the looks at its names between the changes before and after it.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name != "renameat2" || calls[i].text.find("RENAME_EXCHANGE") == std::string::npos)
            continue;
        byName[i] = false;
        const std::set<std::optional<std::string>> exchanged = {NamedPath(calls[i], 0, 1),
                                                                NamedPath(calls[i], 2, 3)};
        const auto looksAtExchanged = [&](const CCall& call) {
            if (!IsLook(call.name))
                return false;
            const auto [dirArg, nameArg] = NameArgs().at(call.name).front();
            return exchanged.count(NamedPath(call, dirArg, nameArg)) != 0;
        };
        for (std::size_t j = i; j-- > 0 && !ChangesNames(calls[j]);)
            if (looksAtExchanged(calls[j]))
                byName[j] = false;
        for (std::size_t j = i + 1; j < calls.size() && !ChangesNames(calls[j]); ++j)
            if (looksAtExchanged(calls[j]))
                byName[j] = false;
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (!byName[i])
            continue;
        std::string where = calls[i].text;
        for (std::size_t f = 0; f < calls[i].frames.size() && f < 12; ++f)
            where += "\n      at " + calls[i].frames[f];
        found.push_back({shapes[i], where, paths[i], calls[i].frames});
    }
    return found;
}

class WriterNameTrace : public UserSetTest {
protected:
    // A company set of system type 2 saved in folder (made).
    void SaveCompanyIn(const std::string& folder)
    {
        UseSystemType(2);
        CCompanyDBSet set;
        set.SetSystemType(2);
        ASSERT_EQ(set.eCreateNew(m_dir.File("unused")), 0);
        std::string error;
        ASSERT_TRUE(BuildCompanySet("title ACME AIR\nairport KAAA 40.5 -73.25\nwaypoint ALPHA 40.0 -72.0\n",
                                    set, error))
            << error;
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(set.SaveSetToFolder(folder).Saved());
    }
    // A pilot set of system type 3 with two points.
    std::unique_ptr<CPilotDBSet> MakePilotSet()
    {
        UseSystemType(3);
        auto set = std::make_unique<CPilotDBSet>();
        set->SetSystemType(3);
        set->SetSetKind(3);
        EXPECT_EQ(set->CreateEmptySet(m_dir.File("unused"), 3), 0);
        set->SetNavSet(&m_nav);
        CWaypointRec waypoint;
        waypoint.SetIdent("PW1");
        waypoint.SetPosition(CDbLatLon(40 * kDeg), CDbLatLon(-73 * kDeg));
        set->CreateDatabase(CPilotDBSet::typeWaypoint);
        EXPECT_GE(set->AddRecord(CPilotDBSet::typeWaypoint, waypoint), 0);
        CAirportRec airport;
        airport.SetIdent("PA1");
        airport.SetPosition(CDbLatLon(41 * kDeg), CDbLatLon(-72 * kDeg));
        set->CreateDatabase(CPilotDBSet::typeAirport);
        EXPECT_GE(set->AddRecord(CPilotDBSet::typeAirport, airport), 0);
        set->TouchModificationTime();
        return set;
    }
    // The offences of act, traced after open (whose descriptors count).
    // Skips where nothing can be traced.
    std::vector<COffence> TraceCalls(const CTraced& traced, const std::function<void()>& open,
                                     const std::function<void()>& act)
    {
        CTempDir traceDir;
        CSyscallTrace trace(traceDir.Path());
        const std::string why = trace.Start();
        if (!why.empty()) {
            [&] { GTEST_SKIP() << why; }();
            return {};
        }
        CSyscallTrace::Phase("open");
        open();
        CSyscallTrace::Phase("checked");
        act();
        CSyscallTrace::Phase("done");
        trace.Stop();
        bool opened = false;
        auto found = Offences(ParseTrace(trace.Output()), traced, opened);
        EXPECT_TRUE(opened) << "the set folder " << traced.target << " was never opened";
        return found;
    }
    // Fails on each offence of act that is not still by name at its call
    // site, and on a second one of the same shape and path.
    void Trace(const CTraced& traced, const std::function<void()>& open, const std::function<void()>& act)
    {
        std::set<std::pair<std::string, std::string>> met;
        for (const COffence& offence : TraceCalls(traced, open, act)) {
            const auto still = kStillByName.find(offence.shape);
            if (still == kStillByName.end() || !MadeBy(offence.frames, still->second)) {
                ADD_FAILURE() << "A name not of a held folder: " << offence.shape << "\n    "
                              << offence.where;
                continue;
            }
            m_seen.insert(offence.shape);
            if (!met.insert({offence.shape, offence.paths}).second)
                ADD_FAILURE() << "A second call by name: " << offence.shape << "\n    " << offence.where;
        }
    }
    // Whether the innermost frame of our own code is function (true where
    // the trace has no stacks).
    static bool MadeBy(const std::vector<std::string>& frames, const std::string& function)
    {
        for (const std::string& frame : frames) {
            if (frame.find("libstdc++") == 0 || frame.find("libasan") == 0 || frame.find("libubsan") == 0 ||
                frame.find("libgcc") == 0)
                continue;
            return frame.ends_with(": " + function) || frame.ends_with("::" + function);
        }
        return frames.empty();
    }

    static constexpr double kDeg = 0.017453292519943295;
    std::set<std::string> m_seen;  // the offences met, allowed or not
    CScriptedMessageBox m_boxes;
};

// A company save by exchange and file by file, a pilot save, an import,
// exports and an install: from the operation's start, each call names one
// entry of a folder held by its descriptor.
TEST_F(WriterNameTrace, EveryNameIsOneEntryOfAHeldFolder)
{
    // The set folder, the folder beside it, and the disks read.
    const auto labels = [&](const std::string& target, CLabels disks = {}) {
        disks.emplace_back(target, "<set>");
        disks.emplace_back(m_dir.Path(), "<tmp>");
        return CTraced{target, disks};
    };
    const std::string disk = m_dir.File("disk"), disk1 = m_dir.File("nav-disk1"),
                      disk2 = m_dir.File("nav-disk2");
    std::unique_ptr<CCompanyDBSet> company;
    CPilotDBSet opened;
    std::unique_ptr<CPilotDBSet> pilot;
    CQuietImportUi importUi;
    CQuietInstallUi installUi;
    installUi.m_next = disk2;
    const std::string drive = m_dir.File("drive");
    CFolderIdentity chosen;
    const auto exportTo = [&](const std::string& folder, bool vrnl) {
        EXPECT_TRUE(PrepareExportFolder(folder, vrnl, chosen, [] { return true; }));
        EXPECT_EQ(pilot->eExportToDisk(ExportTargetFolder(folder, vrnl), 0, pilot->GetDatabaseCount() - 1, 1,
                                       1, &chosen),
                  0);
        chosen = CFolderIdentity();
    };
    // Each made, then traced from the set's open or the disk's choice (whose
    // descriptors count), checked from the operation's start on.
    struct COperation {
        const char* what;
        std::string folder;
        std::function<void()> prepare, open, act;
        CLabels disks = {};
    };
    const auto openCompany = [&](const std::string& folder) {
        company = std::make_unique<CCompanyDBSet>();
        company->SetSystemType(CCompanyDBSet::GetUserDBFileType(folder + "/HDRUSRDB.000"));
        ASSERT_EQ(company->eLoadFromPath(folder), 0);
        std::string error;
        ASSERT_TRUE(BuildCompanySet("airport KDDD 38.5 -75.0", *company, error)) << error;
    };
    const std::vector<COperation> operations = {
        {"company save by exchange", m_dir.File("company"), [&] { SaveCompanyIn(m_dir.File("company")); },
         [&] { openCompany(m_dir.File("company")); },
         [&] { EXPECT_TRUE(company->SaveSetToFolder(m_dir.File("company")).Saved()); }},
        {"company save file by file", m_dir.File("company-by-file"),
         [&] {
             SaveCompanyIn(m_dir.File("company-by-file"));
             std::filesystem::create_directories(m_dir.File("company-by-file/notes"));
         },
         [&] { openCompany(m_dir.File("company-by-file")); },
         [&] { EXPECT_TRUE(company->SaveSetToFolder(m_dir.File("company-by-file")).Saved()); }},
        {"pilot save", m_dir.File("pilot"),
         [&] {
             pilot = MakePilotSet();
             std::filesystem::create_directories(m_dir.File("pilot"));
             ASSERT_TRUE(pilot->SaveSetToFolder(m_dir.File("pilot")).Saved());
         },
         [&] {
             opened.SetNavSet(&m_nav);
             opened.SetSystemType(3);
             ASSERT_EQ(opened.eLoadFromPath(m_dir.File("pilot")), 0);
         },
         [&] { EXPECT_TRUE(opened.SaveSetToFolder(m_dir.File("pilot")).Saved()); }},
        {"import",
         m_dir.File("imported"),
         [&] {
             pilot->SetDbTypes(-1, -1);
             std::filesystem::create_directories(disk);
             ASSERT_EQ(pilot->eExportToDisk(disk, 0, pilot->GetDatabaseCount() - 1, 1, 1), 0);
             ASSERT_TRUE(ImportUserDiskSet(false, 3, disk, m_dir.File("imported"), importUi));
         },
         [&] { chosen = CFolderIdentity::Take(m_dir.File("imported")); },
         [&] {
             EXPECT_TRUE(ImportUserDiskSet(false, 3, disk, m_dir.File("imported"), importUi, &chosen));
             chosen = CFolderIdentity();
         },
         {{disk, "<disk>"}}},
        // The export as the document runs it from the choice of its disk:
        // the disk check (the older export cleared, the folder for VRNL
        // made), the disk written, the choice let go.
        {"export", disk, [] {}, [&] { chosen = CFolderIdentity::Take(disk); },
         [&] { exportTo(disk, false); }},
        {"export for VRNL", ExportTargetFolder(drive, true),
         [&] { std::filesystem::create_directories(drive); },
         [&] { chosen = CFolderIdentity::Take(ExportTargetFolder(drive, true)); },
         [&] { exportTo(drive, true); }},
        {"install",
         m_dir.File("QXA"),
         [&] {
             MakeNavDisk(disk1, 0x12,
                         "vor SEA 47.4354 -122.3097 freq=116.80\nndb BF 47.5500 -122.3100 freq=362\n");
             MakeNavDisk(disk2, 0x22, "enroute ZULU 47.0 -121.0\nterminal RW08 49.19 -123.19\n");
             std::filesystem::create_directories(m_dir.File("QXA"));
             ASSERT_TRUE(CopyNavDatabase(disk1, m_dir.File("QXA"), 0, installUi));
         },
         [&] { chosen = CFolderIdentity::Take(m_dir.File("QXA")); },
         [&] {
             EXPECT_TRUE(CopyNavDatabase(disk1, m_dir.File("QXA"), 0, installUi, &chosen));
             chosen = CFolderIdentity();
         },
         {{disk1, "<disk>"}, {disk2, "<disk>"}}},
    };
    for (const COperation& operation : operations) {
        SCOPED_TRACE(operation.what);
        operation.prepare();
        ASSERT_FALSE(HasFatalFailure());
        Trace(labels(operation.folder, operation.disks), operation.open, operation.act);
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    for (const auto& [line, site] : kStillByName)
        if (!m_seen.count(line))
            std::cout << "No call is still by name as " << line << ": take it off the list\n";
}

// The check itself, on calls of its own: a name by path (before the set
// folder's first open too), a name of two entries and a path through
// /proc/self/root are named; one entry of a held folder ("." and ".."
// too), its /proc/self/fd path, /proc's own files and the exchange with the
// looks at its names right before and after it are not.
TEST_F(WriterNameTrace, NamesEveryCallThatLooksUpAPath)
{
    const std::string set = m_dir.File("set"), stage = m_dir.File(".~set-1-1.tmp");
    std::filesystem::create_directories(set);
    std::filesystem::create_directories(stage);
    WriteAllBytes(set + "/WPT.001", {1});
    const auto found = TraceCalls(
        {set, {{set, "<set>"}, {m_dir.Path(), "<tmp>"}}}, [] {},
        [&] {
            struct stat st = {};
            EXPECT_EQ(::stat(set.c_str(), &st), 0);  // before the first open too
            const int held = ::open(set.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int parent = ::open(m_dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            EXPECT_EQ(::fstatat(held, "WPT.001", &st, AT_SYMLINK_NOFOLLOW), 0);
            EXPECT_EQ(::fstatat(held, ".", &st, 0), 0);
            EXPECT_EQ(::fstatat(held, "..", &st, 0), 0);
            EXPECT_EQ(::fstatat(held, "./WPT.001", &st, 0), 0);
            const int file =
                ::open(("/proc/self/fd/" + std::to_string(held) + "/WPT.001").c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_GE(file, 0);
            ::close(file);
            EXPECT_EQ(::stat((set + "/WPT.001").c_str(), &st), 0);
            // /proc's own files are the system's; its links out are not.
            EXPECT_EQ(::access("/proc/self/mountinfo", R_OK), 0);
            EXPECT_EQ(::stat(("/proc/self/root" + set).c_str(), &st), 0);
            EXPECT_EQ(::fstatat(parent, "set/WPT.001", &st, 0), 0);
            EXPECT_EQ(::mkdirat(held, "made", 0700), 0);
            EXPECT_EQ(::lstat(stage.c_str(), &st), 0);
            EXPECT_EQ(::lstat(set.c_str(), &st), 0);
            EXPECT_EQ(::renameat2(AT_FDCWD, stage.c_str(), AT_FDCWD, set.c_str(), RENAME_EXCHANGE), 0);
            EXPECT_EQ(::lstat(set.c_str(), &st), 0);
            EXPECT_EQ(::unlinkat(held, "made", AT_REMOVEDIR), 0);
            EXPECT_EQ(::lstat(set.c_str(), &st), 0);  // no longer the exchange's
            ::close(parent);
            ::close(held);
        });
    if (IsSkipped())
        return;
    std::vector<std::string> shapes;
    for (const COffence& offence : found)
        shapes.push_back(offence.shape);
    EXPECT_EQ(shapes, (std::vector<std::string>{
                          "newfstatat(\"<set>\")", "openat(\"<set>\")", "openat(\"<tmp>\")",
                          "newfstatat(\"<set>/<set file>\")", "newfstatat(\"/proc/self/root" + set + "\")",
                          "newfstatat(<fd <tmp>>, \"set/<set file>\")", "newfstatat(\"<set>\")"}));
}

// A line still by name passes once a path in an operation: a second hold
// of the same disk by its path fails, a hold of another disk does not.
TEST_F(WriterNameTrace, AllowsALineStillByNameOnceAPath)
{
    const std::string set = m_dir.File("set"), disk1 = m_dir.File("disk1"), disk2 = m_dir.File("disk2");
    for (const std::string& folder : {set, disk1, disk2})
        std::filesystem::create_directories(folder);
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        Trace(
            {set, {{disk1, "<disk>"}, {disk2, "<disk>"}, {set, "<set>"}, {m_dir.Path(), "<tmp>"}}}, [] {},
            [&] {
                CHeldFolder first, again, other;
                EXPECT_TRUE(first.Hold(disk1));
                EXPECT_TRUE(other.Hold(disk2));
                EXPECT_TRUE(again.Hold(disk1));
                CHeldFolder target;
                EXPECT_TRUE(target.Hold(set));  // by name too: no line allows it
            });
    }
    if (IsSkipped())
        return;
    std::vector<std::string> said;
    for (int i = 0; i < failures.size(); ++i)
        said.push_back(failures.GetTestPartResult(i).message());
    ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
    EXPECT_NE(said[0].find("A second call by name: openat(\"<disk>\")"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("A name not of a held folder: openat(\"<set>\")"), std::string::npos) << said[1];
}

}  // namespace
