#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"

class CNavDbDescription;
struct CNavDbFileDesc;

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

// Splits one description line into keyword, words and key=value pairs
// ("..." keeps blanks, '#' starts a comment); the keyword is empty for a
// blank line. Throws std::invalid_argument on an unterminated quote.
CNavDbLine ParseNavDbLine(const std::string& raw, int lineNumber);

// A record keyword of the description: builds one record from its line.
// Records are added to the file of their kind in the line's region.
struct CNavDbRecordKind {
    const char* keyword;
    int kind;
    // Throws std::invalid_argument with a message on a bad line.
    std::unique_ptr<CBaseDBRec> (*parse)(const CNavDbLine& line);
    // A copy of a record this kind parsed.
    std::unique_ptr<CBaseDBRec> (*clone)(const CBaseDBRec& rec);
    // The line's first word names the airport (of the same region) the record belongs to.
    bool perAirport;
};

// The record keywords this build knows.
const std::vector<CNavDbRecordKind>& NavDbRecordKinds();
const CNavDbRecordKind* FindNavDbRecordKind(int kind);

// Sorts the point files by identifier (the order their searches need).
void PrepareNavDbRecords(CNavDbDescription& desc);
// The records of one file as its database stores them, in file order: copies
// of the point records; for runways one list per airport that has runways,
// in airport order, linked to the airport's record.
bool MakeFileRecords(const CNavDbDescription& desc, const CNavDbFileDesc& file,
                     std::vector<std::unique_ptr<CBaseDBRec>>& out, std::string& error);
