// --control: the controls of a shown window operated by name.
#include "host/WindowControls.h"
#include "platform/appkit/ColorWell.h"
#include "tests/support/ShownWindows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Each case in an application of its own, as velmhost runs one.
struct WindowControls : ::testing::Test {
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

struct Refusal {
    const char* spec;
    const char* reason;  // a part of what the error says; "" where any error will do
};

// Each spec after `prefix` is refused with an error that gives its reason.
void expectRefused(const std::function<bool(const QString&, QString*)>& act, const QString& prefix,
                   std::initializer_list<Refusal> cases)
{
    for (const Refusal& c : cases) {
        QString error;
        EXPECT_FALSE(act(prefix + QString::fromUtf8(c.spec), &error)) << c.spec;
        EXPECT_FALSE(error.isEmpty()) << c.spec;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.spec << ": " << error.toStdString();
    }
}

}  // namespace

TEST_F(WindowControls, ButtonsPopUpsTabsAndFields)
{
    QWidget window;
    window.setWindowTitle("Serial Output Mode");
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton("Close", &window);
    auto* box = new QCheckBox("On", &window);
    auto* popup = new QComboBox(&window);
    auto* field = new QLineEdit(&window);
    auto* tabs = new QTabWidget(&window);
    button->setObjectName("close");
    box->setObjectName("on");
    popup->setObjectName("timing");
    field->setObjectName("value");
    tabs->setObjectName("tabs");
    popup->addItems({"1 s", "0.5 s"});
    tabs->addTab(new QWidget, "Control Panel");
    tabs->addTab(new QWidget, "Device");
    for (QWidget* w : std::initializer_list<QWidget*>{button, box, popup, field, tabs})
        layout->addWidget(w);
    int clicks = 0, chosen = -1;
    QString typed;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(popup, &QComboBox::activated, [&](int i) { chosen = i; });
    QObject::connect(field, &QLineEdit::editingFinished, [&] { typed = field->text(); });
    window.show();

    QString error;
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/close", &error)) << error.toStdString();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/timing=0.5 s", &error));
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/value=-1", &error));
    EXPECT_EQ(typed, "-1");
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/tabs=Device", &error));
    EXPECT_EQ(tabs->currentIndex(), 1);
    // A check box is clicked only when it is not yet in the state asked for.
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/on=1", &error));
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/on=1", &error));
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/on=0", &error));
    EXPECT_FALSE(box->isChecked());

    // Any other view takes a mouse drag in its own coordinates, spread over
    // frames: the press at once, then four moves along the line and the
    // release, each after the view drew, as a view that steers at its frames
    // needs.
    struct Pad : QWidget {
        QList<QPair<QEvent::Type, QPoint>> seen;
        using QWidget::QWidget;
        void note(QMouseEvent* e)
        {
            seen.append({e->type(), e->position().toPoint()});
            update();
        }
        void mousePressEvent(QMouseEvent* e) override { note(e); }
        void mouseMoveEvent(QMouseEvent* e) override
        {
            if (e->buttons() & Qt::LeftButton) note(e);
        }
        void mouseReleaseEvent(QMouseEvent* e) override { note(e); }
        void mouseDoubleClickEvent(QMouseEvent* e) override { note(e); }
        void paintEvent(QPaintEvent*) override
        {
            drawn = true;
            // A frame counts between the steps of a drag; the one after the
            // release belongs to none.
            if (!seen.isEmpty() && seen.last().first != QEvent::Paint &&
                seen.last().first != QEvent::MouseButtonRelease)
                seen.append({QEvent::Paint, QPoint()});
        }
        void keyPressEvent(QKeyEvent* e) override
        {
            typed.append(e->keyCombination());
            text += e->text();
        }
        QList<QKeyCombination> typed;
        QString text;
        bool drawn = false;
    };
    auto* pad = new Pad(&window);
    pad->setObjectName("pad");
    pad->setMinimumSize(200, 320);
    layout->addWidget(pad);
    // The pad shows later (queued) and draws only once the window is on the
    // screen: a drag before that would see no frames at all. The window grows
    // to take it: the drag starts once it has its new size, as a hand would
    // start on the pad where it stays.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pad->drawn; }, 30000));
    ASSERT_TRUE(velmtest::settleGeometry(&window));
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/pad=drag:147,78,175,298", &error)) << error.toStdString();
    const QList<QPair<QEvent::Type, QPoint>> pressed = {{QEvent::MouseButtonPress, {147, 78}}};
    EXPECT_EQ(pad->seen, pressed) << "the drag goes on over the next frames";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !pad->seen.isEmpty() && pad->seen.last().first == QEvent::MouseButtonRelease; }, 30000));
    const QList<QPair<QEvent::Type, QPoint>> dragged = {
        {QEvent::MouseButtonPress, {147, 78}}, {QEvent::Paint, {}}, {QEvent::MouseMove, {154, 133}},
        {QEvent::Paint, {}},                   {QEvent::MouseMove, {161, 188}}, {QEvent::Paint, {}},
        {QEvent::MouseMove, {168, 243}},       {QEvent::Paint, {}}, {QEvent::MouseMove, {175, 298}},
        {QEvent::Paint, {}},                   {QEvent::MouseButtonRelease, {175, 298}}};
    EXPECT_EQ(pad->seen, dragged);
    // ... and typed keys; a plain letter carries its text.
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/pad=key:Ctrl+C, Del, A, Shift+B, 1, 2, Space", &error))
        << error.toStdString();
    const QList<QKeyCombination> keys = {Qt::ControlModifier | Qt::Key_C, QKeyCombination(Qt::Key_Delete),
                                         QKeyCombination(Qt::Key_A), Qt::ShiftModifier | Qt::Key_B,
                                         QKeyCombination(Qt::Key_1), QKeyCombination(Qt::Key_2),
                                         QKeyCombination(Qt::Key_Space)};
    EXPECT_EQ(pad->typed, keys);
    EXPECT_EQ(pad->text, QStringLiteral("aB12 "));
    // A double click, at once, as a hand gives it (a text on a canvas to
    // edit in place).
    pad->seen.clear();
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/pad=dclick:20,30", &error)) << error.toStdString();
    const QList<QPair<QEvent::Type, QPoint>> doubleClicked = {{QEvent::MouseButtonPress, {20, 30}},
                                                              {QEvent::MouseButtonRelease, {20, 30}},
                                                              {QEvent::MouseButtonDblClick, {20, 30}},
                                                              {QEvent::MouseButtonRelease, {20, 30}}};
    EXPECT_EQ(pad->seen, doubleClicked);
    // A slider takes a drag too: its handle is pulled along, as by a hand.
    auto* level = new QSlider(Qt::Horizontal, &window);
    level->setObjectName("level");
    level->setRange(0, 100);
    level->setFixedWidth(200);
    layout->addWidget(level);
    ASSERT_TRUE(QTest::qWaitFor([&] { return level->isVisible() && level->width() == 200; }, 30000));
    ASSERT_TRUE(velmtest::settleGeometry(&window));
    int released = -1;
    QObject::connect(level, &QSlider::sliderReleased, [&] { released = level->value(); });
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/level=drag:4,8,196,8", &error)) << error.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return released >= 0; }, 30000));
    EXPECT_GT(released, 90);

    expectRefused(velmhost::operateControl, QString(),
                  {{"Nowhere/close", ""},
                   {"Serial Output Mode/missing", ""},
                   {"Serial Output Mode/timing=2 s", ""},
                   {"Serial Output Mode/tabs=Nope", ""},
                   {"close", ""},
                   {"Serial Output Mode/pad", ""},
                   {"Serial Output Mode/pad=drag:1,2,3", ""},
                   {"Serial Output Mode/pad=dclick:1", ""},
                   {"Serial Output Mode/pad=key:", ""},
                   {"Serial Output Mode/pad=key:Nokey", ""}});
    // A colour well takes a colour as its colour panel would give it.
    auto* well = new platform::appkit::ColorWell(&window);
    well->setObjectName("back");
    QColor chosenColour;
    QObject::connect(well, &platform::appkit::ColorWell::colorChanged, [&](const QColor& c) { chosenColour = c; });
    EXPECT_TRUE(velmhost::operateControl("Serial Output Mode/back=#f5deb3", &error)) << error.toStdString();
    EXPECT_EQ(chosenColour, QColor(0xf5, 0xde, 0xb3));
    EXPECT_EQ(well->color(), QColor(0xf5, 0xde, 0xb3));
    EXPECT_FALSE(velmhost::operateControl("Serial Output Mode/back=#nocolour", &error));

    window.hide();
    EXPECT_FALSE(velmhost::operateControl("Serial Output Mode/close", &error));
}

