#pragma once

#include <memory>
#include <string>

class CBaseDBRec;
class CPilotDBSet;
class CRunwayDescriptor;
class CVkrDatabaseKey;
class QWidget;

// What the runway page and dialog ask of the pilot document: its set for
// the look-ups and tests, and the stores, after which the document is
// marked changed and its views updated. The pilot document gives one
// (ui/docs); CPilotSetRunwayDocument serves a bare set.
class IRunwayDocument {
public:
    virtual ~IRunwayDocument() = default;

    virtual CPilotDBSet& GetPilotSet() const = 0;
    // The set's results: the entry index or a negative CPilotRunwayDB result.
    virtual int AddRunway(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway) = 0;
    // -1 without the runway database.
    virtual int ReplaceRunway(int entry, int runway, const CVkrDatabaseKey& airportKey,
                              const CRunwayDescriptor& desc) = 0;
    // Removes the runway, and the airport's entry with its last runway.
    virtual int DeleteRunwayEntry(int entry, int runway) = 0;
    // A new pilot airport: its index, or -2 (identifier used), -3 (full), another negative.
    virtual int AddAirport(const CBaseDBRec& airport) = 0;
};

// The stores straight into a set (nothing to mark).
class CPilotSetRunwayDocument : public IRunwayDocument {
public:
    explicit CPilotSetRunwayDocument(CPilotDBSet& set) : m_set(set) {}

    CPilotDBSet& GetPilotSet() const override { return m_set; }
    int AddRunway(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway) override;
    int ReplaceRunway(int entry, int runway, const CVkrDatabaseKey& airportKey,
                      const CRunwayDescriptor& desc) override;
    int DeleteRunwayEntry(int entry, int runway) override;
    int AddAirport(const CBaseDBRec& airport) override;

private:
    CPilotDBSet& m_set;
};

// The message of a failed runway store (a negative AddRunway result).
std::string RunwayStoreMessage(int result);

// A new runway at the airport through the pilot runway dialog (the
// procedure editors' "create a runway"): designator prefilled, stored on
// OK; true with the stored designator (normalised, e.g. "09").
bool RunPilotRunwayDialog(IRunwayDocument& doc, const CVkrDatabaseKey& airportKey, std::string& designator,
                          QWidget* parent);
bool RunPilotRunwayDialog(CPilotDBSet& set, const CVkrDatabaseKey& airportKey, std::string& designator,
                          QWidget* parent);
