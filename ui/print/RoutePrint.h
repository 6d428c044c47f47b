#pragma once

#include <memory>
#include <vector>

#include "flightplan/RoutePrintJob.h"
#include "platform/qt/PrintInfo.h"

class CCompRouteDBRec;
class CUserCfg;
class QPainter;
class QWidget;

// The route pages' printer of the selected routes: a pilot log, FAA or
// ICAO flight-plan forms. A route page owns one for its lifetime and
// forwards its print steps:
//   OnPreparePrinting: return printer.Prepare(info, copies of the selected routes);
//   OnBeginPrinting / OnPrint / OnEndPrinting: the same calls here.
class CRoutePrint {
public:
    // cfg: the settings (flight data and the form defaults); parent: of the dialogs.
    explicit CRoutePrint(CUserCfg& cfg, QWidget* parent = nullptr);
    ~CRoutePrint();
    CRoutePrint(const CRoutePrint&) = delete;
    CRoutePrint& operator=(const CRoutePrint&) = delete;

    // Asks for the report (and for the forms, the flight-plan dialog of
    // each route); takes the route copies over. Sets the page range; false
    // when the user cancels (nothing prints).
    bool Prepare(CPrintInfo* info, std::vector<std::unique_ptr<CCompRouteDBRec>> routes);
    void OnBeginPrinting(QPainter* dc, CPrintInfo* info);
    // Draws page info->nCurPage by the report kind of the settings: the
    // pilot log page, the FAA form or the ICAO form; any other kind nothing.
    void OnPrint(QPainter* dc, CPrintInfo* info);
    // Page info->nCurPage as each report kind.
    void PrintPilotLogPage(QPainter* dc, CPrintInfo* info);
    void PrintFaaForm(QPainter* dc, CPrintInfo* info);
    void PrintIcaoForm(QPainter* dc, CPrintInfo* info);
    // Frees the job.
    void OnEndPrinting(QPainter* dc, CPrintInfo* info);

    CRoutePrintJob& Job() { return m_job; }
    // The dialogs' answers; the default runs the dialogs (tests put their own).
    void SetUi(IRoutePrintUi* ui) { m_pUi = ui; }

private:
    class CDialogUi;

    void PrintPage(QPainter* dc, CPrintInfo* info, int kind);

    CRoutePrintJob m_job;
    std::unique_ptr<CDialogUi> m_pDialogs;
    IRoutePrintUi* m_pUi;
};
