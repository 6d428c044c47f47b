/*
 * Converts between UTF-8 strings and QString, passing incoming bytes through ValidUtf8 first.
 */
#include "platform/qt/QtText.h"

#include "platform/core/Cp1252.h"

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(ValidUtf8(text));
}

std::string ToUtf8(const QString& text)
{
    return text.toStdString();
}
