// Helpers of the storage tests: a private temporary folder, UTF-16 paths, whole-stream reads
// and writes, deterministic test bytes and the structural check.
#pragma once

#include "platform/storage/StorageApi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace storage_test
{
/// A folder under `base` (/tmp unless given) removed with everything in it at the end of the test.
class TempFolder
{
public:
    explicit TempFolder(const std::string& base = "/tmp");
    ~TempFolder();
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::u16string Wide(const std::string& text);

/// Bytes that differ by position and `salt`, so misplaced sectors show.
std::vector<uint8_t> Pattern(size_t size, uint32_t salt);

void WriteStream(IStorage* parent, const std::u16string& name, const std::vector<uint8_t>& data);
std::vector<uint8_t> ReadStream(IStorage* parent, const std::u16string& name);
ComPtr<IStorage> MakeStorage(IStorage* parent, const std::u16string& name);
ComPtr<IStorage> OpenSub(IStorage* parent, const std::u16string& name,
                         DWORD mode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE);

ComPtr<IStorage> CreateFile(const std::string& path,
                            DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
ComPtr<IStorage> OpenFile(const std::string& path, DWORD mode = STGM_READ | STGM_SHARE_DENY_WRITE);

/// The names of the elements of a storage, in enumeration order.
std::vector<std::u16string> ElementNames(IStorage* storage);

/// S_OK when the file passes the structural check; the problems go to the test log otherwise.
HRESULT ValidateFile(const std::string& path);

std::vector<uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);
} // namespace storage_test
