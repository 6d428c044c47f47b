#include "platform/qt/Images.h"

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
