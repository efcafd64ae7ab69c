#pragma once
// The pages --open-page opens: the bottom panel's pages and dialogs, the settings pages by file
// name, and the demonstrations some of them carry. Known before the module is loaded, so that a
// name the host cannot open is refused at once.
#include <QString>
#include <QStringList>

namespace host {

struct PageChoices
{
    QStringList sensorIds;  // the sensors the host configures
    int manuals = 0;  // the manuals the help page lists
};

// What --help says of --open-page: every name it takes.
QString openPageHelp(const PageChoices& choices);
// Empty when the host can open the page NAME; else why not.
QString pageProblem(const QString& name, const PageChoices& choices);

}  // namespace host
