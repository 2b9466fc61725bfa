// The commands of the subjects text import (34002) and export (34004) and of a new job from a
// school-association CD, as the main frame runs them.
#pragma once

#include "platform/win/Types.h"

#include <QString>

class CCmdUI;
class CTheDocument;
class QWidget;

namespace ExchangeCommandId
{
constexpr UINT ImportSubjects = 34002;
constexpr UINT ExportSubjects = 34004;
} // namespace ExchangeCommandId

/// "&Import text file ...": the chooser with its Setup button, then the import of the chosen
/// file with the main window disabled; a refusal or a failure is shown in a message box.
void OnDetailsItemsImport(CTheDocument& document, QWidget* mainWindow);
/// The import's closing message when `openQuoteRows` of its rows held a quotation not closed.
QString OpenQuotesMessage(int openQuoteRows, int rows);
/// "Export subjects": the chooser with its Setup button, then the export to the chosen file.
void OnDetailsItemsExport(CTheDocument& document, QWidget* mainWindow);
/// A new job from the CD in `folder` (the File command has asked to save and chosen the
/// folder); true when a job was made. Pictures refused for their paths are named at the end.
bool NewJobFromPspaCd(CTheDocument& document, QWidget* mainWindow, const QString& folder);

/// The main frame's routing of the two commands: with `update` their enabled state (a job is
/// open and not busy), else the command. False for another id.
bool ExchangeCommand(CTheDocument& document, QWidget* mainWindow, UINT id, CCmdUI* update);
