/*
 * Builds the --help text for --open-page and checks a page name against the same choices. Both
 * draw on the fixed page and dialog lists and on the sensors and manuals passed in PageChoices.
 * Demonstrations are spelled out in the help text but checked against separate lists, so a new one
 * has to be entered in both places. A name is split at its slashes, and the first part decides how
 * the rest is checked.
 */
#include "Pages.h"

#include "shell/SettingsPageNames.h"

namespace host {

namespace {

// The dialogs the main window opens by name.
const QStringList kDialogs = {"OffDialog", "anchorWatchDialog", "adminPassDialog"};

template<size_t N> QStringList names(const std::array<const char*, N>& list)
{
    QStringList pages;
    for (const char* name : list)
        pages << QString::fromLatin1(name);
    return pages;
}

// Filled once, during static initialisation, whereas settingsPages() builds its list anew on each
// call.
const QStringList kPanelPages = names(korvel::ecs::gui::kPanelPageNames);

QStringList settingsPages()
{
    return names(korvel::ecs::gui::kSettingsPageNames);
}

}  // namespace

QString openPageHelp(const PageChoices& choices)
{
    // One arg() call fills %1 to %5 in a single pass, so a percent sign inside a sensor id is not
    // taken for a place marker. The manuals' phrase has its own %1 filled before that.
    return QStringLiteral(
               "After start, open this page of the bottom panel, one of: %1; or one of the dialogs %2 "
               "(adminPassDialog/<text> types the text into the service password dialog). Settings/<page> opens "
               "a settings page, <page> one of: %3. Settings/Sensors/<id> opens a sensor's editor, <id> one of: %4. "
               "Settings/Logger/trace traces the log; Settings/Backup/demo makes a backup, exports it to the medium "
               "usb0 and searches again; Settings/Backup/restore restores the newest backup found; "
               "Settings/RadarsSettingsWidget/export exports every radar recording to the medium usb0; Routes/Print "
               "prints the route list onto DEMO_USB; Routes/Charts lists the first route's chart cells, frames them "
               "and exports them onto DEMO_USB; Routes/Receive shows the route exchange page and receives each "
               "route another station sends as its \"Receive route\" does; navtexWidget/read reads a message and draws "
               "its positions as a user-chart line; alertsWidget/hazards shows the hazards behind the grounding "
               "alerts; waterpostsWidget connects the water-level source and shows a post; "
               "TargetsTableWidget/distress chooses the first ship in distress in the targets table, once one "
               "calls, and pushes its page beside the chart up to its \"End distress\"; "
               "TargetsTableWidget/endDistress also presses it, which asks for the confirmation; %5.")
        .arg(kPanelPages.join(QStringLiteral(", ")), kDialogs.join(QStringLiteral(", ")),
             settingsPages().join(QStringLiteral(", ")), choices.sensorIds.join(QStringLiteral(", ")),
             choices.manuals == 1 ? QStringLiteral("Help/1 opens the manual")
                                  : QStringLiteral("Help/<n> opens the n-th manual (1 to %1)").arg(choices.manuals));
}

QString pageProblem(const QString& name, const PageChoices& choices)
{
    const QStringList path = name.split(QLatin1Char('/'));
    const QString& page = path.first();
    // Everything after the first slash, further slashes included: Settings/Backup/demo gives
    // Backup/demo.
    const QString rest = path.mid(1).join(QLatin1Char('/'));
    const auto no = [&name](const QString& what) {
        return QStringLiteral("no %1 %2 to open (--help lists them)").arg(what, name);
    };
    if (!kPanelPages.contains(page) && !kDialogs.contains(page))
        return no(QStringLiteral("page"));
    // The text after adminPassDialog/ is free and may hold slashes, so it has to pass here, before
    // the demonstrations' list would refuse it.
    if (path.size() == 1 || page == QLatin1String("adminPassDialog"))
        return {};
    if (page == QLatin1String("Settings")) {
        if (!settingsPages().contains(path.at(1)))
            return no(QStringLiteral("settings page"));
        if (path.size() == 2)
            return {};
        // A sensor id is one part: a further slash makes four parts, and the name falls through to
        // the demonstrations, none of which begins with Sensors.
        if (path.size() == 3 && path.at(1) == QLatin1String("Sensors"))
            return choices.sensorIds.contains(path.at(2)) ? QString() : no(QStringLiteral("sensor"));
        static const QStringList demonstrations = {"Logger/trace", "Backup/demo", "Backup/restore",
                                                   "RadarsSettingsWidget/export"};
        return demonstrations.contains(rest) ? QString() : no(QStringLiteral("settings demonstration"));
    }
    if (page == QLatin1String("Help")) {
        bool number = false;
        // `number` turns false unless the whole rest is a number, so Help/ and Help/1/2 are
        // refused, as Help/0 is by the range.
        const int manual = rest.toInt(&number);
        return number && manual >= 1 && manual <= choices.manuals ? QString() : no(QStringLiteral("manual"));
    }
    static const QStringList demonstrations = {"Routes/Print",
                                               "Routes/Charts",
                                               "Routes/Receive",
                                               "navtexWidget/read",
                                               "alertsWidget/hazards",
                                               "TargetsTableWidget/distress",
                                               "TargetsTableWidget/endDistress"};
    // The whole name is compared, case included: Routes/print is refused, and so is a dialog with
    // a suffix, such as OffDialog/x.
    return demonstrations.contains(name) ? QString() : no(QStringLiteral("demonstration"));
}

}  // namespace host
