#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/FolderIdentity.h"
#include "platform/core/StringArray.h"
#include "platform/qt/Document.h"

class CAirportRec;
class CBaseDBRec;
class CBaseDatabase;
class CKeyList;
class CLatOrLon;
class CTabbedView;
class CUserDBSet;
class CVkrDatabaseKey;
class QWidget;
struct CExportDisk;
struct CSaveResult;

// The document base of the company and pilot database windows. The
// concrete document embeds its set and tells the base where it is, which
// key kind marks the set's own records and the type codes of its point and
// procedure members; on that the base offers the record access of the
// pages and editors, the close and save questions, the File operations as
// virtual slots, and the export to removable disks.
class CDBDoc : public CDocument {
public:
    CDBDoc();
    ~CDBDoc() override;

    // CDocument
    bool OnNewDocument() override;
    // "Would you like to save your changes?" / "Do you want to save the
    // converted database?": Cancel false; Yes saves and is true only when
    // the save went through; No drops the changes.
    bool SaveModified() override;
    // SaveDatabase; true when the document is no longer modified.
    bool DoFileSave() override;
    // Empties the set.
    virtual void DeleteContents();

    // The File operations; nothing here.
    virtual void SaveDatabase() {}
    virtual void SaveDatabaseAs() {}
    virtual void ExportDatabase() {}
    virtual void SetDatabaseTitle() {}
    virtual void ExcludeSatellites() {}

    // Closes the document without asking (the callers asked first).
    void CloseDocument() { OnCloseDocument(); }
    void SetDatabasePath(const std::string& folder);

    // The view of the document's window; null when it has none.
    CTabbedView* GetFirstView() const;
    void UpdateAllViews();
    // The main window, parent of the document's message boxes and dialogs.
    static QWidget* MainWindow();

    CUserDBSet* GetDatabaseSet() const { return m_pDatabaseSet; }

    // Record access. Keys of the set's own kind go to the set, others to
    // the loaded navigation set (null when none is loaded).
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const;
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray* texts,
                          CKeyList* keys) const;
    // Airways first, then the points nearest the position, each text with
    // "\t %6.1fnm" appended.
    void ListMatchingKeysByDistance(const std::string& id, std::uint32_t mask, const CLatOrLon& lat,
                                    const CLatOrLon& lon, CStringArray* texts, CKeyList* keys) const;

    void GetWaypointIDList(CStringArray* out) const;
    int GetWaypoint(int index, CBaseDBRec** rec) const;
    bool DeleteWaypoint(int index);
    int AddWaypoint(const CBaseDBRec& rec);
    int AddWaypointQuiet(const CBaseDBRec& rec);
    std::uint16_t GetMaxWaypoints() const;

    void GetAlignmentIDList(CStringArray* out) const;
    int GetAlignment(int index, CBaseDBRec** rec) const;
    bool DeleteAlignment(int index);
    int AddAlignment(const CBaseDBRec& rec);
    std::uint16_t GetMaxAlignments() const;

    void GetAirportIDList(CStringArray* out) const;
    int GetAirport(int index, CBaseDBRec** rec) const;
    bool DeleteAirport(int index);
    int AddAirport(const CBaseDBRec& rec);
    std::uint16_t GetMaxAirports() const;

    // Routes.
    void GetRouteIDList(CStringArray* out) const;
    int GetRoute(int index, CBaseDBRec** rec) const;
    bool ReplaceRoute(int index, const CBaseDBRec& rec);
    bool DeleteRoute(int index);
    int AddRoute(const CBaseDBRec& rec);
    int GetRouteCount() const;
    int GetMaxRoutes() const;
    // Name, first and last identifier of every route.
    void GetRouteSummaries(CStringArray* ids, CStringArray* origins, CStringArray* destinations) const;
    // The route database of the set; null when it has none.
    class CCompRouteDB* RouteDB() const;

    CBaseDatabase* GetRunwayDB() const;
    CBaseDatabase* GetApproachDB() const;
    CBaseDatabase* GetSidDB() const;
    CBaseDatabase* GetStarDB() const;

    // Marks the document modified and the set's data changed.
    void MarkChanged();

    // Export to removable disks. A "drive" is a folder the user picks (a
    // mounted stick or card).
    // The drive dialog: true with the folder in folder, false on Cancel.
    bool SelectExportDrive(std::string& folder, bool& exportFolder);
    // The members split over disks of 1,440,000 bytes.
    std::vector<CExportDisk> SplitExport() const;
    // Whether the folder can take a disk of the export (messages shown).
    bool CheckExportDisk(const std::string& folder, bool exportFolder);
    // For n > 1 "Insert Disk %d of %d" in the drive dialog (the same folder
    // for a swapped medium, or another one; Cancel stops), then
    // CheckExportDisk.
    bool PrepareExportDisk(std::string& folder, int disk, int diskCount, bool exportFolder);
    // Writes one disk: 1 written, 0 stopped or failed.
    virtual int ExportDisk(std::string& folder, int first, int last, int disk, int diskCount,
                           bool exportFolder);
    // The bytes of member files a disk takes (tests make it smaller).
    static void SetExportDiskBytes(std::uint64_t bytes);
    // The export loop over the disks, after the document's own checks.
    void RunExport();

    bool m_bConverted = false;
    bool m_bImported = false;
    // The disk's folder of the export going on, as taken at the user's
    // choice of its disk; none between disks and once the export ended.
    CFolderIdentity m_exportChosen;
    bool m_bKeepExportOpen = false;

    // The update report on the set (outcome not used), then the views.
    void ShowUpdateReport();
    // After a load: "The selected database was created with newer (older)
    // Nav Database" when the set was made against another navigation
    // database than the loaded one; nothing otherwise.
    void ShowNavDateNotice() const;

