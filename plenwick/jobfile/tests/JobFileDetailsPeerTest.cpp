// The "@Details" storage of a saved job read by an independent compound-file reader
// (python3-olefile): exactly the storages and streams of the layout, each stream byte for
// byte as the job file's own layer reads it, and the two copies of the subjects list equal
// to the list.
#include "plenwick/jobfile/tests/JobFileDetailsTestSupport.h"

// Builds a job with an entry for each optional stream, saves it and compares what olefile lists
// with a fixed list of names. Both the names and the bytes must match, so a stream that is added,
// renamed or dropped fails the test.
TEST_F(DetailsJobTest, OlefileReadsTheDetailsStorageOfTheLayout)
{
    SKIP_WITHOUT_OLEFILE();
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("School"), {});
    const ObjectID ann = doc->AddSubject(folder, QStringLiteral("Ann"), {});
    doc->AddSubjectRelationship(ann, folder);
    const ObjectID set = doc->AddFamilySet(QStringLiteral("2026"));
    const ObjectID family = doc->AddFamily(set, folder, QStringLiteral("Smiths"), {});
    doc->AddFamilyFolder(family, folder);
    doc->AddFamilyMember(family, ann);
    doc->SetFamilyMember(family, ann, FamilyMember{QStringLiteral("1"), true});
    // These four tables are filled directly, without adding images, groups or composites to the
    // job. An empty link table makes no stream, so without an entry here its name would be missing
    // from the list.
    doc->m_imageFolderLinks.Link(ObjectID("IMG1"), folder);
    doc->m_folderImageLinks.Link(folder, ObjectID("IMG1"));
    doc->m_groupLinks.Link(ObjectID("GRP1"), folder);
    doc->m_compositeLinks.Link(ObjectID("CMP1"), folder);
    ASSERT_TRUE(doc->Save());
    // The file is closed before another process reads it, so nothing is left unwritten or locked.
    ASSERT_TRUE(doc->Close());

    // The elements below the storage, streams with their bytes.
    QStringList lines;
    ASSERT_NO_FATAL_FAILURE(lines = OlefileListing(path));
    // The slash or blank after the name keeps storages and streams whose names merely begin with
    // "@Details" out of the result.
    lines = lines.filter(QRegularExpression(QStringLiteral("^@Details[/ ]")));

    std::map<QString, QByteArray> streams;
    QStringList elements;
    for (const QString& line : lines)
    {
        // A line without a blank is a storage; a stream has its bytes in hexadecimal after the
        // blank. "@Details/@File 0001" would give that name and the two bytes 00 01.
        const int blank = line.indexOf(QLatin1Char(' '));
        const QString name = blank < 0 ? line : line.left(blank);
        elements << name;
        if (blank >= 0)
            streams[name] = QByteArray::fromHex(line.mid(blank + 1).toLatin1());
    }
    elements.sort();
    QStringList expected = {
        QStringLiteral("@Details/@Attributes"),
        QStringLiteral("@Details/@Families/"),
        QStringLiteral("@Details/@Families/@Links#Folders"),
        QStringLiteral("@Details/@Families/@Links#Subjects"),
        QStringLiteral("@Details/@Families/@List"),
        QStringLiteral("@Details/@Families/@Sets"),
        QStringLiteral("@Details/@Families/@Subjects#Atts"),
        QStringLiteral("@Details/@File"),
        QStringLiteral("@Details/@Folders/"),
        QStringLiteral("@Details/@Folders/@Links"),
        QStringLiteral("@Details/@Folders/@Links#Composites"),
        QStringLiteral("@Details/@Folders/@Links#Families"),
        QStringLiteral("@Details/@Folders/@Links#FamiliesHome"),
        QStringLiteral("@Details/@Folders/@Links#FolderImage"),
        QStringLiteral("@Details/@Folders/@Links#Groups"),
        QStringLiteral("@Details/@Folders/@Links#ImagesFolder"),
        QStringLiteral("@Details/@Folders/@Links#Subjects"),
        QStringLiteral("@Details/@Folders/@Links#SubjectsHome"),
        QStringLiteral("@Details/@Folders/@Links#SubjectsRelationships"),
        QStringLiteral("@Details/@Folders/@List"),
        QStringLiteral("@Details/@Match/"),
        QStringLiteral("@Details/@Match/@Table"),
        QStringLiteral("@Details/@Subjects/"),
        QStringLiteral("@Details/@Subjects/@List"),
        QStringLiteral("@Details/@Subjects/@List_2"),
        QStringLiteral("@Details/@Subjects/@List_copy"),
    };
    // Both lists are sorted, so the order in which olefile walks the file does not matter.
    expected.sort();
    // olefile lists the storage itself only through its children.
    elements.removeAll(QStringLiteral("@Details/"));
    EXPECT_EQ(elements, expected);

    for (const auto& [name, bytes] : streams)
    {
        // This job has no file tags, no family fields and no changed tag sets, so none of its
        // streams needs a version above the lowest.
        EXPECT_EQ(VersionOf(bytes), 0x0100) << name.toStdString();
        // The name is split into one part per level, so "@Details/@Subjects/@List" becomes a path
        // of three elements.
        EXPECT_EQ(bytes, ReadStreamAt(path, name.split(QLatin1Char('/')))) << name.toStdString();
    }
    const QByteArray list = streams[QStringLiteral("@Details/@Subjects/@List")];
    // Looking up a missing name in the map gives an empty array, and three empty arrays would be
    // equal; this check rules that out.
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(streams[QStringLiteral("@Details/@Subjects/@List_copy")], list);
    EXPECT_EQ(streams[QStringLiteral("@Details/@Subjects/@List_2")], list);
}
