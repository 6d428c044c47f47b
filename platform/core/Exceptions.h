#pragma once

#include <stdexcept>
#include <string>

// Failures of the file and archive layer. Readers throw them on malformed
// input; the database loaders catch them and turn them into a status.
class CFileException : public std::runtime_error {
public:
    enum Cause { none, generic, fileNotFound, badPath, accessDenied, invalidFile, endOfFile, diskFull };
    CFileException(Cause cause, const std::string& fileName)
        : std::runtime_error("file error: " + fileName), m_cause(cause), m_strFileName(fileName)
    {
    }
    Cause m_cause;
    std::string m_strFileName;
};

class CArchiveException : public std::runtime_error {
public:
    enum Cause { none, generic, badIndex, endOfFile, badSchema, badClass };
    explicit CArchiveException(Cause cause) : std::runtime_error("archive error"), m_cause(cause) {}
    Cause m_cause;
};

// Raised where an operation cannot produce its result (an impossible date).
class CNotSupportedException : public std::runtime_error {
public:
    CNotSupportedException() : std::runtime_error("operation failed") {}
};

// An index or argument outside what the container holds.
class CInvalidArgException : public std::invalid_argument {
public:
    CInvalidArgException() : std::invalid_argument("invalid argument") {}
};
