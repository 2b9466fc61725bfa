/*
 * Holds the one installed user interface and the answers used when none is installed: the
 * connection is still requested, while the dialogs decline and leave their output arguments
 * untouched.
 */
#include "plenwick/database/backend/SqlJobUi.h"

#include "plenwick/database/MySql.h"

#include <utility>

namespace
{
// Not owned, so an installed object has to be uninstalled before it is destroyed.
SqlJobUi* g_installed = nullptr;
} // namespace

SqlJobUi::~SqlJobUi() = default;

bool SqlJobUi::EnsureConnection()
{
    return EnsureMySqlConnection(nullptr);
}

bool SqlJobUi::ChooseJob(sql::Server&, const SqlJobChoiceRequest&, SqlJobChoice&)
{
    return false;
}

bool SqlJobUi::EditJobProperties(sql::Server&, const SqlJobPropertiesRequest&, SqlJobChoice&)
{
    return false;
}

bool SqlJobUi::FindImage(sql::Server&, QString&)
{
    return false;
}

bool SqlJobUi::FindSubject(sql::Server&, QString&)
{
    return false;
}

bool SqlJobUi::ChooseImagePreviewSize(int, int&)
{
    return false;
}

bool SqlJobUi::ChooseImagePreviewSize(int imageType, int, const std::vector<int>&, int& size)
{
    // A virtual call, so an implementation that overrides only the shorter form is still asked.
    return ChooseImagePreviewSize(imageType, size);
}

void SqlJobUi::SetMainFrameTitle(const QString&) {}

SqlJobUi& GetSqlJobUi()
{
    static SqlJobUi fallback;
    return g_installed ? *g_installed : fallback;
}

SqlJobUi* SetSqlJobUi(SqlJobUi* ui)
{
    // Returning the previous pointer lets a caller put it back later.
    return std::exchange(g_installed, ui);
}
