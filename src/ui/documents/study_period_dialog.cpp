/*
 * Shows a StudyPeriod as controls and reads it back, with text in the form of the command line's
 * options as the common ground. show_period fills the controls from period_texts; take gathers
 * them into a PeriodTexts and lets read_study_period accept or refuse the whole. Each clock window
 * is a list item that shows a caption and keeps its option text under Qt::UserRole, and it is that
 * text which is read back. The shown period may change freely, but period_ changes only in take,
 * once the reading has succeeded, just before chosen is emitted.
 */
#include "ui/documents/study_period_dialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <string>

namespace quarvo {
namespace {

// Monday first. The same index runs through days_, the days of StudyPeriod and day_keys, so the
// order must match in all of them.
constexpr std::array<const char*, 7> day_captions = {"Mon", "Tue", "Wed", "Thu",
                                                     "Fri", "Sat", "Sun"};

// As every other screen shows a moment: 06/09/2001 08:00 PM.
const QString moment_format = QStringLiteral("MM/dd/yyyy hh:mm AP");
// With AP, "hh" counts to 12; the option formats below use "HH", which counts to 23. 20:00 is
// "08:00 PM" here and "20:00" there.
const QString time_format = QStringLiteral("hh:mm AP");
// As --from, --to and --hours take them.
const QString option_moment = QStringLiteral("yyyy-MM-dd HH:mm");
const QString option_time = QStringLiteral("HH:mm");

QPushButton* small_button(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Buttons in a dialog are auto-default otherwise, and Enter would press the focused one
    // instead of OK.
    button->setAutoDefault(false);
    return button;
}

// The picker starts at `unpicked`, or at midnight today when that is invalid, as for a survey
// without a known start.
QDateTimeEdit* moment_picker(const QString& name, const QDateTime& unpicked, QWidget* parent) {
    auto* edit = new QDateTimeEdit(
        unpicked.isValid() ? unpicked : QDateTime(QDate::currentDate(), QTime(0, 0)), parent);
    edit->setObjectName(name);
    // AM and PM whatever the desktop's language, as the rest of the program writes them.
    edit->setLocale(QLocale::c());
    edit->setDisplayFormat(moment_format);
    edit->setCalendarPopup(true);
    // Matches the unticked box beside it: toggled comes only on a change, so the two must agree
    // from the start.
    edit->setEnabled(false);
    return edit;
}

QTimeEdit* time_picker(const QString& name, QTime time, QWidget* parent) {
    auto* edit = new QTimeEdit(time, parent);
    edit->setObjectName(name);
    edit->setLocale(QLocale::c());
    edit->setDisplayFormat(time_format);
    return edit;
}

// A date-and-time picker that a box beside it gives or leaves out.
QHBoxLayout* given_row(QCheckBox* given, QDateTimeEdit* picker) {
    // toggled also follows setChecked, so show_period enables or greys the picker just as a click
    // does.
    QObject::connect(given, &QCheckBox::toggled, picker, &QWidget::setEnabled);
    auto* row = new QHBoxLayout;
    row->addWidget(given);
    row->addWidget(picker, 1);
    return row;
}

// "2001-06-11 07:00" or "2001-06-11", as period_texts gives --from and --to.
QDateTime moment_of(const std::string& text) {
    const QString typed = QString::fromStdString(text);
    QDateTime moment = QDateTime::fromString(typed, option_moment);
    // "2001-06-11" does not fit the format with a time, so it falls through to the date alone and
    // becomes midnight of that day.
    if (moment.isValid()) return moment;
    return QDateTime(QDate::fromString(typed, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
}

// "08:00 AM to 09:00 AM" for the window "08:00-09:00"; a window's end of 24:00 is midnight.
QString window_caption(const QString& window) {
    const QStringList ends = window.split(QLatin1Char('-'));
    auto shown = [](const QString& end) {
        // QTime ends at 23:59:59.999 and cannot hold 24:00, so this end is matched as text before
        // any parsing.
        if (end == QLatin1String("24:00")) return QStringLiteral("12:00 AM");
        return QLocale::c().toString(QTime::fromString(end, option_time), time_format);
    };
    // value() gives an empty string for a missing end where at() would assert.
    return shown(ends.value(0)) + QStringLiteral(" to ") + shown(ends.value(1));
}

}  // namespace

// Also creates hours_, which is not in the row returned: the constructor gives the list a form row
// of its own, so this has to run before the form is filled.
QHBoxLayout* StudyPeriodDialog::build_window_row() {
    window_from_ = time_picker(QStringLiteral("WindowFrom"), QTime(7, 0), this);
    window_to_ = time_picker(QStringLiteral("WindowTo"), QTime(9, 0), this);
    QPushButton* add =
        small_button(QStringLiteral("&Add Window"), QStringLiteral("AddWindow"), this);
    connect(add, &QPushButton::clicked, this, &StudyPeriodDialog::add_window);
    QPushButton* remove =
        small_button(QStringLiteral("&Remove Window"), QStringLiteral("RemoveWindow"), this);
    hours_ = new QListWidget(this);
    hours_->setObjectName(QStringLiteral("PeriodHours"));
    // Room for four lines of text and 8 pixels more; a longer list scrolls.
    hours_->setMaximumHeight(hours_->fontMetrics().height() * 4 + 8);
    // Deleting an item also takes it out of its list, so hours_text no longer finds it. Without a
    // current item the pointer is null and nothing happens.
    connect(remove, &QPushButton::clicked, this, [this] { delete hours_->currentItem(); });
    auto* window_row = new QHBoxLayout;
    auto* window_label = new QLabel(QStringLiteral("Fro&m"), this);
    // The letter marked in a label's text works as a shortcut only with a buddy, which then gets
    // the focus.
    window_label->setBuddy(window_from_);
    window_row->addWidget(window_label);
    window_row->addWidget(window_from_);
    auto* to_label = new QLabel(QStringLiteral("&up to"), this);
    to_label->setBuddy(window_to_);
    window_row->addWidget(to_label);
    window_row->addWidget(window_to_);
    window_row->addWidget(add);
    window_row->addWidget(remove);
    window_row->addStretch(1);
    return window_row;
}

QHBoxLayout* StudyPeriodDialog::build_day_row() {
    auto* day_row = new QHBoxLayout;
    for (std::size_t d = 0; d < days_.size(); ++d) {
        days_[d] = new QCheckBox(QLatin1String(day_captions[d]), this);
        // From PeriodDay(0) for Monday to PeriodDay(6) for Sunday.
        days_[d]->setObjectName(QStringLiteral("PeriodDay(%1)").arg(d));
        day_row->addWidget(days_[d]);
    }
    QPushButton* weekdays =
        small_button(QStringLiteral("&Weekdays"), QStringLiteral("Weekdays"), this);
    QPushButton* weekends =
        small_button(QStringLiteral("Wee&kends"), QStringLiteral("Weekends"), this);
    connect(weekdays, &QPushButton::clicked, this, [this] {
        // Sets all seven boxes, so the button replaces an earlier choice and does not add to it.
        choose_days({true, true, true, true, true, false, false});
    });
    connect(weekends, &QPushButton::clicked, this, [this] {
        choose_days({false, false, false, false, false, true, true});
    });
    day_row->addWidget(weekdays);
    day_row->addWidget(weekends);
    return day_row;
}

QDialogButtonBox* StudyPeriodDialog::build_buttons() {
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("PeriodOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("PeriodCancel"));
    // A button of the reset role sends neither accepted nor rejected: it needs its own connection,
    // and the dialog stays open after it.
    QPushButton* whole =
        buttons->addButton(QStringLiteral("W&hole Survey"), QDialogButtonBox::ResetRole);
    whole->setObjectName(QStringLiteral("WholeSurvey"));
    connect(whole, &QPushButton::clicked, this, &StudyPeriodDialog::clear);
    // Goes to take and not straight to accept, so that a period which cannot be read keeps the
    // dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &StudyPeriodDialog::take);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

// period_ starts as the period given, so after Cancel period() still returns that one.
StudyPeriodDialog::StudyPeriodDialog(const StudyPeriod& period, const QDateTime& unpicked,
                                     QWidget* parent)
    : QDialog(parent), period_(period) {
    setObjectName(QStringLiteral("StudyPeriod"));
    setWindowTitle(QStringLiteral("Study Period"));

    from_given_ = new QCheckBox(QStringLiteral("&From (included):"), this);
    from_given_->setObjectName(QStringLiteral("PeriodFromGiven"));
    from_ = moment_picker(QStringLiteral("PeriodFrom"), unpicked, this);
    to_given_ = new QCheckBox(QStringLiteral("&To (not included):"), this);
    to_given_->setObjectName(QStringLiteral("PeriodToGiven"));
    to_ = moment_picker(QStringLiteral("PeriodTo"), unpicked, this);

    QHBoxLayout* window_row = build_window_row();
    QHBoxLayout* day_row = build_day_row();

    free_flow_ = new QSpinBox(this);
    free_flow_->setObjectName(QStringLiteral("FreeFlow"));
    // The spin box clamps to this range, so take never sends a headway below 1 second.
    free_flow_->setRange(1, free_flow_seconds_at_most);
    free_flow_->setSuffix(QStringLiteral(" s"));

    auto* form = new QFormLayout;
    form->addRow(given_row(from_given_, from_));
    form->addRow(given_row(to_given_, to_));
    form->addRow(QStringLiteral("Hours (each end not included):"), window_row);
    form->addRow(QString(), hours_);
    form->addRow(QStringLiteral("Days (none: every day):"), day_row);
    form->addRow(QStringLiteral("Free-flowing from a h&eadway of:"), free_flow_);

    auto* explanation = new QLabel(
        QStringLiteral("Every figure of the report is then worked out over the vehicles of this "
                       "period only. A window such as 10:00 PM to 06:00 AM runs across midnight "
                       "and belongs to the day it starts on; one to 12:00 AM ends at midnight. "
                       "What is not given does not restrict. A vehicle is free-flowing when the "
                       "vehicle before it in the same direction passed at least the headway given "
                       "before it."),
        this);
    explanation->setWordWrap(true);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("PeriodMessage"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: #a00000"));

    QDialogButtonBox* buttons = build_buttons();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(message_);
    layout->addWidget(buttons);
    // Comes last because it writes to controls made above, the message line included.
    show_period(period);
}

// An empty text means "not given" and unticks the box. The picker then keeps the moment it showed,
// greyed, so ticking the box again after "Whole Survey" brings that moment back.
void StudyPeriodDialog::show_period(const StudyPeriod& period) {
    const PeriodTexts texts = period_texts(period);
    from_given_->setChecked(!texts.from.empty());
    if (!texts.from.empty()) from_->setDateTime(moment_of(texts.from));
    to_given_->setChecked(!texts.to.empty());
    if (!texts.to.empty()) to_->setDateTime(moment_of(texts.to));
    show_windows(texts.hours);
    // A period without days gives seven false values: no box ticked, which take reads back as no
    // restriction.
    choose_days(period.days.value_or(std::array<bool, 7>{}));
    free_flow_->setValue(period.free_flow_at_least);
    message_->clear();
}

void StudyPeriodDialog::show_windows(const std::string& hours) {
    hours_->clear();
    // Splitting an empty string gives one empty part, which would appear as a blank window in the
    // list.
    if (hours.empty()) return;
    for (const QString& window : QString::fromStdString(hours).split(QLatin1Char(','))) {
        // Given the list as its parent, the item appends itself and belongs to the list.
        auto* item = new QListWidgetItem(window_caption(window), hours_);
        item->setData(Qt::UserRole, window);
    }
}

// Joins the stored texts in list order, such as "07:00-09:00,22:00-06:00"; an empty list gives an
// empty string, meaning no restriction. The captions are never parsed.
std::string StudyPeriodDialog::hours_text() const {
    QStringList windows;
    for (int i = 0; i < hours_->count(); ++i)
        windows << hours_->item(i)->data(Qt::UserRole).toString();
    return windows.join(QLatin1Char(',')).toStdString();
}

void StudyPeriodDialog::add_window() {
    // A window to 12:00 AM ends at midnight, as --hours writes 24:00.
    const QString to = window_to_->time() == QTime(0, 0) ? QStringLiteral("24:00")
                                                         : window_to_->time().toString(option_time);
    const QString window = window_from_->time().toString(option_time) + QLatin1Char('-') + to;
    const std::string before = hours_text();
    // The new window is read together with those already listed, as take will read them:
    // "07:00-09:00" in the list and "16:00-18:00" picked make "07:00-09:00,16:00-18:00". If that
    // is refused, the list stays as it was and the reason is shown.
    auto windows = read_period_hours((before.empty() ? "" : before + ",") + window.toStdString());
    if (!windows) {
        message_->setText(QString::fromStdString(windows.error()));
        return;
    }
    auto* item = new QListWidgetItem(window_caption(window), hours_);
    item->setData(Qt::UserRole, window);
    message_->clear();
}

void StudyPeriodDialog::choose_days(const std::array<bool, 7>& days) {
    for (std::size_t d = 0; d < days_.size(); ++d) days_[d]->setChecked(days[d]);
}

// Changes the controls only; period_ keeps its value until OK is pressed.
void StudyPeriodDialog::clear() {
    // The whole survey's clock; the free-flow headway is no part of it and stays.
    StudyPeriod whole;
    whole.free_flow_at_least = free_flow_->value();
    show_period(whole);
}

void StudyPeriodDialog::take() {
    auto given = [](const QCheckBox* box, const QDateTimeEdit* picker) {
        // The box decides, not the picker: a greyed picker still holds a moment, which must not
        // restrict the period.
        return box->isChecked() ? picker->dateTime().toString(option_moment).toStdString()
                                : std::string();
    };
    PeriodTexts texts{given(from_given_, from_),
                      given(to_given_, to_),
                      hours_text(),
                      {},
                      std::to_string(free_flow_->value())};
    std::size_t checked = 0;
    for (std::size_t d = 0; d < days_.size(); ++d) {
        if (!days_[d]->isChecked()) continue;
        // The comma goes in only once a key is there, so the list neither starts nor ends with
        // one.
        texts.days += (texts.days.empty() ? "" : ",") + std::string(day_keys[d]);
        ++checked;
    }
    // Every day is no restriction of the days.
    if (checked == days_.size()) texts.days.clear();
    auto period = read_study_period(texts);
    if (!period) {
        message_->setText(QString::fromStdString(period.error()));
        return;
    }
    // Stored before the signal, so a receiver that asks period() gets the new period.
    period_ = std::move(period).value();
    emit chosen(period_);
    accept();
}

// Returns at once; the answer comes later through `chosen`, and not at all after Cancel. The
// dialog copies the period and the connection copies the function, so neither argument has to
// outlive the call. `parent` must not be null, since the connection uses it as its context and
// ends with it.
void open_study_period_dialog(QWidget* parent, const StudyPeriod& current,
                              const QDateTime& unpicked,
                              const std::function<void(const StudyPeriod&)>& chosen) {
    auto* dialog = new StudyPeriodDialog(current, unpicked, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &StudyPeriodDialog::chosen, parent, chosen);
    dialog->open();
}

}  // namespace quarvo
