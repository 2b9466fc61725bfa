// A scripted working session on a database job against the real server (open the job, browse
// 500 subjects, match 200 images): every statement text is prepared once.
#include "BackEndTestSupport.h"

#include "plenwick/database/backend/DeferredWrites.h"
#include "plenwick/document/TheDocument.h"

#include <cstdio>

namespace
{

// Runs a whole session through one document and compares the number of prepares with the number of
// distinct statement texts in its cache. Rows are inserted directly first, then the document opens
// the job, reads the subjects, matches the images and closes. A text that varied with an id or was
// prepared twice would show up in the two counters at the end.
class ScriptedRunTest : public BackEndDatabaseTest
{
};

TEST_F(ScriptedRunTest, EveryStatementOfABrowseAndMatchSessionIsPreparedOnce)
{
    auto connection = Connect();
    const int32_t jobId = InsertTestJob(*connection, QStringLiteral("Scripted"));
    const QByteArray job = QByteArray::number(jobId);
    QByteArray subjects = "INSERT INTO Subjects (JobID,SubjectKey) VALUES ";
    // Subject i gets the key S followed by 100000 + i, so the keys run from S100000 to S100499.
    for (int i = 0; i < 500; ++i)
        subjects += (i ? ",(" : "(") + job + ",'S" + QByteArray::number(100000 + i) + "')";
    connection->Execute(subjects);
    QByteArray images = "INSERT INTO Images (JobID,Type,Number,ImageKey,Name) VALUES ";
    for (int i = 0; i < 200; ++i)
        images += (i ? ",(" : "(") + job + ",-2," + QByteArray::number(i + 1) + ",'I" +
                  QByteArray::number(100000 + i) + "','img')";
    connection->Execute(images);

    RecordedMessages messages;
    CTheDocument owner{0};
    TestDocumentSQL document(connection, &owner);
    ASSERT_TRUE(
        document.OpenFile(QStringLiteral("SQL:Scripted:%1").arg(jobId), CTheDocumentSQL::OpenNoColorSpace));
    const ObjectIDList ids = document.GetSubjects();
    ASSERT_EQ(ids.size(), 500);
    for (const ObjectID& subject : ids)
    {
        document.GetSubjectRecord(subject);
        document.GetSubjectKey(subject);
    }
    // Image numbers start at 1 and list positions at 0, so image 200 goes to ids[199].
    for (int number = 1; number <= 200; ++number)
        document.MatchImageNumberToSubject(number, ids[number - 1]);
    // Deferred writes are flushed before the counters are read, so that their statements count
    // too.
    document.FlushDeferredWrites();
    document.Close();

    const StatementCache& cache = document.Statements();
    ASSERT_GT(cache.Size(), 0u);
    ASSERT_LT(cache.Size(), StatementCache::kCapacity); // nothing was evicted: Size() counts the texts
    std::printf("scripted run: %llu prepares for %zu distinct statement texts (ratio %.2f)\n",
                static_cast<unsigned long long>(cache.PrepareCount()), cache.Size(),
                double(cache.PrepareCount()) / double(cache.Size()));
    EXPECT_EQ(cache.PrepareCount(), cache.Size());
}

} // namespace
