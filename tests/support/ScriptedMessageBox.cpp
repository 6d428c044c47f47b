/*
 * Show records the box, runs the callback and only then looks at the script, so the callback can
 * still queue the answer to that box. Nested instances must end in reverse order, as each puts
 * back its predecessor.
 */
#include "support/ScriptedMessageBox.h"

CScriptedMessageBox::CScriptedMessageBox() : m_prev(SetMessageBoxHandler(this)) {}

CScriptedMessageBox::~CScriptedMessageBox()
{
    SetMessageBoxHandler(m_prev);
}

int CScriptedMessageBox::Show(const std::string& text, const std::string& caption, unsigned flags,
                              unsigned helpId)
{
    m_boxes.push_back({text, caption, flags, helpId});
    if (m_onShow)
        m_onShow(m_boxes.back());
    if (m_script.empty())
        return DefaultMessageBoxAnswer(flags);
    const int answer = m_script.front();
    m_script.pop_front();
    return answer;
}
