/*
 * Shows the messages of the NAVTEX store as a table and passes text and positions of the message
 * being read to the user object editor. The store's headers are copied into the model by
 * refreshHeaders, and views reach them through a sorting and filtering proxy, so a row given by
 * the page is first mapped to a source row and then to the store's message number. loadMessage
 * must come before parseCoordsToUO, which reads coordinates on a detached thread and returns them
 * by a call posted to the application object. Text edited on the page takes precedence over the
 * stored text until another message is loaded.
 */
#include "widgets/NavtexModel.h"

#include <QCoreApplication>
#include <QDateTime>

#include <sys/prctl.h>

#include <thread>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "userobjects/GuiLinks.h"
#include "userobjects/ManualUpdatesAttributesModel.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"

QString QmlNavtexMessage::messageDateTime() const
{
    // In a Qt format small mm is minutes and capital MM the month: 3600 s gives "01:00 01/01/1970"
    // where local time is UTC.
    return QDateTime::fromSecsSinceEpoch(header.time).toString(QStringLiteral("hh:mm dd/MM/yyyy"));
}

void QmlNavtexMessage::setMessageValid(bool valid)
{
    // An unchanged value emits nothing, so a two-way QML binding settles. Only this object's copy
    // of the header changes here.
    if (header.valid == valid)
        return;
    header.valid = valid;
    emit messageValidChanged();
}

QVariantList QmlNavtexMessage::parsedCoordinates() const
{
    // Each position is boxed in a QVariant so that QML gets a plain list. The list is empty until
    // finishParsing has stored positions in this message.
    QVariantList list;
    for (const auto& c : coordinates)
        list.append(QVariant::fromValue(c));
    return list;
}

namespace korvel::ecs::gui {

NavtexSortFilterProxyModel::NavtexSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent), m_all(tr("All"))
{
    // Keeps the view sorted and filtered when the source rows change, without a new sort call.
    setDynamicSortFilter(true);
}

void NavtexSortFilterProxyModel::setTransmitter(const QString& text)
{
    m_transmitter = text;
    refilter();
}

void NavtexSortFilterProxyModel::setFrequency(const QString& text)
{
    m_frequency = text;
    refilter();
}

void NavtexSortFilterProxyModel::setSubject(const QString& text)
{
    m_subject = text;
    refilter();
}

// One new layout for the whole change: removing the rows a filter hides range by range costs a
// signal per range, thousands on a long list.
void NavtexSortFilterProxyModel::refilter()
{
    // Drops both the sort and the filter mapping, so the rows are tested and ordered anew on the
    // next access.
    invalidate();
}

// A filter passes a text equal to the translated "All", or one that holds the filter text (an
// empty filter text is held by every text).
bool NavtexSortFilterProxyModel::passes(const QString& filter, int sourceRow, int role) const
{
    // The comparison is with the filter, not with the row: "All" lets through even a row whose own
    // text is empty.
    if (filter.isEmpty() || filter == m_all)
        return true;
    // Substring match with case: untranslated, the subject filter "warnings" passes "Ice reports"
    // never and "Navigational warnings" always, while "Warnings" passes neither. Column 0 serves
    // for every role because data() ignores the column.
    return sourceModel()->index(sourceRow, 0).data(role).toString().contains(filter, Qt::CaseSensitive);
}

bool NavtexSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    // A row must pass all three filters; they read the texts prepared by makeTexts, so no text is
    // built per test.
    return passes(m_transmitter, sourceRow, NavtexModel::TransmitterRole) &&
           passes(m_frequency, sourceRow, NavtexModel::FrequencyRole) &&
           passes(m_subject, sourceRow, NavtexModel::SubjectRole);
}

