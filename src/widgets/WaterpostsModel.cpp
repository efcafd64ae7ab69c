/*
 * Keeps the state of the water gauge pages and exchanges requests and reports with the data
 * source. Requests leave through send() as dispatcher events; reports enter through
 * connectionStatusChanged, setPosts and setWaterMarks, which update the properties and emit the
 * signals. Two posts are followed by id: the selected one fills the mark series, the activated one
 * only a single level. One timer repeats the mark requests for both, and its own slot stops it
 * once there is no connection.
 */
#include "widgets/WaterpostsModel.h"

#include <QGeoCoordinate>

#include <cmath>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/ChangedValue.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "system/ExternalDevices.h"
#include "userobjects/GuiLinks.h"

namespace korvel::ecs::gui {

namespace {

// The connection is opened and closed with the external devices under this one name, so both calls
// must use the same text.
const QString kWaterpostsDevice = QStringLiteral("WaterpostsDevice");
const SceneLinkTexts kWaterpostsScene{"gui is nullptr", "main scene is nullptr", "sdk scene is nullptr"};

// An exact match of the whole id, case included.
bool samePostId(const std::wstring& a, const std::wstring& b)
{
    return a == b;
}

}  // namespace

// The timer is only prepared here; a connection, a selection or an activation starts it.
WaterpostsModel::WaterpostsModel(QObject* parent) : QObject(parent)
{
    m_refreshTimer.setInterval(kRefreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &WaterpostsModel::sendRefreshPostData);
}

WaterpostsModel::~WaterpostsModel()
{
    m_refreshTimer.stop();
}

// ---- properties ----

void WaterpostsModel::setCurrentDateTime(const QDateTime& value)
{
    // Two invalid date-times are the same; QDateTime's == says so too.
    updateProperty(*this, m_currentDateTime, value, &WaterpostsModel::currentDateTimeChanged);
}

void WaterpostsModel::setPostsList(const QStringList& value)
{
    updateProperty(*this, m_postsList, value, &WaterpostsModel::postsListChanged);
}

void WaterpostsModel::setSelectedPostLatitude(double value)
{
    updateProperty(*this, m_selectedPostLatitude, value, &WaterpostsModel::selectedPostLatitudeChanged);
}

void WaterpostsModel::setSelectedPostLongitude(double value)
{
    updateProperty(*this, m_selectedPostLongitude, value, &WaterpostsModel::selectedPostLongitudeChanged);
}

void WaterpostsModel::setSelectedPostAltitude(double value)
{
    updateProperty(*this, m_selectedPostAltitude, value, &WaterpostsModel::selectedPostAltitudeChanged);
}

void WaterpostsModel::setSelectedPostName(const QString& value)
{
    updateProperty(*this, m_selectedPostName, value, &WaterpostsModel::selectedPostNameChanged);
}

void WaterpostsModel::setActivatedIndex(int value)
{
    updateProperty(*this, m_activatedIndex, value, &WaterpostsModel::activatedIndexChanged);
}

void WaterpostsModel::setActivatedPostName(const QString& value)
{
    updateProperty(*this, m_activatedPostName, value, &WaterpostsModel::activatedPostNameChanged);
}

void WaterpostsModel::setActivatedPostAlt(double value)
{
    updateProperty(*this, m_activatedPostAlt, value, &WaterpostsModel::activatedPostAltChanged);
}

void WaterpostsModel::setActivatedPostMarkLevel(double value)
{
    updateProperty(*this, m_activatedPostMarkLevel, value, &WaterpostsModel::activatedPostMarkLevelChanged);
}

void WaterpostsModel::setIsWaterPostConnectionRunning(bool value)
{
    updateProperty(*this, m_isWaterPostConnectionRunning, value, &WaterpostsModel::isWaterPostConnectionRunningChanged);
}

void WaterpostsModel::setWaterpostsConnect(bool value)
{
    updateProperty(*this, m_waterpostsConnect, value, &WaterpostsModel::waterpostsConnectChanged);
}

void WaterpostsModel::setAddress(const QString& value)
{
    updateProperty(*this, m_address, value, &WaterpostsModel::addressChanged);
}

void WaterpostsModel::setLogin(const QString& value)
{
    updateProperty(*this, m_login, value, &WaterpostsModel::loginChanged);
}

void WaterpostsModel::setPassword(const QString& value)
{
    updateProperty(*this, m_password, value, &WaterpostsModel::passwordChanged);
}

void WaterpostsModel::setIsNetworkAvailable(bool value)
{
    updateProperty(*this, m_isNetworkAvailable, value, &WaterpostsModel::isNetworkAvailableChanged);
}

// ---- requests ----

bool WaterpostsModel::send(int id, const std::any& payload)
{
    // The dispatcher is the only road to the data source.
    auto dispatcher = lookup::eventDispatcher(lookup::quiet);
    // The flag is refreshed by every request and tells whether the dispatcher was there, not
    // whether the source answers.
    setIsNetworkAvailable(bool(dispatcher));
    if (!dispatcher)
        return false;
    // Posting does not wait for an answer: true means the request was handed over, and the result
    // comes later as a report.
    dispatcher->postEvent(id, payload, korvel::event_dispatch::EventIdentity::empty());
    return true;
}

// The running flag goes up only when the request was posted, since only a status report takes it
// down again; without a dispatcher no report would follow.
void WaterpostsModel::initialize()
{
    if (send(int(Events::WaterpostsInit), nullptr))
        setIsWaterPostConnectionRunning(true);
}

void WaterpostsModel::connectDataSource()
{
    if (send(int(Events::WaterpostsConnect), Credentials{m_address, m_login, m_password}))
        setIsWaterPostConnectionRunning(true);
}

void WaterpostsModel::disconnectDataSource()
{
    // The same event as for connecting: a null pointer in place of the Credentials tells the two
    // requests apart. The std::any is not empty, it holds a nullptr_t.
    if (send(int(Events::WaterpostsConnect), nullptr))
        setIsWaterPostConnectionRunning(true);
}

void WaterpostsModel::sendRefreshPosts()
{
    send(int(Events::WaterpostsRequestList), nullptr);
}

// An empty id means that no post is chosen, so nothing is posted.
void WaterpostsModel::sendRefreshPost(const std::wstring& id)
{
    if (!id.empty())
        send(int(Events::WaterpostsRequestMarks), id);
}

// Runs on each timer tick and once on connecting. Selecting or activating a post starts the timer
// without looking at the connection, so the check here is what ends the ticking while
// disconnected. The selected post is asked for only while its page is shown, the activated one
// regardless of the page.
void WaterpostsModel::sendRefreshPostData()
{
    if (!m_waterpostsConnect) {
        m_refreshTimer.stop();
        return;
    }
    if (m_waterpostsShown)
        sendRefreshPost(m_selectedPostId);
    sendRefreshPost(m_activatedPostId);
}

// ---- what the data source reports ----

void WaterpostsModel::connectionStatusChanged(Status status)
{
    // Must be read before the setter overwrites it; the choice of message below depends on the
    // earlier state.
    const bool wasConnected = m_waterpostsConnect;
    setWaterpostsConnect(status == Status::Connected);
    const QString prefix = tr("Waterposts:");
    if (status == Status::Connected) {
        m_refreshTimer.start();
        // Without posts there is no id to ask marks for, so the list comes first. The connected
        // flag has to be set by now, or sendRefreshPostData would stop the timer just started.
        if (m_posts.empty())
            sendRefreshPosts();
        else
            sendRefreshPostData();
        emit showInfo(prefix + tr("connection established"));
    } else {
        m_refreshTimer.stop();
        QString text;
        switch (status) {
        case Status::ConnectionBroken: text = tr("connection is broken"); break;
        case Status::WrongParameters: text = tr("wrong connection parameters"); break;
        case Status::WrongAddress: text = tr("wrong connection address"); break;
        case Status::Timeout: text = tr("connection timeout"); break;
        case Status::ConnectionError: text = tr("An error occurred while connection"); break;
        default: text = tr("Unknown error."); break;
        }
        // Wrong parameters or a wrong address are always told, as the user can correct them. The
        // other failures are told only when a working connection was lost: a timeout while
        // connected shows a message, a further timeout while already disconnected shows none.
        if (status == Status::WrongParameters || status == Status::WrongAddress || wasConnected)
            emit showInfo(prefix + text);
    }
    // Any status, good or bad, ends the pending request.
    setIsWaterPostConnectionRunning(false);
}

void WaterpostsModel::networkingStatusChanged(bool networking)
{
    auto* devices = lookup::externalDevices(lookup::quiet);
    if (!devices)
        return;
    if (networking)
        devices->externalConnectionOpened(kWaterpostsDevice);
    else
        devices->externalConnectionClosed(kWaterpostsDevice);
}

void WaterpostsModel::setCredentials(const Credentials& credentials)
{
    setLogin(credentials.login);
    setPassword(credentials.password);
    setAddress(credentials.address);
}

void WaterpostsModel::setPosts(const std::vector<WaterPost>& posts)
{
    m_posts = posts;
    QStringList names;
    for (const auto& post : m_posts)
        names << QString::fromStdWString(post.name);
    // The names keep the order of m_posts, so a row of the list serves directly as the index for
    // postSelected, postActivated and centerOnPost.
    setPostsList(names);
    if (m_posts.empty())
        clearDataAndGraphic();

    // The scene comes last: when it or its layer is absent, the stored posts and the names are
    // already up to date and only the layer goes without them.
    ISDKScene* scene = engineSceneOf(QStringLiteral("main"), kWaterpostsScene);
    if (!scene)
        return;
    ILayer* layer = scene->getLayer(CLT_Waterposts);
    if (!layer) {
        LOG_E << "layer is nullptr";
        return;
    }
    auto* posts_layer = dynamic_cast<IWaterpostsLayer*>(layer);
    if (!posts_layer) {
        LOG_E << "wp layer is nullptr";
        return;
    }
    posts_layer->setPosts(m_posts);
}

// One report can serve both posts when they are the same. The selected post's series is stored
// relative to its altitude by setMarks, while the activated post's level is passed on as reported.
void WaterpostsModel::setWaterMarks(const WaterMarkInfo& info)
{
    if (samePostId(info.postId, m_selectedPostId)) {
        // The time is set before the marks, because setMarks emits newMarksRecieved and its
        // listeners may read the time. An empty series gives an invalid date-time.
        setCurrentDateTime(info.marks.empty() ? QDateTime() : QDateTime::fromSecsSinceEpoch(qint64(info.time)));
        setMarks(info.marks);
    }
    // The last mark in the series is taken as the latest; NaN stands for a post without marks.
    if (samePostId(info.postId, m_activatedPostId))
        setActivatedPostMarkLevel(info.marks.empty() ? qQNaN() : info.marks.back().level);
}

void WaterpostsModel::setMarks(const std::vector<WaterMark>& marks)
{
    if (marks.empty()) {
        m_marks.clear();
        if (!m_selectedPostName.isEmpty())
            // The strip shows rich text; the name comes from the data source and stays text.
            emit showInfo(tr("%1: no data").arg(m_selectedPostName.toHtmlEscaped()));
        // Sent for an empty series too, so that the diagram drops the old curve.
        emit newMarksRecieved();
        return;
    }
    // The same last time means nothing new since the previous refresh, so the diagram is not
    // rebuilt. Only the last mark is compared: a change to earlier marks alone does not get
    // through.
    if (!m_marks.empty() && marks.back().time == m_marks.back().time)
        return;
    m_marks = marks;
    // Levels become heights above the post's altitude: 105.5 at a post of altitude 104 is kept as
    // 1.5. The altitude must therefore belong to the same post as the marks.
    for (auto& mark : m_marks)
        mark.level -= m_selectedPostAltitude;
    emit newMarksRecieved();
}

// ---- the pages ----

void WaterpostsModel::postSelected(int index)
{
    // -1 is let through on purpose: it clears the selection.
    if (index != -1 && !validPost(index))
        return;
    m_refreshTimer.stop();
    if (index == -1) {
        m_selectedPostId.clear();
        setSelectedPostName(QString());
        setSelectedPostAltitude(0);
        setSelectedPostLatitude(0);
        setSelectedPostLongitude(0);
        return;
    }
    const WaterPost& post = m_posts[std::size_t(index)];
    m_selectedPostId = post.id;
    setSelectedPostName(QString::fromStdWString(post.name));
    setSelectedPostAltitude(post.altitude);
    setSelectedPostLatitude(post.latitude);
    setSelectedPostLongitude(post.longitude);
    // Without this, a new post whose last mark has the same time as the old post's would be taken
    // for a repeat in setMarks and its series dropped.
    m_marks.clear();
    // Asked for at once, so that the page does not wait for a whole refresh period; the timer then
    // starts a full period from here.
    sendRefreshPost(m_selectedPostId);
    m_refreshTimer.start();
}

void WaterpostsModel::postActivated(int index)
{
    // Unlike postSelected, -1 is refused here; clearDataAndGraphic resets the index through its
    // setter instead.
    if (!validPost(index))
        return;
    m_refreshTimer.stop();
    const WaterPost& post = m_posts[std::size_t(index)];
    m_activatedPostId = post.id;
    setActivatedIndex(index);
    setActivatedPostName(QString::fromStdWString(post.name));
    setActivatedPostAlt(post.altitude);
    send(int(Events::WaterpostsRequestMarks), m_activatedPostId);
    m_refreshTimer.start();
}

void WaterpostsModel::showWaterposts(bool show)
{
    m_waterpostsShown = show;
    if (!show)
        return;
    // Only a notice: the request below is posted all the same.
    if (!m_waterpostsConnect)
        emit showInfo(tr("Waterposts: the data source is not available"));
    sendRefreshPost(m_selectedPostId);
}

void WaterpostsModel::clearDataAndGraphic()
{
    // The marks go first, while the selected post still has its name, so that the "no data"
    // message can tell which post it means; postSelected(-1) clears the name.
    setMarks({});
    setActivatedIndex(-1);
    postSelected(-1);
}

void WaterpostsModel::centerOnPost(int index)
{
    if (!validPost(index))
        return;
    ISDKScene* scene = engineSceneOf(QStringLiteral("main"), kWaterpostsScene);
    if (!scene)
        return;
    const WaterPost& post = m_posts[std::size_t(index)];
    scene->setCenter(QGeoCoordinate(post.latitude, post.longitude));
}

}  // namespace korvel::ecs::gui
