/*
 * Gives the first test of a suite a new scratch database and later tests the same one.
 */
#include "BackEndTestSupport.h"

std::unique_ptr<ScratchDatabase> BackEndDatabaseTest::s_database;

void BackEndDatabaseTest::SetUp()
{
    REQUIRE_TEST_SERVER(server);
    if (!s_database)
        s_database = std::make_unique<ScratchDatabase>(server, true);
    MySqlDatabaseName() = s_database->Name();
}
