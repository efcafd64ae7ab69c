#pragma once
// Values many pages share: the local date and time as display strings refreshed every second,
// the date format of the units settings, the exit request to the host, and the length of a
// nautical mile on a chart scene.
#include <QObject>
#include <QString>
#include <QTimer>

namespace korvel::ecs::gui {

class CommonModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY timeChanged)
public:
    explicit CommonModel(QObject* parent = nullptr);
    // Takes the stored date format and follows its changes.
    void initialize();

    QString date() const { return m_date; }
    void setDate(const QString& date);
    QString time() const { return m_time; }
    void setTime(const QString& time);

    // 1 "yyyy.MM.dd", 2 "MM.dd.yyyy", any other "dd.MM.yyyy".
    Q_INVOKABLE QString getDateFormat() const;
    static QString dateFormatText(int format);
    // Pixels one nautical mile covers in that chart scene ("main", "overview") at its present
    // scale; 0 when the scene or its engine scene is missing or cannot tell.
    Q_INVOKABLE double getOneNmInPixels(const QString& sceneName) const;
    // The clock's timer (1000 ms), for tests to drive.
    QTimer* clockTimer() { return &m_clock; }
    // One tick: the strings from the present local time.
    void tick();

public slots:
    // Asks the host to end the application with that code (host event 43).
    void exitApp(int exitCode);

signals:
    void dateChanged();
    void timeChanged();

private:
    QTimer m_clock;
    QString m_date;
    QString m_time;
    int m_dateFormat = 0;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
