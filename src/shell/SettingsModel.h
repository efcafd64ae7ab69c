#pragma once
// The settings menu: a tree of nodes built once at start-up (by application type), the node
// that is open, and the navigation the settings widget and the other pages use.
#include <QObject>
#include <QString>

#include <vector>

namespace korvel::ecs::gui {

// One node of the menu: a group (the menu page) or a page. Owned by its parent.
class SettingsNode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(QString source MEMBER m_source)
    Q_PROPERTY(QString iconSource MEMBER m_iconSource)
public:
    SettingsNode(QString id, QString name, QString source, QString iconSource, QObject* parent = nullptr);

    const QString& id() const { return m_id; }
    QString name() const { return m_name; }
    QString source() const { return m_source; }
    QString iconSource() const { return m_iconSource; }

    Q_INVOKABLE uint getChildrenCount() const { return static_cast<uint>(m_children.size()); }
    // Null at or beyond the number of children.
    Q_INVOKABLE korvel::ecs::gui::SettingsNode* getChild(uint index) const;
    void appendChild(SettingsNode* child) { m_children.push_back(child); }

private:
    QString m_id;
    QString m_name;
    QString m_source;
    QString m_iconSource;
    std::vector<SettingsNode*> m_children;
};

class SettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool btnBackIsVisible READ btnBackIsVisible WRITE setBtnBackIsVisible NOTIFY btnBackIsVisibleChanged)
public:
    static const QString kMenuPage;

    explicit SettingsModel(QObject* parent = nullptr);

    // Builds the tree once; the root becomes current.
    bool initialize();

    Q_INVOKABLE korvel::ecs::gui::SettingsNode* getCurrentNode() const { return m_current; }
    Q_INVOKABLE korvel::ecs::gui::SettingsNode* getRootNode() const { return m_root; }
    // Opens the first node (depth first) with that id; nothing for an unknown id or before
    // the tree exists.
    Q_INVOKABLE void changeNode(const QString& id);
    Q_INVOKABLE void changeNode(korvel::ecs::gui::SettingsNode* node);
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goStart();
    // Whether the page document exists: the pages of other subjects come one by one, and the
    // widget shows an empty page with the node's title until then.
    Q_INVOKABLE static bool isPageBuilt(const QString& source);

    bool btnBackIsVisible() const { return m_btnBackIsVisible; }
    void setBtnBackIsVisible(bool visible);

signals:
    void currentNodeChanged();
    // A short notice for the settings widget, emitted by the pages and other components.
    void showInfo(QString info);
    void btnBackIsVisibleChanged();

private:
    static SettingsNode* findNode(SettingsNode* node, const QString& id);
    void buildTree(int applicationType);

    SettingsNode* m_root = nullptr;
    SettingsNode* m_current = nullptr;
    bool m_btnBackIsVisible = false;
};

}  // namespace korvel::ecs::gui
