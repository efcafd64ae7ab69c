#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace korvel::ecs::gui {

// The manuals installed in the help folder, for the help page. No state: every call reads the
// folder again.
class DocsModel : public QObject
{
    Q_OBJECT
public:
    explicit DocsModel(QObject* parent = nullptr) : QObject(parent) {}

    // One entry per manual: its display name, ";" and the absolute path of its "index.html",
    // in the order of the folder names (case ignored). Folders without a usable "meta.json"
    // or start page are left out; nothing is logged.
    Q_INVOKABLE QStringList getManuals() const;
    // The web view's address of a manual's start page: a file URL that keeps "#", "%" and
    // spaces as part of the path.
    Q_INVOKABLE QUrl getManualUrl(const QString& path) const;

    // The entries of the manuals below `helpDir`.
    static QStringList manualsIn(const QString& helpDir);
};

}  // namespace korvel::ecs::gui
