// Helpers of the match tests: a back end with a scripted list of individual images, tables
// written as short texts, and an event log that names rows by their keys.
#pragma once

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/foundation/EventSink.h"
#include "shared/testsupport/EventRecorder.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <typeinfo>

/// A back end whose individual images are given by the test: number to image id. Group images
/// are ids that start with "G".
class MatchesDocument : public CTheDocumentZQB
{
public:
    using CTheDocumentZQB::CTheDocumentZQB;
    using CTheDocumentZQB::RebuildMatchTable;

    std::map<int, ObjectID> images;

    void SetNoShift(bool on) { m_matchNoShift = on; }

    ObjectIDList GetImages(int imageType) const override
    {
        ObjectIDList ids;
        if (imageType == IndividualImageType)
            for (const auto& entry : images)
                ids << entry.second;
        return ids;
    }
    int GetImageNumber(const ObjectID& id) const override
    {
        if (id.Text().startsWith(QLatin1Char('G')))
            return id.Text().mid(1).toInt();
        for (const auto& [number, image] : images)
            if (image == id)
                return number;
        return 0;
    }
    ObjectID GetImageByNumber(int number, int imageType) const override
    {
        if (imageType != IndividualImageType)
            return {};
        const auto it = images.find(number);
        return it == images.end() ? ObjectID() : it->second;
    }
    int GetImageType(const ObjectID& id) const override
    {
        if (id.Text().startsWith(QLatin1Char('G')))
            return GroupImageType;
        return GetImageNumber(id) != 0 ? IndividualImageType : 0;
    }
};

/// Row texts: "<number> <target>[ L][ P]" with the target "-" (none), "S:<id>" (subject),
/// "F:<id>" (folder), "Y:<id>" (family) or "M:<text>" (misc text); L locked, P primary.
inline MatchRow ParseMatchRow(const QString& key, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    MatchRow row;
    row.key = key;
    row.number = parts.value(0).toInt();
    const QString target = parts.value(1);
    const QString value = target.mid(2);
    switch (target.isEmpty() ? '-' : target.at(0).toLatin1())
    {
    case 'S':
        row.kind = ObjectKindSubject;
        row.objectId = value;
        break;
    case 'F':
        row.kind = ObjectKindFolder;
        row.objectId = value;
        break;
    case 'Y':
        row.kind = ObjectKindFamily;
        row.objectId = value;
        break;
    case 'M':
        row.kind = ObjectKindMisc;
        row.miscText = value;
        break;
    default:
        break;
    }
    for (const QString& flag : parts.mid(2))
        row.flags |= flag == QLatin1String("L") ? MatchTable::LockedFlag : MatchTable::PrimaryFlag;
    return row;
}

/// Names the keys of a test: the rows it made are "r0", "r1" ...; rows the back end made get
/// "new1", "new2" ... in the order they are first met.
class KeyNames
{
public:
    QString Name(const ObjectID& key)
    {
        if (key.IsEmpty())
            return QStringLiteral("end");
        if (key.Text().startsWith(QLatin1Char('r')) && key.Text().size() <= 3)
            return key.Text();
        auto it = m_names.find(key.Text());
        if (it == m_names.end())
            it = m_names.insert(key.Text(), QStringLiteral("new%1").arg(m_names.size() + 1));
        return it.value();
    }

private:
    QMap<QString, QString> m_names;
};

inline QString DescribeMatchRow(const MatchRow& row, KeyNames& names)
{
    QString target = QStringLiteral("-");
    switch (row.kind)
    {
    case ObjectKindSubject:
        target = QStringLiteral("S:") + row.objectId.Text();
        break;
    case ObjectKindFolder:
        target = QStringLiteral("F:") + row.objectId.Text();
        break;
    case ObjectKindFamily:
        target = QStringLiteral("Y:") + row.objectId.Text();
        break;
    case ObjectKindMisc:
        target = QStringLiteral("M:") + row.miscText;
        break;
    default:
        break;
    }
    QString text =
        names.Name(row.key) + QLatin1Char(' ') + QString::number(row.number) + QLatin1Char(' ') + target;
    if (row.flags & MatchTable::LockedFlag)
        text += QStringLiteral(" L");
    if (row.flags & MatchTable::PrimaryFlag)
        text += QStringLiteral(" P");
    return text;
}

/// A match event as the match tests write it: "Changed r1", "Added new1 before r2",
/// "ImageAdded 3", "Moving" ...; other events are left out.
inline std::optional<QString> DescribeMatchEvent(const Event& event, KeyNames& names)
{
    const std::type_info& type = typeid(event);
    if (const auto* added = dynamic_cast<const MatchAddedEvent*>(&event))
        return QStringLiteral("Added %1 before %2").arg(names.Name(added->key), names.Name(added->before));
    if (const auto* row = dynamic_cast<const MatchEvent*>(&event))
    {
        if (type == typeid(MatchChangedEvent))
            return QStringLiteral("Changed ") + names.Name(row->key);
        if (type == typeid(MatchRemovedEvent))
            return QStringLiteral("Removed ") + names.Name(row->key);
        if (type == typeid(MatchedWithEvent))
            return QStringLiteral("MatchedWith ") + names.Name(row->key);
        if (type == typeid(UnmatchingWithEvent))
            return QStringLiteral("UnmatchingWith ") + names.Name(row->key);
        return QStringLiteral("MatchEvent ") + names.Name(row->key);
    }
    if (const auto* image = dynamic_cast<const MatchImageAddedEvent*>(&event))
        return QStringLiteral("ImageAdded %1").arg(image->number);
    if (type == typeid(MatchMovingEvent))
        return QStringLiteral("Moving");
    if (type == typeid(MatchMovedEvent))
        return QStringLiteral("Moved");
    if (type == typeid(MatchMultipleBeginEvent))
        return QStringLiteral("MultipleBegin");
    if (type == typeid(MatchMultipleEndEvent))
        return QStringLiteral("MultipleEnd");
    if (type == typeid(MatchTableLockEvent))
        return QStringLiteral("TableLock");
    return std::nullopt;
}

/// A back end with an owner that reports its events, and a table set up from row texts.
class MatchesFixture
{
public:
    MatchesFixture() : owner(BackEndNone), doc(&owner)
    {
        log.describe = [this](const Event& event) { return DescribeMatchEvent(event, names); };
        owner.Connect(&log);
    }
    ~MatchesFixture() { owner.Disconnect(&log); }
    MatchesFixture(const MatchesFixture&) = delete;
    MatchesFixture& operator=(const MatchesFixture&) = delete;

    void SetRows(const QStringList& rows)
    {
        doc.GetMatchTable().Clear();
        for (int i = 0; i < rows.size(); ++i)
            doc.GetMatchTable().Append(ParseMatchRow(Key(i), rows.at(i)));
        doc.SetDirty(false);
    }
    static ObjectID Key(int index) { return ObjectID(QStringLiteral("r%1").arg(index)); }

    QStringList Rows()
    {
        QStringList rows;
        for (const MatchRow& row : doc.GetMatchRows())
            rows << DescribeMatchRow(row, names);
        return rows;
    }

    KeyNames names;
    CTheDocument owner;
    testsupport::EventRecorder log;
    MatchesDocument doc;
};
