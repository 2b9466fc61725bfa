// What a database back end keeps of its job's auxiliary blob store between operations: the
// per-type image-size lists and the kept connection on the job's SQLite file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace sql
{
class Sqlite;
}

/// One step of an image type's size list: the byte budget of a reduced copy and its quality.
struct AuxiliaryImageSize
{
    int32_t size = 0;
    int32_t quality = 0;
    bool operator==(const AuxiliaryImageSize& other) const = default;
};

/// The size lists by image type (-2 individual, -1 group), each in ascending size.
using AuxiliaryImageSizes = std::map<int, std::vector<AuxiliaryImageSize>>;

/// The store's state of one job; emptied by the job reset.
struct AuxiliaryState
{
    AuxiliaryImageSizes imageSizes;
    /// The job's SQLite file, opened by the first operation that needed it and kept until the
    /// job is reset (only while `keepConnection`); `writable` when opened for writing.
    std::shared_ptr<sql::Sqlite> connection;
    bool writable = false;
    /// Off: every operation opens the file afresh and closes it when done.
    bool keepConnection = true;

    void Reset()
    {
        imageSizes.clear();
        connection.reset();
        writable = false;
    }
};
