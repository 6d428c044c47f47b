#pragma once

#include <string>
#include <vector>

class QWidget;

// Checks a window as a person reads it: every caption of a static text,
// button, check box, radio button and group box, the text of every edit,
// combo box and date or time field, and every header and cell of a list's
// columns fits the control's rectangle under the control's font (the
// columns all within the list's width), no two visible controls overlap (a
// group box may hold others whole), and every control lies inside the
// window. Returns one line per fault; empty when all is well.
std::vector<std::string> CheckLayout(const QWidget& window);

// The ids of every dialog template of the program.
std::vector<unsigned> AllTemplateIds();

// The faults of one control alone (its caption against its rectangle).
std::vector<std::string> CheckCaptionFits(const QWidget& control);
