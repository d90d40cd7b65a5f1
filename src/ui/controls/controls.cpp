/*
 * Builds the window's controls from names, twips and colours, and gives the custom ones their own
 * painting and input handling. The add_ functions rest on two helpers: place sets the name and
 * pixel geometry, fill changes one palette colour. Caption paints exactly what lines() returns,
 * which wraps through wrap_caption, so layout and painting agree. DropDownList keeps a flag up
 * while Qt handles typing, to tell it from a choice. stack reorders controls that already exist,
 * so it comes after the add_ calls.
 */
#include "ui/controls/controls.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QWheelEvent>

#include <algorithm>

#include "ui/controls/input_validators.h"

namespace quarvo {

// Sized in pixels, not points, so the text keeps its proportion to controls whose places are
// converted from twips to pixels.
QFont window_font() {
#ifdef Q_OS_WIN
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
#else
    // DejaVu Sans is wider than the font the window was drawn with; at 9 pixels every caption
    // still fits its control.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
#endif
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont block_count_font() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(18);  // 13.5 point at 96 dpi
    font.setWeight(QFont::Normal);
    return font;
}

QFont dump_view_font() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    return font;
}

// Appends blanks and words to a line until one no longer fits. The result has at least one line:
// an empty text gives one empty line, and a text ending in a line break gives an empty last one.
// With room for 5 equal characters, "ab", three blanks and "cdef" give "ab   " and "cdef"; a
// fourth blank would end the line and be dropped.
std::vector<QString> wrap_caption(const QString& text, const QFontMetricsF& metrics, qreal width) {
    std::vector<QString> lines;
    QString line;
    // Widths are measured over the whole line, so that kerning and spacing count as painted.
    auto fits = [&](const QString& longer) { return metrics.horizontalAdvance(longer) <= width; };
    auto end_line = [&] {
        lines.push_back(line);
        line.clear();
    };
    // A \r counts as a break only before \n; on its own it is part of a word.
    auto is_break = [&](qsizetype at) {
        return text[at] == u'\n' ||
               (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n');
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (is_break(i)) {
            i += text[i] == u'\n' ? 1 : 2;
            end_line();
            continue;
        }
        if (text[i] == u' ') {
            if (fits(line + u' '))
                line += u' ';
            else
                end_line();
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && text[j] != u' ' && !is_break(j)) ++j;
        QString word = text.mid(i, j - i);
        i = j;
        if (!line.isEmpty() && !fits(line + word)) end_line();
        // A word is cut only at the start of a line. Each cut takes at least one character, so the
        // loop ends even when not one fits, and a last single character is kept regardless. With
        // room for 5, a 12-letter word gives 5 and 5, and the last 2 open the line that goes on.
        while (line.isEmpty() && word.size() > 1 && !fits(word)) {
            qsizetype cut = 1;
            while (cut + 1 < word.size() && fits(word.left(cut + 1))) ++cut;
            line = word.left(cut);
            end_line();
            word = word.mid(cut);
        }
        line += word;
    }
    lines.push_back(line);
    return lines;
}

Caption::Caption(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QRectF Caption::text_area() const {
    return QRectF(contentsRect()).adjusted(1, 0, -1, 0);
}

std::vector<Caption::Line> Caption::lines() const {
    const QRectF area = text_area();
    const QFontMetricsF metrics(font());
    std::vector<Line> lines;
    qreal top = area.top();
    for (QString shown : wrap_caption(text(), metrics, area.width())) {
        // Blanks at the end of a line take no part in its alignment.
        qsizetype end = shown.size();
        while (end > 0 && shown[end - 1] == u' ') --end;
        shown.truncate(end);
        const qreal width = metrics.horizontalAdvance(shown);
        // In an area 100 wide, a text 40 wide starts 60 from the left edge when right-aligned and
        // 30 when centred.
        qreal left = area.left();
        if (alignment() & Qt::AlignRight)
            left = area.right() - width;
        else if (alignment() & Qt::AlignHCenter)
            left = area.left() + (area.width() - width) / 2;
        lines.push_back({shown, QRectF(left, top, width, metrics.height())});
        top += metrics.lineSpacing();
    }
    return lines;
}

void Caption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    // Set after drawFrame, because the frame lies outside the contents rectangle and would be
    // clipped away. Lines that run past the bottom are cut off here.
    painter.setClipRect(contentsRect());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // drawText at a point takes the baseline, whereas place holds the top of the line.
    const qreal ascent = QFontMetricsF(font()).ascent();
    for (const Line& line : lines())
        painter.drawText(QPointF(line.place.left(), line.place.top() + ascent), line.text);
}

void Caption::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit double_clicked();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The operator's text is taken as typed, never completed to an entry.
    setCompleter(nullptr);
    // Qt emits activated for a choice by the user, not for setCurrentIndex from code, so filling
    // the list raises nothing.
    connect(this, &QComboBox::activated, this, [this] {
        if (!typing_) emit entry_chosen();
    });
}

