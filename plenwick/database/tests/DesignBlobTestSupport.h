// A template file's bytes for the blob tests, and the check that a blob location opens it.
#pragma once

#include "platform/engine/Engine.h"
#include "plenwick/database/DesignBlob.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/SqlValue.h"
#include "shared/design/Design.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace blobtest
{
/// The bytes of a saved kind-2 template described "Blob template".
inline QByteArray TemplateBytes()
{
    jvxImage::RegisterEngineClasses();
    QTemporaryDir dir;
    auto design = CreateDesignTemplate(2);
    design->New();
    design->description = QStringLiteral("Blob template");
    design->key = QStringLiteral("B1");
    const QString path = dir.filePath(QStringLiteral("blob.pit"));
    EXPECT_TRUE(design->SaveAsPath(path));
    std::ifstream in(path.toStdString(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QByteArray::fromStdString(bytes);
}

/// Stores `bytes` in the blob column of a row of `table`, found by the two keys.
inline void InsertBlob(sql::Server& db, const char* table, int first, int second, const QByteArray& bytes)
{
    auto insert =
        db.Prepare(QByteArray("INSERT INTO ") + table + " VALUES (?, ?, NULL, NULL, NULL, NULL, ?)");
    insert->SetParam(0, sql::Value(int32_t(first)));
    insert->SetParam(1, sql::Value(int32_t(second)));
    sql::Value blob;
    blob.SetBytes(bytes);
    insert->SetParam(2, blob);
    insert->Execute();
}

inline DesignLocation BlobLocation(std::shared_ptr<sql::Server> db, const char* table, const char* idColumn,
                                   int id, int field)
{
    DesignLocation location;
    location.kind = DesignLocation::kBlob;
    location.connection = MakeDesignBlobConnection(std::move(db));
    location.table = QString::fromLatin1(table);
    location.column = QStringLiteral("BlobValue");
    location.keys = {{QString::fromLatin1(idColumn), id}, {QStringLiteral("FieldID"), field}};
    return location;
}

/// The template at the location opens as a read-only kind-2 template with its texts; a row
/// that is not there is no storage.
inline void ExpectOpens(DesignLocation location)
{
    std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(location, false, true);
    ASSERT_TRUE(design);
    EXPECT_EQ(design->GetKind(), 2);
    EXPECT_EQ(design->description, QStringLiteral("Blob template"));
    EXPECT_EQ(design->key, QStringLiteral("B1"));
    EXPECT_TRUE(design->IsReadOnly());
    EXPECT_TRUE(design->GetVersionImage(false));
    location.keys[1].second = 999;
    try
    {
        OpenDesignTemplate(location, false, true);
        ADD_FAILURE() << "a missing row opened";
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), STG_E_FILENOTFOUND);
    }
}
} // namespace blobtest
