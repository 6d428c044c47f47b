#pragma once

#include "ui/points/PointViewPage.h"

// The "Alignment Points" tab of the pilot database window (template 196):
// the alignment points with their references and New/Edit/Delete through
// the alignment dialog; this page does not print.
class CPilotAlignmentViewPage : public CPointViewPage {
    Q_OBJECT
public:
    CPilotAlignmentViewPage();
    ~CPilotAlignmentViewPage() override;

    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(QPainter* dc, CPrintInfo* info) override;
    void OnEndPrinting(QPainter* dc, CPrintInfo* info) override;
    void OnPrint(QPainter* dc, CPrintInfo* info) override;

protected:
    bool OnInitDialog() override;
    std::string CountLine(int count) const override;
    std::unique_ptr<CWaypointDlg> MakeDialog(const CBaseDBRec* rec) override;
    void ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec) override;
};
