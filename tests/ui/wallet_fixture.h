#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/registry.h"
#include "peer_page_fixture.h"
#include "support/fake_node.h"
#include "ui/models/peer_model.h"
#include "ui/pages/detail_page.h"
#include "ui/panels/operation_panel.h"
#include "ui/widgets/accordion.h"
#include "ui/widgets/button.h"
#include "ui/widgets/select.h"

namespace stakeboard::test {

// Base units in a coin.
inline constexpr uint64_t Coin = 100000000;

// One address of a test wallet.
struct TestAddress {
    std::string name;
    std::string address;
    int64_t index = 0;
    int64_t peerType = 4;
    double balance = 0;
};

// A node's wallet RPC on 127.0.0.1: answers each method with a body the test sets ({"code":2000} when
// none is set), optionally after a delay, and records every request.
class WalletNode {
public:
    WalletNode() {
        node.setReply([this](const httplib::Request& req, httplib::Response& res) {
            std::string body = R"({"code":2000})";
            int delayMs = 0;
            {
                std::lock_guard lock(mutex_);
                delayMs = delayMs_;
                for (const auto& [method, reply] : replies_) {
                    if (req.body.find("\"method\":\"" + method + "\"") != std::string::npos) {
                        body = reply;
                    }
                }
                for (const auto& [method, ms] : methodDelays_) {
                    if (req.body.find("\"method\":\"" + method + "\"") != std::string::npos) {
                        delayMs = ms;
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            res.set_content(body, "application/json");
        });
    }
    void setReply(const std::string& method, std::string body) {
        std::lock_guard lock(mutex_);
        replies_[method] = std::move(body);
    }
    void setDelay(int ms) {
        std::lock_guard lock(mutex_);
        delayMs_ = ms;
    }
    // A delay for `method` alone, in place of the common one.
    void setDelay(const std::string& method, int ms) {
        std::lock_guard lock(mutex_);
        methodDelays_[method] = ms;
    }
    // The bodies of the requests for `method`, in order.
    std::vector<std::string> bodies(const std::string& method) const {
        std::vector<std::string> found;
        for (const RecordedRequest& request : node.requests()) {
            if (request.body.find("\"method\":\"" + method + "\"") != std::string::npos) {
                found.push_back(request.body);
            }
        }
        return found;
    }
    std::string endpoint() const { return node.endpoint(); }

    FakeNode node;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> replies_;
    std::map<std::string, int> methodDelays_;
    int delayMs_ = 0;
};

// The detail page of one peer whose live data the test writes directly, as the poller would.
class DetailPageTest : public PeerPageTest {
protected:
    // A peer at `endpoint` whose wallet holds `addresses` (labels "name   address", or the bare address for
    // an unnamed one), at height `height` with blocks `blockTime` ns apart.
    std::shared_ptr<Peer> walletPeer(const std::string& endpoint, const std::vector<TestAddress>& addresses,
                                     bool actived = true, uint64_t height = 1000, uint64_t blockTime = 3000000000) {
        auto peer = addPeer("节点", endpoint, std::string(DefaultGroupName), actived);
        setWallet(peer, addresses, height, blockTime);
        return peer;
    }

    static void setWallet(const std::shared_ptr<Peer>& peer, const std::vector<TestAddress>& addresses,
                          uint64_t height = 1000, uint64_t blockTime = 3000000000) {
        auto data = std::make_shared<PeerData>();
        data->Online = true;
        data->BlockHeight = height;
        data->HighestBlock = height;
        data->BlockTime = blockTime;
        data->WitnessPeerMiningDeposit = 10000 * Coin;
        data->CommunityPeerMiningDeposit = 1000 * Coin;
        data->LightPeerMiningDeposit = 10 * Coin;
        for (const TestAddress& a : addresses) {
            auto info = std::make_shared<AddressInfo>();
            info->Index = a.index;
            info->Name = a.name;
            info->Address = a.address;
            info->PeerType = a.peerType;
            info->Balance = a.balance;
            data->Addresses.push_back(info);
            auto label = std::make_shared<AddressNameOut>();
            label->Label = a.name.empty() ? a.address : a.name + "   " + a.address;
            label->Address = a.address;
            data->AddressNameListOut.push_back(label);
        }
        std::lock_guard lock(registryLock);
        peer->PeerData = data;
    }

    // Opens the page from the peer's card, as the operator does.
    QWidget* openPage(const std::shared_ptr<Peer>& peer) {
        build();
        const ui::peerui::PeerCard& card = cardOf(peer->Index);
        if (card.name == nullptr) {
            return nullptr;
        }
        card.name->click();
        page_ = container_->page();
        return page_;
    }

    template <typename T = QWidget>
    T* child(const char* name) const {
        T* found = page_ == nullptr ? nullptr : page_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    ui::Accordion* accordion() const { return child<ui::Accordion>("accordionItem"); }
    ui::Select* addressSelect() const { return child<ui::Select>("addrSelectText"); }

    QStringList sectionTitles() const {
        QStringList titles;
        ui::Accordion* sections = accordion();
        for (int i = 0; sections != nullptr && i < sections->count(); ++i) {
            titles << sections->header(i)->accessibleName();
        }
        return titles;
    }

    // The panel of the section titled `title`, or null.
    template <typename T>
    T* section(const QString& title) const {
        ui::Accordion* sections = accordion();
        for (int i = 0; sections != nullptr && i < sections->count(); ++i) {
            if (sections->header(i)->accessibleName() == title) {
                return qobject_cast<T*>(sections->detail(i));
            }
        }
        return nullptr;
    }

    // A panel of type P built straight on a peer at `endpoint` whose default address "O" has role `peerType`
    // and position `index` (no page around it), as the page builds it after a choice of address.
    template <typename P>
    P* panelFor(const std::string& endpoint, int64_t peerType, int64_t index = 0) {
        peer_ = walletPeer(endpoint, {{"own", "O", index, peerType}});
        setRole(peer_, peerType);
        auto* panel = new P(&host_, modelOf(peer_));
        panel->setParent(&host_);
        return panel;
    }

    // A peer model of `peer` for panels built without a page (made once per peer, owned by the host), its
    // first address chosen.
    ui::PeerModel* modelOf(const std::shared_ptr<Peer>& peer) {
        if (model_ == nullptr || model_->peer() != peer) {
            model_ = new ui::PeerModel(nullptr, peer, &host_);
            chooseFirst(model_);
        }
        return model_;
    }

    // The model the open detail page works with, or else the one of the panels built without a page.
    ui::PeerModel* currentModel() const {
        if (auto* page = qobject_cast<ui::peerui::DetailPage*>(container_->page())) {
            return page->model();
        }
        return model_;
    }

    // Makes the chosen address of `peer` its first address, with role `peerType`.
    void setRole(const std::shared_ptr<Peer>& peer, int64_t peerType) {
        {
            std::lock_guard lock(registryLock);
            peer->PeerData->Addresses.front()->PeerType = peerType;
        }
        ui::PeerModel* model = currentModel();
        if (model != nullptr && model->peer() == peer) {
            chooseFirst(model);
        }
    }

    // The address the current model has chosen.
    std::string defaultAddress(const std::shared_ptr<Peer>& peer) const {
        ui::PeerModel* model = currentModel();
        EXPECT_TRUE(model != nullptr && model->peer() == peer);
        return model != nullptr ? model->chosen().Address : std::string();
    }

    static void chooseFirst(ui::PeerModel* model) {
        model->reload();
        const QStringList labels = model->addressLabels();
        if (!labels.isEmpty()) {
            model->chooseLabel(labels.front());
        }
    }

    ui::PeerModel* model_ = nullptr;

    QWidget* page_ = nullptr;
    std::shared_ptr<Peer> peer_;
};

}  // namespace stakeboard::test
