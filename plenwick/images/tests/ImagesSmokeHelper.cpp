// The helper of the Images mode's test under Xvfb: makes a job file of 30 images (JPEG and PNG
// files, some turned, cropped, masked and keyed), sets the program's profile for a grid that
// shows them all, and reads a screenshot: the picture blobs of the cells and the colour around
// the first one (the cell's ground tells whether it is selected).
//
//   plenwick_images_smoke_helper make-job <job path> <pictures folder>
//   plenwick_images_smoke_helper profile [across down [job types]]
//   plenwick_images_smoke_helper grab <png>
//   plenwick_images_smoke_helper analyse <png>   prints "cells N", "first X Y", "ground RRGGBB"
//   plenwick_images_smoke_helper crops <job> <n>  prints "crop X Y SCALE" of the first n images
//   plenwick_images_smoke_helper cells <png>      prints "cell N X Y GROUND" per cell, reading order
//   plenwick_images_smoke_helper count-colour <png> <RRGGBB>   prints the number of such pixels
//   plenwick_images_smoke_helper add-view <job> <code>
//   plenwick_images_smoke_helper view-crops <job> <code> <n>   the view's and the own crops
//   plenwick_images_smoke_helper image-names <job>
//   plenwick_images_smoke_helper add-subject <job> <last name>
//   plenwick_images_smoke_helper match-of <job> <image number>  prints "N LASTNAME" or "N unmatched"
//   plenwick_images_smoke_helper setting <section> <name>      an int of the program's profile
//   plenwick_images_smoke_helper make-keying-job <job> <folder>  a green-screen portrait, its mask
//                                                                and a background picture
//   plenwick_images_smoke_helper matte-error <job> <mask png>  the stored key's matte against it
//   plenwick_images_smoke_helper cell-picture <png> <mask png> <x> <y>  the keyed cell on screen
//   plenwick_images_smoke_helper compare-pictures <png> <png> <x> <y>  one cell in two screenshots
//   plenwick_images_smoke_helper detailed-picture <jpg>   a camera picture with fine detail
//   plenwick_images_smoke_helper make-empty-job <job>
#include "platform/win/RegistryStore.h"
#include "plenwick/document/DetailsField.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/CropScale.h"
#include "shared/imaging/ImageAdjustments.h"

#include "platform/engine/Engine.h"
#include "platform/engine/IBitmapSample.h"
#include "platform/keyer/ChromaKeyer.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int kImages = 30;

// A colourful picture: a hue sweep with a dark disc; keyed pictures stand on a green screen.
QImage MakePicture(int index, bool portrait, bool greenScreen)
{
    const int w = portrait ? 300 : 400, h = portrait ? 400 : 300;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    if (greenScreen)
    {
        image.fill(QColor(0, 200, 0));
        painter.setBrush(QColor(220, 30, 60));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
        return image;
    }
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 230, 230));
    gradient.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 230, 200));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor::fromHsv((index * 37 + 240) % 360, 255, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(w / 3, h / 3, w / 3, h / 3));
    return image;
}

BitmapPtr LoadBitmap(const QString& path)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    if (!bitmap || bitmap->Init(0) != S_OK)
        return nullptr;
    const std::u16string native = path.toStdU16String();
    return bitmap->LoadFile(native.c_str(), 24) == S_OK ? bitmap : nullptr;
}

BitmapPtr MakeMask()
{
    QImage mask(200, 150, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(20, 10, 160, 130));
    painter.end();
    const QString path = QDir::temp().filePath(
        QStringLiteral("pw-images-mask-%1.png").arg(QCoreApplication::applicationPid()));
    mask.save(path, "PNG");
    BitmapPtr bitmap = LoadBitmap(path);
    QFile::remove(path);
    return bitmap;
}

