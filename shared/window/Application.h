// WindowApplication: the Qt application of the programs with windows. Its event delivery
// catches any exception that a handler lets escape (out of memory included), reports it through
// the error reporters and goes on; input events restart idle processing.
#pragma once

#include <QApplication>

class WindowApplication : public QApplication
{
public:
    WindowApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
