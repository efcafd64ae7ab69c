/*
 * Keeps the list of bridge stations as a Qt model, with this workstation as the row whose id is
 * empty. The initial rows come from the master/slave handler, and setNodes, setNewMaster and
 * setNodeInfo change them later. The own row is not taken from the bridge: updateSelfNode builds
 * it from the settings, the station SFI and the master role, and runs again whenever one of these
 * changes or the list is replaced. Other stations are matched by id, and by SFI where this station
 * has to be recognised among them.
 */
#include "sensors/DeviceNodesSettings.h"

#include <algorithm>
#include <string>

#include <QStringList>

#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/sensors/ISensorManager.h"
#include "sensors/MasterSlaveHandler.h"
#include "settings/SensorSettings.h"
#include "settings/Settings.h"

// This list's lines carry their own tag.
#define BLOG(severity) KLOG_AT(static_cast<::korvel::logger::LogSeverity>(severity), "Brevant")

namespace korvel::ecs::gui {

using deviceNodes::Node;
using settings::SensorSettings;

namespace {

SensorSettings* sensorSettings()
{
    settings::Settings* s = lookup::settings(lookup::quiet);
    return s ? s->sensorSettings() : nullptr;
}

// Only these two settings appear in the own row; a change of another one must not reset the model.
bool isOwnDetail(SensorSettings::E_SensorSettings key)
{
    return key == SensorSettings::DEVICE_NAME || key == SensorSettings::LOCATION;
}

// An SFI compared without blanks: a station may write its own as "EI 0001".
std::string unblanked(std::string sfi)
{
    // std::remove only moves the kept characters forward, and erase cuts off the rest: "EI 0001"
    // becomes "EI0001".
    sfi.erase(std::remove(sfi.begin(), sfi.end(), ' '), sfi.end());
    return sfi;
}

}  // namespace

DeviceNodesSettings::DeviceNodesSettings(QObject* parent) : QAbstractListModel(parent) {}

int DeviceNodesSettings::rowCount(const QModelIndex& parent) const
{
    // A row has no children: views would otherwise nest the list in every row.
    return parent.isValid() ? 0 : static_cast<int>(m_nodes.size());
}

QVariant DeviceNodesSettings::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Node& node = m_nodes[static_cast<size_t>(index.row())];
    // The placeholder is for display texts only. The id is returned as it is, since an empty one
    // marks the own row.
    const auto orNoData = [this](const QString& text) { return text.isEmpty() ? tr("N/D") : text; };
    switch (role) {
    case NameRole: return orNoData(QString::fromStdWString(node.name));
    case PlacementRole: return orNoData(QString::fromStdWString(node.placement));
    case MasterRole: return node.master;
    case SfiRole: return orNoData(QString::fromStdString(node.sfi));
    case IdRole: return QString::fromStdString(node.id);
    case IpsRole: {
        QStringList ips;
        for (const std::string& ip : node.ips)
            ips << QString::fromStdString(ip);
        return ips.join(QStringLiteral(", "));
    }
    default: return {};
    }
}

QHash<int, QByteArray> DeviceNodesSettings::roleNames() const
{
    // Views reach the roles by these names, so a renamed one must be changed in the delegates too.
    return {{NameRole, "nameRole"},     {PlacementRole, "placementRole"},
            {MasterRole, "masterRole"}, {SfiRole, "sfiRole"},
            {IdRole, "idRole"},         {IpsRole, "ipsRole"}};
}

bool DeviceNodesSettings::initialize()
{
    SensorSettings* sensors = sensorSettings();
    auto* handler = lookup::masterSlaveHandler(lookup::quiet);
    IStationSfi* sfi = lookup::stationSfi(lookup::quiet);
    // Everything is checked before a row or connection is made, so after false the call can simply
    // be repeated. After true it must not be, as the connections would be made twice.
    if (!sensors || !handler || !lookup::guiRoot(lookup::quiet) || !sfi)
        return false;

    // A map, so the rows come in the order of its keys, with the own row appended by setNodes.
    std::map<std::string, NodeInfo> online;
    if (handler->getOnlineNodes(online)) {
        std::vector<Node> rows;
        for (const auto& entry : online) {
            BLOG(2) << "online node:" << entry.second.sfi;
            rows.push_back(deviceNodes::toNode(entry.second));
        }
        setNodes(rows);
    } else {
        // The own row comes with the next refresh.
        BLOG(4) << "failed to get online nodes";
    }

    // Passing this as the context ends the connection with the model, so the lambda cannot run on
    // a deleted one.
    connect(sensors, &SensorSettings::settingChanged, this, [this](SensorSettings::E_SensorSettings key) {
        if (isOwnDetail(key))
            updateSelfNode();
    });
    connect(handler, &MasterSlaveHandler::isMasterChanged, this, &DeviceNodesSettings::updateSelfNode);
    sfi->followSfi(this, [this] { updateSelfNode(); });
    return true;
}

