// The import and export commands as the main frame runs them, with the file chooser scripted.
#include "plenwick/exchange/dialogs/ExchangeCommands.h"
#include "plenwick/exchange/ExportSettings.h"
#include "plenwick/exchange/ImportSettings.h"
#include "plenwick/exchange/dialogs/TextFileChoosers.h"
#include "plenwick/exchange/dialogs/tests/DialogsTestSupport.h"
#include "shared/window/Commands.h"

#include <QFile>

namespace
{
// Drives the import and export commands against a real job document, with the file chooser
// replaced by a function that answers from the fixture. A test puts a path in chosen, sets the
// global import or export settings where it needs them and calls ExchangeCommand; the function
// logs the title and returns that path, or a cancel when it is empty. The settings outlive a test,
// so the constructor copies them and the destructor puts them back.
class ExchangeCommandsTest : public JobWindowTest
{
protected:
    ExchangeCommandsTest()
    {
        m_import = GetDetailsImportSettings();
        m_export = GetDetailsExportSettings();
        SetTextFileChooser(
            [this](bool save, const QString& title, const QString&, const std::function<void(QWidget*)>&,
                   QString& path)
            {
                titles << (save ? QStringLiteral("save: ") : QStringLiteral("open: ")) + title;
                path = chosen;
                return !chosen.isEmpty();
            });
    }
    ~ExchangeCommandsTest() override
    {
        // The installed function holds this fixture's address, so it has to go before the fixture
        // does.
        SetTextFileChooser({});
        GetDetailsImportSettings() = m_import;
        GetDetailsExportSettings() = m_export;
    }
    QString chosen;
    QStringList titles;

private:
    DetailsImportSettings m_import;
    DetailsExportSettings m_export;
};

TEST_F(ExchangeCommandsTest, ImportThenExportThroughTheCommands)
{
    QWidget* main = Host();
    // With a CCmdUI the command is only asked for its state: the titles compared at the end hold
    // one open and one save, so this call may not run the chooser.
    CCmdUI update(ExchangeCommandId::ImportSubjects);
    ASSERT_TRUE(ExchangeCommand(*doc, main, ExchangeCommandId::ImportSubjects, &update));
    EXPECT_TRUE(update.m_enabled);
    EXPECT_FALSE(ExchangeCommand(*doc, main, 34003, &update));

    // A reference to the global settings: the reset reaches the command, and the path the command
    // stores can be read back through it.
    DetailsImportSettings& import = GetDetailsImportSettings();
    import = DetailsImportSettings();
    import.fieldMapItem.Set(QStringLiteral("LastName"), {0, 0, 1});
    import.fieldMapItem.Set(QStringLiteral("ID"), {0, 0, 2});
    chosen = dir.filePath(QStringLiteral("in/roster.csv"));
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    {
        // The enclosing block closes the file, so the rows are on disk before the command reads
        // them.
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Smith,1\r\nJones,2\r\n");
    }
    ExchangeCommand(*doc, main, ExchangeCommandId::ImportSubjects, nullptr);
    EXPECT_EQ(doc->GetSubjects().size(), 2);
    EXPECT_EQ(import.path, dir.filePath(QStringLiteral("in")) + QLatin1Char('/'));
    EXPECT_TRUE(main->isEnabled()) << "the main window is enabled again";

    DetailsExportSettings& exportSettings = GetDetailsExportSettings();
    exportSettings = DetailsExportSettings();
    exportSettings.columns.AddField(QStringLiteral("ID"), 0);
    chosen = dir.filePath(QStringLiteral("out.txt"));
    ExchangeCommand(*doc, main, ExchangeCommandId::ExportSubjects, nullptr);
    QFile written(chosen);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Either order of the two subjects passes; what is fixed is one ID per row, CRLF after each
    // and no heading row.
    EXPECT_TRUE(bytes == "2\r\n1\r\n" || bytes == "1\r\n2\r\n") << bytes.toStdString();
    EXPECT_EQ(titles,
              (QStringList{"open: Text file to import details", "save: Text file to export details"}));
}

TEST_F(ExchangeCommandsTest, AFileThatIsNotTextIsToldAndImportsNothing)
{
    chosen = dir.filePath(QStringLiteral("picture.jpg"));
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The explicit length keeps the zero bytes; without it the array would end at the first
        // one, after 4 bytes instead of 11.
        file.write(QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11));
    }
    // Announced first, because the box comes up while the command is still running.
    ui.ExpectMessageBox(IDOK, QStringLiteral("not a text file"));
    ExchangeCommand(*doc, Host(), ExchangeCommandId::ImportSubjects, nullptr);
    EXPECT_TRUE(doc->GetSubjects().isEmpty());
}

TEST_F(ExchangeCommandsTest, RowsWithQuotesNotClosedAreCountedAtTheEnd)
{
    DetailsImportSettings& import = GetDetailsImportSettings();
    import = DetailsImportSettings();
    import.fieldMapItem.Set(QStringLiteral("LastName"), {0, 0, 1});
    import.fieldMapItem.Set(QStringLiteral("ID"), {0, 0, 2});
    chosen = dir.filePath(QStringLiteral("roster.csv"));
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // An unclosed quote must not swallow the lines after it: all 5 lines become subjects, and
        // the second and fourth are the 2 that the message counts.
        file.write("Smith,1\n\"Bud,2\nJones,3\nLee,\"4\nKim,5\n");
    }
    ui.ExpectMessageBox(IDOK, QStringLiteral("5 row(s) were imported; 2 of them hold a quotation mark"));
    ExchangeCommand(*doc, Host(), ExchangeCommandId::ImportSubjects, nullptr);
    EXPECT_EQ(doc->GetSubjects().size(), 5);
}

TEST_F(ExchangeCommandsTest, CancellingTheChooserDoesNothing)
{
    chosen.clear();
    ExchangeCommand(*doc, Host(), ExchangeCommandId::ImportSubjects, nullptr);
    ExchangeCommand(*doc, Host(), ExchangeCommandId::ExportSubjects, nullptr);
    EXPECT_TRUE(doc->GetSubjects().isEmpty());
    // One title for each command shows that both got as far as the chooser and stopped there.
    EXPECT_EQ(titles.size(), 2);
}
} // namespace
