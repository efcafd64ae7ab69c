/*
 * Keeps an object's attributes as rows and moves descriptions between two states: in use by a row,
 * or still on offer. setAttributesInfo has to come first, since it fills the full list from which
 * removed attributes are later restored. createAttribute takes a description off the offer and
 * removeAttribute puts it back, each followed by a new list of offered names. The slots find rows
 * by attribute name, change the value and signal the row, and getAttributeValues returns the
 * edited result.
 */
#include "userobjects/ManualUpdatesAttributesModel.h"

#include <algorithm>

namespace korvel::ecs::gui {

ManualUpdatesAttributesModel::ManualUpdatesAttributesModel(QObject* parent) : QAbstractListModel(parent) {}

int ManualUpdatesAttributesModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so an actual row has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QString ManualUpdatesAttributesModel::typeText(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Text");
    case 2: return QStringLiteral("Combobox");
    // Types 3 and 5 share the number editor.
    case 3:
    case 5: return QStringLiteral("Number");
    case 4: return QStringLiteral("Date");
    case 6: return QStringLiteral("PerDate");
    default: return QString();
    }
}

QVariant ManualUpdatesAttributesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Attribute& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case AttrNameRole: return QString::fromStdWString(row.object.name);
    case ReadOnlyRole: return row.description.readOnly;
    case IsMandotaryRole: return row.description.mandatory;
    case TypeRole: return typeText(row.description.type);
    case AvailableDataRole: {
        // The map is keyed by text, so the entries come out in text order, not in the order of the
        // description, and of two equal texts the later code remains.
        QVariantMap map;
        for (const auto& [text, code] : row.description.allowedValues)
            map.insert(QString::fromStdWString(text), code);
        return map;
    }
    case ListedRole: return row.object.listed;
    // The editor gets a list in both cases: a single value 7 becomes a list holding just 7. The
    // position in this list is the row that setNewValue and removeValue expect.
    case DataRole: return row.object.listed ? row.object.value.toList() : QVariantList{row.object.value};
    default: return {};
    }
}

// QML delegates refer to the roles by these names, so a renamed entry breaks them without a
// compile error.
QHash<int, QByteArray> ManualUpdatesAttributesModel::roleNames() const
{
    return {
        {AttrNameRole, "AttrNameRole"}, {ReadOnlyRole, "ReadOnlyRole"},           {IsMandotaryRole, "IsMandotaryRole"},
        {TypeRole, "TypeRole"},         {AvailableDataRole, "AvailableDataRole"}, {ListedRole, "ListedRole"},
        {DataRole, "DataRole"}};
}

void ManualUpdatesAttributesModel::setAttributesInfo(const std::vector<MU::AttributeDescription>& descriptions,
                                                     const std::vector<MU::AttributeObject>& values)
{
    beginResetModel();
    m_allDescriptions = descriptions;
    // Everything starts on offer, and each row created below takes its description away. With
    // descriptions A, B, C and values B, X, B the result is one row for B and an offer of A and C:
    // X has no description, and the second B finds its own already taken.
    m_availableDescriptions = descriptions;
    m_rows.clear();
    for (const MU::AttributeObject& value : values) {
        const int available = availableOf(value.name);
        if (available >= 0)
            createAttribute(m_availableDescriptions[static_cast<size_t>(available)], value);
    }
    endResetModel();
    setAvailableAttributes(m_availableDescriptions);
}

std::vector<MU::AttributeObject> ManualUpdatesAttributesModel::getAttributeValues() const
{
    std::vector<MU::AttributeObject> values;
    values.reserve(m_rows.size());
    for (const Attribute& row : m_rows)
        values.push_back(row.object);
    return values;
}

void ManualUpdatesAttributesModel::setAvailableAttributes(const std::vector<MU::AttributeDescription>& descriptions)
{
    QStringList names;
    for (const auto& description : descriptions)
        names.append(QString::fromStdWString(description.name));
    std::sort(names.begin(), names.end());
    // std::unique drops only neighbouring duplicates, so it depends on the sort before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    m_availableAttributes = names;
    emit availableAttributesChanged(m_availableAttributes);
}

// Sends no model signals, so the caller must already be inside a reset or a row insertion. The
// description comes by value because callers pass an element of m_availableDescriptions, the list
// that is shortened here.
void ManualUpdatesAttributesModel::createAttribute(MU::AttributeDescription description,
                                                   const MU::AttributeObject& object)
{
    Attribute row;
    row.object = MU::attributeAtDefault(description);
    // Only the value is taken from the given object; its other fields come from the description,
    // so a stale type or flag in the object does not reach the row.
    row.object.value = object.value;
    // Looked up before the description is moved into the row, since its name is no longer
    // dependable afterwards.
    const int available = availableOf(description.name);
    row.description = std::move(description);
    m_rows.push_back(std::move(row));
    if (available >= 0)
        m_availableDescriptions.erase(m_availableDescriptions.begin() + available);
}

