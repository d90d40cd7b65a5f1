// The main window: its controls, its start state, what each operation shows and hides, the
// stacking of its panels, the keyboard focus, the centring at load, Close and the trailer hook.

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "tests/case_name.h"
#include "tests/ui/window_fixture.h"
#include "ui/controls/controls.h"
#include "ui/controls/twips.h"

namespace quarvo::testing {
namespace {

QString blanks(int n) {
    return QString(n, u' ');
}

QString text_of(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* box = qobject_cast<QLineEdit*>(w)) return box->text();
    if (auto* list = qobject_cast<QComboBox*>(w)) return list->currentText();
    if (auto* view = qobject_cast<QTextEdit*>(w)) return view->toPlainText();
    return {};
}

TEST_F(WindowTest, HasEveryControlUnderItsNameAndKind) {
    struct Kind {
        const char* name;
        const char* class_name;
    };
    const Kind kinds[] = {
        {"Frame1", "QFrame"},
        {"ModifyFrame", "QFrame"},
        {"ProcessPanel", "QFrame"},
        {"FinishPanel", "QFrame"},
        {"CommPanel", "QFrame"},
        {"BlockPanel", "QFrame"},
        {"SaveLog", "QPushButton"},
        {"Command1", "QPushButton"},
        {"Command14", "QPushButton"},
        {"Command7", "QPushButton"},
        {"Process_Data", "QPushButton"},
        {"Command3", "QPushButton"},
        {"Command2", "QPushButton"},
        {"Modify", "QPushButton"},
        {"Command13", "QPushButton"},
        {"txtTerm", "QTextEdit"},
        {"Option1(0)", "QRadioButton"},
        {"Option1(1)", "QRadioButton"},
        {"Combo1", "QComboBox"},
        {"Trailer_code", "QComboBox"},
        {"Input_Direction", "QComboBox"},
        {"Input_Zone", "QComboBox"},
        {"Input_Location", "QLineEdit"},
        {"Input_Posted_Speed", "QLineEdit"},
        {"Shape2", "quarvo::Shape"},
        {"Shape7", "quarvo::Shape"},
        {"Label38", "QLabel"},
    };
    for (const Kind& k : kinds)
        EXPECT_TRUE(control(QLatin1String(k.name))->inherits(k.class_name)) << k.name;
    const char* labels[] = {"Label1",
                            "Label2",
                            "Label3",
                            "Label4",
                            "Label5",
                            "Label6",
                            "Label11",
                            "Label26",
                            "Label42",
                            "Label43",
                            "BlockText",
                            "Input_Batch_Date",
                            "Input_Start_Time",
                            "Input_Batch_Number",
                            "Input_Location_Code",
                            "Input_Min_Speed",
                            "Input_Max_Speed",
                            "Input_Cutoff_Set",
                            "Input_Alarm_Set"};
    for (const char* name : labels) EXPECT_NO_THROW(control<QLabel>(QLatin1String(name))) << name;
    for (int i = 0; i < 7; ++i) EXPECT_NO_THROW(control<QLineEdit>(element_name("Text4", i)));
    for (int i = 0; i < 8; ++i) EXPECT_NO_THROW(control<QLabel>(element_name("Label48", i)));
    for (int i = 0; i < 15; ++i) EXPECT_NO_THROW(control<QLabel>(element_name("tags", i)));
    // The summary labels lie on the window itself, behind Frame1, and are never shown.
    for (const SummaryLabel& summary : summary_labels) {
        const char* name = summary.label;
        auto* label = control<QLabel>(QLatin1String(name));
        EXPECT_EQ(label->parentWidget(), window.get()) << name;
        EXPECT_TRUE(label->isHidden()) << name;
    }
    EXPECT_NO_THROW(control<QLabel>(QStringLiteral("aAverage_Over")));
    EXPECT_NO_THROW(control<QLabel>(QStringLiteral("aTotal_question")));
}

TEST_F(WindowTest, CaptionsAreTheSystemsOwnTexts) {
    const std::pair<const char*, QString> captions[] = {
        {"SaveLog", "Save this file as \"radar.log\""},
        {"Command1", "Close"},
        {"Command14", "Process the old \"radar.log\" file."},
        {"Label6", "Rev 1.2.1"},
        {"Option1(0)", "Comm port #1"},
        {"Option1(1)", "Comm port #2"},
        {"Command7", "OK"},
        {"Label4", ""},
        {"Label11",
         "To download radar / sign data you must first select an available "
         "communication port from the list options below"},
        {"Process_Data", "Process The Imported Data"},
        {"Label2", "comm choice"},
        {"Label1", blanks(13) + "DO NOT PRESS ANY BUTTONS" + blanks(11) +
                       "until your data has finished downloading!"},
        {"Label3",
         "To import data you must first attach the provided serial cable from the speed sign to "
         "the computer serial port. You must also connect the input keyboard to the speed sign "
         "to activate the download process.  When the cable and keyboard are properly attached "
         "you may proced with the data download process.  Press the number (7) on the speed "
         "sign keyboard while in the program mode and the speed sign will immediately download "
         "all survey data through the serial cable to the attached computer. Imported data will "
         "show in the window below. Fill out the missing fields in the form to the right and "
         "press the \"Finish\" button to complete the data import process."},
        {"Label5", blanks(4) + "Downloading" + blanks(2) + "Radar" + blanks(82) + "Data Blocks.."},
        {"BlockText", "0"},
        {"Label26", "Colored fields must be filled in before field data can be imported."},
        {"Command3", "<< Download Another File"},
        {"Command2", "Process Data To Database >>"},
        {"Modify", "Modify Header Information"},
        {"Label42", "Caution! Proceed only after reading instructions"},
        {"Label43",
         "Header information is used for all database calculations and must be "
         "accurate. Format is as follows." +
             blanks(9) +
             "NOTE: change only those fields needed - blank entries will leave header "
             "fields as they were."},
        {"Label48(0)", "Start Date format is \"mm/dd/yyyy\""},
        {"Label48(1)", "Start Start time format is \"hh:mm\""},
        {"Label48(2)",
         "Batch Number is \"mmddyy-A\"" + blanks(13) + "A can be any letter from A to Z"},
        {"Label48(3)", "Location code is any 5 digits"},
        {"Label48(4)", "Posted Speed is \"035\""},
        {"Label48(5)", "High Speed Cutoff is \"040\""},
        {"Label48(6)", "High Speed Alarm is \"045\""},
        {"Label48(7)", "Do not use quotes in the input boxes."},
        {"Command13", "Apply Changes and Close"},
        {"tags(0)", "Survey Start Date"},
        {"tags(7)", "Direction of Travel"},
        {"tags(9)", "Radar/Sign Settings"},
        {"tags(14)", "High Speed Alarm"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(text_of(control(QLatin1String(name))), caption) << name;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Download Remote Sign Data"));
}

// The version reaches the window only as the revision label's tooltip; its text stays designed.
TEST_F(WindowTest, RevisionLabelKeepsItsTextAndShowsTheVersionAsItsTooltip) {
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    Download versioned(options, op);
    QCoreApplication::setApplicationVersion(before);
    auto* label = versioned.findChild<QLabel*>(QStringLiteral("Label6"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Rev 1.2.1"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("quarvo 9.8.7"));
}

TEST_F(WindowTest, StartsWithThePortPanelAndTheHeaderAtItsStartValues) {
    EXPECT_EQ(window->size(), QSize(712, 521));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(window->windowIcon().isNull());
    const QList<QSize> icon_sizes = window->windowIcon().availableSizes();
    EXPECT_TRUE(icon_sizes.contains(QSize(16, 16)) && icon_sizes.contains(QSize(32, 32)))
        << icon_sizes.size();

    EXPECT_TRUE(control<QRadioButton>("Option1(0)")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("Option1(1)")->isChecked());
    EXPECT_TRUE(control("Label38")->isHidden());
    EXPECT_TRUE(control<QTextEdit>("txtTerm")->toPlainText().isEmpty());
    EXPECT_TRUE(window->capture_buffer().empty());
    EXPECT_EQ(window->read_survey_header(), SurveyHeader{});

    auto* trailer = control<QComboBox>("Trailer_code");
    ASSERT_EQ(trailer->count(), 26);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(trailer->itemText(i), QString(QChar('A' + i)));
    EXPECT_EQ(control<QComboBox>("Input_Direction")->itemText(7), QStringLiteral("NW"));
    EXPECT_EQ(control<QComboBox>("Input_Zone")->itemText(10), QStringLiteral("Parks & Rec"));
    EXPECT_EQ(control<QComboBox>("Combo1")->itemText(1), QStringLiteral("KPH"));
    EXPECT_EQ(control<QLineEdit>("Input_Location")->maxLength(), 48);
}

TEST_F(WindowTest, PlacesAndSizesComeFromTwips) {
    EXPECT_EQ(twips_to_pixels(10680), 712);
    EXPECT_EQ(twips_to_pixels(-15), -1);
    EXPECT_EQ(twips_to_pixels(22), 1);  // to the nearest pixel
    const std::pair<const char*, QRect> places[] = {
        {"Frame1", {-1, -1, 713, 523}},     {"ModifyFrame", {19, -1, 288, 357}},
        {"Command1", {640, 488, 61, 21}},   {"txtTerm", {26, 357, 649, 126}},
        {"Text4(3)", {194, 193, 79, 21}},   {"tags(8)", {148, 146, 85, 21}},
        {"Label48(7)", {56, 300, 184, 19}}, {"Option1(1)", {121, 76, 86, 16}},
    };
    for (const auto& [name, pixels] : places)
        EXPECT_EQ(control(QLatin1String(name))->geometry(), pixels) << name;
}

// What each operation leaves shown ('S'), hidden ('H') or unchanged ('-'), in the columns
// CommPanel, ProcessPanel, BlockPanel, FinishPanel, txtTerm, SaveLog, Modify and Shape7,
// ModifyFrame, Command14.
struct PanelRow {
    const char* name;
    std::function<void(Download&)> before;
    std::function<void(Download&)> operation;
    const char* expected;
};
QUARVO_PRINT_CASE_BY_NAME(PanelRow)

const QString panel_columns[9][2] = {
    {"CommPanel", ""},    {"ProcessPanel", ""}, {"BlockPanel", ""},
    {"FinishPanel", ""},  {"txtTerm", ""},      {"SaveLog", ""},
    {"Modify", "Shape7"}, {"ModifyFrame", ""},  {"Command14", ""},
};

class PanelTable : public WindowTest, public ::testing::WithParamInterface<PanelRow> {
  public:
    void SetUp() override {
        WindowTest::SetUp();
        write_file(log_path(), fixture_dump());
    }

    char state(int column) const {
        const bool first = shown(panel_columns[column][0]);
        if (!panel_columns[column][1].isEmpty()) {
            EXPECT_EQ(first, shown(panel_columns[column][1])) << "Modify and Shape7 go together";
        }
        return first ? 'S' : 'H';
    }
};

TEST_P(PanelTable, ShowsAndHidesAsTabulated) {
    const PanelRow& row = GetParam();
    if (row.before) row.before(*window);
    std::string before;
    for (int c = 0; c < 9; ++c) before += state(c);
    if (row.operation) row.operation(*window);
    for (int c = 0; c < 9; ++c) {
        const auto at = static_cast<std::size_t>(c);
        const char wanted = row.expected[at] == '-' ? before[at] : row.expected[at];
        EXPECT_EQ(state(c), wanted) << panel_columns[c][0].toStdString();
    }
    EXPECT_TRUE(op.messages.empty());
}

void reloaded(Download& w) {
    w.reload_survey_log();
}
void editing(Download& w) {
    w.reload_survey_log();
    w.open_header_editor();
}

const PanelRow panel_rows[] = {
    {"start", nullptr, nullptr, "SHHHHHHHS"},
    {"hidden_spot", nullptr, [](Download& w) { w.open_hidden_spot(); }, "H-------S"},
    {"reload_at_start", nullptr, reloaded, "H-HSSSS--"},
    {"reload_after_hidden_spot", [](Download& w) { w.open_hidden_spot(); }, reloaded, "H-HSSSS--"},
    {"reload_again", reloaded, reloaded, "H-HSSSS--"},
    {"reload_with_header_editor_open", editing, reloaded, "H-HSSSS--"},
    {"open_header_editor", reloaded, [](Download& w) { w.open_header_editor(); }, "-------S-"},
    {"open_header_editor_twice", editing, [](Download& w) { w.open_header_editor(); }, "-------S-"},
    {"apply_header_edits", editing, [](Download& w) { w.apply_header_edits(); }, "-------H-"},
    {"save", reloaded, [](Download& w) { w.save_survey_log(); }, "---------"},
    {"save_with_header_editor_open", editing, [](Download& w) { w.save_survey_log(); },
     "---------"},
    {"trailer_letter", reloaded, [](Download& w) { w.compose_batch_number(); }, "---------"},
};

INSTANTIATE_TEST_SUITE_P(Operations, PanelTable, ::testing::ValuesIn(panel_rows),
                         testing_support::CaseName());

TEST_F(WindowTest, HiddenSpotIsReachedByDoubleClickAndGoesWithItsPanel) {
    window->show();
    auto* panel = control("CommPanel");
    auto* spot = control<QLabel>("Label4");
    // The spot lies above the instructions where they overlap.
    EXPECT_EQ(panel->childAt(spot->geometry().center()), spot);
    QTest::mouseDClick(spot, Qt::LeftButton);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(shown("Command14"));
    EXPECT_TRUE(shown("Command1"));
}

QWidget* top_level_child_at(QWidget* frame, QWidget* over) {
    const QPoint centre = over->mapTo(frame, over->rect().center());
    QWidget* hit = frame->childAt(centre);
    while (hit != nullptr && hit->parentWidget() != frame) hit = hit->parentWidget();
    return hit;
}

TEST_F(WindowTest, PanelsLieAboveWhatTheyCover) {
    window->show();
    auto* frame = control("Frame1");
    auto* reload_button = control("Command14");
    EXPECT_EQ(top_level_child_at(frame, reload_button), reload_button);
    control("ProcessPanel")->show();
    control("CommPanel")->hide();
    // A click where the reload button lies reaches the download panel.
    EXPECT_EQ(top_level_child_at(frame, reload_button), control("ProcessPanel"));

    auto* editor = control("ModifyFrame");
    editor->show();
    control("CommPanel")->show();
    control("SaveLog")->show();
    for (const char* covered : {"ProcessPanel", "CommPanel", "Command14", "SaveLog"})
        EXPECT_EQ(top_level_child_at(frame, control(QLatin1String(covered))), editor) << covered;

    control("BlockPanel")->show();
    control("txtTerm")->show();
    EXPECT_EQ(top_level_child_at(frame, control("BlockPanel")), control("BlockPanel"));
}

TEST_F(WindowTest, RedShapeShowsAsABorderAroundModify) {
    const QRect button = control("Modify")->geometry();
    const QRect border = control("Shape7")->geometry();
    EXPECT_EQ(button.left() - border.left(), 5);  // 75 twips
    EXPECT_EQ(button.top() - border.top(), 4);    // 60 twips
    EXPECT_EQ(border.right() - button.right(), 4);
    EXPECT_EQ(border.bottom() - button.bottom(), 4);
    auto* panel = control("FinishPanel");
    for (const char* name : {"FinishPanel", "Modify", "Shape7"})
        control(QLatin1String(name))->show();
    EXPECT_EQ(panel->childAt(button.center()), control("Modify"));
}

class FocusTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The names of the controls the Tab key (or Shift+Tab) visits, from the focus at hand round
    // to it again.
    std::vector<std::string> tab_cycle(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        std::vector<std::string> names;
        QWidget* first = QApplication::focusWidget();
        if (first == nullptr) return names;
        QWidget* at = first;
        do {
            names.push_back(at->objectName().toStdString());
            QTest::keyClick(at, Qt::Key_Tab, modifiers);
            at = QApplication::focusWidget();
        } while (at != nullptr && at != first && names.size() < 40);
        return names;
    }
    std::vector<std::string> tab_cycle_backwards() { return tab_cycle(Qt::ShiftModifier); }
    // The same cycle walked the other way from its first control.
    static std::vector<std::string> reversed_from_first(std::vector<std::string> cycle) {
        if (!cycle.empty()) std::reverse(cycle.begin() + 1, cycle.end());
        return cycle;
    }

    std::string focus() const {
        QWidget* at = QApplication::focusWidget();
        return at != nullptr ? at->objectName().toStdString() : "(none)";
    }
    // The button pressed from the keyboard: it has the focus as the space bar goes down.
    void press_by_keyboard(const char* name) {
        QWidget* button = control(QLatin1String(name));
        button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Space);
    }
};

TEST_F(FocusTest, StartsOnCloseAndVisitsOnlyWhatIsShown) {
    EXPECT_EQ(QApplication::focusWidget(), control("Command1"));
    // "Survey Reports..." and "Devices...", which are not designed controls, right after "Close".
    EXPECT_EQ(tab_cycle(), (std::vector<std::string>{"Command1", "Reports", "Devices", "Command7",
                                                     "Option1(0)", "Command14"}));
    control<QRadioButton>("Option1(1)")->setChecked(true);
    control("Command1")->setFocus();
    EXPECT_EQ(tab_cycle(), (std::vector<std::string>{"Command1", "Reports", "Devices", "Command7",
                                                     "Option1(1)", "Command14"}));
}

// The designed order among the controls that can be reached: a control under a shown panel is
// skipped as a hidden one is. The states are those of the window's panels after its operations.
struct ReachRow {
    const char* name;
    std::function<void(WindowTest&)> arrange;
    const char* first;  // where the Tab key starts
    std::vector<std::string> cycle;
    // Shown, but under a shown panel.
    std::vector<const char*> covered;
};
QUARVO_PRINT_CASE_BY_NAME(ReachRow)

class FocusTable : public FocusTest, public ::testing::WithParamInterface<ReachRow> {};

TEST_P(FocusTable, TabVisitsInTheDesignedOrderOnlyWhatNoShownPanelCovers) {
    const ReachRow& row = GetParam();
    row.arrange(*this);
    control(QLatin1String(row.first))->setFocus();
    EXPECT_EQ(tab_cycle(), row.cycle);
    EXPECT_EQ(tab_cycle_backwards(), reversed_from_first(row.cycle));
    for (const char* name : row.covered) {
        QWidget* covered = control(QLatin1String(name));
        EXPECT_TRUE(covered->isVisible()) << name;
        covered->setFocus();
        EXPECT_NE(QApplication::focusWidget(), covered) << name;
    }
}

void show(WindowTest& t, std::initializer_list<const char*> names) {
    for (const char* name : names) t.control(QLatin1String(name))->show();
}
void hide(WindowTest& t, std::initializer_list<const char*> names) {
    for (const char* name : names) t.control(QLatin1String(name))->hide();
}
void reloaded(WindowTest& t) {
    t.reload(fixture_dump());
}

const std::vector<std::string> header_editor_cycle = {
    "Command13", "Text4(0)", "Text4(2)", "Text4(3)", "Text4(4)",
    "Text4(5)",  "Text4(6)", "Text4(1)", "Command1", "Reports"};
const std::vector<std::string> finish_panel_cycle = {
    "Modify",         "Combo1",   "Command2",        "Input_Posted_Speed", "Trailer_code",
    "Input_Location", "Command3", "Input_Direction", "Input_Zone"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const ReachRow reach_rows[] = {
    {"port_panel_and_finish_panel",
     [](WindowTest& t) {
         reloaded(t);
         show(t, {"CommPanel"});
     },
     "Command1",
     joined({{"Command1", "Reports", "Devices", "Command7", "Option1(0)", "Command14"},
             finish_panel_cycle,
             {"txtTerm", "SaveLog"}}),
     {}},
    {"download_panel_over_the_port_panel",
     [](WindowTest& t) { show(t, {"ProcessPanel"}); },
     "Command1",
     {"Command1", "Reports", "Process_Data"},
     {"Command7", "Option1(0)", "Devices", "Command14"}},
    {"download_panel_beside_the_finish_panel",
     [](WindowTest& t) {
         reloaded(t);
         show(t, {"ProcessPanel"});
     },
     "Command1",
     joined({{"Command1", "Reports"}, finish_panel_cycle, {"Process_Data", "txtTerm", "SaveLog"}}),
     {"Command14"}},
    {"header_editor_over_every_panel",
     [](WindowTest& t) {
         reloaded(t);
         t.window->open_header_editor();
         show(t, {"ProcessPanel", "CommPanel"});
     },
     "Command13",
     joined({header_editor_cycle, finish_panel_cycle, {"txtTerm"}}),
     {"Command7", "Option1(0)", "Devices", "Command14", "Process_Data", "SaveLog"}},
    // "<< Download Another File" leaves the editor over the port panel it shows.
    {"header_editor_over_the_port_panel",
     [](WindowTest& t) {
         reloaded(t);
         t.window->open_header_editor();
         show(t, {"CommPanel"});
         hide(t, {"FinishPanel", "txtTerm", "SaveLog"});
     },
     "Command13",
     header_editor_cycle,
     {"Command7", "Option1(0)", "Devices", "Command14"}},
    // What the editor covered comes back with it closed, but for what the download panel covers.
    {"header_editor_closed_over_the_download_panel",
     [](WindowTest& t) {
         reloaded(t);
         show(t, {"ProcessPanel"});
         t.window->open_header_editor();
         t.window->apply_header_edits();
     },
     "Command1",
     joined({{"Command1", "Reports"}, finish_panel_cycle, {"Process_Data", "txtTerm", "SaveLog"}}),
     {"Command14"}},
};

INSTANTIATE_TEST_SUITE_P(PanelStates, FocusTable, ::testing::ValuesIn(reach_rows),
                         testing_support::CaseName());

// Keys sent to a covered button itself press nothing, as a click where it lies reaches the panel.
TEST_F(FocusTest, ACoveredButtonTakesNoKeys) {
    struct Case {
        const char* button;
        std::function<void()> cover;
    };
    const Case cases[] = {
        {"Command14", [&] { show(*this, {"ProcessPanel"}); }},
        {"Command7", [&] { show(*this, {"ProcessPanel"}); }},
        {"SaveLog", [&] { window->open_header_editor(); }},
        {"Command14", [&] { window->open_header_editor(); }},
        {"Process_Data",
         [&] {
             show(*this, {"ProcessPanel"});
             window->open_header_editor();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        window = std::make_unique<Download>(options, op);
        window->show();
        reload(fixture_dump());
        show(*this, {"CommPanel"});
        auto* button = control<QPushButton>(QLatin1String(c.button));
        int pressed = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
        // Uncovered, the keys press it.
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(pressed, 1);
        c.cover();
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(button, key);
        EXPECT_EQ(pressed, 1);
    }
}

// A panel that takes the focus's control away hands the focus on in the Tab order; closed with
// the focus in it, it gives the focus back to the control that had it when it came.
TEST_F(FocusTest, TheFocusLeavesWhatAPanelCoversAndComesBackToItsOpener) {
    reload(fixture_dump());
    press_by_keyboard("Modify");
    ASSERT_TRUE(shown("ModifyFrame"));
    EXPECT_EQ(focus(), "Modify");
    press_by_keyboard("Command13");
    ASSERT_FALSE(shown("ModifyFrame"));
    EXPECT_EQ(focus(), "Modify");

    // Opened while a control it covers has the focus: the next one the Tab key reaches.
    control("SaveLog")->setFocus();
    window->open_header_editor();
    EXPECT_EQ(focus(), "Command13");
    window->apply_header_edits();
    EXPECT_EQ(focus(), "SaveLog");

    // "OK" from the keyboard: the download panel comes over the port panel with "OK" in focus.
    hide(*this, {"FinishPanel", "txtTerm"});
    show(*this, {"CommPanel"});
    control("Command7")->setFocus();
    show(*this, {"ProcessPanel"});
    EXPECT_EQ(focus(), "Process_Data");
}

TEST_F(FocusTest, EnterOrSpaceOnCloseEndsTheProgram) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        control("Command1")->setFocus();
        QTimer::singleShot(0, [key] { QTest::keyClick(QApplication::focusWidget(), key); });
        // Should Close not end the loop, the guard does, with another status.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        EXPECT_EQ(QApplication::exec(), 0) << key;
    }
}

TEST(Centring, WorksInSinglePrecisionAndClampsNothing) {
    struct Case {
        QSizeF screen, outer;
        float left, top;
    };
    const Case cases[] = {
        {{19200, 15360}, {10680, 7815}, 4260.0f, 3772.5f},  // 1280 x 1024
        {{9600, 7200}, {10680, 7815}, -540.0f, -307.5f},    // a screen smaller than the window
        {{10680, 7815}, {10680, 7815}, 0.0f, 0.0f},
        // 16777217 has no single-precision value; it becomes 16777216 before the halving.
        {{0, 16777217}, {0, 0}, 0.0f, 8388608.0f},
    };
    for (const Case& c : cases) {
        const TwipsPlace place = centred_place(c.screen, c.outer);
        EXPECT_EQ(place.left, c.left);
        EXPECT_EQ(place.top, c.top);
    }
}

TEST_F(WindowTest, IsCentredOnItsScreenAtLoad) {
    window->show();
    const QRect screen = window->screen()->geometry();
    // The outer size counts the frame that the window system puts around the window.
    const QSize outer = window->frameGeometry().size();
    const double left_twips = (screen.width() - outer.width()) * 15.0 / 2;
    const double top_twips = (screen.height() - outer.height()) * 15.0 / 2;
    EXPECT_EQ(window->pos().x(),
              screen.left() + static_cast<int>(std::floor(left_twips / 15 + 0.5)));
    EXPECT_EQ(window->pos().y(), screen.top() + static_cast<int>(std::floor(top_twips / 15 + 0.5)));
}

class TrailerTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        reload(fixture_dump());
        trailer = control<QComboBox>("Trailer_code");
        batch = control<QLabel>("Input_Batch_Number");
        ASSERT_EQ(batch->text(), QStringLiteral("060901-A"));
    }

    QComboBox* trailer = nullptr;
    QLabel* batch = nullptr;
};

TEST_F(TrailerTest, ChoosingFromTheListComposesTheBatchNumber) {
    trailer->showPopup();
    QAbstractItemView* view = trailer->view();
    const QModelIndex c = view->model()->index(2, 0);
    view->scrollTo(c);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(c).center());
    EXPECT_EQ(trailer->currentText(), QStringLiteral("C"));
    EXPECT_EQ(batch->text(), QStringLiteral("060901-C"));
}

TEST_F(TrailerTest, ArrowKeysChooseToo) {
    trailer->setFocus();
    QTest::keyClick(trailer, Qt::Key_Down);
    EXPECT_EQ(batch->text(), QStringLiteral("060901-B"));
    QTest::keyClick(trailer, Qt::Key_Down);
    QTest::keyClick(trailer, Qt::Key_Up);
    EXPECT_EQ(batch->text(), QStringLiteral("060901-B"));
}

TEST_F(TrailerTest, TheWheelPassesOverTheList) {
    const QPointF centre = QRectF(trailer->rect()).center();
    QWheelEvent wheel(centre, trailer->mapToGlobal(centre), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(trailer, &wheel);
    EXPECT_EQ(trailer->currentText(), QStringLiteral("A"));
    EXPECT_EQ(batch->text(), QStringLiteral("060901-A"));
}

TEST_F(TrailerTest, TypingDoesNotComposeButCountsAtTheNextFinishing) {
    trailer->setFocus();
    trailer->lineEdit()->clear();
    QTest::keyClicks(trailer, QStringLiteral("C"));
    QTest::keyClick(trailer, Qt::Key_Return);
    QTest::keyClick(trailer, Qt::Key_Tab);  // leaves the box
    EXPECT_EQ(trailer->currentText(), QStringLiteral("C"));
    EXPECT_EQ(batch->text(), QStringLiteral("060901-A"));

    trailer->lineEdit()->clear();
    QTest::keyClicks(trailer, QStringLiteral("AB"));
    EXPECT_EQ(batch->text(), QStringLiteral("060901-A"));
    window->reload_survey_log();
    EXPECT_EQ(batch->text(), QStringLiteral("060901-AB"));
}

}  // namespace
}  // namespace quarvo::testing
