// The access layer: caches kept in step with the changes, fitted value lists, deep copies, the
// subject order as a strict weak order, captions, names and the folder tree's items.
#include "SchoolFiles.h"

#include "folidex/data/DbInterface.h"
#include "folidex/data/SqliteDb.h"

#include <algorithm>
#include <random>
#include <set>

using namespace fxtest;

namespace
{
// Checks the access layer on a small school file written anew for each test of the fixture. Most
// tests put a DbInterface over the connected database, change or query something, and compare the
// layer's cache with the file or with an expected order. The sorter is tested through rows built
// by hand, and the folder tree through a fake control that records its items. Value comparison,
// display names and record keys are tested without a database.
class DbInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteSchoolDb(path);
        db = std::make_shared<SqliteDb>();
        db->connect(path);
    }
    // The order of these members matters: the initializer of path reads dir, and since members are
    // destroyed in reverse, the fixture lets go of the database before the folder.
    ScratchFolder dir;
    std::string path = dir / "school.db";
    std::shared_ptr<SqliteDb> db;
};

// A school database whose only subject columns are the given (name, flag) pairs, all text.
std::shared_ptr<SqliteDb> WithColumns(const ScratchFolder& dir,
                                      const std::vector<std::pair<std::string, int>>& columns)
{
    const std::string path = dir / "roles.db";
    // Each given pair becomes both a text column of Subjects and a File row that carries its flag.
    // {"Last", 4} adds ",'Last' text" to the table and a File row with flag 4. The quotes let a
    // name hold a space, as "Pupil no" does.
    std::string sql = std::string(kFileTable) + "pragma user_version=2456229;" +
                      "create table Folders(_key_ text not null,_parent_ text,_name_ text not null);" +
                      "create table Subjects(_key_ text not null,_folder_ text";
    std::string rows;
    for (const auto& [name, flag] : columns)
    {
        sql += ",'" + name + "' text";
        rows += "insert into File values(1,'" + name + "',8,null," + std::to_string(flag) + ",null);";
    }
    ExecFile(path, sql + ");" + kImagesTable + rows);
    auto db = std::make_shared<SqliteDb>();
    db->connect(path);
    return db;
}

DbInterface::SUBJECT Subject(VariantList values)
{
    // The first member stays empty, as these tests look only at the values.
    return {std::string(), std::move(values)};
}
} // namespace

TEST_F(DbInterfaceTest, CachesFollowTheChangesMadeThroughIt)
{
    // A relative picture folder is given on purpose: the layer has to hand it back as an absolute
    // path that still ends in "/images".
    DbInterface data(*db, "images/../images", "templates", "graphics");
    EXPECT_EQ(data.imagesDir().front(), '/');
    EXPECT_EQ(data.imagesDir().substr(data.imagesDir().size() - 7), "/images");
    // Before the first query there is no cache at all, which differs from an empty one.
    EXPECT_FALSE(data.subjects());
    ASSERT_TRUE(data.queryFolders());
    ASSERT_TRUE(data.querySubjects(""));
    ASSERT_TRUE(data.queryFileValues());
    EXPECT_EQ(data.subjects()->size(), 3u); // an empty key reads all subjects

    // One value for a folder table with two columns of its own. The layer fills the list up, so
    // the second column is stored as null; quote() in the query below makes that visible as NULL,
    // where a plain select would print nothing.
    const VariantList few{variant::Str("Ms Kay")};
    std::string key;
    const std::string room = "Room 3";
    data.insertFolder(key, nullptr, &room, &few);
    EXPECT_EQ(Shell(path, "select Teacher,quote(\\\"Room's size\\\") from Folders where _key_='" + key + "'"),
              "Ms Kay|NULL");
    EXPECT_FALSE(data.folders()->count(key)); // callers read the folders again

    const std::string name = "Room One";
    // A null pointer means "leave as it is": only the name is given, so the parent stays G1.
    // Unlike an insert, an update shows in the cache at once.
    data.updateFolder("R1", nullptr, &name, nullptr);
    EXPECT_EQ(data.folders()->at("R1").name, "Room One");
    EXPECT_EQ(data.folders()->at("R1").parent, "G1");

    // Twelve values for nine subject columns: the surplus is cut off, and the cached row holds the
    // fitted list, not the one passed in.
    const VariantList longer(12, variant::Str("x"));
    data.updateSubject("S1", nullptr, nullptr, &longer);
    EXPECT_EQ(data.subjects()->at("S1").values.size(), 9u);
    // A window's snapshot keeps its rows when the layer reads them again.
    const auto snapshot = data.subjects();
    ASSERT_TRUE(data.querySubjects(""));
    EXPECT_TRUE(data.deleteSubject("S2"));
    EXPECT_FALSE(data.subjects()->count("S2"));
    EXPECT_EQ(snapshot->size(), 3u);

    // The copy has caches of its own, so erasing a row or querying one folder in it leaves the
    // first layer's subjects alone.
    DbInterface copy(data);
    copy.subjects()->erase("S1");
    EXPECT_TRUE(data.subjects()->count("S1"));
    ASSERT_TRUE(copy.querySubjects("R1"));
    EXPECT_EQ(copy.subjects()->size(), 1u);

    // A failing change leaves the cache as it was.
    EXPECT_THROW(data.deleteFolder("G1"), Db::FolderNotEmptyError);
    EXPECT_TRUE(data.folders()->count("G1"));
    // File values are not fitted as folder and subject values are. A list of the wrong length is
    // refused, and the cached values stay.
    EXPECT_THROW(data.updateFileValues({variant()}), Db::BadFieldValueCount);
    EXPECT_EQ((*data.fileValues())[1], variant::Str("Lincoln"));

    std::string student;
    data.insertSubject(student, nullptr, std::string("new.jpg"), nullptr);
    EXPECT_EQ(data.queryImage(student).fileName, "new.jpg");
}

