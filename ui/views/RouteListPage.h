#pragma once

// What a database window asks of its Routes page (the pilot window keeps
// the selected route across a save).
class IRouteListPage {
public:
    virtual ~IRouteListPage() = default;
    // The selected route's index; -1 when none.
    virtual int GetSelectedRoute() const = 0;
    // Selects and shows a route.
    virtual void SelectRoute(int index) = 0;
};
