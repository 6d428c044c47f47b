#pragma once

#include <string>

#include "platform/qt/Dialog.h"

class CJeppesenDBSet;

// "Navigation Data" (dialog 200): the facts of the loaded navigation
// database: expiration date, region names, cycle, revision, special text and
// the areas covered. Reads the navigation set and changes nothing.
class CJepNavData : public CDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 200 };
    enum : int {
        IDC_EXPIRATION = 1242,
        IDC_REGION1 = 1243,
        IDC_REGION2 = 1244,
        IDC_BLANK = 1245,
        IDC_CYCLE = 1246,
        IDC_REVISION = 1247,
        IDC_SPECIAL = 1249,
        IDC_AREAS = 1251,
    };

    // Shows the given set, or without one the application's loaded set.
    explicit CJepNavData(QWidget* parent = nullptr, const CJeppesenDBSet* set = nullptr);
    ~CJepNavData() override;

    // Builds and fills the dialog without running it (for tests).
    bool CreateModeless() { return Create(); }

    std::string m_strExpiration;
    std::string m_strRegion1;
    std::string m_strRegion2;
    std::string m_strRevision;
    std::string m_strSpecial;
    std::string m_strCycle;
    std::string m_strAreas;
    std::string m_strBlank;  // control 1245: stays empty
    // Built for the set's group but bound to no control.
    std::string m_strGeneration;
    std::string m_strSoftwareVersion;

protected:
    bool OnInitDialog() override;

private:
    void FillFrom(const CJeppesenDBSet& set);

    const CJeppesenDBSet* m_pSet;
};
