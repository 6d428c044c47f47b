/*
 * Extends the waypoint dialog with an elevation and a magnetic variation that travel together with
 * the identifier and position. A page loads the values through one of the Set methods before the
 * dialog is shown and takes them out through the matching Get afterwards. The longer Set and Get
 * pair also carries two further idents with their positions, var values and types.
 */
#pragma once

#include "ui/points/WaypointDlg.h"

// Dialog 601 "Airport Definition": the waypoint definition dialog with the
// airport's elevation; the magnetic variation follows the position (the
// built-in model at every read of the controls).
class CAirportDlg : public CWaypointDlg {
    Q_OBJECT
public:
    enum : int { IDD = 601, IDC_ELEVATION = 1215 };
    explicit CAirportDlg(QWidget* parent = nullptr);
    ~CAirportDlg() override;

    void SetAirportData(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon, int elevation,
                        float magVar);
    void SetData(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon, int elevation,
                 float magVar, const std::string& ref1, const CDbLatLon& lat1, const CDbLatLon& lon1,
                 const std::string& ref2, const CDbLatLon& lat2, const CDbLatLon& lon2, double var1,
                 double var2, std::uint16_t type1, std::uint16_t type2);
    // Const, while UpdateData is not, so this getter cannot trigger a read of the controls through
    // that method.
    void GetAirportData(std::string& ident, CDbLatLon& lat, CDbLatLon& lon, int& elevation,
                        float& magVar) const;
    void GetResult(std::string& ident, CDbLatLon& lat, CDbLatLon& lon, int& elevation, float& magVar,
                   std::string& ref1, CDbLatLon& lat1, CDbLatLon& lon1, std::string& ref2, CDbLatLon& lat2,
                   CDbLatLon& lon2, double& var1, double& var2, std::uint16_t& type1,
                   std::uint16_t& type2) const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void UpdateData(bool save) override;
    void OnFocusGained(int id) override;
    std::string EmptyIdentText() const override { return "Please enter a Airport ID."; }

    // Elevation and variation start at zero, the same values the company airport page passes for a
    // new airport.
    int m_nElevation = 0;
    float m_fMagVar = 0.0f;
};
