/*
 * LoggedTest puts a FakeLogger of its own behind the global LOG before a test and takes it away
 * afterwards, so the test can check with logged and countLogged what was written. Its scratch
 * files go into a temporary directory that lasts as long as the fixture. StandaloneSettings works
 * without the fixture and hands out a settings object that has already been loaded.
 */
#pragma once
// Shared pieces of the display tests: a logger that keeps its lines, a settings aggregator
// over a temporary configuration root, and file helpers.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "FakeApplicationSettings.h"
#include "FakeLogger.h"
#include "core/Log.h"
#include "settings/Settings.h"

// Readable failure messages.
inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << value.typeName() << "(" << value.toString().toStdString() << ")";
}
inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}

namespace displaytest {

class LoggedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        korvel::logger::LOG::setLogger(m_logger);
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const auto& t : m_logger->texts())
                std::cerr << "log: " << t << "\n";
        // Drops the global reference, so later code cannot write into this test's logger.
        korvel::logger::LOG::setLogger({});
    }

    QString tmp(const QString& name) const { return m_tmp.path() + "/" + name; }

    bool logged(const std::string& text, int severity) const
    {
        return m_logger->contains(text, severity);
    }
    int countLogged(const std::string& text) const
    {
        return m_logger->countContaining(text);
    }

    QTemporaryDir m_tmp;
    std::shared_ptr<sim::FakeLogger> m_logger = std::make_shared<sim::FakeLogger>();
};

// An empty result stands for a file that cannot be opened as well as for an empty one.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open ends only this function; the caller runs on unless it checks for the fatal failure
// itself.
inline void writeBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

// The settings objects alone, loaded from the built-in defaults into a temporary root.
class StandaloneSettings
{
public:
    StandaloneSettings() : m_settings(m_paths.getApplicationPaths()) { m_settings.loadSettings(); }
    korvel::ecs::settings::Settings* get() { return &m_settings; }

private:
    // Declared before m_settings, because that member's constructor already needs the paths.
    sim::FakeApplicationSettings m_paths;
    korvel::ecs::settings::Settings m_settings;
};

}  // namespace displaytest
