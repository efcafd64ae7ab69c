#include "widgets/NavtexModel.h"

#include <QDateTime>

#include "core/Lookup.h"
#include "core/Log.h"
#include "korvel/navtex/INavtexPlugin.h"

namespace korvel::ecs::gui {

NavtexModel::NavtexModel(QObject* parent)
    : RowListModel({"number", "code", "frequency", "time", "valid", "unread"}, parent)
{
}

void NavtexModel::refreshHeaders()
{
    auto navtex = lookup::navtex("navtex is nullptr");
    if (!navtex)
        return;
    std::vector<korvel::NavtexMessageHeader> headers;
    if (!navtex->getMessageHeaders(headers)) {
        LOG_E << "failed to get navtex message headers";
        return;
    }
    QVector<QVariantMap> list;
    for (const auto& h : headers)
        list.append({{"number", h.number},
                     {"code", QString::fromStdString(h.code)},
                     {"frequency", static_cast<int>(h.frequency)},
                     {"time", QDateTime::fromSecsSinceEpoch(h.time, Qt::UTC)},
                     {"valid", h.valid},
                     {"unread", h.unread}});
    setRows(list);
}

}  // namespace korvel::ecs::gui
