#pragma once
// The licence and manufacturer texts the platform installs, one plain file each. Only the
// documents this console knows are listed, by their file names after a two-character prefix
// (which orders them); each gets its display title. One that cannot be read is listed too, and
// its text says why.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace korvel::ecs::gui {

class Licenses : public QObject
{
    Q_OBJECT
public:
    explicit Licenses(QObject* parent = nullptr) : QObject(parent) {}
    // Appends the known documents of `directory` in name order (case ignored); false for an
    // empty path or a missing directory.
    bool loadLicenses(const QString& directory);

public slots:
    QStringList getLicensesNames() const;
    // The text of the first document with that title, or why it cannot be read; "" when none.
    QString getLicense(const QString& title) const;
    // The text of the first document, or why it cannot be read; a line saying none was loaded
    // without one.
    QString getFirstLicenseText() const;

signals:
    void licensesLoaded();

private:
    struct Document
    {
        QString title;
        QString path;
    };
    QVector<Document> m_documents;
};

}  // namespace korvel::ecs::gui
