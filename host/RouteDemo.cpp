#include "RouteDemo.h"

#include <cstdio>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include "ModuleDriver.h"

namespace host {

RouteDemo::RouteDemo(ModuleDriver& driver, QObject* parent) : QObject(parent), m_driver(driver) {}

bool RouteDemo::start(const QString& what)
{
    m_list = m_driver.contextObject(QStringLiteral("RoutesListModel"));
    if (!m_list)
        return false;
    if (what == QLatin1String("Print")) {
        m_printer = m_driver.contextObject(QStringLiteral("PrintController"));
        if (!m_printer)
            return false;
        connect(m_printer, SIGNAL(showInfo(QString)), this, SLOT(printInfo(QString)));
        connect(m_printer, SIGNAL(documentChanged()), this, SLOT(documentReady()));
        // The list fills from the store after the module's start: stored routes are waited for,
        // as the officer's "Print" is off until then.
        auto* rows = qobject_cast<QAbstractItemModel*>(m_list);
        if (rows && rows->rowCount() == 0 && m_driver.storedRoutes() > 0) {
            m_waitForRows = connect(rows, &QAbstractItemModel::rowsInserted, this, &RouteDemo::printList);
            return true;
        }
        printList();
        return true;
    }
    if (what == QLatin1String("Receive")) {
        m_transfer = m_driver.contextObject(QStringLiteral("RoutesTransferModel"));
        if (!m_transfer)
            return false;
        connect(m_transfer, SIGNAL(showInfo(QString)), this, SLOT(printInfo(QString)));
        connect(m_transfer, SIGNAL(isWaitingReceivedRouteChanged(bool)), this, SLOT(receiveWaiting()));
        m_transfer->setProperty("isReceivedPage", true);
        m_list->setProperty("widgetMode", 8);
        receiveWaiting();
        return true;
    }
    if (what == QLatin1String("Charts")) {
        m_encs = m_driver.contextObject(QStringLiteral("RoutesEncsModel"));
        if (!m_encs)
            return false;
        connect(m_encs, SIGNAL(showInfo(QString)), this, SLOT(printInfo(QString)));
        connect(m_encs, SIGNAL(isBusyChanged()), this, SLOT(encsBusyChanged()));
        // "Charts by route" on the first row, then "Find charts" for today; with no route in the
        // list the button is off, as for the officer. The list fills from the store after the
        // module's start: stored routes are waited for.
        auto* rows = qobject_cast<QAbstractItemModel*>(m_list);
        if (rows && rows->rowCount() == 0 && m_driver.storedRoutes() > 0) {
            m_waitForRows = connect(rows, &QAbstractItemModel::rowsInserted, this, &RouteDemo::findCharts);
            return true;
        }
        findCharts();
        return true;
    }
    return false;
}

// The list page's "Print".
void RouteDemo::printList()
{
    disconnect(m_waitForRows);
    m_printer->setProperty("prevMode", 0);
    QMetaObject::invokeMethod(m_printer, "prepareRouteListToPrint");
    m_list->setProperty("widgetMode", 9);
}

void RouteDemo::findCharts()
{
    disconnect(m_waitForRows);
    const auto* rows = qobject_cast<QAbstractItemModel*>(m_list);
    if (!rows || rows->rowCount() == 0) {
        printInfo(QStringLiteral("no route in the list to find charts for (--route imports one)"));
        return;
    }
    QMetaObject::invokeMethod(m_list, "btnChartsByRouteClicked", Q_ARG(int, 0));
    QMetaObject::invokeMethod(m_encs, "findCharts", Q_ARG(qulonglong, qulonglong(QDateTime::currentSecsSinceEpoch())));
}

void RouteDemo::receiveWaiting()
{
    auto* rows = qobject_cast<QAbstractItemModel*>(m_transfer);
    const int statusRole = rows ? rows->roleNames().key("StatusRole", -1) : -1;
    for (int row = 0; rows && row < rows->rowCount(); ++row) {
        if (rows->data(rows->index(row, 0), statusRole).toInt() != 0)
            continue;
        // As the button: a route the store holds already would ask the officer first.
        QString stored;
        QMetaObject::invokeMethod(m_transfer, "isRouteExistInSystem", Q_RETURN_ARG(QString, stored), Q_ARG(int, row));
        if (!stored.isEmpty()) {
            printInfo(QStringLiteral("received route %1 is stored already: left to the officer").arg(row));
            continue;
        }
        QMetaObject::invokeMethod(m_transfer, "acceptRoute", Q_ARG(int, row), Q_ARG(QString, QString()), Q_ARG(int, 0),
                                  Q_ARG(QString, QString()));
    }
}

void RouteDemo::printInfo(const QString& text)
{
    std::fprintf(stderr, "ecs-host: route pages: %s\n", qPrintable(text));
}

int RouteDemo::demoMedium(QString* path) const
{
    QMetaObject::invokeMethod(m_list, "btnScanMedia");
    const QStringList dirs = m_list->property("mediaDirs").toStringList();
    for (int i = 0; i < dirs.size(); ++i) {
        if (dirs[i].endsWith(QLatin1String("/DEMO_USB"))) {
            if (path)
                *path = dirs[i];
            return i;
        }
    }
    return -1;
}

// The preview's "Save" onto the demo medium, once the document is there.
void RouteDemo::documentReady()
{
    disconnect(m_printer, SIGNAL(documentChanged()), this, SLOT(documentReady()));
    m_printer->setProperty("mediaIndex", demoMedium());
    QMetaObject::invokeMethod(m_printer, "onPrintClicked");
}

// The search's end: every cell's border drawn, the chart on the first cell, the CSV exported.
void RouteDemo::encsBusyChanged()
{
    if (m_encs->property("isBusy").toBool() || m_exporting)
        return;
    const auto* cells = qobject_cast<QAbstractItemModel*>(m_encs);
    const int rows = cells ? cells->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        QMetaObject::invokeMethod(m_encs, "showCellBorder", Q_ARG(int, row), Q_ARG(bool, true));
    QString medium;
    demoMedium(&medium);
    m_exporting = true;
    QMetaObject::invokeMethod(m_encs, "exportEncs", Q_ARG(QString, medium));
}

}  // namespace host
