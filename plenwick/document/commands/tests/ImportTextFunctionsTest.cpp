// The leading-run text functions of the school-CD import.
#include "plenwick/document/commands/ImportTextFunctions.h"

#include <gtest/gtest.h>

TEST(ImportTextFunctions, LeadingRunsAreTakenOffTheText)
{
    struct Case
    {
        const char* text;
        const char* characters;
        // True takes the leading run made of the listed characters; false takes the run before the
        // first listed one.
        bool including;
        const char* token;
        const char* rest;
    };
    // In "0042abc" the digits are taken up to the "a", leaving "abc". With "abc" and "x",
    // excluding takes the whole text because no "x" stops it, while including takes nothing.
    const Case cases[] = {
        {"Smith, John", ",", false, "Smith", ", John"},
        {"  12 Main", " ", true, "  ", "12 Main"},
        {"0042abc", "0123456789", true, "0042", "abc"},
        {"abc", "x", false, "abc", ""},
        {"abc", "x", true, "", "abc"},
        {"", ",", false, "", ""},
    };
    for (const Case& c : cases)
    {
        // A non-empty start value shows that the token is overwritten even when nothing is taken.
        QString token = QStringLiteral("old");
        QString text = QString::fromUtf8(c.text);
        if (c.including)
            TakeLeadingIncluding(token, text, QString::fromUtf8(c.characters));
        else
            TakeLeadingExcluding(token, text, QString::fromUtf8(c.characters));
        EXPECT_EQ(token.toStdString(), c.token) << c.text;
        EXPECT_EQ(text.toStdString(), c.rest) << c.text;
    }
}

TEST(ImportTextFunctions, PumpRunsTheIdleProcessingUntilItIsDone)
{
    std::vector<int> counts;
    PumpWaitingMessages(
        [&](int count)
        {
            counts.push_back(count);
            // Counts 0 and 1 ask for another round and 2 ends it, so the ending call is recorded
            // too.
            return count < 2;
        });
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2}));
}
