// The fixture of the database dialogs' tests: a job database of the suite's own on the test
// server, filled with a few seasons, workspaces, accounts, offers, folders, jobs, subjects and
// images, and the offscreen window harness with its scripted message boxes.
#pragma once

#include "plenwick/database/tests/DatabaseTestSupport.h"
#include "shared/window/testing/WindowTest.h"

#include "plenwick/settings/Options.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class CPickList;

class DialogDatabaseTest : public WindowTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    static void TearDownTestSuite() { s_database.reset(); }

    /// Runs one statement on the suite's database.
    void Run(const QByteArray& statement);
    /// The id of the row that `select` finds (its first column).
    int32_t IdOf(const QByteArray& select);

    template <class W> static W* Child(QWidget& dialog, const char* name)
    {
        W* w = dialog.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    /// Handles the posted messages until none is left (each adds one row of a search).
    static void Drain();
    /// The item texts of a pick list.
    static QStringList Texts(const CPickList& list);
    /// The item texts of a combo box.
    static QStringList Texts(const QWidget& dialog, const char* combo);

    std::shared_ptr<sql::Server> server;

    static std::unique_ptr<ScratchDatabase> s_database;

private:
    Options m_savedOptions;
};
