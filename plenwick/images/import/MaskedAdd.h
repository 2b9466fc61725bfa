// The numbered run of files that "using &mask ..." adds: the names in the folder that match
// the text before the number, any text, the text after it and the extension, within a range
// of numbers, sorted as the import list sorts them.
#pragma once

#include <QString>

#include <vector>

struct ImportFromDiskSettings;

struct MaskedFile
{
    QString path;
    int number = 0; // read at the end of the text before the number; 0 without a number width
};

/// The files of `settings.path` that match FilenamePre + "*" + FilenamePost + "." +
/// FilenameExt (without regard to case, folders and hidden files skipped), kept when their
/// number lies in FromNumber..ToNumber (0: no limit), in numeric or alphabetic order.
std::vector<MaskedFile> FindMaskedFiles(const ImportFromDiskSettings& settings);

/// The example name of the masked dialog: "IMG_0003.jpg" for IMG_, width 4, no text after it
/// and jpg; "IMG_<xxx>.jpg" with width 0.
QString MaskedExample(const QString& pre, int width, const QString& post, const QString& ext);
