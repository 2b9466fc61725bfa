// The job's colour cache: the colour space of each image type, resolved once per job and
// dropped when the job closes or one of its colour profiles changes.
#pragma once

#include "shared/color/ColorSpace.h"

#include <QObject>

#include <map>
#include <memory>
#include <set>

class CTheDocument;

class DocumentIcmCache : public QObject
{
    Q_OBJECT

public:
    /// A cache of `document`, a child of the document's QObject part.
    explicit DocumentIcmCache(CTheDocument* document);

    /// The colour space of an image type: empty for "None" (-1, asked again every time), the
    /// job's embedded profile (-2), or a standard space (1 to 9; another kind throws
    /// CMyException E_INVALIDARG). A type without a space (0) throws CMyException E_UNEXPECTED
    /// the first time; after that the type draws as sRGB until the cache is emptied, so a
    /// repaint does not report the same error again.
    std::shared_ptr<ColorSpace> getDocumentSpace(int imageType);
    /// The cache's sRGB space, made on first request and kept.
    std::shared_ptr<ColorSpace> GetSrgbSpace();

public slots:
    void fileClosed();
    void icmChanged();

private:
    CTheDocument* m_document;
    std::map<int, std::shared_ptr<ColorSpace>> m_spaces;
    std::set<int> m_reportedUnset;
    std::shared_ptr<ColorSpace> m_srgb;
};

/// The document's cache, created and connected to its `fileClosed` and `icmChanged` signals on
/// first request; the document's dynamic property "DocumentIcmCache" holds it.
DocumentIcmCache* GetDocumentIcmCache(CTheDocument* document);
