#pragma once

#include <QDir>
#include <QImage>
#include <string>

// Saves a picture for a person to look at, in the build folder's
// "artefacts" folder (never in the source tree).
inline void SaveArtefact(const QImage& image, const std::string& name)
{
    const QString dir = QStringLiteral(MDN_ARTEFACT_DIR);
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + QString::fromStdString(name));
}
