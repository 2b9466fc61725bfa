// Helpers of the graphics and masks tests: a job file whose individual images and their
// detail values are kept by the test, pictures, and the names of a storage's elements.
#pragma once

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "platform/storage/StorageApi.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/testsupport/TestBitmaps.h"

#include <map>

using testsupport::WidthOf;

/// A job file whose individual images are a map of image id to graphic-field values; the
/// rest is the real back end.
class GraphicsJob : public CTheDocumentZQB
{
public:
    GraphicsJob() : CTheDocumentZQB(nullptr) {}

    std::map<QString, std::map<QString, QString>> images; // image id -> field key -> value text

    ObjectIDList GetImages(int imageType) const override
    {
        ObjectIDList ids;
        if (imageType == IndividualImageType)
            for (const auto& image : images)
                ids.append(image.first);
        return ids;
    }
    bool ImageExists(const ObjectID& id) const override { return images.count(id) != 0; }
    Variant GetImageDetail(const ObjectID& id, const QString& fieldKey) const override
    {
        const auto image = images.find(id);
        if (image == images.end())
            return {};
        const auto value = image->second.find(fieldKey);
        return value == image->second.end() ? Variant() : Variant(value->second.toStdU16String());
    }
    /// Adds an image field of the graphic type under `key`.
    void AddGraphicField(const QString& key)
    {
        DetailsField field;
        field.key = key;
        field.name = QStringLiteral("Field ") + key;
        field.type = DetailFieldGraphic;
        m_detailsSetup.imageFields.Add(field);
    }
    ObjectLinksOneMany& MaskLinks() { return m_imageMaskLinks; }
};

/// The names of the elements of `parent`'s storage `name` (empty when it is missing).
inline QStringList ElementNames(IStorage* parent, const QString& name)
{
    QStringList names;
    ComPtr<IStorage> storage;
    if (FAILED(parent->OpenStorage(Ole(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                   storage.ReleaseAndGetAddressOf())))
        return names;
    ComPtr<IEnumSTATSTG> elements;
    if (FAILED(storage->EnumElements(0, nullptr, 0, elements.ReleaseAndGetAddressOf())))
        return names;
    STATSTG stat;
    ULONG fetched = 0;
    while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1)
    {
        names.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(stat.pwcsName)));
        CoTaskMemFree(stat.pwcsName);
    }
    names.sort();
    return names;
}

/// Test fixture: a temporary folder that holds the job files and the temporary files, the
/// engine's classes registered, and the graphics search folders emptied.
class GraphicsJobTest : public ::testing::Test
{
protected:
    GraphicsJobTest()
    {
        jvxImage::RegisterEngineClasses();
        m_oldFilesPath = GetOptions().filesPath;
        m_oldFolders = GetOptions().paths.graphics;
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
        GetOptions().paths.graphics.clear();
    }
    ~GraphicsJobTest() override
    {
        GetOptions().filesPath = m_oldFilesPath;
        GetOptions().paths.graphics = m_oldFolders;
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void WritePicture(const QString& path, int width, uint8_t shade) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testsupport::BmpFile(width, 3, shade));
    }

    QTemporaryDir dir;
    ScriptedUi ui;
    QString m_oldFilesPath;
    QStringList m_oldFolders;
};
