<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BulkDialogs</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>移动到分组</source>
        <translation>Move to group</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1 个节点移到</source>
        <extracomment>the row of the move dialog: %1 the number of selected nodes</extracomment>
        <translation>Move %1 nodes to</translation>
    </message>
    <message>
        <source>目标分组</source>
        <translation>Target group</translation>
    </message>
    <message>
        <source>操作节点</source>
        <translation>Remove node</translation>
    </message>
    <message>
        <source>确定移除选中的 %1 个节点?</source>
        <extracomment>%1: the number of selected nodes</extracomment>
        <translation>Remove the %1 selected nodes?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CoreText</name>
    <message>
        <source>分组不存在</source>
        <translation>The group does not exist</translation>
    </message>
    <message>
        <source>分组名不能包含控制字符</source>
        <translation>A group name cannot contain control characters</translation>
    </message>
    <message>
        <source>默认分组无法删除</source>
        <translation>The default group cannot be deleted</translation>
    </message>
    <message>
        <source>默认分组无法修改！</source>
        <translation>The default group cannot be changed!</translation>
    </message>
    <message>
        <source>分组名重复！</source>
        <translation>Duplicate group name!</translation>
    </message>
    <message>
        <source>节点配置不能包含控制字符</source>
        <translation>A node&apos;s settings cannot contain control characters</translation>
    </message>
    <message>
        <source>RPC用户名或密码含有无效字符</source>
        <translation>The RPC user name or password contains invalid characters</translation>
    </message>
    <message>
        <source>节点已存在</source>
        <translation>The node already exists</translation>
    </message>
    <message>
        <source>节点地址无效：%1</source>
        <translation>Invalid node address: %1</translation>
    </message>
    <message>
        <source>节点名称已存在</source>
        <translation>A node with this name already exists</translation>
    </message>
    <message>
        <source>节点不存在1！</source>
        <translation>The node does not exist (1)!</translation>
    </message>
    <message>
        <source>节点不能重复！</source>
        <translation>A node with this address already exists!</translation>
    </message>
    <message>
        <source>节点不存在！</source>
        <translation>The node does not exist!</translation>
    </message>
    <message>
        <source>配置文件格式错误：%1</source>
        <translation>Malformed configuration file: %1</translation>
    </message>
    <message>
        <source>配置文件格式错误（第%1行第%2列）：%3</source>
        <extracomment>%1 and %2: the line and the column in the file; %3: what is wrong there</extracomment>
        <translation>Malformed configuration file (line %1, column %2): %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; 应为文本</source>
        <translation>&quot;%1&quot; should be text</translation>
    </message>
    <message>
        <source>&quot;%1&quot; 应为 true 或 false</source>
        <translation>&quot;%1&quot; should be true or false</translation>
    </message>
    <message>
        <source>&quot;%1&quot; 应为列表</source>
        <translation>&quot;%1&quot; should be a list</translation>
    </message>
    <message>
        <source>&quot;%1&quot; 的条目应为映射</source>
        <translation>The entries of &quot;%1&quot; should be mappings</translation>
    </message>
    <message>
        <source>&quot;all_network&quot; 应为映射</source>
        <translation>&quot;all_network&quot; should be a mapping</translation>
    </message>
    <message>
        <source>&quot;l1&quot; 应为映射</source>
        <translation>&quot;l1&quot; should be a mapping</translation>
    </message>
    <message>
        <source>文件应为一个映射</source>
        <translation>The file should be a mapping</translation>
    </message>
    <message>
        <source>分组“%1”的名称含有控制字符</source>
        <extracomment>%1: a group&apos;s name, as typed</extracomment>
        <translation>The name of group “%1” contains control characters</translation>
    </message>
    <message>
        <source>节点“%1”的 &quot;%2&quot; 含有控制字符</source>
        <extracomment>%1: a node&apos;s name, as typed; %2: the key in the configuration file</extracomment>
        <translation>The &quot;%2&quot; of node “%1” contains control characters</translation>
    </message>
    <message>
        <source>节点“%1”的 &quot;%2&quot; 含有无效的 UTF-8 字节或非字符，无法原样保存</source>
        <extracomment>%1: a node&apos;s name, as typed; %2: the key in the configuration file (a credential)</extracomment>
        <translation>The &quot;%2&quot; of node “%1” contains invalid UTF-8 bytes or noncharacters and cannot be saved as it is</translation>
    </message>
    <message>
        <source>节点“%1”的地址无效：%2</source>
        <extracomment>%1: a node&apos;s name, as typed; %2: why its address is refused</extracomment>
        <translation>The address of node “%1” is invalid: %2</translation>
    </message>
    <message>
        <source>节点“%1”的地址与第%2行的节点“%3”相同</source>
        <extracomment>%1: the later node&apos;s name, as typed; %2: the line of the configuration file the first one stands on; %3: the first node&apos;s name</extracomment>
        <translation>Node “%1” has the same address as node “%3” on line %2</translation>
    </message>
    <message>
        <source>统计服务器地址无效：%1</source>
        <translation>Invalid statistics server address: %1</translation>
    </message>
    <message>
        <source>配置文件过大：超过 %1 MiB</source>
        <translation>The configuration file is too large: over %1 MiB</translation>
    </message>
    <message>
        <source>配置文件读取失败，不会保存，以免覆盖原文件</source>
        <translation>The configuration file could not be read, so nothing is saved: the original file is not overwritten</translation>
    </message>
    <message>
        <source>不支持 YAML 别名（*）</source>
        <translation>YAML aliases (*) are not supported</translation>
    </message>
    <message>
        <source>不支持 YAML 锚点（&amp;）</source>
        <translation>YAML anchors (&amp;) are not supported</translation>
    </message>
    <message>
        <source>键 &quot;%1&quot; 重复</source>
        <extracomment>%1: a key of the configuration file, as typed</extracomment>
        <translation>Duplicate key &quot;%1&quot;</translation>
    </message>
    <message>
        <source>空键重复</source>
        <translation>Duplicate empty key</translation>
    </message>
    <message>
        <source>保存文件失败1:%1</source>
        <extracomment>The number names the step of the save that failed (1: opening the temporary file, 2: writing it, 5: putting it in place); %1: the system&apos;s own error text</extracomment>
        <translation>Could not save the file (1): %1</translation>
    </message>
    <message>
        <source>保存文件失败2:%1</source>
        <translation>Could not save the file (2): %1</translation>
    </message>
    <message>
        <source>保存文件失败5:%1</source>
        <translation>Could not save the file (5): %1</translation>
    </message>
    <message>
        <source>金额</source>
        <extracomment>The figure named at the start of a refusal of an amount (%1 in &quot;%1不能是负数&quot;)</extracomment>
        <translation>Amount</translation>
    </message>
    <message>
        <source>燃料费</source>
        <extracomment>The figure named at the start of a refusal of a fee (%1 in &quot;%1不能是负数&quot;)</extracomment>
        <translation>Fee</translation>
    </message>
    <message>
        <source>投票数</source>
        <translation>Number of votes</translation>
    </message>
    <message>
        <source>%1必须是有限的数字</source>
        <extracomment>%1: the figure refused (&quot;金额&quot;, &quot;燃料费&quot;, &quot;投票数&quot;): it starts the sentence</extracomment>
        <translation>%1 must be a finite number</translation>
    </message>
    <message>
        <source>%1不能是负数</source>
        <translation>%1 cannot be negative</translation>
    </message>
    <message>
        <source>%1最多 8 位小数</source>
        <translation>%1 can have at most 8 decimal places</translation>
    </message>
    <message>
        <source>%1超出了范围</source>
        <translation>%1 is out of range</translation>
    </message>
    <message>
        <source>%1 超出了数字的范围</source>
        <extracomment>%1: the text typed, in double quotes</extracomment>
        <translation>%1 is out of the range of numbers</translation>
    </message>
    <message>
        <source>%1 不是有效的数字</source>
        <translation>%1 is not a valid number</translation>
    </message>
    <message>
        <source>%1 不是只由数字组成的整数</source>
        <translation>%1 is not a whole number made of digits only</translation>
    </message>
    <message>
        <source>%1 超出了整数的范围</source>
        <translation>%1 is out of the range of whole numbers</translation>
    </message>
    <message>
        <source>转账成功!使用手续费:%1,转账数量:%2,冻结高度:%3</source>
        <extracomment>%1: the fee charged; %2: the amount sent, in coins; %3: the height the transfer stays frozen until (0: not frozen)</extracomment>
        <translation>Transfer succeeded. Fee: %1, amount: %2, freeze height: %3</translation>
    </message>
    <message>
        <source>分钟</source>
        <extracomment>A unit of a transfer&apos;s freeze time, picked from a list</extracomment>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>Hours</translation>
    </message>
    <message>
        <source>天</source>
        <translation>Days</translation>
    </message>
    <message>
        <source>月(30天)</source>
        <translation>Months (30 days)</translation>
    </message>
    <message>
        <source>冻结时间值不能为空</source>
        <translation>The freeze time cannot be empty</translation>
    </message>
    <message>
        <source>节点尚未报告出块间隔，无法计算冻结高度</source>
        <translation>The node has not reported its block interval yet, so the freeze height cannot be worked out</translation>
    </message>
    <message>
        <source>冻结时间过长</source>
        <translation>The freeze time is too long</translation>
    </message>
    <message>
        <source>地址含有控制字符</source>
        <translation>The address contains control characters</translation>
    </message>
    <message>
        <source>地址不能含有空格</source>
        <translation>The address cannot contain spaces</translation>
    </message>
    <message>
        <source>地址不能含有用户信息</source>
        <translation>The address cannot contain user information</translation>
    </message>
    <message>
        <source>地址不能含有路径</source>
        <translation>The address cannot contain a path</translation>
    </message>
    <message>
        <source>地址只能由英文字母、数字和符号组成</source>
        <translation>The address can only contain English letters, digits and symbols</translation>
    </message>
    <message>
        <source>IP地址格式错误</source>
        <translation>Malformed IP address</translation>
    </message>
    <message>
        <source>IPv6 地址不能带网络接口</source>
        <translation>An IPv6 address cannot name a network interface</translation>
    </message>
    <message>
        <source>IPv6 地址格式错误</source>
        <translation>Malformed IPv6 address</translation>
    </message>
    <message>
        <source>主机名格式错误</source>
        <translation>Malformed host name</translation>
    </message>
    <message>
        <source>地址不能为空</source>
        <translation>The address cannot be empty</translation>
    </message>
    <message>
        <source>地址格式错误：IPv6 地址应写在方括号内，端口只能有一个</source>
        <translation>Malformed address: an IPv6 address goes in square brackets, and there can be only one port</translation>
    </message>
    <message>
        <source>地址格式错误</source>
        <translation>Malformed address</translation>
    </message>
    <message>
        <source>端口格式错误</source>
        <translation>Malformed port</translation>
    </message>
    <message>
        <source>回复格式错误：&quot;%1&quot; 应为%2，收到%3</source>
        <extracomment>%1: the key the node&apos;s reply holds; %2: the kind of value wanted there; %3: the kind received</extracomment>
        <translation>Malformed reply: &quot;%1&quot; should be %2, got %3</translation>
    </message>
    <message>
        <source>回复格式错误：&quot;%1&quot; 应为%2，收到%3 %4</source>
        <extracomment>%1: the key the node&apos;s reply holds; %2: the kind of value wanted there; %3: the kind received; %4: the value received, as the node sent it</extracomment>
        <translation>Malformed reply: &quot;%1&quot; should be %2, got %3 %4</translation>
    </message>
    <message>
        <source>文本</source>
        <extracomment>A kind of value in a node&apos;s reply: what was wanted or what was received (%2 and %3 in &quot;回复格式错误：&quot;%1&quot; 应为%2，收到%3&quot;)</extracomment>
        <translation>text</translation>
    </message>
    <message>
        <source>布尔值</source>
        <translation>a boolean</translation>
    </message>
    <message>
        <source>数组</source>
        <translation>an array</translation>
    </message>
    <message>
        <source>对象</source>
        <translation>an object</translation>
    </message>
    <message>
        <source>小数</source>
        <translation>a decimal number</translation>
    </message>
    <message>
        <source>整数</source>
        <translation>an integer</translation>
    </message>
    <message>
        <source>空值</source>
        <translation>null</translation>
    </message>
    <message>
        <source>0 到 18446744073709551615 之间的整数</source>
        <translation>an integer from 0 to 18446744073709551615</translation>
    </message>
    <message>
        <source>64 位有符号整数</source>
        <translation>a 64-bit signed integer</translation>
    </message>
    <message>
        <source>数字</source>
        <translation>a number</translation>
    </message>
    <message>
        <source>文本数组</source>
        <translation>an array of text</translation>
    </message>
    <message>
        <source>金额或手续费不是有效的数字</source>
        <translation>The amount or fee is not a valid number</translation>
    </message>
    <message>
        <source>RPC账号含有控制字符，请求未发送</source>
        <translation>The RPC user name contains control characters; the request was not sent</translation>
    </message>
    <message>
        <source>RPC密码含有控制字符，请求未发送</source>
        <translation>The RPC password contains control characters; the request was not sent</translation>
    </message>
    <message>
        <source>回复嵌套超过 %1 层，已拒绝</source>
        <translation>The reply is nested more than %1 levels deep and was refused</translation>
    </message>
    <message>
        <source>回复格式错误：列表超过 %1 项，已拒绝</source>
        <translation>Malformed reply: a list has more than %1 entries and was refused</translation>
    </message>
    <message>
        <source>回复格式错误：各列表合计超过 %1 项，已拒绝</source>
        <translation>Malformed reply: its lists hold more than %1 entries in all and it was refused</translation>
    </message>
    <message>
        <source>回复格式错误：状态回复超过 %1 MiB，已拒绝</source>
        <translation>Malformed reply: a status reply longer than %1 MiB was refused</translation>
    </message>
    <message>
        <source>节点的回复超过 %1 MiB，已停止读取</source>
        <translation>The node&apos;s reply is over %1 MiB; reading stopped</translation>
    </message>
    <message>
        <source>RPC 传输已停止</source>
        <translation>The RPC transport has stopped</translation>
    </message>
    <message>
        <source>无法创建 HTTP 连接</source>
        <translation>Could not create an HTTP connection</translation>
    </message>
    <message>
        <source>无法开始 HTTP 请求</source>
        <translation>Could not start the HTTP request</translation>
    </message>
    <message>
        <source>请求已取消</source>
        <translation>The request was cancelled</translation>
    </message>
    <message>
        <source>统计服务器的回复超过 %1 MiB，已停止读取</source>
        <translation>The statistics server&apos;s reply is over %1 MiB; reading stopped</translation>
    </message>
    <message>
        <source>GetBlockBaseRequest: 回复中没有 blockBaseInfo</source>
        <translation>GetBlockBaseRequest: the reply has no blockBaseInfo</translation>
    </message>
    <message>
        <source>GetBlockBaseRequest decoder.Decode Err: %1 
