#pragma once

#include "gps/GpsRptData.h"
#include "platform/qt/Document.h"

class CGpsRptView;

// The report document of one finished prediction (or of a *.GPS file).
class CGpsRptDoc : public CDocument, public CGpsRptData {
public:
    // Fills the report, marks it modified and updates its view.
    void SetPrediction(CGpsPredictionInput& input, CGpsPredictionResults& results);
    // Its view outlives it (the window goes later, from the event loop):
    // the view is told the document is gone.
    ~CGpsRptDoc() override;

    // Reads a *.GPS file; a refused file is told to the user and not opened.
    bool OnOpenDocument(const std::string& path) override;
    // Save (and Save As): the save dialog, then the file; the path becomes
    // the settings' last GPS prediction path.
    bool DoFileSave() override;

    void SetView(CGpsRptView* view) { m_pView = view; }
    CGpsRptView* GetView() const { return m_pView; }

private:
    void UpdateAllViews();

    CGpsRptView* m_pView = nullptr;
};
