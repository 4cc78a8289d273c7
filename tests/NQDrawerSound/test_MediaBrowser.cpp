/*
 * Drives the media browser window through its actions and checks what they leave in the shared
 * globals, the labels and the windows they open. A single temporary file tree, built on first use,
 * supplies the entries. Browser loads a new browser window for a scenario and closes it again,
 * while the fixture closes media windows and resets the globals the actions write. A test usually
 * selects a path, runs OpenAll or setOpenSoundX, lets the event loop turn, and then counts visible
 * windows or reads the listings. The plain TEST cases check the node, cell and path helpers
 * without loading that window.
 */
#include "NQDrawerSound/AppControllerB.h"
#include "NQDrawerSound/FSBrowserCell.h"
#include "NQDrawerSound/FSNodeInfo.h"
#include "studio/mediastate/MediaBrowserPaths.h"
#include "studio/mediastate/MediaBrowserTextures.h"
#include "NQDrawerSound/NQMovieController.h"
#include "NQDrawerSound/NQSoundController.h"
#include "studio/mediastate/SoundSlotTable.h"
#include "NQDrawerSound/SoundWindows.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Nib.h"
#include "platform/media/MovieView.h"
#include "studio/glkit/ShadowApp.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/WindowOpeners.h"
#include "tests/NQDrawerSound/NibWindowTestKit.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColumnView>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPointer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace studio;
namespace fs = std::filesystem;

namespace {

using velmtest::spin;
using velmtest::nibObject;

// Creates the file or truncates an existing one. The parent folder must already exist, because a
// stream that fails to open drops the bytes without an error.
void touch(const fs::path& p, const std::string& bytes = "x")
{
    std::ofstream(p, std::ios::binary) << bytes;
}

// A tree the browser lists: a link to a folder, dot files, images, sounds
// whose extensions differ only in case, a folder whose first entry is a
// movie, an empty folder and a folder of sounds.
struct Tree {
    fs::path root;
    Tree()
    {
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer that
        // it can change in place, not a literal.
        std::string templ = velmtest::tempTemplate("velm4-browser-XXXXXX");
        root = mkdtemp(templ.data());
        fs::create_directories(root / "Folder");
        touch(root / "Folder" / "inside.txt");
        fs::create_directory_symlink(root / "Folder", root / "LinkToFolder");
        touch(root / ".DS_Store");
        // The name has a sound extension but starts with a dot, so it shows that the dot decides
        // visibility and the extension does not.
        touch(root / ".hidden.wav");
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::green);
        // With two dots in the name, only the part after the last one is an image extension.
        img.save(QString::fromStdString((root / "a.b.jpg").string()), "JPEG");
        // These two names are separate files only on a case-sensitive file system; elsewhere the
        // second write would replace the first.
        velmtest::makeWav((root / "Song.WAV").string(), 5, 440);
        velmtest::makeWav((root / "Song.Wav").string(), 5, 440);
        fs::create_directories(root / "MovieFolder");
        velmtest::makeMovie((root / "MovieFolder" / "clip.mov").string(), 6);
        // Sorts after clip.mov, so the movie stays the first entry although the folder also holds
        // a sound.
        touch(root / "MovieFolder" / "zz.wav");
        velmtest::makeMovie((root / "clip.mov").string(), 6);
        fs::create_directories(root / "Empty");
        touch(root / "Empty" / ".only-hidden");
        fs::create_directories(root / "Sounds");
        // Gives t0.wav, t1.wav and t2.wav. The listing and bank tests depend on both the count of
        // three and this name order.
        for (int i = 0; i < 3; ++i)
            velmtest::makeWav((root / "Sounds" / ("t" + std::to_string(i) + ".wav")).string(), 5, 300 + 100 * i);
        fs::create_directories(root / "Images");
        for (int i = 0; i < 3; ++i)
            img.save(QString::fromStdString((root / "Images" / ("i" + std::to_string(i) + ".png")).string()), "PNG");
        fs::copy_file(fs::path(VELM4_FIXTURES) / "olddata/twochannel_1000.dat", root / "rec.dat");
        touch(root / "script.sh", "#!/bin/sh\n");
        // The add option keeps the mode bits the file already has; the default would replace them
        // and leave the owner unable to read the script.
        fs::permissions(root / "script.sh", fs::perms::owner_exec, fs::perm_options::add);
        touch(root / "app.desktop", "[Desktop Entry]\n");
    }
    ~Tree() { fs::remove_all(root); }
    // Returns a string and not a path, so the result can go straight into selectPath and string
    // comparisons. It is a temporary, so a c_str() taken from it is valid only within the same
    // expression.
    std::string operator/(const std::string& name) const { return (root / name).string(); }
    // The tree is built at the first call and removed when the program's statics are destroyed.
    // Tests share it, so they must not add, rename or delete entries.
    static Tree& get()
    {
        static Tree t;
        return t;
    }
};