TEST_F(DbInterfaceTest, ADbNotOwnedBySharedPointersIsRefused)
{
    SqliteDb plain;
    plain.connect(path);
    // The layer keeps a shared hold on the database it is given by reference. An object on the
    // stack has no shared owner to join, hence std::bad_weak_ptr.
    EXPECT_THROW(DbInterface(plain, "a", "b", "c"), std::bad_weak_ptr);
}

TEST_F(DbInterfaceTest, TheSortersCaptionsFollowTheRoleColumns)
{
    // The flags give the columns their roles: 4 last name, 2 first name, 1 whole name, 6
    // identifier, 0 none. First name comes before last name whatever the column order. Those
    // captions are fixed words, while the identifier shows its column's own name. With no role at
    // all there is one empty caption.
    const struct
    {
        std::vector<std::pair<std::string, int>> columns;
        std::vector<std::string> captions;
    } cases[] = {
        {{{"Last", 4}, {"First", 2}, {"Pupil no", 6}}, {"First name", "Last name", "Pupil no"}},
        {{{"Name", 1}, {"Other", 0}}, {"Name"}},
        {{{"First", 2}}, {"First name"}},
        {{{"Last", 4}, {"ID", 6}}, {"Last name", "ID"}},
        {{{"Other", 0}}, {""}},
    };
    for (const auto& c : cases)
    {
        // The pointer returned by WithColumns is a temporary that ends with this statement. The
        // database lives on because the layer shares its ownership.
        DbInterface data(*WithColumns(dir, c.columns), "i", "t", "g");
        SubjectSorter sorter(data);
        EXPECT_EQ(sorter.captions(), c.captions);
        EXPECT_EQ(sorter.key(), 1);
        // Sort keys count from 1 up to the number of captions, so one past the end is refused.
        EXPECT_FALSE(sorter.setKey(int(c.captions.size()) + 1, false));
        // Without a role column there is nothing to sort by: setKey fails, no row is less than
        // another, and the single column shows the record key instead.
        if (c.captions == std::vector<std::string>{""})
        {
            EXPECT_FALSE(sorter.setKey(1, true));
            EXPECT_FALSE(sorter.less(Subject({variant::Str("a")}), Subject({variant::Str("b")})));
            EXPECT_EQ(sorter.columnTexts("KEY1", Subject({variant::Str("a")})),
                      std::vector<std::string>{"KEY1"});
        }
        // The next case creates its tables under the same file name, so this file has to be gone
        // by then.
        std::remove((dir / "roles.db").c_str());
    }
}

