/*
 * Keeps a copy of the radar parameters and carries changes between the user interface and the
 * radar component. setSetting posts a host event, stores the value and emits settingSaved, while
 * setRadarSetting and setInfo take values from outside and post nothing back. setSettingsMap
 * replaces the whole copy, then settles the current radar and the layer switch through their
 * setters before it translates the coded lists. Parameter numbers become map keys by enumerator
 * name, so reads and writes meet under the same text. The edited radar is tracked apart from the
 * current one, and the report getters read the edited one.
 */
#include "targets/RadarSensorSettingsModel.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QQmlEngine>

#include <any>

#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/PortrayalParameterScene.h"

namespace korvel::ecs::gui {

namespace {

constexpr const char* kRadarModelContext = "korvel::ecs::gui::RadarSensorSettingsModel";

// Does nothing when there is no dispatcher, so callers that must know check for it first. The
// payload travels as std::any, which is read back by exact type: RadarSettingMsg for a setting
// change, int for adding or deleting.
void publishRadarEvent(int id, const std::any& payload)
{
    if (auto dispatcher = lookup::eventDispatcher(lookup::quiet))
        dispatcher->postEvent(id, payload, korvel::event_dispatch::EventIdentity::empty());
}

// Looks the text up at the time of the call, so a string already stored keeps the language it was
// translated in.
QString radarText(const char* text)
{
    return QCoreApplication::translate(kRadarModelContext, text);
}

// The records of one table as "name = value" lines.
QString tableLines(const QVariant& table, const QStringList& leaveOut = {})
{
    // A variant that holds no table converts to an empty one, so a missing section gives empty
    // text. With records a = 1 and radar = 2 and "radar" left out, the result is "a = 1" and a
    // line end.
    QString text;
    for (const MonitoringRecord& record : table.value<MonitoringTable>()) {
        if (leaveOut.contains(record.name))
            continue;
        text += record.name + QStringLiteral(" = ") + record.value + QLatin1Char('\n');
    }
    return text;
}

}  // namespace

const QString RadarSensorSettingsModel::kPagesDir =
    QStringLiteral("qrc:/common/qml/Settings/DeviceSettingsPage/RadarSettings/");
// Built from kPagesDir, so it must stay defined after it: statics in one source file are
// initialised from top to bottom.
const QString RadarSensorSettingsModel::kRadarListPage = kPagesDir + QStringLiteral("RadarList.qml");
const QVector<RadarSensorSettingsModel::E_RadarSettings> RadarSensorSettingsModel::keys_to_rename = {
    ONWA_pulse_list, ONWA_interference_rejection_list};

void registerRadarTypes()
{
    // The static's initialiser runs once for the whole process, however many models are
    // constructed. The named metatypes let these values pass through queued connections, and the
    // uncreatable type gives QML the enumerators without letting it construct a model.
    static const bool registered = [] {
        qRegisterMetaType<NumericParamPresentation>("NumericParamPresentation");
        qRegisterMetaType<MonitoringRecord>("MonitoringRecord");
        qRegisterMetaType<MonitoringTable>("MonitoringTable");
        qmlRegisterUncreatableType<RadarSensorSettingsModel>("tolvek.settings", 1, 3, "RadarSettings", QString());
        return true;
    }();
    Q_UNUSED(registered)
}

RadarSensorSettingsModel::RadarSensorSettingsModel(QObject* parent) : QObject(parent), m_radarSource(kRadarListPage)
{
    registerRadarTypes();
    // The file names are relative to kPagesDir. A handler type without a row here cannot be
    // edited: editRadar logs it and returns to the radar list.
    m_handlerPages = {
        {HandlerDemo, QStringLiteral("RadarSettingsDemo.qml")},
        {HandlerRTE, QStringLiteral("RadarSettingsRTE.qml")},
        {HandlerRib6, QStringLiteral("RadarExtRib6.qml")},
        {HandlerRPU1_3, QStringLiteral("RadarRpuSettings.qml")},
        {HandlerONWA_KRA_1006, QStringLiteral("RadarOnwaSettings.qml")},
        {HandlerONWA_KRA_1007, QStringLiteral("RadarOnwaSettings.qml")},
        {HandlerONWA_KRA_1009, QStringLiteral("RadarOnwaSettings.qml")},
        {HandlerONWA_KRA_4001, QStringLiteral("RadarOnwaSettings.qml")},
        {HandlerONWA_KRA_3002, QStringLiteral("RadarOnwaSettings.qml")},
        {HandlerONWA_KRA_5002, QStringLiteral("RadarOnwaSettings.qml")},
        {HandlerAsterix240, QStringLiteral("RadarSettingsAsterix240.qml")},
    };
}

// valueToKey gives the first enumerator declared with the number. For example 1134 has two names
// and yields "RPU_REG_FIRST", and 500 has none and yields an empty string.
QString RadarSensorSettingsModel::key(int setting)
{
    const char* name = QMetaEnum::fromType<E_RadarSettings>().valueToKey(setting);
    return name ? QString::fromLatin1(name) : QString();
}

// UNDEF_PARAM has to be ruled out by hand because it is an enumerator and key() would return its
// name. Range markers such as FIRST_PARAM do have names and pass as known.
QString RadarSensorSettingsModel::knownKey(int setting)
{
    // A number that names no parameter would share one empty key with every other such number.
    const QString name = setting == UNDEF_PARAM ? QString() : key(setting);
    if (name.isEmpty())
        LOG_E << "unknown radar setting " << setting;
    return name;
}

// Narrows settingSaved to two parameters of the global entry. setCurrentRadarIndex posts the new
// id without storing it, so Saved::CurrentRadar is reported once setRadarSetting takes in the
// changed value, not at the switch itself. The receiver is the connection's context, so the
// connection ends when it is destroyed.
QMetaObject::Connection RadarSensorSettingsModel::followSavedOverlay(QObject* receiver,
                                                                     std::function<void(Saved, const QVariant&)> slot)
{
    return connect(this, &RadarSensorSettingsModel::settingSaved, receiver,
                   [slot = std::move(slot)](int radar, int setting, const QVariant& value) {
                       if (radar != kGlobalEntry)
                           return;
                       if (setting == OverlayOn)
                           slot(Saved::Overlay, value);
                       else if (setting == RadarCurrentId)
                           slot(Saved::CurrentRadar, value);
                   });
}

// The equality test keeps the signal for real changes. Moving from one radar to another that
// shares its page therefore emits nothing here.
void RadarSensorSettingsModel::setRadarSource(const QString& radarSource)
{
    if (radarSource == m_radarSource)
        return;
    m_radarSource = radarSource;
    emit radarSourceChanged(m_radarSource);
}

// The slot drops the signal's index argument and can read currentRadarIndex(), which already holds
// the new value. With a direct connection it runs before the change is posted to the radar
// component.
QMetaObject::Connection RadarSensorSettingsModel::followCurrentRadar(QObject* receiver, std::function<void()> slot)
{
    return connect(this, &RadarSensorSettingsModel::currentRadarIndexChanged, receiver, std::move(slot));
}

void RadarSensorSettingsModel::setIsEditableRadarMaster(bool master)
{
    if (master == m_editableMaster)
        return;
    m_editableMaster = master;
    emit isEditableRadarMasterChanged(master);
}

void RadarSensorSettingsModel::setIsMasterConnected(bool connected)
{
    if (connected == m_masterConnected)
        return;
    m_masterConnected = connected;
    emit isMasterConnectedChanged(connected);
}

void RadarSensorSettingsModel::setSetting(int id, int key, const QVariant& value)
{
    // Checked before anything is stored: a value that cannot be sent is not mirrored either, so
    // the mirror does not claim a change the radar component never received.
    if (!lookup::eventDispatcher(lookup::quiet)) {
        LOG_E << "evDisp is nullptr";
        return;
    }
    const QString name = knownKey(key);
    if (name.isEmpty())
        return;
    publishRadarEvent(int(Events::RadarSettingChange), RadarSettingMsg{id, key, value});
    // The index operator creates the entry when the id is new. Such an entry has no DisplayedName
    // until one is written, and getRadarsNames passes over it.
    m_settings[id].insert(name, value);
    emit settingSaved(id, key, value);
    // Both flags follow the value written, whichever radar id it was written for. They are set
    // after the store, so their listeners find the new value in the mirror.
    if (key == HW_Master)
        setIsEditableRadarMaster(value.toBool());
    else if (key == HW_ControlEstablished)
        setIsMasterConnected(value.toBool());
}

void RadarSensorSettingsModel::setSetting(int key, const QVariant& value)
{
    setSetting(m_currentRadar, key, value);
}

QVariant RadarSensorSettingsModel::getSetting(int id, int key) const
{
    const QString name = knownKey(key);
    if (name.isEmpty())
        return {};
    // constFind tells an unknown radar, which is logged, from a known radar that lacks the
    // parameter, which gives an invalid variant silently.
    const auto entry = m_settings.constFind(id);
    if (entry == m_settings.constEnd()) {
        LOG_E << "no radar with key = " << id;
        return {};
    }
    return entry->value(name);
}

QVariant RadarSensorSettingsModel::getSetting(int key) const
{
    // This one parameter is stored as a NumericParamPresentation but handed out as a list. If
    // nothing convertible is stored, the list of a default-constructed presentation is returned.
    // The overload that takes an id returns the stored value unconverted.
    if (key != RadarAdjust_DistancePresentation)
        return getSetting(m_currentRadar, key);
    const QVariant stored = getSetting(m_currentRadar, key);
    const auto presentation = stored.canConvert<NumericParamPresentation>() ? stored.value<NumericParamPresentation>()
                                                                            : NumericParamPresentation();
    return presentation.toList();
}

QVariant RadarSensorSettingsModel::getConfigs(int key) const
{
    const QString name = knownKey(key);
    return name.isEmpty() ? QVariant() : m_settings.value(kGlobalEntry).value(name);
}

// The tracking switch-off has to come before m_currentRadar changes, since it is addressed to the
// old radar. The index and its signal change even without a dispatcher; only the posts are skipped
// then. Choosing radar 2 posts OverlayOn true and RadarCurrentId 2, while choosing -1 posts false
// and -1.
void RadarSensorSettingsModel::setCurrentRadarIndex(int index)
{
    if (index == m_currentRadar)
        return;
    // Tracking stops on the radar that stops being current.
    setSetting(m_currentRadar, ARPA_Tracking_ON, false);
    m_currentRadar = index;
    emit currentRadarIndexChanged(index);
    if (!lookup::eventDispatcher(lookup::quiet)) {
        LOG_E << "evDisp is nullptr";
        return;
    }
    // Told to the radar component only: its answer brings the mirror up to date.
    publishRadarEvent(int(Events::RadarSettingChange), RadarSettingMsg{kGlobalEntry, OverlayOn, index >= 0});
    publishRadarEvent(int(Events::RadarSettingChange), RadarSettingMsg{kGlobalEntry, RadarCurrentId, index});
}

void RadarSensorSettingsModel::setIsRadarLayerOn(bool on)
{
    if (on == m_layerOn)
        return;
    setSetting(kGlobalEntry, OverlayOn, on);
    emit settingSaved(kGlobalEntry, OverlayOn, on);
    m_layerOn = on;
    emit isRadarLayerOnChanged(on);
    // The scene is optional. Without a main scene or its SDK scene the switch and its signals have
    // still changed, and only the drawing parameter is left unset.
    IScene* scene = lookup::scene(QStringLiteral("main"), lookup::quiet);
    if (ISDKScene* sdk = scene ? scene->sdkScene() : nullptr)
        sdk->setPortrayalParameter(PP_RadarOverlay, on);
}

// The mirror is not touched here: the new radar shows up when the radar component reports it.
void RadarSensorSettingsModel::addNewRadar(int type)
{
    publishRadarEvent(int(Events::RadarAdd), type);
}

void RadarSensorSettingsModel::deleteRadar(int id)
{
    publishRadarEvent(int(Events::RadarDelete), id);
}

// Both master flags are reloaded from the chosen entry before the page changes, so the page starts
// with this radar's state. A missing handler type converts to 0, which is HandlerDemo; a number
// without a page ends the editing.
void RadarSensorSettingsModel::editRadar(int index)
{
    m_editingRadar = index;
    const QVariantMap entry = m_settings.value(index);
    setIsEditableRadarMaster(entry.value(key(HW_Master)).toBool());
    setIsMasterConnected(entry.value(key(HW_ControlEstablished)).toBool());
    const auto type = static_cast<E_RadarHandlers>(entry.value(key(RadarHandlerType)).toInt());
    const auto page = m_handlerPages.constFind(type);
    if (page == m_handlerPages.constEnd()) {
        LOG_E << "editRadar" << index;
        cancelEditing();
        return;
    }
    setRadarSource(kPagesDir + *page);
}

void RadarSensorSettingsModel::cancelEditing()
{
    m_editingRadar = -1;
    setRadarSource(kRadarListPage);
}

// QMap iterates in ascending key order, so names come sorted by radar id. Entries without a name
// are skipped, so a position in the list need not equal the id: ids 0, 2 and 5 give positions 0, 1
// and 2.
QStringList RadarSensorSettingsModel::getRadarsNames() const
{
    QStringList names;
    const QString name = key(DisplayedName);
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it) {
        if (it.key() == kGlobalEntry || !it->contains(name))
            continue;
        names << it->value(name).toString();
    }
    return names;
}

