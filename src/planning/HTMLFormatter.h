#pragma once
// A small HTML page for printing, built from headers, paragraphs, line breaks and tables.
// Texts go in unchanged: callers escape what is not markup. A plain value, usable on any thread.
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace korvel::ecs::gui {

struct TableData
{
    QString title;  // bold heading above the table; empty: none
    int64_t columnCount = 0;  // data cells per row; 0 prints no row at all
    int64_t rowCount = 0;  // printing stops after this many rows; 0: all
    QStringList columnTitles;  // empty: no header row
    QStringList rowTitles;  // one per printed row, in printed order; empty: no title column
    QMap<quint64, QStringList> rows;  // printed in ascending key order
};

class HTMLFormatter
{
public:
    // Styled pages carry the monospaced style sheet; any other value makes a plain page.
    enum FormatterType { Styled = 0, Plain = 1 };

    explicit HTMLFormatter(int type = Styled);

    // The page with every part appended so far; may be asked again.
    QString document() const;
    QString lineBreak() const { return kHtmlBreak; }
    void addLineBreak();
    void addHeader(const QString& text);
    void addParagraph(const QString& text);
    void addTable(const TableData& table);

    const QString kHtmlBeg = QStringLiteral("<!DOCTYPE HTML><html>");
    const QString kHtmlEnd = QStringLiteral("</html>");
    const QString kHtmlHeadBeg = QStringLiteral("<head>");
    const QString kHtmlHeadEnd = QStringLiteral("</head>");
    const QString kHtmlBodyBeg = QStringLiteral("<body>");
    const QString kHtmlBodyEnd = QStringLiteral("</body>");
    const QString kHtmlPBeg = QStringLiteral("<p>");
    const QString kHtmlPBoldBeg = QStringLiteral("<p style=\"font-weight:600; text-align:center;\">");
    const QString kHtmlPEnd = QStringLiteral("</p>");
    const QString kHtmlTableBeg =
        QStringLiteral("<table border=\"1\" style=\" border-color:#000000; border-style:solid; margin:0px; "
                       "border-collapse:collapse;\" cellspacing=\"0\" cellpadding=\"0\">");
    const QString kHtmlTableEnd = QStringLiteral("</table>");
    const QString kHtmlTrBeg = QStringLiteral("<tr>");
    const QString kHtmlTrEnd = QStringLiteral("</tr>");
    const QString kHtmlTdBeg = QStringLiteral("<td>");
    const QString kHtmlTdEnd = QStringLiteral("</td>");
    const QString kHtmlBreak = QStringLiteral("</br>");
    const QString kHtmlEmptySpace = QStringLiteral("&nbsp;");
    const QString kHtmlEmptySpace3 = QStringLiteral("&nbsp;&nbsp;&nbsp;");
    const QString kFontFamilyMono = QStringLiteral("Courier");
    const QString kHtmlCssBeg = QStringLiteral("<style type=\"text/css\">");
    const QString kHtmlCssEnd = QStringLiteral("</style>");
    const QString kHtmlCss =
        QStringLiteral("body { font-family:'%1'; font-size:%2pt; font-weight:400; font-style:normal; }"
                       "                                                    "
                       "p { margin:0px 3px; text-indent:0px; font-size:%3pt; }"
                       "                                                    "
                       "table, tr, td, { position: relative; page-break-inside: avoid !important; }");

private:
    QString m_template;
    QStringList m_parts;
};

}  // namespace korvel::ecs::gui
