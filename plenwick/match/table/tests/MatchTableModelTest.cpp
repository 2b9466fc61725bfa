// Random sequences of append, insert, erase, rematch and renumber, each step checked against
// a plain model of the rows and of what each index must give.
#include "plenwick/match/table/tests/MatchTableTestRows.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace
{
// The expected state, kept with plain containers and linear searches so that it shares no index
// code with the table. The random test applies every change to both, and Check then compares them.
struct Model
{
    std::vector<MatchRow> rows;                              // list order
    std::map<int, QString> numberOwner;                      // image number -> key of the owner
    std::map<std::pair<int, QString>, QStringList> byObject; // (kind, id) -> keys, entry order

    int IndexOf(const QString& key) const
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].key.Text() == key)
                return static_cast<int>(i);
        return -1;
    }
    // Mirrors the table's Index: the key goes after equal targets, and emplace leaves a number
    // with the row that already owns it.
    void Enter(const MatchRow& row)
    {
        if (!row.objectId.IsEmpty())
            byObject[{row.kind, row.objectId.Text()}] << row.key.Text();
        if (row.number != 0)
            numberOwner.emplace(row.number, row.key.Text());
    }
    // Mirrors an erase. Only the owner gives up its number, and no other row with that number
    // inherits it. An emptied key list stays in byObject, so Check goes on asking for that target
    // and expects no keys.
    void Leave(const MatchRow& row)
    {
        if (!row.objectId.IsEmpty())
            byObject[{row.kind, row.objectId.Text()}].removeOne(row.key.Text());
        const auto it = numberOwner.find(row.number);
        if (it != numberOwner.end() && it->second == row.key.Text())
            numberOwner.erase(it);
    }
};

// Compares every order of the table with the model. An ASSERT failure returns from this function
// only, so the caller has to test for it.
void Check(MatchTable& table, const Model& model, int step)
{
    SCOPED_TRACE(step);
    QStringList expected;
    for (const MatchRow& row : model.rows)
        expected << row.key.Text();
    ASSERT_EQ(KeysFrom(table, table.Begin()), expected);
    QStringList back;
    for (auto p = table.Previous(table.End()); p.valid; p = table.Previous(p))
        back.prepend(p.Row().key.Text());
    ASSERT_EQ(back, expected);
    for (const MatchRow& row : model.rows)
    {
        ASSERT_EQ(table.GetRow(row.key).number, row.number);
        ASSERT_TRUE(table.Find(row.key).valid);
    }

    QStringList numbered;
    for (const auto& [number, key] : model.numberOwner)
    {
        const auto p = table.FindByImageNumber(number);
        ASSERT_TRUE(p.valid) << number;
        ASSERT_EQ(p.Row().key.Text(), key) << number;
        numbered << key;
    }
    // The image-number order, walked backwards from its end, holds exactly the owners.
    MatchTable::Position numbersEnd;
    // A default Position is invalid, which with order 2 makes it the end of the image-number
    // index; Previous then gives the entry with the greatest number.
    numbersEnd.order = 2;
    QStringList walked;
    for (auto p = table.Previous(numbersEnd); p.valid; p = table.Previous(p))
        walked.prepend(p.Row().key.Text());
    ASSERT_EQ(walked, numbered);

    for (const auto& [target, keys] : model.byObject)
    {
        ASSERT_EQ(KeysOf(table, {target.first, target.second, {}}), keys)
            << target.first << " " << target.second.toStdString();
    }
}

TEST(MatchTableModel, RandomChangesAgreeWithTheModel)
{
    // The fixed seed gives the same numbers each time, so a failing step can be repeated with the
    // same build. The runs share one generator and therefore differ from each other.
    std::mt19937 random(20261216u);
    for (int run = 0; run < 20; ++run)
    {
        MatchTable table;
        Model model;
        int nextKey = 1;
        const auto randomRow = [&]
        {
            // The small ranges make collisions frequent: numbers 0 to 5, where 0 is not indexed,
            // and three ids. Kinds 0 and 3 get no id and so stay out of the object index.
            const int kind = static_cast<int>(random() % 5);
            const char* ids[] = {"A", "B", "7"};
            MatchRow row = MakeRow("", static_cast<int>(random() % 6), kind,
                                   kind == 0 || kind == 3 ? "" : ids[random() % 3]);
            row.key = QString::number(nextKey++);
            return row;
        };
        for (int step = 0; step < 120; ++step)
        {
            const int size = static_cast<int>(model.rows.size());
            const int op = static_cast<int>(random() % 6);
            // An empty table is forced to append, because the other branches take random() % size
            // or need rows to work on.
            if (op <= 1 || size == 0)
            {
                const MatchRow row = randomRow();
                table.Append(row);
                model.rows.push_back(row);
                model.Enter(row);
            }
            else if (op == 2)
            {
                const int at = static_cast<int>(random() % size);
                const MatchRow row = randomRow();
                // The row goes before the one at `at` in the list, but Enter puts its key last
                // among equal targets: the object index follows entry order, not list order.
                table.Insert(table.Find(model.rows[at].key), row);
                model.rows.insert(model.rows.begin() + at, row);
                model.Enter(row);
            }
            else if (op == 3)
            {
                const int at = static_cast<int>(random() % size);
                table.Erase(model.rows[at].key);
                // Leave reads the row, so it has to run before the row is erased from the vector.
                model.Leave(model.rows[at]);
                model.rows.erase(model.rows.begin() + at);
            }
            else if (op == 4)
            {
                // Rematch and renumber one row through SetRow.
                const int at = static_cast<int>(random() % size);
                MatchRow row = randomRow();
                row.key = model.rows[at].key;
                table.SetRow(row.key, row);
                const MatchRow old = model.rows[at];
                model.rows[at] = row;
                // Leave and Enter would be wrong here, since SetRow keeps an unchanged target in
                // its place. With keys 3, 5 under (2, "A"), renumbering row 3 must leave 3, 5 and
                // not give 5, 3.
                const bool objectChanges = old.kind != row.kind || old.objectId != row.objectId;
                if (objectChanges && !old.objectId.IsEmpty())
                    model.byObject[{old.kind, old.objectId.Text()}].removeOne(old.key.Text());
                if (old.number != row.number)
                {
                    const auto it = model.numberOwner.find(old.number);
                    if (it != model.numberOwner.end() && it->second == old.key.Text())
                        model.numberOwner.erase(it);
                    if (row.number != 0)
                        model.numberOwner.emplace(row.number, row.key.Text());
                }
                if (objectChanges && !row.objectId.IsEmpty())
                    model.byObject[{row.kind, row.objectId.Text()}] << row.key.Text();
            }
            else
            {
                // Renumber in place, as the back end does, then rebuild.
                int n = 0;
                // Numbers 5, 0, 5, 2 become 1, 0, 2, 3. The walk follows the list, so changing
                // numbers under it does not disturb it, but the number index is out of date until
                // the rebuild.
                for (auto p = table.Begin(); p.valid; p = table.Next(p))
                    if (table.RowAt(p).number != 0)
                        table.RowAt(p).number = ++n;
                table.RebuildImageNumberIndex();
                n = 0;
                model.numberOwner.clear();
                for (MatchRow& row : model.rows)
                    if (row.number != 0)
                    {
                        row.number = ++n;
                        model.numberOwner.emplace(n, row.key.Text());
                    }
            }
            Check(table, model, step);
            // Stops at the first difference; later steps would only repeat it.
            if (HasFatalFailure())
                return;
        }
    }
}
} // namespace
