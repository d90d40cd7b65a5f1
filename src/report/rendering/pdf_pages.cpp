/*
 * Lays a document out by moving a position down the page and turning to a new one when the next
 * piece would come too near the footer. write_pdf runs the caller's drawing twice through lay_out,
 * each time with a fresh PdfPages: the first run finds the number of pages, the second prints it
 * in the footers. The drawing must therefore lay out the same content both times. Paragraphs,
 * headings and blocks ask reserve for room, while table rows check it themselves because a turned
 * page needs the table's heading again. The finished bytes reach the file only after both runs
 * agree.
 */
#include "report/rendering/pdf_pages.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>

#include "report/rendering/saved_file.h"

namespace quarvo {
namespace {

constexpr int resolution = 300;  // dots per inch of the page's coordinates

// The lines of `text` at `width`, at most `max_lines` (0: any), the last elided when more
// would follow. Long words break anywhere rather than run out of their box.
QStringList wrapped(const QString& text, const QFont& font, QPaintDevice* device, qreal width,
                    int max_lines) {
    QStringList lines;
    // An empty text still counts as one line, so it keeps its height in a paragraph and its place
    // in a table row.
    if (text.isEmpty()) return {QString()};
    // A line break of the text starts a line of its own.
    if (text.contains(QLatin1Char('\n'))) {
        // The parts are wrapped without a limit, since the limit holds for the lines of all parts
        // together and is applied below. A part has no line break left, so this goes only one
        // level deep.
        for (const QString& part : text.split(QLatin1Char('\n')))
            lines << wrapped(part, font, device, width, 0);
        if (max_lines > 0 && lines.size() > max_lines) {
            const QFontMetricsF metrics(font, device);
            // With a limit of 2 and the lines A, B and C, A stays and "B C" becomes the second
            // line, cut short if it is too wide.
            const QString rest = lines.mid(max_lines - 1).join(QLatin1Char(' '));
            lines = lines.mid(0, max_lines - 1);
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
        }
        return lines;
    }
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Where each line starts in the text. The lines themselves are trimmed, so their lengths could
    // not tell this afterwards.
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width comes first: only then does the line know how much text it takes, which the
        // two calls below ask for.
        line.setLineWidth(width);
        starts.push_back(line.textStart());
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (max_lines > 0 && lines.size() > max_lines) {
        const QFontMetricsF metrics(font, device);
        // Everything from the start of the last permitted line to the end, not just that line, so
        // that the text is too long for the width and gets its ellipsis.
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
    // The same resolution must serve here, in mm and in paintRectPixels, or lengths and page size
    // would be in different units.
    writer.setResolution(resolution);
    // The margins run left, top, right, bottom, which leaves 180 by 270 mm to draw on. Set before
    // the painter begins, they hold from the first page on.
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
    // The constructor already draws the first page's footer and head, so the painter must have
    // begun by now.
    PdfPages layout(writer, painter, footer, pages, head);
    draw(layout);
    // The count starts at 1, so a drawing that puts nothing on the page still makes one page and 0
    // is left to mean that painting did not start.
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
    // 25.4 mm are one inch, so mm(25.4) is 300 units.
    return millimetres / 25.4 * resolution;
}

PdfPages::PdfPages(QPdfWriter& writer, QPainter& painter, QString footer, int pages, QString head)
    : writer_(writer),
      painter_(painter),
      footer_(std::move(footer)),
      head_(std::move(head)),
      pages_(pages) {
    // The area inside the margins. The painter's origin is its top left corner, so the width and
    // height are all that is needed.
    const QRect page = writer.pageLayout().paintRectPixels(resolution);
    width_ = page.width();
    height_ = page.height();
    draw_footer();
    draw_head();
}

void PdfPages::draw_head() {
    // Without a head, top_ stays 0 and the content starts at the page's upper edge.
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
    // reserve compares with top_ to tell a page that holds nothing yet, so it must move together
    // with y_.
    top_ = y + mm(3);
    y_ = top_;
}

qreal PdfPages::bottom() const {
    // The footer takes the lowest 5 mm; the other 3 keep the content clear of it.
    return height_ - mm(8);
}

void PdfPages::next() {
    writer_.newPage();
    ++page_;
    y_ = 0;
    // The page may have turned.
    const QRect page = writer_.pageLayout().paintRectPixels(resolution);
    // Both sizes are renewed before the footer and the head are drawn, as these are placed by
    // them.
    width_ = page.width();
    height_ = page.height();
    draw_footer();
    draw_head();
}

void PdfPages::next(QPageLayout::Orientation orientation) {
    QPageLayout layout = writer_.pageLayout();
    layout.setOrientation(orientation);
    // Taken by the page newPage starts.
    writer_.setPageLayout(layout);
    next();
}

bool PdfPages::landscape() const {
    return writer_.pageLayout().orientation() == QPageLayout::Landscape;
}

void PdfPages::reserve(qreal height) {
    // A page with nothing on it is not turned: a piece taller than a whole page would only leave
    // an empty one behind and still not fit.
    if (y_ > top_ && y_ + height > bottom()) next();
}

void PdfPages::draw_footer() {
    painter_.setFont(font(7));
    painter_.setPen(Qt::darkGray);
    // The counting run does not know the total yet; its pages are thrown away, so the question
    // mark is not seen in the file.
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
    // This space is not reserved. At the foot of a page it may run past the bottom, and the next
    // piece then turns the page.
    y_ += space_after;
}

void PdfPages::heading(const QString& words, qreal keep_with) {
    const QFont f = font(10, true);
    // Room for the heading and what must stay with it is asked for in one piece, so that the page
    // turns before the heading and not just after it.
    reserve(QFontMetricsF(f, painter_.device()).lineSpacing() + mm(1.5) + keep_with);
    paragraph(words, f, mm(1.5));
}

QRectF PdfPages::block(qreal height, qreal space_after) {
    reserve(height);
    // Taken after reserve, which may have turned the page and moved y_. On return y_ is already
    // below the area, so the caller draws in the rectangle and does not advance again.
    const QRectF area(0, y_, width_, height);
    y_ += height + space_after;
    return area;
}

PdfPages::Fit PdfPages::fitting_points(const PdfTable& t, const std::vector<qreal>& widths) const {
    const qreal padding = mm(1);
    // Each cell measured once at the size chosen: the rows below need its width again.
    auto measure = [&](qreal points, bool stop_when_too_wide) {
        const QFontMetricsF plain(font(points), painter_.device());
        const QFontMetricsF bold(font(points, true), painter_.device());
        Fit fit{points, {}, true};
        fit.advances.reserve(t.rows.size());
        // A trial size is given up at its first cell that is too wide. Its advances are then
        // incomplete, which does no harm because only a size that fits is returned from a trial.
        for (std::size_t r = 0; r < t.rows.size() && (fit.fits || !stop_when_too_wide); ++r) {
            const QFontMetricsF& metrics = (t.heading && r == 0) ? bold : plain;
            std::vector<qreal>& row = fit.advances.emplace_back();
            for (std::size_t c = 0; c < t.rows[r].size() && c < widths.size(); ++c) {
                const QString& text = t.rows[r][c];
                qreal widest = 0;
                for (const QString& line : text.split(QLatin1Char('\n')))
                    widest = std::max(widest, metrics.horizontalAdvance(line));
                // A text with line breaks has no single width; -1 sends it through wrapped in
                // table_row and has draw_row measure it anew.
                row.push_back(text.contains(QLatin1Char('\n')) ? -1 : widest);
                fit.fits = fit.fits && widest + 2 * padding <= widths[c];
                if (!fit.fits && stop_when_too_wide) break;
            }
        }
        return fit;
    };
    qreal points = t.points;
    // From 8 points this tries 8, 7.75, 7.5, 7.25, 7 and 6.75, and takes the first at which every
    // cell fits.
    for (; points > t.points - 1.5; points -= 0.25)
        if (Fit fit = measure(points, true); fit.fits) return fit;
    // The smallest size, 6.5 for a table of 8, is taken even if cells are too wide. It is measured
    // to the end, since table_row looks up an advance for each cell; those too wide are wrapped or
    // elided there.
    return measure(points, false);
}

void PdfPages::table_row(const PdfTable& t, std::size_t r, const std::vector<qreal>& widths,
                         const Fit& fit) {
    const qreal points = fit.points;
    const qreal padding = mm(1);
    const bool head = t.heading && r == 0;
    const QFont f = font(points, head);
    const QFontMetricsF metrics(f, painter_.device());
    std::vector<QStringList> cells;
    int lines = 1;
    for (std::size_t c = 0; c < t.rows[r].size() && c < widths.size(); ++c) {
        const QString& text = t.rows[r][c];
        const qreal room = widths[c] - 2 * padding;
        // Most cells fit their line: they need no layout of their lines, which long tables feel.
        const qreal advance = fit.advances[r][c];
        if (advance >= 0 && advance <= room)
            cells.push_back({text.trimmed()});
        else
            cells.push_back(wrapped(text, f, painter_.device(), room, std::max(1, t.max_lines)));
        lines = std::max(lines, static_cast<int>(cells.back().size()));
    }
    const qreal line_height = metrics.height() * 1.35;
    // The first line has the roomier height and each further one adds plain line spacing, so three
    // lines take line_height plus twice the spacing.
    const qreal row_height = line_height + (lines - 1) * metrics.lineSpacing();
    if (y_ + row_height > bottom()) {
        next();
        // The heading row is not repeated when it turned the page itself, or it would stand there
        // twice. The nested call has r at 0 and so cannot nest again.
        if (t.heading && r != 0) table_row(t, 0, widths, fit);
    }
    // The run that counts the pages needs where the rows fall, not their ink.
    if (pages_ > 0)
        draw_row(t, r, cells, widths,
                 {head, !head && (r % 2 == (t.heading ? 0 : 1)), f, row_height, line_height},
                 fit.advances[r]);
    // Moved on in both runs, drawn or not, so that the pages turn at the same rows and the count
    // holds.
    y_ += row_height;
    if (head) {
        painter_.setPen(QPen(Qt::black, mm(0.2)));
        painter_.drawLine(QPointF(0, y_), QPointF(width_, y_));
    }
}

void PdfPages::draw_row(const PdfTable& t, std::size_t r, const std::vector<QStringList>& cells,
                        const std::vector<qreal>& widths, const RowLook& look,
                        const std::vector<qreal>& advances) {
    const qreal padding = mm(1);
    const QFontMetricsF metrics(look.font, painter_.device());
    // The caller shades every other row beginning with the second below the heading, or the second
    // of all when there is none.
    if (look.shaded) painter_.fillRect(QRectF(0, y_, width_, look.height), QColor(242, 242, 242));
    painter_.setFont(look.font);
    painter_.setPen(Qt::black);
    // Half of the extra height goes above the text: a font height of 100 gives a line_height of
    // 135 and a top 17.5 below y_.
    const qreal top = y_ + (look.line_height - metrics.height()) / 2;
    qreal x = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const QRectF room(x + padding, top, widths[c] - 2 * padding, look.height);
        x += widths[c];
        if (cells[c].size() == 1) {
            // One line at its baseline: a rectangle's text is laid out again by the painter.
            const QString& line = cells[c].front();
            // Its width as measured, unless trimmed or wrapped onto its one line.
            const bool whole = advances[c] >= 0 && advances[c] <= room.width() &&
                               line.size() == t.rows[r][c].size();
            const qreal advance = whole ? advances[c] : metrics.horizontalAdvance(line);
            // The table needs an entry in left for each column drawn. Numbers end at the right
            // padding, so their last digits line up.
            const qreal left = t.left[c] ? room.left() : room.right() - advance;
            painter_.drawText(QPointF(left, top + metrics.ascent()), line);
            continue;
        }
        const Qt::Alignment align = (t.left[c] ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop;
        // Joined by line breaks, the lines stay as wrapped chose them and match the row height
        // worked out from their number.
        painter_.drawText(room, static_cast<int>(align.toInt()), cells[c].join(QLatin1Char('\n')));
    }
}

void PdfPages::table(const PdfTable& t) {
    std::vector<qreal> widths;
    widths.reserve(t.shares.size());
    // A share of 0.25 on a page 180 mm wide gives a column of 45 mm. The width is read here once,
    // so a page must be turned to landscape before its table is begun.
    for (qreal share : t.shares) widths.push_back(share * width_);
    // One size for the whole table, so that its rows look alike on each page it runs over.
    const Fit fit = fitting_points(t, widths);
    for (std::size_t r = 0; r < t.rows.size(); ++r) table_row(t, r, widths, fit);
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
    // A total of 0 marks the counting run: footers show a question mark and table rows are
    // measured but not drawn.
    const int pages = lay_out(counting, title, footer, 0, draw, head);
    if (pages == 0) return cannot(QStringLiteral("the PDF could not be started"));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    // Different counts would make the "of M" in the footers wrong, so nothing is saved then. A
    // second run that could not start gives 0 and ends here too.
    if (lay_out(pdf, title, footer, pages, draw, head) != pages)
        return cannot(QStringLiteral("its pages came out differently the second time"));

    // Opened only once the whole PDF is in memory, so a layout that fails leaves whatever stands
    // at the path as it was.
    SavedFile file(path);
    const QByteArray& bytes = pdf.data();
    if (!file.open() || !file.write(bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
        !file.commit())
        return cannot(file.reason());
    return Done{};
}

}  // namespace quarvo
