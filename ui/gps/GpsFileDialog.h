#pragma once

#include <functional>
#include <string>

// The file dialogs of the prediction windows and commands: an open or save
// dialog with a filter ("Name (*.x)|*.x|...||"), a default extension, a
// starting folder and a suggested file name. Returns the chosen absolute
// path, empty on Cancel. Tests install their own answers.
struct GpsFileDialogRequest {
    bool save = false;
    std::string filter;
    std::string defaultExt;
    std::string folder;
    std::string fileName;
};
std::string GpsFileDialog(const GpsFileDialogRequest& request);
using GpsFileDialogFn = std::function<std::string(const GpsFileDialogRequest&)>;
// Installs answers (empty: the real dialog again).
void SetGpsFileDialog(GpsFileDialogFn dialog);
