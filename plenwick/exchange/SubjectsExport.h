// The subject-details text export: one line per subject (or per matched image) with the
// columns of the export setup, written as the file layout says (no header, CR LF, UTF-8 with a
// byte-order mark or the 8-bit code page, delimited or fixed width).
#pragma once

#include "plenwick/exchange/ExportSettings.h"

#include <QByteArray>
#include <QString>

class CTheDocument;

struct SubjectsExportResult
{
    bool ok = false;
    QString error;
    int lines = 0;
};

/// The file's bytes for the open job of `document`. False, with `error`, for a delimited setup
/// without a separator (FieldDelimiter 0 and no TAB).
bool MakeSubjectsExport(CTheDocument& document, const DetailsExportSettings& settings, QByteArray& bytes,
                        int& lines, QString& error);

/// Writes the export to `path`, replacing the file only when every byte was written.
SubjectsExportResult ExportSubjectsFile(CTheDocument& document, const QString& path,
                                        const DetailsExportSettings& settings);
