#pragma once

// A4 pages of a PDF laid out from the top down: paragraphs wrapped at the page's width, tables
// whose cells wrap or are elided within their column and whose rows never reach the footer,
// charts kept whole. Each page's footer says "page N of M", M counted by laying the document out
// once before it is written.

#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

class QPainter;
class QPdfWriter;

namespace quarvo {

struct PdfTable {
    std::vector<std::vector<QString>> rows;
    std::vector<qreal> shares;  // of the width, one a column
    std::vector<bool> left;     // left-aligned text; the others right-aligned like numbers
    bool heading = false;       // the first row heads the table, again on each new page
    qreal points = 8;           // the font shrinks from this by at most 1.5 points to fit
    int max_lines = 1;          // a cell wraps onto at most this many lines, the last elided;
                                // a line break in a cell's text starts a line
};

class PdfPages {
  public:
    // `pages`: the total for the footers, 0 while it is not known yet. A `head` stands at the
    // top of every page.
    PdfPages(QPdfWriter& writer, QPainter& painter, QString footer, int pages, QString head = {});

    QPainter& painter() { return painter_; }
    qreal width() const { return width_; }
    qreal y() const { return y_; }
    void advance(qreal height) { y_ += height; }
    int page() const { return page_; }

    void next();
    // A new page turned to `orientation`: landscape for a table too wide to stand upright, the
    // pages after it keeping that way until turned again.
    void next(QPageLayout::Orientation orientation);
    bool landscape() const;
    // A new page unless `height` still fits above the footer.
    void reserve(qreal height);
    // Text across the page, wrapped at its width onto at most `max_lines` lines (0: no limit),
    // the last one elided; lines that do not fit go on the next page.
    void paragraph(const QString& words, const QFont& font, qreal space_after, int max_lines = 0);
    // A section's heading, on a new page when it and `keep_with` below it do not fit.
    void heading(const QString& words, qreal keep_with);
    void table(const PdfTable& table);
    // Room of `height` across the page for a drawing, kept whole on one page.
    QRectF block(qreal height, qreal space_after);

    static QFont font(qreal points, bool bold = false);
    static qreal mm(qreal millimetres);

  private:
    qreal bottom() const;
    void draw_footer();
    void draw_head();
    // The font's size for a table, and the width of each cell's text at it (-1 for a text of
    // several lines); whether every cell fits its column at that size.
    struct Fit {
        qreal points = 0;
        std::vector<std::vector<qreal>> advances;
        bool fits = true;
    };
    Fit fitting_points(const PdfTable& t, const std::vector<qreal>& widths) const;
    void table_row(const PdfTable& t, std::size_t r, const std::vector<qreal>& widths,
                   const Fit& fit);
    struct RowLook {
        bool head = false;
        bool shaded = false;
        QFont font;
        qreal height = 0;
        qreal line_height = 0;
    };
    void draw_row(const PdfTable& t, std::size_t r, const std::vector<QStringList>& cells,
                  const std::vector<qreal>& widths, const RowLook& look,
                  const std::vector<qreal>& advances);

    QPdfWriter& writer_;
    QPainter& painter_;
    QString footer_;
    QString head_;
    qreal top_ = 0;  // below the head
    int pages_;
    int page_ = 1;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal y_ = 0;
};

// Writes the PDF at `path` from `draw`, which lays the pages out; `draw` runs twice, first to
// count the pages. The file is replaced only once complete. The failure is in the operator's
// words, the path as given.
// `head`, when given, stands at the top of every page.
Result<Done, QString> write_pdf(const QString& path, const QString& title, const QString& footer,
                                const std::function<void(PdfPages&)>& draw,
                                const QString& head = {});

}  // namespace quarvo
