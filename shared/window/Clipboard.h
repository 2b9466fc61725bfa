// The clipboard with the window system's format numbers: registered format names become MIME
// types of their own, Unicode text is text/plain. Data is held as bytes, so every reader knows
// the block's size.
#pragma once

#include "shared/window/WinDefs.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

class QMimeData;

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;

/// The format number of a registered name: the same number (from 0xC000) for the same name; 0
/// for an empty name.
UINT RegisterClipboardFormat(const QString& name);
/// The name of a registered format; empty for any other number.
QString GetClipboardFormatName(UINT format);
/// The MIME type that carries the format ("text/plain" for the texts, "text/uri-list" for
/// dropped files, "application/x-plenwick-<name>" for a registered name); empty when unknown.
QString MimeTypeOfClipboardFormat(UINT format);

/// The bytes of a format in Qt's data (the text in UTF-16 for CF_UNICODETEXT); empty when the
/// format is not there.
QByteArray MimeDataBytes(const QMimeData& data, UINT format);
bool MimeDataHasFormat(const QMimeData& data, UINT format);
/// Puts bytes of a format into Qt's data.
void SetMimeDataBytes(QMimeData& data, UINT format, const QByteArray& bytes);

/// Replaces the clipboard's contents by these formats; false when a format is unknown.
bool SetClipboardData(const std::vector<std::pair<UINT, QByteArray>>& formats);
/// Replaces the clipboard's contents by Unicode text.
void SetClipboardText(const QString& text);
QByteArray GetClipboardData(UINT format);
QString GetClipboardText();
BOOL IsClipboardFormatAvailable(UINT format);
