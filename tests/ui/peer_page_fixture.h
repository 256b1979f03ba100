#pragma once

#include <QWidget>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/registry.h"
#include "support/answering_node.h"
#include "support/fake_node.h"
#include "support/registry_fixture.h"
#include "ui/models/fleet_model.h"
#include "ui/pages/page_container.h"
#include "ui/pages/peer_list_page.h"
#include "ui/pages/peer_pages.h"
#include "ui_test_support.h"

namespace stakeboard::test {

// The node page in a plain window, on a fresh registry, with helpers to fill the registry directly.
class PeerPageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        container_ = new ui::PageContainer(&host_);
        pages_ = std::make_unique<ui::PeerPages>(fleet_, &host_, container_);
        host_.resize(700, 800);
        host_.show();
    }

    // A failed ASSERT returns from build() only; the calling test carries on with a null table_.
    void build() {
        listPage_ = pages_->showList();
        table_ = container_->page()->findChild<ui::peerui::PeerTable*>(QStringLiteral("peerTable"));
        ASSERT_NE(table_, nullptr);
    }

    static void addGroup(const std::string& name, bool show) {
        std::lock_guard lock(registryLock);
        auto group = std::make_shared<Group>();
        group->Name = name;
        group->Show = show;
        nodeManagement.PeerGroup.push_back(group);
    }

    static std::shared_ptr<Peer> addPeer(const std::string& name, const std::string& endpoint,
                                         const std::string& group = std::string(DefaultGroupName),
                                         bool actived = false) {
        // InsertPeer takes the flag before the group, the reverse of this helper's order.
        return test::InsertPeer(name, endpoint, actived, group);
    }

    // The shared pointer is copied under the lock, so the peer outlives a later removal from the
    // map; its fields still need registryLock. An unknown index gives null.
    static std::shared_ptr<Peer> peerAt(const std::string& index) {
        std::lock_guard lock(registryLock);
        const auto found = nodeManagement.PeerMap.find(index);
        return found == nodeManagement.PeerMap.end() ? nullptr : found->second;
    }

    static size_t peerCount() {
        std::lock_guard lock(registryLock);
        return nodeManagement.PeerList.size();
    }

    std::vector<std::string> cardIndexes() const {
        std::vector<std::string> indexes;
        for (int i = 0; i < table_->cardCount(); ++i) {
            indexes.push_back(table_->indexAt(i));
        }
        return indexes;
    }

    // A missing card records a failure and yields the blank empty_, so the test can go on without
    // a null dereference.
    const ui::peerui::PeerCard& cardOf(const std::string& index) const {
        const ui::peerui::PeerCard* card = table_->find(index);
        EXPECT_NE(card, nullptr) << index;
        return card != nullptr ? *card : empty_;
    }

    // One tick of the refresh loop.
    void tick() { fleet_.tick(); }

    // Members are destroyed in reverse order, so pages_ goes before the fleet model and the window
    // it was built with.
    QWidget host_;
    ui::FleetModel fleet_;
    std::unique_ptr<ui::PeerPages> pages_;
    ui::peerui::PeerListPage* listPage_ = nullptr;
    ui::PageContainer* container_ = nullptr;
    ui::peerui::PeerTable* table_ = nullptr;
    ui::peerui::PeerCard empty_;
};

}  // namespace stakeboard::test
