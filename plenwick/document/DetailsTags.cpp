// Archive record of a tag set.
#include "plenwick/document/DetailsTags.h"

#include "plenwick/document/DocumentArchive.h"

void DetailsTags::Read(Archive& ar)
{
    doc_archive::ReadKnownSchema(ar, "DetailsTags", 30);
    // All four parts are read here first, so an exception at the third, say, leaves the set as it
    // was.
    std::array<Part, kArchivedParts> parts;
    for (Part& part : parts)
    {
        doc_archive::ReadKnownSchema(ar, "DetailsTags", 36);
        part.useDefault = doc_archive::ReadByte(ar) != 0;
        part.text = doc_archive::ReadString(ar);
    }
    for (int i = 0; i < kArchivedParts; ++i)
        m_parts[static_cast<size_t>(i)] = parts[static_cast<size_t>(i)];
}

void DetailsTags::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    for (int i = 0; i < kArchivedParts; ++i)
    {
        const Part& part = m_parts[static_cast<size_t>(i)];
        doc_archive::WriteSchema(ar, 0x0100);
        // The text is written even when the flag is set, although comparison then ignores it, so
        // it survives a round trip.
        doc_archive::WriteByte(ar, part.useDefault ? 1 : 0);
        doc_archive::WriteString(ar, part.text);
    }
}