TEST_F(DbInterfaceTest, SubjectsSortByLastThenFirstNameEitherWay)
{
    DbInterface data(*db, "i", "t", "g");
    SubjectSorter sorter(data);
    ASSERT_TRUE(sorter.setKey(2, true)); // last name, descending
    auto row = [](const char* last, const char* first)
    {
        // Nine values match the subject columns of the school file. A missing last name stays an
        // empty variant, not an empty text.
        VariantList v(9);
        if (last)
            v[0] = variant::Str(last);
        v[1] = variant::Str(first);
        return Subject(v);
    };
    std::vector<DbInterface::SUBJECT> list = {row("baker", "Abe"), row("Baker", "Cy"), row(nullptr, "Zed"),
                                              row("Adams", "Bo"), row("BAKER", "Bob")};
    // The three spellings of Baker count as equal, so the first name decides among them,
    // descending too: Cy, Bob, Abe. Adams follows, and the row without a last name ends up last.
    std::stable_sort(list.begin(), list.end(), sorter);
    std::vector<std::string> firsts;
    for (const auto& s : list)
        firsts.push_back(s.values[1].str());
    EXPECT_EQ(firsts, (std::vector<std::string>{"Cy", "Bob", "Abe", "Bo", "Zed"}));
    ASSERT_TRUE(sorter.setKey(2, false));
    std::stable_sort(list.begin(), list.end(), sorter);
    EXPECT_EQ(list.front().values[1].str(), "Zed"); // no last name comes first
    // The texts come as first name, last name, identifier, though the row stores the last name
    // first. The empty identifier gives an empty text.
    EXPECT_EQ(sorter.columnTexts("k", list.back()), (std::vector<std::string>{"Cy", "Baker", ""}));
}

TEST_F(DbInterfaceTest, TheSubjectOrderIsAStrictWeakOrderOverEveryMixOfValues)
{
    DbInterface data(*db, "i", "t", "g");
    // Values a column can come to hold: any stored class read by any described type.
    const std::vector<variant> pool = {variant(),
                                       variant::Null(),
                                       variant::Bool(false),
                                       variant::Bool(true),
                                       variant::Int(-1),
                                       variant::Int(2),
                                       variant::Double(2.0),
                                       variant::Double(std::nan("")),
                                       variant::Double(-0.5),
                                       variant::Date(2.0),
                                       variant::CyInt(5),
                                       variant::CyInt(-5),
                                       variant::Str(""),
                                       variant::Str("ann"),
                                       variant::Str("Ann"),
                                       variant::Str("bob"),
                                       variant::Str("Zoë"),
                                       variant::Error()};
    // The fixed seed gives the same 60 rows in every run, so a failing triple can be found again
    // by its printed indexes.
    std::mt19937 random(7);
    std::vector<DbInterface::SUBJECT> subjects;
    for (int i = 0; i < 60; ++i)
    {
        VariantList values(9);
        // Only the first three columns are filled, since the sorter's keys read those. The other
        // six stay empty.
        for (int c : {0, 1, 2})
            values[size_t(c)] = pool[random() % pool.size()];
        if (i % 7 == 0)
            values.resize(1); // shorter rows read as empty
        subjects.push_back(Subject(values));
    }
    for (int key : {1, 2, 3})
        for (bool descending : {false, true})
        {
            SubjectSorter sorter(data);
            ASSERT_TRUE(sorter.setKey(key, descending));
            // std::sort has undefined behaviour with a comparison that is no strict weak order, so
            // every pair and triple of the 60 rows is tried: 216,000 triples for each key and
            // direction.
            const auto less = [&](size_t a, size_t b) { return sorter.less(subjects[a], subjects[b]); };
            const size_t n = subjects.size();
            for (size_t a = 0; a < n; ++a)
            {
                ASSERT_FALSE(less(a, a));
                for (size_t b = 0; b < n; ++b)
                {
                    // At most one of two rows may come before the other.
                    ASSERT_FALSE(less(a, b) && less(b, a)) << a << " " << b;
                    for (size_t c = 0; c < n; ++c)
                    {
                        if (less(a, b) && less(b, c))
                        {
                            ASSERT_TRUE(less(a, c)) << key << descending << a << b << c;
                        }
                        // Incomparability is transitive.
                        const bool ab = !less(a, b) && !less(b, a), bc = !less(b, c) && !less(c, b);
                        // This is the rule a plain < on doubles breaks. NaN would then be neither
                        // less nor greater than 2.0 and -0.5, which makes it equal to both, while
                        // those two are ordered.
                        if (ab && bc)
                        {
                            ASSERT_TRUE(!less(a, c) && !less(c, a)) << key << descending << a << b << c;
                        }
                    }
                }
            }
        }
}

