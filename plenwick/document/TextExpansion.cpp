// CInfoSource::ExpandText: "@@" gives "@"; "@" followed by a reference, or by an object
// reference, ":" and a field reference, gives the text the source answers for it.
#include "plenwick/document/TextExpansion.h"
#include "plenwick/document/InfoSource.h"

#include "platform/com/Variant.h"

namespace
{
// Expands a template text by copying plain characters and replacing the references after "@" with
// what GetValue answers. ExpandText walks the text with one index, which ParseFieldReference moves
// past the reference it reads, so both must agree on where a reference ends. A second reference
// after ":" makes the first the object's name. The answer is inserted as it stands and not
// expanded again.
constexpr int kTextMode = 0;

// The characters that end a plain name; ":" also separates an object name from its field name.
constexpr char16_t kPlainNameEnds[] = u" !~@#$%^&()[]{}\\|:;,.<>?/+\r\n";

bool EndsPlainName(QChar c)
{
    // The array also holds the literal's closing zero; skipping it keeps a zero character in the
    // text from ending a name.
    for (char16_t end : kPlainNameEnds)
        if (end != 0 && c.unicode() == end)
            return true;
    return false;
}
} // namespace

FieldReference ParseFieldReference(const QString& text, int& position)
{
    FieldReference reference;
    const int n = text.size();
    if (position < n && text[position] == u'?')
    {
        reference.optional = true;
        ++position;
    }
    int start = position;
    int end = position;
    if (position < n && (text[position] == u'"' || text[position] == u'<'))
    {
        const QChar close = text[position] == u'"' ? QChar(u'"') : QChar(u'>');
        reference.delimited = true;
        start = position + 1;
        end = text.indexOf(close, start);
        if (end < 0)
            end = n;
    }
    else
    {
        while (end < n && !EndsPlainName(text[end]))
            ++end;
    }
    reference.name = text.mid(start, end - start);
    position = end;
    if (reference.delimited && position < n)
        ++position;
    return reference;
}

int FieldReferenceFlags(const FieldReference& reference)
{
    return (reference.delimited ? 1 : 0) + (reference.optional ? 2 : 0);
}

QString CInfoSource::ExpandText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    const int n = text.size();
    int i = 0;
    while (i < n)
    {
        const QChar c = text[i];
        if (c != u'@')
        {
            result += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            break; // a single "@" at the end is dropped
        if (text[i] == u'@')
        {
            result += u'@';
            ++i;
            continue;
        }
        const FieldReference first = ParseFieldReference(text, i);
        FieldReference second;
        if (i < n && text[i] == u':')
        {
            ++i;
            second = ParseFieldReference(text, i);
        }
        const bool withObject = !second.name.isEmpty();
        const FieldReference& field = withObject ? second : first;
        // A stray "@" is dropped: in "a@ b" the name is empty and the blank is copied by the next
        // round, giving "a b".
        if (field.name.isEmpty())
            continue;
        Variant value;
        // The flags passed on are those of the field; a "?" or delimiters on the object's name are
        // read but not reported.
        const bool answered = withObject ? GetValue(&first.name, field.name, FieldReferenceFlags(field),
                                                    *value.GetAddress(), kTextMode)
                                         : GetValue(nullptr, field.name, FieldReferenceFlags(field),
                                                    *value.GetAddress(), kTextMode);
        // An unanswered reference, or an answer that is not a string, adds nothing.
        if (answered && value.vt == VT_BSTR)
            result += QString::fromStdU16String(value.ToText());
    }
    return result;
}