</source>
        <extracomment>%1: why the statistics server&apos;s reply could not be read</extracomment>
        <translation>GetBlockBaseRequest decoder.Decode Err: %1 
</translation>
    </message>
    <message>
        <source>缺省地址为空</source>
        <translation>The default address is empty</translation>
    </message>
    <message>
        <source>打开文件数上限为 %1，开启的 %2 个节点约需 %3 个：节点轮流连接，更新会变慢</source>
        <extracomment>%1: the process&apos;s limit on open files; %2: the nodes switched on; %3: the open files they need</extracomment>
        <translation>The open-file limit is %1; the %2 nodes switched on need about %3: they take turns to connect, so updates slow down</translation>
    </message>
    <message>
        <source>YAML 节点超过 %1 个</source>
        <translation>More than %1 YAML nodes</translation>
    </message>
    <message>
        <source>&quot;%1&quot; 应为 0 到 %2 之间的整数分钟</source>
        <extracomment>%1: the key in the configuration file; %2: the largest number of minutes it takes</extracomment>
        <translation>&quot;%1&quot; should be a whole number of minutes from 0 to %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; 应为映射</source>
        <translation>&quot;%1&quot; should be a mapping</translation>
    </message>
    <message>
        <source>静默的结束时间应为 UTC 时间，如 2027-01-04T08:00:00Z：%1</source>
        <extracomment>%1: the text found in the file</extracomment>
        <translation>The end of a silence should be a UTC time such as 2027-01-04T08:00:00Z: %1</translation>
    </message>
    <message>
        <source>静默的备注含有控制字符</source>
        <translation>The note of a silence contains a control character</translation>
    </message>
    <message>
        <source>余额下限</source>
        <translation>The balance floor</translation>
    </message>
    <message>
        <source>%1已更改，但保存失败：%2</source>
        <extracomment>%1: what was changed (&quot;静默&quot;, &quot;余额下限&quot; …); %2: why the file could not be written</extracomment>
        <translation>%1 changed, but saving failed: %2</translation>
    </message>
    <message>
        <source>节点不存在</source>
        <translation>The node does not exist</translation>
    </message>
    <message>
        <source>静默</source>
        <translation>The silence</translation>
    </message>
    <message>
        <source>关闭到托盘</source>
        <translation>Close to tray</translation>
    </message>
    <message>
        <source>导入文件第%1行：引号未闭合</source>
        <extracomment>%1: the line of the import file where the quoted field begins</extracomment>
        <translation>Import file, line %1: a quote is never closed</translation>
    </message>
    <message>
        <source>导入文件第%1行：引号后应为分隔符或行尾</source>
        <extracomment>%1: the line of the import file</extracomment>
        <translation>Import file, line %1: a closing quote must be followed by a separator or the end of the line</translation>
    </message>
    <message>
        <source>导入文件表头含有未知的列“%1”</source>
        <extracomment>%1: a column name in the import file&apos;s header, as written</extracomment>
        <translation>The import file&apos;s header has an unknown column &quot;%1&quot;</translation>
    </message>
    <message>
        <source>导入文件表头的列“%1”重复</source>
        <extracomment>%1: a column name in the import file&apos;s header</extracomment>
        <translation>The import file&apos;s header names the column &quot;%1&quot; twice</translation>
    </message>
    <message>
        <source>导入文件表头须含有 name 和 endpoint 列</source>
        <translation>The import file&apos;s header must name the columns name and endpoint</translation>
    </message>
    <message>
        <source>导入文件过大：超过 %1 MiB</source>
        <translation>The import file is too large: over %1 MiB</translation>
    </message>
    <message>
        <source>导入文件超过 %1 行</source>
        <translation>The import file has more than %1 rows</translation>
    </message>
    <message>
        <source>导入文件第%1行不是有效的 UTF-8 文本</source>
        <extracomment>%1: the line of the import file</extracomment>
        <translation>Line %1 of the import file is not valid UTF-8 text</translation>
    </message>
    <message>
        <source>导入文件没有表头</source>
        <translation>The import file has no header</translation>
    </message>
    <message>
        <source>该行有 %1 个字段，表头有 %2 列</source>
        <extracomment>%1: the number of fields on the row; %2: the number of columns the header names</extracomment>
        <translation>The row has %1 fields, the header %2 columns</translation>
    </message>
    <message>
        <source>配置目录 %1 正被另一个控制台使用</source>
        <extracomment>%1: the console&apos;s configuration directory</extracomment>
        <translation>The configuration directory %1 is in use by another console</translation>
    </message>
    <message>
        <source>节点“%1”的证书指纹格式错误</source>
        <extracomment>%1: a node&apos;s name, as typed</extracomment>
        <translation>The certificate fingerprint of node “%1” is malformed</translation>
    </message>
    <message>
        <source>节点地址不是 https 地址</source>
        <translation>The node address is not an https address</translation>
    </message>
    <message>
        <source>节点证书已变更：已信任的指纹为 %1，节点出示的指纹为 %2。未发送任何请求；确认更换后请在编辑节点中信任新证书</source>
        <extracomment>%1: the fingerprint the operator trusted; %2: the one the node shows now</extracomment>
        <translation>The node certificate has changed: the trusted fingerprint is %1, the node shows %2. Nothing was sent; once you have confirmed the change, trust the new certificate in Edit node</translation>
    </message>
    <message>
        <source>节点证书未获信任（%1），指纹 %2，主题 %3。未发送任何请求；请在编辑节点中确认是否信任此证书</source>
        <extracomment>%1: OpenSSL&apos;s reason; %2: the certificate&apos;s fingerprint; %3: its subject</extracomment>
        <translation>The node certificate is not trusted (%1), fingerprint %2, subject %3. Nothing was sent; decide in Edit node whether to trust this certificate</translation>
    </message>
    <message>
        <source>节点证书不在有效期内（%1 至 %2），未发送任何请求</source>
        <extracomment>%1 and %2: the certificate&apos;s validity, from and to</extracomment>
        <translation>The node certificate is outside its validity (%1 to %2); nothing was sent</translation>
    </message>
    <message>
        <source>节点证书与地址 %1 不符，未发送任何请求</source>
        <extracomment>%1: the host or IP address of the node&apos;s endpoint</extracomment>
        <translation>The node certificate does not match the address %1; nothing was sent</translation>
    </message>
    <message>
        <source>TLS 连接失败：%1</source>
        <extracomment>%1: the TLS library&apos;s reason</extracomment>
        <translation>TLS connection failed: %1</translation>
    </message>
    <message>
        <source>无法从系统钥匙串读取这些节点的密码：%1（%2）</source>
        <extracomment>%1: the nodes&apos; names, as typed; %2: why the keyring gave nothing</extracomment>
        <translation>Cannot read these nodes&apos; passwords from the system keyring: %1 (%2)</translation>
    </message>
    <message>
        <source>系统钥匙串不可用，这些节点暂不轮询，直到钥匙串可用：%1（%2）</source>
        <extracomment>%1: the nodes&apos; names, as typed; %2: why the keyring gave nothing</extracomment>
        <translation>The system keyring is unavailable; these nodes are not polled until it is: %1 (%2)</translation>
    </message>
    <message>
        <source>系统钥匙串已可用，已读取 %1 个节点的密码</source>
        <translation>The system keyring is available; read the passwords of %1 nodes</translation>
    </message>
    <message>
        <source>系统钥匙串没有原样保存节点“%1”的密码</source>
        <translation>The system keyring did not keep the password of node “%1” as written</translation>
    </message>
    <message>
        <source>无法把密码存入系统钥匙串：%1</source>
        <translation>Cannot store the passwords in the system keyring: %1</translation>
    </message>
    <message>
        <source>系统钥匙串尚未给出这些节点的密码，无法移回配置文件：%1</source>
        <translation>The system keyring has not given these nodes&apos; passwords yet, so they cannot move back to the configuration file: %1</translation>
    </message>
    <message>
        <source>没有可用的系统钥匙串</source>
        <translation>No system keyring is available</translation>
    </message>
    <message>
        <source>系统钥匙串中没有该密码</source>
        <translation>The system keyring holds no such password</translation>
    </message>
    <message>
        <source>节点“%1”的钥匙串引用格式错误</source>
        <extracomment>%1: a node&apos;s name, as typed</extracomment>
        <translation>The keyring reference of node “%1” is malformed</translation>
    </message>
    <message>
        <source>系统钥匙串已锁定：%1</source>
        <translation>The system keyring is locked: %1</translation>
    </message>
    <message>
        <source>无法连接系统钥匙串：%1</source>
        <translation>Cannot reach the system keyring: %1</translation>
    </message>
    <message>
        <source>系统钥匙串出错：%1</source>
        <translation>System keyring error: %1</translation>
    </message>
    <message>
        <source>系统钥匙串已锁定</source>
        <translation>The system keyring is locked</translation>
    </message>
    <message>
        <source>该节点的密码保存在系统钥匙串中，钥匙串尚不可用，未发送请求</source>
        <translation>This node&apos;s password is in the system keyring, which is not available yet; nothing was sent</translation>
    </message>
    <message>
        <source>节点“%1”的密码在系统钥匙串中，钥匙串尚不可用，无法导出密码</source>
        <extracomment>%1: a node&apos;s name, as typed</extracomment>
        <translation>The password of node “%1” is in the system keyring, which is not available yet: the passwords cannot be exported</translation>
    </message>
    <message>
        <source>历史记录正在打开</source>
        <translation>The history is being opened</translation>
    </message>
    <message>
        <source>历史记录不可用：%1</source>
        <translation>History unavailable: %1</translation>
    </message>
    <message>
        <source>另一个控制台正在使用 %1，本次运行不记录历史、事件和操作</source>
        <translation>another console is using %1; this run records no history, events or operations</translation>
    </message>
    <message>
        <source>无法创建数据文件夹 %1：%2</source>
        <translation>cannot create the data folder %1: %2</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>磁盘已满，无法写入 %1</source>
        <translation>the disk is full, cannot write %1</translation>
    </message>
    <message>
        <source>%1 由更新版本的控制台写成（格式 %2），本版本不改动它</source>
        <translation>%1 was written by a newer console (format %2); this version leaves it as it is</translation>
    </message>
    <message>
        <source>%1 已损坏，已移到 %2 保留，新的记录从现在开始</source>
        <translation>%1 is damaged; it was moved to %2 and kept, a new record starts now</translation>
    </message>
    <message>
        <source>%1 已损坏，且无法移开：%2</source>
        <translation>%1 is damaged and cannot be moved aside: %2</translation>
    </message>
    <message>
        <source>数据库 %1 出错：%2</source>
        <translation>database %1 failed: %2</translation>
    </message>
    <message>
        <source>历史记录恢复写入 %1（中断期间的记录缺失）</source>
        <translation>History is written to %1 again (what came during the fault is missing)</translation>
    </message>
    <message>
        <source>离线: %1 最后高度 %2</source>
        <translation>Offline: %1, last height %2</translation>
    </message>
    <message>
        <source>停滞: %1 高度 %2 不再增长</source>
        <translation>Stalled: %1, height %2 no longer grows</translation>
    </message>
    <message>
        <source>恢复: %1 高度 %2</source>
        <translation>Recovered: %1 at height %2</translation>
    </message>
    <message>
        <source>不稳定: %1 十分钟内三次故障</source>
        <translation>Unstable: %1, three failures within ten minutes</translation>
    </message>
    <message>
        <source>节点事件: %1</source>
        <translation>Node event: %1</translation>
    </message>
    <message>
        <source>控制台启动</source>
        <translation>Console started</translation>
    </message>
    <message>
        <source>控制台退出</source>
        <translation>Console stopped</translation>
    </message>
    <message>
        <source>添加节点: %1 地址 %2 分组 %3</source>
        <translation>Node added: %1, address %2, group %3</translation>
    </message>
    <message>
        <source>删除节点: %1 地址 %2</source>
        <translation>Node removed: %1, address %2</translation>
    </message>
    <message>
        <source>开启节点: %1</source>
        <translation>Node switched on: %1</translation>
    </message>
    <message>
        <source>关闭节点: %1</source>
        <translation>Node switched off: %1</translation>
    </message>
    <message>
        <source>名称 %1 → %2</source>
        <translation>name %1 → %2</translation>
    </message>
    <message>
        <source>地址 %1 → %2</source>
        <translation>address %1 → %2</translation>
    </message>
    <message>
        <source>分组 %1 → %2</source>
        <translation>group %1 → %2</translation>
    </message>
    <message>
        <source>认证信息已更改</source>
        <translation>credentials changed</translation>
    </message>
    <message>
        <source>修改节点: %1 无变化</source>
        <translation>Node edited: %1, nothing changed</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>修改节点: %1 %2</source>
        <translation>Node edited: %1: %2</translation>
    </message>
    <message>
        <source>添加分组: %1</source>
        <translation>Group added: %1</translation>
    </message>
    <message>
        <source>重命名分组: %1 → %2</source>
        <translation>Group renamed: %1 → %2</translation>
    </message>
    <message>
        <source>删除分组: %1</source>
        <translation>Group removed: %1</translation>
    </message>
    <message>
        <source>显示分组: %1</source>
        <translation>Group shown: %1</translation>
    </message>
    <message>
        <source>隐藏分组: %1</source>
        <translation>Group hidden: %1</translation>
    </message>
    <message>
        <source>历史记录不可用：钱包操作照常发送，但不记入操作记录</source>
        <translation>History unavailable: wallet operations are sent as usual but not recorded in the operation journal</translation>
    </message>
