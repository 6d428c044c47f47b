#include "platform/qt/ElidePath.h"

#include <algorithm>

QString ElidePath(const QString& line, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(line) <= width)
        return line;
    const QString ellipsis(QChar(0x2026));
    const qsizetype slash = line.lastIndexOf(QLatin1Char('/'));
    const QString tail = line.mid(std::max<qsizetype>(slash, 0));
    const auto shown = [&](qsizetype keep) { return line.left(keep) + ellipsis + tail; };
    if (slash <= 0 || fm.horizontalAdvance(shown(0)) > width)
        return fm.elidedText(line, Qt::ElideMiddle, width);
    // The longest start that fits (the width grows with it).
    qsizetype fits = 0, over = slash;
    while (over - fits > 1) {
        const qsizetype mid = (fits + over) / 2;
        (fm.horizontalAdvance(shown(mid)) <= width ? fits : over) = mid;
    }
    return shown(fits);
}