TEST_F(DbInterfaceTest, TheSortKeysOfSubjectsOrderThemAsTheSorterDoes)
{
    DbInterface data(*db, "i", "t", "g");
    // Every kind of value, and texts that differ in case, accents, length and past the
    // characters of one byte, with a malformed byte among them.
    const std::vector<variant> pool = {variant(),
                                       variant::Null(),
                                       variant::Bool(false),
                                       variant::Bool(true),
                                       variant::Int(-1),
                                       variant::Int(2),
                                       variant::Double(2.0),
                                       variant::Double(std::nan("")),
                                       variant::Date(1.5),
                                       variant::CyInt(-5),
                                       variant::CyInt(5),
                                       variant::Str(""),
                                       variant::Str("ann"),
                                       variant::Str("Ann"),
                                       variant::Str("Anna"),
                                       variant::Str("anne"),
                                       variant::Str("Zoë"),
                                       variant::Str("zoe"),
                                       variant::Str("ÉMILE"),
                                       variant::Str("émile"),
                                       variant::Str("Ωmega"),
                                       variant::Str("中村"),
                                       variant::Str("a\xff"),
                                       variant::Str("a\x7f"),
                                       variant::Error()};
    std::vector<DbInterface::SUBJECT> subjects;
    // All 25 pool values as last name meet every third one as first name, nine of them, which
    // makes 225 rows. The third value wraps round: i = 24 and j = 3 give 27 % 25 = 2, the value
    // false.
    for (size_t i = 0; i < pool.size(); ++i)
        for (size_t j = 0; j < pool.size(); j += 3)
        {
            VariantList values(3);
            values[0] = pool[i];
            values[1] = pool[j];
            values[2] = pool[(i + j) % pool.size()];
            subjects.push_back(Subject(values));
        }
    for (int key : {1, 2, 3})
        for (bool descending : {false, true})
        {
            SubjectSorter sorter(data);
            ASSERT_TRUE(sorter.setKey(key, descending));
            // Keys are made once for each row and then compared in place of the rows. For every
            // pair the answer has to be that of less, in both directions, or a list sorted by keys
            // would differ from one sorted by the sorter.
            std::vector<SubjectSorter::SubjectKeys> keys(subjects.size());
            for (size_t a = 0; a < subjects.size(); ++a)
                ASSERT_TRUE(sorter.sortKeys(subjects[a], keys[a]));
            for (size_t a = 0; a < subjects.size(); ++a)
                for (size_t b = 0; b < subjects.size(); ++b)
                    ASSERT_EQ(sorter.keysLess(keys[a], keys[b]), sorter.less(subjects[a], subjects[b]))
                        << key << descending << " " << a << " " << b;
        }
    // A collation installed in place of the locale's has no keys: the sorter's comparison decides.
    const TextCollation previous = SetTextCollation([](const std::string& a, const std::string& b)
                                                    { return a.compare(b) < 0 ? 1
                                                             : a == b         ? 0
                                                                              : -1; });
    SubjectSorter sorter(data);
    SubjectSorter::SubjectKeys keys;
    // The row holds plain texts, so the refusal below comes from the installed collation and not
    // from an odd value.
    VariantList named(3, variant::Str("ann"));
    EXPECT_FALSE(sorter.sortKeys(Subject(named), keys));
    // The collation is shared by the whole process, so it is put back for the tests that follow.
    // The check above is an EXPECT for that reason: a failing ASSERT would return before this
    // line.
    SetTextCollation(previous);
}

