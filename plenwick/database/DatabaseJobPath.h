// Job paths of database jobs: "SQL:", the job name and, when the id is known, ":" and the id.
#pragma once

#include <QString>

#include <cstdint>

namespace sql
{
class Server;
}

/// "SQL:", the prefix of every database job path (case-sensitive).
extern const QString DatabaseJobPathPrefix;

// The test for the prefix, IsDatabaseJobPath, is the job document's (TheDocument.h): the
// document picks its back end by it, and a program links the two libraries together.
/// "SQL:" + name, then ":" and the id when it is not 0. A name whose text after its last ":" is
/// a number gets ":0" for id 0, so that ParseDatabaseJobPath gives the name back whole.
QString MakeDatabaseJobPath(const QString& name, int32_t jobId);
/// Takes a job path apart (the prefix is dropped when present). The id is the number after the
/// last ":" (names may hold ":"); without a number there the whole text is the name and the id
/// is 0.
void ParseDatabaseJobPath(const QString& path, QString& name, int32_t& jobId);
/// The path of job `jobId` with its name from the Jobs table; empty when there is no such job.
QString MakeJobPath(sql::Server& connection, int32_t jobId);
