#pragma once
#include <vector>

#include <QAbstractListModel>
#include <QStringList>

#include "sdk/UserObjectRecords.h"

namespace korvel::ecs::gui {

// The attributes of the object (or slave) being edited: one row per attribute it has, with
// what its value editor needs, and the names of the attributes that can still be added.
class ManualUpdatesAttributesModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList availableAttributes READ availableAttributes NOTIFY availableAttributesChanged)
public:
    enum Roles {
        AttrNameRole = Qt::UserRole + 1,
        ReadOnlyRole,
        IsMandotaryRole,
        TypeRole,
        AvailableDataRole,
        ListedRole,
        DataRole
    };

    // One row: the description and the value object, which carries the description's code,
    // name, type and listed flag.
    struct Attribute
    {
        MU::AttributeDescription description;
        MU::AttributeObject object;
    };

    explicit ManualUpdatesAttributesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QStringList availableAttributes() const { return m_availableAttributes; }

    // A class's descriptions and an object's values; the rows are the values that have a
    // description, the rest is offered.
    void setAttributesInfo(const std::vector<MU::AttributeDescription>& descriptions,
                           const std::vector<MU::AttributeObject>& values);
    std::vector<MU::AttributeObject> getAttributeValues() const;
    // Offers the names of the descriptions, sorted and each once; always signals.
    void setAvailableAttributes(const std::vector<MU::AttributeDescription>& descriptions);
    // A row for the description with the object's value, or with its default (no model signal).
    void createAttribute(MU::AttributeDescription description, const MU::AttributeObject& object);
    void createAttribute(MU::AttributeDescription description);

    const std::vector<Attribute>& rows() const { return m_rows; }

    // The editor text of a value-editor type ("" for an unknown one).
    static QString typeText(int type);

public slots:
    void addNewAttributes(QStringList attrNames);
    void removeAttribute(QString name);
    // Appends the first allowed code to the row's values.
    void addValue(QString name);
    void removeValue(QString name, int row);
    void setNewValue(QString name, int row, QVariant newVal);

signals:
    void availableAttributesChanged(QStringList availableAttributes);

private:
    int rowOf(const QString& name) const;
    // The first available description of that name; -1 when none.
    int availableOf(const std::wstring& name) const;
    void changed(int row);

    QStringList m_availableAttributes;
    std::vector<MU::AttributeDescription> m_allDescriptions;
    std::vector<MU::AttributeDescription> m_availableDescriptions;
    std::vector<Attribute> m_rows;
};

}  // namespace korvel::ecs::gui
