#pragma once
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>

#include "sdk/UserObjectRecords.h"

namespace korvel::ecs::gui {

class ManualUpdatesAttributesModel;

// The slave objects of the object being edited: which exist, which classes may still be added
// and the attributes of the current one. It never talks to the chart engine.
class ManualUpdatesSlavesEditorModel : public QObject
{
    Q_OBJECT
public:
    struct Slave
    {
        MU::SlaveTemplateObject slaveTemplate;
        MU::SlaveObject slaveObject;
    };

    explicit ManualUpdatesSlavesEditorModel(QObject* parent = nullptr);

    void setSlavesInfo(const std::vector<MU::SlaveTemplateObject>& templates,
                       const std::vector<MU::SlaveObject>& slaves);
    std::vector<MU::SlaveObject> getSlavesInfo() const;
    ManualUpdatesAttributesModel* getSlaveAttributesModel() const { return m_slaveAttributesModel; }
    int currentSlave() const { return m_currentSlave; }

public slots:
    QStringList listCreatedSlaves() const;
    QStringList listAvailableSlaves() const;
    void switchToSlave(int ind);
    void createSlaves(QStringList slaveNames);
    void deleteSlave(int ind);
    void clearModel();
    void btnSaveClicked();

signals:
    void listAvailableSlavesChanged();
    void listCreatedSlavesChanged();

private:
    void createDefaultSlaveObject(const std::wstring& className);
    void createSlaveObject(const MU::SlaveObject& slave);
    // Takes the attribute editor's values into the current slave.
    void storeCurrent();
    // Appends the slave; a single class is then no longer offered.
    void addSlave(size_t availableIndex, MU::SlaveObject object);

    ManualUpdatesAttributesModel* m_slaveAttributesModel = nullptr;
    std::vector<MU::SlaveTemplateObject> m_slaveTemplates;
    std::vector<MU::SlaveTemplateObject> m_availableSlaves;
    std::vector<Slave> m_slaves;
    int m_currentSlave = -1;
};

}  // namespace korvel::ecs::gui
