// 10,000 single-row inserts and 10,000 single-row reads through sql::MySql against the same
// statements through the client library directly, on the test server (PW_MYSQL_* as
// scripts/services.sh exports them). Prints the ratio of the two times at the end.
#include "plenwick/database/MySql.h"

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Also the range of row ids: both benchmarks write and read ids 0 to 9999.
constexpr int kRows = 10000;
const char* const kInsert = "INSERT INTO BenchRows (RowID,Name,Amount) VALUES (?,?,?)";
const char* const kSelect = "SELECT Name,Amount FROM BenchRows WHERE RowID=?";

struct Server
{
    QString host, user, password, database;
    unsigned port = 0;
};

// Shared through a global because a benchmark function receives nothing but its State. SetUpServer
// fills it before the benchmarks run.
Server g_server;

bool SetUpServer()
{
    g_server.host = qEnvironmentVariable("PW_MYSQL_HOST");
    if (g_server.host.isEmpty())
        return false;
    g_server.port = qEnvironmentVariable("PW_MYSQL_PORT").toUInt();
    g_server.user = qEnvironmentVariable("PW_MYSQL_USER");
    g_server.password = qEnvironmentVariable("PW_MYSQL_PASSWORD");
    // The process id keeps runs going on at the same time from using one database.
    g_server.database = QStringLiteral("pwbench_%1").arg(getpid());
    InitMySqlLibrary();
    sql::MySql admin;
    if (!admin.Connect(g_server.host, g_server.port, g_server.user, g_server.password, QString()))
        return false;
    admin.Execute("CREATE DATABASE " + admin.QuoteIdentifier(g_server.database) + " CHARACTER SET utf8mb4");
    // The table name carries its database, as this connection has just created the database and
    // not switched to it.
    admin.Execute("CREATE TABLE " + admin.QuoteIdentifier(g_server.database) +
                  ".BenchRows (RowID INT PRIMARY KEY, Name VARCHAR(64), Amount DOUBLE) ENGINE=InnoDB");
    return true;
}

void TearDownServer()
{
    sql::MySql admin;
    if (admin.Connect(g_server.host, g_server.port, g_server.user, g_server.password, QString()))
        admin.Execute("DROP DATABASE IF EXISTS " + admin.QuoteIdentifier(g_server.database));
}

// Both benchmarks take their names from here, so they send the same bytes. The longest, "Subject
// 9999 Müller", has 19 characters and 20 bytes in UTF-8, which fits both the VARCHAR(64) column
// and the 128-byte buffer of the direct client.
QString RowName(int i)
{
    return QStringLiteral("Subject %1 Müller").arg(i);
}

