// The job's colour cache.
#include "plenwick/document/color/DocumentIcmCache.h"

#include "plenwick/document/TheDocument.h"
#include "plenwick/document/color/iccDocReader.h"
#include "shared/foundation/MyException.h"

#include <QVariant>

// QVariant can carry the cache pointer only once this type is declared; GetDocumentIcmCache stores
// the pointer that way in a dynamic property.
Q_DECLARE_METATYPE(DocumentIcmCache*)

namespace
{
constexpr const char* PropertyName = "DocumentIcmCache";

// Writes the document's embedded profile of one image type into the profile stream.
class DocumentProfileReader : public ColorProfile::ProfileReader
{
public:
    DocumentProfileReader(CTheDocument* document, int imageType)
        : m_document(document), m_imageType(imageType)
    {
    }
    void stream(ColorProfile::ProfileStream& out) override
    {
        std::vector<uint8_t> bytes;
        if (!FetchDocumentProfile(m_document, m_imageType, bytes))
            THROW_MYEXCEPTION(E_FAIL);
        out.write(bytes.data(), bytes.size());
    }

private:
    CTheDocument* m_document;
    int m_imageType;
};
} // namespace

DocumentIcmCache::DocumentIcmCache(CTheDocument* document) : QObject(document), m_document(document) {}

std::shared_ptr<ColorSpace> DocumentIcmCache::GetSrgbSpace()
{
    if (!m_srgb)
        m_srgb = SrgbColorSpace();
    return m_srgb;
}

std::shared_ptr<ColorSpace> DocumentIcmCache::getDocumentSpace(int imageType)
{
    // Indexing adds an empty entry for a type seen for the first time, so an empty pointer means
    // "not resolved". The paths below that return or throw without assigning leave it empty, and
    // the next call asks the document again.
    std::shared_ptr<ColorSpace>& entry = m_spaces[imageType];
    if (entry)
        return entry;
    const int kind = m_document->GetColorProfileKind(imageType);
    if (kind == 0)
    {
        // The insertion happens before the throw, so the second request for the same type finds it
        // in the set and falls through to sRGB.
        if (m_reportedUnset.insert(imageType).second)
            THROW_MYEXCEPTION(E_UNEXPECTED);
        return GetSrgbSpace(); // reported once; not kept, so a space set later is found
    }
    if (kind == -1)
        return {};
    if (kind == -2)
    {
        DocumentProfileReader reader(m_document, imageType);
        // An exception while the profile is read leaves the entry empty, so a later request tries
        // again.
        entry = ProfileColorSpace(ColorProfile::FromReader(reader));
    }
    else
        entry = StandardColorSpace(kind);
    return entry;
}

void DocumentIcmCache::fileClosed()
{
    // Spaces already handed out live on through their shared pointers. The sRGB space is kept, as
    // it does not depend on the job.
    m_spaces.clear();
    m_reportedUnset.clear();
}

void DocumentIcmCache::icmChanged()
{
    m_spaces.clear();
    m_reportedUnset.clear();
}

DocumentIcmCache* GetDocumentIcmCache(CTheDocument* document)
{
    static const int registered = qRegisterMetaType<DocumentIcmCache*>("DocumentIcmCache*");
    (void)registered;
    // A property that holds neither form of a cache pointer falls through, and a new cache takes
    // its place.
    const QVariant value = document->property(PropertyName);
    if (value.isValid())
    {
        if (value.canConvert<DocumentIcmCache*>())
            if (DocumentIcmCache* cache = value.value<DocumentIcmCache*>())
                return cache;
        // A pointer stored as a plain QObject is accepted too, provided the object really is a
        // cache.
        if (auto* cache = qobject_cast<DocumentIcmCache*>(value.value<QObject*>()))
            return cache;
    }
    // The document is the parent and deletes the cache, so callers must not.
    auto* cache = new DocumentIcmCache(document);
    QObject::connect(document, &TheDocumentSignals::fileClosed, cache, &DocumentIcmCache::fileClosed);
    QObject::connect(document, &TheDocumentSignals::icmChanged, cache, &DocumentIcmCache::icmChanged);
    document->setProperty(PropertyName, QVariant::fromValue(cache));
    return cache;
}
