// A job file with four subject fields for the dialog and command tests.
#pragma once

#include "platform/engine/Engine.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/window/testing/WindowTest.h"

#include <QTemporaryDir>

// Gives each test an open job file of its own in a temporary folder. The constructor points the
// global filesPath option at that folder and registers the back end before it creates the document
// that names it; the destructor closes and frees the document before it unregisters the back ends
// and puts the option back.
class JobWindowTest : public WindowTest
{
protected:
    JobWindowTest()
    {
        jvxImage::RegisterEngineClasses();
        m_oldFilesPath = GetOptions().filesPath;
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        doc = std::make_unique<CTheDocument>(BackEndJobFile);
        PropertyMap properties;
        properties.insert(QStringLiteral("Empty"), true);
        EXPECT_TRUE(doc->NewFile(dir.filePath(QStringLiteral("job.zqb")), 0, properties, false));
        DetailsFields fields;
        for (const char* name : {"LastName", "FirstName", "ID", "Grade"})
        {
            DetailsField field;
            field.name = QString::fromLatin1(name);
            field.key = NewUniqueKey();
            fields.Add(field);
        }
        doc->SetSubjectFields(fields);
    }
    ~JobWindowTest() override
    {
        if (doc->IsOpen())
            doc->Close();
        doc.reset();
        CTheDocument::UnregisterBackEnds();
        GetOptions().filesPath = m_oldFilesPath;
    }
    template <class T> static T* Child(QWidget* dialog, const QString& name)
    {
        // A miss fails the test but does not stop it: null is still returned, so a caller that
        // uses the result must allow for that.
        T* child = dialog->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }

    // Declared before doc, so the folder is removed after the document is gone.
    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> doc;

private:
    QString m_oldFilesPath;
};
