#include "folidex/window/MessageText.h"

#include "folidex/data/Db.h"
#include "folidex/data/SqliteDb.h"

#include <typeinfo>

std::string ErrorBoxText(const std::exception& error)
{
    std::string text;
    if (typeid(error) == typeid(Db::Error))
        text = Translate("A problem occurred accessing the database.") + "\n\n";
    text += error.what();
    // SQLite names the file it could not open or write, not why: most often a read-only export
    // (a CD, a locked folder).
    const auto* sqlite = dynamic_cast<const SqliteDb::SqliteError*>(&error);
    if (sqlite && ((sqlite->code() & 0xFF) == 8 || (sqlite->code() & 0xFF) == 14))
        text +=
            "\n\n" + Translate("The school database or its folder is read-only: changes cannot be saved.");
    if (text.size() > 1023)
    {
        size_t cut = 1023;
        // Never leave half a UTF-8 character at the end.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}
