// The facade's display, list and sort texts and the "field%value" texts.
#include "InfoJobFixture.h"

using ObjectTexts = InfoJobFixture;

TEST_F(ObjectTexts, SubjectTextsExpandTheirTagTemplates)
{
    // Index 1 holds the template of the display name, 2 that of the list text and 3 that of the
    // sort text.
    job->m_setup.subjectTags[1].text = "@Surname @First";
    job->m_setup.subjectTags[2].text = "@Surname #@imageno";
    job->m_setup.subjectTags[3].text = "@Grade";
    EXPECT_EQ(document.GetSubjectDisplayName("P1"), "Berg Anna");
    EXPECT_EQ(document.GetSubjectListText("P1", "I8"), "Berg #8");
    EXPECT_EQ(document.GetSubjectListText("P1", ObjectID()), "Berg #7");
    // A sort text has four parts between slashes: the number right-aligned to ten characters, the
    // text, then the display name and the key, which stay empty unless the second argument is
    // true. Grade 3 gives nine spaces and 3.
    EXPECT_EQ(document.GetSubjectSortText("P1", false), "         3/3//");
    EXPECT_EQ(document.GetSubjectSortText("P1", true), "         3/3/Berg Anna/SK1");
    // An unknown id gives an empty text, without even the literal parts of the template such as
    // the # sign.
    EXPECT_EQ(document.GetSubjectDisplayName("gone"), "");
    EXPECT_EQ(document.GetSubjectListText("gone", ObjectID()), "");
    EXPECT_EQ(document.GetSubjectSortText("gone", true), "");
}

TEST_F(ObjectTexts, WithoutTagTemplatesTheFieldsAndTheSortFieldAnswer)
{
    // The field values are joined with a comma and a space, and an empty last value still leaves
    // its separator at the end.
    EXPECT_EQ(document.GetSubjectDisplayName("P1"), "Anna, Berg, 3, ");
    EXPECT_EQ(document.GetSubjectListText("P1", ObjectID()), "Anna, Berg, 3, ");
    // No sort field: the display name is the text.
    EXPECT_EQ(document.GetSubjectSortText("P1", false), "?/Anna, Berg, 3, //");
    // The short text puts the display name in the second part, after a question mark. The full
    // text starts with an underscore, leaves the second part empty and has the name in the third.
    EXPECT_EQ(document.GetSubjectSortText("P1", true), "_//Anna, Berg, 3, /SK1");
    job->m_setup.subjectFields.Add(InfoTestJob::Field("s9", "Order", DetailFieldText, DetailSpecialSort));
    // The leading digits fill the number part, eight spaces and 12, and the whole value follows as
    // the text.
    InfoTestJob::Set(job->subjects["P1"].values, "s9", InfoTestJob::Text("12 b"));
    EXPECT_EQ(document.GetSubjectSortText("P1", false), "        12/12 b//");
}

TEST_F(ObjectTexts, FamilyAndFolderTexts)
{
    EXPECT_EQ(document.GetFamilyDisplayName("M1"), "Berg family, 555");
    EXPECT_EQ(document.GetFamilySortText("M1", true), "_//Berg family, 555/MK1");
    job->m_setup.familyTags[1].text = "@set - @name";
    job->m_setup.familyTags[2].text = "@name @imagetag";
    EXPECT_EQ(document.GetFamilyDisplayName("M1"), "Siblings - Berg family");
    EXPECT_EQ(document.GetFamilyListText("M1", "I7"), "Berg family IMG_0007");

    EXPECT_EQ(document.GetFolderDisplayName("F1"), "Class 3A");
    EXPECT_EQ(document.GetFolderListText("F1", ObjectID()), "Class 3A");
    // The bracketed name gives 12 and the quoted one gives nothing, so the space between them
    // remains at the end of the display name.
    job->m_setup.folderTags[1].text = "@<Room> @\"School\"";
    job->m_setup.folderTags[2].text = "@folder @imageno";
    job->m_setup.folderTags[3].text = "@Room";
    EXPECT_EQ(document.GetFolderDisplayName("F1"), "12 ");
    EXPECT_EQ(document.GetFolderListText("F1", ObjectID()), "Class 3A 8");
    EXPECT_EQ(document.GetFolderSortText("F1", false), "        12/12//");
    EXPECT_EQ(document.GetFolderDisplayName("gone"), "");
}

TEST_F(ObjectTexts, FieldTextsNameAFieldByNameOrNumber)
{
    struct Case
    {
        const char* text;
        const char* key;
        VARTYPE vt;
        const char* value;
    };
    // Names match without regard to case and numbers count from 1, so 2 is s2 while 0 and 9 give
    // no field. A name without a percent sign keeps its key with an empty text, whereas an
    // unresolved field has an empty key and VT_EMPTY.
    const Case cases[] = {
        {"grade%4", "s3", VT_BSTR, "4"},
        {"Grade", "s3", VT_BSTR, ""},
        {"2%Lind", "s2", VT_BSTR, "Lind"},
        {"9%x", "", VT_EMPTY, ""},
        {"0%x", "", VT_EMPTY, ""},
        {"%x", "", VT_EMPTY, ""},
        {"height%4'6", "{height}", VT_BSTR, "4'6"},
        {"Note%a%b", "", VT_EMPTY, ""},
    };
    for (const Case& c : cases)
    {
        const ParsedFieldText parsed = document.ParseSubjectFieldText(c.text);
        EXPECT_EQ(parsed.key.toStdString(), c.key) << c.text;
        EXPECT_EQ(parsed.value.vt, c.vt) << c.text;
        // A VT_EMPTY value is checked by its type alone.
        if (c.vt == VT_BSTR)
        {
            EXPECT_EQ(QString::fromStdU16String(parsed.value.ToText()).toStdString(), c.value) << c.text;
        }
    }
    // Families and folders have no height.
    EXPECT_EQ(document.ParseFamilyFieldText("height%5").key, "");
    EXPECT_EQ(document.ParseFolderFieldText("1%5").key, "f1");
    EXPECT_EQ(document.ParseFamilyFieldText("phone%777").key, "m1");
}

TEST_F(ObjectTexts, SetFieldTextSetsTheFieldOrTheHeight)
{
    document.SetSubjectFieldText("P1", "height%4'6");
    EXPECT_EQ(job->subjects["P1"].height, "4'6");
    document.SetSubjectFieldText("P1", "3%5");
    EXPECT_EQ(QString::fromStdU16String(document.GetSubjectDetail("P1", "s3").ToText()), "5");
    // There is no field 17, so parsing gives an empty key and an empty value. These are stored as
    // they come: an entry appears under the empty key and the 5 is not kept.
    document.SetSubjectFieldText("P1", "17%5");
    EXPECT_TRUE(job->subjects["P1"].values.HasValue(""));
    EXPECT_EQ(job->subjects["P1"].values.GetValue("").vt, VT_EMPTY);
    document.SetFamilyFieldText("M1", "Phone%777");
    EXPECT_EQ(QString::fromStdU16String(document.GetFamilyDetail("M1", "m1").ToText()), "777");
    document.SetFolderFieldText("F1", "room%14");
    EXPECT_EQ(QString::fromStdU16String(document.GetFolderDetail("F1", "f1").ToText()), "14");
}
