#pragma once

#include "foundation/EntryFilters.h"
#include "ui/controls/DataEntryEdit.h"

// An entry edit that takes only letters, digits and listed characters, as
// the owner sets them: typed, pasted or dropped alike. Identifier fields
// also show their text upper case.
class CDataFilterEdit : public CDataEntryEdit {
    Q_OBJECT
public:
    CDataFilterEdit();
    ~CDataFilterEdit() override;

    CCharFilter m_filter;
    bool m_bUpperCase = false;
};
