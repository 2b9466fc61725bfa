// The chroma-key palette offscreen with the real keyer: a generated green-screen picture keyed
// against its ground truth, the fine-tune page, the apply and reset commands on a job file, and
// the colour conversions and sample averaging.
#include "plenwick/imaging/dialogs/ImagePrimatteDlg.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/SafeArray.h"
#include "platform/engine/Engine.h"
#include "platform/keyer/ChromaKeyer.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/document/PrimatteEvents.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/foundation/EventSource.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/imaging/ImageDefaults.h"
#include "shared/window/testing/WindowTest.h"

#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <random>

namespace
{
// A 320 x 240 green screen lit unevenly (brighter at the top left), with noise, and a
// foreground figure (a head and a body of skin and cloth colours) with smoothed edges: each
// pixel mixes figure and backing by the ground-truth alpha.
struct GreenScreen
{
    QImage picture;
    // Same size as the picture; 0 is backing, and values in between occur along the smoothed
    // edges.
    QImage truth; // Format_Grayscale8: 255 foreground
};

// Draws the truth first and then mixes the picture from it, so the matte a perfect keyer would
// find is known for each pixel.
GreenScreen MakeGreenScreen()
{
    GreenScreen g;
    g.picture = QImage(320, 240, QImage::Format_RGB32);
    g.truth = QImage(320, 240, QImage::Format_Grayscale8);
    // A new QImage has uninitialised pixels, so the backing must be cleared before the figure is
    // painted.
    g.truth.fill(0);
    {
        // The inner block ends the painter before the truth is read below.
        QPainter truth(&g.truth);
        truth.setRenderHint(QPainter::Antialiasing);
        truth.setPen(Qt::NoPen);
        truth.setBrush(Qt::white);
        truth.drawEllipse(QRectF(130.5, 40.3, 60.4, 70.2));
        // Reaches down to 248.6, past the last row, so the body is cut off by the picture's lower
        // edge.
        truth.drawRoundedRect(QRectF(110.3, 108.6, 100.2, 140), 20, 20);
    }
    // A fixed seed, so that the noise and with it the measured matte error repeat from run to run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
        {
            const double a = qGray(g.truth.pixel(x, y)) / 255.0;
            // Falls from 1.1 at the top left to about 0.9 at the bottom right: 1.1 - 0.2 * 558 /
            // 560.
            const double light = 1.1 - 0.2 * (x + y) / 560.0;
            // At the top left this is 44, 187, 77 before the noise.
            const double back[3] = {40 * light, 170 * light, 70 * light};
            // Rows above 110 take the head's skin colour, the others the cloth colour.
            const double fore[3] = {y < 110 ? 224.0 : 60.0, y < 110 ? 172.0 : 70.0, y < 110 ? 140.0 : 150.0};
            int c[3];
            // The noise is added after mixing and separately for each channel, so the result has
            // to be clamped to 0 to 255.
            for (int k = 0; k < 3; ++k)
                c[k] = std::clamp(int(std::lround(a * fore[k] + (1 - a) * back[k])) + noise(random), 0, 255);
            g.picture.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    return g;
}

template <typename E> class Recorder : public EventSink
{
public:
    // Holds copies, because the sender's event may be a temporary that is gone once the
    // notification returns.
    std::vector<E> events;
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* e = dynamic_cast<const E*>(event))
            events.push_back(*e);
        return 0;
    }
};

// Answers the palette's questions about the selection and the image sets from its two lists, and
// records which images it is asked to select.
class Answerer : public CTheDocumentUser
{
public:
    using CTheDocumentUser::CTheDocumentUser;
    ObjectIDList images;
    QList<ObjectID> selected;
    std::vector<ObjectID> selectRequests;
    void Select(const QList<ObjectID>& ids)
    {
        selected = ids;
        GetDocument()->FireEvent(ImageSelectionChangeEvent());
    }
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* q = dynamic_cast<const ImageSelectionRequestEvent*>(event))
        {
            // 2 stands for any larger number. The first selected ID is filled in as well, even for
            // several images.
            q->count = selected.isEmpty() ? 0 : selected.size() == 1 ? 1 : 2;
            q->id = selected.isEmpty() ? ObjectID() : selected.front();
            q->ids = selected;
        }
        else if (const auto* s = dynamic_cast<const ImageSetRequestEvent*>(event))
        {
            s->handled = true;
            const int first = selected.isEmpty() ? -1 : int(images.indexOf(selected.front()));
            // Kind 0 adds the whole list, kind 1 the first selected image and those after it, kind
            // 3 just the following one. With image 1 of 0 to 3 selected, kind 3 gives image 2;
            // without a selection only kind 0 adds anything.
            for (int i = 0; i < images.size(); ++i)
                if (s->kind == 0 || (s->kind == 1 && first >= 0 && i >= first) ||
                    (s->kind == 3 && first >= 0 && i == first + 1))
                    s->ids << images[i];
        }
        else if (const auto* e = dynamic_cast<const ImageSelectEvent*>(event))
            selectRequests.push_back(e->id);
        return 0;
    }
};

