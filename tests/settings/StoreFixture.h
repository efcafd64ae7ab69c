#pragma once
// An aggregator over a temporary configuration root, and an initialised core whose GUI root
// holds a window with the chart scene item "main", for the parts that need them.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "FakeApplicationSettings.h"
#include "FakeLogBook.h"
#include "FakeLogger.h"
#include "FakeSDKScene.h"
#include "SceneFBO.h"
#include "common/CoreReset.h"
#include "common/LoggedFixture.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "core/Log.h"
#include "gui/GuiBase.h"
#include "settings/Settings.h"

namespace storetest {

using testsupport::drainEvents;
using testsupport::releaseCore;

using korvel::ecs::settings::Settings;

class StoreFixture : public testsupport::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        ASSERT_TRUE(QDir(m_tmp.path()).mkdir("config"));
        ASSERT_TRUE(QDir(m_tmp.path()).mkpath("shared/configs"));
        m_paths.configRoot = (m_tmp.path() + "/config").toStdString();
        m_paths.sharedDataDir = (m_tmp.path() + "/shared").toStdString();
    }
    void TearDown() override
    {
        m_settings.reset();
        LoggedTest::TearDown();
    }

    // A fresh aggregator over the same root, loaded.
    Settings& open(Settings::RecordTiming timing = quiet())
    {
        m_settings.reset();
        m_settings = std::make_unique<Settings>(m_paths, nullptr, std::move(timing));
        EXPECT_TRUE(m_settings->loadSettings());
        return *m_settings;
    }
    // Nothing of the record machinery fires during a test unless it asks for it.
    static Settings::RecordTiming quiet()
    {
        Settings::RecordTiming t;
        t.startupDelayMs = 3600000;
        return t;
    }

    QString appDir() const { return m_tmp.path() + "/config/application-ecs/"; }
    QString current() const { return appDir() + "current_config/"; }
    QString configs() const { return appDir() + "users/Default/configs/"; }

    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QVariantMap json(const QString& path)
    {
        return QJsonDocument::fromJson(bytes(path)).object().toVariantMap();
    }
    static void write(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(data);
    }
    // Every file below `dir` with its bytes, to show that nothing was touched.
    static QMap<QString, QByteArray> snapshot(const QString& dir)
    {
        QMap<QString, QByteArray> out;
        QDir base(dir);
        const auto walk = [&](const auto& self, const QString& path) -> void {
            const QFileInfoList entries =
                QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QFileInfo& e : entries) {
                if (e.isDir()) {
                    out.insert(base.relativeFilePath(e.absoluteFilePath()) + "/", {});
                    self(self, e.absoluteFilePath());
                } else {
                    out.insert(base.relativeFilePath(e.absoluteFilePath()), bytes(e.absoluteFilePath()));
                }
            }
        };
        walk(walk, dir);
        return out;
    }

    bool logged(const std::string& text, int severity) const { return m_logger->contains(text, severity); }
    int countLogged(const std::string& text) const { return m_logger->countContaining(text); }

    korvel::application_settings::ApplicationPaths m_paths;
    std::unique_ptr<Settings> m_settings;
};

// The application core with its GUI root and a window holding the scene item "main".
class CoreStoreFixture : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        if (HasFatalFailure())
            return;
        releaseCore();
        m_app = korvel::ecs::App::GetInstance();
        m_app->Initialize(korvel::ecs::App::Zintra_VARUVO, m_corePaths.getApplicationPaths());
        ASSERT_NE(m_app->GetGui(), nullptr);
        QQmlApplicationEngine* engine = m_app->getEngine();
        ASSERT_NE(engine, nullptr);
        // The engine's QML module stays unregistered in this program, so that the core's main
        // window (which needs a GL context) does not open offscreen; the scene item is made here.
        ASSERT_TRUE(engine->rootObjects().isEmpty()) << "the core opened a window of its own";
        engine->loadData("import QtQuick 2.15\nimport QtQuick.Window 2.15\nWindow { width: 100; height: 100 }\n");
        ASSERT_EQ(engine->rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        ASSERT_NE(window, nullptr);
        m_mainItem = new sim::SceneFBO(window->contentItem());
        m_mainItem->setParent(window);
        m_mainItem->setObjectName("main");
        ASSERT_NE(m_mainItem, nullptr);
        testsupport::takeQtWarnings();
        m_logger->clear();
    }
    void TearDown() override
    {
        m_settings.reset();
        releaseCore();
        StoreFixture::TearDown();
    }

    sim::FakeSDKScene& mainScene() const { return *m_mainItem->fakeScene(); }

    sim::FakeApplicationSettings m_corePaths;
    korvel::ecs::App* m_app = nullptr;
    sim::SceneFBO* m_mainItem = nullptr;
};

}  // namespace storetest
