#pragma once

class CDBCommands;
class CDocument;
class CMDIFrameWnd;

// The document of the frame's active child window; null when none.
CDocument* ActiveDocument(CMDIFrameWnd& frame);

// Binds the File commands of the database windows to the frame: New, Open
// and Import of both kinds to the commands object, and Save, Save As,
// Export and Close to the active window's document (Save of a document
// other than a database reaches its DoFileSave).
void RegisterDocCommands(CMDIFrameWnd& frame, CDBCommands& commands);
