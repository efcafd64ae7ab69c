/*
 * Keeps a list of firewall rules that is checked on the way in, written to a JSON file and applied
 * one rule at a time by an asynchronous command. `initialize` loads the file and queues a denial
 * for each loaded row; `switchRule` starts a command, and `onRuleSwitchFinished` takes its result
 * into the row, updates the alerts and starts the next queued denial. `m_pendingRule` is set while
 * a command runs and blocks adding, removing and a second switch, because the callback finds its
 * rule by row number.
 */
#include "network/CommunicationModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

#include "core/FileLoss.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/bam/IAlertsManager.h"
#include "settings/Settings.h"
#include "system/ExternalDevices.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::gui {

namespace {

const QString kDirectory = QStringLiteral("application-ecs");
const QString kFileName = QStringLiteral("connection_permissions.json");

// The address as the firewall reads it: four decimal parts, no leading zeros, nothing else.
bool isPlainIpv4(const QString& ip)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    if (!dotted.match(ip).hasMatch())
        return false;
    const QHostAddress address(ip);
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.toString() == ip;
}

bool hasControlCharacters(const QString& text)
{
    // Format characters count too: they are invisible, yet some of them change the direction in
    // which the text around them is shown, and the name ends up in log lines and alert texts.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
               c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

}  // namespace

CommunicationModel::CommunicationModel(QObject* parent) : QAbstractListModel(parent) {}

int CommunicationModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rules.size());
}

QVariant CommunicationModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rules.size()))
        return {};
    const Rule& rule = m_rules[size_t(index.row())];
    switch (role) {
    case NameRole: return rule.name;
    case IpRole: return rule.ip;
    case PortRole: return uint(rule.port);
    case ProtoRole: return rule.proto != 0 ? tr("UDP") : tr("TCP");
    case AllowRole: return rule.allow;
    default: return {};
    }
}

QHash<int, QByteArray> CommunicationModel::roleNames() const
{
    return {{NameRole, "NameRole"},
            {IpRole, "IpRole"},
            {PortRole, "PortRole"},
            {ProtoRole, "ProtoRole"},
            {AllowRole, "AllowRole"}};
}

void CommunicationModel::setRuleSwitching(bool switching)
{
    // The flag only informs the page; what holds back a second command is `m_pendingRule`.
    if (m_switching == switching)
        return;
    m_switching = switching;
    emit ruleSwitchingChanged(switching);
}

QString CommunicationModel::whyRefused(const Rule& rule, const std::vector<Rule>& others)
{
    if (rule.name.trimmed().isEmpty())
        return QStringLiteral("the name is empty");
    if (hasControlCharacters(rule.name))
        return QStringLiteral("the name holds control characters");
    // The name is the rule's key in the JSON file and part of its alert key, so two rules of one
    // name would share both.
    if (std::any_of(others.begin(), others.end(), [&](const Rule& r) { return r.name == rule.name; }))
        return QStringLiteral("the name is taken");
    // The address goes into the firewall command as it stands, so a text with spaces would add
    // words of its own to that command.
    if (!isPlainIpv4(rule.ip))
        return QStringLiteral("the address is no dotted IPv4 address");
    if (rule.port < 1 || rule.port > 65535)
        return QStringLiteral("the port is not in 1-65535");
    if (rule.proto != 0 && rule.proto != 1)
        return QStringLiteral("the protocol is neither TCP nor UDP");
    return {};
}

QString CommunicationModel::firewallCommand(const Rule& rule, bool allow)
{
    // The first `arg` fills three places in one pass, so a percent sign in one value is not taken
    // for the place of another; the second fills in the port.
    return QStringLiteral("%1 from %2 proto %3 to any port %4")
        .arg(allow ? QStringLiteral("allow") : QStringLiteral("deny"), rule.ip,
             rule.proto != 0 ? QStringLiteral("udp") : QStringLiteral("tcp"))
        .arg(rule.port);
}

bool CommunicationModel::initialize()
{
    settings::Settings* settings = lookup::settings(lookup::quiet);
    if (!settings)
        return false;
    m_rulesFilePath = QString::fromStdString(settings->getAppPaths().configRoot) + QDir::separator() + kDirectory +
                      QDir::separator() + kFileName;
    // A missing or empty file still ends in true. Loaded rows are marked denied, but the firewall
    // may hold another state from an earlier run, so a denial is sent for each of them.
    if (loadRules() && !m_rules.empty()) {
        for (uint row = 0; row < m_rules.size(); ++row)
            m_startupDenials.push_back(row);
        denyNext();
    }
    return true;
}

