// The imported job of the Match mode's tests under a real display, as a barcode import leaves
// it: picture n matched with subject n - 1 (modulo the subjects), but every tenth picture from
// 151 on and the last twenty unmatched; and the check that a job still holds those matches.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"

#include <QString>

#include <cstdio>

const char* const MatchTestLastNames[] = {"Adams", "Baker",  "Clark", "Davis",  "Evans",  "Foster",
                                          "Green", "Harris", "Irwin", "Jones",  "King",   "Lewis",
                                          "Moore", "Nolan",  "Owens", "Parker", "Quinn",  "Reed",
                                          "Smith", "Turner", "Upton", "Vance",  "Walker", "Young"};

/// The last name of subject i (0 ...): the names in turn, with 2, 3 ... after the first round.
inline QString MatchTestLastName(int subject)
{
    const int count = int(sizeof MatchTestLastNames / sizeof MatchTestLastNames[0]);
    QString name = QString::fromLatin1(MatchTestLastNames[subject % count]);
    if (subject >= count)
        name += QString::number(subject / count + 1);
    return name;
}

/// The last name of the subject the import matched picture n with; empty for none.
inline QString ImportedMatch(int number, int images, int subjects)
{
    if (number > images - 20 || (number > 150 && number % 10 == 8))
        return QString();
    return MatchTestLastName((number - 1) % subjects);
}

/// 0 when every picture but `except` is matched as the import left it and the job has one row
/// per picture (no match moved, no row added); else 1, naming each difference.
template <class Job> int CheckAsImported(Job& job, int images, int subjects, int except)
{
    int wrong = 0;
    for (int n = 1; n <= images; ++n)
    {
        if (n == except)
            continue;
        const ObjectID row = job.GetImageMatchRow(job.GetImageByNumber(n, IndividualImageType));
        const QString now =
            job.IsMatchedToSubject(row) ? job.GetSubjectLastName(job.GetMatchedSubject(row)) : QString();
        if (now != ImportedMatch(n, images, subjects))
        {
            std::fprintf(stderr, "image %d is matched to \"%s\", imported as \"%s\"\n", n, qPrintable(now),
                         qPrintable(ImportedMatch(n, images, subjects)));
            ++wrong;
        }
    }
    const int rows = int(job.GetMatchRows().size());
    if (rows != images)
    {
        std::fprintf(stderr, "%d match rows for %d images\n", rows, images);
        ++wrong;
    }
    return wrong == 0 ? 0 : 1;
}
