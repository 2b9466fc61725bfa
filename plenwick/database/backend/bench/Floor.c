/* The floor of the database back end's benchmarks: the same work sent by hand through the
 * client libraries (libmariadb, libsqlite3), in C, with nothing of the program between. */
#include "Floor.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

/* The monotonic clock does not jump when the system time is set, so differences hold. 2 s and
   500,000,000 ns give 2.5. */
static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Prints the statement's own error, so it has to be called before the statement is closed. The -1
   is also the failure value of the timed functions, which return it as a double. */
static int Fail(MYSQL_STMT* statement, const char* what)
{
    fprintf(stderr, "floor: %s: %s\n", what, mysql_stmt_error(statement));
    return -1;
}

/* Adds `count` images, each as two rows in a transaction of its own, and returns the seconds
   taken, or -1 when a step fails. */
double pw_floor_add_images(MYSQL* mysql, int job, int count, const char* thumbnail,
                           unsigned long thumbnailLength, const char* original, unsigned long originalLength)
{
    /* MAX without GROUP BY yields one row even when nothing matches, so the insert also works for
       a job with no images: the first gets 0 + 1 = 1, and after 41 comes 42. The job is bound
       twice, as the first and the seventh parameter. */
    static const char* const insertImage =
        "INSERT INTO Images (JobID,ImageGID,ImageKey,Type,Number,Path,Filename,Name,Orientation,FlipVertical,"
        "FlipHorizontal,SharpenOn,SharpenKernel,SharpenStrength) SELECT "
        "?,?,?,-2,IFNULL(MAX(Number),0)+1,?,?,?,"
        "0,0,0,0,0,0 FROM Images WHERE JobID=? AND Type=-2";
    /* LAST_INSERT_ID() is kept per connection, so this must run on the same connection right after
       the image insert, whose new id it picks up. */
    static const char* const insertBitmaps =
        "INSERT INTO ImageBitmaps (ImageID,Thumbnail,Original) VALUES (LAST_INSERT_ID(),?,?)";
    MYSQL_STMT* image = mysql_stmt_init(mysql);
    MYSQL_STMT* bitmaps = mysql_stmt_init(mysql);
    double start, seconds = -1;
    int i;
    if (mysql_stmt_prepare(image, insertImage, (unsigned long)strlen(insertImage)) != 0)
        return Fail(image, "prepare");
    if (mysql_stmt_prepare(bitmaps, insertBitmaps, (unsigned long)strlen(insertBitmaps)) != 0)
        return Fail(bitmaps, "prepare");
    /* The clock starts after both statements are prepared, so only the inserts and their
       transactions are timed. */
    start = Now();
    for (i = 0; i < count; ++i)
    {
        char gid[23], key[9];
        const char* folder = "/photos";
        const char* name = "picture.jpg";
        const char* title = "picture";
        unsigned long gidLength = 22, keyLength = 8, folderLength = 7, nameLength = 11, titleLength = 7;
        MYSQL_BIND params[7];
        MYSQL_BIND blobs[2];
        /* "G" and 21 digits fill 22 characters, and "K" and 7 digits fill 8; each array has one
           more for the terminator. The modulo keeps the key's number within seven digits. */
        snprintf(gid, sizeof gid, "G%021d", i);
        snprintf(key, sizeof key, "K%07d", i % 10000000);
        /* The client library reads the whole structure, so the fields not set below must be zero. */
        memset(params, 0, sizeof params);
        params[0].buffer_type = MYSQL_TYPE_LONG;
        params[0].buffer = &job;
        params[1].buffer_type = MYSQL_TYPE_STRING;
        params[1].buffer = gid;
        params[1].length = &gidLength;
        params[2].buffer_type = MYSQL_TYPE_STRING;
        params[2].buffer = key;
        params[2].length = &keyLength;
        params[3].buffer_type = MYSQL_TYPE_STRING;
        params[3].buffer = (char*)folder;
        params[3].length = &folderLength;
        params[4].buffer_type = MYSQL_TYPE_STRING;
        params[4].buffer = (char*)name;
        params[4].length = &nameLength;
        params[5].buffer_type = MYSQL_TYPE_STRING;
        params[5].buffer = (char*)title;
        params[5].length = &titleLength;
        params[6].buffer_type = MYSQL_TYPE_LONG;
        params[6].buffer = &job;
        memset(blobs, 0, sizeof blobs);
        blobs[0].buffer_type = MYSQL_TYPE_BLOB;
        blobs[0].buffer = (char*)thumbnail;
        blobs[0].length = &thumbnailLength;
        blobs[1].buffer_type = MYSQL_TYPE_BLOB;
        blobs[1].buffer = (char*)original;
        blobs[1].length = &originalLength;
        if (mysql_query(mysql, "START TRANSACTION") != 0)
            goto done;
        /* Binding stores the addresses of the buffers, and execute reads through them. The buffers
           belong to this pass of the loop, hence the new bind each time. */
        if (mysql_stmt_bind_param(image, params) != 0 || mysql_stmt_execute(image) != 0)
        {
            Fail(image, "image row");
            goto done;
        }
        /* Zero means that no id was generated, and the pictures would then have no new image row
           to refer to. */
        if (mysql_stmt_insert_id(image) == 0)
            goto done;
        if (mysql_stmt_bind_param(bitmaps, blobs) != 0 || mysql_stmt_execute(bitmaps) != 0)
        {
            Fail(bitmaps, "pictures");
            goto done;
        }
        if (mysql_query(mysql, "COMMIT") != 0)
            goto done;
    }
    /* Set only after the last commit; a jump to the label leaves it at -1. */
    seconds = Now() - start;
done:
    mysql_stmt_close(image);
    mysql_stmt_close(bitmaps);
    return seconds;
}

