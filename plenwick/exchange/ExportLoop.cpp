/*
 * Runs an export from Begin to End of its target. RunExport collects and sorts the subjects,
 * settles which images each one gives, then loads every image with its mask and background and
 * passes them to the target, while a DecodeAhead decodes linked files of coming images on other
 * threads. A missing or unreadable file leads to a question through OnErrorAbortRetryIgnore. The
 * caller's abortFlag is the shared stop signal: an Abort answer or a false from Pump sets it, and
 * the loops test it between steps. Once Begin has succeeded, exceptions in the main part are
 * reported by Guarded, so that End still follows.
 */
#include "plenwick/exchange/ExportLoop.h"

#include "platform/engine/DecodeAhead.h"
#include "platform/engine/IBitmapEvents.h"
#include "platform/engine/JpegReduction.h"

#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/TheDocumentImpl.h"
#include "plenwick/exchange/ExportEngine.h"
#include "plenwick/exchange/ExportImages.h"
#include "plenwick/exchange/ExportValues.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/SystemFunctions.h"
#include "shared/foundation/UiServices.h"
#include "shared/imaging/ImageAdjustments.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>

namespace
{
/// Hears the loads of the job's pictures and moves the subject progress.
class LoadProgressSink : public ComObject<jvxImage::IBitmapEvents>
{
public:
    // The sink keeps only a reference, so the view must outlive every load that reports to it.
    explicit LoadProgressSink(ExportLoopView& view) : m_view(view) {}
    HRESULT OnLoadStart(LONG, void*) override { return S_FALSE; }
    HRESULT OnLoadProgress(LONG, LONG done, LONG total, void*) override
    {
        // A load of unknown length gives -1 and leaves the display as it stands.
        if (const int percent = SubjectProgress(done, total); percent >= 0)
            m_view.ShowSubjectProgress(percent);
        return S_FALSE;
    }
    HRESULT OnLoadEnd(LONG, void*) override { return S_FALSE; }

private:
    ExportLoopView& m_view;
};

constexpr unsigned kMbAbortRetryIgnore = 0x2, kMbIconExclamation = 0x30;

// Guards the rest of a run: any exception is reported and the run counts as failed.
template <class F> bool Guarded(F&& f)
{
    try
    {
        f();
        return true;
    }
    catch (...)
    {
        ReportCurrentException();
        return false;
    }
}
} // namespace

ExportLoopView::~ExportLoopView() = default;

int ExportLoopView::AskAbortRetryIgnore(const QString& text)
{
    return GetUiServices().MessageBox(text, ApplicationName(), kMbAbortRetryIgnore | kMbIconExclamation);
}

// True means try again, false means go on without the item. Abort also returns false but sets the
// flag first, so callers must look at the flag to tell it from Ignore; with no flag to set, Abort
// is thrown as E_ABORT.
bool OnErrorAbortRetryIgnore::Handle(const QString& text)
{
    // Runs before the question is shown; RunExport uses it to flush the target, so that does not
    // have to wait for the answer.
    if (m_beforeAsk)
        m_beforeAsk();
    switch (m_view.AskAbortRetryIgnore(text))
    {
    case IDRETRY:
        return true;
    case IDABORT:
        if (!m_abort)
            throw CMyException(E_ABORT, "E_ABORT", __FILE__, __LINE__);
        *m_abort = true;
        return false;
    // Ignore and any other answer both skip the item.
    default:
        return false;
    }
}

// Retries until the image loads or the policy gives up; an empty result then stands for Ignore as
// well as Abort. Only the two file errors are put to the user, other exceptions pass to the
// caller. Drafts take neither the corrections nor the question.
BitmapPtr GetExportBitmap(CTheDocument& document, const ObjectID& image, OnErrorAbortRetryIgnore& policy)
{
    if (GetExportValues().useDrafts)
        return document.GetImageBitmap(image, 2);
    for (;;)
    {
        try
        {
            return document.GetCorrectedImageBitmap(image);
        }
        catch (const CMyException& e)
        {
            QString pattern;
            if (e.Error() == E_CANNOT_FIND_IMAGE_FILE)
                pattern = QStringLiteral("Cannot find bitmap image file %1");
            else if (e.Error() == E_CANNOT_OPEN_IMAGE_FILE)
                pattern = QStringLiteral("Cannot open bitmap image file %1");
            else
                throw;
            if (!policy.Handle(pattern.arg(document.GetImageFilename(image))))
                return {};
        }
    }
}