void CommunicationModel::denyNext()
{
    // A denial that cannot start leaves the next one to go.
    while (!m_startupDenials.empty()) {
        // Taken off the queue before the attempt, so a row that cannot be switched is not tried
        // again. Once a command has started the loop stops, and `onRuleSwitchFinished` calls back
        // here for the next row.
        const uint row = m_startupDenials.front();
        m_startupDenials.pop_front();
        if (switchRule(row, false))
            return;
    }
}

bool CommunicationModel::loadRules()
{
    if (m_rulesFilePath.isEmpty())
        return false;
    const FileRead read = readFile(m_rulesFilePath, filekinds::connectionRules);
    if (read.missing()) {
        LOG_T << "Communication rules file not found";
        return false;
    }
    if (read.refused()) {
        // Kept aside unread, as an unreadable one is: the next save writes a new file.
        LOG_W << read.told();
        tellFileLost(filekinds::connectionRules, m_rulesFilePath, read.reason, read.keptAs);
    } else if (!read.ok()) {
        LOG_E << "Failed to open Communication rules file";
        LOG_W << read.told();
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(read.data, &error);
    // A refused read was reported above, so its parse result is not reported a second time. A JSON
    // array parses without error but is no object, and is kept aside like broken text.
    if (!read.refused() && (error.error != QJsonParseError::NoError || !document.isObject())) {
        // Kept aside: the next save would write over it.
        const QString aside = keepAside(m_rulesFilePath);
        const QString why =
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object");
        LOG_W << "Communication rules file unreadable (" << why << "), kept as " << aside;
        tellFileLost(filekinds::connectionRules, m_rulesFilePath, why, aside);
    }
    beginResetModel();
    // Empty when the document is no object, so the loop then adds nothing. QJsonObject iterates by
    // sorted key, so loaded rows come in name order and not in the order they were added.
    const QJsonObject rules = document.object();
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        Rule rule;
        rule.name = it.key();
        rule.ip = entry.value("Ip").toString();
        // A port written as a JSON number reads 0 and is refused below.
        rule.port = entry.value("Port").toString().toUInt(nullptr, 10);
        // Anything but the exact text "UDP", also a missing key, counts as TCP.
        rule.proto = entry.value("Protocol").toString() == QLatin1String("UDP") ? 1 : 0;
        // Checked against the rows held so far, including those from before this call, so loading
        // again does not double a rule.
        const QString why = whyRefused(rule, m_rules);
        if (!why.isEmpty()) {
            LOG_W << "Communication rule " << rule.name << " skipped: " << why;
            continue;
        }
        m_rules.push_back(rule);
    }
    endResetModel();
    return true;
}

bool CommunicationModel::saveRules()
{
    if (m_rulesFilePath.isEmpty())
        return false;
    QJsonObject rules;
    for (const Rule& rule : m_rules) {
        // The port is written as text because `loadRules` reads it as text. `allow` is left out,
        // so no rule comes back from the file as allowed.
        rules.insert(rule.name, QJsonObject{{"Ip", rule.ip},
                                            {"Port", QString::number(rule.port)},
                                            {"Protocol", rule.proto != 0 ? "UDP" : "TCP"}});
    }
    QDir().mkpath(QFileInfo(m_rulesFilePath).path());
    const AtomicWriter::Result written =
        m_writer.write(m_rulesFilePath, QJsonDocument(rules).toJson(QJsonDocument::Indented));
    if (written)
        return true;
    if (written.step == AtomicWriter::Step::Open)
        LOG_E << "Failed to open file to save communication rules";
    else
        LOG_E << "Failed to save communication rules";
    LOG_W << written.error;
    return false;
}

bool CommunicationModel::addRule(const QString& name, const QString& ip, uint port, int proto_index)
{
    const Rule rule{name, ip, port, proto_index, false};
    QString why = m_pendingRule ? QStringLiteral("a rule is being switched") : whyRefused(rule, m_rules);
    if (!why.isEmpty()) {
        LOG_W << "Communication rule not added: " << why;
        return false;
    }
    beginResetModel();
    m_rules.push_back(rule);
    endResetModel();
    return saveRules();
}

