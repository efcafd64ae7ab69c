#pragma once
// What a console in service has in every list, got as the console gets it, for the walks that
// work every list by hand: the manuals, backups, removable media, SA certificates and connection
// rules in place before the start, the network and media services on the private system bus
// (the demo host's mocks), the water-level source answering; after the start the gauge posts
// connected, lines of position picked on the chart and the chart over the demo cells.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGeoCoordinate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

#include "SceneFBO.h"
#include "WaterLevelSource.h"
#include "bus/MockSystemBus.h"
#include "common/CertificateFixture.h"
#include "common/FakePrograms.h"
#include "common/HostFixture.h"
#include "common/PrivateBus.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "core/utils/SystemPaths.h"
#include "gui/GuiBase.h"
#include "sensors/ObservationModel.h"
#include "system/SystemBus.h"
#include "widgets/WaterpostsModel.h"

namespace testsupport {

class StoredRows
{
public:
    // Before the core starts.
    void lay(HostEnv& env)
    {
        m_env = &env;
        const QString root = env.paths.root();
        korvel::ecs::SystemPaths system = korvel::ecs::SystemPaths::under(root + "/system");
        system.volumeTool = m_fakes.write({"paudio-volume", 0, "50\n"});
        m_system = std::make_unique<korvel::ecs::ScopedSystemPaths>(system);
        ASSERT_NO_FATAL_FAILURE(manuals(system.helpDir));
        const QString stick = system.mediaRoot + "/usb0";
        ASSERT_NO_FATAL_FAILURE(
            backups({QString::fromStdString(env.paths.getApplicationPaths().dataDir) + "/Backups", stick}));
        ASSERT_NO_FATAL_FAILURE(rules(QString::fromStdString(env.paths.getApplicationPaths().configRoot)));
        ASSERT_NO_FATAL_FAILURE(certificates(root + "/engine"));
        QString reason;
        m_bus = privateBus(&reason);
        ASSERT_NE(m_bus, nullptr) << "no private system bus: " << reason.toStdString();
        for (const sim::MockService& mock : sim::platformMocks())
            ASSERT_TRUE(m_bus->startMock(mock, &reason)) << reason.toStdString();
        ASSERT_TRUE(m_bus->startMock(media(system.mediaRoot), &reason)) << reason.toStdString();
        m_water = std::make_unique<sim::WaterLevelSource>(env.dispatcher);
        m_water->start();
    }

    // Once the main window is up: the services reached, the gauge posts connected as the
    // settings page's Connect does, lines of position picked with the cursor, and the chart
    // over the demo cells.
    void afterStart(korvel::ecs::gui::GuiBase* gui)
    {
        ASSERT_TRUE(waitFor(
            [] {
                auto* bus = korvel::ecs::lookup::systemBus(korvel::ecs::lookup::quiet);
                return bus && bus->isConnected();
            },
            10000))
            << "the module reached the private system bus";
        auto* posts = gui->viewModel<korvel::ecs::gui::WaterpostsModel>("WaterpostsModel");
        ASSERT_NE(posts, nullptr);
        ASSERT_TRUE(waitFor([&] { return posts->login() == m_water->credentials().login; }, 5000))
            << "the source gave its credentials";
        posts->connectDataSource();
        ASSERT_TRUE(waitFor([&] { return posts->postsList().size() == int(m_water->posts().size()); }, 5000));
        // The fix by bearings, chosen on an earlier visit: the page asks for no mode first.
        auto* fixes = gui->viewModel<korvel::ecs::gui::ObservationModel>("ObservationModel");
        ASSERT_NE(fixes, nullptr);
        fixes->setCalculationType(0);
        for (int i = 0; i < 8; ++i) {
            fixes->setObjectInfo(QGeoCoordinate(54.46 + 0.004 * i, 2.92 + 0.006 * i), {});
            fixes->chooseObjectUnderCursor(0);
        }
        auto* main = qobject_cast<sim::SceneFBO*>(gui->getScene(QStringLiteral("main"), 0));
        ASSERT_NE(main, nullptr);
        main->fakeScene()->setCenter(QGeoCoordinate(54.49, 2.95));
        main->fakeScene()->setScale(60000);
    }

