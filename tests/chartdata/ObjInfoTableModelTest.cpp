// The object information table: unit translation and display values, the cell rows, its
// properties, and the extended views (text files in their encodings, pictures, tidal panels).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>

#include "FakeChartObjects.h"
#include "chartdata/ObjInfoTableModel.h"
#include "common/HostFixture.h"
#include "common/HostileFiles.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

// Feeds hand-made attributes and a simulated chart cell into ObjInfoTableModel and checks what its
// rows, properties and views show. A value first passes through defineAndTranslateUnits, which
// converts it and picks a label according to the unit settings; displayValue then shortens it for
// the row. showAtt goes by the attribute's kind instead: 1 opens a text file as mode 1, 3 a
// picture as mode 2 and 6 a panel as mode 3, while mode 0 means no view is open. TableTest holds
// the shared environment, and ExtendedViewTest adds a temporary directory for the files.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::ObjInfoTableModel;
using korvel::ecs::settings::EcsSettings;
using testsupport::HostEnv;

// The defaults describe a plain value with no quantity, unit, kind or file, so each test names
// only the fields it depends on.
ObjectInspectorFeatureAttribute attribute(const QString& value, int quantity = 0, int unit = 0, int kind = 0,
                                          const QString& name = "ATTR", const QString& path = QString())
{
    ObjectInspectorFeatureAttribute a;
    a.name = name.toStdWString();
    a.value = value.toStdWString();
    a.quantity = quantity;
    a.unit = unit;
    a.kind = kind;
    a.filePath = path.toStdWString();
    return a;
}

// The table is declared after env and so destroyed before it. ecs is a borrowed pointer obtained
// from env's application, so it must not be used once env is gone.
class TableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.initializeCore();
        testsupport::takeQtWarnings();
        ecs = env.app->GetSettings()->ecsSettings();
        ASSERT_NE(ecs, nullptr);
    }
    void units(uint height, uint depth)
    {
        ecs->setSetting(EcsSettings::UNITS_HEIGHT, height, false);
        ecs->setSetting(EcsSettings::UNITS_DEPTH, depth, false);
    }
    // Joins value and unit with nothing between them, so a space in the result comes from the
    // label itself: "12.3 m" but "18.3m".
    QString shown(const ObjectInspectorFeatureAttribute& a) const
    {
        QString value, unit;
        table.displayValue(a, value, unit);
        return value + unit;
    }

    HostEnv env;
    EcsSettings* ecs = nullptr;
    ObjInfoTableModel table;
};