protected:
    // The set's disk write: company members holding records, or the whole
    // pilot set; status 0 written.
    virtual int WriteDisk(const std::string& folder, int first, int last, int disk, int diskCount,
                          const CFolderIdentity* chosen) = 0;
    // Why the last WriteDisk was refused (CUserDBSet::GetDiskRefusal).
    virtual std::string GetDiskRefusal() const { return {}; }
    // Members without records stay off the disks (company).
    virtual bool DropsEmptyMembersOnExport() const { return false; }

    // The Save As folder loop shared by both documents: the browser from the
    // start folder until a folder is chosen that may be written (overwrite
    // question, folder made); holdingSets itself, a folder offered for its
    // sets, asks for a name. False on Cancel.
    bool AskSaveFolder(const std::string& startFolder, const std::string& title, std::string& folder,
                       const std::string& holdingSets = std::string());
    // Save As of both documents: the folder asked for from the set's own
    // (a new set's: beside the configured last set), the set written there
    // and read back (a failure said), the set's folder from now on. False
    // when cancelled or not written.
    bool SaveSetAs(const std::string& configuredFolder, const std::string& title, std::string& folder);
    // Writes the set into a folder and reads it back (CUserDBSet::SaveSetToFolder).
    virtual CSaveResult SaveToFolder(const std::string& folder) = 0;
    // After a save that did not read back: the warning that the files are
    // in place but not read back, else "Unable To Save" saying why (another
    // writer held the folder) or where the previous files are when they
    // could not be put back.
    static void ShowNotSaved(const CSaveResult& saved);
    // After SaveSetToFolder into folder: "Saved to" in the status bar when
    // saved, and a note naming the previous files when the new files went
    // in place but the previous ones are kept.
    void ShowSaved(const CSaveResult& saved, const std::string& folder) const;
    // Loads the set from the folder under the busy state; a set made
    // against a newer or older navigation database leaves the document
    // modified (ShowNavDateNotice tells it): 0, or the set's load status.
    int LoadSetFrom(const std::string& folder);
    // The window title: the text of titleId, then " - " and the set's
    // folder name when it has one.
    void SetTitleFromPath(unsigned titleId);
    // The text after the last '/' of a folder (trailing slashes aside);
    // empty when there is none.
    static std::string FolderName(const std::string& folder);

    CUserDBSet* m_pDatabaseSet = nullptr;
    int m_nKeyKind = 0;
    std::uint16_t m_nWaypointType = 0;
    std::uint16_t m_nAirportType = 0;
    std::uint16_t m_nRunwayType = 0;
    std::uint16_t m_nApproachType = 0;
    std::uint16_t m_nSidType = 0;
    std::uint16_t m_nStarType = 0;
    std::uint16_t m_nRouteType = 0;
    // GetMaxRoutes while the set has no route database.
    int m_nRouteCapacity = 0;

private:
    // The record access by member type; the document is marked changed by
    // every change, the views updated after a replace and (updateViews) an add.
    void ListIDs(std::uint16_t type, CStringArray* out) const;
    int GetRecordOf(std::uint16_t type, int index, CBaseDBRec** rec,
                    bool (*isClass)(const CBaseDBRec&)) const;
    bool ReplaceRecordOf(std::uint16_t type, int index, const CBaseDBRec& rec);
    bool DeleteRecordOf(std::uint16_t type, int index);
    int AddRecordOf(std::uint16_t type, const CBaseDBRec& rec, bool updateViews);
    std::uint16_t GetMaxOf(std::uint16_t type) const;
    CBaseDatabase* MemberOf(std::uint16_t type) const;
};
