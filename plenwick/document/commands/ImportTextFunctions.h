// Small text functions and the message pump used while a job is built from a school CD.
#pragma once

#include <QString>

#include <functional>

/// `token` becomes the leading run of `text` made of characters not in `characters`; `text`
/// loses that run.
void TakeLeadingExcluding(QString& token, QString& text, const QString& characters);
/// `token` becomes the leading run of `text` made of characters in `characters`; `text` loses
/// that run.
void TakeLeadingIncluding(QString& token, QString& text, const QString& characters);
/// Handles the events waiting in the thread's queue, then lets the idle processing run with
/// counts 0, 1, 2 ... until it answers false. A quit requested meanwhile still ends the main
/// loop, which Qt keeps track of. Without an application object only the idle processing runs.
void PumpWaitingMessages(const std::function<bool(int count)>& idle = {});
