// CodeCache: the code and description of one of the job's account, workspace, season or offer.
#pragma once

#include <QString>

/// Filled by CTheDocumentSQL::LookupCode; stale until then and again after every reset.
struct CodeCache
{
    QString Code;
    QString Description;
    bool stale = true;

    void Reset()
    {
        Code.clear();
        Description.clear();
        stale = true;
    }
};