</context>
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>离线: %1</source>
        <translation>Offline: %1</translation>
    </message>
    <message>
        <source>最后高度 %1</source>
        <translation>Last height %1</translation>
    </message>
    <message>
        <source>停滞: %1</source>
        <translation>Stalled: %1</translation>
    </message>
    <message>
        <source>高度 %1 不再增长</source>
        <translation>Height %1 is no longer growing</translation>
    </message>
    <message>
        <source>恢复: %1 高度 %2</source>
        <translation>Recovered: %1 at height %2</translation>
    </message>
    <message>
        <source>不稳定: %1</source>
        <translation>Unstable: %1</translation>
    </message>
    <message>
        <source>十分钟内三次故障，十分钟内不再提醒</source>
        <translation>Three failures within ten minutes; no more alerts for ten minutes</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>停滞</source>
        <translation>Stalled</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Recovered</translation>
    </message>
    <message>
        <source>不稳定</source>
        <translation>Unstable</translation>
    </message>
    <message>
        <source>%1 %2 个：%3 等</source>
        <translation>%1 %2: %3 and more</translation>
    </message>
    <message>
        <source>%1 %2 个：%3</source>
        <translation>%1 %2: %3</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1: %2 个节点</source>
        <translation>%1: %2 nodes</translation>
    </message>
    <message>
        <source>状态变化</source>
        <translation>Status changes</translation>
    </message>
    <message>
        <source>静默结束，仍然停滞: %1</source>
        <translation>Silence ended, still stalled: %1</translation>
    </message>
    <message>
        <source>静默结束，仍然离线: %1</source>
        <translation>Silence ended, still offline: %1</translation>
    </message>
    <message>
        <source>%1 个节点仍然停滞：%2</source>
        <translation>%1 nodes still stalled: %2</translation>
    </message>
    <message>
        <source>%1 个节点仍然离线：%2</source>
        <translation>%1 nodes still offline: %2</translation>
    </message>
    <message>
        <source>统计服务器也无法连接</source>
        <translation>The statistics server cannot be reached either</translation>
    </message>
    <message>
        <source>余额不足：%1</source>
        <extracomment>%1: the balance in coins; %2: the group&apos;s floor in coins</extracomment>
        <translation>Balance low: %1</translation>
    </message>
    <message>
        <source>余额 %1，低于下限 %2</source>
        <translation>Balance %1, below the floor of %2</translation>
    </message>
    <message>
        <source>静默结束</source>
        <translation>Silence ended</translation>
    </message>
    <message>
        <source>仍然故障</source>
        <translation>Still failing</translation>
    </message>
    <message>
        <source>统计服务器</source>
        <translation>Statistics server</translation>
    </message>
    <message>
        <source>余额不足</source>
        <translation>Balance low</translation>
    </message>
    <message>
        <source>%1 等</source>
        <translation>%1 and more</translation>
    </message>
    <message>
        <source>本机网络可能中断：%1 个节点同时离线</source>
        <translation>This machine&apos;s network may be down: %1 nodes offline at once</translation>
    </message>
    <message>
        <source>本机网络已恢复：%1 个节点重新在线</source>
        <translation>This machine&apos;s network is back: %1 nodes online again</translation>
    </message>
