#pragma once

#include <functional>
#include <memory>

#include "ui/views/TabViewPage.h"

class CDocument;
class CPilotRunwayDB;
class IRunwayDocument;
class QListWidget;

// The "Runways" tab of the pilot window (system types 2 to 4): the airports
// that have pilot runways, the runways of the selected airport and the
// details of the selected runway, with New, Edit and Delete. Runways that a
// pilot approach, SID or STAR uses are neither edited nor deleted.
class CPilotRunwayViewPage : public CTabViewPage {
    Q_OBJECT
public:
    enum : int {
        IDD = 263,
        IDS_CAPTION = 61235,
        IDC_AIRPORTS = 1594,
        IDC_RUNWAYS = 1364,
        IDC_DETAILS = 1365,
        IDC_NEW = 1361,
        IDC_EDIT = 1362,
        IDC_DELETE = 1363,
    };
    // The page's access to its document, made from the view's document.
    using DocumentFactory = std::function<std::unique_ptr<IRunwayDocument>(CDocument*)>;

    explicit CPilotRunwayViewPage(DocumentFactory factory);
    ~CPilotRunwayViewPage() override;

    void OnUpdatePage() override;
    void OnPageChar(unsigned ch, unsigned repeat, unsigned flags) override;

    void UpdateButtons();
    void RefreshAirports();
    void OnSelchangeAirportList();
    void OnSelchangeRunwayList();
    void OnNewRunway();
    void OnEditRunway();
    void OnDeleteRunway();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    IRunwayDocument* Document();
    CPilotRunwayDB* RunwayDB();
    QListWidget* List(int id) const;
    // The selected airport entry and runway, both inside the database; false otherwise.
    bool Selection(int& entry, int& runway);
    // "This runway is in use." when a pilot procedure uses the selected runway.
    bool RefuseInUse();
    // Selects the airport entry, then the last runway of it.
    void SelectLastRunwayOf(int entry);

    DocumentFactory m_factory;
    std::unique_ptr<IRunwayDocument> m_pDocument;
};