void BM_Layer(benchmark::State& state)
{
    sql::MySql db;
    if (!db.Connect(g_server.host, g_server.port, g_server.user, g_server.password, g_server.database))
    {
        state.SkipWithError("no connection");
        return;
    }
    // Prepared once outside the loop, so the timed part covers setting parameters, executing and
    // fetching, but not parsing the SQL.
    auto insert = db.Prepare(kInsert, 3);
    auto select = db.Prepare(kSelect, 1);
    double sum = 0;
    for (auto _ : state)
    {
        // The rows of the previous iteration must go, or the same ids would break the primary key.
        // Clearing them is kept off the clock.
        state.PauseTiming();
        db.Execute("DELETE FROM BenchRows");
        state.ResumeTiming();
        for (int i = 0; i < kRows; ++i)
        {
            insert->SetParam(0, sql::Value(int32_t(i)));
            insert->SetParam(1, sql::Value(RowName(i)));
            insert->SetParam(2, sql::Value(i * 0.5));
            insert->Execute();
        }
        for (int i = 0; i < kRows; ++i)
        {
            select->SetParam(0, sql::Value(int32_t(i)));
            auto result = select->Execute();
            sql::Value name, amount;
            while (result->Next())
            {
                result->Get(0, &name);
                result->Get(1, &amount);
                // Both columns enter the sum, so each value has to be fetched and converted, as in
                // the direct client's loop.
                sum += amount.ToDouble() + name.GetText().bytes.size();
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 2 * kRows);
}

// Prints the error and carries on; a failed statement does not stop the benchmark.
void Check(bool failed, MYSQL_STMT* statement)
{
    if (failed)
        std::fprintf(stderr, "client error: %s\n", mysql_stmt_error(statement));
}

void BM_ClientLibrary(benchmark::State& state)
{
    MYSQL* mysql = mysql_init(nullptr);
    // The character set has to be chosen before connecting. The names are sent as UTF-8, which is
    // what the server is told here.
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The temporaries made by toUtf8 live until the end of this whole expression, so their
    // pointers hold for the duration of the call.
    if (!mysql_real_connect(mysql, g_server.host.toUtf8().constData(), g_server.user.toUtf8().constData(),
                            g_server.password.toUtf8().constData(), g_server.database.toUtf8().constData(),
                            g_server.port, nullptr, 0))
    {
        state.SkipWithError("no connection");
        mysql_close(mysql);
        return;
    }
    MYSQL_STMT* insert = mysql_stmt_init(mysql);
    MYSQL_STMT* select = mysql_stmt_init(mysql);
    Check(mysql_stmt_prepare(insert, kInsert, std::strlen(kInsert)) != 0, insert);
    Check(mysql_stmt_prepare(select, kSelect, std::strlen(kSelect)) != 0, select);

    // Parameters and result buffers bound once, as a hand-written client does.
    int32_t id = 0;
    char nameIn[128];
    unsigned long nameInLength = 0;
    double amountIn = 0;
    MYSQL_BIND in[3];
    // Zeroed so that fields not set below, such as is_null, are null pointers and not stack
    // garbage; a parameter without is_null counts as not NULL.
    std::memset(in, 0, sizeof in);
    in[0].buffer_type = MYSQL_TYPE_LONG;
    // The library keeps these addresses and reads them at each execute, so the loops only assign
    // id, nameIn and amountIn. The variables must outlive the statements' use.
    in[0].buffer = &id;
    in[1].buffer_type = MYSQL_TYPE_STRING;
    in[1].buffer = nameIn;
    in[1].length = &nameInLength;
    in[2].buffer_type = MYSQL_TYPE_DOUBLE;
    in[2].buffer = &amountIn;
    Check(mysql_stmt_bind_param(insert, in) != 0, insert);
    // The SELECT has a single parameter, so it reads only in[0], the id shared with the INSERT.
    Check(mysql_stmt_bind_param(select, in) != 0, select);

    char nameOut[256];
    unsigned long nameOutLength = 0;
    double amountOut = 0;
    my_bool nulls[2];
    MYSQL_BIND out[2];
    std::memset(out, 0, sizeof out);
    out[0].buffer_type = MYSQL_TYPE_STRING;
    out[0].buffer = nameOut;
    // 256 bytes hold any value of the column: 64 characters of at most 4 bytes each. The length is
    // reported separately, so no room for a terminator is needed.
    out[0].buffer_length = sizeof nameOut;
    out[0].length = &nameOutLength;
    out[0].is_null = &nulls[0];
    out[1].buffer_type = MYSQL_TYPE_DOUBLE;
    out[1].buffer = &amountOut;
    out[1].is_null = &nulls[1];
    Check(mysql_stmt_bind_result(select, out) != 0, select);

    double sum = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        mysql_query(mysql, "DELETE FROM BenchRows");
        state.ResumeTiming();
        for (int i = 0; i < kRows; ++i)
        {
            id = i;
            const QByteArray name = RowName(i).toUtf8();
            std::memcpy(nameIn, name.constData(), static_cast<size_t>(name.size()));
            nameInLength = static_cast<unsigned long>(name.size());
            amountIn = i * 0.5;
            Check(mysql_stmt_execute(insert) != 0, insert);
        }
        for (int i = 0; i < kRows; ++i)
        {
            id = i;
            Check(mysql_stmt_execute(select) != 0, select);
            // Brings the whole result to the client, so the connection is free for the next
            // statement.
            Check(mysql_stmt_store_result(select) != 0, select);
            // Fetch returns 0 for a row and something else at the end or on an error. With one row
            // per id, the second call ends the loop.
            while (mysql_stmt_fetch(select) == 0)
                sum += amountOut + nameOutLength;
            mysql_stmt_free_result(select);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 2 * kRows);
    // The statements belong to the connection and are closed before it.
    mysql_stmt_close(insert);
    mysql_stmt_close(select);
    mysql_close(mysql);
}

// A fixed count gives both sides equal work: 5 iterations, so 50,000 inserts and 50,000 reads per
// repetition.
BENCHMARK(BM_ClientLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Layer)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            // The bare function name carries no suffix for iterations or repetitions, so main can
            // look up "BM_Layer" as it stands.
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The last run of each benchmark, and its median over the repetitions.
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv)
{
    // By default five repetitions of each, interleaved, so that a busy machine or a warming
    // server favours neither side; the ratio is that of the medians.
    std::vector<char*> arguments(argv, argv + argc);
    // Writable arrays, because the argument list holds char* and a string literal does not convert
    // to that.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name, so the same options given on the command line are
    // parsed later and win.
    arguments.insert(arguments.begin() + 1, {repetitions, interleave});
    // Counted before the closing null pointer is added, since argc does not include it.
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (!SetUpServer())
    {
        std::fprintf(stderr,
                     "No MariaDB server: start one with scripts/services.sh (PW_MYSQL_HOST is not set)\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    TearDownServer();
    // Medians exist only when a benchmark is repeated. With --benchmark_repetitions=1 the map
    // stays empty and the single times are used.
    const auto& times = reporter.medians.empty() ? reporter.times : reporter.medians;
    // A benchmark that was filtered out or had an error has no entry and counts as 0, which
    // suppresses the ratio. Otherwise 120 ms against 100 ms prints 1.200, so above 1 the layer is
    // the slower one.
    const double layerTime = times.count("BM_Layer") ? times.at("BM_Layer") : 0;
    const double clientTime = times.count("BM_ClientLibrary") ? times.at("BM_ClientLibrary") : 0;
    if (layerTime > 0 && clientTime > 0)
        std::printf("layer / client library: %.3f (10,000 inserts and 10,000 reads each)\n",
                    layerTime / clientTime);
    return 0;
}