</context>
<context>
    <name>ExportDialog</name>
    <message>
        <source>导出节点</source>
        <translation>Export nodes</translation>
    </message>
    <message>
        <source>列出的节点（%1 个）</source>
        <extracomment>%1: how many nodes are listed on the node page</extracomment>
        <translation>Listed nodes (%1)</translation>
    </message>
    <message>
        <source>选中的节点（%1 个）</source>
        <extracomment>%1: how many rows of the node table are selected</extracomment>
        <translation>Selected nodes (%1)</translation>
    </message>
    <message>
        <source>导出文件</source>
        <translation>Export file</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>选择导出文件</source>
        <translation>Choose the export file</translation>
    </message>
    <message>
        <source>包含密码</source>
        <translation>Include passwords</translation>
    </message>
    <message>
        <source>文件将含有 RPC 密码，以 0600 权限创建，只有您本人可以读写。</source>
        <translation>The file will hold RPC passwords; it is created with mode 0600, readable and writable by you alone.</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>Export failed: %1</translation>
    </message>
    <message>
        <source>已导出 %1 个节点到 %2。</source>
        <extracomment>%1: how many nodes were written; %2: the file</extracomment>
        <translation>Exported %1 nodes to %2.</translation>
    </message>
    <message>
        <source>文件含有密码，权限为 0600，只有您本人可以读写。</source>
        <translation> The file holds passwords; its mode is 0600, readable and writable by you alone.</translation>
    </message>
