<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
</TS>
