#pragma once
#include <QAbstractListModel>
#include <QStringList>

#include <string>
#include <vector>

#include "sensors/DeviceNode.h"

namespace korvel::ecs::gui {

// The bridge workstations: the rows the bridge module reports (heartbeats, node descriptions,
// role results through the master/slave handler) and this station's own row, built from its
// settings and kept as the row with an empty id.
class DeviceNodesSettings : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        PlacementRole,
        MasterRole,
        SfiRole,
        IdRole,
        IpsRole,
    };

    explicit DeviceNodesSettings(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Loads the stations online and follows this station's settings, role and SFI; false when
    // a collaborator is missing (nothing is connected then).
    bool initialize();

    // "name;sfi" per row, in row order, this station left out unless asked for (its own row and
    // a row the bridge reports under its SFI). A name may hold ";" itself: whoever splits an
    // entry splits at the last ";" (an SFI has none).
    Q_INVOKABLE QStringList getNodeNamesAndSfies(bool isIgnoringThisSfi = true) const;
    Q_INVOKABLE QStringList getRegularTalkers() const;
    // The master hands its role to the station of that row.
    Q_INVOKABLE void giveMaster(int index) const;

    bool getNode(int index, deviceNodes::Node& out) const;
    bool getMasterNode(deviceNodes::Node& out) const;
    // Replaces the row of the same id; never adds one.
    bool setNodeInfo(const deviceNodes::Node& node);
    // Marks the station of that id as master (none for an empty id); the own row follows the
    // master/slave handler.
    void setNewMaster(const std::string& id);
    // Replaces every row; the own row is appended (or refreshed) after them.
    void setNodes(const std::vector<deviceNodes::Node>& nodes);
    void updateSelfNode();

private:
    void announceAllRowsChanged();

    std::vector<deviceNodes::Node> m_nodes;
};

}  // namespace korvel::ecs::gui
