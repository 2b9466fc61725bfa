// Running the design model's blob statement on a connection.
#include "plenwick/database/DesignBlob.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/database/SqlValue.h"

namespace
{
// Lets the design model read blobs through the sql layer: quoting and preparing are passed to the
// server, and the model's QVariant keys become sql values.
class SqlDesignBlobConnection final : public DesignBlobConnection
{
public:
    explicit SqlDesignBlobConnection(std::shared_ptr<sql::Server> server) : m_server(std::move(server)) {}

    QByteArray QuoteIdentifier(const QString& name) const override { return m_server->QuoteIdentifier(name); }

    // False means that no row matched, and `bytes` then keeps its old content. With several rows
    // the first one counts.
    bool SelectBlob(const QByteArray& statement, const std::vector<QVariant>& parameters,
                    std::vector<uint8_t>& bytes) override
    {
        std::unique_ptr<sql::PreparedStmt> prepared = m_server->Prepare(statement, int(parameters.size()));
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            const QVariant& p = parameters[i];
            // These three integer kinds are bound as 32-bit numbers, anything else as its text.
            const bool integer = p.userType() == QMetaType::Int || p.userType() == QMetaType::UInt ||
                                 p.userType() == QMetaType::LongLong;
            prepared->SetParam(int(i), integer ? sql::Value(int32_t(p.toInt())) : sql::Value(p.toString()));
        }
        std::unique_ptr<sql::Result> result = prepared->Execute();
        if (!result || !result->Next())
            return false;
        sql::Value value;
        result->Get(0, &value);
        const std::string blob = value.ToStdString();
        // Copied by range, not as a C string, so a zero byte inside the blob does not end it.
        bytes.assign(blob.begin(), blob.end());
        return true;
    }

private:
    std::shared_ptr<sql::Server> m_server;
};
} // namespace

std::shared_ptr<DesignBlobConnection> MakeDesignBlobConnection(std::shared_ptr<sql::Server> server)
{
    return std::make_shared<SqlDesignBlobConnection>(std::move(server));
}