TEST_F(TableTest, HeightsAndDepthsFollowTheUnitSettings)
{
    // Per quantity, setting and stored unit: the conversion (null: the value stays) and the unit.
    struct Rule
    {
        int quantity;
        uint setting;
        int unit;
        double factor;
        const char* label;
    };
    // Feet per metre. Factors that lead to feet are built on it: stored unit 2 becomes ft / 100,
    // so 10 gives 0.328084, and unit 15 becomes 1000 * ft, so 10 gives 32808.4.
    const double ft = 3.28084;
    // A factor of 0 marks a value that stays as stored and only gets the label. Quantity 3 has
    // labels without a leading space for stored units 6 and 7 and with one for the others, and the
    // comparison is exact.
    const std::vector<Rule> rules{
        {2, 0, 7, 0.3048, " m"},    {2, 0, 15, 1000, " m"}, {2, 0, 2, 0.01, " m"}, {2, 0, 6, 0, " m"},
        {2, 0, 19, 0, " m"},        {2, 0, 0, 0, " m"},     {2, 1, 7, 0, " ft"},   {2, 1, 15, 1000 * ft, " ft"},
        {2, 1, 2, ft / 100, " ft"}, {2, 1, 6, ft, " ft"},   {2, 1, 19, ft, " ft"}, {2, 1, 0, ft, " ft"},
        {3, 0, 6, 1.8288, "m"},     {3, 0, 7, 0.3048, "m"}, {3, 0, 2, 0, " m"},    {3, 0, 15, 0, " m"},
        {3, 0, 19, 0, " m"},        {3, 0, 0, 0, " m"},     {3, 1, 6, 6, "ft"},    {3, 1, 7, 0, "ft"},
        {3, 1, 2, ft, " ft"},       {3, 1, 15, ft, " ft"},  {3, 1, 19, ft, " ft"}, {3, 1, 0, ft, " ft"},
    };
    std::vector<Rule> all = rules;
    // Any other setting value leaves value and unit as they are.
    for (int quantity : {2, 3}) {
        for (int unit : {2, 6, 7, 15, 19, 0})
            all.push_back({quantity, 2, unit, 0, ""});
    }
    for (const Rule& rule : all) {
        // Both settings get the same number here. That each quantity follows its own setting is
        // seen in the display test, where quantity 3 with height 0 and depth 1 comes out in feet.
        units(rule.setting, rule.setting);
        for (const QString& stored : {QString("10"), QString("12.34"), QString("abc"), QString()}) {
            SCOPED_TRACE(testing::Message() << "quantity " << rule.quantity << " setting " << rule.setting << " unit "
                                            << rule.unit << " value \"" << stored.toStdString() << '"');
            bool number = false;
            const double v = stored.toDouble(&number);
            QString value, unit;
            table.defineAndTranslateUnits(attribute(stored, rule.quantity, rule.unit), value, unit);
            if (rule.factor != 0 && number) {
                // Converted values carry six decimals at this stage: "10" with factor 0.3048
                // becomes "3.048000" and "12.34" becomes "3.761232". Shortening is left to
                // displayValue.
                EXPECT_EQ(value, QString::number(v * rule.factor, 'f', 6));
                EXPECT_EQ(unit, rule.label);
            } else {
                // Text that is no number, the empty string included, passes through unchanged. For
                // quantity 2 with setting 0, "abc" in unit 7 gets no label because a conversion
                // was due, while in unit 19 it keeps " m" because none was.
                EXPECT_EQ(value, stored);
                // A value that is no number is not claimed to be converted.
                EXPECT_EQ(unit, rule.factor != 0 ? "" : rule.label);
            }
        }
    }
}

TEST_F(TableTest, OtherQuantitiesTakeTheUnitLabel)
{
    // The quantity is 0 for all of these, so the unit settings play no part and only the code
    // picks the label. Codes 0, 45 and -1 have no label and give an empty one.
    const std::vector<std::pair<int, QString>> labels{{1, " cbl"},
                                                      {2, " sm"},
                                                      {4, QString::fromUtf8("°")},
                                                      {17, " kn"},
                                                      {19, " m"},
                                                      {26, QString::fromUtf8(" °C")},
                                                      {34, "'"},
                                                      {42, " bft"},
                                                      {43, "%"},
                                                      {44, QString::fromUtf8("‰")},
                                                      {0, ""},
                                                      {45, ""},
                                                      {-1, ""}};
    for (const auto& [code, label] : labels) {
        QString value, unit;
        table.defineAndTranslateUnits(attribute("7", 0, code), value, unit);
        EXPECT_EQ(value, "7") << code;
        EXPECT_EQ(unit, label) << code;
    }
}

TEST_F(TableTest, DisplayValuesRoundFractionsAndDropUnitsOfEmptyValues)
{
    struct Case
    {
        ObjectInspectorFeatureAttribute attribute;
        uint height;
        uint depth;
        QString shown;
    };
    // A fraction is rounded to one decimal, so 12.34 shows as 12.3, while a whole number as stored
    // stays "12". A converted value always has decimals, so 10 times 6 is "60.000000" and shows as
    // "60.0". An empty value drops its label. The attribute of kind 6 shows nothing in the row,
    // its text being meant for the panel view.
    const std::vector<Case> cases{
        {attribute("12.34", 0, 19), 0, 0, "12.3 m"},
        {attribute("12", 0, 19), 0, 0, "12 m"},
        {attribute("10", 2, 7), 0, 0, "3.0 m"},
        {attribute("10", 3, 6), 0, 1, "60.0ft"},
        {attribute("10", 3, 6), 0, 0, "18.3m"},
        {attribute("5", 3, 19), 0, 0, "5 m"},
        {attribute("", 0, 19), 0, 0, ""},
        {attribute("abc", 2, 7), 0, 0, "abc"},
        {attribute("090,0.4", 0, 0, 6), 0, 0, ""},
        {attribute("7", 0, 0), 0, 0, "7"},
        {attribute("7", 0, 45), 0, 0, "7"},
    };
    for (const Case& c : cases) {
        units(c.height, c.depth);
        EXPECT_EQ(shown(c.attribute), c.shown) << QString::fromStdWString(c.attribute.value).toStdString();
    }
}

