#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DATABASE/PROCEDURES/PilotSSALegObject.h"

// The legs of a pilot procedure's segment in flying order; owns them.
using CPilotLegList = std::vector<std::unique_ptr<CPilotSSALegObject>>;

// Appends to target a copy of every leg of source, each of its own class.
void AppendLegCopies(const CPilotLegList& source, CPilotLegList& target);

// A named transition (runway, enroute, approach transition or missed approach).
class CPilotSSATrans : public CObject {
public:
    CPilotSSATrans() = default;
    ~CPilotSSATrans() override = default;
    CPilotSSATrans(const CPilotSSATrans&) = delete;
    CPilotSSATrans& operator=(const CPilotSSATrans&) = delete;

    std::string ident;
    CPilotLegList legs;
};

using CPilotTransList = std::vector<std::unique_ptr<CPilotSSATrans>>;

// Appends to target a copy of every transition of source.
void AppendTransCopies(const CPilotTransList& source, CPilotTransList& target);