bool CommunicationModel::removeRule(uint index)
{
    // The row is tested first, because the last test reads `m_rules[index]`.
    QString why;
    if (index >= m_rules.size())
        why = QStringLiteral("no such row");
    else if (m_pendingRule)
        why = QStringLiteral("a rule is being switched");
    else if (m_rules[index].allow)
        why = QStringLiteral("the rule is allowed; deny it first");
    if (!why.isEmpty()) {
        LOG_W << "Communication rule not removed: " << why;
        return false;
    }
    beginResetModel();
    m_rules.erase(m_rules.begin() + index);
    endResetModel();
    return saveRules();
}

bool CommunicationModel::switchRule(uint index, bool allow)
{
    if (index >= m_rules.size() || m_pendingRule)
        return false;
    // The new state goes into a copy; the row shows the old one until the command has succeeded.
    m_pendingRule = m_rules[index];
    m_pendingRule->allow = allow;
    const QString command = firewallCommand(*m_pendingRule, allow);
    LOG_T << "send to maintenance ufw command:" << command;
    setRuleSwitching(true);
    m_maintenance.ufwCommand(
        command, [this, index](const MaintenanceTool::Result& result) { onRuleSwitchFinished(index, result); });
    return true;
}

void CommunicationModel::onRuleSwitchFinished(uint index, const MaintenanceTool::Result& result)
{
    // Rows are neither added nor removed while a switch runs, so `index` is still the rule.
    if (result.succeeded() && m_pendingRule && index < m_rules.size()) {
        m_rules[index] = *m_pendingRule;
        m_pendingRule.reset();
        const QModelIndex row = this->index(int(index));
        emit dataChanged(row, row, {AllowRole});
        processAlert();
    } else {
        if (result.started && !result.timedOut)
            LOG_W << "ufw command not applied, exit code " << result.exitCode
                  << (result.exitStatus == QProcess::NormalExit ? "" : " (crashed)");
        // Read before the reset below, which forgets the direction of the switch. A failed
        // permission needs nothing more, since the row was not changed when the command started.
        const bool denial = m_pendingRule && !m_pendingRule->allow;
        m_pendingRule.reset();
        // A denial that failed leaves the port as the firewall had it, which may be open (a
        // rule allowed before the restart): shown and alerted as allowed until a denial works.
        if (denial && index < m_rules.size()) {
            LOG_W << "Communication rule " << m_rules[index].name << " could not be denied: counted as allowed";
            if (!m_rules[index].allow) {
                m_rules[index].allow = true;
                const QModelIndex row = this->index(int(index));
                emit dataChanged(row, row, {AllowRole});
            }
            processAlert();
        }
    }
    // The order matters: `denyNext` may start the next command and set the flag again. The other
    // way round the flag would read false while that command runs.
    setRuleSwitching(false);
    denyNext();
}

void CommunicationModel::processAlert()
{
    devices::ExternalDevices* devices = lookup::externalDevices(lookup::quiet);
    if (m_rules.empty()) {
        if (devices)
            devices->externalConnectionClosed(kConnectionName);
        return;
    }
    bool anyAllowed = false;
    for (const Rule& rule : m_rules) {
        anyAllowed = anyAllowed || rule.allow;
        // Without an alerts manager the loop still goes on, since `anyAllowed` is needed for the
        // report to the external devices below.
        auto alerts = lookup::alertsManager(lookup::quiet);
        if (!alerts)
            continue;
        // The key depends on the rule's name alone, so `rectify` addresses the alert that an
        // earlier `raise` made for the same rule.
        const auto key = alerts->createKey("", ("Connection permission " + rule.name).toStdString(), kAlertId);
        if (rule.allow) {
            const std::wstring name = rule.name.toStdWString();
            alerts->raise(key, 0, 1, L"Unct. connection", L"Connected to uncontrolled network, rule: " + name,
                          tr("Connected to uncontrolled network, rule: ").toStdWString() + name);
        } else {
            alerts->rectify(key);
        }
    }
    if (!devices)
        return;
    // One allowed rule is enough: with two of three rules denied the connection is still reported
    // open, and it is closed when the third is denied too.
    if (anyAllowed)
        devices->externalConnectionOpened(kConnectionName);
    else
        devices->externalConnectionClosed(kConnectionName);
}

}  // namespace korvel::ecs::gui
