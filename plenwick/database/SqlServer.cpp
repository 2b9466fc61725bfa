/*
 * Supplies the parts of the database interface that need no particular connection: reading one
 * value from a result, recording parameters, sending the transaction statements and quoting names.
 * Parameters are only stored by index here, for a later Execute to bind. The transaction calls run
 * through the virtual Execute and drop the result it returns.
 */
#include "plenwick/database/SqlServer.h"

#include "shared/foundation/MyException.h"
#include "shared/foundation/TextFunctions.h"

#include <QVector>

#include <algorithm>

namespace sql
{

Result::~Result() = default;

Value Result::GetScalar(bool single)
{
    if (!IsValid() || ColumnCount() == 0 || !Next())
        return Value();
    Value value;
    Get(0, &value);
    // The value is already copied out, because this Next moves the result off the first row.
    if (single && Next())
        return Value();
    return value;
}

PreparedStmt::~PreparedStmt() = default;

void ParamStmt::SetParamTyped(int index, std::optional<ParamRef> reference)
{
    // Creates the record on first use and overwrites it afterwards, so the last setter called for
    // an index wins.
    ParamRecord& record = m_params[index];
    record.byReference = true;
    record.value = Value();
    record.reference = reference;
}

void ParamStmt::SetParam(int index, std::optional<Value> value)
{
    ParamRecord& record = m_params[index];
    record.byReference = false;
    record.value = value ? *value : Value();
    record.reference.reset();
}

void ParamStmt::ClearParams()
{
    m_params.clear();
}

void ParamStmt::SetParamType(int index, int type)
{
    m_paramTypes[index] = type;
}

Server::~Server() = default;

void Server::BeginTransaction()
{
    Execute("START TRANSACTION");
}

void Server::Commit()
{
    Execute("COMMIT");
}

void Server::Rollback()
{
    Execute("ROLLBACK");
}

QByteArray Server::QuoteIdentifier(const QString& name) const
{
    // MySQL and MariaDB hold names of at most 64 characters of the Basic Multilingual Plane that
    // do not end in a blank and hold no U+0000; anything else would fail later with a less
    // clear message, or be cut.
    const QVector<uint> characters = name.toUcs4();
    const char* problem = nullptr;
    // The first problem found is the one reported. Length counts code points, so 64 characters
    // pass and 65 do not.
    if (name.isEmpty())
        problem = "is empty";
    else if (std::any_of(characters.begin(), characters.end(), [](uint c) { return c > 0xFFFF; }))
        problem = "holds a character outside the Basic Multilingual Plane";
    else if (characters.size() > 64)
        problem = "is longer than 64 characters";
    else if (name.endsWith(QLatin1Char(' ')))
        problem = "ends with a blank";
    else if (name.contains(QChar(u'\0')))
        problem = "holds a zero character";
    if (problem)
        throw CMyException(
            E_INVALIDARG,
            QStringLiteral("The name '%1' cannot be a column or table name: it %2.")
                .arg(QString(name).replace(QChar(u'\0'), QLatin1String("\\0")), QLatin1String(problem)));
    QByteArray quoted = ToUtf8(name);
    // Must happen before the outer backticks are added, or they would be doubled too: a`b becomes
    // `a``b`.
    quoted.replace('`', "``");
    return '`' + quoted + '`';
}

} // namespace sql