int MakeJob(const QString& jobPath, const QString& folder)
{
    QDir().mkpath(folder);
    CTheDocumentZQB job(nullptr);
    if (!job.NewFile(jobPath, 0, PropertyMap(), false))
        return 1;
    const ObjectID mask = job.AddMask(MakeMask(), QStringLiteral("oval"));
    for (int i = 1; i <= kImages; ++i)
    {
        const bool keyed = i % 10 == 4;
        const bool png = i % 2 == 0;
        const QString name =
            QStringLiteral("image%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(png ? "png" : "jpg");
        const QString path = QDir(folder).filePath(name);
        if (!MakePicture(i, i % 7 == 3, keyed).save(path, png ? "PNG" : "JPG", 90))
            return 1;
        ImageImportItem item;
        item.bitmap = LoadBitmap(path);
        if (!item.bitmap)
            return 1;
        item.name = name;
        item.sourcePath = path;
        const ObjectID id = job.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
        if (id.IsEmpty())
            return 1;
        if (i % 6 == 1)
            job.SetImageOrientation(id, 1);
        if (i % 6 == 2)
            job.SetImageRotation(id, 60);
        if (i % 5 == 3)
            job.SetImageCropScale(id, MakeCropScale(0.1, -0.05, 0.8), ObjectID());
        if (i % 8 == 5)
        {
            job.SetImageMask(id, mask);
            job.SetImageMaskOn(id, true);
        }
        if (keyed)
        {
            ChromaKey key;
            key.enabled = true;
            key.mode = 0;
            key.screenColor = 1;
            job.SetImageChromaKey(id, key);
        }
    }
    return job.Save() && job.Close() ? 0 : 1;
}

// The blobs of saturated pixels larger than a tool-bar button: the pictures of the cells.
struct Blob
{
    int count = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

bool Saturated(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}

// The picture blobs of the cells of a screenshot, in reading order.
std::vector<Blob> CellsOf(const QImage& image)
{
    const int w = image.width(), h = image.height();
    std::vector<int> label(size_t(w) * size_t(h), 0);
    std::vector<Blob> blobs;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            if (label[size_t(y) * w + x] || !Saturated(image.pixel(x, y)))
                continue;
            Blob blob{0, x, y, x, y};
            const int id = int(blobs.size()) + 1;
            stack.push_back({x, y});
            label[size_t(y) * w + x] = id;
            while (!stack.empty())
            {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++blob.count;
                blob.left = std::min(blob.left, px);
                blob.right = std::max(blob.right, px);
                blob.top = std::min(blob.top, py);
                blob.bottom = std::max(blob.bottom, py);
                const int nx[4] = {px - 1, px + 1, px, px};
                const int ny[4] = {py, py, py - 1, py + 1};
                for (int k = 0; k < 4; ++k)
                {
                    if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h)
                        continue;
                    int& l = label[size_t(ny[k]) * w + nx[k]];
                    if (!l && Saturated(image.pixel(nx[k], ny[k])))
                    {
                        l = id;
                        stack.push_back({nx[k], ny[k]});
                    }
                }
            }
            blobs.push_back(blob);
        }
    }
    std::vector<Blob> cells;
    for (const Blob& blob : blobs)
        if (blob.count >= 1500)
            cells.push_back(blob);
    // Rows are told apart by more than 20 pixels of height.
    std::sort(cells.begin(), cells.end(),
              [](const Blob& a, const Blob& b)
              {
                  const int ya = (a.top + a.bottom) / 2, yb = (b.top + b.bottom) / 2;
                  if (std::abs(ya - yb) > 20)
                      return ya < yb;
                  return a.left < b.left;
              });
    return cells;
}

// The cell's ground: walking left from the picture's centre line, the first plain grey.
QRgb GroundOf(const QImage& image, const Blob& cell)
{
    const int y = (cell.top + cell.bottom) / 2;
    for (int x = cell.left - 1; x >= 0; --x)
    {
        const QRgb c = image.pixel(x, y);
        if (!Saturated(c) && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) != 255 &&
            qRed(c) != 0xC0 && qRed(c) < 0xE0 && qRed(c) > 0x60)
            return c;
    }
    return 0;
}

