/*
 * Splits an imported endpoint into address and port, then judges an imported row as the add form
 * would. PeerFormRefusal puts both parts and the row's other texts through the validators and
 * hands back the first refusal as an Error, so a row with several bad fields reports just one. It
 * touches no widget and keeps no state between calls.
 */
#include "ui/helpers/peer_form_check.h"

#include <QCoreApplication>
#include <QString>

#include "ui/helpers/validators.h"

namespace stakeboard::ui {

FormEndpoint SplitFormEndpoint(const QString& endpoint) {
    const QString scheme = QStringLiteral("https://");
    const qsizetype colon =
        endpoint.indexOf(QLatin1Char(':'), endpoint.startsWith(scheme, Qt::CaseInsensitive) ? scheme.size() : 0);
    return FormEndpoint{colon < 0 ? endpoint : endpoint.left(colon),
                        colon < 0 ? QString() : endpoint.mid(colon + 1).section(QLatin1Char(':'), 0, 0)};
}

std::optional<Error> PeerFormRefusal(const ImportRow& row) {
    const auto [ip, port] = SplitFormEndpoint(QString::fromStdString(row.endpoint));
    const Validator credential = InputValidateBoth(InputValidateNotEmpty(), InputValidateNoControl());
    // The order of the rows decides which refusal is reported. Labels stay untranslated here and
    // are looked up when a refusal is built.
    const struct {
        const char* label;
        QString text;
        Validator validator;
    } fields[] = {
        {QT_TRANSLATE_NOOP("PeerDialogs", "名称"), QString::fromStdString(row.name), InputValidateName(30)},
        {QT_TRANSLATE_NOOP("PeerDialogs", "IP地址"), ip, InputValidateIP()},
        {QT_TRANSLATE_NOOP("PeerDialogs", "端口"), port, InputValidatePort()},
        {QT_TRANSLATE_NOOP("PeerDialogs", "RPC账号"), QString::fromStdString(row.rpcUser), credential},
        {QT_TRANSLATE_NOOP("PeerDialogs", "RPC密码"), QString::fromStdString(row.rpcPwd), credential},
    };
    for (const auto& field : fields) {
        if (const std::optional<QString> refusal = field.validator(field.text)) {
            //: %1: a row of the add form ("名称"); %2: why the row's text is refused there
            const QString text = QCoreApplication::translate("PeerFormCheck", "%1：%2")
                                     .arg(QCoreApplication::translate("PeerDialogs", field.label), *refusal);
            return Error(text.toStdString());
        }
    }
    // Only the group can still be empty here, since the validators above refuse an empty text in
    // the other five.
    if (row.name.empty() || row.group.empty() || ip.isEmpty() || port.isEmpty() || row.rpcUser.empty() ||
        row.rpcPwd.empty()) {
        return Error(QCoreApplication::translate("PeerDialogs", "节点配置信息不完整！").toStdString());
    }
    return std::nullopt;
}

}  // namespace stakeboard::ui