TEST(TableWithoutSettingsTest, ValuesGoWithoutUnits)
{
    HostEnv env(false);
    ObjInfoTableModel table;
    // unit starts with a marker text so that the check can tell "left untouched" from "set to
    // empty": without settings the function does not write to it.
    QString value, unit = "kept";
    table.defineAndTranslateUnits(attribute("12.34", 2, 7), value, unit);
    EXPECT_EQ(value, "12.34");
    EXPECT_EQ(unit, "kept");
    const std::vector<ObjectInspectorFeatureAttribute> list{attribute("12.34", 0, 19)};
    table.setAtt(&list);
    // Rounding still works without settings, but the unit is missing; with them the same attribute
    // shows "12.3 m".
    EXPECT_EQ(table.index(0, 1).data(ObjInfoTableModel::ValueRole), "12.3");
}

TEST_F(TableTest, RowsShowAttributesOrTheCell)
{
    // Before anything is set, the table already has the four rows of a cell, but they hold no
    // valid data.
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_FALSE(table.index(0, 0).data(ObjInfoTableModel::NameRole).isValid());
    // Custom roles start above Qt::UserRole, which is 256, so the first is 257.
    EXPECT_EQ(table.roleNames().value(257), "NameRole");
    EXPECT_EQ(table.roleNames().value(258), "ValueRole");

    units(0, 0);
    {
        // The inner scope destroys the list before the rows are read, so a table that kept the
        // pointer would read freed memory.
        std::vector<ObjectInspectorFeatureAttribute> list{attribute("12.34", 3, 19, 0, "VALSOU"),
                                                          attribute("Old", 0, 0, 0, "OBJNAM")};
        table.setAtt(&list);
    }  // the table keeps its own copy
    ASSERT_EQ(table.rowCount(), 2);
    // The role alone decides what is returned; both columns answer alike, and the standard display
    // role gives nothing.
    for (int column : {0, 1}) {
        EXPECT_EQ(table.index(0, column).data(ObjInfoTableModel::NameRole), "VALSOU");
        EXPECT_EQ(table.index(0, column).data(ObjInfoTableModel::ValueRole), "12.3 m");
    }
    EXPECT_FALSE(table.index(0, 0).data(Qt::DisplayRole).isValid());

    auto cell = std::make_shared<sim::FakeChartCell>();
    cell->attributes.setValue(CA_Official, true);
    cell->attributes.setValue(CA_UpdateNumber, 3u);
    cell->attributes.setValue(CA_Edition, 2);
    cell->attributes.setValue(CA_CompilationScale, QString("22000"));  // some cells give a text
    // The cell's four rows take the place of the two attribute rows.
    table.setCell(cell);
    // Name and value alternate, so row r has its name at 2 * r and its value at 2 * r + 1: row 1
    // reads "Update number" and "3".
    const QStringList rows{"Edition number",    "2",     "Update number", "3",
                           "Compilation scale", "22000", "Official",      "Yes"};
    ASSERT_EQ(table.rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(table.index(r, 0).data(ObjInfoTableModel::NameRole), rows[2 * r]);
        EXPECT_EQ(table.index(r, 0).data(ObjInfoTableModel::ValueRole), rows[2 * r + 1]);
    }
    // A null cell is ignored and the earlier rows stay, so the update number still reads 3.
    table.setCell(nullptr);
    EXPECT_EQ(table.index(1, 0).data(ObjInfoTableModel::ValueRole), "3");
}

TEST_F(TableTest, CellValuesThatCannotBeReadCountAsNothing)
{
    sim::FakeChartCell cell;
    // Four ways of failing: the official flag throws, the scale is text that is no number, the
    // edition is an invalid QVariant and the update number was never set. Each falls back to 0 or
    // false on its own, without stopping the other reads, and logs exactly one line.
    cell.attributes.setThrows(CA_Official);
    cell.attributes.setValue(CA_CompilationScale, QString("about 1:22000"));
    cell.attributes.setValue(CA_Edition, QVariant());
    const auto info = ObjInfoTableModel::readCellInfo(cell);
    EXPECT_EQ(info.edition, 0);
    EXPECT_EQ(info.update, 0);
    EXPECT_EQ(info.scale, 0u);
    EXPECT_FALSE(info.official);
    for (const char* line : {"failed to get oficial status", "failed to get compilation scale",
                             "failed to get update number", "failed to get edition number"})
        EXPECT_EQ(env.logger->countContaining(line), 1) << line;
}

