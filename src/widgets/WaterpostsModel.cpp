#include "widgets/WaterpostsModel.h"

namespace korvel::ecs::gui {

WaterpostsModel::WaterpostsModel(QObject* parent)
    : RowListModel({"postId", "name", "latitude", "longitude", "altitude"}, parent)
{
}

void WaterpostsModel::setCredentials(const Credentials& credentials)
{
    m_credentials = credentials;
    emit credentialsUpdated();
}

void WaterpostsModel::setPosts(const std::vector<WaterPost>& posts)
{
    QVector<QVariantMap> list;
    for (const auto& p : posts)
        list.append({{"postId", QString::fromStdWString(p.id)},
                     {"name", QString::fromStdWString(p.name)},
                     {"latitude", p.latitude},
                     {"longitude", p.longitude},
                     {"altitude", p.altitude}});
    setRows(list);
}

void WaterpostsModel::setWaterMarks(const WaterMarkInfo& info)
{
    m_marks[info.postId] = info;
    emit waterMarksUpdated(QString::fromStdWString(info.postId));
}

void WaterpostsModel::connectionStatusChanged(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit connectionStatusUpdated();
}

void WaterpostsModel::networkingStatusChanged(bool networking)
{
    if (networking == m_networking)
        return;
    m_networking = networking;
    emit networkingStatusUpdated();
}

}  // namespace korvel::ecs::gui
