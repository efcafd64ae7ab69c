#include "logbook/LogbookModel.h"

#include <QQmlContext>

namespace korvel::ecs::gui {

void LogbookModel::initialize(QQmlContext* context)
{
    if (m_tables.empty()) {
        const auto add = [this](const char* name, QList<QByteArray> columns) {
            m_tables.push_back({name, new RowTableModel(std::move(columns), this)});
        };
        add("LogbookTrackModel", {"time", "latitude", "longitude", "course", "speed"});
        add("LogbookSentencesModel", {"time", "source", "sentence"});
        add("LogbookENCModel", {"time", "cell", "edition", "update"});
        add("LogbookAlertsModel", {"time", "alert", "state"});
        add("LogbookSettingsModel", {"time", "setting", "value"});
        add("LogbookEventsModel", {"time", "event", "text"});
        add("LogbookObservationsModel", {"time", "kind", "value"});
        add("LogbookLOPsModel", {"time", "kind", "value"});
    }
    if (!context)
        return;
    context->setContextProperty("LogbookModel", this);
    for (const auto& t : m_tables)
        context->setContextProperty(QString::fromLatin1(t.name), t.model);
}

RowTableModel* LogbookModel::table(const QString& contextName) const
{
    for (const auto& t : m_tables)
        if (contextName == QLatin1String(t.name))
            return t.model;
    return nullptr;
}

}  // namespace korvel::ecs::gui
