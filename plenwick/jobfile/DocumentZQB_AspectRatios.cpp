// CTheDocumentZQB: the job's aspect-ratio list and its root stream "@AspectRatios". The same
// list also ends "@Attributes"; "@AspectRatios" is read after it and wins.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "shared/foundation/Archive.h"

namespace
{
const QString kAspectRatios = QStringLiteral("@AspectRatios");
} // namespace

void CTheDocumentZQB::SetAspectRatios(int imageType, const AspectRatios& list)
{
    // One list serves every image type; only the individual images' editor sets it.
    if (imageType != IndividualImageType)
        return;
    m_attributes.aspectRatios = list;
    FireEvent(AspectRatiosChangeEvent());
    SetDirty();
}

// Runs the aspect-ratio editor (SetAspectRatiosEditor) on the job's list.
bool CTheDocumentZQB::EditAspectRatios(QWidget* parent)
{
    AspectRatios list = m_attributes.aspectRatios;
    if (!list.Edit(parent))
        return false;
    m_attributes.aspectRatios = list;
    FireEvent(AspectRatiosChangeEvent());
    SetDirty();
    return true;
}

void CTheDocumentZQB::ReadAspectRatiosStream(IStorage* root)
{
    ReadVersionedStream(root, kAspectRatios, kJobFileSourceName, __LINE__,
                        [&](Archive& ar)
                        {
                            // A list that fails part way must not replace the one "@Attributes" gave.
                            AspectRatios list;
                            AspectRatios::Read(ar, list);
                            m_attributes.aspectRatios = list;
                        });
}

void CTheDocumentZQB::WriteAspectRatiosStream(IStorage* root)
{
    WriteVersionedStream(root, kAspectRatios,
                         [&](Archive& ar) { AspectRatios::Write(ar, m_attributes.aspectRatios); });
}
