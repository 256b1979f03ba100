#pragma once

#include <optional>

#include "core/error.h"
#include "core/peer_import.h"

namespace stakeboard::ui {

// The add form's verdict on an imported row, with the form's validators and texts: the endpoint split into
// IP address and port as the edit form splits it (at the first ":", the port running to the next ":"), each
// field checked by its row's validator in the form's order and named by its row's label ("名称：不能为空",
// "端口：端口格式错误"), then the form's "节点配置信息不完整！" for an empty field. Nothing when the form would
// take it. The texts are in the application's language (Chinese without a translator). Any thread.
std::optional<Error> PeerFormRefusal(const ImportRow& row);

}  // namespace stakeboard::ui