QImage Screenshot(const QString& png)
{
    QImage image(png);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

int Analyse(const QString& png)
{
    const QImage image = Screenshot(png);
    if (image.isNull())
        return 1;
    const std::vector<Blob> cells = CellsOf(image);
    std::printf("cells %zu\n", cells.size());
    if (!cells.empty())
    {
        const Blob& first = cells.front();
        std::printf("first %d %d\n", (first.left + first.right) / 2, (first.top + first.bottom) / 2);
        const QRgb ground = GroundOf(image, first);
        std::printf("ground %02X%02X%02X\n", qRed(ground), qGreen(ground), qBlue(ground));
    }
    return 0;
}

// "cell N X Y GROUND" for every cell in reading order.
int PrintCells(const QString& png)
{
    const QImage image = Screenshot(png);
    if (image.isNull())
        return 1;
    int n = 0;
    for (const Blob& cell : CellsOf(image))
    {
        const QRgb ground = GroundOf(image, cell);
        std::printf("cell %d %d %d %02X%02X%02X\n", ++n, (cell.left + cell.right) / 2,
                    (cell.top + cell.bottom) / 2, qRed(ground), qGreen(ground), qBlue(ground));
    }
    return 0;
}

// The number of pixels of exactly one colour.
int CountColour(const QString& png, const char* hex)
{
    const QImage image = Screenshot(png);
    if (image.isNull())
        return 1;
    const QRgb wanted = 0xFF000000u | QRgb(std::strtoul(hex, nullptr, 16));
    long count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == wanted ? 1 : 0;
    std::printf("%ld\n", count);
    return 0;
}
// A green-screen portrait as a studio takes it (an uneven, slightly noisy backing behind a head
// with hair, a neck and a shirt) and its known foreground mask (255 the subject, 0 the backing,
// with the same smoothed edges).
void DrawPortrait(QPainter& painter, int w, int h, bool mask)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto colour = [mask](QColor c) { return mask ? QColor(Qt::white) : c; };
    painter.setBrush(colour(QColor(150, 35, 45)));
    painter.drawRoundedRect(QRectF(w * 0.12, h * 0.62, w * 0.76, h * 0.45), w * 0.12, w * 0.12);
    painter.setBrush(colour(QColor(215, 170, 140)));
    painter.drawRect(QRectF(w * 0.42, h * 0.5, w * 0.16, h * 0.14));
    painter.drawEllipse(QRectF(w * 0.3, h * 0.2, w * 0.4, h * 0.36));
    painter.setBrush(colour(QColor(70, 45, 30)));
    painter.drawChord(QRectF(w * 0.28, h * 0.16, w * 0.44, h * 0.3), 0, 180 * 16);
}

int MakeKeyingJob(const QString& jobPath, const QString& folder)
{
    QDir().mkpath(folder);
    const int w = 480, h = 640;
    QImage picture(w, h, QImage::Format_RGB32);
    std::srand(77);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int shade = 20 * y / h - 10 + std::rand() % 9 - 4;
            picture.setPixel(x, y,
                             qRgb(std::clamp(35 + shade, 0, 255), std::clamp(175 + shade * 2, 0, 255),
                                  std::clamp(70 + shade, 0, 255)));
        }
    {
        QPainter painter(&picture);
        DrawPortrait(painter, w, h, false);
    }
    QImage mask(w, h, QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
        QPainter painter(&mask);
        DrawPortrait(painter, w, h, true);
    }
    // The chosen background: a sky-blue and violet gradient no cell shows otherwise.
    QImage background(400, 400, QImage::Format_RGB32);
    {
        QPainter painter(&background);
        QLinearGradient gradient(0, 0, 0, 400);
        gradient.setColorAt(0, QColor(70, 110, 230));
        gradient.setColorAt(1, QColor(150, 60, 210));
        painter.fillRect(background.rect(), gradient);
    }
    const QString picturePath = QDir(folder).filePath(QStringLiteral("portrait.jpg"));
    if (!picture.save(picturePath, "JPG", 92) ||
        !mask.save(QDir(folder).filePath(QStringLiteral("portrait-mask.png")), "PNG") ||
        !background.save(QDir(folder).filePath(QStringLiteral("background.png")), "PNG"))
        return 1;
    CTheDocumentZQB job(nullptr);
    if (!job.NewFile(jobPath, 0, PropertyMap(), false))
        return 1;
    ImageImportItem item;
    item.bitmap = LoadBitmap(picturePath);
    if (!item.bitmap)
        return 1;
    item.name = QStringLiteral("portrait.jpg");
    item.sourcePath = picturePath;
    if (job.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments()).IsEmpty())
        return 1;
    return job.Save() && job.Close() ? 0 : 1;
}

