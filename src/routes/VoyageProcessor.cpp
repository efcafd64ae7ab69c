#include "routes/VoyageProcessor.h"

#include <QCoreApplication>

#include "core/Lookup.h"
#include "core/Log.h"
#include "core/MessageSink.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"

namespace korvel::ecs::voyage {

namespace {

// Text shown for a failed start; empty for success and unknown codes.
QString startFailureText(int result)
{
    switch (result) {
    case 1:
    case 2:
    case 13: return QObject::tr("Failed to activate route: Internal error");
    case 3: return QObject::tr("Failed to activate route: Incorrect route geometry");
    case 4: return QObject::tr("Failed to activate route: Turning radius is out of limit");
    case 5: return QObject::tr("Failed to activate route: Empty route");
    case 6: return QObject::tr("Failed to activate route: Invalid arguments");
    case 7: return QObject::tr("Failed to activate route: Another route activated");
    case 8: return QObject::tr("Failed to activate route: No ship position");
    case 9: return QObject::tr("Failed to activate route: No ownship speed");
    case 10: return QObject::tr("Failed to activate route: No ownship course");
    case 11: return QObject::tr("Failed to activate route: Uninitialized");
    case 12: return QObject::tr("Failed to activate route: Cannot find route");
    case 14: return QObject::tr("Failed to activate route: Tracking mode enabled");
    default: return {};
    }
}

settings::CommonData* commonData()
{
    settings::Settings* s = lookup::settings("settings is nullptr");
    if (!s)
        return nullptr;
    if (!s->commonData())
        LOG_E << "commonData is nullptr";
    return s->commonData();
}

}  // namespace

VoyageProcessor::VoyageProcessor(QObject* parent) : QObject(parent) {}

void VoyageProcessor::initialize()
{
    settings::Settings* s = lookup::settings("settings is nullptr");
    if (!s)
        return;
    if (!s->ecsSettings())
        LOG_E << "ecs settings is nullptr";
    if (!s->groundingCheckSettings())
        LOG_E << "gcSettings is nullptr";
}

void VoyageProcessor::setActivated(bool activated)
{
    m_activated = activated;
    emit isVoyageActivatedChanged(activated);
}

void VoyageProcessor::onVoyageActivated(StartVoyageResult result)
{
    const int code = static_cast<int>(result);
    if (code == 0) {
        setActivated(true);
        return;
    }
    const QString text = startFailureText(code);
    if (text.isEmpty())
        return;
    if (IMessageSink* messages = lookup::messages())
        messages->addMessage(text, 15);
    m_voyage.reset();
    // Told also when already inactive: the route list waits for the outcome.
    setActivated(false);
}

void VoyageProcessor::onVoyageDeactivated()
{
    m_voyage.reset();
    if (auto* common = commonData())
        common->setCommonData(settings::CommonData::ACTIVATED_ROUTE_ID, QString());
    setActivated(false);
}

}  // namespace korvel::ecs::voyage
