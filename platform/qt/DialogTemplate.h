#pragma once

#include <vector>

// A dialog as its resource template describes it: caption, style, font and
// controls with their ids and positions in dialog units. Templates are plain
// data; CDialog builds the window from one. Texts are UTF-8.

enum class ControlKind {
    LText,          // static text, left aligned
    CText,          // static text, centred
    RText,          // static text, right aligned
    GroupBox,       // frame with a title
    PushButton,     // button
    DefPushButton,  // the default button
    Edit,           // one-line edit (multi-line with CtlMultiline)
    Progress,       // progress bar
    Bitmap,         // picture of bitmap resource `resource`, at its own size
    Icon,           // picture of icon resource `resource`
    CheckBox,       // check box (auto)
    RadioButton,    // radio button (auto; CtlGroup starts a group)
    ListBox,        // list of texts, one selection (CtlMultiSelect: several)
    ComboBox,       // drop-down list (CtlEditable: with an edit field)
    ListView,       // report list with column headers
};

// Control styles (combinable).
enum : unsigned {
    CtlDisabled = 0x1,
    CtlHidden = 0x2,  // created without WS_VISIBLE
    CtlMultiline = 0x4,
    CtlReadOnly = 0x8,
    CtlNoPrefix = 0x10,  // '&' in a static text is shown, not a mnemonic
    CtlSunken = 0x20,
    CtlGroup = 0x40,        // a radio button that starts a new group
    CtlMultiSelect = 0x80,  // a list box with several selections
    CtlEditable = 0x100,    // a combo box with an edit field
    CtlSort = 0x200,        // a list or combo box that keeps its items sorted
    CtlNumber = 0x400,      // an edit that takes a number (checked against its range at OK)
};

struct CControlTemplate {
    ControlKind kind;
    int id;  // -1: a control nobody refers to
    const char* text;
    int x, y, cx, cy;  // dialog units
    unsigned style = 0;
    unsigned resource = 0;  // bitmap or icon id of Bitmap and Icon controls
};

// Dialog styles (combinable).
enum : unsigned {
    DlgCaption = 0x1,     // title bar
    DlgSysMenu = 0x2,     // system menu with Close
    DlgModalFrame = 0x4,  // fixed dialog frame
    DlgVisible = 0x8,     // shown as soon as it is created
    DlgChild = 0x10,      // a child window inside its parent (a page), sized by it
    DlgDisabled = 0x20,   // created disabled
};

struct CDialogTemplate {
    unsigned id;
    const char* caption;
    unsigned style;
    const char* fontName;  // "MS Sans Serif" and the like: the desktop's font
    int fontPoints;
    int cx, cy;  // client size in dialog units
    std::vector<CControlTemplate> controls;
};

// Templates are registered by id next to the dialog class that uses them,
// with a static CDialogTemplateRegistration, and found by id.
class CDialogTemplateRegistration {
public:
    explicit CDialogTemplateRegistration(const CDialogTemplate& dialogTemplate);
};

// The registered template of an id; null when there is none.
const CDialogTemplate* FindDialogTemplate(unsigned id);
// Every registered template, by id.
std::vector<const CDialogTemplate*> AllDialogTemplates();