</context>
<context>
    <name>FleetTable</name>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>分组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>On</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>高度 / 最高</source>
        <translation>Height / highest</translation>
    </message>
    <message>
        <source>差距</source>
        <translation>Gap</translation>
    </message>
    <message>
        <source>延迟</source>
        <translation>Latency</translation>
    </message>
    <message>
        <source>余额</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>角色</source>
        <translation>Roles</translation>
    </message>
    <message>
        <source>30 分钟</source>
        <translation>30 minutes</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>最近 30 分钟的延迟</source>
        <translation>Latency over the last 30 minutes</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <extracomment>how a screen reader reads a cell: %1 the column&apos;s heading, %2 the cell&apos;s value</extracomment>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>Formatters</name>
    <message>
        <source>默认分组</source>
        <translation>Default group</translation>
    </message>
    <message>
        <source>见证人</source>
        <translation>Witness</translation>
    </message>
    <message>
        <source>社区节点</source>
        <translation>Community node</translation>
    </message>
    <message>
        <source>轻节点</source>
        <translation>Light node</translation>
    </message>
    <message>
        <source>普通地址</source>
        <translation>Regular address</translation>
    </message>
    <message>
        <source>连接中...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>可用余额: %1</source>
        <translation>Available balance: %1</translation>
    </message>
    <message>
        <source>锁仓金额: %1</source>
        <translation>Locked amount: %1</translation>
    </message>
    <message>
        <source>冻结金额: %1</source>
        <translation>Frozen amount: %1</translation>
    </message>
    <message>
        <source>质押金额: %1</source>
        <translation>Deposit amount: %1</translation>
    </message>
    <message>
        <source>所属主地址: %1</source>
        <translation>Main address: %1</translation>
    </message>
    <message>
        <source>节点: %1</source>
        <translation>Node: %1</translation>
    </message>
    <message>
        <source>分组: %1</source>
        <translation>Group: %1</translation>
    </message>
    <message>
        <source>地址: %1</source>
        <translation>Address: %1</translation>
    </message>
</context>
<context>
    <name>GroupDialogs</name>
    <message>
        <source>分组名称</source>
        <translation>Group name</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>添加分组</source>
        <translation>Add group</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>编辑分组</source>
        <translation>Edit group</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>操作分组</source>
        <translation>Remove group</translation>
    </message>
    <message>
        <source>确定移除(%1)?删除后该组节点会分配到默认分组中！</source>
        <translation>Remove (%1)? Its nodes will be moved to the default group.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>不设下限</source>
        <translation>No floor</translation>
    </message>
    <message>
        <source>开启的节点总余额低于此值（币）时发送通知，余额显示为警告色</source>
        <translation>A switched-on node whose total balance falls below this (in coins) is announced, and its balance shown in the warning colour</translation>
    </message>
    <message>
        <source>余额下限（币）</source>
        <translation>Balance floor (coins)</translation>
    </message>
</context>
<context>
    <name>HistoryRanges</name>
    <message>
        <source>30分钟</source>
        <translation>30 minutes</translation>
    </message>
    <message>
        <source>6小时</source>
        <translation>6 hours</translation>
    </message>
    <message>
        <source>24小时</source>
        <translation>24 hours</translation>
    </message>
    <message>
        <source>7天</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>30天</source>
        <translation>30 days</translation>
    </message>
    <message>
        <source>一年</source>
        <translation>1 year</translation>
    </message>
</context>
<context>
    <name>ImportDialog</name>
    <message>
        <source>%1：%2</source>
        <extracomment>how a screen reader reads a preview cell: %1 the column&apos;s heading, %2 the cell&apos;s value</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>行</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>分组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>New</translation>
    </message>
    <message>
        <source>重复，将更新“%1”</source>
        <extracomment>%1: the name of the node already at the row&apos;s address</extracomment>
        <translation>Duplicate, will update &quot;%1&quot;</translation>
    </message>
    <message>
        <source>重复，跳过（已有“%1”）</source>
        <translation>Duplicate, skipped (&quot;%1&quot; is there)</translation>
    </message>
    <message>
        <source>拒绝：%1</source>
        <extracomment>%1: why the row is refused (the add form&apos;s words)</extracomment>
        <translation>Refused: %1</translation>
    </message>
    <message>
        <source>新增 %1 · 重复 %2 · 拒绝 %3</source>
        <translation>New %1 · duplicates %2 · refused %3</translation>
    </message>
    <message>
        <source>正在读取...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>导入未保存：%1</source>
        <translation>The import was not saved: %1</translation>
    </message>
    <message>
        <source>导入节点</source>
        <translation>Import nodes</translation>
    </message>
    <message>
        <source>已导入：新增 %1，更新 %2，跳过 %3，拒绝 %4</source>
        <translation>Imported: %1 new, %2 updated, %3 skipped, %4 refused</translation>
    </message>
    <message>
        <source>导入文件</source>
        <translation>Import file</translation>
    </message>
    <message>
        <source>CSV 表或 configure.yaml</source>
        <translation>A CSV table or a configure.yaml</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>选择导入文件</source>
        <translation>Choose the import file</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>节点表 (*.csv *.tsv *.txt);;配置文件 (*.yaml *.yml);;全部文件 (*)</source>
        <translation>Node tables (*.csv *.tsv *.txt);;Configuration files (*.yaml *.yml);;All files (*)</translation>
    </message>
    <message>
        <source>更新重复的节点（否则跳过）</source>
        <translation>Update duplicate nodes (else skip them)</translation>
    </message>
    <message>
        <source>导入后开启</source>
        <translation>Switch on after import</translation>
    </message>
    <message>
        <source>导入预览</source>
        <translation>Import preview</translation>
    </message>
    <message>
        <source>选择文件后显示每一行的结果，确认前不会写入任何内容。</source>
        <translation>Choose a file to see what becomes of each row; nothing is written before you confirm.</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>LogTexts</name>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>停滞</source>
        <translation>Stalled</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Recovered</translation>
    </message>
    <message>
        <source>不稳定</source>
        <translation>Unstable</translation>
    </message>
    <message>
        <source>控制台</source>
        <translation>Console</translation>
    </message>
    <message>
        <source>节点变更</source>
        <translation>Node changes</translation>
    </message>
    <message>
        <source>分组变更</source>
        <translation>Group changes</translation>
    </message>
    <message>
        <source>钱包操作</source>
        <translation>Wallet operation</translation>
    </message>
    <message>
        <source>成功：%1</source>
        <translation>succeeded: %1</translation>
    </message>
    <message>
        <source>失败：%1</source>
        <translation>failed: %1</translation>
    </message>
    <message>
        <source>结果未知：请求已发出但未收到回复，请核对</source>
        <translation>outcome unknown: the request was sent but no reply came back, please check</translation>
    </message>
    <message>
        <source>等待节点回复</source>
        <translation>waiting for the node&apos;s reply</translation>
    </message>
    <message>
        <source>%1 从 %2 到 %3，数量 %4，手续费 %5</source>
        <translation>%1 from %2 to %3, amount %4, fee %5</translation>
    </message>
    <message>
        <source>，冻结高度 %1</source>
        <translation>, frozen height %1</translation>
    </message>
    <message>
        <source>%1；%2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>结果未知的操作</source>
        <translation>Operations with unknown outcome</translation>
    </message>
