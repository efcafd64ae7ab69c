#include "ModuleDriver.h"

#include <cstdio>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariant>

namespace host {

ModuleDriver::ModuleDriver(QQuickWindow* window, std::function<void()> installed, QObject* parent)
    : QObject(parent), m_window(window), m_installed(std::move(installed))
{
}

QObject* ModuleDriver::contextObject(const QString& name) const
{
    QQmlEngine* engine = m_window ? qmlEngine(m_window) : nullptr;
    return engine ? engine->rootContext()->contextProperty(name).value<QObject*>() : nullptr;
}

bool ModuleDriver::openPage(const QString& name)
{
    return m_window && QMetaObject::invokeMethod(m_window, "openWidget", Q_ARG(QVariant, QVariant(name)));
}

bool ModuleDriver::installCharts(const QString& path, const QString& dataset)
{
    m_senc = contextObject(QStringLiteral("SencModel"));
    if (!m_senc)
        return false;
    connect(m_senc, SIGNAL(showInfo(QString)), this, SLOT(printInfo(QString)), Qt::UniqueConnection);
    connect(m_senc, SIGNAL(isInstallingChanged()), this, SLOT(installingChanged()), Qt::UniqueConnection);
    bool started = false;
    QMetaObject::invokeMethod(m_senc, "installCharts", Q_RETURN_ARG(bool, started), Q_ARG(QString, path),
                              Q_ARG(QString, dataset));
    return started;
}

void ModuleDriver::printInfo(const QString& text)
{
    std::fprintf(stderr, "ecs-host: chart data page: %s\n", qPrintable(text));
}

void ModuleDriver::installingChanged()
{
    if (m_senc && !m_senc->property("isInstalling").toBool() && m_installed)
        m_installed();
}

}  // namespace host