// Sliders, spin boxes and radio groups are set by value with their actions;
// a modal dialog's buttons are pressed by title, and a file dialog takes a
// typed file name, while the dialog holds the caller in its own loop.
TEST_F(WindowControls, ValuesAndModalDialogs)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QWidget window;
    window.setWindowTitle("Movie Properties");
    auto* layout = new QVBoxLayout(&window);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setObjectName("alpha");
    slider->setRange(0, 100);
    slider->setProperty("scale", 100);  // shows 0.0 .. 1.0
    auto* spin = new QSpinBox(&window);
    spin->setObjectName("frames");
    spin->setRange(-1, 1);
    auto* group = new QGroupBox(&window);
    group->setObjectName("mode");
    auto* groupLayout = new QVBoxLayout(group);
    QRadioButton* cells[3] = {new QRadioButton("Loop", group), new QRadioButton("Once", group),
                              new QRadioButton("&Back and Forth", group)};
    for (int i = 0; i < 3; ++i) {
        cells[i]->setProperty("tag", i + 10);
        groupLayout->addWidget(cells[i]);
    }
    cells[0]->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{slider, spin, group}) layout->addWidget(w);
    QList<int> moved;
    int released = 0, stepped = 0, chosen = 0;
    QObject::connect(slider, &QSlider::sliderMoved, [&](int v) { moved << v; });
    QObject::connect(slider, &QSlider::sliderReleased, [&] { ++released; });
    QObject::connect(spin, &QSpinBox::valueChanged, [&](int v) { stepped = v; });
    for (int i = 0; i < 3; ++i) QObject::connect(cells[i], &QRadioButton::clicked, [&, i] { chosen = i + 10; });
    window.show();

    QString error;
    EXPECT_TRUE(velmhost::operateControl("Movie Properties/alpha=0.5", &error)) << error.toStdString();
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(moved, QList<int>{50});
    EXPECT_EQ(released, 1);
    // Within half a step of the end is the end; beyond it is refused (below).
    EXPECT_TRUE(velmhost::operateControl("Movie Properties/alpha=1.004", &error)) << error.toStdString();
    EXPECT_EQ(slider->value(), 100);
    EXPECT_TRUE(velmhost::operateControl("Movie Properties/frames=1", &error));
    EXPECT_EQ(stepped, 1);
    EXPECT_TRUE(velmhost::operateControl("Movie Properties/mode=Back and Forth", &error)) << error.toStdString();
    EXPECT_EQ(chosen, 12);
    EXPECT_TRUE(velmhost::operateControl("Movie Properties/mode=11", &error));
    EXPECT_TRUE(cells[1]->isChecked());
    EXPECT_EQ(chosen, 11);
    // The cell already chosen, by the group or by its own name, sends its
    // action again, as a click on it does.
    cells[1]->setObjectName("once");
    for (const char* spec : {"Movie Properties/mode=Once", "Movie Properties/once=1"}) {
        chosen = 0;
        EXPECT_TRUE(velmhost::operateControl(spec, &error)) << spec << ": " << error.toStdString();
        EXPECT_EQ(chosen, 11) << spec;
        EXPECT_TRUE(cells[1]->isChecked()) << spec;
    }
    expectRefused(velmhost::operateControl, QStringLiteral("Movie Properties/"),
                  {{"alpha=much", ""}, {"frames=", ""}, {"mode=Never", ""}});

    // A question's button, pressed while the question waits in exec().
    QMessageBox question(QMessageBox::Question, "Are you sure ?", "Can not undo.", QMessageBox::NoButton, &window);
    QAbstractButton* ok = question.addButton("OK", QMessageBox::AcceptRole);
    question.addButton("CANCEL", QMessageBox::RejectRole);
    bool pressed = false;
    QTimer::singleShot(0, [&] { pressed = velmhost::operateControl("Are you sure ?/OK", &error); });
    question.exec();
    EXPECT_TRUE(pressed) << error.toStdString();
    EXPECT_EQ(question.clickedButton(), ok);

    // A save dialog: the file's name typed, then its Save button.
    QTemporaryDir folder;
    QString chosenFile;
    QTimer::singleShot(0, [&] {
        pressed = velmhost::operateControl("Save As/fileName=" + folder.filePath("take1.velm"), &error) &&
                  velmhost::operateControl("Save As/Save", &error);
    });
    chosenFile = QFileDialog::getSaveFileName(&window, QString(), folder.path());
    EXPECT_TRUE(pressed) << error.toStdString();
    EXPECT_EQ(chosenFile, folder.filePath("take1.velm"));
}

