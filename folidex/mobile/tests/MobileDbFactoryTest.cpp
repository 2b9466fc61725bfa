/*
 * Checks the database copy made for a phone: its embedded pictures, its password row, its handling
 * of missing files and cancelling, and its upload. The fixture writes a small school export into a
 * scratch folder and builds a factory whose loader reads pictures from there. Each test prepares
 * an empty destination, calls create with a Reports object that records or cancels, and then looks
 * into the copy with SQL. The last test also sends the copy to a real server, whose port and
 * folder come from the environment.
 */
#include "folidex/mobile/MobileDbFactory.h"

#include "folidex/data/DbInterface.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/data/tests/SchoolFiles.h"
#include "folidex/mobile/Tftp.h"
#include "folidex/mobile/TftpCallback.h"
#include "platform/testsupport/ServiceMissing.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace
{
// Keeps each report in order. cancelAt counts from 1 and names the report that is answered with
// false; 0 never cancels.
struct Reports : MobileDbFactory::Callback
{
    bool progress(const std::string& text, unsigned percent) override
    {
        seen.emplace_back(text, percent);
        // The current report is already in seen, so cancelAt 2 cancels at the second one.
        return !(cancelAt && seen.size() == cancelAt);
    }
    std::vector<std::pair<std::string, unsigned>> seen;
    size_t cancelAt = 0;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Upper case, to match what SQLite's hex() returns: the bytes FF D8 give "FFD8".
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    // The unsigned type matters: a negative char would give an index outside the digits.
    for (unsigned char c : bytes)
        hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A school export: school.db whose students S1 and S2 name picture files and S3 has none, with
// the picture files in the images folder.
class MobileDbFactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(m_folder / "images");
        // S2 is left with a file name and no embedded picture, so its bytes can only come from the
        // images folder.
        fxtest::WriteSchoolDb(m_folder / "school.db", "update Images set _image_=null,_filename_='1002.jpg' "
                                                      "where _key_='S2';");
        WriteFile(m_folder / "images/1001.jpg", std::string("\xFF\xD8\xFF\xE0 first picture", 18));
        // The length is given because the text holds a zero byte, at which a plain C string would
        // end; 4 + 15 bytes make 19.
        WriteFile(m_folder / "images/1002.jpg", std::string("\xFF\xD8\xFF\xE1 second\0picture", 19));
        m_db = std::make_shared<SqliteDb>();
        m_db->connect(m_folder / "school.db");
        m_interface = std::make_unique<DbInterface>(*m_db, m_folder / "images", m_folder / "templates",
                                                    m_folder / "graphics");
    }
    // Builds a factory around a loader that reads the named file from the images folder. The
    // question is passed on for pictures that can't be loaded; by default there is none.
    MobileDbFactory factory(MobileDbFactory::ImageErrorQuestion question = {})
    {
        const std::string images = m_folder / "images";
        return MobileDbFactory(
            *m_interface,
            [images](Db::SubjectImage& image, std::string& error)
            {
                const std::string path = images + "/" + image.fileName;
                if (!std::filesystem::exists(path))
                {
                    error = "Missing image file '" + path + "'";
                    return false;
                }
                const std::string bytes = ReadAll(path);
                // Replaced by an image with the same file name that also carries the size and the
                // bytes.
                image = Db::SubjectImage(image.fileName, bytes.size(),
                                         std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end()));
                return true;
            },
            std::move(question));
    }
    std::string copyPath() const { return m_folder / "copy.db"; }
    // Also empties the copy of an earlier round, so what a test reads comes from its own call of
    // create.
    void makeDestination() const { WriteFile(copyPath(), ""); }

    // Members are destroyed in reverse order, so the interface and the database go before the
    // folder that holds their files.
    fxtest::ScratchFolder m_folder;
    std::shared_ptr<SqliteDb> m_db;
    std::unique_ptr<DbInterface> m_interface;
};
} // namespace

TEST_F(MobileDbFactoryTest, EmbedsEveryPictureWithProgress)
{
    makeDestination();
    Reports reports;
    ASSERT_TRUE(factory().create(copyPath(), "", reports));
    const std::string copying = "Copying database to temporary file", collecting = "Collecting images";
    // The collecting steps go by student, and S3 counts although it has no picture: 1 of 3 gives
    // 33, 2 of 3 gives 66.
    EXPECT_EQ(reports.seen,
              (std::vector<std::pair<std::string, unsigned>>{
                  {copying, 0}, {copying, 100}, {collecting, 33}, {collecting, 66}, {collecting, 100}}));
    EXPECT_EQ(fxtest::Shell(copyPath(),
                            "select _key_||':'||_filename_||':'||hex(_image_) from Images order by _key_"),
              "S1:1001.jpg:" + Hex(ReadAll(m_folder / "images/1001.jpg")) +
                  "\nS2:1002.jpg:" + Hex(ReadAll(m_folder / "images/1002.jpg")));
    // An empty password must leave no password row.
    EXPECT_EQ(fxtest::Shell(copyPath(), "select count(*) from File where _type_=0 and _name_=x'000A00'"),
              "0");
    // The viewer's own file keeps its file names.
    EXPECT_EQ(fxtest::Shell(m_folder / "school.db", "select count(*) from Images where _image_ is not null"),
              "0");
}

