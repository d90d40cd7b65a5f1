#include "report/pdf_pages.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>

#include "report/saved_file.h"

namespace quarvo {
namespace {

constexpr int resolution = 300;  // dots per inch of the page's coordinates

// The lines of `text` at `width`, at most `max_lines` (0: any), the last elided when more
// would follow. Long words break anywhere rather than run out of their box.
QStringList wrapped(const QString& text, const QFont& font, QPaintDevice* device, qreal width,
                    int max_lines) {
    QStringList lines;
    if (text.isEmpty()) return {QString()};
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.push_back(line.textStart());
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (max_lines > 0 && lines.size() > max_lines) {
        const QFontMetricsF metrics(font, device);
        const QString rest = text.mid(starts[static_cast<std::size_t>(max_lines - 1)]);
        lines = lines.mid(0, max_lines - 1);
        lines << metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
    }
    return lines;
}

QString shown_path(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void set_up(QPdfWriter& writer, const QString& title) {
    writer.setResolution(resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("quarvo"));
}

// One run of `draw` on `device`; the number of pages it made, 0 if painting could not start.
int lay_out(QIODevice& device, const QString& title, const QString& footer, int pages,
            const std::function<void(PdfPages&)>& draw, const QString& head) {
    QPdfWriter writer(&device);
    set_up(writer, title);
    QPainter painter;
    if (!painter.begin(&writer)) return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    PdfPages layout(writer, painter, footer, pages, head);
    draw(layout);
    const int made = layout.page();
    painter.end();
    return made;
}

}  // namespace

QFont PdfPages::font(qreal points, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

qreal PdfPages::mm(qreal millimetres) {
    return millimetres / 25.4 * resolution;
}

PdfPages::PdfPages(QPdfWriter& writer, QPainter& painter, QString footer, int pages, QString head)
    : writer_(writer),
      painter_(painter),
      footer_(std::move(footer)),
      head_(std::move(head)),
      pages_(pages) {
    const QRect page = writer.pageLayout().paintRectPixels(resolution);
    width_ = page.width();
    height_ = page.height();
    draw_footer();
    draw_head();
}

void PdfPages::draw_head() {
    if (head_.isEmpty()) return;
    const QFont f = font(7.5, true);
    const QFontMetricsF metrics(f, painter_.device());
    const QStringList lines = wrapped(head_, f, painter_.device(), width_, 2);
    painter_.setFont(f);
    painter_.setPen(Qt::black);
    qreal y = 0;
    for (const QString& line : lines) {
        painter_.drawText(QRectF(0, y, width_, metrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
    painter_.setPen(QPen(Qt::darkGray, mm(0.2)));
    painter_.drawLine(QPointF(0, y + mm(1)), QPointF(width_, y + mm(1)));
    top_ = y + mm(3);
    y_ = top_;
}

qreal PdfPages::bottom() const {
    return height_ - mm(8);
}

void PdfPages::next() {
    writer_.newPage();
    ++page_;
    y_ = 0;
    draw_footer();
    draw_head();
}

void PdfPages::reserve(qreal height) {
    if (y_ > top_ && y_ + height > bottom()) next();
}

void PdfPages::draw_footer() {
    painter_.setFont(font(7));
    painter_.setPen(Qt::darkGray);
    const QString count = pages_ > 0 ? QString::number(pages_) : QStringLiteral("?");
    const QString text = QStringLiteral("page %1 of %2").arg(page_).arg(count);
    const QRectF room(0, height_ - mm(5), width_, mm(5));
    const QFontMetricsF metrics(painter_.font(), painter_.device());
    // The title gives way to the page count when both do not fit.
    const QString title = metrics.elidedText(
        footer_, Qt::ElideRight, width_ - metrics.horizontalAdvance(QStringLiteral(", ") + text));
    painter_.drawText(room, Qt::AlignRight | Qt::AlignBottom, title + QStringLiteral(", ") + text);
}

void PdfPages::paragraph(const QString& words, const QFont& f, qreal space_after, int max_lines) {
    painter_.setFont(f);
    painter_.setPen(Qt::black);
    const QFontMetricsF metrics(f, painter_.device());
    for (const QString& line : wrapped(words, f, painter_.device(), width_, max_lines)) {
        reserve(metrics.lineSpacing());
        painter_.drawText(QRectF(0, y_, width_, metrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y_ += metrics.lineSpacing();
    }
    y_ += space_after;
}

void PdfPages::heading(const QString& words, qreal keep_with) {
    const QFont f = font(10, true);
    reserve(QFontMetricsF(f, painter_.device()).lineSpacing() + mm(1.5) + keep_with);
    paragraph(words, f, mm(1.5));
}

QRectF PdfPages::block(qreal height, qreal space_after) {
    reserve(height);
    const QRectF area(0, y_, width_, height);
    y_ += height + space_after;
    return area;
}

qreal PdfPages::fitting_points(const PdfTable& t, const std::vector<qreal>& widths) const {
    const qreal padding = mm(1);
    qreal points = t.points;
    for (; points > t.points - 1.5; points -= 0.25) {
        const QFontMetricsF plain(font(points), painter_.device());
        const QFontMetricsF bold(font(points, true), painter_.device());
        bool fits = true;
        for (std::size_t r = 0; r < t.rows.size() && fits; ++r)
            for (std::size_t c = 0; c < t.rows[r].size() && c < widths.size() && fits; ++c)
                fits = ((t.heading && r == 0) ? bold : plain).horizontalAdvance(t.rows[r][c]) +
                           2 * padding <=
                       widths[c];
        if (fits) break;
    }
    return points;
}

void PdfPages::table_row(const PdfTable& t, std::size_t r, const std::vector<qreal>& widths,
                         qreal points) {
    const qreal padding = mm(1);
    const bool head = t.heading && r == 0;
    const QFont f = font(points, head);
    const QFontMetricsF metrics(f, painter_.device());
    std::vector<QStringList> cells;
    int lines = 1;
    for (std::size_t c = 0; c < t.rows[r].size() && c < widths.size(); ++c) {
        cells.push_back(wrapped(t.rows[r][c], f, painter_.device(), widths[c] - 2 * padding,
                                std::max(1, t.max_lines)));
        lines = std::max(lines, static_cast<int>(cells.back().size()));
    }
    const qreal line_height = metrics.height() * 1.35;
    const qreal row_height = line_height + (lines - 1) * metrics.lineSpacing();
    if (y_ + row_height > bottom()) {
        next();
        if (t.heading && r != 0) table_row(t, 0, widths, points);
    }
    if (!head && (r % 2 == (t.heading ? 0 : 1)))
        painter_.fillRect(QRectF(0, y_, width_, row_height), QColor(242, 242, 242));
    painter_.setFont(f);
    painter_.setPen(Qt::black);
    qreal x = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const Qt::Alignment align = (t.left[c] ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop;
        const qreal top = y_ + (line_height - metrics.height()) / 2;
        painter_.drawText(QRectF(x + padding, top, widths[c] - 2 * padding, row_height),
                          static_cast<int>(align.toInt()), cells[c].join(QLatin1Char('\n')));
        x += widths[c];
    }
    y_ += row_height;
    if (head) {
        painter_.setPen(QPen(Qt::black, mm(0.2)));
        painter_.drawLine(QPointF(0, y_), QPointF(width_, y_));
    }
}

void PdfPages::table(const PdfTable& t) {
    std::vector<qreal> widths;
    widths.reserve(t.shares.size());
    for (qreal share : t.shares) widths.push_back(share * width_);
    const qreal points = fitting_points(t, widths);
    for (std::size_t r = 0; r < t.rows.size(); ++r) table_row(t, r, widths, points);
    y_ += mm(3);
}

Result<Done, QString> write_pdf(const QString& path, const QString& title, const QString& footer,
                                const std::function<void(PdfPages&)>& draw, const QString& head) {
    auto cannot = [&](const QString& why) {
        return fail(QStringLiteral("The report cannot be written to ") + shown_path(path) +
                    QStringLiteral(": ") + why);
    };
    // The first run counts the pages; the second lays them out again with the count. Both stay in
    // memory, so that the file's own writes say why they fail.
    QBuffer counting;
    counting.open(QIODevice::WriteOnly);
    const int pages = lay_out(counting, title, footer, 0, draw, head);
    if (pages == 0) return cannot(QStringLiteral("the PDF could not be started"));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    if (lay_out(pdf, title, footer, pages, draw, head) != pages)
        return cannot(QStringLiteral("its pages came out differently the second time"));

    SavedFile file(path);
    const QByteArray& bytes = pdf.data();
    if (!file.open() || !file.write(bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
        !file.commit())
        return cannot(file.reason());
    return Done{};
}

}  // namespace quarvo
