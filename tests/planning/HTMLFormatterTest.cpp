// The print page builder: its markup constants, its page template and the table algorithm,
// compared as exact strings.
#include <gtest/gtest.h>

#include <QTextDocument>

#include <iostream>

#include "planning/HTMLFormatter.h"

namespace {

using korvel::ecs::gui::HTMLFormatter;
using korvel::ecs::gui::TableData;

// The helpers build the expected markup from the formatter's own constants, so the table cases
// check which cells appear and in what order. A changed constant alters both sides of those
// comparisons alike; it is the literal strings and sizes in the constants and template tests that
// pin the markup itself.
struct HTMLFormatterTest : ::testing::Test
{
    HTMLFormatter f{HTMLFormatter::Styled};

    QString td(const QString& text) const { return f.kHtmlTdBeg + f.kHtmlPBeg + text + f.kHtmlPEnd + f.kHtmlTdEnd; }
    QString boldTd(const QString& text) const
    {
        return f.kHtmlTdBeg + f.kHtmlPBoldBeg + text + f.kHtmlPEnd + f.kHtmlTdEnd;
    }
    QString row(const QStringList& cells) const
    {
        QString out = f.kHtmlTrBeg;
        for (const QString& c : cells)
            out += c;
        return out + f.kHtmlTrEnd;
    }
    QString table(const QString& inner) const { return f.kHtmlTableBeg + inner + f.kHtmlTableEnd; }
    // The body the formatter makes of one table.
    QString body(const TableData& data) const
    {
        // Plain leaves nothing between the head tags, so the text before the body is exactly these
        // four constants joined and can be cut off by its length. A separate formatter also keeps
        // earlier content of `f` out of the result.
        HTMLFormatter plain(HTMLFormatter::Plain);
        plain.addTable(data);
        const QString page = plain.document();
        const QString head = plain.kHtmlBeg + plain.kHtmlHeadBeg + plain.kHtmlHeadEnd + plain.kHtmlBodyBeg;
        const QString tail = plain.kHtmlBodyEnd + plain.kHtmlEnd;
        // EXPECT, because gtest's ASSERT macros need a function returning void. After a mismatch
        // the cut below still runs by length, so trust this message before the table comparison's.
        EXPECT_TRUE(page.startsWith(head) && page.endsWith(tail)) << page.toStdString();
        return page.mid(head.size(), page.size() - head.size() - tail.size());
    }
};

TEST_F(HTMLFormatterTest, ConstantsAreTheMarkupItPrints)
{
    // The whole text adds up as 78 + 52 + 54 + 52 + 75 = 311: three rules with a run of 52 blanks
    // after each of the first two. An edit to the style must change this number and the string
    // below together.
    EXPECT_EQ(f.kHtmlCss.size(), 311);
    EXPECT_EQ(f.kHtmlPBoldBeg.size(), 47);
    EXPECT_EQ(f.kHtmlTableBeg.size(), 139);
    EXPECT_EQ(f.kHtmlCssBeg.size(), 23);
    const QString blanks(52, QLatin1Char(' '));
    EXPECT_EQ(f.kHtmlCss, "body { font-family:'%1'; font-size:%2pt; font-weight:400; font-style:normal; }" + blanks +
                              "p { margin:0px 3px; text-indent:0px; font-size:%3pt; }" + blanks +
                              "table, tr, td, { position: relative; page-break-inside: avoid !important; }");
    EXPECT_EQ(f.kHtmlBreak, "</br>");
    EXPECT_EQ(f.kHtmlEmptySpace3, "&nbsp;&nbsp;&nbsp;");
    EXPECT_EQ(f.kFontFamilyMono, "Courier");
    EXPECT_EQ(f.lineBreak(), "</br>");
}

TEST_F(HTMLFormatterTest, TemplateWithAndWithoutStyle)
{
    // The three arguments fill %1 to %3 in one call: the font family, the body's size and the
    // paragraphs' size.
    const QString style = f.kHtmlCssBeg + f.kHtmlCss.arg("Courier", "12", "12") + f.kHtmlCssEnd;
    const QString styled = "<!DOCTYPE HTML><html><head>" + style + "</head><body></body></html>";
    EXPECT_EQ(f.document(), styled);
    // Any type but Styled is plain.
    for (int type : {1, 7, -1})
        EXPECT_EQ(HTMLFormatter(type).document(), "<!DOCTYPE HTML><html><head></head><body></body></html>") << type;

    // Parts joined without separator; the page may be asked again.
    HTMLFormatter plain(HTMLFormatter::Plain);
    plain.addHeader("T");
    plain.addLineBreak();
    plain.addParagraph("x");
    const QString expected =
        "<!DOCTYPE HTML><html><head></head><body>" + f.kHtmlPBoldBeg + "T</p></br><p>x</p>" + "</body></html>";
    EXPECT_EQ(plain.document(), expected);
    // The second call must give the same page: building it may neither use up the added parts nor
    // leave closing tags among them.
    EXPECT_EQ(plain.document(), expected);
}

TEST_F(HTMLFormatterTest, TablesFollowTheirDescription)
{
    const QString pad = f.kHtmlEmptySpace3;
    struct Case
    {
        const char* what;
        TableData data;
        QString expected;
    };
    // The fields are title, column count, row limit, column titles, row titles, and the rows by
    // key. A limit of 0 prints every row, and without row titles there is no leading title column.
    TableData twoCells{QString(), 2, 0, {}, {}, {{0, {"A", "B"}}}};
    TableData shortRow{QString(), 3, 0, {}, {}, {{0, {"A"}}}};
    TableData noColumns{"Title", 0, 0, {"a", "b"}, {"r"}, {{0, {"A"}}, {1, {"B"}}}};
    // Rows print in ascending key order whatever order they are listed in, and the limit counts
    // rows, not keys: 1 and 2 are the first two keys, giving "a" and "b", where keeping keys below
    // 2 would give "a" alone.
    TableData firstTwo{QString(), 1, 2, {}, {}, {{5, {"e"}}, {1, {"a"}}, {4, {"d"}}, {2, {"b"}}, {3, {"c"}}}};
    // Row titles go by printed position, not by key: keys 9, 3, 7 print as 3, 7, 9, so "first"
    // stands beside "x" and "third" beside "z".
    TableData rowTitles{QString(), 1, 0, {"C"}, {"first", "second", "third"}, {{9, {"z"}}, {3, {"x"}}, {7, {"y"}}}};
    // Three columns drop "c4" and "d". The second row has neither title nor texts, so it becomes a
    // bold filler and three plain ones; the corner cell above the row titles holds a single
    // "&nbsp;" instead of the three-blank filler.
    TableData missingTitles{QString(), 3, 0, {"c1", "c2", "c3", "c4"}, {"r1"}, {{0, {"a", "b", "c", "d"}}, {1, {}}}};
    TableData raw{"<T&>", 1, 0, {}, {}, {{0, {"a<b & c"}}}};
    const Case cases[] = {
        {"A and B, no titles", twoCells, table(row({td("A"), td("B")}))},
        {"short row padded", shortRow, table(row({td("A"), td(pad), td(pad)}))},
        {"no columns: title and empty table", noColumns, f.kHtmlPBoldBeg + "Title</p>" + table(QString())},
        {"row count 2 of five", firstTwo, table(row({td("a")}) + row({td("b")}))},
        {"row titles in printed order", rowTitles,
         table(row({td("&nbsp;"), boldTd("C")}) + row({boldTd("first"), td("x")}) + row({boldTd("second"), td("y")}) +
               row({boldTd("third"), td("z")}))},
        {"missing titles and texts beyond the columns", missingTitles,
         table(row({td("&nbsp;"), boldTd("c1"), boldTd("c2"), boldTd("c3")}) +
               row({boldTd("r1"), td("a"), td("b"), td("c")}) + row({boldTd(pad), td(pad), td(pad), td(pad)}))},
        {"texts unescaped", raw, f.kHtmlPBoldBeg + "<T&></p>" + table(row({td("a<b & c")}))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(body(c.data), c.expected) << c.what;
}

TEST_F(HTMLFormatterTest, StyledPageRendersTheCellTexts)
{
    // "Bravo" has no speed, so a padded row goes through the renderer too. Only the presence of
    // each text is checked, as the plain text's spacing is up to QTextDocument.
    TableData data{"Waypoints", 2, 0, {"Name", "Speed"}, {}, {{0, {"Alpha", "12.00"}}, {1, {"Bravo"}}}};
    f.addHeader("ROUTE INFORMATION");
    f.addLineBreak();
    f.addTable(data);
    QTextDocument text;
    text.setHtml(f.document());
    const QString plain = text.toPlainText();
    for (const char* expected : {"ROUTE INFORMATION", "Waypoints", "Name", "Speed", "Alpha", "12.00", "Bravo"})
        EXPECT_TRUE(plain.contains(expected)) << expected << " in " << plain.toStdString();
    // Whether the page's "</br>" is a line break to the printing path (QTextDocument): recorded
    // for the owner, not a rule.
    QTextDocument br;
    br.setHtml("<p>a</br>b</p>");
    // RecordProperty only adds the answer to the test's result output, so neither outcome fails
    // the test.
    RecordProperty("brIsBreak",
                   br.toPlainText().contains('\n') || br.toPlainText().contains(QChar(0x2028)) ? "yes" : "no");
    std::cout << "QTextDocument reads \"a</br>b\" as: " << br.toPlainText().toStdString() << std::endl;
}

}  // namespace