int SubjectProgress(long done, long total)
{
    // The product is formed in 64 bits: 30,000,000 of 40,000,000 bytes would reach 3,000,000,000
    // on the way to 75, too much for a 32-bit long.
    return total > 0 ? int(int64_t(done) * 100 / total) : -1;
}

namespace
{
// One switch for the whole process, read each time a reduction is chosen; atomic so that it can be
// changed from another thread.
std::atomic<bool> g_reducedDecodes{true};

// The reduction of a picture file's decode that the target's picture size allows, or none:
// only when every step after the decode works alike on a smaller picture (no chroma key, no
// sharpening of the image; a mask or background is scaled to the picture anyway).
std::optional<jvxImage::ScopedJpegReduction::Choose> DecodeReduction(CTheDocument& document,
                                                                     CExportTo& target, const ObjectID& image)
{
    const QSize size = target.GetPictureSize();
    if (size.isEmpty() || !g_reducedDecodes || GetExportValues().useDrafts ||
        document.GetImageChromaKey(image).enabled)
        return std::nullopt;
    // A picture without a key of its own is keyed by its camera profile's, when that is on.
    if (document.GetBackEnd() && document.GetBackEnd()->GetProfileChromaKey(image).enabled)
        return std::nullopt;
    ImageAdjustments adjustments;
    document.GetImageCorrections(image, adjustments);
    if (adjustments.sharpen.on)
        return std::nullopt;
    // The crop applies to the picture turned: a quarter turn swaps the file's sides.
    const int turn = ((document.GetImageRotation(image) % 3600) + 3600) % 3600;
    // Two quarter turns cancel out: a turn of 900 with an odd adjustments.rotation leaves the
    // sides as they are, while either one alone swaps them.
    const bool swapped = ((turn == 900 || turn == 2700) ? 1 : 0) != (adjustments.rotation & 1);
    const CropScale cs = document.GetImageViewCropScale(image, ObjectID(target.GetImageView()));
    const int width = size.width(), height = size.height();
    // Everything is captured by value because the decoder calls this later, when it knows the
    // file's size, and possibly on another thread; it must not reach back into the document or
    // target.
    return [=](int32_t w, int32_t h)
    {
        return swapped ? ExportJpegReduction(h, w, cs, width, height)
                       : ExportJpegReduction(w, h, cs, width, height);
    };
}
} // namespace

void SetExportReducedDecodes(bool on)
{
    g_reducedDecodes = on;
}

