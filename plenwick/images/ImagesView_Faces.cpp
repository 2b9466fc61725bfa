// CImagesView: faces found by the engine's detector, the crop that places the first face, and
// the head and feet marks found in the keyed picture's alpha channel.
#include "plenwick/images/ImagesView.h"

#include "platform/engine/IViewHelper.h"
#include "plenwick/images/BodyDetector.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/BusyIndicator.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/MyException.h"

#include <QGuiApplication>

#include <cmath>
#include <memory>

namespace
{
// Finds faces and body heights in the selected images and turns them into crops and marks.
// RunDetection walks the selection; for faces it calls DetectFaces, which fills m_FaceMap through
// RunFaceDetector and FaceRecordsOf, and the cropping command then hands the first record to
// CropToFace and stores the result in the document. Heights go through DetectHeight to the image
// marks. Face positions are fractions of the picture's size, so they hold at any resolution.
// Offsets and computed scales are rounded to hundredths, away from zero: 0.126 gives 0.13 and
// -0.126 gives -0.13.
double RoundAway(double v)
{
    return double(int64_t(v * 100 + (v >= 0 ? 0.5 : -0.5))) / 100;
}

// Both limits are allowed values; a NaN fails the comparisons and is refused.
bool OffsetOk(double v)
{
    return v >= CropScale::OffsetMin && v <= CropScale::OffsetMax;
}
} // namespace

std::vector<FaceRecord> FaceRecordsOf(const std::vector<jvxImage::FaceData>& faces, int width, int height)
{
    std::vector<FaceRecord> records;
    if (width <= 0 || height <= 0)
        return records;
    // Turns a left, top, right, bottom box into centre x, centre y, width and height. The centre
    // is halved in whole pixels: 100 to 301 in a picture 1000 wide gives centre 0.2 and width
    // 0.201.
    const auto relative = [width, height](const LONG* r, double* out)
    {
        out[0] = double((r[0] + r[2]) / 2) / width;
        out[1] = double((r[1] + r[3]) / 2) / height;
        out[2] = double(r[2] - r[0]) / width;
        out[3] = double(r[3] - r[1]) / height;
    };
    for (const jvxImage::FaceData& face : faces)
    {
        FaceRecord record{};
        const LONG box[4] = {face.left, face.top, face.right, face.bottom};
        relative(box, &record.values[0]);
        // Values 4-7 and 8-11 hold the eyes; without the flag they stay zero from the
        // initialisation above.
        if (face.flags & jvxImage::FaceEyesValid)
        {
            relative(face.leftEye, &record.values[4]);
            relative(face.rightEye, &record.values[8]);
        }
        records.push_back(record);
    }
    // Faces under a quarter of the largest face's area go; the order of the others stays.
    if (records.size() > 1)
    {
        double largest = 0;
        for (const FaceRecord& r : records)
            largest = std::max(largest, r.Area());
        std::vector<FaceRecord> kept;
        // With a largest area of 0.16 the limit is 0.04: a face of 0.03 goes, one of 0.05 stays.
        // The largest face itself passes, so the list can't become empty here.
        for (const FaceRecord& r : records)
            if (!(r.Area() < 0.25 * largest))
                kept.push_back(r);
        records.swap(kept);
    }
    return records;
}