QString RadarSensorSettingsModel::getRadarHandlerTypeName(int id) const
{
    const auto entry = m_settings.constFind(id);
    if (entry == m_settings.constEnd())
        return QStringLiteral("???");
    const QStringList types = m_settings.value(kGlobalEntry).value(key(RadarHandlerType_list)).toStringList();
    const uint index = entry->value(key(RadarHandlerType_id)).toUInt();
    return index < uint(types.size()) ? types.at(int(index)) : QStringLiteral("???");
}

QString RadarSensorSettingsModel::getEditingRadarHandlerTypeName() const
{
    return getRadarHandlerTypeName(m_editingRadar);
}

QVariant RadarSensorSettingsModel::getOscillogramm() const
{
    return m_settings.value(m_editingRadar).value(key(OscillogramData));
}

QVariant RadarSensorSettingsModel::getOscillogrammRPU() const
{
    return m_settings.value(m_editingRadar).value(key(OscillogramDataRPU));
}

void RadarSensorSettingsModel::setSettingsMap(const SettingsMap& all)
{
    // Kept as sent: the radar component owns the map.
    m_settings = all;
    // Taken from the argument and not from m_settings, because the two setters below can write to
    // the mirror while they run.
    const QVariantMap global = all.value(kGlobalEntry);
    const QVariant current = global.value(key(RadarCurrentId));
    // The null test is needed because a missing id would convert to 0, which can be a real radar,
    // instead of to "none".
    setCurrentRadarIndex(current.isNull() ? -1 : current.toInt());
    setIsRadarLayerOn(global.value(key(OverlayOn)).toBool());

    QVariantMap& stored = m_settings[kGlobalEntry];
    const QString typesKey = key(RadarHandlerType_list);
    QStringList types = stored.value(typesKey).toStringList();
    // The name is replaced in place, so the other names keep their positions and each
    // RadarHandlerType_id still points at its own.
    const int kra1007 = types.indexOf(QStringLiteral("ONWA KRA-1007"));
    if (kra1007 >= 0)
        types[kra1007] = radarText("VARDEK");
    stored.insert(typesKey, types);

    for (auto entry = m_settings.begin(); entry != m_settings.end(); ++entry) {
        for (E_RadarSettings renamed : keys_to_rename) {
            const QString name = key(renamed);
            // find() changes a list only where it exists; the index operator would add an empty
            // one to every entry.
            auto value = entry->find(name);
            if (value != entry->end())
                *value = rename_if_need(renamed, *value);
        }
    }
    // Sent after the renaming, so listeners that read the mirror now get display texts. Slots
    // called directly from the two setters above still saw the codes.
    emit radarsListChanged();
    if (m_editingRadar != -1)
        emit currentRadarTypeChanged();
}