// What a hand could not do is refused with the reason, and the control is
// left as it was: a value of the wrong kind, beyond the control's range or
// refused by its field, a disabled control or item. A drag is given to any
// control, a button too.
TEST_F(WindowControls, RefusesWhatAHandCouldNotDo)
{
    QWidget window;
    window.setWindowTitle("Fetch Brain Data");
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QCheckBox("Allow plain HTTP", &window);
    auto* fetch = new QPushButton("Fetch", &window);
    auto* stop = new QPushButton("Stop", &window);
    stop->setEnabled(false);
    auto* gain = new QSlider(Qt::Horizontal, &window);
    gain->setRange(0, 100);
    gain->setProperty("scale", 100);
    auto* count = new QSpinBox(&window);
    count->setRange(0, 10);
    auto* port = new QLineEdit("80", &window);
    port->setValidator(new QIntValidator(1, 65535, port));
    auto* shown = new QLineEdit("fixed", &window);
    shown->setReadOnly(true);
    auto* code = new QLineEdit(&window);
    code->setMaxLength(4);
    auto* engine = new QComboBox(&window);
    engine->addItems({"curl", "Off"});
    qobject_cast<QStandardItemModel*>(engine->model())->item(1)->setEnabled(false);
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, "Server");
    tabs->addTab(new QWidget, "Proxy");
    tabs->setTabEnabled(1, false);
    auto* list = new QListWidget(&window);
    list->addItems({"Here", "Gone"});
    list->item(1)->setFlags(Qt::NoItemFlags);
    const std::pair<QWidget*, const char*> named[] = {
        {box, "plainHTTP"}, {fetch, "fetchButton"}, {stop, "stopButton"}, {gain, "gain"}, {count, "count"},
        {port, "port"},     {shown, "shown"},       {code, "code"},       {engine, "engine"}, {tabs, "tabs"},
        {list, "list"}};
    for (const auto& [w, n] : named) {
        w->setObjectName(n);
        layout->addWidget(w);
    }
    int clicks = 0;
    QObject::connect(fetch, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(velmtest::settleGeometry(&window));

    expectRefused(velmhost::operateControl, QStringLiteral("Fetch Brain Data/"), {
        {"plainHTTP=7", "\"Fetch Brain Data/plainHTTP\" is a check box: give Fetch Brain Data/plainHTTP=1 or"},
        {"fetchButton=drag:1,2", "\"drag:1,2\" is no drag: give Fetch Brain Data/fetchButton=drag:X1,Y1,X2,Y2"},
        {"fetchButton=dclick:1,x", "\"dclick:1,x\" is no double click: give Fetch Brain Data/fetchButton=dclick:X,Y"},
        {"fetchButton=yes", "\"Fetch Brain Data/fetchButton\" is a button: give Fetch Brain Data/fetchButton alone"},
        {"stopButton", "\"Fetch Brain Data/stopButton\" is disabled"},
        {"gain=7", "7 is outside \"Fetch Brain Data/gain\", which goes from 0 to 1"},
        {"gain=-0.01", "-0.01 is outside"},
        {"count=11", "11 is outside \"Fetch Brain Data/count\", which goes from 0 to 10"},
        {"count=2.5", "\"Fetch Brain Data/count\" takes whole numbers, not 2.5"},
        {"port=99999", "\"Fetch Brain Data/port\" does not take \"99999\""},
        {"shown=other", "\"Fetch Brain Data/shown\" cannot be typed into"},
        {"code=12345", "\"Fetch Brain Data/code\" takes at most 4 characters"},
        {"engine=Off", "the item \"Off\" of \"Fetch Brain Data/engine\" is disabled"},
        {"engine=wget", "\"Fetch Brain Data/engine\" has no item \"wget\": its items are \"curl\", \"Off\""},
        {"tabs=Proxy", "the tab \"Proxy\" of \"Fetch Brain Data/tabs\" is disabled"},
        {"list=Gone", "the item \"Gone\" of \"Fetch Brain Data/list\" is disabled"},
    });
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(gain->value(), 0);
    EXPECT_EQ(count->value(), 0);
    EXPECT_EQ(port->text(), "80");
    EXPECT_EQ(shown->text(), "fixed");
    EXPECT_EQ(code->text(), "");
    EXPECT_EQ(engine->currentIndex(), 0);
    EXPECT_EQ(tabs->currentIndex(), 0);

    // A drag across a button presses and releases it there: a click.
    QString error;
    EXPECT_TRUE(velmhost::operateControl("Fetch Brain Data/fetchButton=drag:5,5,9,7", &error)) << error.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 30000));
}

