#pragma once

#include <string>

// Folders the program uses by default. All paths are absolute.

// The default root folder ("Mdn Root"): a writable per-user data folder,
// $XDG_DATA_HOME/meridane or ~/.local/share/meridane. Not created here.
std::string DefaultRootFolder();

// The folder of the user's settings file: $XDG_CONFIG_HOME or ~/.config.
std::string UserConfigFolder();

// The folder that holds the running program file.
std::string ProgramFolder();

// Joins a folder and a name with one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder with one '/' at its end (an empty text stays empty).
std::string WithSlash(std::string folder);

// The path without the '/'s at its end ("/" stays "/").
std::string StripSlash(std::string path);

// Creates a folder and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);
