#pragma once
#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace korvel::ecs::gui {

// The clock and date format the pages share.
class CommonModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(int dateFormat READ dateFormat NOTIFY dateFormatChanged)
public:
    explicit CommonModel(QObject* parent = nullptr);
    void initialize();

    QDateTime currentTime() const { return m_now; }
    int dateFormat() const { return m_dateFormat; }
    // The date format text of the setting: 1 "yyyy.MM.dd", 2 "MM.dd.yyyy", else "dd.MM.yyyy".
    Q_INVOKABLE QString getDateFormat() const;
    // The same rule for a value of the setting.
    static QString dateFormatText(int format);
    // Pixels one nautical mile covers in that chart scene ("main", "overview") at its present
    // scale; 0 when the scene or its engine scene is missing or cannot tell.
    Q_INVOKABLE double getOneNmInPixels(const QString& sceneName) const;
    QTimer* clockTimer() { return &m_clock; }

signals:
    void currentTimeChanged();
    void dateFormatChanged();

private:
    void setDateFormat(int format);
    QTimer m_clock;
    QDateTime m_now;
    int m_dateFormat = 0;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