// Windows of the product that were opened by an action.
struct Opened {
    int sounds = 0, movies = 0;
};

// Counts by the controller type found in each visible top-level window. Hidden windows are skipped
// because a closed window can stay in Qt's list until its deferred deletion has run.
Opened openWindows()
{
    Opened o;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (nibObject<NQSoundController>(w))
            ++o.sounds;
        if (nibObject<NQMovieController>(w))
            ++o.movies;
    }
    return o;
}

// topLevelWidgets hands back a list of its own, so closing windows does not disturb the loop. The
// spin at the end lets work queued by the closing run before a caller counts windows or resets
// globals.
void closeMediaWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (nibObject<NQSoundController>(w) || nibObject<NQMovieController>(w)))
            w->close();
    spin(30);
}

// The cubic tunnel's GL window as far as the browser needs it: a GL view
// the sprites load into. Counts its loads.
int tunnelLoads = 0;
// Registers an opener under the name NQnewave, so asking for that window runs the lambda. The
// counter rises once per call, which lets a test tell one opening for three pictures from three
// openings.
void registerTunnelStandIn()
{
    registerWindowOpener(QStringLiteral("NQnewave"), [](platform::appkit::NibObject*) -> QWidget* {
        ++tunnelLoads;
        auto* gl = new QOpenGLWidget;
        // The widget has no parent, so closing it is what frees it.
        gl->setAttribute(Qt::WA_DeleteOnClose);
        gl->resize(64, 64);
        gl->show();
        // A QOpenGLWidget gets its context only once it is shown, so the event loop has to turn
        // before the caller can load textures into the view.
        spin(30);
        return gl;
    });
}

// Holds one loaded browser window for the length of a scope. Opening a second one after the first
// has gone is how the tests see which choices outlive the window.
struct Browser {
    // Becomes null if the window is deleted during a test, so the destructor does not close a dead
    // widget.
    QPointer<QWidget> window;
    AppControllerB* controller = nullptr;
    Browser()
    {
        window = platform::appkit::loadNibNamed(QStringLiteral("MainMenuB"), nullptr);
        controller = nibObject<AppControllerB>(window);
    }
    ~Browser()
    {
        if (window)
            window->close();
        spin(10);
    }
    // The three lookups go by object name and return null when no child of that type has the name;
    // the window must still exist.
    QLabel* label(const char* name) const { return window->findChild<QLabel*>(name); }
    QComboBox* popup(const char* name) const { return window->findChild<QComboBox*>(name); }
    QLineEdit* field(const char* name) const { return window->findChild<QLineEdit*>(name); }
};

// Gives each browser test the same starting globals, since the actions under test write to
// process-wide state that would otherwise carry over.
struct MediaBrowserTest : ::testing::Test {
    void SetUp() override
    {
        // Closing comes before the resets because closing sound windows changes openSound itself;
        // in the other order it could undo them.
        closeMediaWindows();
        initSoundSlotTable();
        openSound = 0;
        // Set by hand because initSoundSlotTable leaves SoundBlockX as it finds it.
        SoundBlockX = PlaySoundBlockX = 1;
        maxImageN = 1;
        maxImageNX = 1;
        // A value other than 0 makes the browser's number fields edit maxImageN; with 0 they edit
        // maxImageNX.
        MaxTextureDN = 1;
        LoadTextuerF = 0;
        tunnelLoads = 0;
        registerTunnelStandIn();
    }
    void TearDown() override { closeMediaWindows(); }
};

} // namespace

