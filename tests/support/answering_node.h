#pragma once

#include <mutex>
#include <string>

#include "support/fake_node.h"

namespace stakeboard::test {

// getinfo and listaccounts replies of a healthy node: height 100 of 105, one witness and one light-node
// address, 3.5 coins in all.
inline const std::string NodeInfo = R"({"code":2000,"result":{"CurrentBlock":100,"HighestBlock":105,)"
                                    R"("SnapshotHeight":90,"LightNode":1,"CommunityNode":1,"WitnessNode":1,)"
                                    R"("NameDepositMin":1,"BlockTime":10000000000}})";
inline const std::string NodeAccounts = R"({"code":2000,"result":[{"Name":"a","AddrCoin":"x","Value":150000000,)"
                                        R"("Type":1},{"Name":"b","AddrCoin":"y","Value":200000000,"Type":3}]})";

// A fake node answering "getinfo" and "listaccounts" with bodies the test may change.
class AnsweringNode {
public:
    AnsweringNode() {
        node.setReply([this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            const bool accounts = req.body.find("\"listaccounts\"") != std::string::npos;
            res.set_content(accounts ? accounts_ : info_, "application/json");
        });
    }
    void setInfo(std::string body) {
        std::lock_guard lock(mutex_);
        info_ = std::move(body);
    }
    std::string endpoint() const { return node.endpoint(); }
    size_t requestCount() const { return node.requests().size(); }

    FakeNode node;

private:
    std::mutex mutex_;
    std::string info_ = NodeInfo;
    std::string accounts_ = NodeAccounts;
};

}  // namespace stakeboard::test