// The picture of the chroma-key cell around (x, y) of a screenshot, inside its one-pixel black
// frame (found by walking out from the point to the cell's ground), against the known mask
// scaled to it: prints "rect L T R B", "matte-error E" (the inverted grey the matte view shows,
// in percent of full scale), "backing F" (the share the mask gives the backing), "background F"
// (the share of the chosen background's blue and violet) and "green F" (the share of the green
// screen's green), shares in percent.
// The picture of the cell around (x, y) of a screenshot: walking out from the point as far as
// the cell's plain grey ground (three pixels of one grey in a row, which the smoothed edges of a
// picture never are); the chroma-key cells' one-pixel black frame is inside it.
QRect CellPictureRect(const QImage& image, int x, int y)
{
    const auto grey = [&](int px, int py)
    {
        if (!image.rect().contains(px, py))
            return -1;
        const QRgb c = image.pixel(px, py);
        return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 0x80 && qRed(c) <= 0xE0 ? qRed(c)
                                                                                                   : -1;
    };
    const auto isGround = [&](int px, int py, int dx, int dy)
    {
        const int g = grey(px, py);
        return g >= 0 && grey(px + dx, py + dy) == g && grey(px + 2 * dx, py + 2 * dy) == g;
    };
    const auto walk = [&](int dx, int dy)
    {
        int px = x, py = y;
        while (image.rect().contains(px + dx, py + dy) && !isGround(px + dx, py + dy, dx, dy))
            px += dx, py += dy;
        return QPoint(px, py);
    };
    return QRect(QPoint(walk(-1, 0).x(), walk(0, -1).y()), QPoint(walk(1, 0).x(), walk(0, 1).y()));
}

int PrintCellPicture(const QString& png, const QString& maskPath, int x, int y)
{
    const QImage image = Screenshot(png);
    QImage mask = QImage(maskPath).convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull() || mask.isNull() || !image.rect().contains(x, y))
        return 1;
    const QRect framed = CellPictureRect(image, x, y);
    const int left = framed.left() + 1, right = framed.right() - 1, top = framed.top() + 1,
              bottom = framed.bottom() - 1;
    const int w = right - left + 1, h = bottom - top + 1;
    if (w < 20 || h < 20)
        return 1;
    std::printf("rect %d %d %d %d\n", left, top, right, bottom);
    mask = mask.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double error = 0, backing = 0;
    long background = 0, green = 0;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
        {
            const QRgb c = image.pixel(left + px, top + py);
            const int known = qGray(mask.pixel(px, py));
            error += std::abs((255 - qGray(c)) - known);
            backing += (255 - known) / 255.0;
            background += qBlue(c) > 180 && qBlue(c) > qRed(c) + 40 && qBlue(c) > qGreen(c) + 60 ? 1 : 0;
            green += qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 40 ? 1 : 0;
        }
    const double n = double(w) * h;
    std::printf("matte-error %.3f\nbacking %.2f\nbackground %.2f\ngreen %.2f\n", 100.0 * error / (255.0 * n),
                100.0 * backing / n, 100.0 * background / n, 100.0 * green / n);
    return 0;
}

// The mean size of the steps between neighbouring pixels' grey values: what a blurred picture
// loses.
double Sharpness(const QImage& picture)
{
    double sum = 0;
    for (int y = 0; y + 1 < picture.height(); ++y)
        for (int x = 0; x + 1 < picture.width(); ++x)
        {
            const int g = qGray(picture.pixel(x, y));
            sum +=
                std::abs(g - qGray(picture.pixel(x + 1, y))) + std::abs(g - qGray(picture.pixel(x, y + 1)));
        }
    return sum / std::max(1, (picture.width() - 1) * (picture.height() - 1));
}

