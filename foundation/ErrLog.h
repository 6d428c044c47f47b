#pragma once

#include <cstdio>
#include <string>

// The diagnostic trace. One global object (ErrLog()); nothing is written
// until a level 1-5 is set and the file is open. Each line names the source
// file and line that wrote it.
class CErrLog {
public:
    CErrLog() = default;
    virtual ~CErrLog();
    CErrLog(const CErrLog&) = delete;
    CErrLog& operator=(const CErrLog&) = delete;

    // Opens "MDNerror.log" for appending in the folder "MDNErr" under
    // rootFolder (LogFolder), creating the folder when missing. Returns
    // whether the file is open; a failure silences the log.
    bool Open(const std::string& rootFolder);
    // The folder the log is written in for a root folder.
    static std::string LogFolder(const std::string& rootFolder);
    // Tells the user that the log is on, and where, then writes the file header.
    void WriteHeader();
    void Log(const char* sourceFile, int line, const char* message, int level);
    void Log(const char* sourceFile, int line, const std::string& message, int level)
    {
        Log(sourceFile, line, message.c_str(), level);
    }
    // Writes "Assertion Failed!" at level 1 when the condition is false.
    void CheckAssert(const char* sourceFile, int line, bool condition);
    void Close();

    void SetLevel(int level) { m_nLevel = level; }
    int GetLevel() const { return m_nLevel; }
    bool IsOpen() const { return m_pFile != nullptr; }
    const std::string& GetFilePath() const { return m_strPath; }

    // The base name a source file logs under: text after the last backslash,
    // without its extension, padded or cut to 12 characters.
    static std::string FormatSourceName(const char* sourceFile);

private:
    int m_nLevel = 0;
    std::FILE* m_pFile = nullptr;
    std::string m_strFolder;
    std::string m_strPath;
};

// The program's one error log.
CErrLog& ErrLog();

#define MDN_ASSERT(src, cond)                             \
    do {                                                  \
        if (!(cond))                                      \
            ErrLog().CheckAssert((src), __LINE__, false); \
    } while (0)
#define MDN_LOG(src, msg, level) ErrLog().Log((src), __LINE__, (msg), (level))