void RadarSensorSettingsModel::setInfo(const RadarSettingMsg& msg)
{
    // Negative ids are dropped, so this path cannot write to the global entry.
    if (msg.radarId < 0)
        return;
    const QString name = knownKey(msg.key);
    if (name.isEmpty())
        return;
    m_settings[msg.radarId].insert(name, msg.value);
    if (msg.key == HW_ControlEstablished)
        setIsMasterConnected(msg.value.toBool());
    emit infoChanged(msg.radarId, msg.key, msg.value);
}

void RadarSensorSettingsModel::setRadarSetting(const RadarSettingMsg& msg)
{
    const QString name = knownKey(msg.key);
    if (name.isEmpty())
        return;
    const QVariant value = rename_if_need(msg.key, msg.value);
    QVariantMap& entry = m_settings[msg.radarId];
    // An unusable incoming value falls back to the stored presentation, and then to a default one.
    // This branch has no equality test, so each message emits settingSaved, with the list form as
    // its value.
    if (msg.key == RadarAdjust_DistancePresentation) {
        NumericParamPresentation presentation;
        if (value.canConvert<NumericParamPresentation>())
            presentation = value.value<NumericParamPresentation>();
        else if (entry.value(name).canConvert<NumericParamPresentation>())
            presentation = entry.value(name).value<NumericParamPresentation>();
        entry.insert(name, QVariant::fromValue(presentation));
        emit settingSaved(msg.radarId, msg.key, presentation.toList());
        return;
    }
    // An answer that repeats what setSetting already stored stops here, so one change is not
    // announced twice.
    if (entry.value(name) == value)
        return;
    entry.insert(name, value);
    emit settingSaved(msg.radarId, msg.key, value);
}

