// Random sequences of matching, unmatching, moving and sliding through the Match view, from each
// of the four filters and from the Images mode (the view hidden), with saves and reopens between
// them, checked against a plain model of which picture each row holds and which subject it is
// matched with. The tests of both back ends run the same sequences on their own jobs.
#pragma once

#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchFilterDlg.h"
#include "plenwick/match/MatchView.h"

#include <QRadioButton>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

/// The rows as plain text: each row's picture (empty for a row a shift added without one of the
/// job's pictures) and what it is matched with (empty when unmatched), in the rows' order.
class MatchModel
{
public:
    struct Row
    {
        QString picture;
        QString subject;
    };

    std::vector<Row> rows;

    int Size() const { return int(rows.size()); }
    bool Matched(int i) const { return !rows[size_t(i)].subject.isEmpty(); }

    /// Whether the command would change anything with the selection at `p` (Size() for the
    /// place after the last row).
    bool Can(UINT id, int p) const
    {
        switch (id)
        {
        case MatchCommandId::MoveRight:
            return p < Size();
        case MatchCommandId::MoveLeft:
            return p > 0;
        case MatchCommandId::SlideRight:
            return RunStart(p) < Size();
        default:
            return RunEnd(p) > 0;
        }
    }
    /// The command with the selection at `p`: the matches shift one row along the pictures, a
    /// move from the selected row, a slide from the end of its run of matched rows.
    void Run(UINT id, int p)
    {
        if (!Can(id, p))
            return;
        switch (id)
        {
        case MatchCommandId::MoveRight:
            ShiftRight(p);
            break;
        case MatchCommandId::MoveLeft:
            ShiftLeft(p);
            break;
        case MatchCommandId::SlideRight:
            ShiftRight(RunStart(p));
            break;
        default:
            ShiftLeft(RunEnd(p));
            break;
        }
    }

private:
    int RunStart(int p) const
    {
        while (p > 0 && Matched(p - 1))
            --p;
        return p;
    }
    int RunEnd(int p) const
    {
        while (p < Size() && Matched(p))
            ++p;
        return p;
    }
    // The targets from d on go one row towards the end, up to the first unmatched row; past the
    // last row a new row without picture takes the last one.
    void ShiftRight(int d)
    {
        QString carried;
        for (; d < Size() && Matched(d); ++d)
            std::swap(rows[size_t(d)].subject, carried);
        if (d == Size())
            rows.push_back(Row{QString(), carried});
        else
            rows[size_t(d)].subject = carried;
    }
    // The targets before a go one row towards the start; before the first row a new row.
    void ShiftLeft(int a)
    {
        QString carried;
        int c = a - 1;
        for (; c >= 0 && Matched(c); --c)
            std::swap(rows[size_t(c)].subject, carried);
        if (c < 0)
            rows.insert(rows.begin(), Row{QString(), carried});
        else
            rows[size_t(c)].subject = carried;
    }
};

/// What a back end's test gives the sequences: its job, open, and its way of saving, closing
/// and opening it again as the user does (the view follows the job through its events).
class MatchSequenceJob
{
public:
    virtual ~MatchSequenceJob() = default;
    virtual CTheDocument& Doc() = 0;
    virtual void SaveCloseAndReopen() = 0;
};

class MatchSequence
{
public:
    MatchSequence(MatchSequenceJob& job, CMatchView& view, ObjectIDList subjects)
        : m_job(job), m_view(view), m_subjects(std::move(subjects))
    {
        for (const MatchRow& row : Doc().GetMatchRows())
            if (Doc().MatchRowHasImage(row.key))
                m_pictures.insert(Doc().GetMatchImage(row.key).Text());
        m_model.rows = Rows();
    }

    /// `steps` random steps from the start value `startValue`; the job equals the model after every
    /// step, and the selected cell is in view whenever the Match mode is shown.
    void Run(uint32_t startValue, int steps)
    {
        std::mt19937 random(startValue);
        auto pick = [&random](int n) { return int(random() % uint32_t(n)); };
        for (int step = 0; step < steps && !::testing::Test::HasFatalFailure(); ++step)
        {
            const int what = pick(20);
            if (what < 3)
                Filter(pick(4));
            else if (what < 6)
                SelectCell(pick(m_view.Cells()->GetCellCount()));
            else if (what < 9)
                Match(m_subjects[size_t(pick(int(m_subjects.size())))]);
            else if (what < 11)
                Unmatch();
            else if (what < 17)
                Command(MatchCommandId::MoveRight + UINT(pick(4)));
            else if (what < 19)
                FromTheImagesMode(pick(m_model.Size()), MatchCommandId::MoveRight + UINT(pick(4)));
            else
            {
                m_steps << QStringLiteral("save, close and reopen");
                m_job.SaveCloseAndReopen();
                ASSERT_TRUE(Doc().IsOpen());
            }
            Check();
        }
        SetMatchFilterMode(0);
    }

private:
    CTheDocument& Doc() { return m_job.Doc(); }