TEST(FSNodes, PathsKindsAndVisibility)
{
    const Tree& t = Tree::get();
    FSNodeInfo top(nullptr, "/");
    EXPECT_EQ(top.absolutePath(), "/");
    // The root path already ends in a slash, so joining a child to it must not give a double one.
    EXPECT_EQ(FSNodeInfo(&top, "Users").absolutePath(), "/Users");

    FSNodeInfo dir(nullptr, t.root.string());
    std::vector<std::string> names;
    for (const auto& n : dir.subNodes())
        names.push_back(n->lastPathComponent());
    for (const char* hidden : {".DS_Store", ".hidden.wav"})
        EXPECT_EQ(std::count(names.begin(), names.end(), hidden), 0) << hidden;
    EXPECT_EQ(std::count(names.begin(), names.end(), "a.b.jpg"), 1);
    // An empty name counts as not visible, although it does not start with a dot.
    EXPECT_FALSE(FSNodeInfo(&dir, "").isVisible());

    struct Case {
        const char* name;
        bool link, directory;
        const char* type;
        int selectDirectory;
    };
    // Asked in this order: a file after a folder sets selectDirectory back to 0.
    const Case cases[] = {
        {"LinkToFolder", true, true, "Directory", 1},
        {"a.b.jpg", false, false, "Non-Directory", 0},
        {"Folder", false, true, "Directory", 1},
        {"Song.WAV", false, false, "Non-Directory", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FSNodeInfo n(&dir, c.name);
        // For the link both answers are true: isLink looks at the entry itself, while isDirectory
        // follows it to the folder.
        EXPECT_EQ(n.isLink(), c.link);
        EXPECT_EQ(n.isDirectory(), c.directory);
        EXPECT_TRUE(n.isReadable());
        EXPECT_EQ(n.fsType(), c.type);
        // The node queries above leave their answer in this global, so it has to be read before
        // another node is asked.
        EXPECT_EQ(selectDirectory, c.selectDirectory);
    }
    // The link keeps its own path; its children are listed through it.
    FSNodeInfo link(&dir, "LinkToFolder");
    // Stops the test here if the count is wrong, because the next line indexes the first child.
    ASSERT_EQ(link.subNodes().size(), 1u);
    EXPECT_EQ(link.subNodes()[0]->absolutePath(), t / "LinkToFolder/inside.txt");
}

TEST(FSNodes, CellsDrawLinksUnderlinedWithAnArrow)
{
    const Tree& t = Tree::get();
    FSNodeModel model(t.root.string());
    FSBrowserCell cell;
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    const QModelIndex link = model.indexOfPath(t / "LinkToFolder");
    const QModelIndex folder = model.indexOfPath(t / "Folder");
    ASSERT_TRUE(link.isValid());
    ASSERT_TRUE(folder.isValid());

    const QSize size = cell.sizeHint(option, folder);
    EXPECT_EQ(size.height(), 20);
    // Only the part beyond the text is pinned, 22 pixels, so the check does not depend on which
    // font the machine has.
    EXPECT_EQ(size.width() - QFontMetrics(option.font).horizontalAdvance(QStringLiteral("Folder")), 22);
    EXPECT_TRUE(link.data(Qt::FontRole).value<QFont>().underline());
    EXPECT_FALSE(folder.data(Qt::FontRole).value<QFont>().underline());

    // The same folder icon, once with the arrow laid over it.
    const QImage plain = model.node(folder)->iconImageOfSize({16, 16}).pixmap(16).toImage();
    const QImage arrowed = model.node(link)->iconImageOfSize({16, 16}).pixmap(16).toImage();
    // Images of different sizes compare as unequal, so without this check the next one could pass
    // with no arrow drawn.
    ASSERT_EQ(plain.size(), arrowed.size());
    EXPECT_NE(plain, arrowed);

    // Painting a link row puts icon pixels in the icon part and text after it.
    QImage row(200, 20, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; a white ground makes any other colour proof that
    // something was painted.
    row.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read back.
        QPainter p(&row);
        option.rect = row.rect();
        option.palette = QApplication::palette();
        cell.paint(&p, option, link);
    }
    bool iconInk = false;
    // Scans columns 4 to 19 and rows 2 to 17, the 16 by 16 square that holds the icon in a row 20
    // high.
    for (int x = 4; x < 20; ++x)
        for (int y = 2; y < 18; ++y)
            iconInk = iconInk || row.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(iconInk);
}

TEST_F(MediaBrowserTest, OpenAllDispatchesByExactExtension)
{
    const Tree& t = Tree::get();
    struct Case {
        const char* entry;
        // textures is the number of times the tunnel window is opened, sprites the number of
        // pictures loaded. The Images folder opens it once and loads three.
        int sounds, movies, textures, sprites;
    };
    const Case cases[] = {
        {"a.b.jpg", 0, 0, 1, 1},
        {"Song.WAV", 1, 0, 0, 0},
        {"Song.Wav", 0, 0, 0, 0},
        {"MovieFolder", 0, 0, 0, 0}, // a folder of movies opens nothing
        {"Empty", 0, 0, 0, 0},       // nothing visible: nothing to open
        {"clip.mov", 0, 1, 0, 0},
        {"Sounds", 1, 0, 0, 0},
        {"Images", 0, 0, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        closeMediaWindows();
        tunnelLoads = 0;
        // The sprites live in a global, so those of the previous case have to go before the slots
        // are checked again.
        shadow_app.Empty();
        // Each entry gets a browser of its own, which closes at the end of the turn, so no
        // selection carries over to the next.
        Browser b;
        ASSERT_NE(b.controller, nullptr);
        ASSERT_TRUE(b.controller->selectPath(t / c.entry));
        maxImageN = 7;
        maxImageNX = 7; // the readouts are refreshed whatever opens
        b.controller->OpenAll();
        spin(50);
        const Opened o = openWindows();
        EXPECT_EQ(o.sounds, c.sounds);
        EXPECT_EQ(o.movies, c.movies);
        EXPECT_EQ(tunnelLoads, c.textures);
        // Looks one slot past the largest count. With three sprites, slots 0 to 2 must be filled
        // and slot 3 empty, so both a lost and a surplus picture are caught.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(shadow_app.sprite(i) != nullptr, i < c.sprites) << i;
        // maxImageNX is compared with the sprite count only for entries that open the tunnel; the
        // others have no picture count to compare.
        if (c.textures == 1) {
            EXPECT_EQ(maxImageNX.load(), c.sprites);
        }
        // A single image for the tunnel makes the fields edit its count.
        const QString shown = QString::number(MaxTextureDN != 0 ? maxImageN.load() : maxImageNX.load());
        EXPECT_EQ(b.label("displayHereMax")->text(), shown);
        EXPECT_EQ(b.label("displayHereCurrent")->text(), shown);
    }
    EXPECT_EQ(LoadTextuerF.load(), 0);
}

TEST_F(MediaBrowserTest, InspectorAndSharedPaths)
{
    const Tree& t = Tree::get();
    Browser b;
    ASSERT_TRUE(b.controller->selectPath(t / "Song.WAV"));
    const QString text = b.label("nodeInspector")->text();
    for (const char* part : {"Name: ", "Long Name: ", "Type: ", "Non-Directory"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    // The full path and the bare name go to two separate shared buffers, and other windows' code
    // picks the selection up from there.
    EXPECT_STREQ(outCHAR, (t / "Song.WAV").c_str());
    EXPECT_STREQ(outCHARs, "Song.WAV");
    EXPECT_FALSE(b.label("nodeIconWell")->pixmap().isNull());

    // Two entries of one column: "Multiple Selection" and no icon.
    QColumnView* view = b.controller->browser();
    // Takes row 0 under the same parent, so both entries are in one column. Song.WAV must not be
    // row 0 itself, or only one entry would be selected.
    const QModelIndex second = view->model()->index(0, 0, view->currentIndex().parent());
    // Select without Clear adds to the current selection. A change made in code is no click, so
    // the click handler is called by hand next.
    view->selectionModel()->select(second, QItemSelectionModel::Select);
    b.controller->browserSingleClick();
    EXPECT_EQ(b.label("nodeInspector")->text(), QStringLiteral("Multiple Selection"));
    EXPECT_TRUE(b.label("nodeIconWell")->pixmap().isNull());

    // A path longer than the shared buffer leaves the buffer as it was.
    const std::string tooLong = "/" + std::string(kOutCharSize, 'a');
    // The path is one character longer than the whole buffer, even before its terminator, and must
    // be refused, not shortened.
    b.controller->attributedInspectorStringForFSNode(FSNodeInfo(nullptr, tooLong));
    EXPECT_STREQ(outCHAR, (t / "Song.WAV").c_str());
}

TEST_F(MediaBrowserTest, CountsAreCappedAndListingsReplaced)
{
    const Tree& t = Tree::get();
    Browser b;
    // The fixture leaves MaxTextureDN at 1, so the field edits maxImageN, and 5000 is cut to the
    // cap of 999.
    b.field("MaxField")->setText(QStringLiteral("5000"));
    b.controller->OpenAll();
    EXPECT_EQ(maxImageN.load(), 999);
    EXPECT_EQ(b.label("displayHereMax")->text(), QStringLiteral("999"));
    b.field("CurrentField")->setText(QStringLiteral("5000"));
    b.controller->OpenAll();
    EXPECT_EQ(maxImageN.load(), 999);
    // The fields now edit maxImageNX. With 12 in MaxField and 3 in CurrentField the result is 3,
    // so the current value wins, and maxImageN keeps its 999.
    MaxTextureDN = 0;
    b.field("MaxField")->setText(QStringLiteral("12"));
    b.field("CurrentField")->setText(QStringLiteral("3"));
    b.controller->OpenAll();
    EXPECT_EQ(maxImageNX.load(), 3);
    EXPECT_EQ(maxImageN.load(), 999);
    EXPECT_EQ(b.label("displayHereCurrent")->text(), QStringLiteral("3"));
    // Emptied so that the OpenAll calls below do not apply the typed numbers again.
    b.field("MaxField")->clear();
    b.field("CurrentField")->clear();

    // A second listing replaces the first: the root lists many, Sounds three.
    ASSERT_TRUE(b.controller->selectPath(t.root.string()));
    b.controller->OpenAll();
    ASSERT_TRUE(b.controller->selectPath(t / "Sounds"));
    b.controller->OpenAll();
    ASSERT_EQ(soundNameArrayX.size(), 3u);
    EXPECT_EQ(soundNameArrayS, (std::vector<std::string>{"t0.wav", "t1.wav", "t2.wav"}));
    EXPECT_EQ(LastRowsCount, 3);
}

TEST_F(MediaBrowserTest, SoundOpensCycleTheTenWindowsAndBankPopups)
{
    const Tree& t = Tree::get();
    {
        Browser b;
        ASSERT_TRUE(b.controller->selectPath(t / "Song.WAV"));
        std::vector<int> classes;
        // Eleven opens cover the ten window classes and the wrap: after class 9 the counter
        // becomes (9 + 1) % 10 = 0, and the last open uses class 0 again.
        for (int i = 0; i < 11; ++i) {
            // The value before the call is the class of the window being opened; the call then
            // moves the counter on.
            const int before = openSound;
            b.controller->setOpenSoundX();
            classes.push_back(before);
            EXPECT_EQ(openSound, (before + 1) % 10);
        }
        EXPECT_EQ(classes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
        std::vector<int> seen;
        for (NQSoundController* c : NQSoundController::openWindows())
            seen.push_back(c->windowClass());
        // Sorted so the check does not depend on the order in which open windows are listed. Class
        // 0 appears twice because the eleventh open adds a window and does not reuse the first.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
    closeMediaWindows();
    EXPECT_EQ(openSound, 0); // the last window closed
    {
        // Repeats the reset with a single window: the counter goes from 0 to 1 and must return to
        // 0 on closing, not only after a full cycle.
        Browser b;
        b.controller->selectPath(t / "Song.WAV");
        b.controller->setOpenSoundX();
        EXPECT_EQ(openSound, 1);
    }
    closeMediaWindows();
    EXPECT_EQ(openSound, 0);

    for (int banks : {3, 12}) {
        SCOPED_TRACE(banks);
        {
            Browser b;
            b.popup("popupSoundBlock")->setCurrentIndex(banks - 1);
            // Qt emits activated only for a choice made by the user, so after setCurrentIndex the
            // test has to send it itself. Index banks - 1 is the entry with the number banks.
            emit b.popup("popupSoundBlock")->activated(banks - 1);
            EXPECT_EQ(SoundBlockX, banks);
        }
        // The play popup is filled when a window loads, from the bank count chosen in the earlier
        // window, so a second browser is needed to see it. The popup for the count itself keeps
        // its 12 entries.
        Browser reopened;
        QComboBox* play = reopened.popup("popupPlaySoundBlock");
        ASSERT_EQ(play->count(), banks);
        EXPECT_EQ(play->itemText(0), QStringLiteral("1"));
        EXPECT_EQ(play->itemText(banks - 1), QString::number(banks));
        EXPECT_EQ(reopened.popup("popupSoundBlock")->count(), 12);
    }

    // A load that fails still moves the cycle on: the eleventh open is the
    // first window's again.
    SoundBlockX = PlaySoundBlockX = 1;
    std::vector<std::string> nibs;
    NQAppController& shell = NQAppController::sharedNQAppController();
    // The hook sits on a shared object and holds a reference to the local nibs, so it must be
    // cleared before this test returns.
    shell.loadWindowNibHook = [&nibs](const char* nib) {
        nibs.emplace_back(nib);
        // The name is added before the test, so the size is 1 at the first load, which fails, and
        // 2 at the second, which succeeds. Of eleven loads the odd ones fail: 1, 3, 5, 7, 9 and
        // 11, the six counted below.
        return nibs.size() % 2 == 0; // every other load fails
    };
    testing::internal::CaptureStdout();
    {
        Browser b;
        b.controller->selectPath(t / "Song.WAV");
        for (int i = 0; i < 11; ++i)
            b.controller->setOpenSoundX();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    shell.loadWindowNibHook = nullptr;
    EXPECT_EQ(nibs, (std::vector<std::string>{"NQDrawerSound", "NQDrawerSoundA", "NQDrawerSoundB", "NQDrawerSoundC",
                                              "NQDrawerSoundD", "NQDrawerSoundE", "NQDrawerSoundF", "NQDrawerSoundG",
                                              "NQDrawerSoundH", "NQDrawerSoundI", "NQDrawerSound"}));
    int failures = 0;
    // Each search starts one character after the last match, so the same message is not counted
    // twice.
    for (auto at = out.find("Failed to load NQDrawerSound.nib"); at != std::string::npos;
         at = out.find("Failed to load NQDrawerSound.nib", at + 1))
        ++failures;
    EXPECT_EQ(failures, 6);
    // Eleven steps from 0 give 11 % 10 = 1, the same as if no load had failed.
    EXPECT_EQ(openSound, 1);
    openSound = 0;
}

// The banks chosen in the browser divide the window's list: the window opens
// on row 0 and its band rows lie in the chosen bank (the Eye band's offset 0
// is the bank's first row).
TEST_F(MediaBrowserTest, BanksChosenInTheBrowserPlaceTheWindowsBandRows)
{
    const Tree& t = Tree::get();
    {
        Browser b;
        // Index 2 is three banks. This browser closes at the end of the scope, and the next one
        // fills its play popup from the stored count.
        b.popup("popupSoundBlock")->setCurrentIndex(2);
        emit b.popup("popupSoundBlock")->activated(2);
    }
    Browser b;
    QComboBox* play = b.popup("popupPlaySoundBlock");
    ASSERT_EQ(play->count(), 3);
    // Index 1 is bank 2. The choice has to be made before OpenAll, since the sound window opened
    // there works with the bank chosen by then.
    play->setCurrentIndex(1);
    emit play->activated(1);
    ASSERT_TRUE(b.controller->selectPath(t / "Sounds"));
    b.controller->OpenAll();
    const std::vector<NQSoundController*> open = NQSoundController::openWindows();
    ASSERT_EQ(open.size(), 1u);
    NQSoundController* c = open.front();
    EXPECT_EQ(c->currentFileName(), "t0.wav");
    auto* eye = c->window()->findChild<QAbstractButton*>("setFrameEyeBS");
    ASSERT_NE(eye, nullptr);
    // Opening leaves the selection at row 0, outside the chosen bank; the click moves it to row 1
    // and starts the sound.
    eye->click();
    EXPECT_EQ(c->selectedRowX, 1) << "3 rows in 3 banks: bank 2 is row 1";
    EXPECT_EQ(c->currentFileName(), "t1.wav");
    EXPECT_TRUE(c->movieView()->isPlaying());
    SoundBlockX = PlaySoundBlockX = 1;
}

TEST_F(MediaBrowserTest, OpenAllReadsOldBrainData)
{
    const Tree& t = Tree::get();
    // The shared buffer is set up and cleared and the count zeroed before the load, so what is
    // read below comes from the file and not from an earlier recording.
    MAXbuffer = 6912000;
    NQSerialPort::sharedNQSerialPort().initMalloc(432000);
    NQSerialPort::sharedNQSerialPort().recCleare();
    maxploop = 0;
    Browser b;
    ASSERT_TRUE(b.controller->selectPath(t / "rec.dat"));
    b.controller->OpenAll();
    EXPECT_EQ(maxploop.load(), 1000);
    // The fixture's first raw values are 1 on CH1 and 254 on CH2.
    EXPECT_EQ(NQSerialPort::sharedNQSerialPort().getIntFromBuffer(1, 1), 1 * 4 - 512);
    // A raw value v reads back as v * 4 - 512, so 1 gives -508 and 254 gives 504, near the two
    // ends of the range.
    EXPECT_EQ(NQSerialPort::sharedNQSerialPort().getIntFromBuffer(2, 0), 254 * 4 - 512);
}

TEST(MediaPaths, TextureRowsAreBoundedAndNeverCut)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i)
        paths.push_back("/img" + std::to_string(i) + ".png");
    paths[1] = "/" + std::string(kOutCHARMRowSize - 1, 'x'); // 1000 bytes: no room in a row
    paths[2] = "/" + std::string(kOutCHARMRowSize - 2, 'y'); // 999 bytes: fits
    // 300 paths are offered, one of them too long, and filling stops when the rows run out. The
    // long path is skipped without leaving a gap, so later paths move up one: row 1 holds paths[2]
    // and row 255 holds paths[256].
    EXPECT_EQ(fillOutCHARM(paths.data(), paths.size()), kOutCHARMRows);
    EXPECT_EQ(outCHARM[0], "/img0.png");
    EXPECT_EQ(outCHARM[1], paths[2]);
    EXPECT_EQ(outCHARM[255], "/img256.png");

    // A shorter second list must also clear the rows behind it, or readers would find paths left
    // from the first.
    EXPECT_EQ(fillOutCHARM(paths.data(), 1), 1);
    EXPECT_TRUE(outCHARM[1].empty());
}

TEST(MediaPaths, DoubleClickAsksOnlyBeforeRunningCode)
{
    const Tree& t = Tree::get();
    struct Case {
        const char* entry;
        bool asks;
    };
    // app.desktop gets no execute bit here, so its kind has to be enough to ask. A folder does
    // carry execute bits and still must not ask, so the mode alone cannot decide.
    for (const Case& c : {Case{"script.sh", true}, Case{"app.desktop", true}, Case{"a.b.jpg", false},
                          Case{"Folder", false}}) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(AppControllerB::runsCode(t / c.entry), c.asks);
    }
}
