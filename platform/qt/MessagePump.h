#pragma once

// Handles every event waiting on the GUI thread without blocking, so that
// windows stay painted and a Cancel button works during long work.
void PumpMessages();
// Whether the events being handled come from PumpMessages: long work is
// under way further up the stack.
bool IsPumpingMessages();
