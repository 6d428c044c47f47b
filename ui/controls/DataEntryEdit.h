#pragma once

#include <QLineEdit>
#include <cstdint>
#include <string>
#include <vector>

// An edit whose keys can stand for dialog commands: a bound key posts its
// message to the dialog (Enter to the next field, Escape to close, a key to
// a command of the dialog's own). The first binding added also binds Tab
// (next field, Shift ignored) and F1 (help).
class CDataEntryEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kMaxBindings = 20;

    CDataEntryEdit();
    ~CDataEntryEdit() override;

    // The window text, set directly.
    bool SetText(const std::string& text);
    // Binds a key (kind 3: the edit still sees the key; the message goes
    // when the key is released). A full table refuses the binding.
    void AddKeyMessage(int virtualKey, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    int GetBindingCount() const { return static_cast<int>(m_bindings.size()); }

    void SetCtrlId(int id) { m_nCtrlId = id; }
    int GetCtrlId() const { return m_nCtrlId; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    struct Binding {
        int kind;  // 1: post on key-down and consume it; 3: post on key-up
        int key;
        unsigned message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        bool pressed;
    };
    Binding* Find(int key);
    void Post(const Binding& b);

    int m_nCtrlId = 0;
    std::vector<Binding> m_bindings;
};
