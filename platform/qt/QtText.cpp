#include "platform/qt/QtText.h"

#include "platform/core/Cp1252.h"

QString FromCp1252(const std::string& text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (const char ch : text)
        out.append(QChar(Cp1252ToUnicode(static_cast<unsigned char>(ch))));
    return out;
}

std::string ToCp1252(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar qc : text)
        out.push_back(UnicodeToCp1252(qc.unicode()));
    return out;
}
