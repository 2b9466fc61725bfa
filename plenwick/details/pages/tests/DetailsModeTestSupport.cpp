/*
 * Sets up the state a Details mode test starts from and clears away what it leaves in the profile.
 * The constructor points the registry store at a temporary folder before any profile value is
 * touched, and the splitter sizes are deleted at both ends of a test. OpenTree dereferences the
 * document, so a job has to be made first, as MakeModeJob does.
 */
#include "DetailsModeTestSupport.h"

#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/UiServices.h"
#include "shared/settings/RegistryProfile.h"
#include "shared/window/Clipboard.h"

#include "platform/win/RegistryStore.h"

namespace
{
// The index replaces %1, so "Row%1 Size" stands for "Row0 Size" and "Row1 Size": 2 sections, 4
// names and 2 indexes make 16 values.
void ForgetSplitterSizes()
{
    RegistryProfile profile(RegistryStore::ForApplication(ApplicationName().toStdU16String()));
    for (const char* section : {"Details Frame\\Split 1\\", "Details Frame\\Split 2\\"})
        for (const char* name : {"Row%1 Size", "Row%1 Minumum", "Col%1 Size", "Col%1 Minumum"})
            for (int i = 0; i < 2; ++i)
                profile.DeleteProfileValue(QString::fromLatin1(section), QString::fromLatin1(name).arg(i));
}
} // namespace

DetailsModeTest::DetailsModeTest()
{
    // The splitters' sizes go to a profile of this process's own, never one that tests running
    // beside it share.
    static QTemporaryDir profileFolder;
    // A static's initialiser runs once per process, so the first test sets the folder and later
    // ones keep it.
    static const bool moved = []
    {
        RegistryStore::SetFolderForTesting(profileFolder.path().toStdString());
        return true;
    }();
    (void)moved;
    OwnerCtlEventSource::Install(&app);
    ForgetSplitterSizes();
}

DetailsModeTest::~DetailsModeTest()
{
    // The tree goes while the event source is still installed and before the sizes are deleted, so
    // nothing it might store on closing outlives the test.
    tree.reset();
    OwnerCtlEventSource::Install(nullptr);
    ForgetSplitterSizes();
}

void DetailsModeTest::MakeModeJob(int count)
{
    MakeJob(count);
    group1 = doc->AddFolder(classA, QStringLiteral("Group 1"), DetailsValues());
    group2 = doc->AddFolder(group1, QStringLiteral("Group 2"), DetailsValues());
    setB = doc->AddFamilySet(QStringLiteral("b"));
    setA = doc->AddFamilySet(QStringLiteral("A"));
    browns = doc->AddFamily(setB, ObjectID(), QStringLiteral("Browns"), DetailsValues());
}

void DetailsModeTest::OpenTree()
{
    tree = std::make_unique<CDetailsFoldersView>(*doc, &owner, Host(300, 500));
    ASSERT_TRUE(tree->Create());
    tree->setGeometry(0, 0, 300, 500);
    tree->show();
    ProcessEvents();
}

// Writes the folder, the family, a four-byte count with the lowest byte first, then the ids. For
// 300 ids the count bytes are 2C 01 00 00.
std::unique_ptr<QMimeData> DetailsModeTest::Block(bool subjects, const ObjectID& folder,
                                                  const ObjectID& family, const ObjectIDList& ids)
{
    ArchiveMemory ar(4000);
    ObjectID::Write(ar, folder);
    ObjectID::Write(ar, family);
    const uint32_t count = uint32_t(ids.size());
    const uint8_t bytes[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16),
                              uint8_t(count >> 24)};
    ar.Write(bytes, 4);
    for (const ObjectID& id : ids)
        ObjectID::Write(ar, id);
    return Block(subjects ? QStringLiteral("vj_hqe_ItemIDs") : QStringLiteral("vj_hqe_FamilyIDs"),
                 QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size()));
}

std::unique_ptr<QMimeData> DetailsModeTest::Block(const QString& format, const QByteArray& bytes)
{
    auto data = std::make_unique<QMimeData>();
    SetMimeDataBytes(*data, RegisterClipboardFormat(format), bytes);
    return data;
}
