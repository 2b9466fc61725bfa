// The fields of a template filled from one student: the field references of texts, barcodes and
// labels ("@name", "@folder:Teacher", "@file:<School name>", "@\"First name\"", "@@" for "@"),
// their texts and pictures resolved from a SubjectPrintRecord, and the filling of a loaded
// template's elements.
#pragma once

#include "folidex/printing/SubjectPrintRecord.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace folidex
{
class PrintTemplate;

/// One reference after its "@": an optional qualifier before ":" and a name; each a bare word
/// (up to a blank, a line break or one of ! ~ @ # $ % ^ & ( ) [ ] { } \ | : ; , . < > ? / +),
/// a word in double quotes or a word between "<" and ">" (an unclosed one runs to the end).
struct FieldReference
{
    std::optional<std::string> qualifier;
    std::string name;
    /// The first word was quoted or bracketed.
    bool firstDelimited = false;
    friend bool operator==(const FieldReference&, const FieldReference&) = default;
};

/// Whether the character ends a bare word.
bool EndsBareWord(char16_t c);

/// Reads the reference starting at `position` (just after its "@") and leaves `position` after
/// it; none (position unchanged) when the character there ends a bare word or the text ends.
std::optional<FieldReference> ParseFieldReference(const std::u16string& text, size_t& position);

/// One piece of a text whose references were replaced: `length` characters at `start` of the
/// source became `text`.
struct FieldReplacement
{
    size_t start = 0;
    size_t length = 0;
    std::u16string text;
    friend bool operator==(const FieldReplacement&, const FieldReplacement&) = default;
};

using TextResolver = std::function<std::optional<std::string>(const FieldReference&)>;

/// The replacements of a text, left to right: "@@" becomes "@", an "@" with a reference the
/// resolved text (nothing when unresolved), an "@" before a delimiter or at the end nothing.
std::vector<FieldReplacement> FindFieldReplacements(const std::u16string& text, const TextResolver& resolve);
/// The text with its replacements made.
std::u16string ReplaceFieldReferences(const std::u16string& text, const TextResolver& resolve);

/// The text of a referenced value (UTF-8), or none: the qualifiers "subject", "folder" and "file"
/// name the object whose columns are looked at; without one the names "name", "firstname",
/// "lastname", "birthdate", "unique" and "folder" are the student's roles and class name, and
/// other names are looked up among the student's, the class's and the file values' columns.
std::optional<std::string> ResolveFieldText(const SubjectPrintRecord& record,
                                            const std::optional<std::string>& qualifier,
                                            const std::string& name);

/// The picture a hole shows (an engine bitmap or graphic), or null: no binding is the student's
/// picture; a binding names a picture column whose value is a file of the graphics folder (a
/// plain file name only; another spelling of it is found when the exact one is missing).
ComPtr<IUnknown> ResolveFieldPicture(const SubjectPrintRecord& record, const std::string& graphicsDir,
                                     const std::optional<std::u16string>& binding);

/// How the filled texts of a template are drawn: as pictures drawn once at the filling's
/// resolution, or as characters drawn onto whatever the template is drawn on (a printed page
/// then holds text that a reader can search and copy).
enum class TextDrawing
{
    Pictures,
    Characters,
};

/// Fills every element of the loaded version: texts and barcodes get their references
/// replaced, picture holes the student's picture, labelled holes the picture their label names;
/// the pictures of the filled barcodes, and of the texts unless they are drawn as characters,
/// are then drawn at `pixelsPerInch`. Engine failures end the filling quietly.
void FillTemplate(PrintTemplate& version, const std::string& graphicsDir, const SubjectPrintRecord& record,
                  double pixelsPerInch = 300, TextDrawing texts = TextDrawing::Pictures);
} // namespace folidex