TEST_F(TableTest, PropertiesSignalOnlyChanges)
{
    QSignalSpy mode(&table, &ObjInfoTableModel::modeChanged);
    QSignalSpy text(&table, &ObjInfoTableModel::textFileChanged);
    QSignalSpy picture(&table, &ObjInfoTableModel::picSourceChanged);
    QSignalSpy panel(&table, &ObjInfoTableModel::panelValuesChanged);
    table.setMode(2);
    table.setMode(2);
    table.setTextFile("text");
    table.setTextFile("text");
    table.setPicSource(QUrl("file:///a.png"));
    table.setPicSource(QUrl("file:///a.png"));
    table.setPanelValues("1,2");
    table.setPanelValues("1,2");
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(picture.count(), 1);
    EXPECT_EQ(panel.count(), 1);
    // Returning to mode 0 clears the text file, which is its second change after the one
    // setTextFile call that counted.
    table.setMode(0);
    EXPECT_EQ(table.textFile(), "");
    EXPECT_EQ(text.count(), 2);
}

class ExtendedViewTest : public TableTest
{
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // The list may be a temporary: it lives until the call ends, and the table copies it in setAtt
    // before showAtt picks a row by index.
    void show(const std::vector<ObjectInspectorFeatureAttribute>& list, int index = 0)
    {
        table.setAtt(&list);
        table.showAtt(index);
    }
    // codecForName returns null for a name Qt does not know, so only known names may be passed.
    // For UTF-16 Qt writes a byte-order mark in front of the text.
    static QByteArray encoded(const char* codec, const QString& text)
    {
        return QTextCodec::codecForName(codec)->fromUnicode(text);
    }

    QTemporaryDir dir;
    // Mixes Cyrillic, Latin and typographic signs, all of which Windows-1251 can encode. A wrong
    // decoding therefore garbles the text, and the right one restores it exactly.
    const QString text = QString::fromUtf8("Затонувшее судно «Линдхольм» — wreck\nглубина 3.5 m");
};

TEST_F(ExtendedViewTest, TextFilesReadInTheChosenEncoding)
{
    const std::vector<std::pair<QString, QByteArray>> files{
        {"utf8", text.toUtf8()},
        {"utf8-bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf16", encoded("UTF-16", text)},
        {"cp1251", encoded("Windows-1251", text)},
    };
    // Which file each setting reads right.
    const std::map<QString, QStringList> readable{
        {"Auto", {"utf8", "utf8-bom", "utf16"}},
        {"UTF-8", {"utf8", "utf8-bom"}},
        {"UTF-16", {"utf16"}},
        {"Windows-1251", {"cp1251"}},
    };
    // Tries all 16 pairs of setting and file. Only the listed pairs may give back the text, so a
    // setting that quietly fell back to detection would fail as well.
    for (const auto& [code, right] : readable) {
        table.setCurrentCode(code);
        for (const auto& [name, bytes] : files) {
            // Closes the view left by the previous file, so that mode 1 below proves this file was
            // opened. Opening does not depend on the decoding being right.
            table.setMode(0);
            show({attribute("WRECK.TXT", 0, 0, 1, "TXTDSC", write(name, bytes))});
            EXPECT_EQ(table.mode(), 1) << name.toStdString();
            EXPECT_EQ(table.textFile() == text, right.contains(name))
                << code.toStdString() << " reading " << name.toStdString() << ": " << table.textFile().toStdString();
        }
    }
}

