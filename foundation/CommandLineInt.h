#pragma once

#include <string>
#include <vector>

// The program's command line: a number 1-5 is the error-log level (the last
// parameter decides); "_H" or "_h" shows the help text; a number above 5
// shows the invalid-arguments message; anything else is ignored.
class CCommandLineInt {
public:
    CCommandLineInt() = default;

    // One parameter, as given.
    void ParseParam(const char* param, bool bFlag, bool bLast);
    // Every parameter in order (the program name not included). Parameters
    // are passed whole, so "-2" reads as a negative number.
    void ParseCommandLine(const std::vector<std::string>& args);

    int m_nLevel = -1;
};