// A control that is not there: the refusal names every control of the
// window by the name --control takes, those on a tab not shown too, and each
// unnamed button by its title; labels, containers and Qt's own parts are none.
TEST_F(WindowControls, AControlNotThereIsRefusedWithTheNamesThereAre)
{
    QWidget window;
    window.setWindowTitle("Preferences");
    auto* layout = new QVBoxLayout(&window);
    auto* caption = new QLabel("Port 1", &window);
    auto* port = new QComboBox(&window);
    port->addItems({"usbserial-0", "usbserial-1"});
    auto* count = new QSpinBox(&window);
    auto* mode = new QGroupBox("Device", &window);
    auto* cells = new QVBoxLayout(mode);
    auto* wireless = new QRadioButton("Wireless", mode);
    auto* usb = new QRadioButton("USB", mode);
    cells->addWidget(wireless);
    cells->addWidget(usb);
    auto* tabs = new QTabWidget(&window);
    auto* page = new QWidget;
    auto* server = new QLineEdit(page);
    (new QVBoxLayout(page))->addWidget(server);
    tabs->addTab(new QWidget, "Device");
    tabs->addTab(page, "Internet");
    auto* ok = new QPushButton("&OK", &window);
    const std::pair<QObject*, const char*> named[] = {{caption, "portLabel1"}, {port, "popupVelm1P"},
                                                      {count, "count"},        {mode, "setDeviceSelect"},
                                                      {wireless, "setDeviceSelectCell0"},
                                                      {usb, "setDeviceSelectCell1"},
                                                      {tabs, "tabs"},          {page, "internetPage"},
                                                      {server, "serverField"}};
    for (const auto& [w, n] : named) w->setObjectName(n);
    for (QWidget* w : std::initializer_list<QWidget*>{caption, port, count, mode, tabs, ok}) layout->addWidget(w);
    window.show();

    expectRefused(velmhost::operateControl, QString(), {
        {"Preferences/popupVelm1=usbserial-0",
         "no control \"popupVelm1\" in \"Preferences\": its controls are popupVelm1P, count, setDeviceSelect, "
         "setDeviceSelectCell0, setDeviceSelectCell1, tabs, serverField; its unnamed buttons are \"OK\""},
        {"Preferences/Cancel", "no control \"Cancel\" in \"Preferences\": its controls are popupVelm1P"},
    });
    // A window with nothing to operate says so.
    QWidget bare;
    bare.setWindowTitle("About");
    new QLabel("VELM4", &bare);
    bare.show();
    QString error;
    EXPECT_FALSE(velmhost::operateControl("About/OK", &error));
    EXPECT_EQ(error, "no control \"OK\" in \"About\": it has no controls");
}

