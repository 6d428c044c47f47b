/*
 * Keeps one append-mode trace file for the whole program. Open sets the folder that WriteHeader
 * shows and the file that Log writes to, so it has to come first. Log drops a message unless the
 * level and the open file both allow it, and CheckAssert goes through the same gate.
 */
#include "foundation/ErrLog.h"

#include <cstring>

#include "platform/core/FileOps.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"

namespace {
constexpr std::size_t kMaxSourceName = 255;
}

CErrLog& ErrLog()
{
    // Built on the first call; its destructor closes the file at program exit.
    static CErrLog s_log;
    return s_log;
}

CErrLog::~CErrLog()
{
    Close();
}

std::string CErrLog::LogFolder(const std::string& rootFolder)
{
    return JoinPath(rootFolder, "MDNErr");
}

bool CErrLog::Open(const std::string& rootFolder)
{
    // Reopening must release the earlier handle before m_pFile is overwritten.
    Close();
    m_strFolder = LogFolder(rootFolder);
    if (!MakeDirectories(m_strFolder))
        return false;
    m_strPath = JoinPath(m_strFolder, "MDNerror.log");
    m_pFile = std::fopen(m_strPath.c_str(), "a");
    return m_pFile != nullptr;
}

void CErrLog::WriteHeader()
{
    MdnMessageBox("Error Log is being written in \n " + m_strFolder +
                      " \n Please turn off this feature unless requested by Korvelle.",
                  MB_OK | MB_ICONINFORMATION);
    if (!m_pFile)
        return;
    const std::string stars(47, '*');
    const std::string dashes(47, '-');
    const std::string date = CTime::GetCurrentTime().Format("%m/%d/%Y");
    std::fprintf(
        m_pFile,
        "%s\nThis error log file created at %s. \n%s\nTime     [line#] FileName   Err Message\n%s\n\n",
        stars.c_str(), date.c_str(), dashes.c_str(), stars.c_str());
    std::fflush(m_pFile);
}

std::string CErrLog::FormatSourceName(const char* sourceFile)
{
    // Reads at most kMaxSourceName characters of the source name.
    std::string name(sourceFile, strnlen(sourceFile, kMaxSourceName));
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Searched only after the folders are cut, so a dot in a folder name is not taken for an
    // extension. "DATABASE\FOLDERUTILS" becomes "FOLDERUTILS" plus one blank.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    name.resize(12, ' ');
    return name;
}

void CErrLog::Log(const char* sourceFile, int line, const char* message, int level)
{
    // A set level of 3 writes messages of level 3 and below; 0 writes nothing.
    if (m_nLevel <= 0 || level > m_nLevel || !sourceFile || !message || !m_pFile)
        return;
    const std::string stamp = CTime::GetCurrentTime().Format("%H:%M:%S");
    const std::string name = FormatSourceName(sourceFile);
    std::fprintf(m_pFile, "%s [%04d]%s, %s\n", stamp.c_str(), line, name.c_str(),
                 ShownPaths(message).c_str());
    // Flushed after each line so that a later crash does not lose it in the buffer.
    std::fflush(m_pFile);
}

void CErrLog::CheckAssert(const char* sourceFile, int line, bool condition)
{
    if (!condition)
        Log(sourceFile, line, "Assertion Failed!\n", 1);
}

void CErrLog::Close()
{
    if (m_pFile) {
        std::fclose(m_pFile);
        // The null pointer makes a repeated Close harmless and stops Log from writing.
        m_pFile = nullptr;
    }
}
