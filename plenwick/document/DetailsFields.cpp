// Detail-field definitions: the field record and the copy-on-write list with its indexes.
#include "plenwick/document/DetailsFields.h"

#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentErrorsInternal.h"
#include "plenwick/document/ObjectID.h"

#include <QHash>

#include <stdexcept>
#include <vector>

namespace
{
[[noreturn]] void ThrowSubscript()
{
    throw std::out_of_range("invalid vector<T> subscript");
}
} // namespace

QString DetailFieldTypeText(int32_t type)
{
    // The position in the table is the enum value, so a new type needs its text at that place and
    // a higher upper bound below.
    static const char* const texts[] = {"text",     "integer no.", "real no.", "date",
                                        "currency", "yes/no",      "graphic"};
    return type >= 0 && type <= 6 ? QString::fromLatin1(texts[type]) : QString();
}

QString DetailSpecialCodeText(int32_t code)
{
    static const char* const texts[] = {
        "",          "whole name",   "first name",  "last name", "middle name",
        "birthdate", "unique field", "order field", "password",  "email",
        "height",    "sort"};
    return code >= 0 && code <= 11 ? QString::fromLatin1(texts[code]) : QString();
}

bool DetailsField::operator==(const DetailsField& o) const
{
    return scope == o.scope && key == o.key && name == o.name && type == o.type && reserved1 == o.reserved1 &&
           reserved2 == o.reserved2 && specialCode == o.specialCode;
}

// The record is read into a local and assigned last, so one that throws partway leaves `field`
// untouched.
void DetailsField::Read(Archive& ar, DetailsField& field)
{
    doc_archive::ReadKnownSchema(ar, "DetailsField", 40);
    DetailsField f;
    // The key is stored as an ObjectID, and the field receives the text that the ObjectID gives
    // back.
    ObjectID key;
    ObjectID::Read(ar, key);
    f.key = key.Text();
    f.name = doc_archive::ReadString(ar);
    f.type = doc_archive::ReadInt32(ar);
    f.reserved1 = doc_archive::ReadString(ar);
    f.reserved2 = doc_archive::ReadString(ar);
    f.specialCode = doc_archive::ReadInt32(ar);
    f.scope = 2;
    field = f;
}

// The order must match Read item for item, as the record carries no names or tags. The scope is
// not written, which is why Read sets it itself.
void DetailsField::Write(Archive& ar, const DetailsField& field)
{
    doc_archive::WriteSchema(ar, 0x0100);
    ObjectID::Write(ar, ObjectID(field.key));
    doc_archive::WriteString(ar, field.name);
    doc_archive::WriteInt32(ar, field.type);
    doc_archive::WriteString(ar, field.reserved1);
    doc_archive::WriteString(ar, field.reserved2);
    doc_archive::WriteInt32(ar, field.specialCode);
}

// The storage that copies of a list share until one of them changes. The vector owns the fields
// through unique_ptr, so their addresses stay put when it grows or closes a gap; the three indexes
// rely on that, as they hold plain pointers to the same fields.
struct DetailsFields::Block
{
    std::vector<std::unique_ptr<DetailsField>> fields;
    QHash<QString, DetailsField*> byKey;
    QHash<QString, DetailsField*> byName; // upper-cased name
    QHash<int32_t, DetailsField*> byCode; // codes other than 0

    void Index(DetailsField* f)
    {
        if (!byKey.contains(f->key))
            byKey.insert(f->key, f); // of two fields with one key the first stays indexed
        // Unlike the key index, a later insert here would replace the earlier one; Add prevents
        // that by refusing a name or special code already present.
        byName.insert(f->name.toUpper(), f);
        if (f->specialCode != 0)
            byCode.insert(f->specialCode, f);
    }

    // Expects `f` to be out of the vector but still alive, since its key, name and code are read
    // here. An index entry goes only when it points to `f` itself.
    void Unindex(const DetailsField* f)
    {
        // With two fields of key A, removing the second changes nothing here, while removing the
        // first hands A to the second.
        if (byKey.value(f->key) == f)
        {
            byKey.remove(f->key);
            // Another field with the same key takes the key index over.
            for (const auto& other : fields)
                if (other.get() != f && other->key == f->key)
                {
                    byKey.insert(f->key, other.get());
                    break;
                }
        }
        if (byName.value(f->name.toUpper()) == f)
            byName.remove(f->name.toUpper());
        if (f->specialCode != 0 && byCode.value(f->specialCode) == f)
            byCode.remove(f->specialCode);
    }
};

// A list that has never been filled has no block; the shared empty one spares the readers a null
// test.
const DetailsFields::Block& DetailsFields::Fields() const
{
    static const Block none;
    return m_block ? *m_block : none;
}

// Must run before every change to the block. Afterwards the block exists and belongs to this list
// alone. Field pointers taken earlier may still point into the former, shared block.
void DetailsFields::Detach()
{
    if (!m_block)
    {
        m_block = std::make_shared<Block>();
        return;
    }
    if (m_block.use_count() <= 1)
        return;
    auto copy = std::make_shared<Block>();
    copy->fields.reserve(m_block->fields.size());
    for (const auto& f : m_block->fields)
    {
        copy->fields.push_back(std::make_unique<DetailsField>(*f));
        // The indexes are rebuilt and not copied, because the old ones point to the fields of the
        // old block. Going in list order keeps the first of several equal keys indexed.
        copy->Index(copy->fields.back().get());
    }
    m_block = std::move(copy);
}