bool NavtexSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int role = sortRole();
    // Times compare as stored: a local date-time per comparison would cost a zone lookup each.
    if (role == NavtexModel::DateTimeRole) {
        // Qt hands lessThan indexes of the source model, so their rows can go straight to timeAt
        // without mapping.
        if (const auto* model = qobject_cast<const NavtexModel*>(sourceModel()))
            return model->timeAt(left.row()) < model->timeAt(right.row());
    }
    const QVariant l = left.data(role);
    const QVariant r = right.data(role);
    // Answering false both ways makes the two rows count as equal, which keeps the ordering
    // consistent for rows without a value.
    if (l.isNull() || r.isNull())
        return false;
    switch (role) {
    case NavtexModel::IndexRole: return l.toInt() < r.toInt();
    case NavtexModel::DateTimeRole: return l.toDateTime() < r.toDateTime();
    case NavtexModel::StatusRole:
    // False sorts before true; two equal flags must give false, as a strict ordering requires.
    case NavtexModel::UnreadRole: return !l.toBool() && r.toBool();
    case NavtexModel::TransmitterRole:
    case NavtexModel::SubjectRole:
    case NavtexModel::NumberRole:
    case NavtexModel::FrequencyRole: return QString::localeAwareCompare(l.toString(), r.toString()) < 0;
    default: return false;
    }
}

NavtexModel::NavtexModel(QObject* parent) : QAbstractTableModel(parent)
{
    // QMap keeps its keys sorted, so frequencies() lists the texts by ascending key, not in the
    // order written here.
    m_frequencyTexts = {{korvel::NotOverTheAir, tr("Not over air")},
                        {korvel::Frequency490, tr("490 kHz")},
                        {korvel::Frequency518, tr("518 kHz")},
                        {korvel::Frequency4209_5, tr("4209.5 kHz")}};
    m_subjectTexts = {{'A', tr("Navigational warnings")},
                      {'B', tr("Meteorological warnings")},
                      {'C', tr("Ice reports")},
                      {'D', tr("Search and rescue information, etc")},
                      {'E', tr("Meteorological forecasts")},
                      {'F', tr("Pilot and VTS service messages")},
                      {'G', tr("AIS service messages")},
                      {'H', tr("LORAN messages")},
                      {'I', tr("Not used")},
                      {'J', tr("GNSS messages regarding PRN status")},
                      {'K', tr("Other aid messages")},
                      {'L', tr("Other navigational warnings")}};
    // The proxy is a child of the model and is destroyed with it. It must exist before sortColumn,
    // which uses it unchecked.
    m_proxy = new NavtexSortFilterProxyModel(this);
    m_proxy->setSourceModel(this);
    // Newest messages come first until the page asks for another order.
    sortColumn(1, QStringLiteral("DateTimeRole"), Qt::DescendingOrder);
}

// A parse still running ends on a queued call that finds the model gone.
NavtexModel::~NavtexModel() = default;

int NavtexModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent means a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_headers.size());
}

int NavtexModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

void NavtexModel::makeTexts()
{
    // Rebuilds one entry per header in the same order. data() checks the row against m_headers
    // only and then indexes m_texts, so this must follow every change of m_headers.
    m_texts.clear();
    m_texts.reserve(m_headers.size());
    for (const auto& h : m_headers) {
        const QString code = QString::fromStdString(h.code);
        // The code "GA23" gives transmitter G, the subject text for A and number "23". An empty
        // code is caught first because at(0) needs a character; mid() copes with short codes, and
        // an unknown frequency gives an empty text.
        m_texts.push_back({code.isEmpty() ? QVariant(QString()) : QVariant(code.at(0)), subjectText(code),
                           code.mid(2, 2), m_frequencyTexts.value(h.frequency)});
    }
}

int64_t NavtexModel::timeAt(int row) const
{
    return row >= 0 && row < int(m_headers.size()) ? m_headers[std::size_t(row)].time : 0;
}

QString NavtexModel::subjectText(const QString& code) const
{
    if (code.size() < 2)
        return QString();
    const QChar c = code.at(1);
    // The table holds A to L only; M to Z are settled by these ranges, and any other character, a
    // small letter included, falls through to the lookup and gets an empty text.
    if (c >= 'M' && c <= 'U')
        return tr("Not used");
    if (c >= 'V' && c <= 'Y')
        return QLatin1String("");
    if (c == 'Z')
        return tr("No message");
    return m_subjectTexts.value(c);
}

