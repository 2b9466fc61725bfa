// DefaultDetailsSetup over the two back ends.
#include "plenwick/exchange/DefaultDetailsSetup.h"

#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/document/TheDocument.h"

const DetailsSetup& DefaultDetailsSetup(int kind, CTheDocument* document)
{
    if (kind != 1)
        return GetDefaultDetailsSetup();
    if (document)
        if (auto* sql = dynamic_cast<CTheDocumentSQL*>(document->GetBackEnd().get()))
            return sql->GetDefaultDetailsSetup();
    // The definitions are kept for the life of the program, so the back end may go again.
    const CTheDocumentSQL temporary(GlobalMySqlConnection(), nullptr);
    return temporary.GetDefaultDetailsSetup();
}
