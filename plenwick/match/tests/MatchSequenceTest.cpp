// Random sequences of matching, unmatching, moving and sliding through the Match view on a job
// file, from each filter and from the Images mode, with saves and reopens between them: after
// every step the job file holds what the plain model holds.
#include "plenwick/match/tests/MatchSequenceModel.h"
#include "plenwick/match/tests/MatchTestJob.h"
#include "plenwick/settings/Options.h"
#include "shared/window/testing/WindowTest.h"

namespace
{
class JobFileSequence : public MatchSequenceJob
{
public:
    explicit JobFileSequence(MatchTestJob& job) : m_job(job) {}
    CTheDocument& Doc() override { return m_job.Doc(); }
    void SaveCloseAndReopen() override
    {
        ASSERT_TRUE(Doc().Save());
        ASSERT_TRUE(Doc().Close());
        ASSERT_TRUE(Doc().OpenFile(m_job.path, 0));
    }

private:
    MatchTestJob& m_job;
};

class MatchSequenceTest : public WindowTest
{
};

TEST_F(MatchSequenceTest, TheJobFileAlwaysHoldsWhatThePlainModelHolds)
{
    GetOptions().matchTableSlide = false;
    for (uint32_t startValue = 1; startValue <= 12; ++startValue)
    {
        SCOPED_TRACE(startValue);
        SetMatchFilterMode(0);
        MatchTestJob job;
        ObjectIDList subjects;
        for (const char* name : {"Adams", "Baker", "Clark", "Davis", "Evans", "Foster"})
            subjects.push_back(job.AddSubject(QString::fromLatin1(name)));
        for (int i = 0; i < 24; ++i)
            job.AddImage(qRgb(10 * i, 90, 160), 16, 12);
        // The barcode import's matches: most pictures come matched.
        const ObjectIDList rows = job.Rows();
        for (int i = 0; i < int(rows.size()); ++i)
            if (i % 5 != 3)
                job.Doc().MatchImageToSubject(rows[i], subjects[i % int(subjects.size())]);

        CMatchView view(job.Doc(), nullptr, Host(600, 400));
        ASSERT_TRUE(view.Create());
        view.setGeometry(0, 0, 600, 400);
        view.Layout().Arrange = true;
        view.Layout().NoAcross = 5;
        view.Layout().NoDown = 2;
        view.show();
        view.SetActive(true);
        view.Refill();
        ProcessEvents();
        ASSERT_EQ(view.Cells()->GetPageSize(), 10);

        JobFileSequence access(job);
        MatchSequence sequence(access, view, subjects);
        sequence.Run(startValue, 120);
    }
}
} // namespace