void DeviceNodesSettings::updateSelfNode()
{
    auto* handler = lookup::masterSlaveHandler(lookup::quiet);
    SensorSettings* sensors = sensorSettings();
    IStationSfi* sfi = lookup::stationSfi(lookup::quiet);
    if (!handler || !sensors || !sfi)
        return;
    // The id stays empty, which is what marks the row as this station's. The row is completed
    // before the reset begins, and if a source is missing the old row stays untouched.
    Node self;
    self.name = sensors->getSetting(SensorSettings::DEVICE_NAME).toString().toStdWString();
    self.placement = sensors->getSetting(SensorSettings::LOCATION).toString().toStdWString();
    // Written as the bridge writes the other stations' SFIs, so that the list reads alike.
    self.sfi = (sfi->sfiTalker() + sfi->getSfiNumber()).toStdString();
    self.master = handler->isMaster();

    // A full reset covers both cases below, a replaced row and an appended one that changes the
    // row count.
    beginResetModel();
    const auto own = std::find_if(m_nodes.begin(), m_nodes.end(), [](const Node& n) { return n.id.empty(); });
    if (own != m_nodes.end())
        *own = std::move(self);
    else
        m_nodes.push_back(std::move(self));
    endResetModel();
}

void DeviceNodesSettings::setNodes(const std::vector<Node>& nodes)
{
    // The bridge may report this workstation among the others: it is the own row already.
    std::string own;
    if (IStationSfi* sfi = lookup::stationSfi(lookup::quiet))
        own = (sfi->sfiTalker() + sfi->getSfiNumber()).toStdString();
    beginResetModel();
    m_nodes.clear();
    for (const Node& node : nodes) {
        // With an own SFI of "EI0001", a station with an id that reports "EI 0001" is dropped.
        // When the own SFI is unknown nothing is dropped, or stations without an SFI would match
        // it.
        if (!node.id.empty() && !own.empty() && unblanked(node.sfi) == own)
            continue;
        m_nodes.push_back(node);
    }
    endResetModel();
    // Must follow endResetModel, because updateSelfNode performs a reset of its own and the two
    // must not nest.
    updateSelfNode();
}

void DeviceNodesSettings::setNewMaster(const std::string& id)
{
    // An empty id means that no listed station is master; without the check it would match the own
    // row. That row's flag is then set from the handler by updateSelfNode.
    for (Node& node : m_nodes)
        node.master = !id.empty() && node.id == id;
    updateSelfNode();
    announceAllRowsChanged();
}

bool DeviceNodesSettings::setNodeInfo(const Node& node)
{
    // Only a known row is updated: an unknown id gives false and adds nothing. An empty id
    // addresses the own row, whose contents last until the next updateSelfNode.
    const auto row = std::find_if(m_nodes.begin(), m_nodes.end(), [&](const Node& n) { return n.id == node.id; });
    if (row == m_nodes.end())
        return false;
    *row = node;
    announceAllRowsChanged();
    return true;
}

void DeviceNodesSettings::announceAllRowsChanged()
{
    // An empty list has no last row to name, hence the check. No roles are given, which tells
    // views that all of them may have changed.
    if (!m_nodes.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

bool DeviceNodesSettings::getNode(int index, Node& out) const
{
    if (index < 0 || index >= rowCount())
        return false;
    out = m_nodes[static_cast<size_t>(index)];
    return true;
}

bool DeviceNodesSettings::getMasterNode(Node& out) const
{
    // The first row flagged as master wins; out is left as it was when there is none.
    const auto master = std::find_if(m_nodes.begin(), m_nodes.end(), [](const Node& n) { return n.master; });
    if (master == m_nodes.end())
        return false;
    out = *master;
    return true;
}

void DeviceNodesSettings::giveMaster(int index) const
{
    Node node;
    auto* handler = lookup::masterSlaveHandler(lookup::quiet);
    // Only passes the request on. The flags in the list stay as they are until the handler's
    // signal or setNewMaster changes them.
    if (handler && getNode(index, node))
        handler->giveMaster(node.id);
}

QStringList DeviceNodesSettings::getNodeNamesAndSfies(bool isIgnoringThisSfi) const
{
    // This station is its own row and, once the bridge lists it, the row of its SFI too.
    const auto own = std::find_if(m_nodes.begin(), m_nodes.end(), [](const Node& n) { return n.id.empty(); });
    // Stays empty without an own row or SFI, and the loop then skips by empty id alone instead of
    // dropping every station that has no SFI.
    const std::string ownSfi = own != m_nodes.end() ? unblanked(own->sfi) : std::string();
    QStringList entries;
    for (const Node& node : m_nodes) {
        if (isIgnoringThisSfi && (node.id.empty() || (!ownSfi.empty() && unblanked(node.sfi) == ownSfi)))
            continue;
        // One "name;SFI" text per station, with the SFI as stored, blanks included; the unblanked
        // form serves only for comparing.
        entries << QString::fromStdWString(node.name) + QLatin1Char(';') + QString::fromStdString(node.sfi);
    }
    return entries;
}

QStringList DeviceNodesSettings::getRegularTalkers() const
{
    QStringList talkers;
    // Without a sensor manager the list is empty, the same as when the manager has no talkers.
    if (const auto manager = lookup::sensorManager(lookup::quiet))
        for (const std::string& talker : manager->getTalkers())
            talkers << QString::fromStdString(talker);
    return talkers;
}

}  // namespace korvel::ecs::gui
