#include "foundation/CommandLineInt.h"

#include <climits>
#include <cstdlib>

#include "foundation/ErrLog.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"

namespace {
// The leading base-10 number of a text (0 when it does not start with one),
// held to the range of int.
int LeadingNumber(const char* text)
{
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
}  // namespace

void CCommandLineInt::ParseParam(const char* param, bool, bool)
{
    if (!param)
        return;
    m_nLevel = LeadingNumber(param);
    if (m_nLevel == 0) {
        if (param[0] == '_' && (param[1] == 'H' || param[1] == 'h')) {
            const std::string root = m_strRootFolder.empty() ? DefaultRootFolder() : m_strRootFolder;
            const std::string help = std::string(" Arguments for MDN will be natural number(non zero). \n") +
                                     " 1-5 will write an error log file to " + CErrLog::LogFolder(root) +
                                     "/. \n If there's no such folder, \n it'll make one for you.\n"
                                     "The name of log file will be the time when MDN runs. ";
            MdnMessageBox(help, MB_OK);
        }
    } else if (m_nLevel > 5) {
        MdnMessageBox(std::string(" Invalid Arguments! \n") + " _H or _h for help\n", MB_OK);
    }
}

void CCommandLineInt::ParseCommandLine(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        ParseParam(a.c_str(), !a.empty() && (a[0] == '-' || a[0] == '/'), i + 1 == args.size());
    }
}
