/* The floor of the database back end's benchmarks, in C over the client libraries. */
#ifndef PLENWICK_DATABASE_BACKEND_BENCH_FLOOR_H
#define PLENWICK_DATABASE_BACKEND_BENCH_FLOOR_H

#include <mysql.h>
#include <sqlite3.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* Adds `count` images to the job as an appending import does: per image START TRANSACTION, the
     * Images row numbered after the highest in the same INSERT, its ImageBitmaps row, COMMIT.
     * Seconds, or a negative number on failure. */
    double pw_floor_add_images(MYSQL* mysql, int job, int count, const char* thumbnail,
                               unsigned long thumbnailLength, const char* original,
                               unsigned long originalLength);

    /* Runs the five SELECTs an open and a first listing of the job's subjects need (the job row, its
     * paths, the subject fields, the subject ids, the subjects with their keys and labels), reading
     * every row. Seconds, or a negative number on failure. */
    double pw_floor_open_listing(MYSQL* mysql, int job);

    /* Reads the blob of `sql` (one integer parameter, `id`) `reads` times into `buffer`. Seconds, or a
     * negative number on failure; the blob's length in `length`. */
    double pw_floor_read_blobs(sqlite3* db, const char* sql, int id, int reads, char* buffer, size_t capacity,
                               size_t* length);

#ifdef __cplusplus
}
#endif

#endif
