/*
 * Declares the model between the water-level data source and the pages. The pages bind to the
 * properties and call the slots; the slots turn into requests, and the reports that come back end
 * in the same properties and in newMarksRecieved. Selecting and activating are independent: each
 * has its own id, name and altitude, and only the selected post has a stored series of marks. List
 * positions given by the pages refer to the posts of the latest report, while marks are matched by
 * post id.
 */
#pragma once
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <any>
#include <string>
#include <vector>

#include "korvel/payloads/Waterposts.h"

namespace korvel::ecs::gui {

// The water gauge posts of the waterway as the host's water-level data source reports them
// (events 6 to 10), the post selected for the diagram, the post activated for the navigation
// widget, and the connection to the source (requests 1 to 4).
class WaterpostsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime currentDateTime READ currentDateTime WRITE setCurrentDateTime NOTIFY currentDateTimeChanged)
    Q_PROPERTY(QStringList postsList READ postsList WRITE setPostsList NOTIFY postsListChanged)
    Q_PROPERTY(double selectedPostLatitude READ selectedPostLatitude WRITE setSelectedPostLatitude NOTIFY
                   selectedPostLatitudeChanged)
    Q_PROPERTY(double selectedPostLongitude READ selectedPostLongitude WRITE setSelectedPostLongitude NOTIFY
                   selectedPostLongitudeChanged)
    Q_PROPERTY(double selectedPostAltitude READ selectedPostAltitude WRITE setSelectedPostAltitude NOTIFY
                   selectedPostAltitudeChanged)
    Q_PROPERTY(QString selectedPostName READ selectedPostName WRITE setSelectedPostName NOTIFY selectedPostNameChanged)
    Q_PROPERTY(int activatedIndex READ activatedIndex WRITE setActivatedIndex NOTIFY activatedIndexChanged)
    Q_PROPERTY(
        QString activatedPostName READ activatedPostName WRITE setActivatedPostName NOTIFY activatedPostNameChanged)
    Q_PROPERTY(double activatedPostAlt READ activatedPostAlt WRITE setActivatedPostAlt NOTIFY activatedPostAltChanged)
    Q_PROPERTY(double activatedPostMarkLevel READ activatedPostMarkLevel WRITE setActivatedPostMarkLevel NOTIFY
                   activatedPostMarkLevelChanged)
    Q_PROPERTY(bool isWaterPostConnectionRunning READ isWaterPostConnectionRunning WRITE setIsWaterPostConnectionRunning
                   NOTIFY isWaterPostConnectionRunningChanged)
    Q_PROPERTY(bool waterpostsConnect READ waterpostsConnect WRITE setWaterpostsConnect NOTIFY waterpostsConnectChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString login READ login WRITE setLogin NOTIFY loginChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(
        bool isNetworkAvailable READ isNetworkAvailable WRITE setIsNetworkAvailable NOTIFY isNetworkAvailableChanged)
public:
    // One minute; it applies until setRefreshInterval gives another period.
    static constexpr int kRefreshIntervalMs = 60000;

    explicit WaterpostsModel(QObject* parent = nullptr);
    ~WaterpostsModel() override;

    // Asks the source to start; the connection counts as running until connectionStatusChanged is
    // called.
    void initialize();
    // Starts or stops the periodic refresh and ends the running state, whatever the status.
    void connectionStatusChanged(Status status);
    void networkingStatusChanged(bool networking);
    // Levels here are relative to the selected post's altitude. The reference shows the live
    // series, which the next report or selection replaces, so a user that needs it longer must
    // copy it, as WaterpostController does.
    const std::vector<WaterMark>& getMarks() const { return m_marks; }
    // Takes levels as reported and subtracts the altitude itself; passing the result of getMarks
    // back in would subtract it twice. A series ending at the same time as the stored one is
    // ignored.
    void setMarks(const std::vector<WaterMark>& marks);

    // The refresh period while connected.
    void setRefreshInterval(int ms) { m_refreshTimer.setInterval(ms); }
    const QTimer& refreshTimer() const { return m_refreshTimer; }
    // Replaced as a whole by setPosts; references to single posts do not outlive that call.
    const std::vector<WaterPost>& posts() const { return m_posts; }

    QDateTime currentDateTime() const { return m_currentDateTime; }
    QStringList postsList() const { return m_postsList; }
    double selectedPostLatitude() const { return m_selectedPostLatitude; }
    double selectedPostLongitude() const { return m_selectedPostLongitude; }
    double selectedPostAltitude() const { return m_selectedPostAltitude; }
    QString selectedPostName() const { return m_selectedPostName; }
    int activatedIndex() const { return m_activatedIndex; }
    QString activatedPostName() const { return m_activatedPostName; }
    double activatedPostAlt() const { return m_activatedPostAlt; }
    double activatedPostMarkLevel() const { return m_activatedPostMarkLevel; }
    bool isWaterPostConnectionRunning() const { return m_isWaterPostConnectionRunning; }
    bool waterpostsConnect() const { return m_waterpostsConnect; }
    QString address() const { return m_address; }
    QString login() const { return m_login; }
    QString password() const { return m_password; }
    // Tells whether the latest request found the event dispatcher; false until the first request.
    bool isNetworkAvailable() const { return m_isNetworkAvailable; }

public slots:
    void setCurrentDateTime(const QDateTime& value);
    void setPostsList(const QStringList& value);
    void setSelectedPostLatitude(double value);
    void setSelectedPostLongitude(double value);
    // Affects only marks that arrive later: the stored series keeps the altitude it was reduced
    // with.
    void setSelectedPostAltitude(double value);
    void setSelectedPostName(const QString& value);
    void setActivatedIndex(int value);
    void setActivatedPostName(const QString& value);
    void setActivatedPostAlt(double value);
    void setActivatedPostMarkLevel(double value);
    void setIsWaterPostConnectionRunning(bool value);
    void setWaterpostsConnect(bool value);
    void setAddress(const QString& value);
    void setLogin(const QString& value);
    void setPassword(const QString& value);
    void setIsNetworkAvailable(bool value);

    void sendRefreshPosts();
    void sendRefreshPost(const std::wstring& id);
    // The timer's slot; stops the timer when there is no connection.
    void sendRefreshPostData();
    // Takes a row of postsList, or -1 to clear the selection; other values outside the list are
    // ignored.
    void postSelected(int index);
    // Takes a row of postsList; a value outside the list, -1 included, changes nothing.
    void postActivated(int index);
    // While hidden, the periodic refresh leaves out the selected post.
    void showWaterposts(bool show);
    void connectDataSource();
    // Only asks for it: waterpostsConnect stays as it is until the source reports its status.
    void disconnectDataSource();
    void centerOnPost(int index);
    void setCredentials(const Credentials& credentials);
    void setPosts(const std::vector<WaterPost>& posts);
    // Marks of a post that is neither selected nor activated are dropped.
    void setWaterMarks(const WaterMarkInfo& info);
    void clearDataAndGraphic();

signals:
    void currentDateTimeChanged(QDateTime currentDateTime);
    void postsListChanged(QStringList postsList);
    void selectedPostLatitudeChanged(double selectedPostLatitude);
    void selectedPostLongitudeChanged(double selectedPostLongitude);
    void selectedPostAltitudeChanged(double selectedPostAltitude);
    void selectedPostNameChanged(QString selectedPostName);
    void activatedIndexChanged(int activatedIndex);
    // Carries no value, like the other signals without a parameter here: the listener reads the
    // property.
    void activatedPostNameChanged();
    void activatedPostAltChanged();
    void activatedPostMarkLevelChanged();
    void isWaterPostConnectionRunningChanged(bool isWaterPostConnectionRunning);
    void waterpostsConnectChanged(bool waterpostsConnect);
    void addressChanged(QString address);
    void loginChanged(QString login);
    void passwordChanged(QString password);
    void isNetworkAvailableChanged();

    // Also emitted when the series became empty, but not for a repeat of the stored one.
    void newMarksRecieved();
    // The text may be shown as rich text, so names put into it have to be escaped first.
    void showInfo(const QString& info);

private:
    // Posts the request; false when there is no dispatcher.
    bool send(int id, const std::any& payload);
    // With three posts, 0 to 2 pass; with none, nothing does. Comparing as int keeps -1 from
    // turning into a huge unsigned number.
    bool validPost(int index) const { return index >= 0 && index < int(m_posts.size()); }

    QDateTime m_currentDateTime;
    QStringList m_postsList;
    double m_selectedPostLatitude = 0;
    double m_selectedPostLongitude = 0;
    // Subtracted from each level in setMarks; 0 without a selection.
    double m_selectedPostAltitude = 0;
    QString m_selectedPostName;
    // -1 while no post is activated.
    int m_activatedIndex = -1;
    QString m_activatedPostName;
    double m_activatedPostAlt = 0;
    double m_activatedPostMarkLevel = 0;
    // True from a posted start, connect or disconnect request until the next status report.
    bool m_isWaterPostConnectionRunning = false;
    bool m_waterpostsConnect = false;
    // Placeholders until the data source gives its own (event 6); never stored.
    QString m_address = QStringLiteral("mfycNzvqul");
    QString m_login = QStringLiteral("jrxnXxx");
    QString m_password = QStringLiteral("mockWord");
    bool m_isNetworkAvailable = false;

    // In the same order as m_postsList, which setPosts builds from it.
    std::vector<WaterPost> m_posts;
    // Empty while no post is selected, which keeps sendRefreshPost from asking.
    std::wstring m_selectedPostId;
    std::wstring m_activatedPostId;
    // The selected post's series, already relative to its altitude; emptied on each new selection.
    std::vector<WaterMark> m_marks;
    bool m_waterpostsShown = false;
    // May run without a connection after a selection or activation, until its next tick.
    QTimer m_refreshTimer;
};

}  // namespace korvel::ecs::gui
