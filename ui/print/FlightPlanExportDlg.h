#pragma once

#include <functional>
#include <string>

class CCompRouteDBRec;
class CUserCfg;
class QWidget;

// The route pages' "Export Flight Plan": turns the route into an FMS flight
// plan, asks for the disk folder (starting at the export path), writes
// HDRFPLAN.000 and FPLWPTS.001 there and tells every outcome. The export
// path becomes the folder after a successful write. askFolder replaces the
// question (tests); false from it cancels. Returns whether it was written.
bool ExportFlightPlan(const CCompRouteDBRec& route, CUserCfg& cfg, QWidget* parent,
                      const std::function<bool(std::string& folder)>& askFolder = {});
