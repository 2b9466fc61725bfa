// Detail values and named extras of a database job's images on the real server.
#include "ImagesTestSupport.h"

namespace
{
using ImageDetailsTest = ImagesDatabaseTest;

Variant TextValue(const char16_t* text)
{
    return Variant(text);
}

// The field decides the place: 301 and 302 are columns of ImageDetails, while 401 (text) and 402
// (integer) get a row of their own in ImageExtras, with the value in the column of their type.
TEST_F(ImageDetailsTest, OneValueGoesToItsColumnOrItsExtrasRow)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    const QByteArray image = id.Text().toLatin1();
    TakeEvents();
    document->SetImageDetail(id, "301", TextValue(u"Ann"));
    document->SetImageDetail(id, "401", TextValue(u"left"));
    document->SetImageDetail(id, "402", Variant(LONG(12)));
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageChangedEvent", "ImageChangedEvent", "ImageChangedEvent"}));
    EXPECT_EQ(Scalar("SELECT Photographer FROM ImageDetails WHERE ImageID=" + image), "Ann");
    // The same cached statement left NULL in every value column but the field type's one.
    EXPECT_EQ(Scalar("SELECT CONCAT_WS('|',TextValue,IntegerValue,FloatValue,DateValue) FROM ImageExtras "
                     "WHERE FieldID=401 AND ImageID=" +
                     image),
              "left");
    // CONCAT_WS skips NULL, so a bare "12" proves the other three value columns empty. A text left
    // over from field 401 would show as "left|12".
    EXPECT_EQ(Scalar("SELECT CONCAT_WS('|',TextValue,IntegerValue,FloatValue,DateValue) FROM ImageExtras "
                     "WHERE FieldID=402 AND ImageID=" +
                     image),
              "12");

    // Equal to the cached value, or an unknown field: nothing runs.
    recording->Take();
    // The new value is compared with the cached one first, so an unchanged value costs no
    // statement and raises no event.
    document->SetImageDetail(id, "301", TextValue(u"Ann"));
    document->SetImageDetail(id, "999", TextValue(u"x"));
    EXPECT_TRUE(recording->Take({"INSERT", "DELETE", "UPDATE"}).isEmpty());
    EXPECT_TRUE(TakeEvents().isEmpty());

    // An empty value of an extra field deletes its row.
    document->SetImageDetail(id, "401", Variant());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageExtras WHERE FieldID=401 AND ImageID=" + image), 0);
    // A date column field stores the date.
    document->SetImageDetail(id, "302", Variant(DATE(45000.0), VT_DATE));
    // A DATE counts days from 30 December 1899, which makes 45000 the 15th of March 2023.
    EXPECT_EQ(Scalar("SELECT DATE_FORMAT(Taken,'%Y-%m-%d') FROM ImageDetails WHERE ImageID=" + image),
              "2023-03-15");
    const auto fresh = FreshBackEnd();
    EXPECT_EQ(fresh->GetImageDetail(id, "402").ToLong(), 12);
    // A deleted extras row reads back as an empty Variant, not as an empty text.
    EXPECT_EQ(fresh->GetImageDetail(id, "401").vt, VT_EMPTY);
}

