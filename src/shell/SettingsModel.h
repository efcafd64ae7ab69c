#pragma once
#include <QObject>
#include <QString>

#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// One entry of the settings menu as QML sees it.
class SettingsNode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString page READ page CONSTANT)
public:
    explicit SettingsNode(QString name = {}, QString page = {}, QObject* parent = nullptr)
        : QObject(parent), m_name(std::move(name)), m_page(std::move(page))
    {
    }
    QString name() const { return m_name; }
    QString page() const { return m_page; }

private:
    QString m_name;
    QString m_page;
};

// The settings menu tree.
class SettingsModel : public RowTreeModel
{
    Q_OBJECT
public:
    explicit SettingsModel(QObject* parent = nullptr);
    void initialize();

    // The settings page of that id is to be shown (the AIS pages open "AisMessages"); kept until
    // the settings page shows it.
    Q_INVOKABLE void changeNode(const QString& id);
    Q_INVOKABLE QString currentNode() const { return m_node; }

signals:
    void nodeChanged(const QString& id);
    // A short notice for the officer, emitted by the pages.
    void showInfo(const QString& text);

private:
    QString m_node;
};

}  // namespace korvel::ecs::gui