</context>
<context>
    <name>MenuPage</name>
    <message>
        <source>语言 / Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>窗口的语言，选择后立即生效</source>
        <translation>The window&apos;s language; a new choice applies at once</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System default</translation>
    </message>
    <message>
        <source>节点管理</source>
        <translation>Node management</translation>
    </message>
    <message>
        <source>系统钥匙串不可用：%1 个节点的密码在钥匙串中，解锁前不轮询</source>
        <translation>System keyring unavailable: %1 nodes have their passwords in it and are not polled until it is unlocked</translation>
    </message>
    <message>
        <source>密码保存在系统钥匙串</source>
        <translation>Keep passwords in the system keyring</translation>
    </message>
    <message>
        <source>RPC 密码保存在桌面的系统钥匙串中，配置文件只保留引用</source>
        <translation>RPC passwords are kept in the desktop&apos;s system keyring; the configuration file keeps only a reference</translation>
    </message>
    <message>
        <source>正在移动密码…</source>
        <translation>Moving the passwords…</translation>
    </message>
</context>
<context>
    <name>NamesDialogs</name>
    <message>
        <source>拥有者:</source>
        <translation>Owner:</translation>
    </message>
    <message>
        <source>注册块高度:</source>
        <translation>Registered at height:</translation>
    </message>
    <message>
        <source>有效块数量:</source>
        <translation>Valid for blocks:</translation>
    </message>
    <message>
        <source>冻结金额:</source>
        <translation>Frozen amount:</translation>
    </message>
    <message>
        <source>节点地址:</source>
        <translation>Node addresses:</translation>
    </message>
    <message>
        <source>收款地址:</source>
        <translation>Payment addresses:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>节点地址</source>
        <translation>Node addresses</translation>
    </message>
    <message>
        <source>收款地址</source>
        <translation>Payment addresses</translation>
    </message>
    <message>
        <source>Gas</source>
        <translation>Fee</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>更新域名(身份标识)成功</source>
        <translation>Name updated</translation>
    </message>
    <message>
        <source>续费</source>
        <translation>Renew</translation>
    </message>
    <message>
        <source>过期时间:</source>
        <translation>Expires:</translation>
    </message>
    <message>
        <source>编辑 %1</source>
        <translation>Edit %1</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>续费域名(身份标识)成功</source>
        <translation>Name renewed</translation>
    </message>
</context>
<context>
    <name>NodeStatus</name>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>停滞</source>
        <translation>Stalled</translation>
    </message>
    <message>
        <source>落后</source>
        <translation>Behind</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
</context>
<context>
    <name>NotifySwitch</name>
    <message>
        <source>桌面通知</source>
        <translation>Desktop notifications</translation>
    </message>
    <message>
        <source>节点离线、停滞或恢复时发送桌面通知</source>
        <translation>Send a desktop notification when a node goes offline, stalls or recovers</translation>
    </message>
</context>
<context>
    <name>Operations</name>
    <message>
        <source>质押</source>
        <translation>Deposit</translation>
    </message>
    <message>
        <source>取消质押</source>
        <translation>Withdraw deposit</translation>
    </message>
    <message>
        <source>提取奖励</source>
        <translation>Withdraw reward</translation>
    </message>
</context>
<context>
    <name>PageTitles</name>
    <message>
        <source>全网数据</source>
        <translation>Network overview</translation>
    </message>
    <message>
        <source>节点</source>
        <translation>Nodes</translation>
    </message>
    <message>
        <source>分组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>Events</translation>
    </message>
</context>
<context>
    <name>PanelParts</name>
    <message>
        <source>奖励分配比例(%1%)</source>
        <translation>Reward share (%1%)</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>燃料费(Vorn)</source>
        <translation>Fee (Vorn)</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>PeerDialogs</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>节点配置信息不完整！</source>
        <translation>The node settings are incomplete.</translation>
    </message>
    <message>
        <source>正在测试节点连接...</source>
        <translation>Testing the connection to the node...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>分组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>RPC账号</source>
        <translation>RPC user</translation>
    </message>
    <message>
        <source>RPC密码</source>
        <translation>RPC password</translation>
    </message>
    <message>
        <source>%1:连接异常</source>
        <translation>%1: connection failed</translation>
    </message>
    <message>
        <source>添加节点</source>
        <translation>Add node</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>编辑节点</source>
        <translation>Edit node</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>操作节点</source>
        <translation>Remove node</translation>
    </message>
    <message>
        <source>确定移除节点(%1)?</source>
        <translation>Remove node (%1)?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>节点证书已变更，原先信任的指纹：%1</source>
        <translation>The node certificate has changed; the fingerprint trusted until now: %1</translation>
    </message>
    <message>
        <source>指纹（SHA-256）：%1
主题：%2
有效期：%3 至 %4
核对指纹无误后勾选“信任此证书”，再确认</source>
        <translation>Fingerprint (SHA-256): %1
Subject: %2
Valid: %3 to %4
Check the fingerprint, tick “Trust this certificate”, then confirm</translation>
    </message>
    <message>
        <source>信任此证书</source>
        <translation>Trust this certificate</translation>
    </message>
    <message>
        <source>证书</source>
        <translation>Certificate</translation>
    </message>
</context>
<context>
    <name>PeerFormCheck</name>
    <message>
        <source>%1：%2</source>
        <extracomment>%1: a row of the add form (&quot;名称&quot;); %2: why the row&apos;s text is refused there</extracomment>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>PeerListPage</name>
    <message>
        <source>证书被拒绝</source>
        <translation>Certificate refused</translation>
    </message>
