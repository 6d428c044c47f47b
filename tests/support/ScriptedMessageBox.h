#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/MessageBox.h"

// Installs itself as the message-box handler for its lifetime, records every
// box and answers from a script (the default button once the script is used up).
class CScriptedMessageBox : public IMessageBoxHandler {
public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned flags;
        unsigned helpId;
    };

    CScriptedMessageBox();
    ~CScriptedMessageBox() override;

    void Answer(int answer) { m_script.push_back(answer); }
    // Called as each box shows, before it is answered: what is on screen
    // behind it can be looked at then.
    void OnShow(std::function<void(const Box&)> onShow) { m_onShow = std::move(onShow); }
    int Show(const std::string& text, const std::string& caption, unsigned flags, unsigned helpId) override;

    const std::vector<Box>& Boxes() const { return m_boxes; }
    void Clear() { m_boxes.clear(); }

private:
    IMessageBoxHandler* m_prev;
    std::deque<int> m_script;
    std::function<void(const Box&)> m_onShow;
    std::vector<Box> m_boxes;
};
