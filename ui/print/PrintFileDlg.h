#pragma once

#include "platform/qt/Dialog.h"

class CBaseDatabase;

// "Print to file": writes the routes of the open company or pilot database
// to a text file (Routes.txt in the program's folder by default), afresh
// or appended.
class CPrintFileDlg : public CDialog {
    Q_OBJECT
public:
    enum { IDD = 285, IDC_PATH = 1394, IDC_BROWSE = 1028, IDC_APPEND = 1395 };

    // kind: non-zero for the pilot database, 0 for the company database.
    CPrintFileDlg(int kind, QWidget* parent = nullptr);

    // The route database of the open document of the dialog's kind (not owned).
    void SetRouteDatabase(const CBaseDatabase* routes) { m_pRoutes = routes; }
    const std::string& GetFilePath() const { return m_strPath; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    int m_nKind;
    const CBaseDatabase* m_pRoutes = nullptr;
    std::string m_strPath;
};
