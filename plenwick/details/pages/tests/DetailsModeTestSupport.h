// The fixture of the Details mode's tests beyond the subjects page: the job of the pages' tests
// with a folder hierarchy and family sets, the application's event source for barcodes, the
// profile's splitter sections emptied, and drag blocks as another window would offer them.
#pragma once

#include "PagesTestSupport.h"

#include "plenwick/details/pages/DetailsFoldersView.h"
#include "plenwick/details/pages/DetailsFoldersViewOwner.h"
#include "shared/foundation/EventSource.h"

#include <QMimeData>

/// The owner of a tree in the tests: each call as "All", "Folders", "Folder <id>", "Set <id>",
/// "Family <id>".
class RecordingOwner : public CDetailsFoldersViewOwner
{
public:
    void OnAllSelected() override { calls << QStringLiteral("All"); }
    void OnFoldersSelected() override { calls << QStringLiteral("Folders"); }
    void OnFolderSelected(const ObjectID& id) override { calls << QStringLiteral("Folder ") + id.Text(); }
    void OnFamilySetSelected(const ObjectID& id) override { calls << QStringLiteral("Set ") + id.Text(); }
    void OnFamilySelected(const ObjectID& id) override { calls << QStringLiteral("Family ") + id.Text(); }
    QStringList Take()
    {
        QStringList taken = calls;
        calls.clear();
        return taken;
    }
    QStringList calls;
};

class DetailsModeTest : public PagesTest
{
protected:
    DetailsModeTest();
    ~DetailsModeTest() override;

    /// The pages' job, and below "Class A" the folder "Group 1" with its child "Group 2"; the
    /// family sets "b" and "A" (in that order), "b" holding the family "Browns".
    void MakeModeJob(int subjects);
    /// A tree over the job, with the recording owner.
    void OpenTree();
    /// A drag of subjects (`subjects` true) or families, as a page of `folder`/`family` offers it.
    static std::unique_ptr<QMimeData> Block(bool subjects, const ObjectID& folder, const ObjectID& family,
                                            const ObjectIDList& ids);
    static std::unique_ptr<QMimeData> Block(const QString& format, const QByteArray& bytes);

    EventSource app;
    ObjectID group1, group2, setA, setB, browns;
    RecordingOwner owner;
    std::unique_ptr<CDetailsFoldersView> tree;
};
