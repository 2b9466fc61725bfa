// The viewer's save of one student without a window, for the school day's kill loop: the
// viewer's start (the pictures of a save cut short recovered), then the student of a row of the
// list of all students shown, a new picture taken from a file, a new first name typed, and the
// record saved as the Save button saves it.
//   folidex_save_helper <export folder> [<row> <first name> <picture file>]
// With the folder alone only the start's recovery runs. The student's key goes to standard
// output and "saving" to standard error just before the save starts; exits 0 once saved.
#include "folidex/data/SqliteDb.h"
#include "folidex/data/TempFile.h"
#include "folidex/window/PendingPicture.h"
#include "folidex/window/RecordEditor.h"
#include "folidex/window/tests/FakeRecordView.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 5)
    {
        std::fprintf(stderr, "usage: %s <export folder> [<row> <first name> <picture file>]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    try
    {
        auto sqlite = std::make_shared<SqliteDb>();
        sqlite->connect(folder + "/school.db");
        DbInterface db(*sqlite, ResolveIgnoringCase(folder, "images"), folder + "/templates",
                       folder + "/graphics");
        RecoverPictureSaves(db);
        if (argc == 2)
            return 0;
        fxwtest::FakeView view(db, GridFieldsOf(db.subjectColumns()));
        RecordEditor editor(db, view, [] { return int64_t(0); });
        view.editor = &editor;
        view.reloadList();
        const long row = std::atol(argv[2]);
        if (row < 0 || size_t(row) >= view.keys.size())
        {
            std::fprintf(stderr, "no row %ld among %zu students\n", row, view.keys.size());
            return 1;
        }
        view.click(row);
        std::printf("%s\n", view.keys[size_t(row)].c_str());
        std::fflush(stdout);
        editor.setImageFromFile(argv[4]);
        view.grid.setText(1, 0, argv[3]);
        editor.markModified(RecordEdits::Values);
        std::fprintf(stderr, "saving\n");
        if (editor.saveChanges(false) != RecordEditor::Saved)
        {
            for (const std::string& warning : view.warnings)
                std::fprintf(stderr, "%s\n", warning.c_str());
            return 1;
        }
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
