// Prepared statements of the MySQL connection: parameter binding, execution and the bound
// result buffers.
#include "plenwick/database/MySqlInternal.h"

#include "platform/com/VarConversions.h"
#include "shared/foundation/LocaleFunctions.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/NumberFunctions.h"
#include "shared/foundation/TextFunctions.h"

#include <mysqld_error.h>

#include <algorithm>
#include <cstring>

namespace sql
{

namespace
{

// Scratch data of one input binding, alive until the statement has run.
struct InputBuffer
{
    union
    {
        int8_t i1;
        int16_t i2;
        int32_t i4;
        float r4;
        double r8;
    } number{};
    MYSQL_TIME time{};
    QByteArray bytes;
    unsigned long length = 0;
};

void SetTime(MYSQL_TIME& time, const DateTime& value, bool withTime, enum_mysql_timestamp_type kind)
{
    std::memset(&time, 0, sizeof time);
    time.year = static_cast<unsigned>(value.year);
    time.month = static_cast<unsigned>(value.month);
    time.day = static_cast<unsigned>(value.day);
    if (withTime)
    {
        time.hour = static_cast<unsigned>(value.hour);
        time.minute = static_cast<unsigned>(value.minute);
        time.second = static_cast<unsigned>(value.second);
    }
    time.neg = 0;
    time.second_part = 0;
    time.time_type = kind;
}

void BindBytes(MYSQL_BIND& bind, InputBuffer& buffer, enum_field_types type, QByteArray bytes)
{
    buffer.bytes = std::move(bytes);
    buffer.length = static_cast<unsigned long>(buffer.bytes.size());
    bind.buffer_type = type;
    // A null buffer would send NULL: an empty text is sent as an empty text.
    static char empty = 0;
    bind.buffer = buffer.bytes.isEmpty() ? &empty : buffer.bytes.data();
    bind.buffer_length = buffer.length;
    bind.length = &buffer.length;
}

// A text with a zero character: the server's text columns would keep it, but every reader of
// the program ends a text there, so it is refused rather than cut without a word.
QByteArray CheckedText(QByteArray bytes)
{
    if (bytes.contains('\0'))
        throw CMyException(E_INVALIDARG,
                           QStringLiteral("A text to be stored holds a zero character, which the database "
                                          "does not keep. Remove it and try again."));
    return bytes;
}

// Currency goes to the server as an invariant decimal text ("-1234.5000"): a locale's comma or
// digit grouping would be refused by strict mode or read as another amount.
QByteArray CurrencyText(const CY& value)
{
    return ToAnsi(CurrencyAmountText(value));
}

void BindValue(MYSQL_BIND& bind, InputBuffer& buffer, const Value& value)
{
    switch (value.GetType())
    {
    case Value::Null:
        bind.buffer_type = MYSQL_TYPE_NULL;
        break;
    case Value::Int8:
    case Value::UInt8:
        buffer.number.i1 = value.GetInt8();
        bind.buffer_type = MYSQL_TYPE_TINY;
        bind.buffer = &buffer.number;
        bind.is_unsigned = value.GetType() == Value::UInt8;
        break;
    case Value::Int16:
    case Value::UInt16:
        buffer.number.i2 = value.GetInt16();
        bind.buffer_type = MYSQL_TYPE_SHORT;
        bind.buffer = &buffer.number;
        bind.is_unsigned = value.GetType() == Value::UInt16;
        break;
    case Value::Int32:
    case Value::UInt32:
        buffer.number.i4 = value.GetInt32();
        bind.buffer_type = MYSQL_TYPE_LONG;
        bind.buffer = &buffer.number;
        bind.is_unsigned = value.GetType() == Value::UInt32;
        break;
    case Value::Float:
        buffer.number.r4 = value.GetFloat();
        bind.buffer_type = MYSQL_TYPE_FLOAT;
        bind.buffer = &buffer.number;
        break;
    case Value::Double:
        buffer.number.r8 = value.GetDouble();
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &buffer.number;
        break;
    case Value::Bool:
        buffer.number.i1 = value.GetBool() ? 1 : 0;
        bind.buffer_type = MYSQL_TYPE_TINY;
        bind.buffer = &buffer.number;
        break;
    case Value::String:
        BindBytes(bind, buffer, MYSQL_TYPE_STRING, CheckedText(value.GetText().ToCodePage(CP_UTF8)));
        break;
    case Value::Date:
        SetTime(buffer.time, value.GetDateTime(), true, MYSQL_TIMESTAMP_DATETIME);
        bind.buffer_type = MYSQL_TYPE_DATETIME;
        bind.buffer = &buffer.time;
        break;
    case Value::Currency:
        BindBytes(bind, buffer, MYSQL_TYPE_NEWDECIMAL, CurrencyText(value.GetCurrency()));
        break;
    case Value::Binary:
    {
        const QByteArray& bytes = value.GetBytes();
        buffer.length = static_cast<unsigned long>(bytes.size());
        bind.buffer_type = MYSQL_TYPE_BLOB;
        bind.buffer = bytes.isEmpty() ? nullptr : const_cast<char*>(bytes.constData());
        bind.buffer_length = buffer.length;
        bind.length = &buffer.length;
        break;
    }
    default:
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", "MySql", 794);
    }
}

void BindReference(MYSQL_BIND& bind, InputBuffer& buffer, const std::optional<ParamRef>& reference)
{
    if (!reference || !reference->data)
    {
        bind.buffer_type = MYSQL_TYPE_NULL;
        return;
    }
    void* data = const_cast<void*>(reference->data);
    switch (reference->type)
    {
    case Value::Int8:
    case Value::UInt8:
        bind.buffer_type = MYSQL_TYPE_TINY;
        bind.buffer = data;
        bind.is_unsigned = reference->type == Value::UInt8;
        break;
    case Value::Int16:
    case Value::UInt16:
        bind.buffer_type = MYSQL_TYPE_SHORT;
        bind.buffer = data;
        bind.is_unsigned = reference->type == Value::UInt16;
        break;
    case Value::Int32:
    case Value::UInt32:
        bind.buffer_type = MYSQL_TYPE_LONG;
        bind.buffer = data;
        bind.is_unsigned = reference->type == Value::UInt32;
        break;
    case Value::Float:
        bind.buffer_type = MYSQL_TYPE_FLOAT;
        bind.buffer = data;
        break;
    case Value::Double:
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = data;
        break;
    case Value::Bool:
        buffer.number.i1 = *static_cast<const uint8_t*>(data) ? 1 : 0;
        bind.buffer_type = MYSQL_TYPE_TINY;
        bind.buffer = &buffer.number;
        break;
    case Value::String:
        BindBytes(bind, buffer, MYSQL_TYPE_STRING,
                  CheckedText(static_cast<const Text*>(data)->ToCodePage(CP_UTF8)));
        break;
    case Value::Date:
        // A date by reference sends the date only.
        SetTime(buffer.time, *static_cast<const DateTime*>(data), false, MYSQL_TIMESTAMP_DATE);
        bind.buffer_type = MYSQL_TYPE_DATE;
        bind.buffer = &buffer.time;
        break;
    case Value::Currency:
        BindBytes(bind, buffer, MYSQL_TYPE_NEWDECIMAL, CurrencyText(*static_cast<const CY*>(data)));
        break;
    case Value::Binary:
    {
        const QByteArray& bytes = *static_cast<const QByteArray*>(data);
        buffer.length = static_cast<unsigned long>(bytes.size());
        bind.buffer_type = MYSQL_TYPE_BLOB;
        bind.buffer = bytes.isEmpty() ? nullptr : const_cast<char*>(bytes.constData());
        bind.buffer_length = buffer.length;
        bind.length = &buffer.length;
        break;
    }
    default:
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", "MySql", 866);
    }
}

} // namespace

bool MySql::PreparedStmtImpl::IsUtf8mb4() const
{
    MYSQL* mysql = m_connection ? *m_connection : nullptr;
    return mysql && QByteArray(mysql_character_set_name(mysql)).startsWith("utf8mb4");
}

bool MySql::PreparedStmtImpl::PrepareAgainAfterReconnect(unsigned error)
{
    // 1243: the client reconnected by itself while sending the execution (outside a transaction
    // only), and the new session does not know the statement's number, so the server ran
    // nothing. The session number the client reports is not always the new one yet when the
    // answer comes, so the error alone decides. A statement cut loose by an earlier reconnect
    // stays invalid (IsValid) for its owner to prepare again.
    if (error != ER_UNKNOWN_STMT_HANDLER)
        return false;
    MYSQL* mysql = m_connection ? *m_connection : nullptr;
    if (!mysql)
        return false;
    const auto session = static_cast<uint32_t>(mysql_thread_id(mysql));
    MYSQL_STMT* handle = mysql_stmt_init(mysql);
    if (!handle)
        return false;
    if (mysql_stmt_prepare(handle, m_sql.constData(), static_cast<unsigned long>(m_sql.size())) != 0)
    {
        mysql_stmt_close(handle);
        return false;
    }
    mysql_stmt_close(m_handle);
    m_handle = handle;
    m_sessionId = session;
    return true;
}

// The server refuses a text of a utf8mb4 column that is longer than the column holds with
// "Incorrect string value" (1366) once the text has characters of more than one byte. On a
// utf8mb4 connection every text the program sends is a correct value, so the refusal is one of
// length, and it is reported as such (1406).
// How many times a held statement follows its connection to a new session.
constexpr int kReconnectAttempts = 3;

[[noreturn]] void ThrowTextTooLong(const MySql::Error& e)
{
    QByteArray column;
    const QByteArray message(e.what());
    const int at = message.lastIndexOf("for column ");
    if (at >= 0)
    {
        column = message.mid(at + 11);
        const int end = column.indexOf(" at row");
        if (end >= 0)
            column.truncate(end);
    }
    throw MySql::Error("MySQL Error (1406): Data too long" +
                           (column.isEmpty() ? QByteArray() : " for column " + column) +
                           ": the text is longer than the database keeps there",
                       1406);
}

std::unique_ptr<sql::Result> MySql::PreparedStmt::Execute()
{
    // A connection that drops again while the statement is prepared anew (the client reconnects
    // each time) is followed a few times; each 1243 says the server ran nothing.
    for (int attempt = 0;; ++attempt)
    {
        try
        {
            return ExecuteOnce();
        }
        catch (const Error& e)
        {
            if (e.ErrorNumber() == ER_TRUNCATED_WRONG_VALUE_FOR_FIELD && m_impl->IsUtf8mb4())
                ThrowTextTooLong(e);
            if (attempt == kReconnectAttempts ||
                !m_impl->PrepareAgainAfterReconnect(static_cast<unsigned>(e.ErrorNumber())))
                throw;
        }
    }
}

std::unique_ptr<sql::Result> MySql::PreparedStmt::ExecuteOnce()
{
    MYSQL_STMT* statement = m_impl->m_handle;

    // One binding per placeholder: the statement's own count (never fewer, or the client would
    // read past the array), the count given at prepare time and every recorded index.
    size_t count = mysql_stmt_param_count(statement);
    if (m_impl->m_paramCount > 0)
        count = std::max(count, static_cast<size_t>(m_impl->m_paramCount));
    if (!m_params.empty())
        count = std::max(count, static_cast<size_t>(m_params.rbegin()->first + 1));
    std::vector<MYSQL_BIND> binds(count); // value-initialised: all zero
    std::vector<InputBuffer> buffers(count);
    for (size_t i = 0; i < count; ++i)
        binds[i].buffer_type = MYSQL_TYPE_NULL;
    for (const auto& [index, record] : m_params)
    {
        if (index < 0)
            continue;
        const auto i = static_cast<size_t>(index);
        if (record.byReference)
            BindReference(binds[i], buffers[i], record.reference);
        else
            BindValue(binds[i], buffers[i], record.value);
    }
    if (count > 0 && mysql_stmt_bind_param(statement, binds.data()) != 0)
        ThrowStatementError(statement);

    try
    {
        if (mysql_stmt_execute(statement) != 0)
            ThrowStatementError(statement);
        const auto affected = static_cast<int32_t>(mysql_stmt_affected_rows(statement));
        const auto insertId = static_cast<int64_t>(mysql_stmt_insert_id(statement));
        my_bool updateMaxLength = 1;
        mysql_stmt_attr_set(statement, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
        if (mysql_stmt_store_result(statement) != 0)
            ThrowStatementError(statement);
        auto result = std::make_unique<MySqlStmtResult>(m_impl, affected, insertId);
        result->BindColumns();
        return result;
    }
    catch (...)
    {
        mysql_stmt_free_result(statement);
        mysql_stmt_reset(statement);
        throw;
    }
}

MySqlStmtResult::MySqlStmtResult(std::shared_ptr<MySql::PreparedStmtImpl> impl, int32_t affectedRows,
                                 int64_t insertId)
    : m_impl(std::move(impl)), m_affectedRows(affectedRows)
{
    m_insertId = insertId;
}

MySqlStmtResult::~MySqlStmtResult()
{
    // Freeing the stored rows is all the next execution needs: no long data is ever sent and no
    // cursor is opened, so the server side of the statement has nothing to reset, and a reset
    // would cost a round trip to the server for every execution. Failed executions still reset.
    mysql_stmt_free_result(m_impl->m_handle);
}

void MySqlStmtResult::BindColumns()
{
    MYSQL_STMT* statement = m_impl->m_handle;
    MYSQL_RES* metadata = mysql_stmt_result_metadata(statement);
    if (!metadata)
        return;
    const unsigned count = mysql_num_fields(metadata);
    const MYSQL_FIELD* fields = mysql_fetch_fields(metadata);
    m_columns.resize(count);
    for (unsigned i = 0; i < count; ++i)
        m_columns[i] = MySqlColumn{fields[i].type, fields[i].charsetnr, fields[i].max_length};
    mysql_free_result(metadata);

    m_binds.resize(count); // value-initialised: all zero
    m_buffers.resize(count);
    for (unsigned i = 0; i < count; ++i)
    {
        MYSQL_BIND& bind = m_binds[i];
        Buffer& buffer = m_buffers[i];
        bind.is_null = &buffer.isNull;
        bind.error = &buffer.error;
        const unsigned long longest = std::max<unsigned long>(m_columns[i].maxLength, 1);
        const auto bytes = [&](enum_field_types type)
        {
            buffer.bytes.resize(longest);
            bind.buffer_type = type;
            bind.buffer = buffer.bytes.data();
            bind.buffer_length = longest;
            bind.length = &buffer.length;
        };
        switch (m_columns[i].type)
        {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            bytes(MYSQL_TYPE_DECIMAL);
            break;
        case MYSQL_TYPE_TINY:
            bind.buffer_type = MYSQL_TYPE_TINY;
            bind.buffer = &buffer.number;
            break;
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR:
            bind.buffer_type = MYSQL_TYPE_SHORT;
            bind.buffer = &buffer.number;
            break;
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_INT24:
            // A 64-bit value arrives cut to 32 bits, reported as truncated (the row still counts).
            bind.buffer_type = MYSQL_TYPE_LONG;
            bind.buffer = &buffer.number;
            break;
        case MYSQL_TYPE_FLOAT:
            bind.buffer_type = MYSQL_TYPE_FLOAT;
            bind.buffer = &buffer.number;
            break;
        case MYSQL_TYPE_DOUBLE:
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &buffer.number;
            break;
        case MYSQL_TYPE_NULL:
            bind.buffer_type = MYSQL_TYPE_NULL;
            break;
        case MYSQL_TYPE_TIMESTAMP:
            bind.buffer_type = MYSQL_TYPE_TIMESTAMP;
            bind.buffer = &buffer.time;
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_DATETIME:
            bind.buffer_type = MYSQL_TYPE_DATE;
            bind.buffer = &buffer.time;
            break;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            bytes(MYSQL_TYPE_BLOB);
            break;
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            bytes(MYSQL_TYPE_STRING);
            break;
        default:
            throw CMyException(E_FAIL, "E_FAIL", "MySql", 927);
        }
    }
    if (mysql_stmt_bind_result(statement, m_binds.data()) != 0)
        ThrowStatementError(statement);
}

bool MySqlStmtResult::Next()
{
    if (m_columns.empty())
        return false;
    const int status = mysql_stmt_fetch(m_impl->m_handle);
    return status == 0 || status == MYSQL_DATA_TRUNCATED;
}

bool MySqlStmtResult::Get(int column, Value* out)
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", "MySql", 535);
    if (out)
        *out = Value();
    const Buffer& buffer = m_buffers[static_cast<size_t>(column)];
    if (buffer.isNull || m_columns[static_cast<size_t>(column)].type == MYSQL_TYPE_NULL)
        return false;
    if (!out)
        return true;
    const MySqlColumn& description = m_columns[static_cast<size_t>(column)];
    const MYSQL_TIME& time = buffer.time;
    switch (description.type)
    {
    case MYSQL_TYPE_TINY:
        *out = Value(static_cast<int16_t>(buffer.number.i1));
        return true;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR:
        *out = Value(buffer.number.i2);
        return true;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
        *out = Value(buffer.number.i4);
        return true;
    case MYSQL_TYPE_FLOAT:
        *out = Value(buffer.number.r4);
        return true;
    case MYSQL_TYPE_DOUBLE:
        *out = Value(buffer.number.r8);
        return true;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATETIME:
        *out = Value(static_cast<int32_t>(time.year), static_cast<int32_t>(time.month),
                     static_cast<int32_t>(time.day), static_cast<int32_t>(time.hour),
                     static_cast<int32_t>(time.minute), static_cast<int32_t>(time.second));
        return true;
    case MYSQL_TYPE_DATE:
        *out = Value(static_cast<int32_t>(time.year), static_cast<int32_t>(time.month),
                     static_cast<int32_t>(time.day), 0, 0, 0);
        return true;
    case MYSQL_TYPE_TIME:
        *out = Value(0, 0, 0, static_cast<int32_t>(time.hour), static_cast<int32_t>(time.minute),
                     static_cast<int32_t>(time.second));
        return true;
    default:
    {
        const unsigned long length = std::min<unsigned long>(buffer.length, buffer.bytes.size());
        return ReadMySqlText(description, buffer.bytes.data(), length, out);
    }
    }
}

} // namespace sql
