/*
 * Gives a settings test its own directory and lets it look at the outcome from outside the object
 * under test, as raw bytes, parsed JSON and log lines. The helpers take file names relative to the
 * directory that dir() hands to the settings object, so both work on the same files.
 */
#pragma once
// A temporary configuration directory (with the trailing separator the aggregator passes)
// and a logger that keeps the lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/LoggedFixture.h"

namespace settingstest {

class SettingsFixture : public testsupport::LoggedTest
{
protected:
    QString dir() const { return m_tmp.path() + "/"; }
    QString path(const QString& name) const { return m_tmp.path() + "/" + name; }

    // A file that cannot be opened reads as empty bytes, which json() turns into an empty map.
    QByteArray bytes(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QVariantMap json(const QString& name) const { return QJsonDocument::fromJson(bytes(name)).object().toVariantMap(); }
    void write(const QString& name, const QByteArray& data) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    void writeJson(const QString& name, const QVariantMap& map) const
    {
        write(name, QJsonDocument(QJsonObject::fromVariantMap(map)).toJson());
    }
    bool logged(const std::string& text, int severity) const { return m_logger->contains(text, severity); }
    int countLogged(const std::string& text) const { return m_logger->countContaining(text); }
};

}  // namespace settingstest