TEST(SubjectNamesTest, TheDisplayNameFallsBackFromWholeToFirstAndLastToId)
{
    Db::Schema schema;
    // Values are matched to these columns by position, so in the cases below the order is last
    // name, first name, identifier, whole name.
    schema.subjectColumns = {
        {4, vt_str, "Last"}, {2, vt_str, "First"}, {6, vt_str, "ID"}, {1, vt_str, "Name"}};
    schema.lastNameColumn = "Last";
    schema.firstNameColumn = "First";
    schema.idColumn = "ID";
    schema.nameColumn = "Name";
    // The cases walk down the fallback: the whole name if there is one, else first and last name
    // joined, else the first name alone, else the identifier. A last name without a first name is
    // passed over for the identifier "7". Blanks, tabs and line ends around a part are trimmed,
    // and a row without values gives an empty name.
    const struct
    {
        VariantList values;
        const char* display;
    } cases[] = {
        {{variant::Str("Adams"), variant::Str("Ann"), variant::Str("7"), variant::Str(" Ann Adams\t")},
         "Ann Adams"},
        {{variant::Str("Adams "), variant::Str("\r\nAnn"), variant::Str("7"), variant()}, "Ann Adams"},
        {{variant(), variant::Str("Ann"), variant::Str("7"), variant()}, "Ann"},
        {{variant::Str("Adams"), variant(), variant::Str(" 7 "), variant()}, "7"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubjectNames(schema, c.values).displayName, c.display);
}

namespace
{
// A tree that records its items.
class FakeTree : public FoldersTreeControl
{
public:
    // An Item is an index into the nodes vector, so parent and children stay valid when the vector
    // grows. The root has parent -1.
    struct Node
    {
        Item parent;
        std::string text, key;
        bool expanded = false;
        std::vector<Item> children;
    };
    // Counts up here and down in Thaw, so a value of 0 after a fill shows that the calls were
    // balanced.
    void Freeze() override { ++frozen; }
    void Thaw() override { --frozen; }
    std::optional<std::string> selectedKey() const override
    {
        if (selected < 0)
            return std::nullopt;
        return nodes[size_t(selected)].key;
    }
    void deleteAllItems() override
    {
        // The selection goes with the items. FillFoldersTree can therefore keep it only by reading
        // the selected key before it empties the tree.
        nodes.clear();
        selected = -1;
    }
    Item addRoot(const std::string& text, int, int, const std::string& key) override
    {
        nodes.push_back({-1, text, key});
        return Item(nodes.size() - 1);
    }
    void setBold(Item) override {}
    Item appendItem(Item parent, const std::string& text, int, int, const std::string& key) override
    {
        nodes.push_back({parent, text, key});
        nodes[size_t(parent)].children.push_back(Item(nodes.size() - 1));
        return Item(nodes.size() - 1);
    }
    void sortChildren(Item parent) override
    {
        // Only the list of indexes is reordered. The nodes stay where they are, so Items handed
        // out earlier still mean the same folder.
        auto& c = nodes[size_t(parent)].children;
        std::sort(c.begin(), c.end(),
                  [&](Item a, Item b) { return nodes[size_t(a)].text < nodes[size_t(b)].text; });
    }
    void expand(Item item) override { nodes[size_t(item)].expanded = true; }
    void selectItem(Item item) override { selected = item; }
    void clearSelection() override { selected = -1; }
    bool hasSelection() const override { return selected >= 0; }
    // "text(children...)" depth first in the sorted order.
    std::string Outline(Item item = 0) const
    {
        std::string text = nodes[size_t(item)].text;
        if (!nodes[size_t(item)].children.empty())
        {
            text += "(";
            // A comma follows every child but the last. Comparing with back() is enough because
            // each item occurs once among the children.
            for (Item c : nodes[size_t(item)].children)
                text += Outline(c) + (c == nodes[size_t(item)].children.back() ? "" : ",");
            text += ")";
        }
        return text;
    }
    Item Find(const std::string& key) const
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].key == key)
                return Item(i);
        // The result for an unknown key is also the value that stands for no selection.
        return -1;
    }
    std::vector<Node> nodes;
    Item selected = -1;
    int frozen = 0;
};
} // namespace

