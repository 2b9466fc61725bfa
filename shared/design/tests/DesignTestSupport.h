// Helpers of the template file tests: header bytes, streams of a storage, files and layouts.
#pragma once

#include "platform/engine/Composite.h"
#include "platform/storage/StorageApi.h"
#include "shared/design/Design.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace designtest
{
/// A new compound file in memory.
ComPtr<IStorage> MemoryStorage();
/// The whole stream, empty when it is missing.
QByteArray StreamBytes(IStorage* storage, const char16_t* name);
void PutStream(IStorage* storage, const char16_t* name, const QByteArray& bytes);
std::vector<uint8_t> FileBytes(const QString& path);
void WriteFileBytes(const QString& path, const std::vector<uint8_t>& bytes);
/// Adds `pictures` picture elements and `plain` empty ones to the layout.
void Populate(jvxImage::IComposite* layout, int pictures, int plain, int seed);
/// Every stream of the file by its path ("@Images/Default"), as the file's committed state holds
/// them.
std::map<std::u16string, QByteArray> Contents(const QString& path);
/// The layout's stream form, to compare layouts element by element.
std::vector<uint8_t> FormOf(jvxImage::IComposite* layout);
} // namespace designtest
