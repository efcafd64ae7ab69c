#pragma once
// The detail half of the object information panel: the attributes of one chart feature or four
// rows about one chart cell, each value with its unit text; and the extended view of an
// attribute (a text file, a picture, a tidal stream panel). Main thread only.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QUrl>
#include <QVector>

#include "sdk/SencRecords.h"

namespace korvel::ecs::gui {

class ObjInfoTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString textFile READ textFile WRITE setTextFile NOTIFY textFileChanged)
    Q_PROPERTY(QUrl picSource READ picSource WRITE setPicSource NOTIFY picSourceChanged)
    Q_PROPERTY(QString panelValues READ panelValues WRITE setPanelValues NOTIFY panelValuesChanged)
public:
    enum Role : int { NameRole = Qt::UserRole + 1, ValueRole };
    // The extended views.
    enum Mode : int { AttributesMode = 0, TextMode = 1, PictureMode = 2, PanelMode = 3 };
    static constexpr int kCellRows = 4;
    // A text file is shown up to this size; the rest is left out with a note.
    static constexpr qint64 kMaxTextFileBytes = 1024 * 1024;

    // The four values of a cell as the table rows and the tree's summary show them.
    struct CellInfo
    {
        int edition = 0;
        int update = 0;
        uint scale = 0;
        bool official = false;
    };

    explicit ObjInfoTableModel(QObject* parent = nullptr);

    // Shows a copy of the list (null: the cell rows again, empty until a cell is set).
    void setAtt(const std::vector<ObjectInspectorFeatureAttribute>* attributes);
    // Shows the cell's four rows; an empty pointer does nothing.
    void setCell(const std::shared_ptr<IChartCell>& cell);
    // The attribute's value and unit text, heights and depths in the units the officer chose.
    void defineAndTranslateUnits(const ObjectInspectorFeatureAttribute& attribute, QString& value, QString& unit) const;
    // The value as shown (one decimal for fractions, empty for panel values) and its unit text
    // (empty with an empty value).
    void displayValue(const ObjectInspectorFeatureAttribute& attribute, QString& value, QString& unit) const;
    // Reads edition, update, scale and official flag; a failed read gives 0 or false and a log line.
    static CellInfo readCellInfo(const IChartCell& cell);
    static QVector<std::pair<QString, QString>> cellRowsOf(const CellInfo& info);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int mode() const { return m_mode; }
    QString textFile() const { return m_textFile; }
    QUrl picSource() const { return m_picSource; }
    QString panelValues() const { return m_panelValues; }
    QString currentCode() const { return m_currentCode; }

public slots:
    void showAtt(int index);
    void setMode(int mode);
    void setTextFile(const QString& textFile);
    void setPicSource(const QUrl& picSource);
    // "Auto" (detection) or a codec name; re-reads the last text file, if any.
    void setCurrentCode(const QString& code);
    void setPanelValues(const QString& panelValues);

signals:
    void modeChanged(int mode);
    void textFileChanged(QString textFile);
    void picSourceChanged(QUrl picSource);
    void panelValuesChanged(QString panelValues);

private:
    // Shows the text file in the text view; false, with nothing changed, for anything but a
    // regular file that opens.
    bool openTextFile(const QString& path);

    // Our own copy: a new inspection replaces the record the tree hands us.
    std::optional<std::vector<ObjectInspectorFeatureAttribute>> m_attributes;
    QVector<std::pair<QString, QString>> m_cellRows;
    int m_mode = AttributesMode;
    QString m_textFile;
    QUrl m_picSource;
    QString m_currentCode;
    QString m_lastTextFilePath = QStringLiteral("");
    QString m_panelValues;
};

}  // namespace korvel::ecs::gui
