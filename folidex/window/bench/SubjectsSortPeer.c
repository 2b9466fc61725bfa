/* The peer of the student list's "All": every Subjects row read with sqlite3 and sorted by last
   name, then first name, with strcoll; nothing else. Returns the number of rows, -1 on an error. */
#include "SubjectsSortPeer.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>

/* One student's row; the three strings are the row's own copies, which PeerSortSubjects frees
   after the sort. */
struct PeerRow
{
    char* key;
    char* last;
    char* first;
};

/* The text of sqlite3_column_text lasts only until the next step of the statement, so each value
   kept for the sort needs its own memory. A NULL column becomes "", which gives strcoll a string
   to compare. */
static char* Copy(const unsigned char* text)
{
    const char* from = text ? (const char*)text : "";
    const size_t length = strlen(from);
    char* copy = malloc(length + 1);
    if (copy)
        memcpy(copy, from, length + 1);
    return copy;
}

/* The order is that of the process's LC_COLLATE, so the caller sets the locale before the sort.
   First names are compared only when the last names collate as equal. */
static int CompareRows(const void* a, const void* b)
{
    const struct PeerRow* x = a;
    const struct PeerRow* y = b;
    const int c = strcoll(x->last, y->last);
    return c != 0 ? c : strcoll(x->first, y->first);
}

long PeerSortSubjects(const char* path)
{
    sqlite3* db = NULL;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK)
        return -1;
    sqlite3_stmt* statement = NULL;
    if (sqlite3_prepare_v2(db, "select _key_,\"Last\",\"First\" from Subjects", -1, &statement, NULL) !=
        SQLITE_OK)
    {
        sqlite3_close(db);
        return -1;
    }
    /* Doubling keeps the copying small: 1,000 rows fit at once, 20,000 take five doublings, from
       1024 to 32768. */
    size_t count = 0, capacity = 1024;
    struct PeerRow* rows = malloc(capacity * sizeof *rows);
    while (rows && sqlite3_step(statement) == SQLITE_ROW)
    {
        if (count == capacity)
        {
            capacity *= 2;
            struct PeerRow* more = realloc(rows, capacity * sizeof *rows);
            if (!more)
                break;
            rows = more;
        }
        rows[count].key = Copy(sqlite3_column_text(statement, 0));
        rows[count].last = Copy(sqlite3_column_text(statement, 1));
        rows[count].first = Copy(sqlite3_column_text(statement, 2));
        ++count;
    }
    /* The statement goes first, because sqlite3_close refuses a connection that still has one. */
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (!rows)
        return -1;
    qsort(rows, count, sizeof *rows, CompareRows);
    for (size_t i = 0; i < count; ++i)
    {
        free(rows[i].key);
        free(rows[i].last);
        free(rows[i].first);
    }
    free(rows);
    return (long)count;
}