namespace {
// Cell editors named as a window names them, so that --control can type
// into them.
class NamedEditors : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, o, i);
        editor->setObjectName("cellEditor");
        return editor;
    }
};
} // namespace

// One cell edited after another within one frame: the editor that closed
// is hidden but not yet deleted, and the typing goes to the one now open.
TEST_F(WindowControls, TypingGoesToTheOpenCellEditorNotOneThatClosed)
{
    QWidget window;
    window.setWindowTitle("Headers");
    auto* table = new QTableWidget(1, 2, &window);
    table->setObjectName("table");
    table->setItemDelegate(new NamedEditors(table));
    (new QVBoxLayout(&window))->addWidget(table);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    table->setCurrentCell(0, 0);
    QString error;
    for (const char* step : {"table=key:F2", "cellEditor=Name", "cellEditor=key:Return", "table=key:Right",
                             "table=key:F2", "cellEditor=Value", "cellEditor=key:Return"})
        EXPECT_TRUE(velmhost::operateControl(QStringLiteral("Headers/") + step, &error)) << step << ": "
                                                                                       << error.toStdString();
    QApplication::processEvents();  // the last Return commits through a queued call
    ASSERT_TRUE(table->item(0, 0) && table->item(0, 1));
    EXPECT_EQ(table->item(0, 0)->text(), "Name");
    EXPECT_EQ(table->item(0, 1)->text(), "Value");
}

