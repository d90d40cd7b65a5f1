#pragma once

// The kinds of control the window is made of, and one way to place each of them.

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/application.h"
#include "text/latin1_text.h"
#include "ui/controls/twips.h"

class QFontMetricsF;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quarvo {

// The one title of every window and message box of the application.
inline QString application_title() {
    return from_latin1(application_name);
}

inline QColor beige() {
    return {220, 210, 190};
}
inline QColor orange() {
    return {255, 224, 192};
}
inline QColor red() {
    return {255, 0, 0};
}

// Every control's font but the block counter's: a standard sans-serif at a size at which every
// caption fits the place it was designed for.
QFont window_font();
QFont block_count_font();
QFont dump_view_font();

// Breaks a caption into lines the way the labels were designed to wrap: at blanks, and the blanks
// themselves take room, so a run of them can push the following words onto a later line. A
// blank that no longer fits ends the line and is dropped; a word wider than the line is cut.
std::vector<QString> wrap_caption(const QString& text, const QFontMetricsF& metrics, qreal width);

// A label: transparent or filled, with or without a single-line border, text aligned left, right
// or centred from the top, wrapped at the label's width.
class Caption : public QLabel {
    Q_OBJECT
  public:
    explicit Caption(QWidget* parent);

    struct Line {
        QString text;  // without the blanks that end it
        QRectF place;  // where the text is painted, in the label
    };
    // The caption as painted: its lines, aligned in the room for text.
    std::vector<Line> lines() const;
    QRectF text_area() const;

  signals:
    void double_clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// An editable drop-down list. `entry_chosen` is raised when an entry is chosen from the list, with
// the mouse or with the arrow keys, but not when the operator types a text, even one that matches
// an entry.
class DropDownList : public QComboBox {
    Q_OBJECT
  public:
    explicit DropDownList(QWidget* parent);

  signals:
    void entry_chosen();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The wheel passes over a closed list without changing its entry.
    void wheelEvent(QWheelEvent* event) override;

  private:
    bool typing_ = false;
};

// A rectangle drawn in outline or filled; it takes no mouse input.
class Shape : public QWidget {
    Q_OBJECT
  public:
    Shape(QWidget* parent, QColor colour, bool filled);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_;
    bool filled_;
};

struct LabelLook {
    std::optional<QColor> background;  // none: transparent
    bool border = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    std::optional<QColor> text_colour;
};

// White, bordered and centred: a header field the operator reads but does not edit.
inline LabelLook display_look() {
    return {QColor(Qt::white), true, Qt::AlignHCenter, {}};
}

inline LabelLook transparent_centred() {
    return {{}, false, Qt::AlignHCenter, {}};
}

// A run of blanks in a caption, which takes room when the caption wraps.
inline QString blanks(int count) {
    return QString(count, u' ');
}

QFrame* add_frame(QWidget* parent, const QString& name, Twips place, QColor background,
                  bool border);
// The same for a frame made elsewhere: a panel, which is a frame of its own class.
void set_up_frame(QFrame* frame, const QString& name, Twips place, QColor background, bool border);
Caption* add_label(QWidget* parent, const QString& name, Twips place, const QString& caption,
                   const LabelLook& look = {});
QPushButton* add_button(QWidget* parent, const QString& name, Twips place, const QString& caption);
QLineEdit* add_text_box(QWidget* parent, const QString& name, Twips place,
                        QColor background = Qt::white);
DropDownList* add_drop_down(QWidget* parent, const QString& name, Twips place, QColor background,
                            const QStringList& entries, const QString& text);
QRadioButton* add_option(QWidget* parent, const QString& name, Twips place, const QString& caption,
                         QColor background);
Shape* add_shape(QWidget* parent, const QString& name, Twips place, QColor colour, bool filled);

// The name of an element of a control array: "Text4(3)".
inline QString element_name(const char* array, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

// Stacks the children of one container, listed topmost first. Labels and shapes always lie below
// the other controls of the same container, whatever their place in the list.
void stack(const std::vector<QWidget*>& topmost_first);

}  // namespace quarvo
