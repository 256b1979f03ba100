<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
        <translation>The name of group “%1” contains control characters</translation>
    </message>
    <message>
        <source>节点“%1”的 &quot;%2&quot; 含有控制字符</source>
        <translation>The &quot;%2&quot; of node “%1” contains control characters</translation>
    </message>
    <message>
        <source>节点“%1”的 &quot;%2&quot; 含有无效的 UTF-8 字节或非字符，无法原样保存</source>
        <translation>The &quot;%2&quot; of node “%1” contains invalid UTF-8 bytes or noncharacters and cannot be saved as it is</translation>
    </message>
    <message>
        <source>节点“%1”的地址无效：%2</source>
        <translation>The address of node “%1” is invalid: %2</translation>
    </message>
    <message>
        <source>节点“%1”的地址与第%2行的节点“%3”相同</source>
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
        <translation>Duplicate key &quot;%1&quot;</translation>
    </message>
    <message>
        <source>空键重复</source>
        <translation>Duplicate empty key</translation>
    </message>
    <message>
        <source>保存文件失败1:%1</source>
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
        <translation>Amount</translation>
    </message>
    <message>
        <source>燃料费</source>
        <translation>Fee</translation>
    </message>
    <message>
        <source>投票数</source>
        <translation>Number of votes</translation>
    </message>
    <message>
        <source>%1必须是有限的数字</source>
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
        <translation>Transfer succeeded! Fee: %1, amount: %2, freeze height: %3</translation>
    </message>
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
        <translation>Malformed reply: &quot;%1&quot; should be %2, got %3</translation>
    </message>
    <message>
        <source>回复格式错误：&quot;%1&quot; 应为%2，收到%3 %4</source>
        <translation>Malformed reply: &quot;%1&quot; should be %2, got %3 %4</translation>
    </message>
    <message>
        <source>文本</source>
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
        <translation>GetBlockBaseRequest decoder.Decode Err: %1 
</translation>
    </message>
    <message>
        <source>缺省地址为空</source>
        <translation>The default address is empty</translation>
    </message>
    <message>
        <source>打开文件数上限为 %1，开启的 %2 个节点约需 %3 个：节点轮流连接，更新会变慢</source>
        <translation>The open-file limit is %1; the %2 nodes switched on need about %3: they take turns to connect, so updates slow down</translation>
    </message>
</context>
</TS>
