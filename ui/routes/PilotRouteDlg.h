#pragma once

#include "ui/routes/RouteDlg.h"

// The route editor of the pilot database window: lookups in the pilot set,
// pilot waypoints offered when an identifier matches nothing.
class CPilotRouteDlg : public CRouteDlg {
    Q_OBJECT
public:
    explicit CPilotRouteDlg(QWidget* parent = nullptr);
    ~CPilotRouteDlg() override;

    void OnListBtn() override;
    void OnInsertBtn() override;

protected:
    bool OnInitDialog() override;
    unsigned CheckListInsertion() override;
    std::uint32_t UserPointBits(std::uint32_t mask) const override;
    bool MayOfferWaypoint(std::uint32_t mask) const override;
    std::unique_ptr<CBaseDBRec> NewWaypointRecord() const override;
    std::uint16_t WaypointType() const override;
    std::string StoreFailedText() const override;
    std::unique_ptr<CWaypointDlg> NewWaypointDialog() override;
    void ApplyWaypointDialog(const CWaypointDlg& dlg, CUserPointRec& rec) const override;
};
