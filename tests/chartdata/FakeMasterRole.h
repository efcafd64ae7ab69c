#pragma once
// The workstation role as the chart-data pages read it ("MasterSlaveHandler.isMaster").
#include <QObject>

class FakeMasterRole : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isMaster READ isMaster NOTIFY isMasterChanged)
public:
    bool isMaster() const { return m_master; }
    void setMaster(bool master)
    {
        m_master = master;
        emit isMasterChanged(master);
    }

signals:
    void isMasterChanged(bool isMaster);

private:
    bool m_master = true;
};
