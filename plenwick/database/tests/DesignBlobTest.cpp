// A template kept as a blob in an SQLite table opens through its blob location.
#include "plenwick/database/Sqlite.h"

#include "DatabaseTestSupport.h"
#include "DesignBlobTestSupport.h"

namespace
{
TEST(DesignBlobSqlite, ATemplateBlobOpens)
{
    QTemporaryDir dir;
    std::shared_ptr<sql::Server> db = sql::Sqlite::Create(dir.filePath(QStringLiteral("job.db")));
    ASSERT_TRUE(db);
    db->Execute("CREATE TABLE SubjectExtras (SubjectID INT, FieldID INT, TextValue TEXT, IntegerValue INT, "
                "FloatValue DOUBLE, DateValue DATE, BlobValue BLOB)");
    blobtest::InsertBlob(*db, "SubjectExtras", 41, 3, blobtest::TemplateBytes());
    blobtest::ExpectOpens(blobtest::BlobLocation(db, "SubjectExtras", "SubjectID", 41, 3));
}
} // namespace
