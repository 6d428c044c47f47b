#pragma once

// Handles every event waiting on the GUI thread without blocking, so that
// windows stay painted and a Cancel button works during long work.
void PumpMessages();
