#pragma once

#include <QLineEdit>

#include "foundation/LatLonText.h"

// The edit of a latitude or longitude in degrees and decimal minutes with
// its fixed mask (foundation/LatLonText.h): the user overwrites characters
// in place; the layout never changes. Values in radians.
class CLatLonEdit : public QLineEdit {
    Q_OBJECT
public:
    CLatLonEdit();
    ~CLatLonEdit() override;

    void SetLatitude(double radians);
    void SetLongitude(double radians);
    void SetPrecision(int decimals);
    double GetLatitude() const { return m_text.GetLatitude(); }
    double GetLongitude() const { return m_text.GetLongitude(); }

    // At OK: an enabled field must hold a position in range; otherwise a
    // message names the range, the field takes the focus and the answer is false.
    bool CheckEntry();

    void SetCtrlId(int id) { m_nCtrlId = id; }
    int GetCtrlId() const { return m_nCtrlId; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void Show(int selStart, int selEnd);
    void Selection(int& selStart, int& selEnd) const;

    int m_nCtrlId = 0;
    CLatLonText m_text;
};
