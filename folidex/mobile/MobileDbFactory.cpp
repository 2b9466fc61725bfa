#include "folidex/mobile/MobileDbFactory.h"

#include "folidex/data/DbInterface.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/mobile/MobileText.h"

#include <tomcrypt.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
// The display names of the copy's students, by key in key order.
class SubjectsCallback : public Db::SubjectsQuery_Callback
{
public:
    explicit SubjectsCallback(Db::SchemaPtr schema) : m_schema(std::move(schema)) {}
    void onSubject(const std::string& key, std::string&, VariantList& values) override
    {
        m_names[key] = SubjectNames(*m_schema, values).displayName;
    }
    const std::map<std::string, std::string>& names() const { return m_names; }

private:
    Db::SchemaPtr m_schema;
    std::map<std::string, std::string> m_names;
};
} // namespace

bool CanMakeMobileDb(const DbInterface& db)
{
    return dynamic_cast<const ICopySqliteDbFile*>(db.db().get()) != nullptr;
}

std::array<uint8_t, 32> MobilePasswordDigest(const std::string& password)
{
    std::array<uint8_t, 32> digest{};
    hash_state state;
    if (sha256_init(&state) != CRYPT_OK ||
        sha256_process(&state, reinterpret_cast<const unsigned char*>(password.data()),
                       static_cast<unsigned long>(password.size())) != CRYPT_OK ||
        sha256_done(&state, digest.data()) != CRYPT_OK)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

MobileDbFactory::MobileDbFactory(DbInterface& db, ImageLoader loader, ImageErrorQuestion question)
    : m_db(db), m_loader(std::move(loader)), m_question(std::move(question))
{
}

bool MobileDbFactory::create(const std::string& destination, const std::string& password, Callback& callback)
{
    auto* source = dynamic_cast<ICopySqliteDbFile*>(m_db.db().get());
    if (!source)
        return false;
    const std::string copying = MobileTr("Copying database to temporary file");
    if (!callback.progress(copying, 0))
        return false;
    // SQLite reads the file under the connection's read lock: the live file is never opened
    // outside it, which would drop this process's locks on it.
    source->copyFile(destination);
    if (!callback.progress(copying, 100))
        return false;

    auto copy = std::make_shared<SqliteDb>();
    copy->connect(destination);
    SubjectsCallback subjects(copy->getSchema());
    copy->newSubjectsQuery()->query(nullptr, subjects);
    // One transaction for every picture: the copy is written once, not once per student.
    SqliteDb::Transaction transaction(copy->connection());
    transaction.begin();
    const std::string collecting = MobileTr("Collecting images");
    const size_t count = subjects.names().size();
    size_t done = 0;
    for (const auto& [key, name] : subjects.names())
    {
        // Only a file-name record changes; a skipped picture keeps its file name.
        Db::SubjectImage image = copy->queryImage(key);
        if (image.kind == 1)
        {
            std::string error;
            if (m_loader(image, error))
                copy->updateSubject(key, nullptr, &image, nullptr);
            else if (!m_question || !m_question(name, error))
                return false;
        }
        ++done;
        if (!callback.progress(collecting, unsigned(done * 100 / count)))
            return false;
    }
    transaction.commit();
    if (!password.empty())
    {
        const std::array<uint8_t, 32> digest = MobilePasswordDigest(password);
        copy->setPasswordDigest(std::vector<uint8_t>(digest.begin(), digest.end()));
    }
    copy->close();
    return true;
}