// Storing the details touches one table or two. With column fields alone a single statement is
// enough, but extras bring further statements, and then a transaction keeps the two tables in
// step.
TEST_F(ImageDetailsTest, AllValuesInOneTransactionWhenThereAreExtras)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    DetailsValues columnsOnly;
    columnsOnly.SetValue("301", TextValue(u"Bo"));
    {
        // A job whose image fields are all columns: one statement, no transaction.
        auto columnsJob = FreshBackEnd();
        // The fields are removed from the setup of this back end only; the shared document still
        // has them for the second half of the test.
        columnsJob->Setup().imageFields.RemoveByKey("401");
        columnsJob->Setup().imageFields.RemoveByKey("402");
        recording->Take();
        columnsJob->SetImageDetails(id, columnsOnly);
        const QStringList ran = recording->Take({"START", "COMMIT", "INSERT"});
        ASSERT_EQ(ran.size(), 1);
        // The statement names Taken too, although only 301 has a value: the details are replaced
        // as a whole, so a column without a value is set to NULL.
        EXPECT_TRUE(ran[0].startsWith("INSERT INTO ImageDetails SET ImageID=?,`Photographer`=?,`Taken`=?"));
    }

    DetailsValues withExtra = columnsOnly;
    withExtra.SetValue("402", Variant(LONG(3)));
    TakeEvents();
    recording->Take();
    document->SetImageDetails(id, withExtra);
    const QStringList ran = recording->Take({"START", "COMMIT", "INSERT"});
    // Only 402 has a value among the extra fields, so one ImageExtras insert stands between the
    // transaction's start and its commit. Field 401 adds none.
    ASSERT_EQ(ran.size(), 4);
    EXPECT_EQ(ran[0], "START TRANSACTION");
    EXPECT_TRUE(ran[2].startsWith("INSERT INTO ImageExtras"));
    EXPECT_EQ(ran[3], "COMMIT");
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageChangedEvent", "ImageChangedEvent"}));
    EXPECT_EQ(document->GetImageDetails(id).GetCount(), 2);
    EXPECT_EQ(Scalar("SELECT ISNULL(Taken) FROM ImageDetails WHERE ImageID=" + id.Text().toLatin1()), "1");
}

// The cache may only take over the new values once the transaction is committed. Otherwise the
// getters would show values that the server has rolled back.
TEST_F(ImageDetailsTest, ARolledBackStoreLeavesNothingCached)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    DetailsValues values;
    values.SetValue("301", TextValue(u"Cy"));
    values.SetValue("402", Variant(LONG(9)));
    // Loads the record first, so that there is a cached copy which the failed store could wrongly
    // change.
    document->GetImageRecord(id);
    // Without its table the ImageDetails statement fails, and the extras of the same call must go
    // with it.
    Run("ALTER TABLE ImageDetails RENAME TO ImageDetailsAway");
    EXPECT_ANY_THROW(document->SetImageDetails(id, values));
    Run("ALTER TABLE ImageDetailsAway RENAME TO ImageDetails");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageExtras WHERE ImageID=" + id.Text().toLatin1()), 0);
    EXPECT_EQ(document->GetImageDetail(id, "402").vt, VT_EMPTY);
    EXPECT_EQ(document->GetImageDetail(id, "301").vt, VT_EMPTY);
}

// SetImageExtras replaces the whole set of named extras. Rows with a FieldName belong to that set;
// rows with a FieldID are detail values in the same table and must be left alone.
TEST_F(ImageDetailsTest, NamedExtrasAreReplaced)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    const QByteArray image = id.Text().toLatin1();
    // First is there to be overwritten and Third to be removed, as the new list does not have it.
    Run("INSERT INTO ImageExtras (ImageID,FieldName,TextValue) VALUES (" + image + ",'First','old'),(" +
        image + ",'Third','gone')");
    Run("INSERT INTO ImageExtras (ImageID,FieldID,IntegerValue) VALUES (" + image + ",402,5)");
    Details extras;
    for (const char* name : {"First", "Second"})
    {
        DetailsField field;
        field.key = field.name = QString::fromLatin1(name);
        extras.fields.Add(field);
    }
    // Second gets no value on purpose: a named field is stored even when empty, and its NULL shows
    // as "-" in the query below.
    extras.values.SetValue("First", TextValue(u"new"));
    TakeEvents();
    document->SetImageExtras(id, extras);
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageChangedEvent"}));
    EXPECT_EQ(
        Scalar("SELECT GROUP_CONCAT(CONCAT(FieldName,'=',COALESCE(TextValue,'-')) ORDER BY FieldName) FROM "
               "ImageExtras WHERE FieldName IS NOT NULL AND ImageID=" +
               image),
        "First=new,Second=-");
    EXPECT_EQ(FreshBackEnd()->GetImageExtras(id).fields.GetCount(), 2);
    // An empty list takes every named extra and no detail extra.
    document->SetImageExtras(id, Details());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageExtras WHERE FieldName IS NOT NULL AND ImageID=" + image), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageExtras WHERE FieldID=402 AND ImageID=" + image), 1);
    EXPECT_EQ(document->GetImageExtras(id).fields.GetCount(), 0);
}
} // namespace
