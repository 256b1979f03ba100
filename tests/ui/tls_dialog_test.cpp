/*
 * Drives the add and edit forms against an answering node behind a TLS frontend and checks when a
 * certificate must be trusted by hand. The dialog tests take a certificate from the fixture's
 * authority, start a frontend that presents it, confirm the form and wait until it either asks or
 * closes. What the frontend and the node received shows whether anything was sent before the
 * operator agreed. The accepted pin is then read from the registry after the save queue has
 * settled. The last test needs no server: it sets a refusal in the peer's data and follows it to
 * the card.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/peer_operations.h"
#include "core/registry.h"
#include "rpc/client.h"
#include "ui/dialogs/peer_dialogs.h"
#include "ui/models/registry_reads.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/form_dialog.h"
#include "peer_page_fixture.h"
#include "support/tls_fixture.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;
using namespace std::chrono_literals;

// The add and edit forms over TLS, against a node behind a real TLS server with certificates made here.
class TlsDialogTest : public test::PeerPageTest {
protected:
    // Runs the click that should open the form, then looks the form up by name. A function that
    // returns a value cannot use ASSERT_NE, so a missing form is recorded here and the tests stop
    // on the null themselves.
    FormDialog* open(const char* name, const std::function<void()>& click) {
        click();
        auto* dialog = test::FindTopLevel<FormDialog>(QString::fromLatin1(name));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // Type and object name must both match; otherwise the result is null.
    template <typename W>
    static W* child(FormDialog* dialog, const char* name) {
        return dialog->findChild<W*>(QString::fromLatin1(name));
    }
    static void fill(FormDialog* dialog, const QString& ip, int port) {
        child<QLineEdit>(dialog, peerui::NameEntry)->setText(QStringLiteral("tls"));
        child<QLineEdit>(dialog, peerui::IpEntry)->setText(ip);
        child<QLineEdit>(dialog, peerui::PortEntry)->setText(QString::number(port));
        child<QLineEdit>(dialog, peerui::RpcUserEntry)->setText(QStringLiteral("user"));
        child<QLineEdit>(dialog, peerui::RpcPasswordEntry)->setText(QStringLiteral("pwd"));
    }
    // Finds the button on the built page, so build() has to come first.
    FormDialog* openAdd() {
        return open("addPeerDialog",
                    [this] { container_->page()->findChild<Button*>(QStringLiteral("addPeer"))->click(); });
    }
    // Asks by name instead of through the dialog's pointer, which may no longer be valid once the
    // form has closed.
    static bool closed(const char* name) { return test::CountTopLevel(QString::fromLatin1(name)) == 0; }
    // A visible certificate row is not enough: the form must also have finished its attempt, so
    // that the next click on confirm meets a form that is ready for it.
    static bool asking(FormDialog* dialog) {
        return child<QWidget>(dialog, peerui::CertificateRow)->isVisible() && !dialog->isBusy();
    }

    // The order of these members matters, as they are built from top to bottom: the authority
    // works in the directory, and the system store needs the authority's certificate. They are
    // destroyed in reverse, so the directory goes last.
    test::TempDir certificates;
    test::TestAuthority authority{certificates.path()};
    // Makes the test authority the system's CA for the length of a test. Certificates from Issue()
    // are then vouched for, while those from SelfSigned() are not.
    test::SystemCaOverride systemStore{authority.certificatePath()};
    test::AnsweringNode node;
};

// First contact with a self-signed certificate: the form shows it and asks, nothing goes to the node; ticked
// "信任此证书", the credentials are tested over TLS under that pin and the peer is added with it.
TEST_F(TlsDialogTest, AddShowsAnUntrustedCertificateAndAddsThePeerPinnedOnceTrusted) {
    const test::TestCertificate self = authority.SelfSigned("self", {});
    // The frontend listens on its own port, which is the one typed into the form, and passes
    // requests on to the node's port.
    test::TlsFrontend frontend(self, node.node.port(), certificates.path());
    build();
    FormDialog* dialog = openAdd();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(child<QWidget>(dialog, peerui::CertificateRow)->isVisible());
    fill(dialog, QStringLiteral("https://127.0.0.1"), frontend.port());
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    dialog->confirmButton()->click();
    // The first confirm must end in the question, not in a closed form.
    ASSERT_TRUE(WaitUntil([&] { return asking(dialog); }));

    auto* text = child<QLabel>(dialog, peerui::CertificateText);
    auto* trust = child<QCheckBox>(dialog, peerui::TrustCertificate);
    EXPECT_EQ(trust->text(), QStringLiteral("信任此证书"));
    EXPECT_EQ(trust->accessibleName(), QStringLiteral("信任此证书"));
    EXPECT_EQ(trust->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_FALSE(trust->isChecked());
    EXPECT_TRUE(text->text().contains(QString::fromStdString(self.fingerprint))) << text->text().toStdString();
    EXPECT_TRUE(text->text().contains(QString::fromStdString(self.subject)));
    EXPECT_TRUE(text->text().contains(QStringLiteral(" UTC")));
    EXPECT_TRUE(dialog->isVisible());
    // Checked on both sides: the node answered no request, and the frontend received none that it
    // might have failed to pass on. The user name and password have therefore not left the form.
    EXPECT_TRUE(node.node.requests().empty());
    EXPECT_TRUE(frontend.received().empty());
    EXPECT_EQ(peerCount(), 0u);

    // The second confirm goes through the same button; only the ticked box makes the difference.
    trust->setChecked(true);
    dialog->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([] { return closed("addPeerDialog"); }));
    test::SettleSaves();
    const std::string endpoint = "https://127.0.0.1:" + std::to_string(frontend.port());
    auto added = peerAt(endpoint);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->TlsPin, self.fingerprint);
    // Exactly one request, the test of the credentials. The same count at the frontend shows that
    // it came over TLS and not to the node directly.
    ASSERT_EQ(node.node.requests().size(), 1u);
    EXPECT_EQ(frontend.received().size(), 1u);
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("information")), 0);
    // Saved with its pin; the panels' client carries it and reaches the node over TLS.
    ASSERT_TRUE(LoadNodeManagement());
    // Loading fills the registry from the file, so the peer is looked up again; the earlier
    // pointer would only show what was held before the load.
    added = peerAt(endpoint);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->TlsPin, self.fingerprint);
    EXPECT_TRUE(PeerClient(*added).GetInfo());
    // The second request is the GetInfo call above, made with the pin read back from the file.
    EXPECT_EQ(node.node.requests().size(), 2u);
}

// A certificate a system CA vouches for needs no question and no pin.
TEST_F(TlsDialogTest, AddOfACaSignedNodeAsksNothing) {
    // Issued by the authority that the fixture has set as the system's CA, unlike the self-signed
    // certificate of the test before.
    const test::TestCertificate signedByCa = authority.Issue("signed", {});
    test::TlsFrontend frontend(signedByCa, node.node.port(), certificates.path());
    build();
    FormDialog* dialog = openAdd();
    ASSERT_NE(dialog, nullptr);
    fill(dialog, QStringLiteral("https://127.0.0.1"), frontend.port());
    dialog->confirmButton()->click();
    // Nothing ticks the trust box here, so a form that asked would stay open and this wait would
    // fail.
    ASSERT_TRUE(WaitUntil([] { return closed("addPeerDialog"); }));
    test::SettleSaves();
    auto added = peerAt("https://127.0.0.1:" + std::to_string(frontend.port()));
    ASSERT_NE(added, nullptr);
    // An empty pin means that the system's CAs decide, so a renewed certificate from one of them
    // raises no question.
    EXPECT_EQ(added->TlsPin, "");
    EXPECT_EQ(node.node.requests().size(), 1u);
}

// The node shows another certificate than the one trusted: the edit form names both and saves the new pin only
// once the operator trusts it.
TEST_F(TlsDialogTest, EditAcceptsAChangedCertificateOnlyWhenTrusted) {
    const test::TestCertificate first = authority.SelfSigned("first", {});
    const test::TestCertificate second = authority.SelfSigned("second", {});
    // The frontend presents the second certificate while the peer below is pinned to the first, as
    // if the node had changed its certificate.
    test::TlsFrontend frontend(second, node.node.port(), certificates.path());
    const std::string endpoint = frontend.endpoint();
    auto peer = addPeer("tls", endpoint);
    {
        // The pin and the credentials are set before the page is built, so the edit form opens
        // with them and needs no filling in.
        std::lock_guard lock(registryLock);
        peer->TlsPin = first.fingerprint;
        peer->RpcUser = "user";
        peer->RpcPwd = "pwd";
    }
    build();
    FormDialog* dialog = open("editPeerDialog", [&] { cardOf(endpoint).edit->click(); });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QLineEdit>(dialog, peerui::IpEntry)->text(), QStringLiteral("https://127.0.0.1"));
    EXPECT_EQ(child<QLineEdit>(dialog, peerui::PortEntry)->text(), QString::number(frontend.port()));
    // Confirmed without a change to any entry: the certificate is checked all the same.
    dialog->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return asking(dialog); }));
    const QString text = child<QLabel>(dialog, peerui::CertificateText)->text();
    EXPECT_TRUE(text.contains(QString::fromStdString(first.fingerprint))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(second.fingerprint))) << text.toStdString();
    {
        // While the form is asking, the old pin must still be stored. The block releases the lock
        // before the form is confirmed again, as saving the peer needs the registry too.
        std::lock_guard lock(registryLock);
        EXPECT_EQ(peer->TlsPin, first.fingerprint);
    }
    EXPECT_TRUE(frontend.received().empty());

    child<QCheckBox>(dialog, peerui::TrustCertificate)->setChecked(true);
    dialog->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([] { return closed("editPeerDialog"); }));
    test::SettleSaves();
    // A settled save does not mean that the request has arrived, so its count is waited for and
    // not read at once.
    ASSERT_TRUE(WaitUntil([&] { return node.node.requests().size() == 1; }));  // the test after the save
    std::lock_guard lock(registryLock);
    EXPECT_EQ(peer->TlsPin, second.fingerprint);
}

// A switched-on peer whose certificate the poller refused is offline for that reason on its card: the latency
// field says so, its tooltip and accessible description give the whole reason; an update that gets through
// brings the latency back.
TEST_F(TlsDialogTest, CardOfARefusedCertificateSaysWhy) {
    auto peer = addPeer("tls", "https://127.0.0.1:1443", std::string(DefaultGroupName), true);
    // The reason keeps its source text and its two fingerprints apart until shown. This test
    // installs no translator, so the card must show exactly what original() gives.
    const Text reason(QT_TRANSLATE_NOOP("CoreText",
                                        "节点证书已变更：已信任的指纹为 %1，节点出示的指纹为 %2。"
                                        "未发送任何请求；确认更换后请在编辑节点中信任新证书"),
                      std::string("AA:AA"), std::string("BB:BB"));
    {
        std::lock_guard lock(registryLock);
        // The state a refused poll leaves behind is set by hand, so nothing has to listen on the
        // peer's port.
        peer->PeerData->Online = false;
        peer->PeerData->CertificateRefusal = reason;
    }
    build();
    tick();
    const peerui::PeerCard& card = cardOf(peer->Index);
    EXPECT_EQ(card.latency->text(), QStringLiteral("证书被拒绝"));
    EXPECT_EQ(card.latency->toolTip(), QString::fromStdString(reason.original()));
    EXPECT_EQ(card.latency->accessibleDescription(), QString::fromStdString(reason.original()));
    {
        std::lock_guard lock(registryLock);
        peer->PeerData->Online = true;
        // An empty Text stands for no refusal. It is cleared together with the return to online,
        // and the next tick must drop both the wording and the tooltip.
        peer->PeerData->CertificateRefusal = Text();
        peer->POSTUsedTime = 3;
    }
    tick();
    // Only the refusal's absence is checked, so the way a latency is written can change without
    // touching this test.
    EXPECT_NE(card.latency->text(), QStringLiteral("证书被拒绝"));
    EXPECT_EQ(card.latency->toolTip(), QString());
}

}  // namespace
}  // namespace stakeboard::ui
