/*
 * Maintains ordered id lists with a map from id to position, empties the cached image data, and
 * packs keyer text for its columns. The list methods change ids and positions together, so that
 * positions[ids[i]] equals i after each call. The three column functions share PackKeyerText,
 * which compresses and then encodes; UnpackKeyerText undoes the steps in reverse.
 */
#include "plenwick/database/backend/ImageRecordCache.h"

#include "shared/foundation/Base64.h"
#include "shared/foundation/ByteCompression.h"

#include <algorithm>

void ImageTypeList::Clear()
{
    ids.clear();
    positions.clear();
}

void ImageTypeList::ShiftPositions(int position, bool up)
{
    // After the entry at 1 is removed from A,B,C, C moves from position 2 to 1.
    for (auto& [id, at] : positions)
        if (at >= position)
            at += up ? 1 : -1;
}

void ImageTypeList::InsertAt(int position, const ObjectID& id)
{
    if (position >= int(ids.size()))
    {
        Append(id); // an import appends: no other entry moves
        return;
    }
    // An id already listed keeps its place; it is not moved to the new position.
    if (positions.count(id) != 0)
        return;
    position = std::max(position, 0);
    ids.insert(ids.begin() + position, id);
    // Only the entries behind the new one move.
    for (size_t i = size_t(position) + 1; i < ids.size(); ++i)
        positions[ids[i]] = int(i);
    positions[id] = position;
}

void ImageTypeList::Append(const ObjectID& id)
{
    // The size before the push is the new entry's index. emplace refuses an id already listed, so
    // a repeat is not pushed either.
    if (positions.emplace(id, int(ids.size())).second)
        ids.push_back(id);
}

bool ImageTypeList::Remove(const ObjectID& id)
{
    const auto at = positions.find(id);
    if (at == positions.end())
        return false;
    // Copied out because erasing the map entry invalidates the iterator, and the shift still needs
    // the number.
    const int position = at->second;
    ids.erase(ids.begin() + position);
    positions.erase(at);
    ShiftPositions(position, false);
    return true;
}

int ImageTypeList::PositionOf(const ObjectID& id) const
{
    const auto at = positions.find(id);
    return at == positions.end() ? -1 : at->second;
}

void ImageRecordCache::Reset()
{
    typeLists.clear();
    records.clear();
    recordQuery.Reset();
    types.clear();
    masks.clear();
    backgrounds.clear();
    views.clear();
    viewsStale = true;
    pending.clear();
    deferAdjustments = true;
    DropPoseSets();
    imagePoses.clear();
    details.Reset();
}

void ImageRecordCache::DropPoseSets()
{
    // imagePoses is left alone here; Reset clears it separately.
    subjectPoses.clear();
    familyPoses.clear();
    folderPoses.clear();
    subjectPosesStale = familyPosesStale = folderPosesStale = true;
}

QByteArray PackKeyerText(const QByteArray& text)
{
    // Empty text stays an empty column instead of becoming an encoded empty stream.
    if (text.isEmpty())
        return {};
    const std::vector<BYTE> packed = CompressBytes(text.constData(), size_t(text.size()), -1);
    return Base64Encode(packed.data(), packed.size(), Base64Alphabet::UrlSafe);
}

QByteArray UnpackKeyerText(const QByteArray& column)
{
    std::vector<uint8_t> bytes;
    // A column that does not decode as Base64 is returned as it stands.
    if (!Base64Decode(column.constData(), size_t(column.size()), bytes))
        return column;
    const std::vector<BYTE> text = UncompressBytes(bytes.data(), bytes.size());
    return QByteArray(reinterpret_cast<const char*>(text.data()), int(text.size()));
}

QByteArray ChromaKeyProfileColumnText(const ChromaKey& key)
{
    return PackKeyerText(key.keyerSettings);
}

QByteArray ChromaKeyOpaqueColumnText(const ChromaKey& key)
{
    return PackKeyerText(FormatChromaKeySamples(key.firstSamples));
}

QByteArray ChromaKeyGarbageColumnText(const ChromaKey& key)
{
    return PackKeyerText(FormatChromaKeySamples(key.secondSamples));
}
