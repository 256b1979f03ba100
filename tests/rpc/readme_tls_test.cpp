// The README's TLS set-up, run as written: its openssl commands make the certificate and print the fingerprint,
// and its stunnel file (addresses and paths moved into a temporary directory) fronts a stand-in node, which the
// console then reaches pinned, and refuses unpinned.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "core/utils/fingerprint.h"
#include "rpc/post.h"
#include "rpc/requests.h"
#include "support/child_process.h"
#include "support/fake_node.h"
#include "support/port_range.h"
#include "support/temp_dir.h"

#ifndef STAKEBOARD_README
#error "STAKEBOARD_README must name the README"
#endif

namespace stakeboard::rpc {
namespace {

using namespace std::chrono_literals;

// The fenced block after the README's "<!-- tls-snippet: NAME" marker, or "" when there is none.
std::string snippet(const std::string& readme, const std::string& name) {
    // The search text stops after the name, so the marker may carry more words before its end. A
    // name that begins another marker's name would match that one too, whichever comes first.
    const size_t marker = readme.find("<!-- tls-snippet: " + name);
    if (marker == std::string::npos) {
        return {};
    }
    const size_t open = readme.find("```", marker);
    // Starting after the line break skips the rest of the fence line, such as a language tag.
    const size_t start = readme.find('\n', open) + 1;
    const size_t close = readme.find("\n```", start);
    // The added 1 keeps the last line's own line break: a block with the lines A and B comes back
    // as "A\nB\n".
    return readme.substr(start, close - start + 1);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again and the loop ends. The searched text must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

TEST(ReadmeTlsTest, StunnelSnippetFrontsANodeThatIsPolledPinned) {
    test::TempDir dir;
    const std::string readme = test::ReadTextFile(STAKEBOARD_README);
    const std::string certificate = snippet(readme, "certificate");
    std::string config = snippet(readme, "stunnel");
    ASSERT_NE(certificate, "");
    ASSERT_NE(config, "");

    // The script first changes into the temporary directory, so files the README names by relative
    // path land there. With -e the shell stops at a failing command, so a later one cannot hide it
    // behind a zero exit code.
    test::WriteTextFile(dir.file("certificate.sh"), "cd '" + dir.path() + "'\n" + certificate);
    test::ChildProcess make("/bin/sh", {"-e", dir.file("certificate.sh")}, {{"PATH", "/usr/bin:/bin"}},
                            dir.file("certificate.err"));
    // Standard output is not kept by ChildProcess: the fingerprint is printed again into a file.
    ASSERT_EQ(make.waitFor(30s), 0) << test::ReadTextFile(dir.file("certificate.err"));
    // This relies on the README's commands having left the certificate in node.pem.
    test::ChildProcess print("/bin/sh",
                             {"-c", "cd '" + dir.path() +
                                        "' && openssl x509 -in node.pem -noout -fingerprint -sha256 "
                                        "> fingerprint.txt"},
                             {{"PATH", "/usr/bin:/bin"}}, dir.file("print.err"));
    ASSERT_EQ(print.waitFor(30s), 0);
    const std::string printed = test::ReadTextFile(dir.file("fingerprint.txt"));
    const size_t equals = printed.find('=');
    ASSERT_NE(equals, std::string::npos) << printed;
    // openssl prints a label, an equals sign and the digest. A SHA-256 digest is 32 bytes, so 64
    // hex digits and 31 colons make 95 characters; cutting there drops the line break.
    const std::optional<std::string> pin = utils::ParseFingerprint(printed.substr(equals + 1, 95));
    ASSERT_TRUE(pin) << printed;

    test::FakeNode node;
    const int port = test::FreePortRange(1);
    ASSERT_NE(port, 0);
    // These literals must match the README's text, because replaceAll changes nothing when it
    // finds no match. The listening address becomes a free loopback port, the target becomes the
    // fake node, and the certificate path becomes the directory the script wrote to.
    replaceAll(config, "0.0.0.0:28443", "127.0.0.1:" + std::to_string(port));
    replaceAll(config, "127.0.0.1:28011", "127.0.0.1:" + std::to_string(node.port()));
    replaceAll(config, "/etc/stunnel/", dir.path() + "/");
    test::WriteTextFile(dir.file("vorn-rpc.conf"), config);
    test::ChildProcess stunnel("/usr/bin/stunnel4", {dir.file("vorn-rpc.conf")}, {{"PATH", "/usr/bin:/bin"}},
                               dir.file("stunnel.err"));
    // stunnel needs a moment before it listens. The loop makes up to 500 tries 10 ms apart, about
    // five seconds, and ends at the first accepted connection.
    for (int i = 0; i < 500 && !test::Accepts(port); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(test::Accepts(port)) << test::ReadTextFile(dir.file("stunnel.err"));

    const std::string endpoint = "https://127.0.0.1:" + std::to_string(port);
    const Result<PostResult> unpinned = Post(endpoint, "u", "p", requests::GetInfo());
    // Without a pin the call must fail, and its message must contain the fingerprint in the form
    // ParseFingerprint returns, so the value an operator reads there is the one to pin.
    ASSERT_FALSE(unpinned);
    EXPECT_NE(unpinned.error().message.find(*pin), std::string::npos) << unpinned.error().message;
    // The refusal has to come before any HTTP request passes through the tunnel.
    EXPECT_TRUE(node.requests().empty());
    const Result<PostResult> pinned = Post(endpoint, "u", "p", requests::GetInfo(), *pin);
    ASSERT_TRUE(pinned) << pinned.error().message;
    // Exactly one request shows that the pinned call reached the node and the refused one left
    // nothing behind.
    ASSERT_EQ(node.requests().size(), 1u);
}

}  // namespace
}  // namespace stakeboard::rpc
