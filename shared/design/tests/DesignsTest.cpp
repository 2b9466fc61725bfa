// The template catalogue: what a scan of the job's template folder catalogues, when it reports
// a change and fires DesignsChange, and folders reached twice.
#include "shared/design/Designs.h"

#include "shared/foundation/EventSink.h"
#include "shared/foundation/EventSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// Test "template files" hold their header as text: kind|flags|description|key|default item.
DesignFileHeader ReadTextHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList parts = QString::fromUtf8(file.readAll()).split(u'|');
    if (parts.size() != 5)
        return {};
    return {parts[0].toInt(), parts[1].toInt(), parts[2], parts[3], parts[4]};
}

class Counter : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        if (dynamic_cast<const DesignsChange*>(event))
            ++changes;
        return 0;
    }
    int changes = 0;
};

class DesignsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source.Connect(&counter);
        designs = CreateDesignCatalogue(&source,
                                        [this](const QString& path)
                                        {
                                            ++reads;
                                            if (path.endsWith(QStringLiteral("throws.dsn")))
                                                throw std::runtime_error("unreadable");
                                            return ReadTextHeader(path);
                                        });
    }

    QString Write(const QString& relative, const QString& header)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(header.toUtf8());
        return QFileInfo(path).canonicalFilePath();
    }

    QTemporaryDir dir;
    EventSource source;
    Counter counter;
    int reads = 0;
    std::unique_ptr<CDesigns> designs;
};
} // namespace

TEST_F(DesignsTest, CataloguesTemplatesOfKindTwoWithNameAndSubfolder)
{
    const QString top = Write("top.dsn", "2|0|Class photo|K1|Item A");
    const QString deep = Write("A/B/deep.dsn", "2|0||K2|");
    Write("A/other-kind.dsn", "1|0|Other|K3|");
    Write("A/hidden.dsn", "2|2|Hidden|K4|");
    Write("A/.dsn", "2|0|No title|K5|");
    Write("A/not-a-template.txt", "hello");
    Write("A/throws.dsn", "2|0|x|x|x");

    designs->SetJobTemplateFolder(dir.path());
    const auto& entries = designs->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at(top), (DesignSetEntry{top, "Class photo", "", "K1", "Item A"}));
    EXPECT_EQ(entries.at(deep), (DesignSetEntry{deep, "deep", "A/B", "K2", ""}))
        << "an empty description gives the file title";
    EXPECT_EQ(designs->GetFolders().size(), 3);
    EXPECT_EQ(counter.changes, 1);
}

TEST_F(DesignsTest, SameFolderScansOnceAndAnUnchangedRescanReportsNothing)
{
    Write("one.dsn", "2|0|One|K1|");
    designs->SetJobTemplateFolder(dir.path());
    designs->SetJobTemplateFolder(dir.path());
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_FALSE(designs->Rescan(false));
    EXPECT_EQ(reads, 1) << "an unchanged file is not read again";

    designs->SetJobTemplateFolder(QString());
    EXPECT_TRUE(designs->Entries().empty());
    EXPECT_EQ(counter.changes, 2) << "losing every template is a change";
}

TEST_F(DesignsTest, ChangedFilesAreReadAgainAndDeletedOnesLeave)
{
    const QString one = Write("one.dsn", "2|0|One|K1|");
    const QString two = Write("sub/two.dsn", "2|0|Two|K2|");
    designs->SetJobTemplateFolder(dir.path());
    ASSERT_EQ(designs->Entries().size(), 2u);

    Write("one.dsn", "2|0|One renamed|K1|");
    std::filesystem::last_write_time(one.toStdString(), std::filesystem::last_write_time(one.toStdString()) +
                                                            std::chrono::seconds(5));
    EXPECT_TRUE(designs->Rescan(false));
    EXPECT_EQ(designs->Entries().at(one).name, QStringLiteral("One renamed"));

    ASSERT_TRUE(QFile::remove(two));
    EXPECT_TRUE(designs->Rescan(false));
    EXPECT_EQ(designs->Entries().count(two), 0u);

    Write("one.dsn", "1|0|Now another kind|K1|");
    std::filesystem::last_write_time(one.toStdString(), std::filesystem::last_write_time(one.toStdString()) +
                                                            std::chrono::seconds(10));
    EXPECT_TRUE(designs->Rescan(false));
    EXPECT_TRUE(designs->Entries().empty());
}

TEST_F(DesignsTest, LinkedFoldersAndLoopsAreVisitedOnce)
{
    const QString one = Write("real/one.dsn", "2|0|One|K1|");
    ASSERT_EQ(symlink(dir.filePath("real").toUtf8().constData(), dir.filePath("alias").toUtf8().constData()),
              0);
    ASSERT_EQ(symlink(dir.path().toUtf8().constData(), dir.filePath("real/loop").toUtf8().constData()), 0);
    designs->SetJobTemplateFolder(dir.path());
    EXPECT_EQ(designs->Entries().size(), 1u);
    EXPECT_EQ(designs->GetFolders().size(), 2) << "the top folder and real, each once";
    EXPECT_EQ(reads, 1);
}

TEST_F(DesignsTest, MissingFolderCataloguesNothing)
{
    designs->SetJobTemplateFolder(dir.filePath("missing"));
    EXPECT_TRUE(designs->Entries().empty());
    EXPECT_TRUE(designs->GetFolders().isEmpty());
    EXPECT_EQ(counter.changes, 0);
}
