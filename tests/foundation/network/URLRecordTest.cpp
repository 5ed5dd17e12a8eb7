#include <gtest/gtest.h>

#include <string>

#include "foundation/network/URLRecord.h"

namespace {

struct ParseCase {
    std::string text;
    std::string scheme, user, password, host;
    uint32_t port;
    std::string path, query;
    std::string formatted;  // empty: formats back to the text
};

TEST(URLRecordTest, ParsesAndFormats) {
    const std::string longScheme(40, 's');
    const std::string longQuery = "?" + std::string(599, 'q');
    const ParseCase cases[] = {
        {"ftp://joe:secret@example.com:8080/a/b?x=1", "ftp", "joe", "secret", "example.com", 8080, "/a/b", "?x=1", ""},
        {"host:80", "", "", "", "host", 80, "", "", "http://host:80"},
        {"http://example.com/search?author=a@b.com", "http", "", "", "example.com", 0, "/search",
         "?author=a@b.com", ""},
        {"http://example.com:81/a@b/c", "http", "", "", "example.com", 81, "/a@b/c", "", ""},
        {"joe@example.com/x", "", "joe", "", "example.com", 0, "/x", "", "http://joe@example.com/x"},
        {"joe:pw@example.com", "", "joe", "pw", "example.com", 0, "", "", "http://joe:pw@example.com"},
        {"joe@pw@example.com", "", "joe", "", "pw", 0, "@example.com", "", "http://joe@pw@example.com"},
        {"a:b@c@d/p", "", "a", "b", "c@d", 0, "/p", "", "http://a:b@c@d/p"},
        {"http://host:/p", "http", "", "", "host", 0, "/p", "", "http://host/p"},
        {longScheme + "://h", longScheme.substr(0, 31), "", "", "h", 0, "", "", longScheme.substr(0, 31) + "://h"},
        {"http://h/p" + longQuery, "http", "", "", "h", 0, "/p", longQuery.substr(0, 511),
         "http://h/p" + longQuery.substr(0, 511)},
        {"", "", "", "", "", 0, "", "", "http://"},
    };
    for (const ParseCase& c : cases) {
        URLRecord record;
        record.Parse(c.text.c_str());
        EXPECT_EQ(record.scheme, c.scheme) << c.text;
        EXPECT_EQ(record.user, c.user) << c.text;
        EXPECT_EQ(record.password, c.password) << c.text;
        EXPECT_EQ(record.host, c.host) << c.text;
        EXPECT_EQ(record.port, c.port) << c.text;
        EXPECT_EQ(record.path, c.path) << c.text;
        EXPECT_EQ(record.query, c.query) << c.text;
        EXPECT_STREQ(record.Format().c_str(), (c.formatted.empty() ? c.text : c.formatted).c_str()) << c.text;
        EXPECT_EQ(record.IsValid(), !c.scheme.empty() && !c.host.empty()) << c.text;
    }
}

TEST(URLRecordTest, LongPartsAreCutToTheirFields) {
    const std::string longHost(300, 'h');
    const std::string longPath = "/" + std::string(400, 'p');
    URLRecord record;
    record.Parse(("http://" + std::string(100, 'u') + ":" + std::string(100, 'w') + "@" + longHost + longPath).c_str());
    EXPECT_EQ(std::string(record.user), std::string(63, 'u'));
    EXPECT_EQ(std::string(record.password), std::string(63, 'w'));
    EXPECT_EQ(std::string(record.host), longHost.substr(0, 127));
    EXPECT_EQ(std::string(record.path), longPath.substr(0, 255));

    record.Clear();
    EXPECT_FALSE(record.IsValid());
    EXPECT_STREQ(record.Format().c_str(), "http://");
    record.Parse(nullptr);
    EXPECT_EQ(record.host[0], '\0');
}

}  // namespace
