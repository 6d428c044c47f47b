#pragma once

class CSplashDlg;

// The one splash of the application shell and the cancel flag it sets.
// While the splash exists it receives the progress callbacks of
// platform/core/Progress.h (SetFileProgress, SetTotalProgress, SetStatusStr).

// The splash; null when none is shown.
CSplashDlg* GetSplash();
// The cancel flag: 0 go on, 1 the user asked to cancel.
int& SplashCancelFlag();

// Resets the flag, creates and shows the splash with both totals at 100.
void CreateSplash();
// Destroys the splash; nothing when there is none.
void DestroySplash();
