#pragma once

#include <optional>

#include <QString>

#include "core/error.h"
#include "core/peer_import.h"

namespace stakeboard::ui {

// The IP address (with its "https://", when the node is reached over TLS) and the port of an endpoint, as
// the add and edit forms show them: split at the first ":" after the scheme, the port running to the next
// ":" or the end.
struct FormEndpoint {
    QString ip;
    QString port;
};
FormEndpoint SplitFormEndpoint(const QString& endpoint);

// The add form's verdict on an imported row, with the form's validators and texts: the endpoint split into
// IP address and port as the edit form splits it (SplitFormEndpoint), each
// field checked by its row's validator in the form's order and named by its row's label ("名称：不能为空",
// "端口：端口格式错误"), then the form's "节点配置信息不完整！" for an empty field. Nothing when the form would
// take it. The texts are in the application's language (Chinese without a translator). Any thread.
std::optional<Error> PeerFormRefusal(const ImportRow& row);

}  // namespace stakeboard::ui