std::optional<CropScale> CropToFace(const FaceRecord& face, const CropScale& current,
                                    const FaceCropOptions& options)
{
    const double fx = face.values[0], fy = face.values[1], fh = face.values[3];
    double x = current.x, y = current.y, s = current.scale;
    if (options.alignOnX)
    {
        // Puts the face's centre at dx percent of the width: dx 50 and a face at 0.3 give an
        // offset of 0.2. The range is checked here and again after the scale correction, and a
        // miss at either point gives no crop.
        x = RoundAway(options.dx / 100.0 - fx);
        y = RoundAway(y);
        if (!OffsetOk(x) || !OffsetOk(y))
            return std::nullopt;
    }
    if (options.alignOnY)
    {
        x = RoundAway(x);
        // dy counts from the bottom, hence 100 - dy: a dy of 60 places the face 0.4 from the top.
        y = RoundAway((100 - options.dy) / 100.0 - fy);
        if (!OffsetOk(x) || !OffsetOk(y))
            return std::nullopt;
    }
    if (options.sizeOn)
    {
        // A face without height would divide by zero below.
        if (fh <= 0)
            return std::nullopt;
        // Makes the face cy percent of the picture's height: cy 50 and a face height of 0.25 give
        // scale 2.
        s = (options.cy / 100.0) / fh;
    }
    // Scaling happens about the picture's centre: the face moves with it.
    const double dx = (fx - 0.5) * s - (fx - 0.5), dy = (fy - 0.5) * s - (fy - 0.5);
    // Takes back the shift caused by scaling, on the aligned axes. With fx 0.3, scale 2 and dx 50,
    // scaling moves the face by -0.2 to 0.1, so the offset grows from 0.2 to 0.4 and the face
    // lands at 0.5. With sizing off, the current scale is what gets corrected for.
    if (options.alignOnY)
        y -= dy;
    if (options.alignOnX)
        x -= dx;
    x = RoundAway(x);
    y = RoundAway(y);
    if (!OffsetOk(x) || !OffsetOk(y))
        return std::nullopt;
    // A scale that was not computed here is passed on unrounded and unchecked.
    if (options.sizeOn)
    {
        s = RoundAway(s);
        if (s < CropScale::ScaleMin || s > CropScale::ScaleMax)
            return std::nullopt;
    }
    CropScale result = current;
    result.x = x;
    result.y = y;
    result.scale = s;
    return result;
}

