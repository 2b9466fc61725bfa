// The helper of the colour test of the real program under Xvfb: a job in Adobe RGB with one
// subject and its one picture of a single colour, the colour-management settings, the colour
// LittleCMS makes of the stored pixel for a screen profile, the X root window's _ICC_PROFILE held
// while the program runs, and the picture found on a screenshot.
//
//   plenwick_colour_smoke_helper make-job <job path>
//   plenwick_colour_smoke_helper settings [<monitor profile file>]   (also "Show +/- buttons" on)
//   plenwick_colour_smoke_helper scale <job path>   prints the picture's crop scale in percent
//   plenwick_colour_smoke_helper expected srgb|<profile file>   prints RRGGBB
//   plenwick_colour_smoke_helper announce <profile file>        holds the property until stdin ends
//   plenwick_colour_smoke_helper picture <png> <RRGGBB>
//       prints "centre RRGGBB pixels N": the centre of the area in about that colour
//   plenwick_colour_smoke_helper grab <png>
#include "platform/icm/ColorProfiles.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/document/DetailsField.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/color/ColorSettings.h"
#include "shared/color/ColorSpace.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <lcms2.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace
{
// A red that the transform from Adobe RGB to sRGB moves well away from its stored value.
const QRgb kStored = qRgb(200, 40, 40);

int MakeJob(const QString& path)
{
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument document(BackEndJobFile, 3);
    if (!document.NewFile(path, 0, PropertyMap(), false))
        return 1;
    if (!document.SetColorProfileKind(2, IndividualImageType))
        return 1;
    DetailsValues values;
    values.SetValue(document.GetSubjectFields().GetSpecialField(DetailSpecialLastName).key,
                    Variant(std::u16string(u"Smith")));
    const ObjectID subject = document.AddSubject(ObjectID(), QString(), values);
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(kStored);
    const ObjectID image = document.ImportBitmap(1, jvxImage::BitmapFromImage(picture),
                                                 QStringLiteral("IMG_0001.jpg"), 0, ImageAdjustments());
    document.MatchImageToSubject(document.GetImageMatchRow(image), subject);
    return document.Save() && document.Close() ? 0 : 1;
}

int Settings(const char* monitorProfile)
{
    RegistryStore& profile = RegistryStore::ForApplication(u"Plenwick");
    ColorManagementSettings settings;
    LoadColorManagementSettings(profile, settings);
    settings.Enabled = true;
    settings.Intent = 0;
    settings.MonitorProfileFile =
        monitorProfile ? QString::fromLocal8Bit(monitorProfile).toStdU16String() : u"";
    SaveColorManagementSettings(profile, settings);
    return profile.WriteProfileInt(u"Settings", u"JobTypes", 1) &&
                   profile.WriteProfileInt(u"Settings", u"ShowPlusMinusButtons", 1)
               ? 0
               : 1;
}

// The crop scale of the job's picture in hundredths.
int PrintScale(const QString& path)
{
    CTheDocumentZQB job(nullptr);
    if (!job.OpenFile(path, 0))
        return 1;
    const ObjectIDList images = job.GetImages(IndividualImageType);
    if (images.isEmpty())
        return 1;
    std::printf("%d\n", int(std::lround(job.GetImageViewCropScale(images.front(), ObjectID()).scale * 100)));
    job.Close();
    return 0;
}

// LittleCMS's own transform of the stored pixel from Adobe RGB (the job's working space 2) to the
// target: the profile file, or for "srgb" the program's sRGB (working space 1), which the screen
// takes when it has no profile.
int Expected(const char* target)
{
    const bool srgb = std::strcmp(target, "srgb") == 0;
    const std::shared_ptr<ColorSpace> adobe = StandardColorSpace(2), screen = SrgbColorSpace();
    cmsHPROFILE out = srgb ? screen->GetHandle(0) : cmsOpenProfileFromFile(target, "r");
    if (!out)
        return 1;
    cmsHTRANSFORM transform =
        cmsCreateTransform(adobe->GetHandle(0), TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    if (!srgb)
        cmsCloseProfile(out);
    if (!transform)
        return 1;
    const uint8_t in[3] = {uint8_t(qRed(kStored)), uint8_t(qGreen(kStored)), uint8_t(qBlue(kStored))};
    uint8_t result[3] = {};
    cmsDoTransform(transform, in, result, 1);
    cmsDeleteTransform(transform);
    std::printf("%02X%02X%02X\n", result[0], result[1], result[2]);
    return 0;
}

// Sets the root window's _ICC_PROFILE and keeps the connection until stdin ends: an X server
// that loses its last client resets and forgets the property.
int Announce(const char* file)
{
    QFile in(QString::fromLocal8Bit(file));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = in.readAll();
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    static const char kName[] = "_ICC_PROFILE";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(kName)), kName), nullptr);
    if (!atom)
        return 1;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_CARDINAL, 8,
                        uint32_t(bytes.size()), bytes.constData());
    std::free(atom);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("announced\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line))
    {
    }
    xcb_disconnect(connection);
    return 0;
}

int Distance(QRgb a, QRgb b)
{
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The area of pixels within 2 of the colour: its bounding box's centre pixel and its size.
int Picture(const QString& png, const char* hex)
{
    const QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return 2;
    const QRgb wanted = 0xFF000000u | QRgb(std::strtoul(hex, nullptr, 16));
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    long count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Distance(image.pixel(x, y), wanted) <= 2)
            {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (count == 0)
    {
        std::printf("centre none pixels 0\n");
        return 1;
    }
    const QRgb centre = image.pixel((left + right) / 2, (top + bottom) / 2);
    std::printf("centre %02X%02X%02X pixels %ld box %d %d %d %d\n", qRed(centre), qGreen(centre),
                qBlue(centre), count, left, top, right, bottom);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s make-job|settings|expected|announce|picture|grab ...\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "settings")
        return Settings(argc > 2 ? argv[2] : nullptr);
    if (command == "expected" && argc == 3)
        return Expected(argv[2]);
    if (command == "announce" && argc == 3)
        return Announce(argv[2]);
    QGuiApplication app(argc, argv);
    if (command == "make-job" && argc == 3)
        return MakeJob(QString::fromLocal8Bit(argv[2]));
    if (command == "scale" && argc == 3)
        return PrintScale(QString::fromLocal8Bit(argv[2]));
    if (command == "picture" && argc == 4)
        return Picture(QString::fromLocal8Bit(argv[2]), argv[3]);
    if (command == "grab" && argc == 3)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    return 2;
}
