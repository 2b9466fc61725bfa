/*
 * Keeps the export's choice of name fields, where either name mode clears the keys of the other,
 * and its folder filter.
 */
#include "plenwick/exchange/ExportEngine.h"

CExport::~CExport() = default;
CExportTo::~CExportTo() = default;

void CExport::SetNameFields(const QString& lastNameKey, const QString& firstNameKey)
{
    m_nameMode = 0;
    m_lastNameKey = lastNameKey;
    m_firstNameKey = firstNameKey;
    m_wholeNameKey.clear();
}

void CExport::SetWholeNameField(const QString& wholeNameKey)
{
    m_nameMode = 1;
    m_wholeNameKey = wholeNameKey;
    m_lastNameKey.clear();
    m_firstNameKey.clear();
}

void CExport::SetFolderFilter(const std::set<QString>& folders)
{
    m_folderFilter = folders;
    // A filter that this leaves empty still counts as set.
    m_folderFilter.erase(QString());
    m_folderFilterSet = true;
}
