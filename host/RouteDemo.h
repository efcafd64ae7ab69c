#pragma once
// The route pages' demonstrations, driven as their buttons are: the route list printed and saved
// on the demo medium ("Print"), the ENC cells along the first route with their borders on the
// chart and their CSV file on the demo medium ("Charts"), and the route exchange page receiving
// each route another station sends ("Receive").
#include <QObject>
#include <QString>

namespace host {

class ModuleDriver;

class RouteDemo : public QObject
{
    Q_OBJECT
public:
    RouteDemo(ModuleDriver& driver, QObject* parent = nullptr);
    // False when the module lacks a model the demonstration needs.
    bool start(const QString& what);

private slots:
    void printInfo(const QString& text);
    // The list page's "Print" once the list holds the stored routes.
    void printList();
    void documentReady();
    void encsBusyChanged();
    // "Charts by route" on the first row and "Find charts", or why not.
    void findCharts();
    // "Receive route" on each received route that waits for the officer.
    void receiveWaiting();

private:
    // The demo medium after a scan of the route list's media: its index, and its path.
    int demoMedium(QString* path = nullptr) const;

    ModuleDriver& m_driver;
    QObject* m_list = nullptr;
    QObject* m_printer = nullptr;
    QObject* m_encs = nullptr;
    QObject* m_transfer = nullptr;
    bool m_exporting = false;
    QMetaObject::Connection m_waitForRows;
};

}  // namespace host