</context>
<context>
    <name>SilenceDialogs</name>
    <message>
        <source>静默 1 小时</source>
        <translation>Silence for 1 hour</translation>
    </message>
    <message>
        <source>静默 4 小时</source>
        <translation>Silence for 4 hours</translation>
    </message>
    <message>
        <source>静默到明天 08:00</source>
        <translation>Silence until 08:00 tomorrow</translation>
    </message>
    <message>
        <source>静默直到解除</source>
        <translation>Silence until lifted</translation>
    </message>
    <message>
        <source>直到解除</source>
        <translation>Until lifted</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>静默至 %1</source>
        <translation>Silenced until %1</translation>
    </message>
    <message>
        <source>静默中，直到解除</source>
        <translation>Silenced until lifted</translation>
    </message>
    <message>
        <source>静默：%1</source>
        <translation>Silence: %1</translation>
    </message>
    <message>
        <source>解除静默</source>
        <translation>Lift silence</translation>
    </message>
    <message>
        <source>静默</source>
        <translation>Silence</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>结束时间</source>
        <translation>Ends</translation>
    </message>
    <message>
        <source>可选，如：升级中</source>
        <translation>Optional, e.g. upgrading</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>Validators</name>
    <message>
        <source>不能包含控制字符</source>
        <translation>Must not contain control characters</translation>
    </message>
    <message>
        <source>不能为空</source>
        <translation>Must not be empty</translation>
    </message>
    <message>
        <source>不超过%1个字符</source>
        <translation>At most %1 characters</translation>
    </message>
    <message>
        <source>以字母、数字或中文开头</source>
        <translation>Must start with a letter, a digit or a Chinese character</translation>
    </message>
    <message>
        <source>端口格式错误</source>
        <translation>Malformed port</translation>
    </message>
    <message>
        <source>ip格式不对</source>
        <translation>Malformed IP address</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::EventsPage</name>
    <message>
        <source>全部分组</source>
        <translation>All groups</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>节点</source>
        <translation>Nodes</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>分组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>节点名称或内容</source>
        <translation>Node name or details</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>把显示的事件导出为 CSV 文件</source>
        <translation>Export the events shown as a CSV file</translation>
    </message>
    <message>
        <source>事件列表</source>
        <translation>Event list</translation>
    </message>
    <message>
        <source>显示最新的 %1 条</source>
        <translation>Showing the latest %1</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>已导出 %1 条到 %2</source>
        <translation>Exported %1 to %2</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::FormDialog</name>
    <message>
        <source>正在处理</source>
        <translation>Processing</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::GroupList</name>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>默认分组无法修改</source>
        <translation>The default group cannot be changed</translation>
    </message>
    <message>
        <source>默认分组无法删除</source>
        <translation>The default group cannot be deleted</translation>
    </message>
    <message>
        <source>静默</source>
        <translation>Silence</translation>
    </message>
    <message>
        <source>静默：%1</source>
        <translation>Silence: %1</translation>
    </message>
    <message>
        <source>余额下限 %1</source>
        <translation>Balance floor %1</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::GroupPage</name>
    <message>
        <source>添加分组</source>
        <translation>Add group</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::HistoryChart</name>
    <message>
        <source>最近30分钟走势</source>
        <translation>Trend over the last 30 minutes</translation>
    </message>
    <message>
        <source>最近30分钟</source>
        <translation>Last 30 minutes</translation>
    </message>
    <message>
        <source>延迟(ms)</source>
        <translation>Latency (ms)</translation>
    </message>
    <message>
        <source>高度差</source>
        <translation>Height gap</translation>
    </message>
    <message>
        <source>余额</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>%1走势</source>
        <translation>%1 trend</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::MainWindow</name>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>管理工具</source>
        <translation>Management tool</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::OverviewPage</name>
    <message>
        <source>Vorn流通供应量: </source>
        <translation>Vorn circulating supply: </translation>
    </message>
    <message>
        <source>见证人总数: </source>
        <translation>Witnesses: </translation>
    </message>
    <message>
        <source>社区节点总数: </source>
        <translation>Community nodes: </translation>
    </message>
    <message>
        <source>轻节点总数: </source>
        <translation>Light nodes: </translation>
    </message>
    <message>
        <source>L1质押总数: </source>
        <translation>L1 total deposits: </translation>
    </message>
    <message>
        <source>L1数据</source>
        <translation>L1 data</translation>
    </message>
    <message>
        <source>配置服务器</source>
        <translation>Configure server</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::PeerHistoryBox</name>
    <message>
        <source>图表范围</source>
        <translation>Chart range</translation>
    </message>
    <message>
        <source>该节点的事件和操作</source>
        <translation>This node&apos;s events and operations</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>最近%1</source>
        <translation>Last %1</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::ServerDialog</name>
    <message>
        <source>配置服务器</source>
        <translation>Configure server</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>L1数据</source>
        <translation>L1 data</translation>
    </message>
    <message>
        <source>服务器名称</source>
        <translation>Server name</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>节点配置信息不完整！</source>
        <translation>The node settings are incomplete.</translation>
    </message>
    <message>
        <source>正在连接服务器，请稍候…</source>
        <translation>Connecting to the server, please wait…</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::Sparkline</name>
    <message>
        <source>最近30分钟延迟</source>
        <translation>Latency over the last 30 minutes</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::TrayIcon</name>
    <message>
        <source>管理工具 · 离线 %1 · 停滞 %2 · 静默 %3</source>
        <translation>Management tool · offline %1 · stalled %2 · silenced %3</translation>
    </message>
    <message>
        <source> · 通知暂停至 %1</source>
        <translation> · notifications paused until %1</translation>
    </message>
    <message>
        <source>打开窗口</source>
        <translation>Open window</translation>
    </message>
    <message>
        <source>暂停通知 %1 小时</source>
        <translation>Pause notifications for %1 hours</translation>
    </message>
    <message>
        <source>恢复通知</source>
        <translation>Resume notifications</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>关闭窗口时保留在托盘</source>
        <translation>Keep in the tray when the window is closed</translation>
    </message>
    <message>
        <source>关闭窗口后控制台继续在系统托盘中运行和通知</source>
        <translation>After the window is closed the console keeps running and notifying from the system tray</translation>
    </message>
    <message>
        <source>桌面没有系统托盘：关闭窗口即退出</source>
        <translation>The desktop has no system tray: closing the window quits</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::panels::CommunityPanel</name>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>不是社区节点身份无权限操作%1！</source>
        <translation>This address is not a community node: it cannot use “%1”.</translation>
    </message>
    <message>
        <source>已是社区节点身份无法质押！</source>
        <translation>This address is already a community node and cannot deposit.</translation>
    </message>
    <message>
        <source>无权限操作社区节点质押！</source>
        <translation>This address may not make a community node deposit.</translation>
    </message>
    <message>
        <source>社区节点名称</source>
        <translation>Community node name</translation>
    </message>
    <message>
        <source>社区地址</source>
        <translation>Community node address</translation>
    </message>
    <message>
        <source>见证人地址</source>
        <translation>Witness address</translation>
    </message>
    <message>
        <source>质押金额</source>
        <translation>Deposit amount</translation>
    </message>
    <message>
        <source>取消质押金额</source>
        <translation>Deposit to withdraw</translation>
    </message>
    <message>
        <source>可提取金额</source>
        <translation>Reward available</translation>
    </message>
    <message>
        <source>%1成功</source>
        <translation>%1 succeeded</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::panels::LightPanel</name>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>投票</source>
        <translation>Vote</translation>
    </message>
    <message>
        <source>取消投票</source>
        <translation>Withdraw votes</translation>
    </message>
    <message>
        <source>不是轻节点身份无权限操作%1！</source>
        <translation>This address is not a light node: it cannot use “%1”.</translation>
    </message>
    <message>
        <source>已是轻节点身份无法质押！</source>
        <translation>This address is already a light node and cannot deposit.</translation>
    </message>
    <message>
        <source>无权限操作轻节点质押！</source>
        <translation>This address may not make a light node deposit.</translation>
    </message>
    <message>
        <source>轻节点名称</source>
        <translation>Light node name</translation>
    </message>
    <message>
        <source>轻节点地址</source>
        <translation>Light node address</translation>
    </message>
    <message>
        <source>质押金额</source>
        <translation>Deposit amount</translation>
    </message>
    <message>
        <source>取消质押金额</source>
        <translation>Deposit to withdraw</translation>
    </message>
    <message>
        <source>社区节点名称</source>
        <translation>Community node name</translation>
    </message>
    <message>
        <source>社区节点地址</source>
        <translation>Community node address</translation>
    </message>
    <message>
        <source>投票数</source>
        <translation>Number of votes</translation>
    </message>
    <message>
        <source>社区点名称</source>
        <translation>Community node name</translation>
    </message>
    <message>
        <source>取消投票数</source>
        <translation>Votes to withdraw</translation>
    </message>
    <message>
        <source>可提取金额</source>
        <translation>Reward available</translation>
    </message>
    <message>
        <source>未投过票无法取消投票！</source>
        <translation>No votes have been cast: there are none to withdraw.</translation>
    </message>
    <message>
        <source>%1成功</source>
        <translation>%1 succeeded</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::panels::MultSignPanel</name>
    <message>
        <source>参与账户公钥</source>
        <translation>Participant public keys</translation>
    </message>
    <message>
        <source>%1成功,多签地址:%2</source>
        <translation>%1 succeeded, multi-signature address: %2</translation>
    </message>
    <message>
        <source>%1成功</source>
        <translation>%1 succeeded</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>添加参与账户公钥</source>
        <translation>Add participant public key</translation>
    </message>
    <message>
        <source>多签地址名称</source>
        <translation>Multi-signature address name</translation>
    </message>
    <message>
        <source>发起账户公钥</source>
        <translation>Initiator public key</translation>
    </message>
    <message>
        <source>输入参与账户公钥</source>
        <translation>Enter a participant public key</translation>
    </message>
    <message>
        <source>删除参与账户公钥</source>
        <translation>Delete participant public key</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>至少输入2个参与账户公钥！</source>
        <translation>Enter at least 2 participant public keys.</translation>
    </message>
    <message>
        <source>至少输入2个参与账户公钥</source>
        <translation>Enter at least 2 participant public keys</translation>
    </message>
    <message>
        <source>创建多签钱包地址</source>
        <translation>Create multi-signature address</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::panels::NamesPanel</name>
    <message>
        <source>详情 %1</source>
        <translation>Details of %1</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>域名(身份标识)</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>质押地址</source>
        <translation>Deposit address</translation>
    </message>
    <message>
        <source>解析节点(逗号分隔)</source>
        <translation>Resolved nodes (comma-separated)</translation>
    </message>
    <message>
        <source>解析收款地址(逗号分隔)</source>
        <translation>Resolved payment addresses (comma-separated)</translation>
    </message>
    <message>
        <source>质押金额</source>
        <translation>Deposit amount</translation>
    </message>
    <message>
        <source>取消质押金额</source>
        <translation>Deposit to withdraw</translation>
    </message>
    <message>
        <source>转移地址</source>
        <translation>Transfer to address</translation>
    </message>
    <message>
        <source>转移质押金额</source>
        <translation>Deposit transferred</translation>
    </message>
    <message>
        <source>%1成功</source>
        <translation>%1 succeeded</translation>
    </message>
    <message>
        <source>身份标识列表</source>
        <translation>Name list</translation>
    </message>
    <message>
        <source>注册域名(身份标识)</source>
        <translation>Register name</translation>
    </message>
    <message>
        <source>注销域名(身份标识)</source>
        <translation>Cancel name</translation>
    </message>
    <message>
        <source>转移域名(转移身份标识)</source>
        <translation>Transfer name</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::panels::OperationCalls</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::panels::OperationPanel</name>
    <message>
        <source>请求已发出但未收到回复，操作可能已经执行：请先核对余额，再决定是否重试</source>
        <translation>The request was sent but no reply came back, so the operation may have been carried out: check the balance before you try again</translation>
    </message>
    <message>
        <source>正在等待节点回复</source>
        <translation>Waiting for the node&apos;s reply</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::panels::TransferPanel</name>
    <message>
        <source>分钟</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>Hours</translation>
    </message>
    <message>
        <source>天</source>
        <translation>Days</translation>
    </message>
    <message>
        <source>月(30天)</source>
        <translation>Months (30 days)</translation>
    </message>
    <message>
        <source>确认转账</source>
        <translation>Confirm transfer</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>冻结单位</source>
        <translation>Freeze unit</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>金额</source>
        <translation>Amount</translation>
    </message>
    <message>
        <source>冻结时间</source>
        <translation>Freeze time</translation>
    </message>
    <message>
        <source>转账成功!使用手续费:%1,转账数量:%2,冻结高度:%3</source>
        <translation>Transfer succeeded. Fee: %1, amount: %2, freeze height: %3</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::panels::WitnessPanel</name>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>已是见证人身份无法质押！</source>
        <translation>This address is already a witness and cannot deposit.</translation>
    </message>
    <message>
        <source>见证人名称</source>
        <translation>Witness name</translation>
    </message>
    <message>
        <source>质押金额</source>
        <translation>Deposit amount</translation>
    </message>
    <message>
        <source>不是见证人身份无法取消质押！</source>
        <translation>This address is not a witness and cannot withdraw a deposit.</translation>
    </message>
    <message>
        <source>取消质押金额</source>
        <translation>Deposit to withdraw</translation>
    </message>
    <message>
        <source>操作成功</source>
        <translation>Operation succeeded</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::peerui::DetailPage</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>地址角色:</source>
        <translation>Address role:</translation>
    </message>
    <message>
        <source>地址:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>新建地址</source>
        <translation>New address</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>复制成功！</source>
        <translation>Copied.</translation>
    </message>
    <message>
        <source>区块高度：</source>
        <translation>Block height: </translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>复制失败：没有可复制的地址！</source>
        <translation>Not copied: there is no address.</translation>
    </message>
    <message>
        <source>地址(%1):</source>
        <translation>Address (%1):</translation>
    </message>
    <message>
        <source>转账</source>
        <translation>Transfer</translation>
    </message>
    <message>
        <source>见证人</source>
        <translation>Witness</translation>
    </message>
    <message>
        <source>社区节点</source>
        <translation>Community node</translation>
    </message>
    <message>
        <source>轻节点</source>
        <translation>Light node</translation>
    </message>
    <message>
        <source>域名(身份标识)</source>
        <translation>Names</translation>
    </message>
    <message>
        <source>多签账户</source>
        <translation>Multi-signature account</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>新地址%1</source>
        <translation>New address %1</translation>
    </message>
    <message>
        <source>地址名称</source>
        <translation>Address name</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>正在新建地址...</source>
        <translation>Creating the address...</translation>
    </message>
    <message>
        <source>新建地址成功！</source>
        <translation>Address created.</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::peerui::FleetTablePane</name>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>选中列出的全部节点</source>
        <translation>Select every listed node</translation>
    </message>
    <message>
        <source>开启所选</source>
        <translation>Switch on selected</translation>
    </message>
    <message>
        <source>关闭所选</source>
        <translation>Switch off selected</translation>
    </message>
    <message>
        <source>移动到分组</source>
        <translation>Move to group</translation>
    </message>
    <message>
        <source>删除所选</source>
        <translation>Remove selected</translation>
    </message>
    <message>
        <source>已选 %1 个</source>
        <extracomment>the count of selected rows of the node table</extracomment>
        <translation>%1 selected</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::peerui::FleetTableView</name>
    <message>
        <source>节点表格</source>
        <translation>Node table</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::peerui::PeerListPage</name>
    <message>
        <source>选择分组</source>
        <translation>Choose groups</translation>
    </message>
    <message>
        <source>按名称或地址筛选</source>
        <translation>Filter by name or address</translation>
    </message>
    <message>
        <source>筛选节点</source>
        <translation>Filter nodes</translation>
    </message>
    <message>
        <source>全部开启</source>
        <translation>Switch all on</translation>
    </message>
    <message>
        <source>开启列出的全部节点</source>
        <translation>Switch on all listed nodes</translation>
    </message>
    <message>
        <source>全部关闭</source>
        <translation>Switch all off</translation>
    </message>
    <message>
        <source>关闭列出的全部节点</source>
        <translation>Switch off all listed nodes</translation>
    </message>
    <message>
        <source>添加节点</source>
        <translation>Add node</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>是否开启</source>
        <translation>Switched on</translation>
    </message>
    <message>
        <source>停滞</source>
        <translation>Stalled</translation>
    </message>
    <message>
        <source>详情</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>高度:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>余额:</source>
        <translation>Balance:</translation>
    </message>
    <message>
        <source>角色:</source>
        <translation>Roles:</translation>
    </message>
    <message>
        <source>是否开启:</source>
        <translation>Switched on:</translation>
    </message>
    <message>
        <source>延迟:</source>
        <translation>Latency:</translation>
    </message>
    <message>
        <source>显示 %1 · 开启 %2 · 在线 %3 · 落后 %4 · 停滞 %5 · 总余额 %6</source>
        <translation>Shown %1 · On %2 · Online %3 · Behind %4 · Stalled %5 · Total balance %6</translation>
    </message>
    <message>
        <source>静默</source>
        <translation>Silence</translation>
    </message>
    <message>
        <source>清除筛选</source>
        <translation>Clear filter</translation>
    </message>
    <message>
        <source>导入节点</source>
        <translation>Import nodes</translation>
    </message>
    <message>
        <source>从 CSV 表或另一个 configure.yaml 导入节点</source>
        <translation>Import nodes from a CSV table or another configure.yaml</translation>
    </message>
    <message>
        <source>导出节点</source>
        <translation>Export nodes</translation>
    </message>
    <message>
        <source>把列出或选中的节点导出为 CSV 或 YAML</source>
        <translation>Export the listed or selected nodes as CSV or YAML</translation>
    </message>
    <message>
        <source>卡片</source>
        <translation>Cards</translation>
    </message>
    <message>
        <source>以卡片显示节点</source>
        <translation>Show the nodes as cards</translation>
    </message>
    <message>
        <source>表格</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>以表格显示节点</source>
        <translation>Show the nodes as a table</translation>
    </message>
</context>
<context>
    <name>stakeboard::ui::peerui::StatusLinks</name>
    <message>
        <source>筛选状态：</source>
        <translation>Filter by status:</translation>
    </message>
    <message>
        <source>只列出%1</source>
        <extracomment>a summary link&apos;s name for a screen reader: %1 the state and its count (&quot;离线 3&quot;)</extracomment>
        <translation>List only %1</translation>
    </message>
</context>
</TS>