// Lets a new keyer work out settings for the bitmap and returns them as text, the form in which a
// ChromaKey stores them. The keyer classes must have been registered, which the fixture does.
QByteArray AutoComputed(jvxImage::IBitmap* bitmap)
{
    ComPtr<jvxImage::IChromaKeyer> keyer;
    CoCreateInstance(jvxImage::CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, uuidof<jvxImage::IChromaKeyer>(),
                     reinterpret_cast<void**>(keyer.ReleaseAndGetAddressOf()));
    EXPECT_EQ(keyer->AutoCompute(bitmap, 0.35f, 0.3f), S_OK);
    std::string text;
    keyer->GetSettings(&text);
    return QByteArray::fromStdString(text);
}

// Packs 32-bit pixels into a two-dimensional array as the palette receives samples. The vector
// must hold exactly rows * columns pixels, and the caller has to destroy the array.
VARIANT SampleOf(const std::vector<uint32_t>& pixels, ULONG rows, ULONG columns)
{
    // Each bound is the number of elements followed by the lowest index, so both dimensions start
    // at 0.
    SAFEARRAYBOUND bounds[2] = {{rows, 0}, {columns, 0}};
    VARIANT v{};
    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreate(VT_I4, 2, bounds);
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    std::memcpy(data, pixels.data(), pixels.size() * 4);
    // Ends the lock taken by SafeArrayAccessData; a locked array cannot be destroyed.
    SafeArrayUnaccessData(v.parray);
    return v;
}

// Sets up a job file with four copies of the green screen, the answerer and the palette. Tests
// select images through the answerer and send tool changes and samples through app.
class ImagePrimatteDlgTest : public WindowTest
{
protected:
    ImagePrimatteDlgTest()
    {
        RegistryStore::SetFolderForTesting(std::filesystem::path(folder.path().toStdString()) / "profile");
        jvxImage::RegisterEngineClasses();
        // Needed besides the engine classes, because AutoComputed creates the keyer by its class
        // ID.
        jvxImage::RegisterKeyerClasses();
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        document = std::make_unique<CTheDocument>(BackEndJobFile, 0);
        EXPECT_TRUE(document->NewFile(folder.filePath(QStringLiteral("key.zqb")), 0, PropertyMap(), false));
        answerer = std::make_unique<Answerer>(document.get());
        screen = MakeGreenScreen();
        for (int i = 0; i < 4; ++i)
        {
            ImageImportItem item;
            item.bitmap = jvxImage::BitmapFromImage(screen.picture);
            item.name = QStringLiteral("g%1.png").arg(i);
            answerer->images << document->AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
        }
        // Connected before the palette exists, so that its first preview event would be recorded
        // too.
        app.Connect(&tmp);
        // The palette works with two sources: the document for the selection and the stored keys,
        // app for tool events and previews.
        palette = std::make_unique<CImagePrimatteDlg>(document.get(), &app);
        palette->Create(Host(600, 300));
    }
    ~ImagePrimatteDlgTest() override
    {
        // The palette was given the document's pointer and has to go before it.
        palette.reset();
        answerer.reset();
        document->Close();
        document.reset();
        CTheDocument::UnregisterBackEnds();
        RegistryStore::SetFolderForTesting({});
    }

    // An enabled record in mode 1 that carries the given keyer settings; the other fields keep
    // their defaults.
    ChromaKey KeyerRecord(const QByteArray& settings)
    {
        ChromaKey key;
        key.mode = 1;
        key.enabled = true;
        key.keyerSettings = settings;
        return key;
    }

