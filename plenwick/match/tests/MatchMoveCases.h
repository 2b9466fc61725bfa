// The moves and slides of the Match view with all rows shown, as a table of cases that the tests
// of both back ends run on a job of five pictures: each case matches the pictures, selects a
// cell, runs the command, and checks the rows before and after the job is saved and reopened.
#pragma once

#include "plenwick/document/TheDocument.h"
#include "plenwick/match/MatchView.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

struct MatchMoveCase
{
    const char* rows; // the subject letter of each picture, '-' for none
    UINT command;
    int selected;         // cell index; 5 is the trailing cell
    const char* expected; // per row the picture's number (+ for a new row without one) and letter
};

inline const MatchMoveCase MatchMoveCases[] = {
    {"-ABD-", MatchCommandId::SlideLeft, 2, "1A 2B 3D 4- 5-"},
    {"-ABD-", MatchCommandId::SlideRight, 2, "1- 2- 3A 4B 5D"},
    // The first row selected: the run up to the next unmatched row goes one picture back and its
    // first match onto a new row in front.
    {"AB---", MatchCommandId::SlideLeft, 0, "+A 1B 2- 3- 4- 5-"},
    {"AB-C-", MatchCommandId::SlideRight, 1, "1- 2A 3B 4C 5-"},
    {"ABCDA", MatchCommandId::SlideRight, 5, "1- 2A 3B 4C 5D +A"},
    {"AB-C-", MatchCommandId::MoveRight, 1, "1A 2- 3B 4C 5-"},
    {"AB-C-", MatchCommandId::MoveLeft, 2, "+A 1B 2- 3- 4C 5-"},
    {"AB-C-", MatchCommandId::MoveLeft, 4, "1A 2B 3C 4- 5-"},
    // Refused: nothing before the first row, nothing after the last.
    {"AB-C-", MatchCommandId::MoveLeft, 0, "1A 2B 3- 4C 5-"},
    {"AB-C-", MatchCommandId::MoveRight, 5, "1A 2B 3- 4C 5-"},
};

/// Runs the cases on `doc`, a job of five unmatched pictures shown in `view` under "all", with
/// four subjects for the letters A to D; `reopen` saves, closes and opens the job again.
inline void RunMatchMoveCases(CTheDocument& doc, CMatchView& view, const ObjectIDList& letters,
                              const std::function<void()>& reopen)
{
    auto rows = [&doc]
    {
        ObjectIDList keys;
        for (const MatchRow& row : doc.GetMatchRows())
            keys.push_back(row.key);
        return keys;
    };
    ObjectIDList pictures;
    for (const ObjectID& row : rows())
        pictures.push_back(doc.GetMatchImage(row));
    ASSERT_EQ(pictures.size(), 5);
    auto describe = [&]
    {
        QStringList texts;
        for (const ObjectID& row : rows())
        {
            const auto at = std::find(pictures.begin(), pictures.end(), doc.GetMatchImage(row));
            QString text = doc.MatchRowHasImage(row) && at != pictures.end()
                               ? QString::number(at - pictures.begin() + 1)
                               : QStringLiteral("+");
            const int letter = doc.IsMatchedToSubject(row) ? letters.indexOf(doc.GetMatchedSubject(row)) : -1;
            texts << text + (letter < 0 ? QChar('-') : QChar('A' + letter));
        }
        return texts.join(QLatin1Char(' '));
    };
    for (const MatchMoveCase& c : MatchMoveCases)
    {
        SCOPED_TRACE(testing::Message() << c.rows << " command " << c.command << " at " << c.selected);
        // Back to the five pictures, matched as the case says.
        for (const ObjectID& row : rows())
            doc.Unmatch(row);
        doc.RemoveAllBlankMatches();
        const ObjectIDList now = rows();
        ASSERT_EQ(now.size(), 5);
        for (int i = 0; i < 5; ++i)
            if (c.rows[i] != '-')
                doc.MatchImageToSubject(now[i], letters[c.rows[i] - 'A']);
        view.Cells()->SelectCell(COwnerCellCtl::CELLREF::Index(c.selected), true);
        view.OnCmdMsg(c.command, nullptr);
        EXPECT_EQ(describe(), QString::fromLatin1(c.expected));
        reopen();
        EXPECT_EQ(describe(), QString::fromLatin1(c.expected));
        EXPECT_EQ(view.CellRowKeys().size(), rows().size() + 1);
    }
}
