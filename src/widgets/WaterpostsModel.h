#pragma once
#include <map>
#include <string>
#include <vector>

#include "korvel/payloads/Waterposts.h"
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The water-level posts and their readings as the water-level data source reports them.
class WaterpostsModel : public RowListModel
{
    Q_OBJECT
    Q_PROPERTY(int connectionStatus READ connectionStatus NOTIFY connectionStatusUpdated)
    Q_PROPERTY(bool isNetworking READ isNetworking NOTIFY networkingStatusUpdated)
public:
    explicit WaterpostsModel(QObject* parent = nullptr);

    void setCredentials(const Credentials& credentials);
    void setPosts(const std::vector<WaterPost>& posts);
    void setWaterMarks(const WaterMarkInfo& info);
    void connectionStatusChanged(Status status);
    void networkingStatusChanged(bool networking);

    const Credentials& credentials() const { return m_credentials; }
    const std::map<std::wstring, WaterMarkInfo>& waterMarks() const { return m_marks; }
    int connectionStatus() const { return static_cast<int>(m_status); }
    bool isNetworking() const { return m_networking; }

signals:
    void credentialsUpdated();
    void waterMarksUpdated(const QString& postId);
    void connectionStatusUpdated();
    void networkingStatusUpdated();

private:
    Credentials m_credentials;
    std::map<std::wstring, WaterMarkInfo> m_marks;
    Status m_status = Status::ConnectionBroken;
    bool m_networking = false;
};

}  // namespace korvel::ecs::gui