TEST_F(DbInterfaceTest, TheFolderTreeKeepsItsSelectionWhileTheFolderExists)
{
    // Annex and Aardvarks come last in the table but sort first among their siblings. X1 is its
    // own parent, so no path from the root reaches it: it has to be left out, and the fill must
    // still end.
    ExecFile(
        path,
        "insert into Folders values('A0','G1','Annex',null,null);insert into Folders "
        "values('G0',null,'Aardvarks',null,null);insert into Folders values('X1','X1','Loop',null,null)");
    DbInterface data(*db, "i", "t", "g");
    ASSERT_TRUE(data.queryFolders());
    FakeTree tree;
    // The result tells whether a selection was restored; nothing was selected before this first
    // fill.
    EXPECT_FALSE(FillFoldersTree(tree, data));
    EXPECT_EQ(tree.Outline(), "All(Aardvarks,Grade 1(Annex,Room 1))");
    EXPECT_EQ(tree.frozen, 0);

    // The tree is built anew, so the selection is found again by folder key and not by item.
    tree.selectItem(tree.Find("A0"));
    EXPECT_TRUE(FillFoldersTree(tree, data));
    EXPECT_EQ(tree.selectedKey(), "A0");

    // Once the folder is gone the fill reports false and leaves nothing selected, rather than
    // moving to some other folder.
    data.deleteFolder("A0");
    EXPECT_FALSE(FillFoldersTree(tree, data));
    EXPECT_FALSE(tree.hasSelection());

    // The root stands for no folder of the table, yet its selection survives a fill as well.
    tree.selectItem(0);
    EXPECT_TRUE(FillFoldersTree(tree, data));
    EXPECT_EQ(tree.selected, 0);
}

TEST(CompareValuesTest, SameTypesKeepTheirOrders)
{
    // An empty value comes before any other, and empty and null count as equal.
    EXPECT_LT(CompareValues(variant(), variant::Str("a")), 0);
    EXPECT_EQ(CompareValues(variant(), variant::Null()), 0);
    EXPECT_GT(CompareValues(variant::Int(0), variant()), 0);
    EXPECT_LT(CompareValues(variant::Bool(false), variant::Bool(true)), 0);
    EXPECT_LT(CompareValues(variant::Int(-3), variant::Int(2)), 0);
    // The two ends of the range catch a comparison done by subtraction, whose result would
    // overflow.
    EXPECT_LT(CompareValues(variant::CyInt(INT64_MIN), variant::CyInt(INT64_MAX)), 0);
    EXPECT_LT(CompareValues(variant::Date(1.5), variant::Date(2)), 0);
    EXPECT_EQ(CompareValues(variant::Str("ADAMS"), variant::Str("adams")), 0);
    // By bytes "adams" would come after "Baker", as 'a' is 97 and 'B' is 66. The collation ignores
    // case, so the letters decide.
    EXPECT_LT(CompareValues(variant::Str("adams"), variant::Str("Baker")), 0);
    EXPECT_FALSE(ValueLess(variant::Str("b"), variant::Str("B")));
}

TEST(RecordKeyTest, KeysAre25DigitsOrCapitalsOfTheIdentifierInBase36)
{
    EXPECT_EQ(RecordKeyOf(0, 0), std::string(25, '0'));
    // The lowest digit is written first and the rest is filled with zeros: 35 is the single digit
    // Z, and 36 is 0 with a carry of 1, so it starts with "01". The second argument is the low
    // half of the identifier.
    EXPECT_EQ(RecordKeyOf(0, 35), "Z" + std::string(24, '0'));
    EXPECT_EQ(RecordKeyOf(0, 36), "01" + std::string(23, '0'));
    // 2^128 - 1 still fits in 25 digits (least significant digit first).
    EXPECT_EQ(RecordKeyOf(~0ull, ~0ull), "33PSMZHLGQNYRONP5ZZ1XXL5F");
    // A set drops duplicates, so its final size of 200 shows that no key was handed out twice.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string key = NewRecordKey();
        ASSERT_EQ(key.size(), 25u);
        EXPECT_EQ(key.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << key;
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 200u);
}
