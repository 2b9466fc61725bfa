// The order of texts ignoring case, used by the key, name and label indexes of the job lists.
#pragma once

#include <QString>

struct CaseInsensitiveLess
{
    bool operator()(const QString& a, const QString& b) const
    {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }
};
