// The fixture of Designer's tests: a private profile, a folder for templates, and the
// application object started with the program's arguments.
#pragma once

#include "designer/DesignerPlacement.h"
#include "designer/MainFrame_PackDesign.h"
#include "designer/ModuleSettings.h"
#include "designer/VeltraneApp.h"

#include "platform/engine/Engine.h"
#include "platform/win/RegistryStore.h"
#include "shared/design/canvas/ImageCompositeCtrl.h"
#include "shared/design/editor/DesignFrame.h"
#include "shared/design/elements/DesignElements.h"
#include "shared/shell/SplashWnd.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

class DesignerTest : public WindowTest
{
protected:
    static void SetUpTestSuite() { jvxImage::RegisterEngineClasses(); }

    DesignerTest()
    {
        RegistryStore::SetFolderForTesting(profileDir.path().toStdString());
        SavedPlacement() = DesignerPlacement();
        // No splash window unless a test asks for one: its loop would wait for the clock.
        m_oldPicture = CSplashWnd::Picture();
        CSplashWnd::SetPicture(QImage());
        // A new element's dialog answers OK at once; texts and barcodes get a text.
        CDesignImageView::SetElementDialogRunner(
            [](QWidget*, jvxImage::IDesignElement* element, LONG kind)
            {
                if (kind == kToolText || kind == kToolBarcode)
                    SetElementProperty(element, QStringLiteral("text"), QStringLiteral("12345678"));
                return true;
            });
    }
    ~DesignerTest() override
    {
        Stop();
        CDesignImageView::SetElementDialogRunner({});
        RegistryStore::SetFolderForTesting({});
        CSplashWnd::SetPicture(m_oldPicture);
        CVeltraneApp::SetScreenSizeForTesting(QSize());
    }

    static RegistryStore& Profile() { return RegistryStore::ForApplication(u"Designer"); }

    bool Start(QStringList arguments = {}, int showCommand = SW_SHOWNORMAL)
    {
        Stop();
        arguments.prepend(QStringLiteral("Designer"));
        app = std::make_unique<CVeltraneApp>();
        app->SetShowCommand(showCommand);
        if (!app->InitInstance(arguments))
            return false;
        Frame().activateWindow();
        ProcessEvents();
        return true;
    }
    /// Exit as the program ends: the save list and the recent files written.
    void Stop()
    {
        if (!app)
            return;
        app->ExitInstance();
        app.reset();
        // The profile is read again from its file by the next start.
        RegistryStore::SetFolderForTesting(profileDir.path().toStdString());
    }

    bool Traced(const char* step) const
    {
        const std::vector<QString>& trace = app->Trace();
        return std::find(trace.begin(), trace.end(), QString::fromLatin1(step)) != trace.end();
    }

    CMainFrame_PackDesign& Frame() { return *app->GetMainFrame(); }
    CDesignFrame& Design() { return *Frame().DesignFrame(); }
    CImageCompositeCtrl& Canvas() { return Design().View()->Canvas(); }
    ComPtr<jvxImage::IComposite> Layout() { return Design().View()->GetCurrentLayout(); }
    LONG Count()
    {
        LONG count = -1;
        if (ComPtr<jvxImage::IComposite> layout = Layout())
            layout->GetCount(&count);
        return count;
    }
    /// The canvas pixel of a point given in fractions of the layout.
    POINT At(double fx, double fy)
    {
        const RECT& r = Canvas().LayoutRect();
        return POINT{LONG(r.left + fx * (r.right - r.left)), LONG(r.top + fy * (r.bottom - r.top))};
    }
    /// A new template with one element of the insert command drawn over the given fractions.
    void Insert(UINT command, double left, double top, double right, double bottom)
    {
        Frame().OnCommand(command);
        Drag(&Canvas(), At(left, top), At(right, bottom));
        ProcessEvents();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        SendKey(&Frame(), key, modifiers);
        ProcessEvents();
    }

    QTemporaryDir profileDir;
    QTemporaryDir templateDir;
    std::unique_ptr<CVeltraneApp> app;

private:
    QImage m_oldPicture;
};
