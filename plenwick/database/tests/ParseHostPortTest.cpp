// ParseHostPort: the host text the user types, with an optional port.
#include "plenwick/database/MySql.h"

#include <gtest/gtest.h>

namespace
{

// The port is the return value, 0 when none is given, and the text passed in is cut down to the
// host. The last colon separates them, so "a:b:3306" leaves "a:b".
TEST(ParseHostPort, AcceptsAHostWithOrWithoutAPort)
{
    const struct
    {
        const char* text;
        const char* host;
        unsigned port;
    } cases[] = {
        {"dbserver:3307", "dbserver", 3307},
        {"dbserver", "dbserver", 0},
        {"127.0.0.1:1", "127.0.0.1", 1},
        {"db:65535", "db", 65535},
        {"a:b:3306", "a:b", 3306},
        {"", "", 0},
        {"db:+3306", "db", 3306},
    };
    for (const auto& c : cases)
    {
        QString host = QString::fromUtf8(c.text);
        EXPECT_EQ(ParseHostPort(host), c.port) << c.text;
        EXPECT_EQ(host, QString::fromUtf8(c.host)) << c.text;
    }
}

// Ports run from 1 to 65535 in ASCII digits with nothing after them, and a port needs a host
// before it.
TEST(ParseHostPort, RejectsBadPortsWithTheWholeText)
{
    for (const char* text : {"dbserver:", "dbserver:0", "dbserver:65536", ":3306", "dbserver:33a", "db:-1",
                             "db:99999999999999999999", "db:3306 ", "db:３３０６"})
    {
        QString host = QString::fromUtf8(text);
        try
        {
            ParseHostPort(host);
            ADD_FAILURE() << text << " was accepted";
        }
        catch (const invalid_host_exception& e)
        {
            // A refused text must stay as the user typed it, so the host may be cut only after the
            // port has passed.
            EXPECT_EQ(host, QString::fromUtf8(text)) << "the text was changed";
            // Both encodings agree just for ASCII text, so the message is not compared for the
            // full-width digits.
            if (QString::fromUtf8(text).toLatin1() == QString::fromUtf8(text).toUtf8())
            {
                EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid host:port name");
            }
        }
    }
}

} // namespace
