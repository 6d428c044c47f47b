#pragma once

#include <string>
#include <vector>

// The program's command line: a number 1-5 is the error-log level (the last
// parameter decides); "_H" or "_h" shows the help text; a number above 5
// shows the invalid-arguments message; anything else is ignored.
class CCommandLineInt {
public:
    // The help text names the folder the log goes to: "MDNErr" under the
    // given root folder (the default root folder when none is given).
    CCommandLineInt() = default;
    explicit CCommandLineInt(std::string rootFolder) : m_strRootFolder(std::move(rootFolder)) {}

    // One parameter, as given.
    void ParseParam(const char* param, bool bFlag, bool bLast);
    // Every parameter in order (the program name not included). Parameters
    // are passed whole, so "-2" reads as a negative number.
    void ParseCommandLine(const std::vector<std::string>& args);

    int m_nLevel = -1;

private:
    std::string m_strRootFolder;
};
