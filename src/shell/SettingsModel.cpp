/*
 * Builds the tree of settings pages and tracks which node is open. initialize makes the tree once,
 * shaped by the application type, and opens the root; after that changeNode, goBack and goStart
 * move m_current through it. Each move ends in the pointer overload of changeNode, which signals
 * the new node and updates the Back button. The nodes are QObject children of their tree parents,
 * and that same link is what goBack climbs.
 */
#include "shell/SettingsModel.h"

#include <QFile>
#include <QQmlEngine>
#include <QUrl>

#include "core/App.h"
#include "core/Lookup.h"

namespace korvel::ecs::gui {

// Shared by the root and every node that has children; leaves carry a page of their own.
const QString SettingsModel::kMenuPage = QStringLiteral("qrc:/common/qml/Settings/SettingsMenu.qml");

SettingsNode::SettingsNode(QString id, QString name, QString source, QString iconSource, QObject* parent)
    : QObject(parent), m_id(std::move(id)), m_name(std::move(name)), m_source(std::move(source)),
      m_iconSource(std::move(iconSource))
{
}

// The index is unsigned, so a negative number from a caller wraps to a huge one and also yields
// null.
SettingsNode* SettingsNode::getChild(uint index) const
{
    return index < m_children.size() ? m_children[index] : nullptr;
}

SettingsModel::SettingsModel(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<SettingsNode*>("SettingsNode*");
    qmlRegisterUncreatableType<SettingsNode>("tolvek.settings", 1, 3, "SettingsNode", "SettingsNode is a data type");
}

// May be called again: the tree is kept and only the position returns to the root. The names went
// through tr() when the tree was built, so a later language change does not alter them.
bool SettingsModel::initialize()
{
    if (!m_root) {
        App* app = lookup::app(lookup::quiet);
        // Without an application object the Zintra_VARUVO type is assumed, which gets the entries
        // withheld from Tour and ECS, but not the Wi-Fi page.
        buildTree(app ? app->applicationType() : App::Zintra_VARUVO);
    }
    changeNode(m_root);
    return true;
}

void SettingsModel::buildTree(int type)
{
    const bool tour = type == App::Zintra_Tour;
    const bool ecs = type == App::Zintra_ECS;
    const QString tsp = QStringLiteral("qrc:/common/qml/Settings/TamrixSettingsPages/");
    const QString icons = QStringLiteral("qrc:/common/icons/settings/");
    const QString& menu = kMenuPage;

    // The model owns the root, and through it the whole tree, so nodes are freed with the model
    // and need no delete.
    m_root = new SettingsNode(QStringLiteral("root"), tr("Settings"), menu, QString(), this);
    // A node under `parent`, appended once made.
    auto add = [](SettingsNode* parent, const QString& id, const QString& name, const QString& source,
                  const QString& icon) {
        // The parent is given twice on purpose: as QObject parent, for ownership and goBack, and
        // through appendChild, for getChild and findNode. A node lacking either link could not be
        // left or could not be found. The order of the add calls is the order of the children.
        auto* node = new SettingsNode(id, name, source, icon, parent);
        parent->appendChild(node);
        return node;
    };

    const QString enc = icons + QStringLiteral("ENC.svg");
    SettingsNode* charts = add(m_root, QStringLiteral("charts"), tr("Charts"), menu, enc);
    add(charts, QStringLiteral("ChartsPortrayal"), tr("Portrayal"), tsp + QStringLiteral("Portrayal.qml"), enc);
    add(charts, QStringLiteral("charts_nav"), tr("Navigational"), tsp + QStringLiteral("Navigation.qml"), enc);
    // An empty id marks a page that is not meant to be opened by id. Several nodes share it, so
    // findNode with an empty string would stop at this one, the first in its search order.
    add(charts, QString(), tr("Chart\nobjects"), tsp + QStringLiteral("ChartObjects.qml"), enc);
    add(charts, QString(), tr("Certificates"), tsp + QStringLiteral("Certificates.qml"), enc);

    const QString target = icons + QStringLiteral("target.svg");
    SettingsNode* targets = add(m_root, QString(), tr("Targets"), menu, target);
    add(targets, QStringLiteral("TargetsPortrayal"), tr("Portrayal"), tsp + QStringLiteral("Vectors.qml"), target);
    add(targets, QString(), tr("Settings"), tsp + QStringLiteral("TargetsPages/AISSettings.qml"), target);
    add(targets, QString(), tr("CPA/TCPA"), tsp + QStringLiteral("TargetsPages/CPA_TCPA.qml"), target);
    SettingsNode* ais = add(targets, QString(), tr("AIS"), menu, target);
    add(ais, QStringLiteral("AisFilter"), tr("Filtration and activation"),
        tsp + QStringLiteral("TargetsPages/AISFilter.qml"), target);
    add(ais, QString(), tr("Ownship"), tsp + QStringLiteral("TargetsPages/AISOwnShip.qml"), target);

    const QString gc = icons + QStringLiteral("gc.svg");
    SettingsNode* grounding = add(m_root, QString(), tr("Grounding Check"), menu, gc);
    add(grounding, QString(), tr("Settings"), tsp + QStringLiteral("Alarms/GroundCheck.qml"), gc);
    add(grounding, QStringLiteral("GcFilter"), tr("Alert filter"), tsp + QStringLiteral("Alarms/AlarmFilter.qml"), gc);

    add(m_root, QString(), tr("Alerts"), tsp + QStringLiteral("Alarms/RoutesAlarms.qml"),
        icons + QStringLiteral("alert.svg"));
    // The echo sounder's depth alarms, beside the other alarm pages.
    add(m_root, QStringLiteral("DepthAlarms"), tr("Depth\nalarms"), tsp + QStringLiteral("Alarms/Depth.qml"),
        icons + QStringLiteral("echo.svg"));

    // AIS messages, media devices and work stations are withheld from both Tour and ECS. NAVTEX,
    // trip distance and connection permissions are withheld from Tour alone, and Wi-Fi is given
    // only to those two.
    if (!tour && !ecs) {
        // The AIS message pages live beside the other target pages.
        const QString message = icons + QStringLiteral("message.svg");
        SettingsNode* messages = add(m_root, QString(), tr("AIS\nmessages"), menu, message);
        add(messages, QStringLiteral("AisMessages"), tr("Messages\nlist"),
            tsp + QStringLiteral("TargetsPages/AisMessagesList.qml"), message);
        add(messages, QStringLiteral("AisSend"), tr("Send message"),
            tsp + QStringLiteral("TargetsPages/AisSendMessagePage.qml"), message);
    }
    if (!tour)
        add(m_root, QString(), tr("NAVTEX"), tsp + QStringLiteral("Navtex/NavtexFilterPage.qml"),
            icons + QStringLiteral("navtex_icon.svg"));
    add(m_root, QString(), tr("Tools"), tsp + QStringLiteral("GeoCalcWidget.qml"), icons + QStringLiteral("tools.svg"));
    add(m_root, QStringLiteral("Echo"), tr("Echo"), tsp + QStringLiteral("Echosounder.qml"),
        icons + QStringLiteral("echo.svg"));

    const QString ship = icons + QStringLiteral("Ship.svg");
    SettingsNode* ownship = add(m_root, QString(), tr("Ownship"), menu, ship);
    add(ownship, QStringLiteral("DR"), tr("DR/manual input"), tsp + QStringLiteral("DeadReconing.qml"), ship);
    add(ownship, QStringLiteral("Dimensions"), tr("Dimensions"), tsp + QStringLiteral("VesselDimensions.qml"), ship);
    add(ownship, QString(), tr("Registration"), tsp + QStringLiteral("Registration.qml"), ship);
    if (!tour)
        add(ownship, QStringLiteral("Odometer"), tr("Trip distance"), tsp + QStringLiteral("Odometer.qml"), ship);

    const QString sys = icons + QStringLiteral("system.svg");
    SettingsNode* system = add(m_root, QString(), tr("System"), menu, sys);
    add(system, QString(), tr("Interface"), tsp + QStringLiteral("Interface.qml"), sys);
    add(system, QString(), tr("Shortcuts"), tsp + QStringLiteral("Shortcuts.qml"), sys);
    add(system, QString(), tr("Backup"), tsp + QStringLiteral("Backup.qml"), sys);
    add(system, QString(), tr("Remote assistant"), tsp + QStringLiteral("VNC.qml"), sys);
    if (!tour && !ecs)
        add(system, QString(), tr("Media devices"), tsp + QStringLiteral("MediaDevices.qml"), sys);
    add(system, QString(), tr("Settings management"), tsp + QStringLiteral("SettingsManage.qml"), sys);
    add(system, QString(), tr("Units"), tsp + QStringLiteral("Units.qml"), sys);
    add(system, QString(), tr("System information"), tsp + QStringLiteral("Information.qml"), sys);
    add(system, QString(), tr("System log"), tsp + QStringLiteral("Logger.qml"), sys);
    add(system, QString(), tr("Software licenses"), tsp + QStringLiteral("Licenses.qml"), sys);
    add(system, QString(), tr("Sensors"), tsp + QStringLiteral("Sensors.qml"), sys);
    // The water-level data source: its connection, and the way to the posts page.
    add(system, QStringLiteral("Waterposts"), tr("Water\nlevels"), tsp + QStringLiteral("Waterposts.qml"), sys);
    if (!tour && !ecs)
        add(system, QStringLiteral("Master"), tr("Work\nstations"), tsp + QStringLiteral("DeviceNodesSettings.qml"),
            sys);
    add(system, QString(), tr("Radar"), tsp + QStringLiteral("RadarsSettingsWidget.qml"), sys);
    // Network is a menu inside System, so its pages lie three levels below the root and take three
    // steps back to reach it.
    SettingsNode* network = add(system, QString(), tr("Network"), menu, sys);
    const QString net = QStringLiteral("qrc:/common/qml/Settings/NetworkPages/");
    if (!tour)
        add(network, QString(), tr("Connection permissions"), tsp + QStringLiteral("Communication.qml"), sys);
    add(network, QString(), tr("Network connections"), net + QStringLiteral("NetConnectionsPage.qml"), sys);
    add(network, QString(), tr("Network devices"), net + QStringLiteral("NetDevicesPage.qml"), sys);
    if (tour || ecs)
        add(network, QStringLiteral("Wi-Fi"), tr("Wi-Fi"), net + QStringLiteral("WifiApPage.qml"), sys);
}

// Searches depth first, the node itself before its children, and returns the first match; ids that
// are looked up must therefore be unique. The node must not be null, since it is dereferenced at
// once.
SettingsNode* SettingsModel::findNode(SettingsNode* node, const QString& id)
{
    if (node->id() == id)
        return node;
    for (uint i = 0; i < node->getChildrenCount(); ++i) {
        if (SettingsNode* found = findNode(node->getChild(i), id))
            return found;
    }
    return nullptr;
}

void SettingsModel::changeNode(const QString& id)
{
    // m_current is set only after the tree exists, so this also keeps findNode from being given a
    // null root before initialize. An unknown id leaves the current page as it is.
    if (!m_current)
        return;
    if (SettingsNode* node = findNode(m_root, id))
        changeNode(node);
}

void SettingsModel::changeNode(SettingsNode* node)
{
    if (!node)
        return;
    // Assigned before the signal so that a slot reading the current node gets the new one. The
    // signal goes out even when the node is already current, and the Back button is updated after
    // it.
    m_current = node;
    emit currentNodeChanged();
    setBtnBackIsVisible(node != m_root);
}

void SettingsModel::goBack()
{
    // The root is excluded because its QObject parent is the model, not a node. From "AisFilter",
    // repeated calls lead to AIS, then Targets, then the root, where they stop having any effect.
    if (!m_current || m_current == m_root)
        return;
    if (auto* parent = qobject_cast<SettingsNode*>(m_current->parent()))
        changeNode(parent);
}

void SettingsModel::goStart()
{
    if (m_root && m_current != m_root)
        changeNode(m_root);
}

// Tells whether a page is compiled into the resources. QFile knows resources by a ":" prefix
// rather than the "qrc" scheme, so "qrc:/common/qml/Settings/SettingsMenu.qml" is tested as
// ":/common/qml/Settings/SettingsMenu.qml". Any other scheme, or an empty source, gives false.
bool SettingsModel::isPageBuilt(const QString& source)
{
    const QUrl url(source);
    if (url.scheme() != QLatin1String("qrc"))
        return false;
    return QFile::exists(QLatin1Char(':') + url.path());
}

void SettingsModel::setBtnBackIsVisible(bool visible)
{
    // Moves between two nodes below the root leave the button visible, so they emit nothing here.
    if (visible == m_btnBackIsVisible)
        return;
    m_btnBackIsVisible = visible;
    emit btnBackIsVisibleChanged();
}

}  // namespace korvel::ecs::gui
