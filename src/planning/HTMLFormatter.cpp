/*
 * Builds a printable page by collecting finished HTML fragments and joining them into a template
 * only when the page is asked for. The constructor fixes the template with one free place for the
 * body, each add method appends one fragment in call order, and the document is composed afresh
 * from both, so adding may go on after a page was read.
 */
#include "planning/HTMLFormatter.h"

namespace korvel::ecs::gui {

HTMLFormatter::HTMLFormatter(int type)
{
    // The three-argument arg() fills the style sheet's own places here, so the only "%1" left in
    // the template is the body's.
    const QString style =
        type == Styled
            ? kHtmlCssBeg + kHtmlCss.arg(kFontFamilyMono, QStringLiteral("12"), QStringLiteral("12")) + kHtmlCssEnd
            : QString();
    m_template =
        kHtmlBeg + kHtmlHeadBeg + style + kHtmlHeadEnd + kHtmlBodyBeg + QStringLiteral("%1") + kHtmlBodyEnd + kHtmlEnd;
}

QString HTMLFormatter::document() const
{
    return m_template.arg(m_parts.join(QString()));
}

void HTMLFormatter::addLineBreak()
{
    m_parts.append(kHtmlBreak);
}

void HTMLFormatter::addHeader(const QString& text)
{
    m_parts.append(kHtmlPBoldBeg + text + kHtmlPEnd);
}

void HTMLFormatter::addParagraph(const QString& text)
{
    m_parts.append(kHtmlPBeg + text + kHtmlPEnd);
}

void HTMLFormatter::addTable(const TableData& table)
{
    QString out;
    if (!table.title.isEmpty())
        out += kHtmlPBoldBeg + table.title + kHtmlPEnd;
    out += kHtmlTableBeg;
    if (table.columnCount != 0) {
        const bool titled = !table.rowTitles.isEmpty();
        const auto cell = [&](const QString& beg, const QStringList& texts, int64_t i) {
            out += kHtmlTdBeg;
            out += beg;
            // A row shorter than the table is padded with blank cells, which keeps the grid whole.
            out += i < texts.size() ? texts.at(int(i)) : kHtmlEmptySpace3;
            out += kHtmlPEnd;
            out += kHtmlTdEnd;
        };
        if (!table.columnTitles.isEmpty()) {
            out += kHtmlTrBeg;
            // Row titles take a column of their own, so the header starts with a blank cell to
            // stay aligned.
            if (titled)
                out += kHtmlTdBeg + kHtmlPBeg + kHtmlEmptySpace + kHtmlPEnd + kHtmlTdEnd;
            for (int64_t i = 0; i < table.columnCount; ++i)
                cell(kHtmlPBoldBeg, table.columnTitles, i);
            out += kHtmlTrEnd;
        }
        int64_t printed = 0;
        for (auto it = table.rows.cbegin(); it != table.rows.cend(); ++it) {
            out += kHtmlTrBeg;
            // The title goes by printed position, not by key: rows keyed 5 and 9 take titles 0 and
            // 1.
            if (titled)
                cell(kHtmlPBoldBeg, table.rowTitles, printed);
            for (int64_t j = 0; j < table.columnCount; ++j)
                cell(kHtmlPBeg, it.value(), j);
            out += kHtmlTrEnd;
            // Counted before comparing, so a rowCount of 0 never matches and all rows are printed.
            if (++printed == table.rowCount)
                break;
        }
    }
    out += kHtmlTableEnd;
    m_parts.append(out);
}

}  // namespace korvel::ecs::gui
