// The job's code lookups (account, workspace, season, offer) and its info values.
#include "plenwick/database/backend/DocumentSQL.h"

#include "platform/com/Variant.h"
#include "plenwick/database/SqlServer.h"

namespace
{
// The mode in which names are answered here; another mode goes straight to the base class.
constexpr int kTextMode = 0;
} // namespace

// The table and key column are built from kind, since identifiers can't be bound: "Season" gives
// "SELECT Code,Description FROM Seasons WHERE SeasonID=?". So kind has to be a fixed literal,
// while the id is a bound parameter. One read fills both texts, and a changed id has no effect
// until the cache is marked stale again.
QString CTheDocumentSQL::LookupCode(const char* kind, int32_t id, CodeCache& cache, bool description) const
{
    if (cache.stale)
    {
        const QByteArray name(kind);
        auto statement =
            m_statements->Prepare("SELECT Code,Description FROM " + name + "s WHERE " + name + "ID=?", 1);
        statement->SetParam(0, sql::Value(static_cast<uint32_t>(id)));
        auto result = statement->Execute();
        QString code;
        QString text;
        if (result->Next())
        {
            sql::Value value;
            result->Get(0, &value);
            code = value.ToString();
            result->Get(1, &value);
            text = value.ToString();
        }
        // Without a matching row both texts are stored empty and the cache still counts as fresh,
        // so an unknown id isn't queried on every call.
        cache.Code = code;
        cache.Description = text;
        cache.stale = false;
    }
    return description ? cache.Description : cache.Code;
}

QString CTheDocumentSQL::GetAccountCode(bool description) const
{
    return LookupCode("Account", m_accountId, m_accountCode, description);
}

QString CTheDocumentSQL::GetWorkspaceCode(bool description) const
{
    return LookupCode("Workspace", m_workspaceId, m_workspaceCode, description);
}

QString CTheDocumentSQL::GetSeasonCode(bool description) const
{
    return LookupCode("Season", m_seasonId, m_seasonCode, description);
}

QString CTheDocumentSQL::GetOfferCode(bool description) const
{
    return LookupCode("Offer", m_offerId, m_offerCode, description);
}

bool CTheDocumentSQL::GetFileInfoValue(const QString& name, VARIANT& result, int mode) const
{
    if (mode != kTextMode)
        return CTheDocumentImpl::GetFileInfoValue(name, result, mode);
    struct Kind
    {
        const char* codeName;
        const char* descriptionName;
        QString (CTheDocumentSQL::*lookup)(bool) const;
    };
    // Each entry pairs the name for the code and the name for the description with one getter.
    static const Kind kinds[] = {
        {"seasoncode", "season", &CTheDocumentSQL::GetSeasonCode},
        {"workspacecode", "workspace", &CTheDocumentSQL::GetWorkspaceCode},
        {"accountcode", "account", &CTheDocumentSQL::GetAccountCode},
        {"offercode", "offer", &CTheDocumentSQL::GetOfferCode},
    };
    for (const Kind& kind : kinds)
    {
        const bool code = name.compare(QLatin1String(kind.codeName), Qt::CaseInsensitive) == 0;
        if (code || name.compare(QLatin1String(kind.descriptionName), Qt::CaseInsensitive) == 0)
        {
            // "seasoncode" sets code to true and calls the getter with false, giving the code;
            // "season" calls it with true, giving the description.
            Variant value((this->*kind.lookup)(!code).toStdU16String());
            // Frees what the caller's VARIANT held before it is overwritten, so it must come in
            // initialized.
            VariantClear(&result);
            result = value.Detach();
            return true;
        }
    }
    return CTheDocumentImpl::GetFileInfoValue(name, result, mode);
}