QVariant RadarSensorSettingsModel::rename_if_need(int key, const QVariant& value) const
{
    if (!keys_to_rename.contains(static_cast<E_RadarSettings>(key)))
        return value;
    // Holds source texts, not translations, so each call uses the current language. Codes not in
    // the table stay as they are: IR_Off, IR_1, X becomes off, 1, X before translation.
    static const QMap<QString, const char*> shown = {
        {QStringLiteral("SP"), QT_TRANSLATE_NOOP("korvel::ecs::gui::RadarSensorSettingsModel", "SP")},
        {QStringLiteral("MP"), QT_TRANSLATE_NOOP("korvel::ecs::gui::RadarSensorSettingsModel", "MP")},
        {QStringLiteral("LP"), QT_TRANSLATE_NOOP("korvel::ecs::gui::RadarSensorSettingsModel", "LP")},
        {QStringLiteral("IR_Off"), QT_TRANSLATE_NOOP("korvel::ecs::gui::RadarSensorSettingsModel", "off")},
        {QStringLiteral("IR_1"), QT_TRANSLATE_NOOP("korvel::ecs::gui::RadarSensorSettingsModel", "1")},
        {QStringLiteral("IR_2"), QT_TRANSLATE_NOOP("korvel::ecs::gui::RadarSensorSettingsModel", "2")},
        {QStringLiteral("IR_3"), QT_TRANSLATE_NOOP("korvel::ecs::gui::RadarSensorSettingsModel", "3")},
    };
    QStringList items = value.toStringList();
    for (QString& item : items) {
        const auto text = shown.constFind(item);
        if (text != shown.constEnd())
            item = radarText(*text);
    }
    return items;
}