    QString PictureOf(const ObjectID& row)
    {
        if (!Doc().MatchRowHasImage(row))
            return QString();
        const QString image = Doc().GetMatchImage(row).Text();
        return m_pictures.contains(image) ? image : QString();
    }
    std::vector<MatchModel::Row> Rows()
    {
        std::vector<MatchModel::Row> rows;
        for (const MatchRow& row : Doc().GetMatchRows())
            rows.push_back({PictureOf(row.key), Doc().IsMatchedToSubject(row.key)
                                                    ? Doc().GetMatchedSubject(row.key).Text()
                                                    : QString()});
        return rows;
    }
    static QStringList Describe(const std::vector<MatchModel::Row>& rows)
    {
        QStringList texts;
        for (const MatchModel::Row& row : rows)
            texts << (row.picture.isEmpty() ? QStringLiteral("(none)") : row.picture) + QLatin1Char('>') +
                         (row.subject.isEmpty() ? QStringLiteral("-") : row.subject);
        return texts;
    }
    // The selected row's place among all rows (Size() for the trailing cell).
    int SelectedPosition()
    {
        const ObjectID row = m_view.GetSelectedRowKey();
        if (row.IsEmpty())
            return m_model.Size();
        const MatchRowList rows = Doc().GetMatchRows();
        for (int i = 0; i < int(rows.size()); ++i)
            if (rows[size_t(i)].key == row)
                return i;
        ADD_FAILURE() << "the selected row is not in the job";
        return m_model.Size();
    }

    void Filter(int mode)
    {
        m_steps << QStringLiteral("filter %1").arg(mode);
        m_view.FilterBar()->Button(mode)->click();
    }
    void SelectCell(int index)
    {
        m_steps << QStringLiteral("select cell %1").arg(index);
        m_view.Cells()->SelectCell(COwnerCellCtl::CELLREF::Index(index), true);
    }
    // What the find-and-match bar does with a typed subject.
    void Match(const ObjectID& subject)
    {
        const ObjectID row = m_view.GetSelectedRowKey();
        if (row.IsEmpty())
            return;
        const int p = SelectedPosition();
        m_steps << QStringLiteral("match %1 with %2").arg(p).arg(subject.Text());
        Doc().MatchImageToSubject(row, subject);
        m_model.rows[size_t(p)].subject = subject.Text();
    }
    void Unmatch()
    {
        const int p = SelectedPosition();
        m_steps << QStringLiteral("remove the match of %1").arg(p);
        CCmdUI state(MatchCommandId::RemoveMatch);
        m_view.OnCmdMsg(MatchCommandId::RemoveMatch, &state);
        EXPECT_EQ(state.m_enabled, p < m_model.Size() && m_model.Matched(p)) << Trail();
        m_view.OnCmdMsg(MatchCommandId::RemoveMatch, nullptr);
        if (state.m_enabled)
            m_model.rows[size_t(p)].subject.clear();
    }
    // A move or slide: only with all rows shown; under a filter it is off and refused.
    void Command(UINT id)
    {
        const int p = SelectedPosition();
        const bool all = MatchFilterMode() == 0;
        m_steps << QStringLiteral("command %1 at %2 under filter %3").arg(id).arg(p).arg(MatchFilterMode());
        CCmdUI state(id);
        m_view.OnCmdMsg(id, &state);
        EXPECT_EQ(state.m_enabled, all && m_model.Can(id, p)) << Trail();
        m_view.OnCmdMsg(id, nullptr);
        if (all)
            m_model.Run(id, p);
    }
    // A picture chosen in the Images mode while the Match mode is hidden: a command that reaches
    // the hidden view is refused, and the picture is the place when the mode is shown again.
    void FromTheImagesMode(int position, UINT id)
    {
        m_steps << QStringLiteral("images mode: picture of %1, command %2").arg(position).arg(id);
        m_view.SetActive(false);
        const ObjectID row = Doc().GetMatchRows()[size_t(position)].key;
        if (Doc().MatchRowHasImage(row))
            Doc().FireEvent(ImageSelectEvent(0, Doc().GetMatchImage(row), {}, 0));
        CCmdUI state(id);
        m_view.OnCmdMsg(id, &state);
        EXPECT_FALSE(state.m_enabled) << Trail();
        m_view.OnCmdMsg(id, nullptr);
        m_view.SetActive(true);
    }

    void Check()
    {
        ASSERT_EQ(Describe(Rows()), Describe(m_model.rows)) << Trail();
        const COwnerCellCtl::CELLID selected = m_view.Cells()->GetFirstSelectedCell();
        ASSERT_TRUE(selected.IsValid()) << Trail();
        EXPECT_TRUE(m_view.Cells()->IsCellVisible(COwnerCellCtl::CELLREF::Index(selected.index)))
            << "cell " << selected.index << ", top " << m_view.Cells()->GetTopIndex() << "; " << Trail();
    }
    std::string Trail() const { return m_steps.join(QStringLiteral("; ")).toStdString(); }

    MatchSequenceJob& m_job;
    CMatchView& m_view;
    ObjectIDList m_subjects;
    QSet<QString> m_pictures;
    MatchModel m_model;
    QStringList m_steps;
};