QVariant NavtexModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_headers.size()))
        return {};
    // The column is not looked at: every cell of a row answers alike, and the role picks the
    // value.
    const auto& h = m_headers[std::size_t(index.row())];
    const RowTexts& texts = m_texts[std::size_t(index.row())];
    switch (role) {
    case IndexRole: return h.number;
    case TransmitterRole: return texts.transmitter;
    case SubjectRole: return texts.subject;
    case NumberRole: return texts.number;
    case FrequencyRole: return texts.frequency;
    case DateTimeRole: return QDateTime::fromSecsSinceEpoch(h.time);
    case StatusRole: return h.valid;
    case UnreadRole: return h.unread;
    default: return {};
    }
}

QHash<int, QByteArray> NavtexModel::roleNames() const
{
    return {{IndexRole, "IndexRole"},         {TransmitterRole, "TransmitterRole"},
            {SubjectRole, "SubjectRole"},     {NumberRole, "NumberRole"},
            {FrequencyRole, "FrequencyRole"}, {DateTimeRole, "DateTimeRole"},
            {StatusRole, "StatusRole"},       {UnreadRole, "UnreadRole"}};
}

QStringList NavtexModel::subjects() const
{
    return m_subjectTexts.values();
}

QStringList NavtexModel::frequencies() const
{
    return m_frequencyTexts.values();
}

bool NavtexModel::refreshHeaders()
{
    // The store is sought before the reset begins, so without one the rows stay as they are and
    // the result is false.
    auto navtex = lookup::navtex("navtex is nullptr");
    if (!navtex)
        return false;
    // Headers and texts are replaced inside one reset, so views never see the two out of step. It
    // also invalidates all indexes, which is why messages are remembered by number and not by row.
    beginResetModel();
    m_headers.clear();
    // A failed read is logged but does not leave early: endResetModel must still pair with
    // beginResetModel.
    if (!navtex->getMessageHeaders(m_headers))
        LOG_E << "failed to get navtex message headers";
    makeTexts();
    endResetModel();
    return true;
}

int NavtexModel::readMessageRow() const
{
    if (!m_proxy || m_readNumber < 0)
        return -1;
    for (std::size_t at = 0; at < m_headers.size(); ++at) {
        // A message hidden by the filter maps to an invalid index, whose row is -1, the same
        // answer as for a message no longer in the list.
        if (m_headers[at].number == m_readNumber)
            return m_proxy->mapFromSource(index(int(at), 0)).row();
    }
    return -1;
}

bool NavtexModel::numberOfProxyRow(int row, int& number) const
{
    if (row < 0 || row >= m_proxy->rowCount()) {
        LOG_E << "row out of range " << row;
        return false;
    }
    // Proxy and source rows differ as soon as the view is sorted: the top row, holding the newest
    // message, may be the last header in the store's order.
    const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, 0));
    if (!source.isValid() || source.row() >= int(m_headers.size())) {
        LOG_E << "row out of range " << row;
        return false;
    }
    number = m_headers[std::size_t(source.row())].number;
    return true;
}

std::shared_ptr<korvel::INavtex> NavtexModel::storeForRow(int row, const char* noProxy, int& number) const
{
    // The caller supplies the log text for a missing proxy. `number` is meaningful only when the
    // returned pointer is not null.
    if (!m_proxy) {
        LOG_E << noProxy;
        return nullptr;
    }
    if (!numberOfProxyRow(row, number))
        return nullptr;
    return lookup::navtex("navtex is nullptr");
}

bool NavtexModel::removeMessage(int row)
{
    int number = 0;
    auto navtex = storeForRow(row, "sort model is nullptr", number);
    if (!navtex)
        return false;
    // Deletion goes by the store's number; the row served only to find it. The list is reloaded
    // only after a successful deletion.
    if (!navtex->deleteMessage(number)) {
        LOG_E << "failed to delete message";
        return false;
    }
    refreshHeaders();
    return true;
}

