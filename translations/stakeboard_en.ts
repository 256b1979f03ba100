<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
</context>
<context>
    <name>DetailPage</name>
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
        <source>新建地址</source>
        <translation>New address</translation>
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
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>新建地址成功！</source>
        <translation>Address created.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>Formatters</name>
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
    <message>
        <source>默认分组</source>
        <translation>Default group</translation>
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
</context>
<context>
    <name>PeerListPage</name>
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
</context>
</TS>
