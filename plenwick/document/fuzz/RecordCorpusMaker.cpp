// Writes the starting inputs of the subjects, families, folders, relationships and offer fuzz targets:
// each a small real record as the writers make it, behind the selector byte of its target.
// Run it again when a record changes:
//   document_corpus_maker plenwick/document/fuzz
#include "platform/com/Variant.h"
#include "plenwick/document/FamiliesList.h"
#include "plenwick/document/FamilySetList.h"
#include "plenwick/document/FoldersList.h"
#include "plenwick/document/ItemRelationships.h"
#include "plenwick/document/ItemsList.h"
#include "plenwick/document/Offer.h"
#include "shared/foundation/ArchiveMemory.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>

namespace
{
// Builds small records with the document's own classes and saves each one as a starting input for
// a fuzz target. The main function fills the lists and records, then hands this helper a callback
// that writes one of them into a memory archive. The helper puts the selector byte in front and
// stores the result in the folder of its target, replacing an older file. Failures are gathered in
// one flag that becomes the exit code, so one file that cannot be written does not stop the
// others.
bool WriteStartInput(const QDir& folder, const QString& name, uint8_t selector,
                     const std::function<void(Archive&)>& write)
{
    ArchiveMemory out;
    write(out);
    QFile file(folder.filePath(name));
    // This constructor makes one byte with the selector's value, so selector 0 still takes up a
    // byte and the record starts at offset 1, where the targets begin reading.
    QByteArray bytes(1, char(selector));
    bytes.append(reinterpret_cast<const char*>(out.Data()), out.Size());
    // Truncate keeps the tail of a longer old file from surviving a rerun; a short write counts as
    // a failure as well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(file.fileName()));
        return false;
    }
    return true;
}

SubjectRecord Subject(const char* id, const char* key, const char* label, bool withDetail)
{
    SubjectRecord r;
    r.id = ObjectID(id);
    r.key = QString::fromUtf8(key);
    r.label = QString::fromUtf8(label);
    r.flag = 1;
    // Only some subjects get a detail, so the inputs cover records with and without one.
    if (withDetail)
        r.details.SetValue(QStringLiteral("Grade"), Variant(u"4B"));
    return r;
}

// Products differ only in the key and the code made from it: key A gives code C-A.
Product MakeProduct(const char* key)
{
    return Product(QString::fromUtf8(key), QStringLiteral("C-") + key, QStringLiteral("Print 13x18"), 2, -3,
                   QStringLiteral("gloss"), QStringLiteral("v2"), 7, QStringLiteral("T1"), QString());
}
} // namespace

