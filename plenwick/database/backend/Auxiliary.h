// The auxiliary blob store of a database job: where the large binary data of the job lives
// (reduced copies of the images, backgrounds, masks, graphics), either in an SQLite file of the
// job's own or in the "<job database>_aux" schema on the server.
//
// Use: `CTheDocumentSQL::GetAuxiliaryStore(writable, create)` gives the open job's store (null
// when the job has none). Prepare the statements on it as written for the SQLite file (tables
// ImageSizes, Images, Backgrounds, Masks, Graphics; link columns ExtImageID, ExtBackgroundID,
// ExtMaskID, ExtGraphicID); on the server's store they are rewritten to its schema. Blobs are
// bound and read as byte arrays; `BitmapFromBlob` and `SaveBitmapToBlob` convert engine
// bitmaps. Keep the store object only for the operation; main thread only.
#pragma once

#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/document/DocumentTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

struct IStream;

namespace sql
{
class PreparedStmt;
class Server;
class Sqlite;
} // namespace sql

/// One store of blobs. Its statements are the caller's own; the server's store hands out the job's
/// cached ones, whose parameters it clears first.
class CTheDocumentSQL::Auxiliary
{
public:
    virtual ~Auxiliary();
    /// True for the SQLite file, false for the server's schema.
    virtual bool IsLocal() const = 0;
    /// A new statement of `sql` (written for the SQLite file's tables); database errors throw
    /// the connection's error.
    virtual std::unique_ptr<sql::PreparedStmt> Prepare(const QByteArray& sql) = 0;
    /// The connection the statements run on (for a transaction around several writes).
    virtual sql::Server& Connection() = 0;
};

/// The store in a job's SQLite file.
class SqliteAuxiliary : public CTheDocumentSQL::Auxiliary
{
public:
    explicit SqliteAuxiliary(std::shared_ptr<sql::Sqlite> connection);
    bool IsLocal() const override;
    std::unique_ptr<sql::PreparedStmt> Prepare(const QByteArray& sql) override;
    sql::Server& Connection() override;
    const std::shared_ptr<sql::Sqlite>& SqliteConnection() const { return m_connection; }

private:
    std::shared_ptr<sql::Sqlite> m_connection;
};

/// The store in the server's "_aux" schema, over the job database's own connection (which must
/// outlive the store object). With the job's statement cache its statements are prepared once
/// per connection and handed out from there (a read is then one round trip).
class MysqlAuxiliary : public CTheDocumentSQL::Auxiliary
{
public:
    MysqlAuxiliary(sql::Server& server, const QString& schema, StatementCache* statements = nullptr);
    bool IsLocal() const override;
    /// Prepares `RewriteStatement` of the text (through the statement cache when there is one).
    std::unique_ptr<sql::PreparedStmt> Prepare(const QByteArray& sql) override;
    sql::Server& Connection() override;

    /// The text for the server's schema: every "Ext" deleted, then each of the table names
    /// ImageSizes, Images, Backgrounds, Masks and Graphics (case-sensitive, ImageSizes before
    /// Images) prefixed by the quoted schema name and a dot. The schema name is quoted by the
    /// server's QuoteIdentifier (a name it refuses throws E_INVALIDARG) and is never rewritten.
    static QByteArray RewriteStatement(const QByteArray& sql, const QByteArray& quotedSchema);

private:
    sql::Server& m_server;
    QByteArray m_quotedSchema;
    StatementCache* m_statements;
};

/// The statements that make a new SQLite store, in the order they run.
const QStringList& AuxiliarySchemaScript();

/// A store over the SQLite file at `path`, or null. Not writable: opened read-only. Writable:
/// opened for reading and writing; a missing file is made (with the schema) only with `create`,
/// and an existing file that does not open is never replaced. A file that cannot be made gives
/// null and is removed again.
std::unique_ptr<SqliteAuxiliary> OpenSqliteAuxiliary(const QString& path, bool writable, bool create);

/// The schema of the server's store: the database of the global connection, then "_aux".
QString AuxiliaryMysqlSchemaName();
/// ".auxiliary", the extension of a store file after the job's auxiliary name.
QString AuxiliaryFileExtension();

/// The preview budget of an image type when its size list has none: 524288 for group images
/// (-1), 65536 for every other type.
int DefaultDraftSize(int imageType);

/// The preview sizes (KiB, ascending, with their JPEG quality) a new store takes for an image type
/// when the job database offers none (a database set up without its default rows): 100 and 512
/// for individual images (-2), 512 for group images (-1).
std::vector<AuxiliaryImageSize> DefaultPreviewSizes(int imageType);

/// A bitmap read from a stored blob (the engine's stream form or a picture file); null for an
/// empty blob or one the engine cannot read. Throws CMyException E_CANNOT_CREATE_BITMAP when
/// the engine's bitmap lacks the interface that reads it.
BitmapPtr BitmapFromBlob(IStream* blob);
BitmapPtr BitmapFromBlob(const QByteArray& blob);
/// Writes the bitmap's stream form into `stream`; `option` is the row predictor (0 none, 1
/// left, 2 average; the bitmap's own stream options are left as they were). False for no
/// bitmap or a failure.
bool SaveBitmapToBlob(jvxImage::IBitmap* bitmap, IStream* stream, int option);
/// Writes the bitmap as a JPEG file's bytes into `stream` (grey for an 8-bit bitmap, through a
/// temporary file that is removed in every case). False for no bitmap or a failure.
bool SaveBitmapToBlobViaFile(jvxImage::IBitmap* bitmap, IStream* stream);