    QTemporaryDir folder;
    EventSource app;
    Recorder<TmpPrimatte> tmp;
    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<Answerer> answerer;
    std::unique_ptr<CImagePrimatteDlg> palette;
    GreenScreen screen;
};

TEST_F(ImagePrimatteDlgTest, TheKeyerTakesTheGreenScreenAway)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::BitmapFromImage(screen.picture);
    const QByteArray settings = AutoComputed(bitmap.Get());
    // A second interface of the same bitmap, so applying the settings here fills the mask that
    // GetData returns below.
    ComPtr<jvxImage::IKeyerSettings> keying = bitmap.As<jvxImage::IKeyerSettings>();
    ASSERT_TRUE(keying);
    ASSERT_EQ(keying->ApplyKeyerSettings(settings.constData()), S_OK);
    jvxImage::BitmapData data;
    ASSERT_EQ(bitmap->GetData(&data), S_OK);
    ASSERT_TRUE(data.mask);
    double error = 0;
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
        {
            // The mask has one byte per pixel and rows of 320 without padding.
            const int alpha = data.mask[size_t(y) * 320 + size_t(x)];
            const int truth = qGray(screen.truth.pixel(x, y));
            error += std::abs(alpha - truth) / 255.0;
            // Counts pixels more than half the range off, such as a truth of 255 with an alpha of
            // 100. A truth of 128 can differ by at most 128 and is never counted.
            wrong += std::abs(alpha - truth) > 128 ? 1 : 0;
        }
    const double mean = error / (320.0 * 240.0);
    // Printed on success as well, so that a slow drift towards the bounds can be seen.
    std::printf("matte error: mean %.4f, %d of %d pixels on the wrong side\n", mean, wrong, 320 * 240);
    // Bounds: a mean matte error below 2% and under 1% of the pixels keyed the wrong way.
    EXPECT_LT(mean, 0.02);
    // 1% of the 76800 pixels is 768.
    EXPECT_LT(wrong, 320 * 240 / 100);
}

TEST_F(ImagePrimatteDlgTest, FineTuneEvaluatesSamplesAndKeepsTheSettingsAtZero)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::BitmapFromImage(screen.picture);
    const QByteArray settings = AutoComputed(bitmap.Get());
    // Stored before the image is selected, so that the fine-tune page finds these settings when it
    // opens.
    document->SetImageChromaKey(answerer->images[0], KeyerRecord(settings));
    answerer->Select({answerer->images[0]});
    // The cast allows taking the address of a temporary. It lives until the end of this statement,
    // which covers the notification.
    app.Notify(&static_cast<const Event&>(PrimatteOpChange(9)));
    EXPECT_EQ(palette->PageShown(), 2);
    CImagePrimatteDlg::FineTune& fine = *palette->FinePage();
    EXPECT_EQ(fine.base, settings);
    EXPECT_FALSE(fine.trackbars[0]->isEnabled()); // no sample yet

    // A sample of the backing (40, 170, 70 as 4-byte pixels, red in the low byte) keys to
    // transparent.
    const VARIANT green = SampleOf({0x0046AA28, 0x0046AA28, 0x0046AA28, 0x0046AA28}, 2, 2);
    // The event gets a pointer to the array variant, which therefore stays alive until the end of
    // the test.
    PrimatteSendSample sentGreen(0, &green);
    app.Notify(&sentGreen);
    // Four equal pixels average to themselves: 0x28 is 40, 0xAA is 170 and 0x46 is 70.
    EXPECT_EQ(fine.sample, 0x0046AA28);
    ASSERT_TRUE(fine.last.succeeded);
    EXPECT_LT(fine.last.opacity, 0.05f);
    EXPECT_TRUE(fine.trackbars[0]->isEnabled());
    // A sample enables the sliders, but there is nothing to apply until a drag has changed the
    // settings.
    EXPECT_FALSE(fine.apply->isEnabled());

    // A drag released at 0, 0, 0 keeps the settings; at +5000 the spill moves by 0.5.
    fine.EndTrack(0, 0, 0);
    // Compared as parsed values, so that the same settings written as different text still count
    // as equal.
    EXPECT_EQ(jvxImage::KeyerSettings::Parse(fine.current.toStdString()),
              jvxImage::KeyerSettings::Parse(settings.toStdString()));
    fine.EndTrack(5000, 0, 0);
    const jvxImage::KeyerSettings before = jvxImage::KeyerSettings::Parse(settings.toStdString());
    const jvxImage::KeyerSettings after = jvxImage::KeyerSettings::Parse(fine.current.toStdString());
    // 5000 on the slider adds 500 to the stored spill, which is capped at 2000.
    EXPECT_EQ(after.spill, std::min(2000, before.spill + 500));
    EXPECT_EQ(after.core, before.core);
    // The slider returns to the middle after a drag, so its position is an offset and not the
    // setting itself.
    EXPECT_EQ(fine.trackbars[0]->value(), 0);
    EXPECT_TRUE(fine.apply->isEnabled());
    EXPECT_TRUE(fine.reset->isEnabled());
    ASSERT_FALSE(tmp.events.empty());
    // A released drag sends a preview only; apply becomes true with OnApply below.
    EXPECT_FALSE(tmp.events.back().apply);

    fine.OnApply();
    EXPECT_TRUE(tmp.events.back().apply);
    EXPECT_EQ(tmp.events.back().settings, fine.current);
    fine.OnReset();
    // Reset goes back to the settings the page was opened with, even after an apply, and sends
    // them out as well.
    EXPECT_EQ(fine.current, settings);
    EXPECT_EQ(tmp.events.back().settings, settings);
    SafeArrayDestroy(green.parray);
}

