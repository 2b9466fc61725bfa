// The program's own pictures: PNG icons and bitmaps for static controls, kept as Qt resources.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;

/// The icon of the program's PNG resource `name` (":/PNG/<name>.png", the name matched without
/// regard to case); an empty icon when the resource is missing, empty or cannot be decoded.
QIcon LoadPngIcon(const QString& name);

/// The program's bitmap resource `name` (":/BITMAP/<name>.bmp" or ".png", matched without
/// regard to case); a null pixmap when it is missing or cannot be decoded. With `map3DColours`
/// the three greys of the classic 3D palette become the user's 3D colours: 128,128,128 the
/// shadow, 192,192,192 the face and 223,223,223 the light colour (GetSysColor).
QPixmap LoadResourceBitmap(const QString& name, bool map3DColours);

/// A static control that shows a bitmap resource: the label shows `name` with the 3D colours
/// mapped, as every bitmap static of the program's dialogs does; the label keeps its text and
/// false is answered when there is no such bitmap.
bool SetStaticBitmap(QLabel& label, const QString& name);