bool RunExport(CTheDocument& document, CExportTo& target, ExportLoopView& view, bool& abortFlag)
{
    view.ShowPreview({});
    view.ShowStatus(QString(), QString(), 0);
    bool begun = false;
    // Begin can fail by throwing, which is reported, or by returning false, which is not. Either
    // way the run stops here without a call to End.
    if (!Guarded([&] { begun = target.Begin(); }) || !begun)
        return false;
    abortFlag = false;
    bool quit = false;
    // Given the flag's address, the policy turns Abort into a quiet stop of the loops instead of
    // an exception.
    OnErrorAbortRetryIgnore policy(view, &abortFlag, [&target] { target.Flush(); });
    // The loads of the pictures exported move the subject progress.
    const ComPtr<LoadProgressSink> progress = MakeCom<LoadProgressSink>(view);

    const bool completed = Guarded(
        [&]
        {
            const SubjectFilter filter = target.GetSelection();
            const SubjectSelection selection =
                document.CollectExportSubjects(filter.includedFolders, filter.excludedFolders,
                                               filter.includedSubjects, filter.excludedSubjects);
            // The set drops subjects collected twice; the order comes from SortSubjects alone.
            ObjectIDSet set;
            for (const ObjectID& s : selection.subjects)
                set.insert(s);
            ObjectIDList subjects = document.SortSubjects(set, target.GetSort());

            const int whatImages = GetExportValues().whatImages;
            std::set<QString> requested;
            // For 3 and 4 the images are asked for by an event whose receivers fill in the
            // request. If nobody answers, `requested` stays empty and no image passes the filter
            // below.
            if (whatImages == 3)
            {
                ImageSelectionRequestEvent request;
                document.FireEvent(request);
                if (request.count == 1)
                    requested.insert(request.id.Text());
                else if (request.count == 2)
                    for (const ObjectID& id : request.ids)
                        requested.insert(id.Text());
            }
            else if (whatImages == 4)
            {
                ImageSetRequestEvent request(0);
                document.FireEvent(request);
                for (const ObjectID& id : request.ids)
                    requested.insert(id.Text());
            }

            const bool withoutImages = target.IncludesSubjectsWithoutImages();
            for (qsizetype i = 0; i < subjects.size() && !abortFlag;)
            {
                const ObjectID& s = subjects[i];
                const bool keep = document.SubjectHasImages(s)
                                      ? document.ImageExists(document.GetSubjectPrimaryImage(s))
                                      : withoutImages;
                // The index moves on only when the subject stays, because removeAt shifts the next
                // one into the same place.
                if (keep)
                    ++i;
                else
                    subjects.removeAt(i);
            }

            const int m = int(subjects.size());
            const bool allImages = target.ExportsAllImages();
            // Runs parallel to `subjects`: imagesOf[n - 1] belongs to subjects[n - 1], so neither
            // list may change from here on. The lists are settled up front because decoding ahead
            // needs to know the coming images.
            std::vector<ObjectIDList> imagesOf;
            imagesOf.reserve(size_t(m));
            for (const ObjectID& subject : subjects)
            {
                ObjectIDList images;
                const ObjectID primary = document.SubjectHasImages(subject)
                                             ? document.GetSubjectPrimaryImage(subject)
                                             : ObjectID();
                // The primary image alone is taken when the target wants one image or whatImages
                // is 0. Otherwise 1 keeps images with poses, 3 and 4 keep the requested ones, and
                // other values keep them all. A subject left with none still gets an entry, though
                // an empty one.
                if (!allImages || whatImages == 0)
                {
                    if (!primary.IsEmpty())
                        images << primary;
                }
                else
                    for (const ObjectID& id : document.GetSubjectImages(subject))
                    {
                        if (whatImages == 1                        ? !document.GetImagePoses(id).empty()
                            : (whatImages == 3 || whatImages == 4) ? requested.count(id.Text()) != 0
                                                                   : true)
                            images << id;
                    }
                imagesOf.push_back(std::move(images));
            }

            // The picture files of the next subjects are decoded on other threads while this
            // thread works on one subject and the target's pool encodes the ones before.
            const size_t aheadMost = size_t(std::clamp(UsableProcessors(), 1, 8));
            jvxImage::DecodeAhead ahead(aheadMost);
            size_t nextSubject = 0, nextImage = 0;
            // Tops up the decodes from a cursor that only moves forward, so no image is started
            // twice for the same place in the lists. It runs on this thread, which does the
            // document lookups; the decoder receives just a path and a reduction rule.
            auto decodeAhead = [&]
            {
                if (GetExportValues().useDrafts)
                    return;
                // Empty image lists and images that are not linked or have no path are passed over
                // without using up a place.
                while (ahead.Held() < aheadMost && nextSubject < imagesOf.size())
                {
                    const ObjectIDList& images = imagesOf[nextSubject];
                    if (nextImage >= size_t(images.size()))
                    {
                        ++nextSubject;
                        nextImage = 0;
                        continue;
                    }
                    const ObjectID& id = images[qsizetype(nextImage++)];
                    if (!document.IsImageLinked(id))
                        continue;
                    const QString path = document.GetImageFilePath(id);
                    if (path.isEmpty())
                        continue;
                    std::optional<jvxImage::ScopedJpegReduction::Choose> choose =
                        DecodeReduction(document, target, id);
                    ahead.Start(ToSystemPath(path).toStdU16String(), 0,
                                choose ? std::move(*choose) : jvxImage::ScopedJpegReduction::Choose());
                }
            };
            decodeAhead();

            for (int n = 1; n <= m && !abortFlag; ++n)
            {
                const ObjectID& subject = subjects[n - 1];
                // The bar shows finished subjects: the second of four starts at 25 and is set to
                // 50 once its images are through.
                view.ShowStatus(QStringLiteral("Subject %1 of %2").arg(n).arg(m),
                                document.GetSubjectDisplayName(subject), (n - 1) * 100 / m);
                const bool hasImages = document.SubjectHasImages(subject);
                const ObjectID primary = hasImages ? document.GetSubjectPrimaryImage(subject) : ObjectID();
                if (primary.IsEmpty())
                    view.ShowPreview({});
                else
                {
                    const CropScale cs =
                        document.GetImageViewCropScale(primary, ObjectID(target.GetImageView()));
                    // An empty preview is not shown, so the picture before it stays visible.
                    BitmapPtr preview = CropBitmapToView(document.GetImageBitmap(primary, 4).Get(), cs);
                    if (preview)
                        view.ShowPreview(preview);
                }

                const ObjectIDList& images = imagesOf[size_t(n - 1)];
                if (images.isEmpty())
                {
                    // A subject without images still reaches the target once, with empty bitmaps
                    // and a neutral crop, so that its other data can be exported.
                    if (!target.ExportSubject(subject, {}, {}, {}, MakeCropScale(0, 0, 1.0), ChromaKey(), 0))
                        break;
                }
                else
                    for (const ObjectID& id : images)
                    {
                        BitmapPtr bitmap;
                        {
                            // The observer, the reduction and the decodes ahead apply to this one
                            // load. The block ends them before the mask and background are
                            // fetched, which must not be decoded at the picture's reduction.
                            const jvxImage::ScopedLoadObserver observer(progress.Get(), 100, nullptr);
                            std::optional<jvxImage::ScopedJpegReduction> reduction;
                            // The same function chose the reduction for the decode ahead, so both
                            // follow one rule for this image.
                            if (auto choose = DecodeReduction(document, target, id))
                                reduction.emplace(std::move(*choose));
                            const jvxImage::ScopedDecodeAhead decoded(ahead);
                            bitmap = GetExportBitmap(document, id, policy);
                        }
                        // The load may have taken a picture held ahead, so the free place is
                        // filled again before the slower work on this image begins.
                        decodeAhead();
                        BitmapPtr mask = document.GetImageMaskBitmap(id, true);
                        BitmapPtr background;
                        if (document.IsImageBackgroundOn(id) && !document.GetImageBackground(id).IsEmpty())
                            document.LoadBackgroundBitmap(background, document.GetImageBackground(id),
                                                          [&](const QString& text)
                                                          { return policy.Handle(text); });
                        // After Abort the bitmap or background may be missing, and nothing more is
                        // handed over. After Ignore the flag is clear and the export goes on with
                        // an empty bitmap.
                        if (abortFlag)
                            break;
                        const CropScale cs =
                            document.GetImageViewCropScale(id, ObjectID(target.GetImageView()));
                        const ChromaKey key = document.GetImageChromaKey(id);
                        if (abortFlag)
                            break;
                        if (!target.ExportSubject(subject, std::move(bitmap), std::move(mask),
                                                  std::move(background), cs, key, 0))
                            break;
                    }
                if (abortFlag)
                    break;
                view.ShowStatus(QStringLiteral("Subject %1 of %2").arg(n).arg(m),
                                document.GetSubjectDisplayName(subject), n * 100 / m);
                // Called once a subject, after its images. A false is treated like an abort, so
                // End is told that the run did not complete.
                if (!view.Pump())
                {
                    quit = true;
                    abortFlag = true;
                }
            }
        });

    // An exception in the loop and an abort both count as not completed, and only a full run shows
    // the finished state.
    const bool ok = completed && !abortFlag;
    if (ok)
        view.ShowFinished();
    // End runs after failed and aborted runs too, with `ok` telling it which case it is. If End
    // itself throws, the error is reported and the export counts as failed even though every
    // subject went through.
    bool ended = Guarded([&] { target.End(ok); });
    (void)quit;
    return ok && ended;
}
