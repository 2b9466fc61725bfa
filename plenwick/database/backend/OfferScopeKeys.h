// The scope an offer of the job database is stored under.
#pragma once

#include <QString>

/// The keys of the offer's season, workspace and account; an empty or unknown key stores no
/// scope at that level.
struct OfferScopeKeys
{
    QString seasonKey;
    QString workspaceKey;
    QString accountKey;
};
