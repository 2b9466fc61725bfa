// One row of a subject-details text file: the line readers (delimited and fixed columns), the
// row's kind and the merging of its detail values into a subject found again.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsValues.h"
#include "plenwick/exchange/ImportSettings.h"

#include <QString>
#include <QStringList>

/// The texts of the columns the import uses, each cut by the column place of the same name, and
/// the row's subject detail values keyed by field key.
struct DetailsImportRecord
{
    QString unique, image, folder, family, label, pose, primary, cropping, corrections, mask, background,
        chromakey, chromaProtect, retouch;
    DetailsValues values;
};

/// The row kinds, told by the row's name (last name followed by first name).
enum class ImportRowKind
{
    Subject,
    Board,
    Family,
    Miscellaneous,
    Group,
};

/// A value that cannot be converted to its field's type: the import refuses the file.
struct ImportValueError
{
    QString field;
    QString text;
};

/// The fields of a delimited line: a field that begins with a quotation mark runs to the next
/// mark directly followed by the delimiter (or, without one, to the last mark of the line, the
/// rest being dropped), two marks inside it standing for one; any other runs to the next
/// delimiter. Fields are not trimmed; a trailing delimiter adds no empty field.
QStringList SplitDelimitedLine(const QString& line, QChar delimiter);
/// True when the line's last field opens a quotation that the line does not close (the field
/// then ends at the line's end; the import counts such rows).
bool EndsInOpenQuote(const QString& line, QChar delimiter);

/// The characters From to To (1-based, inclusive) without their leading and trailing blanks;
/// empty when From or To is 0.
QString CutFixedColumn(const QString& line, const ImportColumn& place);

/// The readers: every column of the record from its place, then the detail values of the
/// subject fields that the field map places. A value that its field's type refuses throws
/// ImportValueError.
DetailsImportRecord ParseDelimitedImportLine(const QString& line, const DetailsImportSettings& settings,
                                             const DetailsFields& subjectFields);
DetailsImportRecord ParseFixedImportLine(const QString& line, const DetailsImportSettings& settings,
                                         const DetailsFields& subjectFields);

/// The row's name: the last name directly followed by the first name.
QString ImportRowName(const DetailsFields& subjectFields, const DetailsValues& values);
ImportRowKind ImportRowKindOf(const QString& name);

/// Merges `imported` into `existing` by the mode (0 leave, 1 replace all, 2 fill blank fields,
/// 3 update fields; another mode changes nothing); true when `existing` changed.
bool MergeImportedDetails(int mode, const DetailsFields& subjectFields, DetailsValues& existing,
                          const DetailsValues& imported);