/* `sql` must take the id as its first parameter and return the blob in its first column. Each read
   overwrites `buffer`, so afterwards it and `*length` hold the last blob. Returns the seconds, or
   -1 for a missing row, a null or empty blob, or one larger than `capacity`. */
double pw_floor_read_blobs(sqlite3* db, const char* sql, int id, int reads, char* buffer, size_t capacity,
                           size_t* length)
{
    sqlite3_stmt* select = NULL;
    double start, seconds = -1;
    int i;
    if (sqlite3_prepare_v2(db, sql, -1, &select, NULL) != SQLITE_OK)
        return -1;
    start = Now();
    for (i = 0; i < reads; ++i)
    {
        const void* bytes;
        int size;
        /* SQLite counts parameters from 1 but result columns from 0. */
        sqlite3_bind_int(select, 1, id);
        if (sqlite3_step(select) != SQLITE_ROW)
            goto done;
        bytes = sqlite3_column_blob(select, 0);
        size = sqlite3_column_bytes(select, 0);
        if (bytes == NULL || (size_t)size > capacity)
            goto done;
        /* The blob's memory belongs to the statement and is valid only until the reset, so it is
           copied out first. */
        memcpy(buffer, bytes, (size_t)size);
        *length = (size_t)size;
        /* Without the reset the statement would still be on its row, and SQLite would refuse the
           next bind. */
        sqlite3_reset(select);
    }
    seconds = Now() - start;
done:
    sqlite3_finalize(select);
    return seconds;
}

/* Returns the number of rows, or -1 on failure. There is one bound value, so `sql` may hold at
   most one placeholder. */
static int RunAndRead(MYSQL* mysql, const char* sql, int job)
{
    MYSQL_STMT* statement = mysql_stmt_init(mysql);
    MYSQL_BIND param;
    int rows = 0;
    if (mysql_stmt_prepare(statement, sql, (unsigned long)strlen(sql)) != 0)
        return Fail(statement, "prepare");
    memset(&param, 0, sizeof param);
    param.buffer_type = MYSQL_TYPE_LONG;
    param.buffer = &job;
    /* The Paths query of the listing has no placeholder, so binding is skipped for it. */
    if (mysql_stmt_param_count(statement) > 0 && mysql_stmt_bind_param(statement, &param) != 0)
        return Fail(statement, "bind");
    /* Storing the result brings all rows to the client before the count; no output buffers are
       bound, so the fetches below only step through them. */
    if (mysql_stmt_execute(statement) != 0 || mysql_stmt_store_result(statement) != 0)
        return Fail(statement, "execute");
    while (mysql_stmt_fetch(statement) == 0)
        ++rows;
    mysql_stmt_free_result(statement);
    mysql_stmt_close(statement);
    return rows;
}

/* Runs the five queries in turn and returns the total seconds, or -1 as soon as one fails. Unlike
   the other two timings, this one includes preparing each statement. */
double pw_floor_open_listing(MYSQL* mysql, int job)
{
    static const char* const statements[] = {
        "SELECT Name,SeasonID,WorkspaceID,AccountID,OfferID,Auxiliary,IsPrePaid,IsPrimaryImageFirst FROM "
        "Jobs "
        "WHERE JobID=?",
        "SELECT Type,Path FROM Paths WHERE JobID IS NULL AND (Used=0 OR Used=1) ORDER BY Type,Sequence",
        "SELECT FieldID,JobID,Name,Type,Special,SeasonID,WorkspaceID,AccountID,Value FROM Fields WHERE "
        "(JobID IS NULL OR JobID=?) AND FieldSet=3 ORDER BY JobID,Sequence",
        "SELECT SubjectID FROM Subjects WHERE JobID=? ORDER BY SubjectID",
        "SELECT Subjects.SubjectID,Subjects.SubjectGID,Subjects.SubjectKey,SubjectLabels.Label FROM Subjects "
        "LEFT JOIN SubjectDetails USING (SubjectID) LEFT JOIN SubjectLabels ON "
        "(Subjects.SubjectID=SubjectLabels.SubjectID) WHERE Subjects.JobID=?",
    };
    const double start = Now();
    size_t i;
    for (i = 0; i < sizeof statements / sizeof statements[0]; ++i)
        if (RunAndRead(mysql, statements[i], job) < 0)
            return -1;
    return Now() - start;
}
