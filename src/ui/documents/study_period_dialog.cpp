#include "ui/documents/study_period_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <string>

namespace quarvo {
namespace {

constexpr std::array<const char*, 7> day_captions = {"Mon", "Tue", "Wed", "Thu",
                                                     "Fri", "Sat", "Sun"};

QLineEdit* field(const QString& name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

QPushButton* small_button(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

StudyPeriodDialog::StudyPeriodDialog(const StudyPeriod& period, QWidget* parent)
    : QDialog(parent), period_(period) {
    setObjectName(QStringLiteral("StudyPeriod"));
    setWindowTitle(QStringLiteral("Study Period"));

    from_ =
        field(QStringLiteral("PeriodFrom"), QStringLiteral("YYYY-MM-DD or YYYY-MM-DD HH:MM"), this);
    to_ = field(QStringLiteral("PeriodTo"), QStringLiteral("YYYY-MM-DD or YYYY-MM-DD HH:MM"), this);
    hours_ = field(QStringLiteral("PeriodHours"), QStringLiteral("07:00-09:00,14:30-16:00"), this);
    auto* day_row = new QHBoxLayout;
    for (std::size_t d = 0; d < days_.size(); ++d) {
        days_[d] = new QCheckBox(QLatin1String(day_captions[d]), this);
        days_[d]->setObjectName(QStringLiteral("PeriodDay(%1)").arg(d));
        day_row->addWidget(days_[d]);
    }
    QPushButton* weekdays =
        small_button(QStringLiteral("Weekdays"), QStringLiteral("Weekdays"), this);
    QPushButton* weekends =
        small_button(QStringLiteral("Weekends"), QStringLiteral("Weekends"), this);
    connect(weekdays, &QPushButton::clicked, this, [this] {
        choose_days({true, true, true, true, true, false, false});
    });
    connect(weekends, &QPushButton::clicked, this, [this] {
        choose_days({false, false, false, false, false, true, true});
    });
    day_row->addWidget(weekdays);
    day_row->addWidget(weekends);

    free_flow_ = new QSpinBox(this);
    free_flow_->setObjectName(QStringLiteral("FreeFlow"));
    free_flow_->setRange(1, free_flow_seconds_at_most);
    free_flow_->setSuffix(QStringLiteral(" s"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("From (included):"), from_);
    form->addRow(QStringLiteral("To (not included):"), to_);
    form->addRow(QStringLiteral("Hours (each end not included):"), hours_);
    form->addRow(QStringLiteral("Days (none: every day):"), day_row);
    form->addRow(QStringLiteral("Free-flowing from a headway of:"), free_flow_);

    auto* explanation = new QLabel(
        QStringLiteral("Every figure of the report is then worked out over the vehicles of this "
                       "period only. A window such as 22:00-06:00 runs across midnight and "
                       "belongs to the day it starts on. Empty fields do not restrict. A vehicle "
                       "is free-flowing when the vehicle before it in the same direction passed "
                       "at least the headway given before it."),
        this);
    explanation->setWordWrap(true);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("PeriodMessage"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: #a00000"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("PeriodOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("PeriodCancel"));
    QPushButton* whole =
        buttons->addButton(QStringLiteral("Whole Survey"), QDialogButtonBox::ResetRole);
    whole->setObjectName(QStringLiteral("WholeSurvey"));
    connect(whole, &QPushButton::clicked, this, &StudyPeriodDialog::clear);
    connect(buttons, &QDialogButtonBox::accepted, this, &StudyPeriodDialog::take);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(message_);
    layout->addWidget(buttons);
    show_period(period);
}

void StudyPeriodDialog::show_period(const StudyPeriod& period) {
    const PeriodTexts texts = period_texts(period);
    from_->setText(QString::fromStdString(texts.from));
    to_->setText(QString::fromStdString(texts.to));
    hours_->setText(QString::fromStdString(texts.hours));
    choose_days(period.days.value_or(std::array<bool, 7>{}));
    free_flow_->setValue(period.free_flow_at_least);
    message_->clear();
}

void StudyPeriodDialog::choose_days(const std::array<bool, 7>& days) {
    for (std::size_t d = 0; d < days_.size(); ++d) days_[d]->setChecked(days[d]);
}

void StudyPeriodDialog::clear() {
    // The whole survey's clock; the free-flow headway is no part of it and stays.
    StudyPeriod whole;
    whole.free_flow_at_least = free_flow_->value();
    show_period(whole);
}

void StudyPeriodDialog::take() {
    PeriodTexts texts{from_->text().trimmed().toStdString(),
                      to_->text().trimmed().toStdString(),
                      hours_->text().remove(QLatin1Char(' ')).toStdString(),
                      {},
                      std::to_string(free_flow_->value())};
    std::size_t checked = 0;
    for (std::size_t d = 0; d < days_.size(); ++d) {
        if (!days_[d]->isChecked()) continue;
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
    period_ = std::move(period).value();
    emit chosen(period_);
    accept();
}

void open_study_period_dialog(QWidget* parent, const StudyPeriod& current,
                              const std::function<void(const StudyPeriod&)>& chosen) {
    auto* dialog = new StudyPeriodDialog(current, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &StudyPeriodDialog::chosen, parent, chosen);
    dialog->open();
}

}  // namespace quarvo
