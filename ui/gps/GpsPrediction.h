#pragma once

#include <functional>

class CGpsRoute;

// "Predict along this route": the route pages build a CGpsRoute from the
// selected route's leg list (CGpsRoute(const CRouteElList&)), name it and
// hand it here; the GPS prediction definition window opens for it (or the
// open one takes it). The caller keeps its route: the window makes its own
// copy. Nothing happens while no opener is installed.
void PredictAlongRoute(const CGpsRoute& route);
// Whether a prediction can be started (the command is enabled).
bool CanPredictAlongRoute();

// The application installs the routine that opens the definition window
// (CMdnApp::CreateNewGpsDefVw, run once the caller has returned); an empty
// function removes it.
using GpsDefinitionOpener = std::function<void(const CGpsRoute&)>;
void SetGpsDefinitionOpener(GpsDefinitionOpener opener);