TEST_F(ExtendedViewTest, ANewEncodingRereadsTheLastFile)
{
    table.setCurrentCode("UTF-8");  // before any file: only kept
    EXPECT_EQ(table.mode(), 0);
    show({attribute("T.TXT", 0, 0, 1, "TXTDSC", write("cp1251", encoded("Windows-1251", text)))});
    EXPECT_NE(table.textFile(), text);
    // Closing the view clears the text but not the memory of which file was shown last; the next
    // change of encoding reads that file again and reopens the view with a single mode change.
    table.setMode(0);
    QSignalSpy mode(&table, &ObjInfoTableModel::modeChanged);
    table.setCurrentCode("Windows-1251");
    EXPECT_EQ(table.mode(), 1);
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(table.textFile(), text);

    // An unknown name reads with detection, with a line saying so.
    show({attribute("T.TXT", 0, 0, 1, "TXTDSC", write("utf8", text.toUtf8()))});
    env.logger->clear();
    // The last file is UTF-8, which detection recognises, so the text comes out right despite the
    // unknown name.
    table.setCurrentCode("KOI9-X");
    EXPECT_EQ(table.textFile(), text);
    EXPECT_EQ(env.logger->countContaining("unknown text encoding"), 1);
}

TEST_F(ExtendedViewTest, OnlyRegularFilesAreOpened)
{
    table.setCurrentCode("Auto");
    const QString fifo = dir.filePath("pipe.txt");
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here. A model
    // that opened it would hang the test, so the file type has to be checked before opening.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    for (const QString& path : {dir.filePath("missing.txt"), dir.filePath("folder.txt"), fifo, QString()}) {
        show({attribute("T.TXT", 0, 0, 1, "TXTDSC", path)});
        EXPECT_EQ(table.mode(), 0) << path.toStdString();
        EXPECT_EQ(table.textFile(), "");
    }
    // Nor is a picture that is none handed to the view, which loads it on the GUI thread.
    ASSERT_TRUE(testsupport::plantHostile(dir.filePath("zero.png"), testsupport::Hostile::EndlessDevice));
    for (const QString& path : {dir.filePath("folder.txt"), fifo, dir.filePath("zero.png")}) {
        show({attribute("P.PNG", 0, 0, 3, "PICREP", path)});
        EXPECT_EQ(table.mode(), 0) << path.toStdString();
        EXPECT_EQ(table.picSource(), QUrl()) << path.toStdString();
    }
}

TEST_F(ExtendedViewTest, AHugeTextFileShowsItsFirstMebibyte)
{
    table.setCurrentCode("Auto");
    // The content is plain ASCII, one byte per character, so byte limit and text length can be
    // compared directly. The 10 extra bytes are cut and the note is added after the limit.
    const QByteArray big(ObjInfoTableModel::kMaxTextFileBytes + 10, 'a');
    show({attribute("BIG.TXT", 0, 0, 1, "TXTDSC", write("big", big))});
    const QString note = "\nThe file is longer than 1 MiB; the rest is not shown.";
    EXPECT_EQ(table.textFile().size(), ObjInfoTableModel::kMaxTextFileBytes + note.size());
    EXPECT_TRUE(table.textFile().endsWith(note));
    // Exactly the limit is shown whole.
    show({attribute("FULL.TXT", 0, 0, 1, "TXTDSC", write("full", big.left(ObjInfoTableModel::kMaxTextFileBytes)))});
    // Equal length means no note was added: it belongs only to files longer than the limit.
    EXPECT_EQ(table.textFile().size(), ObjInfoTableModel::kMaxTextFileBytes);
}

TEST_F(ExtendedViewTest, PicturesAndPanelsOpenTheirViews)
{
    // In a URL, # starts the fragment, ? the query and % an escape. The path survives only if the
    // URL is built from a local file name; parsed as URL text it would lose its end.
    const QString odd = dir.filePath("wreck #1 ?50%.png");
    show({attribute("wreck #1 ?50%.png", 0, 0, 3, "PICREP", odd)});
    EXPECT_EQ(table.mode(), 2);
    EXPECT_EQ(table.picSource().toLocalFile(), odd);

    const QString values = "SKV1,East,HW,090,0.2";
    // For kind 6 the value itself is the panel's data; it is passed on unchanged and no file is
    // involved.
    show({attribute(values, 0, 0, 6, "TS_TSP")});
    EXPECT_EQ(table.mode(), 3);
    EXPECT_EQ(table.panelValues(), values);

    table.setMode(0);
    show({attribute("plain", 0, 0, 0)});
    // Index 5 is outside a list of one, so the call does nothing. The attribute of kind 0 before
    // it has no view to open either, and the mode stays 0.
    show({attribute("plain", 0, 0, 1, "TXTDSC", dir.filePath("none"))}, 5);
    EXPECT_EQ(table.mode(), 0);
}

}  // namespace