int DetailsFields::GetCount() const
{
    return static_cast<int>(Fields().fields.size());
}

const DetailsField& DetailsFields::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        ThrowSubscript();
    return *Fields().fields[static_cast<size_t>(index)];
}

bool DetailsFields::HasFieldKey(const QString& key) const
{
    return Fields().byKey.contains(key);
}
bool DetailsFields::HasFieldName(const QString& name) const
{
    // Names match regardless of case: "Email" finds "EMAIL".
    return Fields().byName.contains(name.toUpper());
}
bool DetailsFields::HasSpecialField(int32_t code) const
{
    // Code 0 is never reported as present, so any number of fields without a role can be added.
    return code != 0 && Fields().byCode.contains(code);
}

const DetailsField& DetailsFields::GetFieldByKey(const QString& key) const
{
    // value() gives a null pointer for a missing key, so one lookup both tests and fetches.
    if (DetailsField* f = Fields().byKey.value(key))
        return *f;
    doc_errors::ThrowInvalidArg("DetailsFields", __LINE__);
}

const DetailsField& DetailsFields::GetFieldByName(const QString& name) const
{
    if (DetailsField* f = Fields().byName.value(name.toUpper()))
        return *f;
    doc_errors::ThrowInvalidArg("DetailsFields", __LINE__);
}

const DetailsField& DetailsFields::GetSpecialField(int32_t code) const
{
    if (DetailsField* f = code != 0 ? Fields().byCode.value(code) : nullptr)
        return *f;
    doc_errors::ThrowInvalidArg("DetailsFields", __LINE__);
}

// Name and special code must be new to the list, but a repeated key is accepted and the key index
// stays with the earlier field. The checks come before Detach, so a refused field leaves the list
// unchanged and still shared.
void DetailsFields::Add(const DetailsField& field)
{
    if (HasFieldName(field.name) || HasSpecialField(field.specialCode))
        doc_errors::ThrowInvalidArg("DetailsFields", __LINE__);
    Detach();
    m_block->fields.push_back(std::make_unique<DetailsField>(field));
    m_block->Index(m_block->fields.back().get());
}

void DetailsFields::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        ThrowSubscript();
    Detach();
    auto it = m_block->fields.begin() + index;
    // Ownership moves out first because Unindex still reads the field after the erase, when the
    // vector holds just the fields that remain.
    std::unique_ptr<DetailsField> removed = std::move(*it);
    m_block->fields.erase(it);
    m_block->Unindex(removed.get());
}

// Compares addresses, not contents: a pointer to an equal field of another list removes nothing
// and raises no error.
void DetailsFields::RemoveField(const DetailsField* field)
{
    for (int i = 0; i < GetCount(); ++i)
        if (Fields().fields[static_cast<size_t>(i)].get() == field)
        {
            RemoveAt(i); // detaching copies the block, so the index is used, not the pointer
            return;
        }
}

// Removes just the field the key index points to; another one with the same key stays and becomes
// the indexed one.
void DetailsFields::RemoveByKey(const QString& key)
{
    const DetailsField* f = Fields().byKey.value(key);
    if (!f)
        doc_errors::ThrowInvalidArg("DetailsFields", __LINE__);
    RemoveField(f);
}

// Each incoming field replaces the one with its key and the one with its name. Given (k1, "Name")
// and (k2, "Email"), merging (k1, "Email") removes both and adds one at the end. A special code
// still held by some other field makes Add throw, and the fields merged before that stay.
void DetailsFields::Merge(const DetailsFields& other)
{
    // Hold the other block, since it may be this one.
    const auto source = other.m_block;
    if (!source)
        return;
    for (const auto& f : source->fields)
    {
        if (HasFieldKey(f->key))
            RemoveByKey(f->key);
        // Looked up only after the removal by key, since that may already have taken the field
        // with this name.
        if (HasFieldName(f->name))
            RemoveField(&GetFieldByName(f->name));
        Add(*f);
    }
}

// Order counts: the same fields in a different sequence are unequal.
bool DetailsFields::operator==(const DetailsFields& other) const
{
    if (GetCount() != other.GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i)
        if (GetAt(i) != other.GetAt(i))
            return false;
    return true;
}

// The schema is checked before the list is emptied, so an unknown one leaves the old fields. Add's
// rules apply to each record: a repeated name or special code throws, with the fields read so far
// kept. A count of zero or below gives an empty list.
void DetailsFields::Read(Archive& ar)
{
    doc_archive::ReadKnownSchema(ar, "DetailsFields", 210);
    RemoveAll();
    const int32_t count = doc_archive::ReadInt32(ar);
    for (int32_t i = 0; i < count; ++i)
    {
        DetailsField f;
        DetailsField::Read(ar, f); // a short record ends the loop long before a huge count
        Add(f);
    }
}

// The count goes before the records because Read takes its number of rounds from it.
void DetailsFields::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, GetCount());
    for (const auto& f : Fields().fields)
        DetailsField::Write(ar, *f);
}
