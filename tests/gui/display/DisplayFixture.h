#pragma once
// Shared pieces of the display tests: a logger that keeps its lines, a settings aggregator
// over a temporary configuration root, and file helpers.
#include <gtest/gtest.h>

#include <iostream>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "FakeApplicationSettings.h"
#include "common/LoggedFixture.h"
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

class LoggedTest : public testsupport::LoggedTest
{
protected:
    QString tmp(const QString& name) const { return m_tmp.path() + "/" + name; }

    bool logged(const std::string& text, int severity) const { return m_logger->contains(text, severity); }
    int countLogged(const std::string& text) const { return m_logger->countContaining(text); }
};

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    sim::FakeApplicationSettings m_paths;
    korvel::ecs::settings::Settings m_settings;
};

}  // namespace displaytest
