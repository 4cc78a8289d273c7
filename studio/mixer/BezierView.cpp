/*
 * Runs the window in which the brain switches of one source are edited and draws a decorative path
 * behind its controls. nibConnections binds the widgets; awakeFromNib fills them, registers the
 * view by id and starts the timer. Edits of levels and frequencies pass through setValueSliderX
 * into the current source's record in brainSWX, and setReloadSW goes the other way, refilling the
 * widgets from that record. On a timer tick the view shows new counts and hands the counts and
 * warning values of the sources to player_. Closing the window and destroying the view both end in
 * tearDown.
 */
#include "studio/mixer/BezierView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/mixer/LevelIndicator.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <map>

namespace appkit = platform::appkit;
using platform::foundation::NotificationCenter;

namespace studio {

std::atomic<int> ShowWindowBSmixer{0};
std::atomic<int> setWframeCotrolBSmixer{0};
// BSMixerX is a frame asked for in advance through setWframe, while boundsBSMixer records where
// the window last was, updated on move, resize and close.
appkit::Rect BSMixerX;
appkit::Rect boundsBSMixer;
std::atomic<int> thisIsMainWindow{0};
std::atomic<bool> needsUpdateX{false};
std::atomic<int> BrainCHBSmixerX{0}, XpositionBSmixerX{430}, YpositionBSmixerX{0}, WsizeBSmixerX{625},
    HsizeBSmixerX{570};

// Handed out by reference so that the runner can be replaced. The player's callback looks it up on
// each call, so a replacement also takes effect in mixers that are already open, and an empty
// runner makes the script count as result 0.
BrainSwitchPlayer::Runner& mixerScriptRunner()
{
    static BrainSwitchPlayer::Runner runner = [](const std::string& s) { return SimpleRunAppleScript(s); };
    return runner;
}

void registerMixerNibClasses()
{
    appkit::registerNibClass<BezierView>("BezierView");
    appkit::registerNibClass<LevelIndicator>("LevelIndicator");
    appkit::registerNibClass<appkit::ColorWell>("ColorWell");
}

// The comma expression registers the classes during static initialisation. openMixerWindow
// registers them again before loading the nib, so it does not depend on this initialiser having
// run.
[[maybe_unused]] static const bool mixerClassesRegistered = (registerMixerNibClasses(), true);

namespace {

// Both arrays are indexed by ValueKind, so their order must stay in step with that enumeration and
// with each other; the names here also build the outlet and action names.
constexpr const char* kKindNames[4] = {"PL", "PH", "FL", "FH"};
constexpr int kKindCell[4] = {BrainSwitchRecord::kPLCell, BrainSwitchRecord::kPHCell, BrainSwitchRecord::kFLCell,
                              BrainSwitchRecord::kFHCell};

// Open mixers by id: the close notification reaches a view through this map
// on the main thread, so work queued for a view that is gone finds nothing.
std::map<int, BezierView*>& liveMixers()
{
    static std::map<int, BezierView*> views;
    return views;
}

// Ids begin at 1, which leaves 0 to mean a view that was never entered in the map; tearDown tests
// for that.
int nextMixerId()
{
    static std::atomic<int> next{1};
    return next++;
}

// QString::number formats in the C locale, so the decimal sign is a point whatever the user's
// settings. fieldValue compares against this exact text, so a change of format here also changes
// how untouched fields are recognised.
QString fieldText(float v) { return QString::number(double(v), 'f', 1); }

float displayFactor(int source) { return isCoherenceSource(source) ? 10.0f : 1.0f; }

} // namespace

class BezierView::Delegate : public appkit::WindowControllerBase {
public:
    explicit Delegate(BezierView* view)
        : WindowControllerBase(view), view_(view)
    {
    }
    void windowWillClose(QWidget*) override { view_->windowWillClose(); }
    void windowDidMove(QWidget*) override { view_->windowDidMove(); }
    void windowDidResize(QWidget*) override { view_->windowDidResize(); }
    // One event drives three steps, and their order matters: windowDidBecomeMain sets
    // thisIsMainWindow before windowDidUpdate may reload, because a reload with that flag at 0
    // would request yet another one.
    void windowDidBecomeKey(QWidget*) override
    {
        view_->windowDidBecomeKey();
        view_->windowDidBecomeMain();
        view_->windowDidUpdate();
    }

private:
    BezierView* view_;
};

BezierView::BezierView(QWidget* parent)
    : QWidget(parent), player_([](const std::string& s) { return mixerScriptRunner() ? mixerScriptRunner()(s) : 0; })
{
}

BezierView::~BezierView()
{
    tearDown();
}

BezierView& BezierView::sharedBezierView()
{
    static BezierView* shared = new BezierView(nullptr); // lives for the process
    return *shared;
}

QWidget* BezierView::openMixerWindow(appkit::NibObject* owner)
{
    registerMixerNibClasses();
    return appkit::loadNibNamed(QStringLiteral("MainMenuBezierPath"), owner);
}

// The map is sorted by id, so the views come in the order in which they were registered. The
// pointers are borrowed and hold only until the view is destroyed.
std::vector<BezierView*> BezierView::openMixers()
{
    std::vector<BezierView*> out;
    for (auto& [id, v] : liveMixers()) out.push_back(v);
    return out;
}

void BezierView::nibConnections(appkit::NibConnections& c)
{
    c.outlet("BSWindow", BSWindow);
    c.outlet("SetDefaultThisChannel", SetDefaultThisChannelButton);
    c.outlet("SetDefaultAllChannel", SetDefaultAllChannelButton);
    c.outlet("SetReloadSWfromInspector", SetReloadSWfromInspectorButton);
    c.outlet("displayHere", displayHere);
    c.outlet("displayzoomHere", displayzoomHere);
    c.outlet("displayLineWidthHere", displayLineWidthHere);
    c.outlet("BrainChannelpopup", BrainChannelpopup);
    c.outlet("lineColorWell", lineColorWell);
    c.outlet("fillColorWell", fillColorWell);
    c.outlet("backgroundColorWell", backgroundColorWell);
    c.outlet("lineWidthSlider", lineWidthSlider);
    c.outlet("angleSlider", angleSlider);
    c.outlet("zoomSlider", zoomSlider);
    c.outlet("pathTypeMatrix", pathTypeMatrix);
    c.outlet("capStyleMatrix", capStyleMatrix);
    c.outlet("lineTypeMatrix", lineTypeMatrix);
    c.outlet("filledBox", filledBox);
    c.outlet("BSMAxTotalCountpopup", BSMAxTotalCountpopup);
    c.outlet("PeakAVCoherenceBandOffsetpopup", PeakAVCoherenceBandOffsetpopup);
    c.outlet("BSMaxVsliderpopup", BSMaxVsliderpopup);
    c.outlet("BSMaxFXsliderpopup", BSMaxFXsliderpopup);
    for (int k = 1; k <= kBrainSwitches; ++k) {
        c.outlet(QString("BS%1popup").arg(k), BSpopup[k - 1]);
        c.outlet(QString("BS%1Slider").arg(k), BSSlider[k - 1]);
        c.outlet(QString("BScountLevel%1").arg(k), BScountLevel[k - 1]);
        // Fields and actions carry the switch number but sliders carry a letter: for kind 2 and k
        // 3 the names are FL3Field, FLcSlider and setFL3Slider. The nib has to use exactly these
        // spellings.
        for (int kind = 0; kind < 4; ++kind) {
            c.outlet(QString("%1%2Field").arg(kKindNames[kind]).arg(k), field_[kind][k - 1]);
            c.outlet(QString("%1%2Slider").arg(kKindNames[kind]).arg(QChar('a' + k - 1)), slider_[kind][k - 1]);
            c.action(QString("set%1%2Slider").arg(kKindNames[kind]).arg(k),
                     [this, kind, k](QObject*) { valueSliderMoved(ValueKind(kind), k); });
        }
        c.action(QString("selectBS%1popup").arg(k),
                 [this, k](QObject* s) { setBS(k, appkit::indexOfSelectedItem(s)); });
        c.action(QString("setBS%1Slider").arg(k), [this, k](QObject* s) {
            setBSSliderX(k, appkit::floatValue(s));
            update();
        });
    }
    c.action("selectBrainChannelpopup", [this](QObject* s) { setBrainChannel(appkit::indexOfSelectedItem(s)); });
    c.action("selectBSMAxTotalCountpopup", [this](QObject* s) { setBSMAxTotalCount(appkit::indexOfSelectedItem(s)); });
    c.action("selectPeakAVCoherenceBandOffsetpopup",
             [this](QObject* s) { setPeakAVCoherenceBandOffset(appkit::indexOfSelectedItem(s)); });
    c.action("selectBSMaxVsliderpopup", [this](QObject* s) { setBSMaxVslider(appkit::indexOfSelectedItem(s)); });
    c.action("selectBSMaxFXsliderpopup",
             [this](QObject*) { setBSMaxFsliderpopup(appkit::indexOfSelectedItem(BSMaxFXsliderpopup)); });
    c.action("sendTextFrequencyField", [this](QObject*) { sendTextFrequencyField(); });
    c.action("sendTextLevelField", [this](QObject*) { sendTextLevelField(); });
    c.action("DefaultThisChannel", [this](QObject* s) { SetDefaultThisChannel(appkit::integerValue(s)); });
    c.action("DefaultAllChannel", [this](QObject* s) { SetDefaultAllChannel(appkit::integerValue(s)); });
    c.action("ReloadSWfromInspector", [this](QObject* s) { SetReloadSWfromInspector(appkit::integerValue(s)); });
    c.action("reloadSW", [this](QObject* s) {
        setReloadSW(appkit::integerValue(s));
        update();
    });
    // The decorative path.
    c.action("changeLineColor", [this](QObject*) {
        if (lineColorWell) setLineColor(lineColorWell->color());
        update();
    });
    c.action("changeFillColor", [this](QObject*) {
        if (fillColorWell) setFillColor(fillColorWell->color());
        update();
    });
    c.action("changeBackgroundColor", [this](QObject*) {
        if (backgroundColorWell) setBackgroundColor(backgroundColorWell->color());
        update();
    });
    c.action("changeLineWidth", [this](QObject* s) {
        const float v = appkit::floatValue(s);
        setLineWidth(v);
        appkit::setIntegerValue(displayLineWidthHere, int(v));
        update();
    });
    c.action("changeAngleSlider", [this](QObject* s) {
        const float v = appkit::floatValue(s);
        setAngle(v);
        appkit::setIntegerValue(displayHere, int(v));
        update();
    });
    c.action("changeZoomSlider", [this](QObject* s) {
        const float v = appkit::floatValue(s);
        setZoom(v);
        appkit::setIntegerValue(displayzoomHere, int(v));
        // The zoom resizes this view inside its parent, so the parent is asked to repaint the area
        // around it.
        if (parentWidget()) parentWidget()->update();
    });
    c.action("setPathType", [this](QObject* s) { setPathType(appkit::selectedTag(s)); });
    c.action("setCapStyle", [this](QObject* s) { setCapStyle(appkit::selectedTag(s)); });
    c.action("setFilled", [this](QObject* s) { setFilled(appkit::integerValue(s) != 0); });
    c.action("changeLineType", [this](QObject* s) {
        changeLineType(appkit::selectedTag(s));
        update();
    });
}

void BezierView::awakeFromNib()
{
    std::printf(" setBSMaxVsliderSaveX= %d\n", setBSMaxVsliderSaveX.load());
    std::printf(" setsetBSMaxFsliderSaveX= %d\n", setsetBSMaxFsliderSaveX.load());
    setBSMaxVslider(setBSMaxVsliderSaveX);
    setBSMaxFsliderpopup(setsetBSMaxFsliderSaveX);
    setSlider();

    // The wells carry their first colour in the nib.
    for (auto* well : {lineColorWell, fillColorWell, backgroundColorWell})
        if (well && well->property("initialColor").isValid())
            well->setColor(QColor(well->property("initialColor").toString()));
    if (lineColorWell) setLineColor(lineColorWell->color());
    if (fillColorWell) setFillColor(fillColorWell->color());
    if (backgroundColorWell) setBackgroundColor(backgroundColorWell->color());
    setLineWidth(appkit::floatValue(lineWidthSlider));
    appkit::setIntegerValue(displayLineWidthHere, int(lineWidth));
    filled = appkit::integerValue(filledBox) != 0;
    // Records the unzoomed size. setZoom scales from this value and paintEvent draws in its
    // coordinates.
    bounds_ = size();

    owner = this;
    setReloadSW(1);
    setTheXWindow(BSWindow, 1);
    // A frame left by setWframe is used for one window only, as the flag is cleared here. It must
    // come after setTheXWindow, whose standard size would otherwise overwrite it.
    if (setWframeCotrolBSmixer) {
        appkit::setFrame(BSWindow, BSMixerX);
        setWframeCotrolBSmixer = 0;
    }
    // Watching starts before the window is shown, so the events of its first appearance already
    // reach the view.
    if (BSWindow) {
        delegate_ = new Delegate(this);
        delegate_->watchWindow(BSWindow);
    }
    showTheWindow(BSWindow);

    // The id must be set before the observers are added, since their blocks copy it and later use
    // it to find the view.
    id_ = nextMixerId();
    liveMixers()[id_] = this;
    auto& center = NotificationCenter::defaultCenter();
    // The view is passed as the last argument so that tearDown can drop its observers with
    // removeObserversOf, while the block itself holds just the id.
    center.addObserver(didchangeBSfromBrainNoteNotification, [id = id_] {
        appkit::runOnMainThread([id] {
            auto it = liveMixers().find(id);
            if (it != liveMixers().end()) it->second->setSlider();
        });
    }, this);
    // Posted by the patch on its own thread: the window closes on the main thread.
    center.addObserver(BSMixerCloseWindowNotification, [id = id_] {
        appkit::runOnMainThread([id] {
            auto it = liveMixers().find(id);
            if (it != liveMixers().end()) it->second->BSMixerWindowX();
        });
    }, this);
    ShowWindowBSmixer = 1;

    timer = new QTimer(this);
    timer->setInterval(300);
    connect(timer, &QTimer::timeout, this, [this] { timerUpdate(); });
    timer->start();
}

// ---- window life ---------------------------------------------------------------

void BezierView::showBSWindow() { showTheWindow(BSWindow); }

void BezierView::showTheWindow(QWidget* window)
{
    appkit::showWindow(window);
}

void BezierView::setTheXWindow(QWidget* window, int SW)
{
    if (window)
        window->resize(SW ? 639 : 789, 650);
}

// Does not move a window that is already open: the frame waits in BSMixerX until the next
// awakeFromNib picks it up.
void BezierView::setWframe(const appkit::Rect& r)
{
    std::printf("setWframe\n");
    BSMixerX = r;
    setWframeCotrolBSmixer = 1;
}

void BezierView::closeXWindow() { closeTheWindow(BSWindow); }

void BezierView::closeTheWindow(QWidget* window)
{
    if (window)
        window->close();
}

// Reached from the close notification. Closing the window makes the delegate call windowWillClose,
// which saves the frame, clears ShowWindowBSmixer and tears the view down.
void BezierView::BSMixerWindowX() { closeXWindow(); }

void BezierView::windowWillClose()
{
    if (BSWindow)
        boundsBSMixer = appkit::frameOf(BSWindow);
    ShowWindowBSmixer = 0;
    tearDown();
}

// Called on closing and again from the destructor, so tornDown_ turns the second call into a
// no-op. Removing the observers stops new work from being queued, and erasing the map entry makes
// work already queued find nothing. The timer goes last, after which timerRunning reports false.
void BezierView::tearDown()
{
    if (tornDown_)
        return;
    tornDown_ = true;
    NotificationCenter::defaultCenter().removeObserversOf(this);
    if (id_)
        liveMixers().erase(id_);
    if (timer) {
        timer->stop();
        delete timer;
        timer = nullptr;
    }
}

bool BezierView::timerRunning() const { return timer && timer->isActive(); }

void BezierView::windowDidMove()
{
    if (BSWindow) boundsBSMixer = appkit::frameOf(BSWindow);
}

void BezierView::windowDidResize()
{
    if (BSWindow) boundsBSMixer = appkit::frameOf(BSWindow);
}

void BezierView::windowDidBecomeKey() { std::printf("windowDidBecomeKey: \n"); }

void BezierView::windowDidBecomeMain()
{
    std::printf("windowDidBecomeMain: \n");
    thisIsMainWindow = 1;
}

void BezierView::windowDidUpdate()
{
    // exchange reads and clears the flag in one step, so a request raised during the reload
    // survives for the next tick instead of being wiped out afterwards.
    if (needsUpdateX.exchange(false))
        setReloadSW(1);
}

// ---- timer and player ----------------------------------------------------------

void BezierView::timerUpdate()
{
    // Stands in for the window's update after each pass of the run loop.
    windowDidUpdate();
    NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().waven3DBSQC(BrainChannel);
    // The levels are filled from one local copy of the block instead of fetching it anew for each
    // switch.
    const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(BrainChannel);
    for (int k = 1; k <= kBrainSwitches; ++k)
        if (BScountLevel[k - 1]) BScountLevel[k - 1]->setDoubleValue(block.count(k));
    setLevelIndicator();
}

// Does more than its name says: besides placing the warning marks of the current source it gives
// the player its input. Counts and warning values are gathered for all sources, but only the
// record of the current source is passed along to supply the actions. Warning values are read
// afresh on each call, so a move of a BS slider shows up at the next tick.
void BezierView::setLevelIndicator()
{
    for (int k = 1; k <= kBrainSwitches; ++k)
        if (BScountLevel[k - 1]) BScountLevel[k - 1]->setWarningValue(WarningValueBS[BrainChannel][k - 1].load());
    BrainSwitchPlayer::Table counts, warnings;
    for (int s = 0; s < kBrainSources; ++s) {
        const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(s);
        for (int k = 1; k <= kBrainSwitches; ++k) {
            counts[s][k - 1] = block.count(k);
            warnings[s][k - 1] = WarningValueBS[s][k - 1].load();
        }
    }
    player_.applyActions(brainSWX[BrainChannel], counts, warnings);
}

// ---- editing ---------------------------------------------------------------------

QAbstractSlider* BezierView::valueSlider(ValueKind kind, int k) const
{
    // Switch numbers start at 1 and the arrays at 0. A number outside the range gives nullptr, so
    // callers that use the pointer directly have to check it.
    return (k >= 1 && k <= kBrainSwitches) ? slider_[kind][k - 1] : nullptr;
}

QLineEdit* BezierView::valueField(ValueKind kind, int k) const
{
    return (k >= 1 && k <= kBrainSwitches) ? field_[kind][k - 1] : nullptr;
}

// Gives the value setValueSliderX last stored for this kind and switch, whichever source was
// current at that moment. It is not read from the slider or from the record.
float BezierView::lastSliderValue(ValueKind kind, int k) const
{
    return (k >= 1 && k <= kBrainSwitches) ? sliderValue_[kind][k - 1] : 0.0f;
}

void BezierView::setBrainChannel(int n)
{
    BrainChannel = validBrainSource(n);
    // setReloadSW takes BrainChannel back from brainSWZ, so the new source has to be stored there
    // first; otherwise the reload would return to the previous channel.
    brainSWZ.setSource(BrainChannel);
    TargetBrainCH = BrainChannel;
    setReloadSW(1);
}

// The pop-up index serves directly as the action number, because setReloadSW adds the items in
// action order from 0. Reordering the items would change the meaning of stored records.
void BezierView::setBS(int k, int action)
{
    brainSWX[BrainChannel].setAction(k, action);
}

void BezierView::setBSMAxTotalCount(int index)
{
    // The index is kept, not the maximum it stands for: setReloadSW passes it back into this
    // method to restore both the pop-up and the scale of the level indicators.
    setmaxBScountSaveX = index;
    appkit::selectItemAtIndex(BSMAxTotalCountpopup, index);
    maxBScount = maxBScountOfIndex(index);
    for (auto* level : BScountLevel)
        if (level) level->setMaxValue(maxBScount.load());
}

void BezierView::setPeakAVCoherenceBandOffset(int index)
{
    setcoherenceSWoffsetSaveX = index;
    appkit::selectItemAtIndex(PeakAVCoherenceBandOffsetpopup, index);
    coherenceSWoffset = coherenceSWoffsetOfIndex(index);
}

void BezierView::setBSMaxVslider(int index)
{
    // The choice affects the slider ranges alone. setSlider applies the new upper limit, and the
    // levels stored in the records stay as they are, even those above it.
    setBSMaxVsliderSaveX = index;
    appkit::selectItemAtIndex(BSMaxVsliderpopup, index);
    VSlider_Max_value = VSliderMaxOfIndex(index);
    setSlider();
}

void BezierView::setBSMaxFsliderpopup(int index)
{
    setsetBSMaxFsliderSaveX = index;
    appkit::selectItemAtIndex(BSMaxFXsliderpopup, index);
    FSlider_Max_value = FSliderMaxOfIndex(index);
    setSlider();
}

void BezierView::setSlider()
{
    auto range = [](QAbstractSlider* s, float lo, float hi) {
        if (!s)
            return;
        bool ok = false;
        // A slider holds whole numbers, so its scale property says how many steps make up one
        // unit: with a scale of 10, a range of 0 to 2.5 becomes 0..25. A missing, unreadable or
        // zero scale counts as 1.
        double scale = s->property("scale").toDouble(&ok);
        if (!ok || scale == 0.0)
            scale = 1.0;
        // A new range only moves the knob: the record keeps its value.
        QSignalBlocker block(s);
        s->setRange(int(std::lround(lo * scale)), int(std::lround(hi * scale)));
    };
    for (int k = 1; k <= kBrainSwitches; ++k) {
        range(valueSlider(PLValue, k), VSlider_Min_value, VSlider_Max_value);
        range(valueSlider(PHValue, k), VSlider_Min_value, VSlider_Max_value);
        range(valueSlider(FLValue, k), FSlider_Min_value, FSlider_Max_value);
        range(valueSlider(FHValue, k), FSlider_Min_value, FSlider_Max_value);
    }
}

void BezierView::showValueInField(ValueKind kind, int k, float v)
{
    // Only the two level kinds are scaled for display. With a coherence source a PL of 0.4 reads
    // 4.0, while an FL of 12 reads 12.0 for any source.
    const bool power = kind == PLValue || kind == PHValue;
    appkit::setStringValue(valueField(kind, k), fieldText(power ? v * displayFactor(BrainChannel) : v));
}

// The common path for storing an edited level or frequency. The value must be in record units, not
// in the tenfold units a coherence field shows. It is remembered, written to the current source's
// record and shown in the field, but the slider knob is left where it is. A switch number or kind
// out of range is ignored.
void BezierView::setValueSliderX(ValueKind kind, int k, float v)
{
    if (k < 1 || k > kBrainSwitches || kind < PLValue || kind > FHValue)
        return;
    sliderValue_[kind][k - 1] = v;
    brainSWX[BrainChannel].setFloatCell(BrainSwitchRecord::switchCell(kKindCell[kind], k), v);
    showValueInField(kind, k, v);
}

void BezierView::moveBox(int k)
{
    const BrainSwitchRecord& r = brainSWX[BrainChannel];
    // Rectangles are numbered in the opposite direction to the switches: switch 1 moves rectangle
    // 8 and switch 8 moves rectangle 1.
    setBSrectangle(9 - k, r.PL(k), r.PH(k), r.FL(k), r.FH(k));
}

void BezierView::valueSliderMoved(ValueKind kind, int k)
{
    // The BS mix window hears of the change before the value is stored.
    updateWaterfallBSGraph();
    setValueSliderX(kind, k, appkit::floatValue(valueSlider(kind, k)));
    update();
    // moveBox reads the record, so it has to follow setValueSliderX; called earlier it would place
    // the box by the old value.
    moveBox(k);
}

// Stores the warning value for the current source only. The mark on the level indicator follows
// when setLevelIndicator next runs.
void BezierView::setBSSliderX(int k, float v)
{
    if (k >= 1 && k <= kBrainSwitches)
        WarningValueBS[BrainChannel][k - 1] = v;
}

void BezierView::updateWaterfallBSGraph()
{
    NotificationCenter::defaultCenter().postNotificationName(WaterfallBSupdateNotification);
}

namespace {

// The value of a field as the user left it: its cell's exact value while the
// field still shows that value rounded, nothing for text that is no number.
bool fieldValue(const QLineEdit* field, float cell, float factor, float& out)
{
    if (!field)
        return false;
    // A cell holding 12.34 is shown as 12.3. While the text still says 12.3 the exact 12.34 is
    // returned, so sending a whole group of fields does not round the values the user never
    // edited.
    if (field->text() == fieldText(cell * factor)) {
        out = cell;
        return true;
    }
    const float v = appkit::floatValue(field);
    if (!std::isfinite(v))
        return false;
    // Undoes the display factor: 5.0 typed for a coherence source becomes 0.5. On the failing
    // paths above, out is left unset, so callers may use it only after a true result.
    out = v / factor;
    return true;
}

} // namespace

void BezierView::sendTextFrequencyField()
{
    // A reference to the same record that setValueSliderX writes, so moveBox in the second loop
    // already sees the new frequencies.
    const BrainSwitchRecord& r = brainSWX[BrainChannel];
    for (int k = 1; k <= kBrainSwitches; ++k) {
        float v;
        if (fieldValue(valueField(FLValue, k), r.FL(k), 1.0f, v)) setValueSliderX(FLValue, k, v);
        if (fieldValue(valueField(FHValue, k), r.FH(k), 1.0f, v)) setValueSliderX(FHValue, k, v);
    }
    for (int k = 1; k <= kBrainSwitches; ++k) moveBox(k);
    update();
    // setValueSliderX does not move the knobs. The flag makes the next windowDidUpdate reload the
    // window, which brings the sliders in line with the typed values.
    needsUpdateX = true;
}

void BezierView::sendTextLevelField()
{
    const BrainSwitchRecord& r = brainSWX[BrainChannel];
    // The fields show the cell times this factor, so fieldValue needs the same number both to
    // recognise an untouched text and to convert a typed one back.
    const float f = displayFactor(BrainChannel);
    for (int k = 1; k <= kBrainSwitches; ++k) {
        float v;
        if (fieldValue(valueField(PLValue, k), r.PL(k), f, v)) setValueSliderX(PLValue, k, v);
        if (fieldValue(valueField(PHValue, k), r.PH(k), f, v)) setValueSliderX(PHValue, k, v);
    }
    for (int k = 1; k <= kBrainSwitches; ++k) moveBox(k);
    update();
    needsUpdateX = true;
}

// Refills the window from the stored records; the argument is ignored. The source comes from
// brainSWZ, but the switch values and actions shown come from that source's entry in brainSWX.
void BezierView::setReloadSW(int)
{
    // A loaded record may name any number: keep to the ten sources.
    BrainChannel = validBrainSource(brainSWZ.source());
    VSlider_Max_value = isCoherenceSource(BrainChannel) ? VSlider_Max_valueCoherence.load() : VSlider_Max_valuePower.load();
    // The ranges are set before the slider values below, because a Qt slider clamps a value to the
    // range it has at that moment.
    setSlider();

    if (BrainChannelpopup) {
        appkit::removeAllItems(BrainChannelpopup);
        // The items are rebuilt on each reload because their texts depend on DeviceConfig.
        for (const std::string& item : brainChannelItems(DeviceConfig))
            appkit::addItemWithTitle(BrainChannelpopup, QString::fromStdString(item));
        appkit::selectItemAtIndex(BrainChannelpopup, BrainChannel);
    }
    const BrainSwitchRecord& r = brainSWX[BrainChannel];
    for (int k = 1; k <= kBrainSwitches; ++k) {
        QComboBox* popup = BSpopup[k - 1];
        if (!popup)
            continue;
        appkit::removeAllItems(popup);
        for (int a = 0; a < kBrainSwitchActions; ++a)
            appkit::addItemWithTitle(popup, QString::fromLatin1(brainSwitchActionText(a)));
        appkit::selectItemAtIndex(popup, r.action(k));
    }
    for (int k = 1; k <= kBrainSwitches; ++k) {
        for (int kind = 0; kind < 4; ++kind) {
            // Reads the cell setValueSliderX writes, through the same kKindCell lookup, so an edit
            // and a later reload agree on its place. The field gets the display form and the
            // slider the plain value.
            const float v = r.floatCell(BrainSwitchRecord::switchCell(kKindCell[kind], k));
            showValueInField(ValueKind(kind), k, v);
            if (QLineEdit* f = valueField(ValueKind(kind), k)) f->setEnabled(true);
            appkit::setFloatValue(valueSlider(ValueKind(kind), k), v);
        }
    }
    redraw();
    for (auto& row : field_)
        for (QLineEdit* f : row) {
            // This method runs many times, so a field that already has its validator is skipped
            // instead of being given another.
            if (!f || f->validator())
                continue;
            auto* validator = new QDoubleValidator(f);
            // The C locale makes the validator expect a decimal point, matching the text that
            // fieldText writes.
            validator->setLocale(QLocale::c());
            validator->setNotation(QDoubleValidator::StandardNotation);
            f->setValidator(validator);
        }
    setBSMAxTotalCount(setmaxBScountSaveX);
    setPeakAVCoherenceBandOffset(setcoherenceSWoffsetSaveX);
    // While the flag is 0 the reload is requested again, to be repeated at the next
    // windowDidUpdate.
    if (thisIsMainWindow == 0)
        needsUpdateX = true;
}

void BezierView::SetDefaultThisChannel(int)
{
    // Must come first: it sets maxBScount, from which the warning values below are taken as one
    // half, so a maximum of 40 would give 20.
    setBSMAxTotalCount(0);
    TargetBrainCH = BrainChannel;
    BrainSwitchRecord& r = brainSWX[BrainChannel];
    setDefaultSwitchWindows(r, isCoherenceSource(BrainChannel));
    // The reload below reads its source from brainSWZ, so the fresh record is copied there before
    // setReloadSW runs.
    brainSWZ = r;
    for (int k = 0; k < kBrainSwitches; ++k) WarningValueBS[BrainChannel][k] = maxBScount * 0.5f;
    setReloadSW(1);
    update();
}

void BezierView::SetDefaultAllChannel(int)
{
    initbrainSWX();
    // Makes record 0 the loaded one, so the window next shows the source which that record names,
    // whatever channel was selected before.
    brainSWZ = brainSWX[0];
    setReloadSW(1);
    update();
}

void BezierView::SetReloadSWfromInspector(int) { update(); }

// ---- decorative path -------------------------------------------------------------

void BezierView::setLineColor(const QColor& c) { if (c != lineColor) lineColor = c; }
void BezierView::setFillColor(const QColor& c) { if (c != fillColor) fillColor = c; }
void BezierView::setBackgroundColor(const QColor& c)
{
    // An unchanged colour returns early, which spares the palette change that would otherwise
    // spread to the child widgets.
    if (c == backgroundColor)
        return;
    backgroundColor = c;
    // The texts of the labels, check boxes and group titles stand on the Back
    // colour: on a dark one they take a light colour, on a light one they
    // keep the window's own.
    QPalette texts;
    if (c.isValid() && darkBack(c)) {
        texts.setColor(QPalette::Active, QPalette::WindowText, kLightText);
        texts.setColor(QPalette::Inactive, QPalette::WindowText, kLightText);
        // Disabled texts get a dimmer version of the light colour, so they can still be told from
        // enabled ones.
        texts.setColor(QPalette::Disabled, QPalette::WindowText, kLightText.darker(150));
    }
    // Child widgets inherit the roles set here. On a light or invalid colour the palette has none
    // set, which drops an earlier light text colour and returns to the inherited one.
    setPalette(texts);
}

bool BezierView::darkBack(const QColor& back)
{
    // Black text reads worse than white on the colour when its contrast
    // (relative luminance, as the web's contrast rule weighs it) is lower.
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = back.toRgb();
    const double l = 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
    // The left side is the contrast of black text, the right side that of white. Black, with l =
    // 0, gives 1 < 21 and is dark; white gives 21 < 1 and is not. The two meet near l = 0.18, so a
    // middle grey of about 0.21 still counts as light.
    return (l + 0.05) / 0.05 < 1.05 / (l + 0.05);
}
void BezierView::setPath(const QPainterPath& p) { path = p; }
// Rounds down to whole widths: 2.7 becomes 2, and a value from 0 up to 1 becomes 0, which Qt draws
// as a line one pixel wide.
void BezierView::setLineWidth(float w) { lineWidth = std::floor(w); }
void BezierView::setAngle(float a) { angle = a; }

void BezierView::setZoom(float z)
{
    // Written as a negated comparison so that a NaN is turned away as well.
    if (!(z > 0.0f))
        return; // a zero or negative zoom would collapse the view
    // Taken before the resize, because boundsSize falls back on the current widget size when no
    // bounds are stored. Keeping it in bounds_ makes zooms absolute: a 400 x 300 view becomes 800
    // x 600 at 2 and then 200 x 150 at 0.5, not 400 x 300.
    const QSizeF b = boundsSize();
    zoom_ = z;
    resize(int(std::lround(b.width() * z)), int(std::lround(b.height() * z)));
    bounds_ = b;
}

QSizeF BezierView::boundsSize() const
{
    return bounds_.isValid() && !bounds_.isEmpty() ? bounds_ : QSizeF(size());
}

void BezierView::changeLineType(int tag)
{
    // dashCount tells drawPath how many entries count, so values left over from a longer pattern
    // do no harm. An unknown tag keeps the present line type.
    switch (tag) {
    case 0:
        dashCount = 0;
        break;
    case 1:
        dashArray[0] = 5, dashArray[1] = 5;
        dashCount = 2;
        break;
    case 2:
        dashArray[0] = 8, dashArray[1] = 3, dashArray[2] = 8;
        dashCount = 3;
        break;
    case 3:
        dashArray[0] = 9, dashArray[1] = 6, dashArray[2] = 3;
        dashCount = 3;
        break;
    default:
        break;
    }
}

QPainterPath BezierView::shapePath(int type, double w, double h)
{
    // The shapes are built around the origin, since drawPath moves the origin to the middle of the
    // view. The shorter side governs, less a margin of 20 at each end.
    const double m = std::min(w, h);
    QPainterPath p;
    switch (type) {
    case 0: {
        // Dividing by the root of 2 makes the diagonal m - 40: with m = 240 the side is about
        // 141.4 and the corners lie on the circle of type 1, whose diameter is 200.
        const double s = (m - 40.0) / std::sqrt(2.0);
        p.addRect(QRectF(-s / 2, -s / 2, s, s));
        break;
    }
    case 1: {
        const double s = m - 40.0;
        p.addEllipse(QRectF(-s / 2, -s / 2, s, s));
        break;
    }
    case 2: {
        const double r = m * 0.5 - 20.0;
        // Moves to the start of the arc first; without it arcTo would draw a line from the origin
        // to that point. The arc then runs 45 degrees counter-clockwise from the right-hand side.
        p.arcMoveTo(QRectF(-r, -r, 2 * r, 2 * r), 0.0);
        p.arcTo(QRectF(-r, -r, 2 * r, 2 * r), 0.0, 45.0);
        break;
    }
    case 3:
        p.moveTo(-(m - 40.0) / 2, 0.0);
        p.lineTo((m - 40.0) / 2, 0.0);
        break;
    default:
        break;
    }
    return p;
}

void BezierView::paintEvent(QPaintEvent*)
{
    const QSizeF b = boundsSize();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the drawing uses unzoomed coordinates, which is why the fill and the shapes
    // take their size from boundsSize and not from the widget.
    p.scale(zoom_, zoom_);
    p.fillRect(QRectF(QPointF(0, 0), b), backgroundColor);
    // Types 0..3 are rebuilt on each paint to fit the present bounds. For other types the path
    // last given to setPath stays in use.
    if (pathType >= 0 && pathType <= 3)
        setPath(shapePath(pathType, b.width(), b.height()));
    // With no path drawn, nothing can run through the texts, so the patches are not needed either.
    if (path.isEmpty())
        return;
    drawPath(p, b);
    // Has to follow drawPath to cover the parts of the path behind words. The child widgets paint
    // after their parent, so their texts end up on top of the patches.
    backControls(p);
}

void BezierView::drawPath(QPainter& p, const QSizeF& b)
{
    QPen pen(lineColor);
    pen.setWidthF(lineWidth);
    pen.setCapStyle(capStyle == 1 ? Qt::SquareCap : capStyle == 2 ? Qt::RoundCap : Qt::FlatCap);
    const int dashes = int(dashCount);
    if (dashes > 0) {
        // The pen measures dashes in line widths.
        const double unit = lineWidth > 0 ? lineWidth : 1.0;
        QList<qreal> pattern;
        for (int i = 0; i < dashes && i < 3; ++i) pattern << std::max(0.01, double(dashArray[i]) / unit);
        // Qt expects dash and gap pairs: 8, 3, 8 becomes 8, 3, 8, 8, 3, 8, so dashes and gaps swap
        // places on the second pass.
        if (pattern.size() % 2) pattern << pattern; // an odd pattern repeats, as the platform's does
        pen.setDashPattern(pattern);
    }
    p.save();
    // Moving the origin before rotating makes the shape turn about the middle of the view instead
    // of its top left corner.
    p.translate(b.width() / 2, b.height() / 2);
    // Angles turn counter-clockwise on the screen.
    p.rotate(-angle);
    p.setPen(pen);
    p.drawPath(path);
    // The fill is laid over the stroke, so on a closed shape it hides the inner half of the
    // outline.
    if (filled)
        p.fillPath(path, fillColor);
    p.restore();
}

QList<QRect> BezierView::textPatches() const
{
    QList<QRect> patches;
    for (QWidget* w : findChildren<QWidget*>()) {
        // Separate windows do not lie on this view, and hidden children show no text that needs a
        // patch.
        if (w->isWindow() || !w->isVisibleTo(this))
            continue;
        QRect r;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty())
                continue;
            // Measures the text as aligned inside the label, so the empty part of a wide label
            // does not blot out the path.
            r = w->style()->itemTextRect(label->fontMetrics(), label->contentsRect(), int(label->alignment()),
                                         label->isEnabled(), label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w);
                   button && (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w))) {
            QStyleOptionButton opt;
            opt.initFrom(button);
            opt.text = button->text();
            const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
            const QRect mark =
                w->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, w);
            QRect text =
                w->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, w);
            // The style's contents rectangle may reach across the whole button, so it is cut to
            // the width of the text plus 4 pixels. Joined with the indicator it makes one patch.
            text.setWidth(std::min(text.width(), button->fontMetrics().horizontalAdvance(button->text()) + 4));
            r = mark | text;
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            if (box->title().isEmpty())
                continue;
            QStyleOptionGroupBox opt;
            opt.initFrom(box);
            opt.text = box->title();
            opt.subControls = QStyle::SC_GroupBoxLabel;
            opt.lineWidth = 1;
            r = w->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
        } else {
            // Fields, pop-ups, buttons and indicators paint their own face;
            // a slider's groove lets the path show beside it.
            continue;
        }
        // findChildren also returns nested widgets, so the rectangle is mapped from its own widget
        // to this view. One extra pixel on each side covers the edges of the letters.
        if (r.isValid())
            patches << QRect(w->mapTo(this, r.topLeft()), r.size()).adjusted(-1, -1, 1, 1);
    }
    return patches;
}

void BezierView::backControls(QPainter& p) const
{
    // The path is decoration behind a window full of controls: the texts of
    // the labels, check boxes and group titles stand on the view's own Back
    // colour, so that a thick, dashed or filled path never runs through a
    // word, and is seen everywhere else.
    p.resetTransform();
    // The rectangles are in widget pixels, hence the reset of the transform; with the zoom still
    // in force they would be scaled and miss their texts. Smoothing is off to give the patches
    // sharp edges.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& r : textPatches())
        p.fillRect(r, backgroundColor);
}

} // namespace studio
