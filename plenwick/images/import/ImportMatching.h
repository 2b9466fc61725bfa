// The matching of imported images: the identification text of an image just added to the job
// names a subject or a folder ("/%S" subject id, "/%K" key, "/%F" folder name, or a plain text
// looked up as subject id and key), which is found or created; "/%D" texts fill subject fields.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>

class CTheDocument;

/// What the matching needs of one imported image.
struct ImportMatchRequest
{
    QString barcode;
    QStringList extraIds;
    bool dontMatch = false;
};

class ImportMatching
{
public:
    /// Empties the state and takes the job's folders by name and the subject fields that the
    /// "Details From Images" settings choose (number, tag, file name; empty keys for none).
    void Prepare(CTheDocument& document);
    /// Matches the image `image` that the import has just added.
    void OnImageAdded(CTheDocument& document, const ObjectID& image, const ImportMatchRequest& request,
                      bool createSubject);

private:
    ObjectID MatchFolder(CTheDocument& document, int kind, const QString& text);
    ObjectID MatchSubject(CTheDocument& document, int kind, const QString& text);
    ObjectID SubjectForImage(CTheDocument& document, const ObjectID& image);

    QMap<QString, ObjectID> m_subjectsByText;
    QMap<QString, ObjectID> m_foldersByText;
    QMultiMap<QString, ObjectID> m_foldersByName;
    QString m_numberField;
    QString m_tagField;
    QString m_fileNameField;
};