TEST_F(MobileDbFactoryTest, PasswordRowIsTheSha256OfTheUtf8Bytes)
{
    // A row of that name in the viewer's file is replaced, not doubled.
    fxtest::ExecFile(m_folder / "school.db", "insert into File values(0,x'000A00',0,x'00',0,null);");
    makeDestination();
    Reports reports;
    // The literal is split because the e would otherwise be read as a further digit of the escape
    // \x9F.
    const std::string password = "Gr\xC3\xBC\xC3\x9F"
                                 "e 2026";
    ASSERT_TRUE(factory().create(copyPath(), password, reports));
    WriteFile(m_folder / "password", password);
    // The expected digest comes from a separate program. The password file has no newline at its
    // end, which would change the digest.
    FILE* pipe = popen(("sha256sum < '" + (m_folder / "password") + "'").c_str(), "r");
    char line[128] = {};
    ASSERT_TRUE(fgets(line, sizeof line, pipe));
    pclose(pipe);
    // sha256sum prints 64 hex digits, for 32 bytes, before the file name; they are made upper case
    // to compare with hex().
    std::string digest(line, 64);
    for (char& c : digest)
        c = char(toupper(c));
    EXPECT_EQ(fxtest::Shell(copyPath(),
                            "select typeof(_name_)||':'||_v_type_||':'||_flag_||':'||hex(_v_value_) "
                            "from File where _type_=0 and _name_=x'000A00'"),
              "blob:0:0:" + digest);
}

TEST_F(MobileDbFactoryTest, UnreadablePictureIsSkippedOrCancelsWhenAsked)
{
    std::filesystem::remove(m_folder / "images/1002.jpg");
    // The answer to the question decides the outcome: true goes on without the picture, false
    // makes create return false.
    for (bool skip : {true, false})
    {
        makeDestination();
        Reports reports;
        std::vector<std::string> asked;
        const bool made = factory(
                              [&](const std::string& name, const std::string& error)
                              {
                                  asked.push_back(name + " | " + error);
                                  return skip;
                              })
                              .create(copyPath(), "", reports);
        EXPECT_EQ(made, skip);
        ASSERT_EQ(asked.size(), 1u);
        // The question gets the student's name, not the key or the file name, together with the
        // loader's own error text.
        EXPECT_EQ(asked[0], "Bob Baker | Missing image file '" + (m_folder / "images/1002.jpg") + "'");
        if (skip)
        {
            // The skipped picture keeps its row and file name, and just its bytes are null.
            EXPECT_EQ(fxtest::Shell(copyPath(), "select _key_||':'||_filename_||':'||typeof(_image_) "
                                                "from Images order by _key_"),
                      "S1:1001.jpg:blob\nS2:1002.jpg:null");
        }
    }
}

TEST_F(MobileDbFactoryTest, CancelWhileCopyingTouchesNoPicture)
{
    makeDestination();
    Reports reports;
    // The second report is the one that says copying has reached 100, so the cancel comes after
    // the copy and before the first picture.
    reports.cancelAt = 2;
    bool loaded = false;
    // The loader notes that it was called and would succeed, so loaded stays false only if no
    // picture was asked for.
    MobileDbFactory cancelled(*m_interface, [&](Db::SubjectImage&, std::string&) { return loaded = true; },
                              {});
    EXPECT_FALSE(cancelled.create(copyPath(), "secret", reports));
    EXPECT_FALSE(loaded);
}

TEST_F(MobileDbFactoryTest, CopyIsMadeThroughSqliteWhileTheLockIsKept)
{
    // Another connection of this process holds the write lock: a raw open and close of the file
    // anywhere in the process would drop it and let another process write.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((m_folder / "school.db").c_str(), &holder), SQLITE_OK);
    // begin immediate takes the write lock at once while others can still read. The change to
    // "Held" stays uncommitted until after the copy is checked.
    fxtest::Exec(holder, "begin immediate; update Subjects set Last='Held' where _key_='S1'");
    makeDestination();
    Reports reports;
    ASSERT_TRUE(factory().create(copyPath(), "", reports));
    // Had the lock been lost during create, this update would go through and the message would be
    // missing.
    EXPECT_NE(fxtest::Shell(m_folder / "school.db", "update Subjects set Last='Other' where _key_='S2'")
                  .find("database is locked"),
              std::string::npos);
    // The copy shows "Adams", the committed name, and not the pending "Held".
    EXPECT_EQ(fxtest::Shell(copyPath(), "select Last from Subjects order by _key_"), "Adams\nBaker\nCole");
    fxtest::Exec(holder, "commit");
    sqlite3_close(holder);
    EXPECT_TRUE(CanMakeMobileDb(*m_interface));
}

// The whole chain: the copy with its pictures sent to tftpd-hpa arrives byte for byte.
TEST_F(MobileDbFactoryTest, CopyWithPicturesArrivesIdenticalAtTftpdHpa)
{
    const char* port = std::getenv("PW_TFTPD_PORT");
    const char* dir = std::getenv("PW_TFTPD_DIR");
    if (!port || !dir)
        PW_SERVICE_MISSING("no tftpd-hpa (PW_TFTPD_PORT, PW_TFTPD_DIR)");
    makeDestination();
    Reports reports;
    ASSERT_TRUE(factory().create(copyPath(), "1234", reports));
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(uint16_t(std::atoi(port)));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    // Runs once with the large block size asked for and once with 0 in its place.
    for (unsigned blockSize : {10240u, 0u})
    {
        // The process id keeps runs that share the server's folder from using the same name.
        const std::string name =
            "school-" + std::to_string(blockSize) + "-" + std::to_string(::getpid()) + ".db";
        TftpCallback source(reports, copyPath());
        Tftp::Options options;
        options.blockSize = blockSize;
        ASSERT_TRUE(Tftp::put(server, name, source, options));
        EXPECT_EQ(ReadAll(std::string(dir) + "/" + name), ReadAll(copyPath()));
        // The upload reports through the same object as create, so its text is the latest one.
        EXPECT_EQ(reports.seen.back().first, "Uploading database to mobile device");
        std::remove((std::string(dir) + "/" + name).c_str());
    }
}