// The four list keys leave typing_ as it stands, so the activated they cause goes on as
// entry_chosen. For other keys typing_ is true during the base call, which emits activated before
// it returns.
void DropDownList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QComboBox::keyPressEvent(event);
            return;
        default:
            break;
    }
    // Everything else is typing; Enter included, which Qt would take for choosing the entry
    // that the typed text matches.
    const bool was_typing = typing_;
    typing_ = true;
    QComboBox::keyPressEvent(event);
    typing_ = was_typing;
}

void DropDownList::focusOutEvent(QFocusEvent* event) {
    // Leaving the box after typing is not a choice either.
    const bool was_typing = typing_;
    typing_ = true;
    QComboBox::focusOutEvent(event);
    // Back to the earlier value, not to false: focus can be lost while a key press is still being
    // handled, and that outer call must stay marked as typing.
    typing_ = was_typing;
}

void DropDownList::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

Shape::Shape(QWidget* parent, QColor colour, bool filled)
    : QWidget(parent), colour_(colour), filled_(filled) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (filled_) {
        painter.fillRect(rect(), colour_);
    } else {
        painter.setPen(colour_);
        // An outline one pixel wide drawn on the full rect() would put its right and bottom edges
        // one pixel outside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

namespace {

template <class W>
W* place(W* widget, const QString& name, Twips where) {
    widget->setObjectName(name);
    widget->setGeometry(to_pixels(where));
    return widget;
}

void fill(QWidget* widget, QPalette::ColorRole role, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace

void set_up_frame(QFrame* frame, const QString& name, Twips where, QColor background, bool border) {
    place(frame, name, where);
    // A child widget does not paint its Window colour by itself; without this the background would
    // not show.
    frame->setAutoFillBackground(true);
    fill(frame, QPalette::Window, background);
    if (border) {
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(1);
    }
}

QFrame* add_frame(QWidget* parent, const QString& name, Twips where, QColor background,
                  bool border) {
    auto* frame = new QFrame(parent);
    set_up_frame(frame, name, where, background, border);
    return frame;
}

Caption* add_label(QWidget* parent, const QString& name, Twips where, const QString& caption,
                   const LabelLook& look) {
    auto* label = place(new Caption(parent), name, where);
    label->setText(caption);
    label->setAlignment(look.alignment | Qt::AlignTop);
    if (look.background) {
        label->setAutoFillBackground(true);
        fill(label, QPalette::Window, *look.background);
    }
    if (look.text_colour) fill(label, QPalette::WindowText, *look.text_colour);
    if (look.border) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(1);
    }
    return label;
}

QPushButton* add_button(QWidget* parent, const QString& name, Twips where, const QString& caption) {
    auto* button = place(new QPushButton(caption, parent), name, where);
    // Enter presses the button that has the focus, as the space bar does.
    button->setAutoDefault(true);
    return button;
}

QLineEdit* add_text_box(QWidget* parent, const QString& name, Twips where, QColor background) {
    auto* box = place(new QLineEdit(parent), name, where);
    fill(box, QPalette::Base, background);
    // The box is also the validator's parent and deletes it.
    box->setValidator(new Latin1Validator(box));
    return box;
}

DropDownList* add_drop_down(QWidget* parent, const QString& name, Twips where, QColor background,
                            const QStringList& entries, const QString& text) {
    auto* list = place(new DropDownList(parent), name, where);
    fill(list, QPalette::Base, background);
    list->setValidator(new Latin1Validator(list));
    list->addItems(entries);
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Adding entries to an empty list makes the first one current; index -1, for a text that
    // matches none, undoes that. setCurrentIndex also rewrites the edit field, so the text has to
    // be set after it.
    list->setCurrentIndex(index);
    list->setEditText(text);
    return list;
}

QRadioButton* add_option(QWidget* parent, const QString& name, Twips where, const QString& caption,
                         QColor background) {
    auto* option = place(new QRadioButton(caption, parent), name, where);
    option->setBackgroundRole(QPalette::Window);
    option->setAutoFillBackground(true);
    fill(option, QPalette::Window, background);
    return option;
}

Shape* add_shape(QWidget* parent, const QString& name, Twips where, QColor colour, bool filled) {
    return place(new Shape(parent, colour, filled), name, where);
}

// Each raise puts a widget above all its siblings, so the second pass lifts the other controls
// over the labels and shapes of the first. A list of label, button, shape ends as button, label,
// shape from the top.
void stack(const std::vector<QWidget*>& topmost_first) {
    auto is_light = [](QWidget* w) {
        return qobject_cast<QLabel*>(w) != nullptr || qobject_cast<Shape*>(w) != nullptr;
    };
    // Raising from the bottom up leaves the first of the list on top.
    std::for_each(topmost_first.rbegin(), topmost_first.rend(), [&](QWidget* w) {
        if (is_light(w)) w->raise();
    });
    std::for_each(topmost_first.rbegin(), topmost_first.rend(), [&](QWidget* w) {
        if (!is_light(w)) w->raise();
    });
}

}  // namespace quarvo
