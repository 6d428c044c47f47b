/*
 * Declares the dialog that offers leg types as buttons and hands back the leg built from the one
 * picked. A caller constructs it, fills the offer table, runs it modally, then takes the leg with
 * CopyLegTo and the keys with GetCreatedKeys. The leg is copied in, but the neighbour legs and the
 * document are held as bare pointers and must outlive the dialog.
 */
#pragma once

#include <string>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/PROCEDURES/LegTypeTable.h"
#include "DATABASE/PROCEDURES/PilotSSALegObject.h"
#include "ui/procedures/ProcDialog.h"

class IProcEditDoc;

// Dialog 336 "Leg Select": one picture button per leg type; the offered
// types are enabled, and a press opens the leg input of that type.
class CLegSelectDlg : public CProcDialog {
public:
    enum { IDD = 336 };
    CLegSelectDlg(const CVkrDatabaseKey& airportKey, const CPilotSSALegObject& leg,
                  const CPilotSSALegObject* previous, const CPilotSSALegObject* next, IProcEditDoc* doc,
                  const std::string& fromFixText = std::string(), QWidget* parent = nullptr);

    void SetAllLegTypes(int value) { m_offered.fill(value); }
    void SetLegTypeOffered(int code, int value)
    {
        // The low byte alone counts: 0x105 sets entry 5, and a byte of kLegTypeCount or more is
        // ignored.
        if ((code & 0xFF) < kLegTypeCount)
            m_offered[static_cast<std::size_t>(code & 0xFF)] = value;
    }
    void SetOffered(const CLegOfferTable& offered) { m_offered = offered; }
    void ApplySequenceRules(int previousType) { ::ApplySequenceRules(m_offered, previousType); }
    const CLegOfferTable& Offered() const { return m_offered; }
    void CopyLegTo(CPilotSSALegObject& leg) const { leg.Assign(m_leg); }
    const CPilotSSALegObject& Leg() const { return m_leg; }
    const CKeyList& GetCreatedKeys() const { return m_createdKeys; }

    int m_nApproachFix = 0;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    CPilotSSALegObject m_leg;
    const CPilotSSALegObject* m_pPrevious;
    const CPilotSSALegObject* m_pNext;
    IProcEditDoc* m_pDoc;
    std::string m_fromFixText;
    CVkrDatabaseKey m_airportKey;
    CKeyList m_createdKeys;
    // Starts as all zeros, so nothing can be picked until the caller sets offers.
    CLegOfferTable m_offered{};
};