    // After the core is gone: the services leave the bus and the paths are the program's again.
    void release()
    {
        m_water.reset();
        if (m_bus)
            m_bus->stopMocks();
        m_system.reset();
    }

private:
    // The project's sample manual, as the demo host lays it, and the same under other names: a
    // console carries several.
    void manuals(const QString& helpDir)
    {
        const QString sample = sourceDir() + "/data/help/operator guide/";
        const QStringList names = {"Operator guide", "Quick reference", "Alerts",       "Chart symbols",
                                   "Route planning", "Target tracking", "Installation", "Maintenance"};
        for (const QString& name : names) {
            const QString dir = helpDir + "/" + name.toLower() + "/";
            ASSERT_TRUE(QDir().mkpath(dir));
            for (const QString& file : QDir(sample).entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(sample + file, dir + file)) << file.toStdString();
            QFile meta(dir + "meta.json");
            ASSERT_TRUE(meta.open(QIODevice::WriteOnly | QIODevice::Truncate));
            meta.write(QJsonDocument(QJsonObject{{"name", name}}).toJson());
        }
    }
    // Backups earlier runs made, named as a run names them, on the station and on a stick.
    static void backups(const QStringList& places)
    {
        const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-60);
        for (int i = 0; i < 16; ++i) {
            const QString dir = places.value(i % places.size());
            ASSERT_TRUE(QDir().mkpath(dir));
            const QString name = first.addDays(4 * i).toString("hhmmss-ddMMyyyy") + "_1.tar";
            QFile archive(dir + "/" + name);
            ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
            archive.write("backup");
        }
    }
    // The connection rules an officer stored on an earlier day.
    static void rules(const QString& configRoot)
    {
        QJsonObject stored;
        for (int i = 0; i < 12; ++i)
            stored.insert(QString("Service %1").arg(i + 1), QJsonObject{{"Ip", QString("10.0.0.%1").arg(i + 10)},
                                                                        {"Port", QString::number(5900 + i)},
                                                                        {"Protocol", i % 2 ? "UDP" : "TCP"}});
        ASSERT_TRUE(QDir().mkpath(configRoot + "/application-ecs"));
        QFile file(configRoot + "/application-ecs/connection_permissions.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(stored).toJson());
    }
    // The engine's chart storage with the demo cells, and SA certificates installed in it.
    void certificates(const QString& dataRoot)
    {
        const QString cells = sourceDir() + "/data/charts/enc_storage/Demo/";
        const QString storage = dataRoot + "/enc_storage/Demo/";
        ASSERT_TRUE(QDir().mkpath(storage));
        for (const QString& file : QDir(cells).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(cells + file, storage + file)) << file.toStdString();
        auto& senc = m_env->sdk->fakeSencManager();
        senc.setDataRoot(dataRoot);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < 12; ++i) {
            const QString path = dataRoot + QString("/sa%1.crt").arg(i);
            ASSERT_TRUE(
                certfixture::write(path, QString("Data server %1").arg(i + 1), now, (i + 1) * 86'400'000LL * 90));
            SACertInstallationResults results;
            ASSERT_TRUE(senc.installCertificateFile(path.toStdWString(), results)) << path.toStdString();
        }
    }
    // Removable media, mounted below the media root, and a card reader's slots left empty.
    static sim::MockService media(const QString& mediaRoot)
    {
        QJsonObject devices, points;
        for (int i = 0; i < 12; ++i) {
            const QString id = QString("sd%1").arg(QChar('b' + i));
            const QString point = mediaRoot + QString("/usb%1").arg(i);
            const bool mounted = i % 3 != 2;
            QDir().mkpath(point);
            devices.insert(id, QJsonArray{mounted, false, mounted ? point : QString(), "Generic",
                                          QString("USB stick %1").arg(i + 1), QString("DEMO%1").arg(i), 7634});
            points.insert(id, point);
        }
        sim::MockService mock = sim::platformTemplate("velmora", "com.korvel.Velmora");
        mock.arguments << "-p"
                       << QString::fromUtf8(QJsonDocument(QJsonObject{{"devices", devices}, {"points", points}})
                                                .toJson(QJsonDocument::Compact));
        return mock;
    }

    HostEnv* m_env = nullptr;
    FakePrograms m_fakes;
    std::unique_ptr<korvel::ecs::ScopedSystemPaths> m_system;
    sim::MockSystemBus* m_bus = nullptr;
    std::unique_ptr<sim::WaterLevelSource> m_water;
};

}  // namespace testsupport
