/*
 * Serves name and value pairs to a view from one of two sources, an attribute list or the four
 * facts about a cell; setting one drops the other. Attribute values pass through unit conversion
 * and then rounding each time data() asks for them, so nothing converted is stored. showAtt()
 * opens an attribute in a text, picture or panel view by filling the matching property and setting
 * the mode, and the change signals carry both to the view. A new text encoding reads the last
 * opened text file again.
 */
#include "chartdata/ObjInfoTableModel.h"

#include <unistd.h>

#include <cmath>
#include <optional>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>

#include "settings/AppSettings.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "sdk/IChartCell.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::gui {

namespace {

using settings::EcsSettings;

constexpr int kTextFileKind = 1;
constexpr int kFirstPictureKind = 2;
constexpr int kLastPictureKind = 5;
constexpr int kPanelKind = 6;
// Values of an attribute's quantity. Just these two follow the unit settings; other quantities are
// shown as stored with the label of their unit code.
constexpr int kHeight = 2;
constexpr int kDepth = 3;
// Stored units with a conversion of their own. A height or depth whose unit has no case in the
// switches below is taken as metres.
constexpr int kCentimetres = 2;
constexpr int kFathoms = 6;
constexpr int kFeet = 7;
constexpr int kKilometres = 15;

// Unit labels by code (1 to 44) for values shown as stored.
const char* const kUnitLabels[] = {
    nullptr,
    QT_TR_NOOP(" cbl"),
    QT_TR_NOOP(" sm"),
    QT_TR_NOOP(" 1/sec"),
    QT_TR_NOOP("°"),
    QT_TR_NOOP("°"),
    QT_TR_NOOP(" fm"),
    QT_TR_NOOP(" ft"),
    QT_TR_NOOP(" GHz"),
    QT_TR_NOOP(" gPa"),
    QT_TR_NOOP(" Hz"),
    QT_TR_NOOP(" h"),
    QT_TR_NOOP(" hh"),
    QT_TR_NOOP(" inch"),
    QT_TR_NOOP(" kHz"),
    QT_TR_NOOP(" km"),
    QT_TR_NOOP(" kPa"),
    QT_TR_NOOP(" kn"),
    QT_TR_NOOP(" MHz"),
    QT_TR_NOOP(" m"),
    QT_TR_NOOP(" min"),
    QT_TR_NOOP(" nm"),
    QT_TR_NOOP(" sec"),
    QT_TR_NOOP(" M"),
    QT_TR_NOOP(" m/sec"),
    QT_TR_NOOP(" km/h"),
    QT_TR_NOOP(" °C"),
    QT_TR_NOOP(" °F"),
    QT_TR_NOOP(" K"),
    QT_TR_NOOP(" decibar"),
    QT_TR_NOOP(" S/m"),
    QT_TR_NOOP(" kg"),
    QT_TR_NOOP(" t"),
    QT_TR_NOOP(" mg"),
    QT_TR_NOOP("'"),
    QT_TR_NOOP(" mm"),
    QT_TR_NOOP(" mm/h"),
    QT_TR_NOOP(" bit/sec"),
    QT_TR_NOOP(" sm/sec"),
    QT_TR_NOOP(" Pa"),
    QT_TR_NOOP(" h"),
    QT_TR_NOOP(" hh"),
    QT_TR_NOOP(" bft"),
    QT_TR_NOOP("%"),
    QT_TR_NOOP("‰"),
};
constexpr int kLastUnit = static_cast<int>(sizeof(kUnitLabels) / sizeof(kUnitLabels[0])) - 1;
static_assert(kLastUnit == 44, "one label per unit code 1 to 44");

// The number a value begins with (blanks before it skipped, text after it ignored).
std::optional<double> leadingNumber(const QString& value)
{
    // The capture covers the sign, digits and exponent, so "12.5 m" gives 12.5 and ".5x" gives
    // 0.5, while "about 3" gives nothing because the number must come first.
    static const QRegularExpression kNumber(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = kNumber.match(value);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = match.captured(1).toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// A cell value of the expected type; 0 or false (and the line logged) when it cannot be had.
template<class T> T cellValue(const IChartCell& cell, int code, int type, const char* failure)
{
    QVariant value;
    bool read = false;
    try {
        read = cell.getAttributeValue(code, value);
    } catch (...) {
        read = false;
    }
    // convert() changes the variant in place, so value() below reads the converted content; type
    // has to be the metatype id of T.
    if (read && (value.userType() == type || value.convert(type)))
        return value.value<T>();
    LOG_E << failure;
    return T();
}

}  // namespace

ObjInfoTableModel::ObjInfoTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ObjInfoTableModel::setAtt(const std::vector<ObjectInspectorFeatureAttribute>* attributes)
{
    beginResetModel();
    m_cellRows.clear();
    if (attributes)
        m_attributes = *attributes;
    else
        m_attributes.reset();
    endResetModel();
}

void ObjInfoTableModel::setCell(const std::shared_ptr<IChartCell>& cell)
{
    if (!cell)
        return;
    // Read before the reset begins, so calls into the cell do not run while the views are told
    // that the model is changing.
    const auto rows = cellRowsOf(readCellInfo(*cell));
    beginResetModel();
    m_attributes.reset();
    m_cellRows = rows;
    endResetModel();
}

ObjInfoTableModel::CellInfo ObjInfoTableModel::readCellInfo(const IChartCell& cell)
{
    CellInfo info;
    info.official = cellValue<bool>(cell, CA_Official, QMetaType::Bool, "failed to get oficial status");
    info.update = cellValue<int>(cell, CA_UpdateNumber, QMetaType::Int, "failed to get update number");
    info.edition = cellValue<int>(cell, CA_Edition, QMetaType::Int, "failed to get edition number");
    info.scale = cellValue<uint>(cell, CA_CompilationScale, QMetaType::UInt, "failed to get compilation scale");
    return info;
}

QVector<std::pair<QString, QString>> ObjInfoTableModel::cellRowsOf(const CellInfo& info)
{
    // rowCount() answers kCellRows without looking at this list, so a row added or removed here
    // needs that constant changed too.
    return {{tr("Edition number"), QString::number(info.edition)},
            {tr("Update number"), QString::number(info.update)},
            {tr("Compilation scale"), QString::number(info.scale)},
            {tr("Official"), info.official ? tr("Yes") : tr("No")}};
}

void ObjInfoTableModel::defineAndTranslateUnits(const ObjectInspectorFeatureAttribute& attribute, QString& value,
                                                QString& unit) const
{
    // Set first, so that each early return below leaves the stored text. The unit is not cleared
    // here: a caller that reuses its string has to empty it, as displayValue() does.
    value = QString::fromStdWString(attribute.value);
    EcsSettings* ecs = settings::appEcsSettings();
    if (!ecs)
        return;
    const bool height = attribute.quantity == kHeight;
    if (!height && attribute.quantity != kDepth) {
        // A code outside 1 to 44 leaves the unit as passed in; the lower bound keeps the null
        // entry 0 away from tr().
        if (attribute.unit > 0 && attribute.unit <= kLastUnit)
            unit = tr(kUnitLabels[attribute.unit]);
        return;
    }
    // 0 means metres and 1 feet. Any other choice ends here, with the stored text and no unit
    // added.
    const uint setting = ecs->getSetting(height ? EcsSettings::UNITS_HEIGHT : EcsSettings::UNITS_DEPTH).toUInt();
    if (setting > 1)
        return;
    const bool feet = setting == 1;
    // Null leaves the value as stored.
    double (*convert)(double) = nullptr;
    const char* label = nullptr;
    if (height) {
        label = feet ? QT_TR_NOOP(" ft") : QT_TR_NOOP(" m");
        switch (attribute.unit) {
        case kFeet: convert = feet ? nullptr : &ecsUtils::convertFeetsToMeters; break;
        case kKilometres: convert = feet ? &ecsUtils::convertKmToFeets : &ecsUtils::convertKmToMeters; break;
        case kCentimetres:
            convert = feet ? &ecsUtils::convertCentimetersToFeets : &ecsUtils::convertCentimetersToMeters;
            break;
        default: convert = feet ? &ecsUtils::convertMetersToFt : nullptr;
        }
    } else {
        // With feet chosen, a depth of 5 stored in fathoms leaves this function as "30.000000",
        // and displayValue() shortens the number to "30.0".
        switch (attribute.unit) {
        case kFathoms:
            label = feet ? QT_TR_NOOP("ft") : QT_TR_NOOP("m");
            convert = feet ? &ecsUtils::convertFathomToFeets : &ecsUtils::convertFathomToMeters;
            break;
        case kFeet:
            label = feet ? QT_TR_NOOP("ft") : QT_TR_NOOP("m");
            convert = feet ? nullptr : &ecsUtils::convertFeetsToMeters;
            break;
        default:
            label = feet ? QT_TR_NOOP(" ft") : QT_TR_NOOP(" m");
            convert = feet ? &ecsUtils::convertMetersToFt : nullptr;
        }
    }
    if (convert) {
        const auto number = leadingNumber(value);
        // Not a number: shown as stored, without a unit that would claim a conversion.
        if (!number)
            return;
        // Six decimals always put a point in the text, which is what makes displayValue() round a
        // converted value to one decimal, whole numbers included.
        value = QString::number(convert(*number), 'f', 6);
    }
    unit = tr(label);
}

void ObjInfoTableModel::displayValue(const ObjectInspectorFeatureAttribute& attribute, QString& value,
                                     QString& unit) const
{
    value.clear();
    unit.clear();
    defineAndTranslateUnits(attribute, value, unit);
    bool number = false;
    const double parsed = value.toDouble(&number);
    if (number && value.contains(QLatin1Char('.')))
        value = QString::number(parsed, 'f', 1);
    else if (attribute.kind == kPanelKind)
        value.clear();
    if (value.isEmpty())
        unit.clear();
}

int ObjInfoTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Without an attribute list there are four rows even before a cell is set; data() then finds
    // no text for them and returns an invalid variant.
    return m_attributes ? static_cast<int>(m_attributes->size()) : kCellRows;
}

int ObjInfoTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ObjInfoTableModel::data(const QModelIndex& index, int role) const
{
    // The role alone picks name or value; the column is not looked at, so both columns give the
    // same answer for a role.
    if (!index.isValid() || index.row() < 0 || (role != NameRole && role != ValueRole))
        return QVariant();
    const auto row = static_cast<size_t>(index.row());
    if (m_attributes) {
        if (row >= m_attributes->size())
            return QVariant();
        const ObjectInspectorFeatureAttribute& attribute = (*m_attributes)[row];
        if (role == NameRole)
            return QString::fromStdWString(attribute.name);
        QString value, unit;
        displayValue(attribute, value, unit);
        return value + unit;
    }
    if (index.row() >= m_cellRows.size())
        return QVariant();
    const auto& cellRow = m_cellRows[index.row()];
    return role == NameRole ? cellRow.first : cellRow.second;
}

QHash<int, QByteArray> ObjInfoTableModel::roleNames() const
{
    return {{NameRole, "NameRole"}, {ValueRole, "ValueRole"}};
}

void ObjInfoTableModel::showAtt(int index)
{
    if (!m_attributes || index < 0 || static_cast<size_t>(index) >= m_attributes->size())
        return;
    const ObjectInspectorFeatureAttribute& attribute = (*m_attributes)[static_cast<size_t>(index)];
    const QString path = QString::fromStdWString(attribute.filePath);
    if (attribute.kind == kTextFileKind) {
        openTextFile(path);
    } else if (attribute.kind >= kFirstPictureKind && attribute.kind <= kLastPictureKind) {
        // The image is loaded by the view on the GUI thread: a pipe it would wait on, a device or
        // a picture past any real one's size is not handed to it (a missing one the view tells).
        FileRead checked;
        // Opened just to be checked: the descriptor is closed at once and the view loads the
        // picture by its URL.
        const int fd = openFile(path, filekinds::chartPicture, checked);
        if (fd >= 0)
            ::close(fd);
        else if (!checked.missing()) {
            LOG_W << checked.told();
            return;
        }
        // The source goes in before the mode, so a handler of modeChanged already finds the new
        // picture.
        setPicSource(QUrl::fromLocalFile(path));
        setMode(PictureMode);
    } else if (attribute.kind == kPanelKind) {
        setPanelValues(QString::fromStdWString(attribute.value));
        setMode(PanelMode);
    }
}

bool ObjInfoTableModel::openTextFile(const QString& path)
{
    // Chart data names the file: only a regular file (never a pipe that would block the console),
    // and only its beginning, so that a huge file cannot freeze the panel.
    if (path.isEmpty())
        return false;
    FileRead read = readFile(path, filekinds::chartText);
    if (!read.ok()) {
        if (!read.missing())
            LOG_W << read.told();
        return false;
    }
    const bool cut = read.cut;
    // Remembered once the read has succeeded, so a failed attempt leaves the earlier file as the
    // one setCurrentCode() reads again.
    m_lastTextFilePath = path;
    setMode(TextMode);

    // Stays null for "Auto" and for a name Qt does not know; both then go on to detection from the
    // data.
    QTextCodec* codec = nullptr;
    if (m_currentCode != QLatin1String("Auto")) {
        codec = QTextCodec::codecForName(m_currentCode.toUtf8());
        if (!codec)
            LOG_E << "unknown text encoding, detecting it: " << m_currentCode;
    }
    // Without a byte-order mark the text is taken for UTF-8.
    if (!codec)
        codec = QTextCodec::codecForUtfText(read.data, QTextCodec::codecForName("UTF-8"));
    QString text = codec->toUnicode(read.data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (cut)
        text += QLatin1Char('\n') + tr("The file is longer than 1 MiB; the rest is not shown.");
    setTextFile(text);
    return true;
}

void ObjInfoTableModel::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged(mode);
    // Back at the attributes the text is dropped, so opening the same file later counts as a
    // change and is announced again.
    if (mode == AttributesMode)
        setTextFile(QString());
}

void ObjInfoTableModel::setTextFile(const QString& textFile)
{
    if (textFile == m_textFile)
        return;
    m_textFile = textFile;
    emit textFileChanged(textFile);
}

void ObjInfoTableModel::setPicSource(const QUrl& picSource)
{
    if (picSource == m_picSource)
        return;
    m_picSource = picSource;
    emit picSourceChanged(picSource);
}

void ObjInfoTableModel::setCurrentCode(const QString& code)
{
    // A null QString equals an empty one, so the null test lets the first call through whatever
    // its code.
    if (code == m_currentCode && !m_currentCode.isNull())
        return;
    // Has to be stored first, because openTextFile() takes the encoding from this member.
    m_currentCode = code;
    if (!m_lastTextFilePath.isEmpty())
        openTextFile(m_lastTextFilePath);
}

void ObjInfoTableModel::setPanelValues(const QString& panelValues)
{
    if (panelValues == m_panelValues)
        return;
    m_panelValues = panelValues;
    emit panelValuesChanged(panelValues);
}

}  // namespace korvel::ecs::gui
