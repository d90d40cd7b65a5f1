/*
 * Supplies the common frame of the document windows and the steps they share for saving files and
 * changing the study period. A derived constructor first sets its subject, then calls
 * build_frame() and show_content(), which ask the derived class for the period line and the
 * content through virtual methods. A chosen period goes to show_period(), and when the new subject
 * has been read replace_content() swaps the content while the frame stays. Saves of each kind end
 * in finish_save().
 */
#include "ui/documents/document_window.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/controls/elided_label.h"
#include "ui/controls/escape_closes.h"
#include "ui/controls/screen_fit.h"
#include "ui/documents/study_period_dialog.h"

namespace quarvo {
namespace {

// Joins a format to its button's caption and to the object name by which the button can be found.
struct SaveCaption {
    DocumentFormat format;
    const char* caption;
    const char* name;
};

// The "Save ..." button of each format, by DocumentFormat; JSON is printed, never saved here.
constexpr std::array<SaveCaption, 5> save_captions{{
    {DocumentFormat::Json, "Save &JSON...", "SaveJson"},
    {DocumentFormat::Pdf, "Save &PDF...", "SavePdf"},
    {DocumentFormat::Csv, "Save CS&V...", "SaveCsv"},
    {DocumentFormat::Workbook, "Save &Workbook...", "SaveWorkbook"},
    {DocumentFormat::RawDump, "Save &Raw Dump...", "SaveRawDump"},
}};
// Each at its format's place.
static_assert([] {
    // build_frame() uses the format's value as an index into this array. An entry out of place
    // would give a button another format's caption, so the build fails instead.
    for (std::size_t i = 0; i < save_captions.size(); ++i)
        if (static_cast<std::size_t>(save_captions[i].format) != i) return false;
    return true;
}());

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// The kind's own wording for the button wins over the general one of the format, which is used
// when opens_as is null. The list has two entries only if a second file was written beside the
// first.
std::vector<SavedFileEntry> opened_files(DocumentFormat format, const char* opens_as,
                                         const char* beside_opens_as,
                                         const WrittenDocument& written) {
    const QString opens =
        QString::fromUtf8(opens_as != nullptr ? opens_as : format_facts(format).opens_as);
    if (written.beside.isEmpty()) return {{opens, written.path}};
    return {{QString::fromUtf8(beside_opens_as), written.beside}, {opens, written.path}};
}

DocumentWindow::DocumentWindow(const FrameNames& names, DatabaseLocation location, QWidget* parent)
    : QWidget(parent, Qt::Window), names_(names), location_(std::move(location)) {
    setObjectName(QLatin1String(names.window));
    // Closing the window deletes it, so it has to be created with new, and a pointer to it must
    // not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
}

// Must not be called from this class's own constructor: it asks for period_line_text(), which is
// pure virtual here and needs the derived window's subject.
std::vector<QPushButton*> DocumentWindow::build_frame(const QString& title, const QString& subtitle,
                                                      const std::vector<OwnButton>& own,
                                                      const std::vector<SaveButton>& saves) {
    auto* heading = new ElidedLabel(title, this);
    heading->setObjectName(QLatin1String(names_.title));
    QFont big = heading->font();
    // Scaled from the font in use, so a 12 point font gives a heading of 16.8 points.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    heading->setFont(big);
    if (names_.subtitle != nullptr) {
        subtitle_ = new ElidedLabel(subtitle, this);
        subtitle_->setObjectName(QLatin1String(names_.subtitle));
    }
    // What the figures are worked out over, the whole survey or a study period.
    period_line_ = new ElidedLabel(period_line_text(), this);
    period_line_->setObjectName(QStringLiteral("StudyPeriodLine"));

    // What the window last did; a long message gives way to the buttons, whole in its tooltip.
    status_ = new ElidedLabel(QString(), this);
    status_->setObjectName(QLatin1String(names_.status));
    auto* row = new QHBoxLayout;
    row->addWidget(status_, 1);
    std::vector<QPushButton*> made;
    for (const OwnButton& b : own) {
        QPushButton* one = button(QString::fromUtf8(b.caption), QLatin1String(b.name), this);
        connect(one, &QPushButton::clicked, this, b.clicked);
        row->addWidget(one);
        made.push_back(one);
    }
    study_period_ =
        button(QStringLiteral("Stud&y Period..."), QStringLiteral("StudyPeriodButton"), this);
    connect(study_period_, &QPushButton::clicked, this, &DocumentWindow::choose_period);
    row->addWidget(study_period_);
    for (const SaveButton& save : saves) {
        const SaveCaption& text = save_captions[static_cast<std::size_t>(save.format)];
        QPushButton* one = button(QString::fromUtf8(text.caption), QLatin1String(text.name), this);
        connect(one, &QPushButton::clicked, this, save.clicked);
        row->addWidget(one);
        // Kept by format so that save_document() can disable the right button while its file is
        // written in the background. A format without a button stays null.
        save_buttons_[static_cast<std::size_t>(save.format)] = one;
    }
    QPushButton* close = button(QStringLiteral("&Close"), QLatin1String(names_.close), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(close);

    layout_ = new QVBoxLayout(this);
    layout_->addWidget(heading);
    if (subtitle_ != nullptr) layout_->addWidget(subtitle_);
    layout_->addWidget(period_line_);
    layout_->addLayout(row);
    fit_to_screen(*this, names_.size);
    close_on_escape(*this);
    return made;
}

// Needs the layout made by build_frame(). Without a subtitle that layout holds the heading, the
// period line and the button row, so the content goes in at index 2 and the row moves down.
void DocumentWindow::show_content() {
    content_ = build_content();
    // Between the lines above and the row of buttons.
    layout_->insertWidget(layout_->count() - 1, content_, 1);
}

// Expects the new subject to be in place already, as both build_content() and period_line_text()
// read it. The new content is built while the old one still stands, and takes over its place in
// the layout.
void DocumentWindow::replace_content() {
    QWidget* old = content_;
    content_ = build_content();
    delete layout_->replaceWidget(old, content_);  // the old widget's item, now ours
    delete old;  // at once, so that nothing finds its controls any more
    period_line_->setText(period_line_text());
}

void DocumentWindow::choose_period() {
    // The pickers of a moment not given show the survey's start, not today's date.
    QDateTime start;
    // Only the hour is taken over: a survey that starts at 14:25 gives 14:00. Without a first
    // moment the start stays a null date and time.
    if (const std::optional<SurveyMoment> first = first_moment())
        start = QDateTime(QDate(first->date.year, first->date.month, first->date.day),
                          QTime(first->hour, 0));
    // period_chosen goes out before the surveys are read, so it says nothing about success;
    // period_shown reports that later.
    open_study_period_dialog(this, shown_period(), start, [this](const StudyPeriod& period) {
        emit period_chosen(period);
        show_period(period);
    });
}

QString DocumentWindow::choose_file(const char* caption, const QString& name,
                                    DocumentFormat format) {
    return QFileDialog::getSaveFileName(this, QString::fromUtf8(caption),
                                        QDir(location_.data_dir).filePath(name),
                                        QString::fromUtf8(format_facts(format).filter));
}

// Both immediate and background saves come here, refused ones included. The outcome is put before
// the user first and the signal sent last.
void DocumentWindow::finish_save(const SaveOutcome& outcome) {
    show_save_outcome(this, status_, outcome, opener_);
    emit saved(outcome.ok, outcome.message);
}

}  // namespace quarvo
