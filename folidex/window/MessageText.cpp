#include "folidex/window/MessageText.h"

#include "folidex/data/Db.h"

#include <typeinfo>

std::string ErrorBoxText(const std::exception& error)
{
    std::string text;
    if (typeid(error) == typeid(Db::Error))
        text = Translate("A problem occurred accessing the database.") + "\n\n";
    text += error.what();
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