// The pictures of the cell around (x, y) in two screenshots of the same layout: prints "rect" of
// each, "difference D" (the mean difference of their channels, in percent of full scale, on the
// part both show) and "sharpness A B" of each.
int ComparePictures(const QString& first, const QString& second, int x, int y)
{
    const QImage a = Screenshot(first), b = Screenshot(second);
    if (a.isNull() || b.isNull())
        return 1;
    const QRect ra = CellPictureRect(a, x, y), rb = CellPictureRect(b, x, y);
    std::printf("rect %d %d %d %d\nrect %d %d %d %d\n", ra.left(), ra.top(), ra.right(), ra.bottom(),
                rb.left(), rb.top(), rb.right(), rb.bottom());
    if (ra.width() < 20 || ra.height() < 20 || rb.width() < 20 || rb.height() < 20)
        return 1;
    // A job may show its pictures cropped to its aspect ratio: the two are compared on the part
    // both show, about the same centre.
    const int w = std::min(ra.width(), rb.width()), h = std::min(ra.height(), rb.height());
    const auto common = [&](const QImage& image, const QRect& r)
    { return image.copy(QRect(r.center().x() - w / 2, r.center().y() - h / 2, w, h)); };
    const QImage pa = common(a, ra), pb = common(b, rb);
    double sum = 0;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
        {
            const QRgb ca = pa.pixel(px, py), cb = pb.pixel(px, py);
            sum += std::abs(qRed(ca) - qRed(cb)) + std::abs(qGreen(ca) - qGreen(cb)) +
                   std::abs(qBlue(ca) - qBlue(cb));
        }
    std::printf("difference %.3f\nsharpness %.3f %.3f\n", 100.0 * sum / (3 * 255.0 * w * h), Sharpness(pa),
                Sharpness(pb));
    return 0;
}

// A picture with fine detail (thin lines, small checks and text) that a small stored preview
// cannot hold: 1200 x 1600, as a camera file.
int MakeDetailedPicture(const QString& path)
{
    QImage picture(1200, 1600, QImage::Format_RGB32);
    picture.fill(QColor(235, 225, 200));
    QPainter painter(&picture);
    for (int y = 0; y < 1600; y += 40)
        for (int x = 0; x < 1200; x += 40)
            painter.fillRect(x, y, 20, 20, (x / 40 + y / 40) % 2 ? QColor(30, 60, 140) : QColor(160, 40, 40));
    painter.setPen(QPen(Qt::black, 2));
    for (int x = 0; x < 1200; x += 6)
        painter.drawLine(x, 0, x + 300, 1600);
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (int y = 100; y < 1600; y += 160)
        painter.drawText(60, y, QStringLiteral("Class 4B  Dubois Anna  0123456789"));
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return picture.save(path, "JPG", 92) ? 0 : 1;
}

// A job file without images.
int MakeEmptyJob(const QString& jobPath)
{
    CTheDocumentZQB job(nullptr);
    return job.NewFile(jobPath, 0, PropertyMap(), false) && job.Save() && job.Close() ? 0 : 1;
}