void NavtexModel::deleteAll()
{
    if (!m_proxy) {
        LOG_E << "sort model is nullptr";
        return;
    }
    auto navtex = lookup::navtex("navtex is nullptr");
    if (!navtex)
        return;
    // The loop walks a copy, so it does not depend on m_headers staying unchanged. It takes the
    // source headers, not the proxy's rows, so messages hidden by a filter are deleted too.
    const auto headers = m_headers;
    for (const auto& h : headers) {
        // One failure does not stop the rest, and the single reload afterwards shows whatever the
        // store still holds.
        if (!navtex->deleteMessage(h.number))
            LOG_E << "failed to delete message" << h.number;
    }
    refreshHeaders();
}

bool NavtexModel::loadMessage(int row)
{
    int number = 0;
    auto navtex = storeForRow(row, "is nullptr", number);
    if (!navtex)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // deleteLater keeps the former message alive until control returns to the event loop, so
        // page code still using it in this call chain does not meet a destroyed object.
        if (m_readMessage)
            m_readMessage->deleteLater();
        // A fresh object is needed for each message: most of its properties are declared CONSTANT,
        // so QML would not read them again from a reused one.
        m_readMessage = new QmlNavtexMessage(this);
        if (!navtex->getMessage(number, *m_readMessage)) {
            LOG_E << "failed to get navtex message";
            m_readNumber = -1;
            return false;
        }
        m_readNumber = number;
    }
    // Failing to mark the message as read is only logged; the message counts as loaded all the
    // same.
    if (!navtex->setMessageRead(number))
        LOG_E << "failed to mark message as read";
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Edits belong to the previous message and would otherwise win over the new text in
        // infoToUO and parseCoordsToUO. The lock is released before messageLoaded, since a slot
        // that calls setEditedText takes the same non-recursive mutex.
        m_editedText.clear();
    }
    emit messageLoaded();
    return true;
}

QStringList NavtexModel::getFilters(int frequency) const
{
    auto navtex = lookup::navtex("navtex is nullptr");
    if (!navtex)
        return {};
    korvel::NavtexFilter filter;
    if (!navtex->getFilter(frequency, filter)) {
        LOG_E << "failed to get filter";
        return {};
    }
    // Two entries, transmitters then subjects; an empty list means failure. The sizes are passed
    // because the vectors carry no terminating zero.
    return {QString::fromLatin1(filter.transmitters.data(), int(filter.transmitters.size())),
            QString::fromLatin1(filter.subjects.data(), int(filter.subjects.size()))};
}

bool NavtexModel::setFilters(int frequency, const QString& transmitters, const QString& subjects)
{
    auto navtex = lookup::navtex("navtex is nullptr");
    if (!navtex)
        return false;
    // The store keeps one byte per character: a character beyond Latin-1 would arrive as another.
    const auto bytes = [](const QString& text, std::vector<char>& out) {
        for (const QChar c : text) {
            // A character up to U+00FF fits one byte: U+00E9 is stored as 0xE9, while U+0416 is
            // refused.
            if (c.unicode() > 0xFF)
                return false;
            out.push_back(char(c.unicode()));
        }
        return true;
    };
    korvel::NavtexFilter filter;
    // Both texts are converted before the store is touched, so a refused character leaves the old
    // filter whole.
    if (!bytes(transmitters, filter.transmitters) || !bytes(subjects, filter.subjects)) {
        LOG_E << "filter character outside Latin-1";
        return false;
    }
    navtex->setFilter(frequency, filter);
    return true;
}

void NavtexModel::setEditedText(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_editedText = text;
}

void NavtexModel::sortColumn(int column, const QString& roleName, Qt::SortOrder order)
{
    // An unknown role name gives 0, for which data() returns nothing; lessThan then finds all rows
    // equal.
    const int role = roleNames().key(roleName.toUtf8(), 0);
    m_proxy->setSortRole(role);
    m_proxy->sort(column, order);
}

