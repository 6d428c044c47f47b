#pragma once

#include <QLineEdit>
#include <functional>

// The search field of the plain-name search: Tab and Enter stay in the
// field, Escape closes the dialog as Cancel; on release of Enter, Pause,
// Page Up, Page Down, Up or Down it hands the key (its virtual key number)
// to the dialog's key handling.
class CSearchStringEdit : public QLineEdit {
    Q_OBJECT
public:
    CSearchStringEdit();
    ~CSearchStringEdit() override;

    void SetKeyHandler(std::function<void(int)> handler) { m_onKey = std::move(handler); }
    void SetCtrlId(int id) { m_nCtrlId = id; }
    int GetCtrlId() const { return m_nCtrlId; }

signals:
    void FocusChanged(bool in);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_nCtrlId = 0;
    std::function<void(int)> m_onKey;
};
