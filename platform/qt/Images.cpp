/*
 * Maps an image type and id to a function that makes the picture, and derives the greyed look of
 * disabled buttons. Loading calls the maker each time, as no pixmap is kept here.
 */
#include "platform/qt/Images.h"

#include <QImage>
#include <map>
#include <utility>

namespace {
std::map<std::pair<ImageType, unsigned>, ImageMaker>& Makers()
{
    static std::map<std::pair<ImageType, unsigned>, ImageMaker> s_makers;
    return s_makers;
}

QPixmap Load(ImageType type, unsigned id)
{
    const auto it = Makers().find({type, id});
    // An unknown id and a null maker both end in a null pixmap.
    return it == Makers().end() || !it->second ? QPixmap() : it->second();
}
}  // namespace

CImageRegistration::CImageRegistration(ImageType type, unsigned id, ImageMaker maker)
{
    Makers().emplace(std::make_pair(type, id), maker);
}

QPixmap LoadBitmap(unsigned id)
{
    return Load(ImageType::Bitmap, id);
}

QPixmap LoadIcon(unsigned id)
{
    return Load(ImageType::Icon, id);
}

QPixmap DisabledImage(const QPixmap& image)
{
    if (image.isNull())
        return image;
    // This format gives 32 bits a pixel, as the QRgb access below needs, with colours not
    // multiplied by alpha.
    QImage img = image.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Squeezes grey 0..255 into 96..223: black becomes 96, white 96 + 127 = 223.
            const int grey = 96 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
        }
    }
    QPixmap out = QPixmap::fromImage(img);
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}