QVariantMap RadarSensorSettingsModel::editedEntry() const
{
    // After cancelEditing the index is -1, which is also kGlobalEntry, so the global entry is what
    // gets read.
    return m_settings.value(m_editingRadar);
}

QVariantMap RadarSensorSettingsModel::report(E_RadarSettings which) const
{
    return editedEntry().value(key(which)).toMap();
}

QString RadarSensorSettingsModel::toString(const QVariantMap& report)
{
    // Names and values come from the radar component: escaped, so that they stay text.
    QString text;
    // A nested map is written out recursively and a table record by record; for a value of another
    // kind only its key appears. A key Video holding the record rpm = 24 gives
    // "<br><b>Video</b></br><br>rpm = 24</br>".
    for (auto it = report.constBegin(); it != report.constEnd(); ++it) {
        text += QStringLiteral("<br>%1</br>").arg(QStringLiteral("<b>%1</b>").arg(it.key().toHtmlEscaped()));
        if (it->userType() == QMetaType::QVariantMap) {
            text += toString(it->toMap());
        } else if (it->canConvert<MonitoringTable>()) {
            for (const MonitoringRecord& record : it->value<MonitoringTable>())
                text += QStringLiteral("<br>%1</br>")
                            .arg(record.name.toHtmlEscaped() + QStringLiteral(" = ") + record.value.toHtmlEscaped());
        }
    }
    return text;
}

