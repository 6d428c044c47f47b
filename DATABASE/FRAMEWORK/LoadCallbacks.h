#pragma once

// Progress and cancel hooks a long load is given; any may be null.
using FileProgressFn = void (*)(int percent);   // of the member file being read
using TotalProgressFn = void (*)(int percent);  // of the files of the folder
using StatusStrFn = void (*)(const char* text, int line);
