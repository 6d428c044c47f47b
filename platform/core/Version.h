#pragma once

// The program's name and version as it shows them (About box, problem
// reports).
inline constexpr const char* kProgramName = "Meridane";
inline constexpr const char* kProgramVersion = "25.8";