// The matte that the first image's stored chroma key gives, against the known mask: prints
// "keyed 0|1", "mode M" and "error E" (the mean difference in percent of full scale).
int PrintMatteError(const QString& jobPath, const QString& maskPath)
{
    CTheDocumentZQB job(nullptr);
    if (!job.OpenFile(jobPath, 0))
        return 1;
    const ObjectIDList images = job.GetImages(IndividualImageType);
    if (images.isEmpty())
        return 1;
    const ChromaKey key = job.GetImageChromaKey(images.front());
    BitmapPtr picture = job.GetImageBitmap(images.front(), 0);
    job.Close();
    std::printf("keyed %d\nmode %d\nsettings %s\n", key.enabled ? 1 : 0, int(key.mode),
                key.keyerSettings.simplified().constData());
    QImage mask = QImage(maskPath).convertToFormat(QImage::Format_Grayscale8);
    BitmapPtr copy = jvxImage::CreateBitmap();
    if (!picture || mask.isNull() || !copy || FAILED(copy->CopyFrom(picture.Get())))
    {
        std::fprintf(stderr, "no picture %d, mask %d\n", picture ? 1 : 0, mask.isNull() ? 0 : 1);
        return 1;
    }
    auto settings = copy.As<jvxImage::IKeyerSettings>();
    if (!settings || FAILED(settings->ApplyKeyerSettings(key.keyerSettings.constData())))
        return 1;
    BitmapPtr matte;
    auto sample = copy.As<jvxImage::IBitmapSample>();
    jvxImage::BitmapData data;
    if (!sample || FAILED(sample->GetMatte(matte.ReleaseAndGetAddressOf())) || !matte ||
        FAILED(matte->GetData(&data)) || data.depth != 8)
        return 1;
    // The job keeps the picture it draws from at its own size: the mask is compared at that size.
    mask = mask.scaled(int(data.width), int(data.height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
               .convertToFormat(QImage::Format_Grayscale8);
    std::printf("size %d %d\n", int(data.width), int(data.height));
    double sum = 0;
    for (int y = 0; y < mask.height(); ++y)
    {
        const uchar* known = mask.constScanLine(y);
        const BYTE* got = data.pixels + size_t(y) * data.stride;
        for (int x = 0; x < mask.width(); ++x)
            sum += std::abs(int(got[x]) - int(known[x]));
    }
    std::printf("error %.3f\n", 100.0 * sum / (255.0 * mask.width() * mask.height()));
    return 0;
}
} // namespace

// The stored crops of the job's first images, read by a reader of its own.
int PrintCrops(const QString& jobPath, int count)
{
    CTheDocumentZQB job(nullptr);
    if (!job.OpenFile(jobPath, 0))
        return 1;
    const ObjectIDList images = job.GetImages(IndividualImageType);
    for (int i = 0; i < count && i < images.size(); ++i)
    {
        const CropScale crop = job.GetImageViewCropScale(images[i], ObjectID());
        std::printf("crop %.2f %.2f %.2f\n", crop.x, crop.y, crop.scale);
    }
    job.Close();
    return 0;
}

// Adds an image view of that code to the job.
int AddView(const QString& jobPath, const QString& code)
{
    CTheDocumentZQB job(nullptr);
    if (!job.OpenFile(jobPath, 0))
        return 1;
    const bool added = !job.AddImageView(code).IsEmpty();
    return added && job.Save() && job.Close() ? 0 : 1;
}

// "view X Y SCALE own X Y SCALE" of the first n images: the crop in the view of that code and
// the image's own.
int PrintViewCrops(const QString& jobPath, const QString& code, int count)
{
    CTheDocumentZQB job(nullptr);
    if (!job.OpenFile(jobPath, 0))
        return 1;
    ObjectID view;
    for (const ImageView& each : job.GetImageViews())
        if (each.code == code)
            view = each.id;
    const ObjectIDList images = job.GetImages(IndividualImageType);
    for (int i = 0; i < count && i < images.size(); ++i)
    {
        const CropScale inView = job.GetImageViewCropScale(images[i], view);
        const CropScale own = job.GetImageViewCropScale(images[i], ObjectID());
        std::printf("view %.2f %.2f %.2f own %.2f %.2f %.2f\n", inView.x, inView.y, inView.scale, own.x,
                    own.y, own.scale);
    }
    job.Close();
    return view.IsEmpty() ? 1 : 0;
}

// Adds a subject of that last name to the job (through the document, as the program does).
int AddSubject(const QString& jobPath, const QString& lastName)
{
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument document(BackEndJobFile, 0);
    if (!document.OpenFile(jobPath, 0))
        return 1;
    DetailsValues values;
    values.SetValue(document.GetSubjectFields().GetSpecialField(DetailSpecialLastName).key,
                    Variant(lastName.toStdU16String()));
    const bool added = !document.AddSubject(ObjectID(), QString(), values).IsEmpty();
    return added && document.Save() && document.Close() ? 0 : 1;
}

// The image of that number and the last name of the subject it is matched to, or "unmatched".
int PrintMatch(const QString& jobPath, int number)
{
    CTheDocumentZQB job(nullptr);
    if (!job.OpenFile(jobPath, 0))
        return 1;
    const ObjectID row = job.GetImageMatchRow(job.GetImageByNumber(number, IndividualImageType));
    std::printf("%d %s\n", number,
                job.IsMatchedToSubject(row) ? qPrintable(job.GetSubjectLastName(job.GetMatchedSubject(row)))
                                            : "unmatched");
    job.Close();
    return 0;
}

// The names of the job's images, one a line.
int PrintImageNames(const QString& jobPath)
{
    CTheDocumentZQB job(nullptr);
    if (!job.OpenFile(jobPath, 0))
        return 1;
    for (const ObjectID& id : job.GetImages(IndividualImageType))
        std::printf("%s\n", qPrintable(job.GetImageNames(id, true).value(0)));
    job.Close();
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s make-job|profile|grab|analyse ...\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "profile") == 0)
    {
        // "profile [across down [job types]]": the grid of the Images mode, 6 x 5 unless given, and
        // job files first (1) unless given.
        const int across = argc >= 4 ? std::atoi(argv[2]) : 6, down = argc >= 4 ? std::atoi(argv[3]) : 5;
        const int jobTypes = argc >= 5 ? std::atoi(argv[4]) : 1;
        RegistryStore& profile = RegistryStore::ForApplication(u"Plenwick");
        const bool ok = profile.WriteProfileInt(u"Settings", u"JobTypes", jobTypes) &&
                        profile.WriteProfileInt(u"Settings\\ImageList", u"CellNoAcross", across) &&
                        profile.WriteProfileInt(u"Settings\\ImageList", u"CellNoDown", down) &&
                        profile.WriteProfileInt(u"Settings\\ImageList", u"CellArrange", 1) &&
                        profile.WriteProfileInt(u"Settings\\MatchTable", u"CellNoAcross", 6) &&
                        profile.WriteProfileInt(u"Settings\\MatchTable", u"CellNoDown", 5) &&
                        profile.WriteProfileInt(u"Settings\\MatchTable", u"CellArrange", 1);
        return ok ? 0 : 1;
    }
    if (std::strcmp(argv[1], "setting") == 0 && argc == 4)
    {
        const RegistryStore& profile = RegistryStore::ForApplication(u"Plenwick");
        std::printf("%d\n", int(profile.GetProfileInt(QString::fromLocal8Bit(argv[2]).toStdU16String(),
                                                      QString::fromLocal8Bit(argv[3]).toStdU16String(), -1)));
        return 0;
    }
    QGuiApplication app(argc, argv);
    jvxImage::RegisterEngineClasses();
    jvxImage::RegisterKeyerClasses();
    if (std::strcmp(argv[1], "make-job") == 0 && argc == 4)
        return MakeJob(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (std::strcmp(argv[1], "make-keying-job") == 0 && argc == 4)
        return MakeKeyingJob(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (std::strcmp(argv[1], "compare-pictures") == 0 && argc == 6)
        return ComparePictures(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               std::atoi(argv[4]), std::atoi(argv[5]));
    if (std::strcmp(argv[1], "detailed-picture") == 0 && argc == 3)
        return MakeDetailedPicture(QString::fromLocal8Bit(argv[2]));
    if (std::strcmp(argv[1], "make-empty-job") == 0 && argc == 3)
        return MakeEmptyJob(QString::fromLocal8Bit(argv[2]));
    if (std::strcmp(argv[1], "cell-picture") == 0 && argc == 6)
        return PrintCellPicture(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                std::atoi(argv[4]), std::atoi(argv[5]));
    if (std::strcmp(argv[1], "matte-error") == 0 && argc == 4)
        return PrintMatteError(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (std::strcmp(argv[1], "grab") == 0 && argc == 3)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (std::strcmp(argv[1], "crops") == 0 && argc == 4)
        return PrintCrops(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (std::strcmp(argv[1], "analyse") == 0 && argc == 3)
        return Analyse(QString::fromLocal8Bit(argv[2]));
    if (std::strcmp(argv[1], "cells") == 0 && argc == 3)
        return PrintCells(QString::fromLocal8Bit(argv[2]));
    if (std::strcmp(argv[1], "count-colour") == 0 && argc == 4)
        return CountColour(QString::fromLocal8Bit(argv[2]), argv[3]);
    if (std::strcmp(argv[1], "add-view") == 0 && argc == 4)
        return AddView(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (std::strcmp(argv[1], "view-crops") == 0 && argc == 5)
        return PrintViewCrops(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                              std::atoi(argv[4]));
    if (std::strcmp(argv[1], "add-subject") == 0 && argc == 4)
        return AddSubject(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (std::strcmp(argv[1], "match-of") == 0 && argc == 4)
        return PrintMatch(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (std::strcmp(argv[1], "image-names") == 0 && argc == 3)
        return PrintImageNames(QString::fromLocal8Bit(argv[2]));
    return 2;
}