bool NavtexModel::infoToUO()
{
    ManualUpdatesObjectEditorModel* editor = manualUpdatesEditor();
    ManualUpdatesAttributesModel* attributes = editor ? editor->objectAttributesModel() : nullptr;
    if (!attributes)
        return false;
    static const QString kInformation = QStringLiteral("Information");
    // Checked before anything is added, so an object that cannot hold the attribute stays
    // unchanged and the user is told why.
    if (!attributes->availableAttributes().contains(kInformation)) {
        emit showInfo(tr("The user object has no information attribute"));
        return false;
    }
    QString text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        text = m_editedText;
        // An emptied edit counts as no edit and falls back to the message body. The text is copied
        // under the lock, and the editor is called after its release.
        if (text.isEmpty() && m_readMessage)
            text = m_readMessage->messageBody();
    }
    attributes->addNewAttributes({kInformation});
    attributes->setNewValue(kInformation, 0, text);
    return true;
}

bool NavtexModel::parseCoordsToUO()
{
    // One parse at a time: a second request is refused until the flag is cleared.
    if (m_parsingActive || !m_readMessage)
        return false;
    // The worker gets its own copy of the text and touches nothing of the model: the read
    // message may be replaced, and the model destroyed, while it runs.
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        text = m_editedText.isEmpty() ? m_readMessage->text : m_editedText.toStdString();
    }
    // A missing store is not handled here: the worker logs it and posts a failed result, so
    // parsingActive is cleared by the same path as after a real parse.
    auto navtex = lookup::navtex(lookup::quiet);
    QPointer<NavtexModel> self(this);
    QPointer<QmlNavtexMessage> message(m_readMessage);
    QCoreApplication* app = QCoreApplication::instance();
    // The worker only carries the two QPointers along; they are tested in the posted call. It
    // holds its own reference to the store, which keeps it alive during the parse.
    std::thread([self, message, app, navtex = std::move(navtex), text = std::move(text)]() mutable {
        // PR_SET_NAME keeps the first 15 bytes, where pthread_setname_np refuses longer names.
        prctl(PR_SET_NAME, "NavtexM parse msg", 0, 0, 0);
        std::vector<QGeoCoordinate> found;
        bool parsed = false;
        if (!navtex)
            LOG_E << "navtex is nullptr";
        else
            parsed = navtex->parseCoordinates(text, found);
        // Gives up the store before the result is posted, so the worker does not prolong its life
        // beyond the parse.
        navtex.reset();
        // The application object is the target because the model may be destroyed before the call
        // is delivered.
        if (app)
            postTo(app, [self, message, parsed, found = std::move(found)]() mutable {
                if (self)
                    self->finishParsing(message, parsed, std::move(found));
            });
    }).detach();
    setParsingActive(true);
    return true;
}

void NavtexModel::finishParsing(QPointer<QmlNavtexMessage> message, bool parsed, std::vector<QGeoCoordinate> found)
{
    // Positions from a failed parse are dropped, so the user gets the notice that none were
    // recognized.
    if (!parsed)
        found.clear();
    // The message may have been destroyed or replaced during the parse; only the one still being
    // read gets the positions stored.
    if (message && message == m_readMessage) {
        std::lock_guard<std::mutex> lock(m_mutex);
        message->coordinates = found;
    }
    if (m_parsingActive) {
        // The flag is cleared directly because setParsingActive(false) would hand over positions
        // itself, and the call below would do it a second time.
        m_parsingActive = false;
        emit parsingActiveChanged();
    }
    handOverPositions(found);
}

void NavtexModel::setParsingActive(bool active)
{
    if (m_parsingActive == active)
        return;
    m_parsingActive = active;
    emit parsingActiveChanged();
    // Switching on only announces the change. Switching off also hands over the positions the read
    // message already holds, or an empty list when no message is loaded.
    if (!active)
        handOverPositions(m_readMessage ? m_readMessage->coordinates : std::vector<QGeoCoordinate>());
}

void NavtexModel::handOverPositions(const std::vector<QGeoCoordinate>& positions)
{
    if (positions.empty()) {
        emit showInfo(tr("There are no recognized coordinates"));
        return;
    }
    // Without an editor the positions are dropped with no notice.
    if (ManualUpdatesObjectEditorModel* editor = manualUpdatesEditor())
        editor->addCoords(positions);
}

}  // namespace korvel::ecs::gui