TEST_F(ImagePrimatteDlgTest, ApplyToCopiesTheCurrentImagesKeyAndResetAsksForMany)
{
    // The temporary bitmap pointer lives until the end of the full expression, so the bitmap
    // outlasts the computation.
    const ChromaKey key = KeyerRecord(AutoComputed(jvxImage::BitmapFromImage(screen.picture).Get()));
    const ObjectIDList& images = answerer->images;
    document->SetImageChromaKey(images[1], key);
    // Closes the preparation as a step of its own, so that the Undo below does not take the key of
    // image 1 away.
    document->NewUndoStep();

    // Several selected: "Apply to all" needs one current image and does nothing.
    answerer->Select({images[1], images[2]});
    EXPECT_EQ(palette->SelectionMode(), 2);
    palette->OnCommand(35281);
    EXPECT_NE(document->GetImageChromaKey(images[3]), key);

    answerer->Select({images[1]});
    palette->OnCommand(35443); // next
    EXPECT_EQ(document->GetImageChromaKey(images[2]), key);
    EXPECT_NE(document->GetImageChromaKey(images[3]), key);
    // Applying to the next image also asks the view to move on to it, exactly once.
    ASSERT_EQ(answerer->selectRequests.size(), 1u);
    EXPECT_EQ(answerer->selectRequests[0], images[2]);
    palette->OnCommand(35281); // all, one undo step
    for (const ObjectID& id : images)
        EXPECT_EQ(document->GetImageChromaKey(id), key);
    // One Undo takes back the whole apply to all. Image 2 keeps the key because it got it from the
    // earlier command.
    document->Undo();
    EXPECT_NE(document->GetImageChromaKey(images[0]), key);
    EXPECT_NE(document->GetImageChromaKey(images[3]), key);
    EXPECT_EQ(document->GetImageChromaKey(images[2]), key);
    palette->OnCommand(35282); // new images
    EXPECT_EQ(GetImageDefaults().chromaKey, key);
    // The defaults are shared by the process and must not carry this key into other tests.
    GetImageDefaults() = ImageDefaults();

    answerer->Select({images[1], images[2]});
    ui.ExpectMessageBox(IDNO, "Are you sure you want to reset the chroma key for the selected images?");
    palette->OnCommand(3619);
    EXPECT_EQ(document->GetImageChromaKey(images[2]), key);
    ui.ExpectMessageBox(IDYES, "Are you sure you want to reset the chroma key for the selected images?");
    palette->OnCommand(3619);
    // A reset image equals a default-constructed key.
    EXPECT_EQ(document->GetImageChromaKey(images[1]), ChromaKey());
    EXPECT_EQ(document->GetImageChromaKey(images[2]), ChromaKey());
}

