/*
 * Keeps the list of slave objects being edited next to the list of classes that can still be
 * added. setSlavesInfo fills both, and a class marked single leaves the available list while its
 * slave exists. One shared attribute model shows the slave at m_currentSlave, with -1 for none, so
 * storeCurrent has to run before that index or the model's content changes. Callers should run
 * btnSaveClicked before getSlavesInfo to include the open attribute edits.
 */
#include "userobjects/ManualUpdatesSlavesEditorModel.h"

#include <algorithm>

#include "userobjects/ManualUpdatesAttributesModel.h"

namespace korvel::ecs::gui {

namespace {

bool sameClass(const MU::SlaveTemplateObject& slaveTemplate, const MU::SlaveObject& slave)
{
    // Passing through uint32_t keeps a negative code from being sign-extended: -1 would compare as
    // 4294967295.
    return slaveTemplate.code == static_cast<uint64_t>(static_cast<uint32_t>(slave.code));
}

}  // namespace

ManualUpdatesSlavesEditorModel::ManualUpdatesSlavesEditorModel(QObject* parent)
    : QObject(parent), m_slaveAttributesModel(new ManualUpdatesAttributesModel(this))
{
}

void ManualUpdatesSlavesEditorModel::setSlavesInfo(const std::vector<MU::SlaveTemplateObject>& templates,
                                                   const std::vector<MU::SlaveObject>& slaves)
{
    m_slaveTemplates = templates;
    // Must be refilled before the loop, because createSlaveObject searches this list and removes
    // single classes from it.
    m_availableSlaves = templates;
    m_slaves.clear();
    // With no current slave, a later storeCurrent cannot write the old editor values into the new
    // list.
    m_currentSlave = -1;
    for (const MU::SlaveObject& slave : slaves)
        createSlaveObject(slave);
    emit listAvailableSlavesChanged();
    emit listCreatedSlavesChanged();
}

std::vector<MU::SlaveObject> ManualUpdatesSlavesEditorModel::getSlavesInfo() const
{
    std::vector<MU::SlaveObject> slaves;
    for (const Slave& slave : m_slaves)
        slaves.push_back(slave.slaveObject);
    return slaves;
}

QStringList ManualUpdatesSlavesEditorModel::listCreatedSlaves() const
{
    QStringList names;
    for (const Slave& slave : m_slaves)
        names.append(QString::fromStdWString(slave.slaveTemplate.name));
    return names;
}

QStringList ManualUpdatesSlavesEditorModel::listAvailableSlaves() const
{
    QStringList names;
    for (const auto& slaveTemplate : m_availableSlaves)
        names.append(QString::fromStdWString(slaveTemplate.name));
    return names;
}

void ManualUpdatesSlavesEditorModel::switchToSlave(int ind)
{
    if (ind < 0 || ind >= static_cast<int>(m_slaves.size()))
        return;
    // Runs while the index still names the slave whose values the editor holds. Choosing the same
    // slave again therefore keeps its edits.
    storeCurrent();
    m_currentSlave = ind;
    const Slave& slave = m_slaves[static_cast<size_t>(ind)];
    // Optional attributes come first here, then the defaults.
    std::vector<MU::AttributeDescription> descriptions = slave.slaveTemplate.optionalAttributes;
    descriptions.insert(descriptions.end(), slave.slaveTemplate.defaultAttributes.begin(),
                        slave.slaveTemplate.defaultAttributes.end());
    if (m_slaveAttributesModel)
        m_slaveAttributesModel->setAttributesInfo(descriptions, slave.slaveObject.attributes);
}

void ManualUpdatesSlavesEditorModel::createSlaves(QStringList slaveNames)
{
    // A repeated name gives two slaves of an ordinary class but one of a single class, since the
    // first removes it from the available list.
    for (const QString& name : slaveNames)
        createDefaultSlaveObject(name.toStdWString());
    emit listAvailableSlavesChanged();
    emit listCreatedSlavesChanged();
}

void ManualUpdatesSlavesEditorModel::deleteSlave(int ind)
{
    if (ind < 0 || ind >= static_cast<int>(m_slaves.size()))
        return;
    const MU::SlaveObject& object = m_slaves[static_cast<size_t>(ind)].slaveObject;
    // Searches the full template list, because a single class in use is absent from
    // m_availableSlaves.
    const auto it = std::find_if(m_slaveTemplates.begin(), m_slaveTemplates.end(),
                                 [&](const MU::SlaveTemplateObject& t) { return sameClass(t, object); });
    if (it == m_slaveTemplates.end())
        return;
    // The officer's edits of another slave stay with it.
    if (m_currentSlave != ind)
        storeCurrent();
    // The class may be added again; it returns at the end of the list, not at its former place.
    if (it->single) {
        m_availableSlaves.push_back(*it);
        emit listAvailableSlavesChanged();
    }
    m_slaves.erase(m_slaves.begin() + ind);
    emit listCreatedSlavesChanged();
    m_currentSlave = -1;
    if (m_slaveAttributesModel)
        m_slaveAttributesModel->setAttributesInfo({}, {});
}

void ManualUpdatesSlavesEditorModel::clearModel()
{
    m_slaveTemplates.clear();
    m_availableSlaves.clear();
    m_slaves.clear();
    m_currentSlave = -1;
    if (m_slaveAttributesModel)
        m_slaveAttributesModel->setAttributesInfo({}, {});
}

void ManualUpdatesSlavesEditorModel::btnSaveClicked()
{
    storeCurrent();
    // Further edits in the attribute model are not taken over until switchToSlave makes a slave
    // current again.
    m_currentSlave = -1;
}

void ManualUpdatesSlavesEditorModel::storeCurrent()
{
    if (m_currentSlave >= 0 && m_currentSlave < static_cast<int>(m_slaves.size()) && m_slaveAttributesModel)
        m_slaves[static_cast<size_t>(m_currentSlave)].slaveObject.attributes =
            m_slaveAttributesModel->getAttributeValues();
}

void ManualUpdatesSlavesEditorModel::addSlave(size_t availableIndex, MU::SlaveObject object)
{
    // The index is not checked, so callers must pass one in range. The erase below shifts the
    // list, so an index kept from before may name another class afterwards.
    const MU::SlaveTemplateObject slaveTemplate = m_availableSlaves[availableIndex];
    m_slaves.push_back({slaveTemplate, std::move(object)});
    if (slaveTemplate.single)
        m_availableSlaves.erase(m_availableSlaves.begin() + static_cast<std::ptrdiff_t>(availableIndex));
}

void ManualUpdatesSlavesEditorModel::createDefaultSlaveObject(const std::wstring& className)
{
    for (size_t i = 0; i < m_availableSlaves.size(); ++i) {
        if (m_availableSlaves[i].name == className) {
            addSlave(i, MU::SlaveObject::createDefaultSlave(m_availableSlaves[i]));
            // Stops at the first match, so one name creates one slave, and the loop does not go on
            // over a list that addSlave may have shortened.
            return;
        }
    }
}

void ManualUpdatesSlavesEditorModel::createSlaveObject(const MU::SlaveObject& slave)
{
    // Matches against the classes still available, so a second slave of a single class, or one of
    // an unknown class, is not added.
    for (size_t i = 0; i < m_availableSlaves.size(); ++i) {
        if (sameClass(m_availableSlaves[i], slave)) {
            addSlave(i, slave);
            return;
        }
    }
}

}  // namespace korvel::ecs::gui
