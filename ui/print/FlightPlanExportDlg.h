#pragma once

#include <functional>
#include <string>

class CCompRouteDBRec;
class CUserCfg;
class QWidget;

// The route pages' "Export Flight Plan": turns the route into an FMS flight
// plan, asks for the disk ("Insert Disk", starting at the export path),
// checks it as the database exports do, writes HDRFPLAN.000 and FPLWPTS.001
// there (into "KRVC" with "Export for use in VRNL") and tells every
// outcome. The export path becomes the drive text after a successful
// write. askDrive replaces the question (tests): false from it cancels.
// Returns whether it was written.
using FlightPlanDriveQuestion = std::function<bool(std::string& folder, bool& exportFolder)>;
bool ExportFlightPlan(const CCompRouteDBRec& route, CUserCfg& cfg, QWidget* parent,
                      const FlightPlanDriveQuestion& askDrive = {});
