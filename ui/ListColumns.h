#pragma once

class QTreeView;

// Widens every column of a filled list to its header and its widest shown
// cell (never narrows one), so no text is cut in the desktop's font.
void FitColumnsToContent(QTreeView* view);