// A key typed into a control goes first to the shortcuts of that control's
// window, as from a keyboard after a click there: though another window was
// in front, Ctrl+S runs this window's Save, never the other's. A field that
// claims a key for itself (Ctrl+A selects its text) keeps it; a key that no
// shortcut takes reaches the control.
TEST_F(WindowControls, KeysGoToTheShortcutsOfTheControlsWindowFirst)
{
    struct Pad : QWidget {
        QList<QKeyCombination> typed;
        Pad(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
        void keyPressEvent(QKeyEvent* e) override { typed.append(e->keyCombination()); }
    };
    struct Note {
        QWidget window;
        Pad* pad = new Pad(&window);
        QLineEdit* field = new QLineEdit("abc", &window);
        int saves = 0, selectAlls = 0;
        explicit Note(const char* title)
        {
            window.setWindowTitle(title);
            pad->setObjectName("pad");
            field->setObjectName("field");
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(pad);
            layout->addWidget(field);
            for (auto [key, count] : {std::pair{QKeySequence::Save, &saves}, {QKeySequence::SelectAll, &selectAlls}}) {
                auto* action = new QAction(&window);
                action->setShortcut(key);
                QObject::connect(action, &QAction::triggered, [count] { ++*count; });
                window.addAction(action);
            }
            window.show();
        }
    };
    Note note("Note"), other("Other");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&note.window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other.window));
    QApplication::setActiveWindow(&other.window);
    ASSERT_EQ(QApplication::activeWindow(), &other.window);

    QString error;
    EXPECT_TRUE(velmhost::operateControl("Note/pad=key:Ctrl+S, Right", &error)) << error.toStdString();
    EXPECT_EQ(note.saves, 1);
    EXPECT_EQ(other.saves, 0);
    EXPECT_EQ(note.pad->typed, QList<QKeyCombination>{QKeyCombination(Qt::Key_Right)});
    EXPECT_TRUE(velmhost::operateControl("Note/field=key:Ctrl+A", &error)) << error.toStdString();
    EXPECT_EQ(note.field->selectedText(), "abc");
    EXPECT_EQ(note.selectAlls, 0);
    EXPECT_TRUE(velmhost::operateControl("Note/pad=key:Ctrl+A", &error)) << error.toStdString();
    EXPECT_EQ(note.selectAlls, 1);
    EXPECT_TRUE(velmhost::operateControl("Other/pad=key:Ctrl+S", &error)) << error.toStdString();
    EXPECT_EQ(other.saves, 1);
    EXPECT_EQ(note.saves, 1);
    EXPECT_TRUE(other.pad->typed.isEmpty());
}

