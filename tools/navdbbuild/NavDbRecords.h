#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/BaseDBRec.h"

class CNavDbDescription;

// One line of a description: a keyword, positional words and key=value pairs.
class CNavDbLine {
public:
    std::string keyword;
    std::vector<std::string> words;
    std::map<std::string, std::string> values;
    int lineNumber = 0;

    bool Has(const std::string& key) const { return values.count(key) != 0; }
    std::string String(const std::string& key, const std::string& fallback = {}) const;
    // Numbers accept decimal, 0x hex and a leading sign; throw
    // std::invalid_argument naming the key when malformed.
    long long Integer(const std::string& key, long long fallback) const;
    double Number(const std::string& key, double fallback) const;
    double WordNumber(std::size_t index) const;
    std::string Word(std::size_t index) const;
};

// A record keyword of the description: builds one record from its line.
// Records are added to the file of their kind in the line's region.
struct CNavDbRecordKind {
    const char* keyword;
    int kind;
    // Throws std::invalid_argument with a message on a bad line.
    std::unique_ptr<CBaseDBRec> (*parse)(const CNavDbLine& line);
};

// The record keywords this build knows (empty until the record classes exist).
const std::vector<CNavDbRecordKind>& NavDbRecordKinds();

// Finishes a folder's records before writing: sorts the point files by
// identifier and links what refers to other records (runways to airports).
void PrepareNavDbRecords(CNavDbDescription& desc);
