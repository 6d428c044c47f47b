#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/Document.h"

class CGpsPredictionInput;
class CGpsRoute;
class CUserCfg;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class QTreeWidget;

// The document of the prediction definition window: no data.
class CGpsDefDoc : public CDocument {};

// The prediction definition window (form 147): the route's waypoints with
// position, ground speed and oceanic flag, the receiver type, the UTC
// departure date and time, the RNP (route spacing = RNP x 2); Leg Options,
// Toggle Oceanic and Report, which runs the prediction.
class CGpsDefView : public CDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 147,
        IDC_REPORT = 1001,
        IDC_LEG_OPTIONS = 1010,
        IDC_TOGGLE_OCEANIC = 1011,
        IDC_RECEIVER = 1020,
        IDC_DATE = 1304,
        IDC_TIME = 1305,
        IDC_SPACING = 1334,
        IDC_RNP = 1335,
        IDC_WAYPOINTS = 1321,
        IDC_CLOSE = 57602,  // the File Close command
        IDC_HELP = 9,
    };

    explicit CGpsDefView(CDocument& document, QWidget* parent = nullptr);
    ~CGpsDefView() override;

    // Shows a copy of the route with every ground speed at the "Flight
    // Speed" setting and the departure at the current time; 0 (nothing
    // changed) when no almanac is loaded.
    int SetRoute(const CGpsRoute& route);

    CDocument& GetDocument() const { return m_document; }
    CGpsPredictionInput* GetInput() const { return m_pInput.get(); }
    CGpsRoute* GetRoute() const { return m_pRoute.get(); }
    double GetRouteSpacing() const { return m_dRouteSpacing; }
    // The list's row of waypoint entries (-1 beyond the last row).
    const std::vector<int>& GetRowMap() const { return m_rowMap; }
    QTreeWidget* List() const;
    QComboBox* RnpBox() const;
    QDateEdit* DatePicker() const;
    QTimeEdit* TimePicker() const;

    // Commands, as the buttons give them.
    void OnReport();
    void OnLegOptions();
    void OnToggleOceanic();

    // The form's size in the desktop's font; smaller, its window scrolls.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Latitude and longitude texts of the list ("N 45 30.0", "W 030 00.0").
    static std::string LatText(double radians);
    static std::string LonText(double radians);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void FillView();
    void FillList();
    void OnSelectionChanged();
    void OnRnpChosen(int index);
    void OnRnpEdited(const QString& text);
    bool OnRnpLeave();
    bool RnpInRange(double& rnp) const;
    void EnableLegButtons(bool enable);
    bool CheckAlmanac();

    CDocument& m_document;
    CTime m_timeDeparture;
    CUserCfg* m_pCfg = nullptr;
    std::vector<std::string> m_rnpLabels;
    double m_dRouteSpacing = 60.0;
    std::string m_strRnpText;
    int m_nWaypoints = 0;
    std::vector<int> m_rowMap;
    std::unique_ptr<CGpsPredictionInput> m_pInput;
    std::unique_ptr<CGpsRoute> m_pRoute;
    bool m_bColumnsMade = false;
};