// --resize: a window takes the size asked for within its least and greatest
// size, as a dragged corner does, and moves up and left only where it would
// leave the screen; a fixed-size window or one not shown is refused.
TEST_F(WindowControls, ResizeIsHeldWithinTheWindowsLimitsAndTheScreen)
{
    QWidget window;
    window.setWindowTitle("Bar Graph");
    auto* fills = new QLabel("bars", &window);
    (new QVBoxLayout(&window))->addWidget(fills);
    window.setMinimumSize(300, 200);
    window.setMaximumSize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(velmtest::settleGeometry(&window));
    const QRect room = window.screen()->availableGeometry();
    const struct {
        const char* size;
        QSize shown;
        const char* said;
    } cases[] = {
        {"640x480", {640, 480}, "\"Bar Graph\" is 640x480"},
        {"1x1", {300, 200}, "\"Bar Graph\" is 300x200 (its least size is 300x200)"},
        {"250x450", {300, 450}, "\"Bar Graph\" is 300x450 (its least size is 300x200)"},
        {"1600x1200", {1000, 700}, "\"Bar Graph\" is 1000x700 (its greatest size is 1000x700"},
        {"301x201", {301, 201}, "\"Bar Graph\" is 301x201"},
    };
    for (const auto& c : cases) {
        window.move(room.topLeft() + QPoint(40, 30));
        ASSERT_TRUE(velmtest::settleGeometry(&window));
        QString said, error;
        ASSERT_TRUE(velmhost::resizeWindow(QStringLiteral("Bar Graph=") + c.size, &said, &error)) << error.toStdString();
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.said))) << c.size << ": " << said.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == c.shown; }, 5000))
            << c.size << ": " << window.width() << "x" << window.height();
        QApplication::processEvents();  // the layout follows
        EXPECT_EQ(fills->geometry(), window.layout()->contentsRect()) << c.size;
        EXPECT_TRUE(window.layout()->contentsRect().bottomRight().x() > c.shown.width() - 20) << c.size;
    }
    // Near the screen's bottom right corner the window first moves up and
    // left, just as far as the new size needs.
    window.resize(300, 200);
    window.move(room.bottomRight() - QPoint(400, 300));
    ASSERT_TRUE(velmtest::settleGeometry(&window));
    const QPoint before = window.frameGeometry().topLeft();
    QString said, error;
    ASSERT_TRUE(velmhost::resizeWindow("Bar Graph=900x600", &said, &error)) << error.toStdString();
    EXPECT_TRUE(said.contains("moved to")) << said.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(900, 600); }, 5000));
    ASSERT_TRUE(velmtest::settleGeometry(&window));
    EXPECT_TRUE(room.contains(window.frameGeometry()));
    EXPECT_LT(window.frameGeometry().left(), before.x());
    EXPECT_EQ(window.frameGeometry().right(), room.right());
    EXPECT_EQ(window.frameGeometry().bottom(), room.bottom());
    // Without a greatest size of its own, a window grows no larger than the
    // screen (far larger it would take gigabytes and stop answering).
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize decoration = window.frameGeometry().size() - window.geometry().size();
    ASSERT_TRUE(velmhost::resizeWindow("Bar Graph=8192x8192", &said, &error)) << error.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("held to the screen's %1x%2").arg(room.width()).arg(room.height())))
        << said.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == room.size() - decoration; }, 5000))
        << window.width() << "x" << window.height();
    ASSERT_TRUE(velmtest::settleGeometry(&window));
    EXPECT_TRUE(room.contains(window.frameGeometry()));

    QWidget fixed;
    fixed.setWindowTitle("About");
    fixed.setFixedSize(240, 120);
    fixed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixed));
    const auto resize = [](const QString& spec, QString* error) {
        QString said;
        return velmhost::resizeWindow(spec, &said, error);
    };
    expectRefused(resize, QString(), {
        {"About=300x200", "\"About\" has a fixed size, 240x120: a hand cannot resize it"},
        {"Gone=300x200", "no shown window \"Gone\": the shown windows are "},
        {"Bar Graph=300", "\"300\" is no size: give Bar Graph=WxH, each 1..8192 pixels"},
        {"Bar Graph=-3x200", "\"-3x200\" is no size"},
        {"Bar Graph=300x200x1", "\"300x200x1\" is no size"},
        {"=300x200", "give TITLE=WxH"},
    });
    EXPECT_EQ(fixed.size(), QSize(240, 120));
    // Its own size asked for is no change, and no refusal.
    QString same;
    EXPECT_TRUE(velmhost::resizeWindow("About=240x120", &same, &error)) << error.toStdString();
}
