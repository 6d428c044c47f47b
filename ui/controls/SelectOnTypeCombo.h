#pragma once

#include <QComboBox>
#include <string>

// A drop-down list that selects by a typed prefix: letters and digits add to
// the prefix while an item begins with it (the search starts after item 0
// and wraps to item 0 last); Backspace shortens it; Delete clears the
// selection and the prefix.
class CSelectOnTypeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CSelectOnTypeCombo(QWidget* parent = nullptr);
    ~CSelectOnTypeCombo() override;

    const std::string& GetPrefix() const { return m_strPrefix; }
    // The index of the first item beginning with the prefix; -1 when none.
    int FindPrefix(const std::string& prefix) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::string m_strPrefix;
};
