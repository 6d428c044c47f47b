#pragma once

#include <string>
#include <vector>

class CDialog;

// Small helpers for the controls of the flight-plan dialogs.

// At most max characters in an edit, a multi-line edit or a combo box's
// edit field.
void LimitText(CDialog& dlg, int id, int max);
// Typed letters become capitals.
void MakeUpperCase(CDialog& dlg, int id);
// Only digits can be typed.
void DigitsOnly(CDialog& dlg, int id);
// A number box of the printed form: its control, the largest value it
// takes, the field's name in messages and whether a text it shows from the
// stored data is checked as well as a typed one (minutes: earlier versions
// stored any number there).
struct CNumberBox {
    int id;
    int largest;
    const char* field;
    bool checkShown = false;
};
// Only digits can be typed, with no length limit, so a longer number stays
// as typed. CheckNumberBox (at OK) refuses a typed text (or, with
// checkShown, any text) that is not a whole number from 0 to the box's
// largest (FormNumberFault) with a message naming the field and that
// range, and gives the box the focus.
void NumberBox(CDialog& dlg, int id);
bool CheckNumberBox(CDialog& dlg, const CNumberBox& box);
// A button that stays pressed (a check box drawn as a push button).
void MakeToggle(CDialog& dlg, int id);

// Combo boxes.
void AddComboStrings(CDialog& dlg, int id, const std::vector<std::string>& texts);
void ClearCombo(CDialog& dlg, int id);
int GetComboCount(CDialog& dlg, int id);
int GetComboSelection(CDialog& dlg, int id);
// Selects entry i (-1: none); the edit field shows it.
void SetComboSelection(CDialog& dlg, int id, int index);
// Selects the entry with that text (exact); false when none matches.
bool SelectComboText(CDialog& dlg, int id, const std::string& text);

// Combo boxes one line high: a template's height of a drop-down list holds
// its open list too.
void FitComboHeights(CDialog& dlg);
