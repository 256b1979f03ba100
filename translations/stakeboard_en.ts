<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
</context>
<context>
    <name>PageTitles</name>
    <message>
        <source>节点</source>
        <translation>Nodes</translation>
    </message>
    <message>
        <source>分组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>全网数据</source>
        <translation>Network overview</translation>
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
</TS>
