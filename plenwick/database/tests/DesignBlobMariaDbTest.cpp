// A template kept as a blob in a database job's table on the MariaDB server opens through its
// blob location.
#include "DatabaseTestSupport.h"
#include "DesignBlobTestSupport.h"

namespace
{
TEST(DesignBlobMariaDb, ATemplateBlobInTheJobDatabaseOpens)
{
    REQUIRE_TEST_SERVER(server);
    ScratchDatabase database(server, true);
    std::shared_ptr<sql::Server> db = database.Connect();
    ASSERT_TRUE(db);
    db->Execute("SET FOREIGN_KEY_CHECKS = 0"); // the row stands alone, without its job and field
    blobtest::InsertBlob(*db, "JobExtras", 7, 12, blobtest::TemplateBytes());
    blobtest::ExpectOpens(blobtest::BlobLocation(db, "JobExtras", "JobID", 7, 12));
}
} // namespace
