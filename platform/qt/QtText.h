#pragma once

#include <QString>
#include <string>

// The core keeps 8-bit code page 1252 texts; Qt wants Unicode.
QString FromCp1252(const std::string& text);
std::string ToCp1252(const QString& text);
