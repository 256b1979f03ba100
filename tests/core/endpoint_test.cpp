#include <gtest/gtest.h>

#include <string>

#include "core/utils/endpoint.h"

namespace stakeboard::utils {
namespace {

struct Case {
    std::string text;
    std::string canonical;  // empty: refused
    std::string reason;     // the refusal's text, for a refused case
};

// Every text as an operator could type it or a hand-edited file could hold it: the address it reaches, or the
// reason it is refused.
TEST(EndpointTest, TypedTextsReachTheDecimalAddressOrAreRefused) {
    const Case cases[] = {
        // Plain and padded: parts are decimal, whatever their zeros.
        {"127.0.0.1:28011", "127.0.0.1:28011", ""},
        {"127.000.000.010:28011", "127.0.0.10:28011", ""},
        {"010.000.000.001:80", "10.0.0.1:80", ""},
        {"001.002.003.004:00080", "1.2.3.4:80", ""},
        {"0.0.0.0:1", "0.0.0.0:1", ""},
        {"255.255.255.255:65535", "255.255.255.255:65535", ""},
        {"10.0.0.1", "10.0.0.1:80", ""},  // no port: 80
        // Octal-looking parts are read as decimal, so 010 is ten and 08, 09 are eight and nine.
        {"08.09.010.017:1", "8.9.10.17:1", ""},
        // Hexadecimal-looking, shortened or packed forms a resolver would take as numbers.
        {"0x7f.0.0.1:80", "", "IP地址格式错误"},
        {"0x7f000001:80", "", "IP地址格式错误"},
        {"127.1:80", "", "IP地址格式错误"},
        {"2130706433:80", "", "IP地址格式错误"},
        {"1.2.3.0x4:80", "", "IP地址格式错误"},
        {"1.2.3.4.5:80", "", "IP地址格式错误"},
        {"1.2.3.:80", "", "IP地址格式错误"},
        {".1.2.3:80", "", "IP地址格式错误"},
        {":80", "", "IP地址格式错误"},
        // Out of range.
        {"256.0.0.1:80", "", "IP地址格式错误"},
        {"1.2.3.0004:80", "", "IP地址格式错误"},
        {"1.2.3.4:0", "", "端口格式错误"},
        {"1.2.3.4:65536", "", "端口格式错误"},
        {"1.2.3.4:000080", "", "端口格式错误"},
        {"1.2.3.4:", "", "端口格式错误"},
        {"1.2.3.4:+80", "", "端口格式错误"},
        {"1.2.3.4:8x", "", "端口格式错误"},
        {"1.2.3.4:80:81", "", "地址格式错误：IPv6 地址应写在方括号内，端口只能有一个"},
        // User info, a path, a query: not an endpoint.
        {"u:p@1.2.3.4:80", "", "地址不能含有用户信息"},
        {"@1.2.3.4:80", "", "地址不能含有用户信息"},
        {"1.2.3.4:80/x", "", "地址不能含有路径"},
        {"1.2.3.4:80?a=b", "", "地址不能含有路径"},
        {"1.2.3.4:80#f", "", "地址不能含有路径"},
        {"1.2.3.4\\@8.8.8.8:80", "", "地址不能含有用户信息"},
        {"http://1.2.3.4:80", "", "地址不能含有路径"},
        // Blanks and control characters.
        {"", "", "地址不能为空"},
        {" 1.2.3.4:80", "", "地址不能含有空格"},
        {"1.2.3.4:80 ", "", "地址不能含有空格"},
        {"1.2.3.4:80\r", "", "地址含有控制字符"},
        {"1.2.3.4:80\n", "", "地址含有控制字符"},
        {"1.2.3.4\r\nHost: x:80", "", "地址含有控制字符"},
        {"1.2.3.4:8\x7f", "", "地址含有控制字符"},
        {std::string("1.2.3.4\0:80", 11), "", "地址含有控制字符"},
        {"\t1.2.3.4:80", "", "地址含有控制字符"},
        {"１.2.3.4:80", "", "地址只能由英文字母、数字和符号组成"},
        // IPv6 in brackets and host names keep working, in canonical form.
        {"[::1]:8080", "[::1]:8080", ""},
        {"[0:0:0:0:0:0:0:1]:8080", "[::1]:8080", ""},
        {"[FE80::A]", "[fe80::a]:80", ""},
        {"[fe80::1%eth0]:80", "", "IPv6 地址不能带网络接口"},
        {"[::1:80", "", "IPv6 地址格式错误"},
        {"[1.2.3.4]:80", "", "IPv6 地址格式错误"},
        {"[::1]x:80", "", "地址格式错误"},
        {"::1", "", "地址格式错误：IPv6 地址应写在方括号内，端口只能有一个"},
        {"localhost:8080", "localhost:8080", ""},
        {"Node-1.Example.COM:21000", "node-1.example.com:21000", ""},
        {"0x7f.example:80", "0x7f.example:80", ""},
        {"-bad.example:80", "", "主机名格式错误"},
        {"a..b:80", "", "主机名格式错误"},
        {"localhost.:80", "", "主机名格式错误"},
        {"under_score:80", "", "主机名格式错误"},
    };
    for (const Case& c : cases) {
        const Result<Endpoint> parsed = ParseEndpoint(c.text);
        if (c.canonical.empty()) {
            ASSERT_FALSE(parsed) << c.text << " reached " << parsed->Canonical();
            EXPECT_EQ(parsed.error().message, c.reason) << c.text;
        } else {
            ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
            EXPECT_EQ(parsed->Canonical(), c.canonical) << c.text;
        }
    }
}

TEST(EndpointTest, PaddedAddressKeepsItsBytesAndHostHeaderLeavesOutPort80) {
    const Result<Endpoint> padded = ParseEndpoint("127.000.000.010:28011");
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->kind, Endpoint::Kind::IPv4);
    EXPECT_EQ(padded->ipv4, (std::array<uint8_t, 4>{127, 0, 0, 10}));
    EXPECT_EQ(padded->port, 28011);
    EXPECT_EQ(padded->HostHeader(), "127.0.0.10:28011");
    EXPECT_EQ(ParseEndpoint("010.0.0.1:080")->HostHeader(), "10.0.0.1");
    EXPECT_EQ(ParseEndpoint("[::1]:80")->HostHeader(), "[::1]");
    EXPECT_EQ(ParseEndpoint("[::1]:81")->UrlHost(), "[::1]");
}

// "https://" is the one scheme an endpoint may carry: the node is reached over TLS, on 443 unless written.
TEST(EndpointTest, HttpsSchemeChoosesTlsAndItsDefaultPort) {
    const struct {
        std::string text;
        std::string canonical;  // empty: refused
        bool tls;
        std::string url;
        std::string hostHeader;
    } cases[] = {
        {"https://10.0.0.1:8443", "10.0.0.1:8443", true, "https://10.0.0.1:8443/rpc", "10.0.0.1:8443"},
        {"HTTPS://010.0.0.1", "10.0.0.1:443", true, "https://10.0.0.1:443/rpc", "10.0.0.1"},
        {"https://Node.Example.com:443", "node.example.com:443", true, "https://node.example.com:443/rpc",
         "node.example.com"},
        {"https://[::1]:80", "[::1]:80", true, "https://[::1]:80/rpc", "[::1]:80"},
        {"10.0.0.1:443", "10.0.0.1:443", false, "http://10.0.0.1:443/rpc", "10.0.0.1:443"},
        {"10.0.0.1", "10.0.0.1:80", false, "http://10.0.0.1:80/rpc", "10.0.0.1"},
        {"https://", "", false, "", ""},
        {"https://u:p@10.0.0.1:443", "", false, "", ""},
        {"https://10.0.0.1:443/rpc", "", false, "", ""},
        {"https:/10.0.0.1:443", "", false, "", ""},
        {"ftp://10.0.0.1:21", "", false, "", ""},
        {"https://https://10.0.0.1", "", false, "", ""},
    };
    for (const auto& c : cases) {
        const Result<Endpoint> parsed = ParseEndpoint(c.text);
        if (c.canonical.empty()) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
        EXPECT_EQ(parsed->Canonical(), c.canonical) << c.text;
        EXPECT_EQ(parsed->tls, c.tls) << c.text;
        EXPECT_EQ(parsed->Url("/rpc"), c.url) << c.text;
        EXPECT_EQ(parsed->HostHeader(), c.hostHeader) << c.text;
    }
    EXPECT_EQ(ParseEndpoint("https://").error().message, "地址不能为空");
    EXPECT_TRUE(SameEndpoint("https://10.0.0.1:443", "10.0.0.1:443"));  // one port, whichever scheme
}

TEST(EndpointTest, SameEndpointComparesParsedAddresses) {
    EXPECT_TRUE(SameEndpoint("127.0.0.1:80", "127.000.000.001:80"));
    EXPECT_TRUE(SameEndpoint("127.0.0.1", "127.0.0.1:80"));
    EXPECT_TRUE(SameEndpoint("LOCALHOST:1", "localhost:1"));
    EXPECT_TRUE(SameEndpoint("[::1]:1", "[0::1]:1"));
    EXPECT_FALSE(SameEndpoint("127.0.0.1:80", "127.0.0.1:81"));
    EXPECT_FALSE(SameEndpoint("127.0.0.1:80", "127.0.0.2:80"));
    EXPECT_FALSE(SameEndpoint("localhost:80", "127.0.0.1:80"));  // a name is not resolved to compare
    EXPECT_TRUE(SameEndpoint("x y", "x y"));                     // neither parses: equal text only
    EXPECT_FALSE(SameEndpoint("x y", "x  y"));
}

}  // namespace
}  // namespace stakeboard::utils