TEST_F(ImagePrimatteDlgTest, TheSpillPageStartsFromTheLastSolidColourOptionAndApplyStoresIt)
{
    // The option holds what an earlier run applied: pure blue opens the page at hue 240.
    GetOptions().spillSuppressColor = 0xFF0000;
    app.Notify(&static_cast<const Event&>(PrimatteOpChange(16)));
    EXPECT_EQ(palette->PageShown(), 3);
    CImagePrimatteDlg::SpillSuppressColor& spill = *palette->SpillPage();
    // A COLORREF keeps blue in its high byte, so 0xFF0000 is blue and not red.
    EXPECT_EQ(spill.hue, 240);
    EXPECT_EQ(spill.Colour(), 0xFF0000u);

    Recorder<PrimatteSpillSuppressColorValues> values;
    app.Connect(&values);
    // Moving the slider sends the first event, a preview; the button click then sends the second
    // with apply set.
    spill.hueSlider->setValue(120); // green
    spill.findChild<QPushButton*>(QStringLiteral("button3819"))->click();
    ASSERT_EQ(values.events.size(), 2u);
    EXPECT_FALSE(values.events[0].apply);
    EXPECT_TRUE(values.events[1].apply);
    EXPECT_EQ(values.events[1].colour, 0x00FF00u);
    EXPECT_EQ(GetOptions().spillSuppressColor, 0x00FF00u);
    // The recorder is a local object and must not stay connected after the test.
    app.Disconnect(&values);

    // Leaving the tool and coming back shows the applied colour again.
    app.Notify(&static_cast<const Event&>(PrimatteOpChange(2)));
    EXPECT_EQ(palette->PageShown(), 0);
    // Moves the hidden page's slider to red. Green on return shows that opening the page reads the
    // option again and does not keep the slider's last position.
    spill.hueSlider->setValue(0);
    app.Notify(&static_cast<const Event&>(PrimatteOpChange(16)));
    EXPECT_EQ(spill.Colour(), 0x00FF00u);
    GetOptions().spillSuppressColor = 0x7F7F7F;
}

TEST(ImagePrimatteColours, HsvConversionsAndSampleAverages)
{
    // Red sits in the low byte, so hue 0 gives 0x0000FF.
    EXPECT_EQ(CImagePrimatteDlg::HsvToColor(0, 1, 1), 0x0000FFu);
    EXPECT_EQ(CImagePrimatteDlg::HsvToColor(120, 1, 1), 0x00FF00u);
    // 0.5 * 255 = 127.5 is cut to 127, which is 0x7F; rounding up would give 0x80.
    EXPECT_EQ(CImagePrimatteDlg::HsvToColor(0, 0, 0.5f), 0x7F7F7Fu);
    for (const auto& [colour, hue] :
         {std::pair<COLORREF, int>{0x0000FF, 0}, {0x00FF00, 120}, {0xFF0000, 240}})
    {
        // -1 is no valid hue, so a conversion that left h unset would be noticed.
        int h = -1;
        float s = 0, v = 0;
        CImagePrimatteDlg::ColorToHsv(colour, h, s, v);
        EXPECT_EQ(h, hue);
        EXPECT_EQ(CImagePrimatteDlg::HsvToColor(h, s, v), colour);
    }
    // Hue slider values -20 and 340 both give 340, 380 gives 20.
    for (const auto& [slider, hue] : {std::pair<int, int>{-20, 340}, {340, 340}, {380, 20}})
        EXPECT_EQ((slider + 360) % 360, hue);

    const VARIANT sample = SampleOf({0x000000, 0x0000FF, 0x000000, 0x0000FF}, 2, 2);
    // Two black and two red pixels: 510 / 4 = 127.5, cut to 127, which is 0x7F in the red byte.
    EXPECT_EQ(CImagePrimatteDlg::AverageSample(sample), 0x00007F);
    SafeArrayDestroy(sample.parray);
    VARIANT number{};
    number.vt = VT_I4;
    // A variant without an array gives -1, which cannot be mistaken for a colour because colours
    // use only the low 24 bits.
    EXPECT_EQ(CImagePrimatteDlg::AverageSample(number), -1);
}
} // namespace
