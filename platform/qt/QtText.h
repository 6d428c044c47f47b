#pragma once

#include <QString>
#include <string>

// The program's texts are UTF-8 std::strings; Qt wants QString. A byte that
// starts no UTF-8 character is shown as its code page 1252 character.
QString FromUtf8(const std::string& text);
std::string ToUtf8(const QString& text);