int main(int argc, char** argv)
{
    // Wrong usage returns 2, which keeps it apart from the 1 of a failed write.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <fuzz folder>\n", argv[0]);
        return 2;
    }
    const QDir base(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder is already there, so a rerun is fine.
    for (const char* name : {"subjects", "families", "folders", "relationships", "offer"})
        base.mkpath(QString::fromUtf8(name));
    bool ok = true;

    const QDir subjects(base.filePath("subjects"));
    ItemsList items;
    items.Add(Subject("1", "K1", "Anna", true));
    items.Add(Subject("2", "", "Ben", false));
    // The call stands to the right of &=, so it runs even after an earlier failure; with ok = ok
    // && call it would be skipped.
    ok &= WriteStartInput(subjects, "list-two", 0, [&](Archive& ar) { items.Write(ar); });
    ok &= WriteStartInput(subjects, "record-with-detail", 1,
                          [&](Archive& ar) { ItemsList::WriteItem(ar, Subject("3", "K3", "Cleo", true)); });

    const QDir families(base.filePath("families"));
    FamiliesList familyList;
    FamilyRecord family;
    family.id = ObjectID("F1");
    family.key = QStringLiteral("FK");
    family.label = QStringLiteral("Smith");
    family.name = QStringLiteral("The Smiths");
    family.tags = QStringLiteral("a\tb");
    family.flag = 2;
    familyList.Add(family);
    // The selector must match the target's switch, which takes the byte modulo 3: 0 is the
    // families list, 1 a single family and 2 the family sets.
    ok &= WriteStartInput(families, "list-one", 0, [&](Archive& ar) { familyList.Write(ar); });
    ok &= WriteStartInput(families, "record-tags", 1,
                          [&](Archive& ar) { FamiliesList::WriteFamily(ar, family); });
    FamilySetList sets;
    FamilySetRecord set;
    set.id = ObjectID("S1");
    set.key = QStringLiteral("SK");
    set.name = QStringLiteral("Siblings");
    set.extraText = QStringLiteral("x");
    set.extraValue = 5;
    sets.Insert(set);
    ok &= WriteStartInput(families, "sets-one", 2, [&](Archive& ar) { sets.Write(ar); });

    const QDir folders(base.filePath("folders"));
    FoldersList folderList;
    FolderRecord folder;
    folder.id = ObjectID("D1");
    folder.name = QStringLiteral("Class 4B");
    folder.key = QStringLiteral("4B");
    folder.excludeOnline = 0x11;
    folderList.Add(folder);
    // Only the id and name are set, so the list holds one record with more fields filled and one
    // left mostly at its defaults.
    FolderRecord plain;
    plain.id = ObjectID("D2");
    plain.name = QStringLiteral("Staff");
    folderList.Add(plain);
    // This target looks only at the lowest bit: 0 picks the list and 1 a single folder.
    ok &= WriteStartInput(folders, "list-two", 0, [&](Archive& ar) { folderList.Write(ar); });
    ok &= WriteStartInput(folders, "record-plain", 1,
                          [&](Archive& ar) { FoldersList::WriteFolder(ar, plain); });

    const QDir relationships(base.filePath("relationships"));
    ItemRelationships links;
    // The ids repeat those of the subjects and folders above. Subject 2 is linked to both folders,
    // and its first link has no text, so both forms are written.
    links.Set(ObjectID("1"), ObjectID("D1"), QStringLiteral("pupil"));
    links.Set(ObjectID("2"), ObjectID("D1"));
    links.Set(ObjectID("2"), ObjectID("D2"), QStringLiteral("teacher"));
    {
        // The relationships target reads its input whole: no selector byte.
        ArchiveMemory out;
        links.Write(out);
        QFile file(relationships.filePath("three"));
        // The && makes sure that nothing is written unless the file opened, and the size check
        // catches a short write.
        ok &= file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              file.write(reinterpret_cast<const char*>(out.Data()), out.Size()) == out.Size();
    }

    const QDir offers(base.filePath("offer"));
    Offer offer(QStringLiteral("O1"), QStringLiteral("OC"), QStringLiteral("Autumn"), QStringLiteral("EUR"));
    Package package;
    package.key = QStringLiteral("P1");
    package.code = QStringLiteral("PC");
    package.name = QStringLiteral("Basic");
    // The package is filled from the inside out: the product entry is complete before it is
    // appended, and so is the package before it goes into the offer.
    PackageProduct inside;
    inside.product = MakeProduct("A");
    inside.target = 1;
    inside.copies = 2;
    inside.digitalDpi = 300;
    package.products.append(inside);
    offer.packages.append(package);
    // The flag is a field of its own, set here to agree with the package just appended.
    offer.hasPackages = true;
    ok &= WriteStartInput(offers, "offer-one-package", 0, [&](Archive& ar) { offer.Write(ar); });
    // A default offer gives the smallest record of this kind, next to the filled one above.
    ok &= WriteStartInput(offers, "offer-none", 0, [&](Archive& ar) { Offer().Write(ar); });
    ok &= WriteStartInput(offers, "product", 1, [&](Archive& ar) { MakeProduct("B").Write(ar); });
    ProductList products{MakeProduct("C"), MakeProduct("D")};
    // Selector 2 falls to the default case of the offer target, which reads a product list; 1
    // above picks a single product.
    ok &= WriteStartInput(offers, "products-two", 2, [&](Archive& ar) { WriteProductList(ar, products); });
    return ok ? 0 : 1;
}
