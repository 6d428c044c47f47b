#pragma once

#include <QPixmap>

// Bitmap and icon resources by id. A module registers the images it owns with
// a static CImageRegistration; the image is made when it is loaded (a
// QApplication must exist then).
enum class ImageType { Bitmap, Icon };

using ImageMaker = QPixmap (*)();

class CImageRegistration {
public:
    CImageRegistration(ImageType type, unsigned id, ImageMaker maker);
};

// The image of an id; a null pixmap when none is registered.
QPixmap LoadBitmap(unsigned id);
QPixmap LoadIcon(unsigned id);

// A picture as a disabled button shows it: grey, lightened and half
// transparent, so that it reads as off whatever its colours.
QPixmap DisabledImage(const QPixmap& image);