QString RadarSensorSettingsModel::getFullVideoInfo() const
{
    return toString(report(VideoChannelDiagnosticReport));
}

QString RadarSensorSettingsModel::getFullChannelDiagInfo() const
{
    return toString(report(ControlChannelDiagnosticReport));
}

QString RadarSensorSettingsModel::getVideoInfo() const
{
    // Sections are looked up by translated title, so the text must equal the key the report was
    // filled with. A title that is not found gives empty text, not an error.
    return tableLines(report(VideoChannelDiagnosticReport).value(QObject::tr("Connection")));
}

QString RadarSensorSettingsModel::getChannelInfo() const
{
    return tableLines(report(ControlChannelDiagnosticReport).value(QObject::tr("Connection")));
}

QString RadarSensorSettingsModel::getOscInfo() const
{
    // The dotted title is one flat key, not a path into a nested section.
    return tableLines(report(VideoChannelDiagnosticReport).value(QObject::tr("Connection.Oscillogram")));
}

QString RadarSensorSettingsModel::getRlsInfo() const
{
    const QVariantMap video = report(VideoChannelDiagnosticReport);
    QString text = tableLines(video.value(QObject::tr("Trigger period estimation")));
    text += tableLines(video.value(QObject::tr("Signal fault monitoring")));
    text += tableLines(video.value(QObject::tr("Video")));
    // Antenna is a section of sections, so it is opened as a map first; its two tables are then
    // read like the others.
    const QVariantMap antenna = video.value(QObject::tr("Antenna")).toMap();
    text += tableLines(antenna.value(QObject::tr("Rotation speed")));
    text += tableLines(antenna.value(QObject::tr("Bearings sensor")),
                       {QObject::tr("radar"), QObject::tr("radar-processor")});
    return text;
}

QString RadarSensorSettingsModel::getChannelInfo_ONWA_Video() const
{
    return getVideoInfo();
}

QString RadarSensorSettingsModel::getChannelInfo_ONWA_Control() const
{
    // The outer title is translated but the inner key is a fixed string, so the inner one must
    // match in every language.
    return tableLines(
        report(ControlChannelDiagnosticReport).value(QObject::tr("Connections")).toMap().value("Control"));
}

QString RadarSensorSettingsModel::getChannelInfo_ONWA_Status() const
{
    return tableLines(report(ControlChannelDiagnosticReport).value(QObject::tr("Connections")).toMap().value("Status"));
}

QString RadarSensorSettingsModel::getChannelInfo_ONWA_StatusBC() const
{
    return tableLines(
        report(ControlChannelDiagnosticReport).value(QObject::tr("Connections")).toMap().value("Status Broadcast"));
}

}  // namespace korvel::ecs::gui
