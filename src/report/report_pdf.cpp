#include "report/report_pdf.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <vector>

#include "database/latin1_text.h"
#include "report/report_charts.h"
#include "report/report_figures.h"

namespace quarvo {
namespace {

constexpr int resolution = 300;  // dots per inch of the page's coordinates

QFont page_font(qreal points, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

qreal mm(qreal millimetres) {
    return millimetres / 25.4 * resolution;
}

class Page {
  public:
    Page(QPdfWriter& writer, QPainter& painter, const QString& footer, int pages)
        : writer_(writer), painter_(painter), footer_(footer), pages_(pages) {
        const QRect page = writer.pageLayout().paintRectPixels(resolution);
        width_ = page.width();
        height_ = page.height();
        draw_footer();
    }

    qreal width() const { return width_; }
    qreal& y() { return y_; }
    qreal bottom() const { return height_ - mm(8); }

    void next() {
        writer_.newPage();
        ++page_;
        y_ = 0;
        draw_footer();
    }

    // Text across the page, wrapped at its width.
    void paragraph(const QString& words, const QFont& font, qreal space_after = mm(1.5)) {
        painter_.setFont(font);
        painter_.setPen(Qt::black);
        const QRectF room(0, y_, width_, bottom() - y_);
        const QRectF used = painter_.boundingRect(room, Qt::TextWordWrap, words);
        if (y_ + used.height() > bottom()) next();
        painter_.drawText(QRectF(0, y_, width_, used.height()), Qt::TextWordWrap, words);
        y_ += used.height() + space_after;
    }

    // Rows of cells in columns of the given shares of the width; the first row is the heading
    // when `heading` is set. The font shrinks until every cell fits its column.
    // Columns marked in `left` are left-aligned, the others right-aligned like numbers.
    void table(const std::vector<std::vector<QString>>& rows, const std::vector<qreal>& shares,
               const std::vector<bool>& left, bool heading, qreal points) {
        const qreal padding = mm(1);
        std::vector<qreal> widths;
        widths.reserve(shares.size());
        for (qreal share : shares) widths.push_back(share * width_);
        for (; points > 5; points -= 0.25) {
            const QFontMetricsF plain(page_font(points), painter_.device());
            const QFontMetricsF bold(page_font(points, true), painter_.device());
            bool fits = true;
            for (std::size_t r = 0; r < rows.size() && fits; ++r)
                for (std::size_t c = 0; c < rows[r].size() && fits; ++c)
                    fits = ((heading && r == 0) ? bold : plain).horizontalAdvance(rows[r][c]) +
                               2 * padding <=
                           widths[c];
            if (fits) break;
        }
        const QFontMetricsF metrics(page_font(points), painter_.device());
        const qreal row_height = metrics.height() * 1.35;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (y_ + row_height > bottom()) next();
            const bool head = heading && r == 0;
            if (!head && (r % 2 == (heading ? 0 : 1)))
                painter_.fillRect(QRectF(0, y_, width_, row_height), QColor(242, 242, 242));
            painter_.setFont(page_font(points, head));
            painter_.setPen(Qt::black);
            qreal x = 0;
            for (std::size_t c = 0; c < rows[r].size() && c < widths.size(); ++c) {
                const Qt::Alignment align =
                    (left[c] ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
                painter_.drawText(QRectF(x + padding, y_, widths[c] - 2 * padding, row_height),
                                  static_cast<int>(align.toInt()), rows[r][c]);
                x += widths[c];
            }
            y_ += row_height;
            if (head) {
                painter_.setPen(QPen(Qt::black, mm(0.2)));
                painter_.drawLine(QPointF(0, y_), QPointF(width_, y_));
            }
        }
        y_ += mm(3);
    }

  private:
    void draw_footer() {
        painter_.setFont(page_font(7));
        painter_.setPen(Qt::darkGray);
        painter_.drawText(QRectF(0, height_ - mm(5), width_, mm(5)),
                          Qt::AlignRight | Qt::AlignBottom,
                          footer_ + QStringLiteral(", page %1 of %2").arg(page_).arg(pages_));
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    QString footer_;
    int pages_;
    int page_ = 1;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal y_ = 0;
};

std::vector<std::vector<QString>> pairs_in_two_columns(const std::vector<LabelledText>& lines) {
    std::vector<std::vector<QString>> rows;
    const std::size_t half = (lines.size() + 1) / 2;
    for (std::size_t i = 0; i < half; ++i) {
        std::vector<QString> row{from_latin1(lines[i].first), from_latin1(lines[i].second)};
        if (i + half < lines.size()) {
            row.emplace_back();  // room between the two pairs
            row.push_back(from_latin1(lines[i + half].first));
            row.push_back(from_latin1(lines[i + half].second));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void draw_report(QPdfWriter& writer, QPainter& painter, const SurveyReport& report) {
    const bool figures = !report.nothing_to_report();
    Page page(writer, painter, from_latin1(report_title(report)), figures ? 2 : 1);
    const qreal w = page.width();

    page.paragraph(from_latin1(report_title(report)), page_font(15, true), mm(1));
    std::string where = report.header_text("Location");
    const std::string date = report.header_text("Date");
    if (!date.empty())
        where += (where.empty() ? "" : ", ") + date + " " + report.header_text("Time");
    page.paragraph(from_latin1(where), page_font(9), mm(4));

    page.paragraph(QStringLiteral("Survey"), page_font(10, true));
    page.table(pairs_in_two_columns(header_lines(report)), {0.17, 0.3, 0.06, 0.17, 0.3},
               {true, false, true, true, false}, false, 8);

    if (!figures) {
        page.paragraph(from_latin1(nothing_to_report_message(report.batch)), page_font(11, true));
        return;
    }

    page.paragraph(QStringLiteral("Figures"), page_font(10, true));
    std::vector<std::vector<QString>> rows{{QStringLiteral("Figure")}};
    for (ReportDirection d : report_directions)
        rows[0].push_back(from_latin1(std::string(direction_words(d))));
    for (const FigureLine& line : figure_lines(report)) {
        std::vector<QString> row{from_latin1(line_label(line))};
        for (std::size_t g = 0; g < report_groups; ++g)
            row.push_back(from_latin1(line_cell(line, g)));
        rows.push_back(std::move(row));
    }
    page.table(rows, {0.32, 0.17, 0.17, 0.17, 0.17}, {true, false, false, false, false}, true, 8);

    page.paragraph(QStringLiteral("Notes"), page_font(10, true));
    for (const std::string& note : report_notes(report))
        page.paragraph(from_latin1(note), page_font(7.5), mm(1));

    page.next();
    const qreal chart_height = mm(82);
    draw_speed_histogram(painter, QRectF(0, page.y(), w, chart_height), report);
    page.y() += chart_height + mm(6);
    draw_hourly_volume(painter, QRectF(0, page.y(), w, chart_height), report);
    page.y() += chart_height + mm(6);

    page.paragraph(QStringLiteral("Stored survey summary"), page_font(10, true));
    std::vector<LabelledText> stored;
    for (const StoredSummaryLine& line : stored_summary_lines(report))
        stored.emplace_back(line.caption + " (" + line.column + ")", line.value);
    if (stored.empty())
        page.paragraph(QStringLiteral("No survey summary is stored for this batch."), page_font(8));
    else
        page.table(pairs_in_two_columns(stored), {0.32, 0.15, 0.06, 0.32, 0.15},
                   {true, false, true, true, false}, false, 7.5);
}

}  // namespace

Result<Done, std::string> write_report_pdf(const SurveyReport& report, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    auto cannot = [&](const QString& why) {
        return fail(
            ("The report cannot be written to " + shown + ": " + why).toLatin1().toStdString());
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return cannot(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setResolution(resolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter));
        writer.setTitle(from_latin1(report_title(report)));
        writer.setCreator(QStringLiteral("quarvo"));
        QPainter painter;
        if (!painter.begin(&writer)) return cannot(QStringLiteral("the PDF could not be started"));
        painter.setRenderHint(QPainter::Antialiasing);
        draw_report(writer, painter, report);
        painter.end();
    }
    if (!file.commit()) return cannot(file.errorString());
    return Done{};
}

}  // namespace quarvo