std::vector<FaceRecord> CImagesView::RunFaceDetector(jvxImage::IBitmap* bitmap)
{
    std::vector<FaceRecord> none;
    if (!bitmap)
        return none;
    ComPtr<jvxImage::IViewHelperA> helper;
    HRESULT hr = bitmap->QueryInterface(jvxImage::IViewHelperA::iid, helper.ReleaseAndGetVoidAddress());
    // A bitmap without the detector interface counts as having no faces; other failures throw.
    if (hr == E_NOINTERFACE)
        return none;
    if (FAILED(hr))
        throw CMyException(hr, QStringLiteral("The face detector cannot be reached."));
    ComPtr<jvxImage::IViewHelperB> enumerator;
    hr = helper->EnumFaces(1, enumerator.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        throw CMyException(hr, QStringLiteral("The faces cannot be searched."));
    std::vector<jvxImage::FaceData> faces;
    for (;;)
    {
        jvxImage::FaceData face{};
        ULONG fetched = 0;
        hr = enumerator->NextFace(1, &face, &fetched);
        if (FAILED(hr))
            throw CMyException(hr, QStringLiteral("The faces cannot be read."));
        // A success code other than S_OK ends the enumeration, and the face of that call is not
        // used.
        if (hr != S_OK)
            break;
        faces.push_back(face);
    }
    // FaceRecordsOf returns no faces for a size that is still 0.
    LONG width = 0, height = 0;
    bitmap->GetWidth(&width);
    bitmap->GetHeight(&height);
    return FaceRecordsOf(faces, int(width), int(height));
}

void CImagesView::DetectFaces(const ObjectID& id)
{
    // An empty list is an entry too, so an image without faces is not searched again while its
    // entry stays in the map.
    if (m_FaceMap.count(id))
        return;
    std::vector<FaceRecord> faces;
    try
    {
        CTheDocument& doc = Doc();
        faces = RunFaceDetector(doc.GetImageBitmap(id, 0).Get());
        // The corrected picture is a second try, made when the first finds nothing. An exception
        // in the first search skips it.
        if (faces.empty())
            faces = RunFaceDetector(doc.GetCorrectedImageBitmap(id).Get());
    }
    catch (...)
    {
        faces.clear(); // not tried again
    }
    m_FaceMap[id] = std::move(faces);
}

void CImagesView::DetectHeight(const ObjectID& id)
{
    CTheDocument& doc = Doc();
    // The keyed picture goes to the detector with its alpha channel as it is (a JPEG form
    // would lose it); a picture without one has no body to find.
    QImage picture = jvxImage::BitmapImage(doc.GetImageBitmap(id, 2).Get());
    if (picture.isNull() || !picture.hasAlphaChannel())
        return;
    if (picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    BodyDetectorResult rows;
    try
    {
        std::unique_ptr<BodyDetector> detector(CreateBodyDetector());
        rows = detector->Detect(picture, 3, 1);
    }
    catch (...)
    {
        // A failing detector leaves the marks as they were. Exceptions from fetching the picture
        // are not caught here and end the loop in RunDetection.
        return;
    }
    ImageMarks marks = doc.GetImageMarks(id);
    const double h = picture.height();
    // Marks are heights above the bottom edge in steps of 1/200. Row 123 of 1000 gives 24.6, cut
    // to 24, so 0.12 from the top and a mark of 0.88. A mark whose bit is not set keeps its old
    // value.
    if (rows.found & 1)
        marks.head = 1 - std::trunc(rows.top / h * 200) / 200;
    if (rows.found & 2)
        marks.feet = 1 - std::trunc(rows.bottom / h * 200) / 200;
    doc.SetImageMarks(id, marks.head, marks.feet, marks.navel);
}

void CImagesView::RunDetection(UINT command)
{
    const ObjectIDList images = SelectedImages(true);
    if (images.isEmpty())
        return;
    CTheDocument& doc = Doc();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The busy window shows after a second and offers Cancel, which ends the loop before the
    // next image.
    auto busy = std::make_unique<CBusyIndicator>(QStringLiteral("-"), 1, false, true);
    const QString progress = command == 35415 ? QStringLiteral("Detecting faces - image %1 of %2")
                             : command == 35416
                                 ? QStringLiteral("Detecting faces and cropping - image %1 of %2")
                                 : QStringLiteral("Detecting heights - image %1 of %2");
    int k = 0;
    const Options& options = GetOptions();
    // The values are placed by position, so their order has to match FaceCropOptions.
    const FaceCropOptions crop{options.faceDetectAlignOnX, options.faceDetectAlignDX,
                               options.faceDetectAlignOnY, options.faceDetectAlignDY,
                               options.faceDetectSizeOn,   options.faceDetectSizeCY};
    try
    {
        for (const ObjectID& id : images)
        {
            if (busy->IsCancelled())
                break;
            busy->SetText(progress.arg(++k).arg(images.size()));
            if (command == 35429)
            {
                DetectHeight(id);
                continue;
            }
            DetectFaces(id);
            if (command == 35415)
            {
                if (options.faceLinesOn)
                    RedrawImageCell(id);
                continue;
            }
            // DetectFaces has left an entry for this id, possibly an empty one.
            const std::vector<FaceRecord>& faces = m_FaceMap[id];
            if (faces.empty())
            {
                RedrawImageCell(id);
                continue;
            }
            const CropScale current = doc.GetImageViewCropScale(id, m_ViewName);
            const std::optional<CropScale> cropped = CropToFace(faces.front(), current, crop);
            // No valid crop for this face: the image keeps its current one.
            if (!cropped)
                continue;
            if (cropped->x != current.x || cropped->y != current.y || cropped->scale != current.scale)
                doc.SetImageCropScale(id, *cropped, m_ViewName);
            RedrawImageCell(id);
        }
    }
    catch (...)
    {
        ReportCurrentException();
    }
    // Placed after the catch, so crops set before a cancel or an exception still get their undo
    // step.
    if (command == 35416)
        doc.NewUndoStep();
    busy.reset();
    QGuiApplication::restoreOverrideCursor();
}