void ManualUpdatesAttributesModel::createAttribute(MU::AttributeDescription description)
{
    // The default is built in a step of its own because the next line moves the description away.
    const MU::AttributeObject object = MU::attributeAtDefault(description);
    createAttribute(std::move(description), object);
}

void ManualUpdatesAttributesModel::addNewAttributes(QStringList attrNames)
{
    for (const QString& name : attrNames) {
        const int available = availableOf(name.toStdWString());
        // Skips unknown names and attributes that already have a row. A name given twice adds one
        // row, as the first round takes it off the offer.
        if (available < 0)
            continue;
        // The announced position must match where createAttribute appends, which is the end.
        const int row = rowCount();
        beginInsertRows(QModelIndex(), row, row);
        createAttribute(m_availableDescriptions[static_cast<size_t>(available)]);
        endInsertRows();
    }
    // The offered names are rebuilt once after the loop, so adding several attributes sends a
    // single signal.
    setAvailableAttributes(m_availableDescriptions);
}

void ManualUpdatesAttributesModel::removeAttribute(QString name)
{
    const int row = rowOf(name);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // The description is fetched from the full list, as the offer lost it when the row was
    // created. Its place at the end of the offer has no effect on the names shown, which are
    // sorted.
    const std::wstring key = name.toStdWString();
    const auto it = std::find_if(m_allDescriptions.begin(), m_allDescriptions.end(),
                                 [&](const MU::AttributeDescription& d) { return d.name == key; });
    if (it == m_allDescriptions.end())
        return;
    m_availableDescriptions.push_back(*it);
    setAvailableAttributes(m_availableDescriptions);
}

void ManualUpdatesAttributesModel::addValue(QString name)
{
    const int row = rowOf(name);
    if (row < 0)
        return;
    Attribute& attribute = m_rows[static_cast<size_t>(row)];
    // Without allowed codes there is no starting value to append.
    if (attribute.description.allowedValues.empty())
        return;
    // The list is changed as a copy and stored back, since toList() does not give access to the
    // stored value. With allowed codes 4 and 9, a row holding just 9 becomes 9, 4.
    QVariantList values = attribute.object.value.toList();
    values.append(attribute.description.allowedValues.front().second);
    attribute.object.value = values;
    changed(row);
}

void ManualUpdatesAttributesModel::removeValue(QString name, int row)
{
    const int at = rowOf(name);
    if (at < 0)
        return;
    Attribute& attribute = m_rows[static_cast<size_t>(at)];
    if (!attribute.description.listed)
        return;
    QVariantList values = attribute.object.value.toList();
    // The position is checked against the current values, so an outdated index from the page
    // changes nothing. Removing the last value leaves an empty list and keeps the attribute.
    if (row < 0 || row >= values.size())
        return;
    values.removeAt(row);
    attribute.object.value = values;
    changed(at);
}

void ManualUpdatesAttributesModel::setNewValue(QString name, int row, QVariant newVal)
{
    const int at = rowOf(name);
    if (at < 0)
        return;
    Attribute& attribute = m_rows[static_cast<size_t>(at)];
    // For a listed attribute, row selects the entry to replace and must exist. Otherwise row is
    // ignored and the whole value is replaced.
    if (attribute.object.listed) {
        QVariantList values = attribute.object.value.toList();
        if (row < 0 || row >= values.size())
            return;
        values[row] = newVal;
        attribute.object.value = values;
    } else {
        attribute.object.value = newVal;
    }
    changed(at);
}

int ManualUpdatesAttributesModel::rowOf(const QString& name) const
{
    const std::wstring key = name.toStdWString();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].object.name == key)
            return static_cast<int>(i);
    return -1;
}

int ManualUpdatesAttributesModel::availableOf(const std::wstring& name) const
{
    for (size_t i = 0; i < m_availableDescriptions.size(); ++i)
        if (m_availableDescriptions[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void ManualUpdatesAttributesModel::changed(int row)
{
    const QModelIndex at = index(row, 0);
    // An empty role list tells views that any role may have changed, so they read the whole row
    // again.
    emit dataChanged(at, at, {});
}

}  // namespace korvel::ecs::gui
