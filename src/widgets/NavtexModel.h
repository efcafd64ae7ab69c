#pragma once
#include <QAbstractTableModel>
#include <QGeoCoordinate>
#include <QMap>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QVariantList>

#include <memory>
#include <mutex>
#include <vector>

#include "korvel/navtex/INavtexPlugin.h"

// The NAVTEX message being read, with the positions found in its text.
class QmlNavtexMessage : public QObject, public korvel::NavtexMessage
{
    Q_OBJECT
    Q_PROPERTY(QString messageCode READ messageCode CONSTANT)
    Q_PROPERTY(int messageFrequency READ messageFrequency CONSTANT)
    Q_PROPERTY(QString messageDateTime READ messageDateTime CONSTANT)
    Q_PROPERTY(bool messageValid READ messageValid WRITE setMessageValid NOTIFY messageValidChanged)
    Q_PROPERTY(QString messageBody READ messageBody CONSTANT)
public:
    explicit QmlNavtexMessage(QObject* parent = nullptr) : QObject(parent) {}

    QString messageCode() const { return QString::fromStdString(header.code); }
    int messageFrequency() const { return header.frequency; }
    // Local time, "hh:mm dd/MM/yyyy".
    QString messageDateTime() const;
    bool messageValid() const { return header.valid; }
    void setMessageValid(bool valid);
    QString messageBody() const { return QString::fromStdString(text); }

    Q_INVOKABLE QVariantList parsedCoordinates() const;
    std::vector<QGeoCoordinate> coordinates;

signals:
    void messageValidChanged();
};

namespace korvel::ecs::gui {

// The sorted and filtered message table the page shows.
class NavtexSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit NavtexSortFilterProxyModel(QObject* parent = nullptr);

    Q_INVOKABLE void setTransmitter(const QString& text);
    Q_INVOKABLE void setFrequency(const QString& text);
    Q_INVOKABLE void setSubject(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool passes(const QString& filter, int sourceRow, int role) const;
    void refilter();

    // The translated "All", asked once: the filter compares every row with it.
    QString m_all;
    QString m_transmitter;
    QString m_frequency;
    QString m_subject;
};

// The headers of the host's NAVTEX store, the message being read, the reception filters, and the
// roads of a message's text and positions into the user object being edited.
class NavtexModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(bool parsingActive READ parsingActive WRITE setParsingActive NOTIFY parsingActiveChanged)
public:
    enum Roles {
        IndexRole = Qt::UserRole + 1,
        TransmitterRole,
        SubjectRole,
        NumberRole,
        FrequencyRole,
        DateTimeRole,
        StatusRole,
        UnreadRole,
    };
    static constexpr int kColumns = 7;

    explicit NavtexModel(QObject* parent = nullptr);
    ~NavtexModel() override;

    bool initialize() { return true; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Q_INVOKABLE QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QStringList subjects() const;
    Q_INVOKABLE QStringList frequencies() const;
    Q_INVOKABLE QStringList getFilters(int frequency) const;
    Q_INVOKABLE bool setFilters(int frequency, const QString& transmitters, const QString& subjects);
    Q_INVOKABLE void deleteAll();
    Q_INVOKABLE void setEditedText(const QString& text);

    bool parsingActive() const { return m_parsingActive; }
    void setParsingActive(bool active);

    // The time of a row's message, s since the epoch; 0 for a row out of range.
    int64_t timeAt(int row) const;
    // The subject text of a message code (empty for codes shorter than two characters).
    QString subjectText(const QString& code) const;

public slots:
    bool refreshHeaders();
    bool removeMessage(int row);
    bool loadMessage(int row);
    QObject* getReadMessage() const { return m_readMessage; }
    // The row of the sorted and filtered view that holds the message being read; -1 when none
    // does (none read, deleted, or filtered out). Rows move as messages come and go.
    int readMessageRow() const;
    QObject* getSortFilterProxyModel() const { return m_proxy; }
    void sortColumn(int column, const QString& roleName, Qt::SortOrder order);
    bool infoToUO();
    bool parseCoordsToUO();

signals:
    void messageLoaded();
    void parsingActiveChanged();
    void showInfo(const QString& info);

private:
    // The header number behind a row of the proxy; false (logged) for a row out of range.
    bool numberOfProxyRow(int row, int& number) const;
    // The store and the number behind a row of the proxy; null after logging what is missing.
    std::shared_ptr<korvel::INavtex> storeForRow(int row, const char* noProxy, int& number) const;
    void finishParsing(QPointer<QmlNavtexMessage> message, bool parsed, std::vector<QGeoCoordinate> found);
    void handOverPositions(const std::vector<QGeoCoordinate>& positions);

    // The texts of a row, made once per reload: the proxy reads them for every row it filters.
    struct RowTexts
    {
        QVariant transmitter;
        QString subject;
        QString number;
        QString frequency;
    };
    void makeTexts();

    NavtexSortFilterProxyModel* m_proxy = nullptr;
    std::vector<korvel::NavtexMessageHeader> m_headers;
    std::vector<RowTexts> m_texts;
    QmlNavtexMessage* m_readMessage = nullptr;
    // The store's number of the message being read; -1: none.
    int m_readNumber = -1;
    QString m_editedText;
    mutable std::mutex m_mutex;
    bool m_parsingActive = false;
    QMap<int, QString> m_frequencyTexts;
    QMap<QChar, QString> m_subjectTexts;
};

}  // namespace korvel::ecs::gui
