/*
 * Drives one graph window from three sides: user actions, requests left in the variables behind
 * kind_, and a repeating tick. Opening fills the popups, restores stored settings and shows the
 * window; closing undoes the count and stops the tick. Actions send a control's value to whichever
 * of the two views is visible, so switching views has to send the controls again. The value and
 * frequency read-outs are derived from slider positions held in members, which the tick recomputes
 * from. Subclasses supply the channel handling, the second axis and hooks at fixed points of
 * opening, ticking and closing.
 */
#include "studio/graphs/GraphWindowController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "engine/FFTCore.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/shell/ClockText.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;
using platform::foundation::NotificationCenter;

float gainScaleOfChannel(int channel)
{
    return static_cast<float>(1.0 / engine::gainFactor(gainIndexOfChannel(channel)));
}

QString timeStamp(long index, int sampleSpeed)
{
    // A rate of zero or below is raised to 1 before it is passed on. The text is copied into the
    // QString, so the local buffer may go away on return.
    char buf[64];
    return QString::fromLatin1(clockText(index, std::max(1, sampleSpeed), buf, sizeof buf));
}

// The position of each title is the number that selectX2 acts on: 0 and 1 pick the view, 2 to 6 a
// fixed alpha, 7 to 9 an animation. Moving or inserting a title means changing the ranges and
// tables there and in timerUpdate.
const QStringList& GraphWindowController::viewAndAlphaTitles()
{
    static const QStringList titles{"Normal View",      "Full View",  "Alpha 1.0", "Alpha 0.8",
                                    "Alpha 0.6",        "Alpha 0.4",  "Alpha 0.2", "Alpha Animation 1.0 .. 0.0",
                                    "Alpha Animation 1.0 .. 0.2", "Alpha Animation 0.8 .. 0.4"};
    return titles;
}

// kind is kept by reference, so it must outlive the controller. Its members are references
// themselves, which is why code here can write through the const kind_ and reach other controllers
// of the same kind.
GraphWindowController::GraphWindowController(const GraphWindowKind& kind, bool shared, QObject* parent)
    : WindowControllerBase(parent), kind_(kind), shared_(shared)
{
    maxFX = kind.startMaxF;
    // Every instance ticks on its own; the shared one for the whole process.
    timer_ = new QTimer(this);
    timer_->setInterval(10);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { timerUpdate(); });
    timer_->start();
}

GraphWindowController::~GraphWindowController()
{
    if (timer_)
        timer_->stop();
    // Removal goes by owner: awakeFromNib registered the close observer with this as its last
    // argument.
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

bool GraphWindowController::timerRunning() const { return timer_ && timer_->isActive(); }

// The slider prefix goes into the outlet names of the H and W sliders only, but into the action
// names of all four. With the prefix "DBar" the V slider is the outlet VSlider with the action
// changeDBarVSlider.
void GraphWindowController::nibConnections(appkit::NibConnections& c)
{
    const QString p = QString::fromLatin1(kind_.sliderPrefix);
    c.outlet("window", window);
    c.outlet("popup", popup);
    c.outlet("popup2", popup2);
    c.outlet(QString::fromLatin1(kind_.normalViewName), normalView);
    c.outlet(QString::fromLatin1(kind_.fullViewName), fullView);
    c.outlet("lineColorWell", lineColorWell);
    c.outlet("backgroundColorWell", backgroundColorWell);
    c.outlet("cursorColorWell", cursorColorWell);
    c.outlet("colorStyleMatrix", colorStyleMatrix);
    c.outlet("lineStyleMatrix", lineStyleMatrix);
    c.outlet("cursorON", cursorON);
    c.outlet(p + "HSlider", HSlider);
    c.outlet(p + "WSlider", WSlider);
    c.outlet("VSlider", VSlider);
    c.outlet("FSlider", FSlider);
    c.outlet("V2Slider", V2Slider);
    c.outlet("displayLtext", displayLtext);
    c.outlet("displayRtext", displayRtext);
    c.outlet("displayL2text", displayL2text);
    c.outlet("displayR2text", displayR2text);
    c.outlet("currentVXField", currentVXField);
    c.outlet("currentV2Field", currentV2Field);
    c.outlet("currentV2XField", currentV2XField);
    c.outlet("BackField", BackField);
    c.outlet("displayHeremaxV", displayHeremaxV);
    c.outlet("displayHeremaxF", displayHeremaxF);
    c.outlet("displayHerecurrentV", displayHerecurrentV);
    c.outlet("displayHerecurrentF", displayHerecurrentF);
    c.outlet("displayHereploop", displayHereploop);
    c.outlet("displayHereFPS", displayHereFPS);
    c.outlet("displayHereFFTpoint", displayHereFFTpoint);
    c.outlet("displayHereSampleSpeed", displayHereSampleSpeed);
    c.action("select", [this](QObject* s) { select(s); });
    c.action("runAgain", [this](QObject* s) { runAgain(s); });
    c.action("select2", [this](QObject* s) { select2(s); });
    c.action("changeLineColor", [this](QObject* s) { changeLineColor(s); });
    c.action("changeBackgroundColor", [this](QObject* s) { changeBackgroundColor(s); });
    c.action("changeCursorColor", [this](QObject* s) { changeCursorColor(s); });
    c.action("changeColorStyleType", [this](QObject* s) { changeColorStyleType(s); });
    c.action("changeLineStyleType", [this](QObject* s) { changeLineStyleType(s); });
    c.action("changecursor", [this](QObject* s) { changecursor(s); });
    c.action("change" + p + "HSlider", [this](QObject* s) { changeHSlider(s); });
    c.action("change" + p + "WSlider", [this](QObject* s) { changeWSlider(s); });
    c.action("change" + p + "VSlider", [this](QObject* s) { changeVSlider(s); });
    c.action("change" + p + "FSlider", [this](QObject* s) { changeFSlider(s); });
}

// The outlets are plain widgets, so the setters are reached by a dynamic_cast. The result is null
// when the outlet is not connected or the widget does not implement GraphViewControls, and callers
// have to test it.
GraphViewControls* GraphWindowController::visibleView() const
{
    QWidget* v = viewA_ == 1 ? fullView : normalView;
    return dynamic_cast<GraphViewControls*>(v);
}

void GraphWindowController::setShown(QWidget* w, bool shown)
{
    if (w)
        w->setHidden(!shown);
}

void GraphWindowController::selectChannelItem(int n)
{
    if (popup && n >= 0 && n < popup->count())
        appkit::selectItemAtIndex(popup, n);
}

void GraphWindowController::setReadout(QLabel* field, double v)
{
    // Positive numbers with 1 integer and 3 fraction digits, fixed.
    if (field)
        field->setText(QString::asprintf("%.3f", v));
}

void GraphWindowController::setReadoutText(QLabel* field, const QString& text)
{
    if (field)
        field->setText(text);
}

QString GraphWindowController::readout(const QString& name) const
{
    // Searches by object name rather than through the outlets: "maxV" finds the label
    // displayHeremaxV. Without a window or such a label the result is an empty string.
    auto* l = window ? window->findChild<QLabel*>("displayHere" + name) : nullptr;
    return l ? l->text() : QString();
}

// Brings the widgets in line with viewA_. The full view is also raised so that siblings do not
// cover it, and the hook runs last, when both views already have their new visibility.
void GraphWindowController::showViewsByMode()
{
    const bool full = viewA_ == 1;
    setShown(fullView, full);
    if (full && fullView)
        fullView->raise();
    setShown(normalView, !full);
    viewModeApplied();
}

// ---- requests ---------------------------------------------------------------

void GraphWindowController::setWframe(const appkit::Rect& r)
{
    // Only an opening window takes this frame: awakeFromNib applies it and clears the flag, and
    // the tick does not look at it.
    kind_.frame = r;
    kind_.frameFlag = 1;
}

// Only stores the value. A window takes it when it opens or while its alpha animation runs.
void GraphWindowController::setWindowAlphaValue(float a) { kind_.alpha = a; }

void GraphWindowController::setWindowColorValue(const QColor& c)
{
    // The count of 3 is used up by ticks of any controller of the kind, the shared instance
    // included. Repeating the request gives a window its turn even when the shared instance ticks
    // first. The colour is stored before the flag and count that announce it.
    kind_.requestedColour = c;
    kind_.colourFlag = 1;
    kind_.colourCount = 3;
}

void GraphWindowController::setBackgroundColorWellA(const QColor& c)
{
    // Colours this instance's own well if it has one; the stored copy and its flag hand the colour
    // to the next window that opens.
    if (backgroundColorWell)
        backgroundColorWell->setColor(c);
    kind_.bkColor = c;
    kind_.bkFlag = 1;
}

void GraphWindowController::setDemoNumberAtoC(int n)
{
    // The value is written before the count, because the tick tests the count first and then reads
    // the value.
    kind_.chanValue = n;
    kind_.chanCount = kind_.requestCount;
}

void GraphWindowController::setDemoNumberBtoC(int n)
{
    kind_.viewValue = n;
    kind_.viewCount = kind_.requestCount;
}

// ---- opening ----------------------------------------------------------------

void GraphWindowController::pushControls()
{
    // Only the visible view is served. The hidden one misses changes made meanwhile, so selectX2
    // calls this again after a switch.
    GraphViewControls* v = visibleView();
    if (!v)
        return;
    if (backgroundColorWell)
        v->setBackgroundColor(backgroundColorWell->color());
    if (lineColorWell)
        v->setLineColor(lineColorWell->color());
    if (cursorColorWell)
        v->setCursorColor(cursorColorWell->color());
    if (HSlider)
        v->setGainH(appkit::floatValue(HSlider));
    if (WSlider)
        v->setWidthW(appkit::floatValue(WSlider));
    if (VSlider)
        v->setCursorV(appkit::floatValue(VSlider));
    if (FSlider)
        v->setCursorF(appkit::floatValue(FSlider));
    // The style chosen in the matrix is not re-read.
    v->setColorStyleType(0);
}

void GraphWindowController::awakeFromNib()
{
    // The shared instance has no window to set up and must not count as an open one.
    if (shared_)
        return;
    // Comes first, because the layout takes its measurements from the nib before anything is
    // moved.
    layOutAtOpening();
    kind_.openCount = kind_.openCount + 1;
    std::printf(kind_.openTrace, kind_.openCount.load());
    std::fflush(stdout);
    // The close notification may come from any thread: the close runs on
    // the window's thread, and only while this controller still exists.
    QPointer<GraphWindowController> self(this);
    observer_ = NotificationCenter::defaultCenter().addObserver(
        kind_.closeNotification,
        [self] {
            appkit::runOnMainThread([self] {
                if (self)
                    self->closeXWindow();
            });
        },
        this);
    // The flag is cleared once a well has taken the colour, so a stored background serves a single
    // opening. Without a well it stays pending.
    if (kind_.bkFlag.load() && backgroundColorWell) {
        backgroundColorWell->setColor(kind_.bkColor);
        kind_.bkFlag = 0;
    }
    showViewsByMode();
    if (popup) {
        // The list for configuration 3 is the fallback; it remains when DeviceConfig lies outside
        // 0 to 3.
        appkit::removeAllItems(popup);
        for (const QString& t : channelTitles(3))
            appkit::addItemWithTitle(popup, t);
        const int config = DeviceConfig.load();
        if (config >= 0 && config <= 3) {
            appkit::removeAllItems(popup);
            for (const QString& t : channelTitles(config))
                appkit::addItemWithTitle(popup, t);
        }
    }
    if (DeviceConfig.load() == 0) {
        if (popup)
            popup->setCurrentIndex(popup->findText("CH 1"));
        if (GraphViewControls* v = visibleView())
            v->setDemoNumber(oneChannelMode());
        selectX(oneChannelMode());
    }
    if (popup2) {
        appkit::removeAllItems(popup2);
        for (const QString& t : viewAndAlphaTitles())
            appkit::addItemWithTitle(popup2, t);
    }
    // Cursor positions are percentages of their scale, so 50 is the middle. They are set before
    // setGainValue, which already writes the cursor read-out from currentVX.
    currentVX = 50;
    maxVX = 20;
    currentFX = 50;
    maxFX = kind_.startMaxF;
    setGainValue(kind_.gain);
    // Runs after the stored background above, so this colour wins when both are pending, and
    // before pushControls, which carries the well's colour to the view. An invalid colour leaves
    // the flag set for a later opening.
    if (kind_.colourAtOpening.load() && kind_.requestedColour.isValid() && backgroundColorWell) {
        backgroundColorWell->setColor(kind_.requestedColour);
        kind_.colourAtOpening = 0;
    }
    pushControls();
    pushExtras();
    if (DeviceConfig.load() == 0) {
        selectX(oneChannelMode());
    } else {
        setShown(VSlider, true);
        setShown(currentVXField, true);
        setShown(V2Slider, false);
        setShown(currentV2Field, false);
        setShown(currentV2XField, false);
    }
    if (window) {
        watchWindow(window);
        keepFrameIn(&kind_.bounds);
        showTheWindow(window);
        // Applied after showTheWindow, so the requested frame is the one that stays. Clearing the
        // flag limits it to one opening.
        if (kind_.frameFlag.load()) {
            appkit::setFrame(window, kind_.frame);
            kind_.frameFlag = 0;
        }
        afterFrame();
    }
    // The first opening gives the grid white only when nothing has given it a
    // colour yet: a colour loaded from the preferences (or chosen on the
    // Display tab) before it stays.
    if (!kind_.firstTime.load()) {
        if (std::all_of(kind_.gridColour, kind_.gridColour + 4, [](float c) { return c == 0.0f; }))
            std::fill(kind_.gridColour, kind_.gridColour + 4, 1.0f);
        kind_.firstTime = 1;
    }
    if (window) {
        appkit::setWindowAlpha(window, kind_.alpha);
        appkit::setStatusLevel(window, kind_.front.load() != 0);
    }
    kind_.shown = 1;
    // The count falls again when windows close, so this branch runs whenever no other window of
    // the kind is open, not just once per process. It restores the stored channel, view and alpha
    // choices; further windows skip that.
    if (kind_.openCount.load() <= 1) {
        const int ch = restoredChannel();
        if (GraphViewControls* v = visibleView())
            v->setDemoNumber(ch);
        if (popup)
            appkit::selectItemAtIndex(popup, ch);
        selectX(ch);
        if (kind_.viewMode.load() != 0)
            selectX2(1);
        // Values 0 and 1 in the list are view choices, so only numbers from 2 up mean a stored
        // alpha. This does not disturb the full view restored just above, because alpha choices
        // leave viewA_ alone.
        if (kind_.alphaChoice.load() > 1)
            selectX2(kind_.alphaChoice);
    } else {
        showViewsByMode();
    }
}

// ---- choices ----------------------------------------------------------------

void GraphWindowController::select(QObject*)
{
    // A negative index means nothing is selected; the request, the view and the stored choice are
    // then left as they are.
    const int n = appkit::indexOfSelectedItem(popup);
    if (n < 0)
        return;
    // The user's choice is newer than a channel request still pending (the
    // start-up one of choice 0 lasts the window's first ticks, which a busy
    // machine may give after this): it would undo the choice.
    kind_.chanCount = 0;
    popupselectX = n;
    if (GraphViewControls* v = visibleView()) {
        v->setDemoNumber(n);
        v->viewWidget()->update();
    }
    // Kept for the kind as a whole: restoredChannel returns it by default when a first window
    // opens.
    kind_.channelChoice = n;
    selectX(n);
}

void GraphWindowController::runAgain(QObject* s) { select(s); }

void GraphWindowController::select2(QObject*)
{
    const int n = appkit::indexOfSelectedItem(popup2);
    if (n < 0)
        return;
    kind_.viewCount = 0; // as for the channel: a pending request would undo the choice
    if (GraphViewControls* v = visibleView()) {
        // Goes to the view that is visible before the choice takes effect; selectX2 may then
        // switch to the other one.
        v->setDemoNumber2(n);
        v->viewWidget()->update();
    }
    selectX2(n);
}

// Carries out one entry of the view and alpha list, for the user, a request or an opening. View
// choices do not stop a running alpha animation; a fixed alpha does. Whatever the entry, the
// visible view is then given the controls and the channel again.
void GraphWindowController::selectX2(int n)
{
    if (popup2 && n >= 0 && n < popup2->count())
        appkit::selectItemAtIndex(popup2, n);
    viewChoiceMade(n);
    if (n > 1)
        kind_.alphaChoice = n;
    static const float fixed[] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    if (n == 0 || n == 1) {
        viewA_ = n;
        kind_.viewMode = n;
    } else if (n >= 2 && n <= 6) {
        alphaAnime_ = 0;
        // Entry 4, "Alpha 0.6", reads fixed[2], which is 0.6. The value goes to the window only;
        // kind_.alpha keeps its own, and a later animation continues from there.
        if (window)
            appkit::setWindowAlpha(window, fixed[n - 2]);
    } else if (n >= 7 && n <= 10) {
        // Entries 7, 8 and 9 become modes 1, 2 and 3, the row numbers of the bounds table in
        // timerUpdate.
        alphaAnime_ = n - 6;
    } else {
        std::printf("Invalid item\n");
        std::fflush(stdout);
    }
    showViewsByMode();
    pushControls();
    if (GraphViewControls* v = visibleView()) {
        v->setDemoNumber(popupselectX);
        v->viewWidget()->update();
    }
    // The channel re-applied here is popupselectX, not the popup's current item, so that member
    // has to hold the wanted channel before selectX2 is called.
    kind_.channelChoice = popupselectX;
    selectX(popupselectX);
}

// Called by the tick for a pending request. Unlike select2 it leaves viewCount alone, since the
// tick counts it down itself.
void GraphWindowController::setDemoNumberB(int n)
{
    if (GraphViewControls* v = visibleView()) {
        v->setDemoNumber2(n);
        v->viewWidget()->update();
    }
    selectX2(n);
}

// ---- wells, styles, sliders ---------------------------------------------------

void GraphWindowController::changeLineColor(QObject*)
{
    if (GraphViewControls* v = visibleView(); v && lineColorWell) {
        v->setLineColor(lineColorWell->color());
        v->viewWidget()->update();
    }
}

void GraphWindowController::changeBackgroundColor(QObject*)
{
    if (GraphViewControls* v = visibleView(); v && backgroundColorWell) {
        v->setBackgroundColor(backgroundColorWell->color());
        v->viewWidget()->update();
    }
    kind_.dropFlag = 0;
}

void GraphWindowController::changeCursorColor(QObject*)
{
    if (GraphViewControls* v = visibleView(); v && cursorColorWell) {
        v->setCursorColor(cursorColorWell->color());
        v->viewWidget()->update();
    }
}

// No repaint is asked for here; the next tick updates the view anyway. The style lasts until
// pushControls runs again, for example on a view choice, and sets it back to 0.
void GraphWindowController::changeColorStyleType(QObject*)
{
    if (GraphViewControls* v = visibleView())
        v->setColorStyleType(appkit::selectedTag(colorStyleMatrix));
}

// pushControls does not send the line style, so after a switch the other view still has its own.
void GraphWindowController::changeLineStyleType(QObject*)
{
    if (GraphViewControls* v = visibleView())
        v->setLineStyleType(appkit::selectedTag(lineStyleMatrix));
}

// As with the line style, the cursor switch reaches the visible view only and is not sent again on
// a view change.
void GraphWindowController::changecursor(QObject*)
{
    if (GraphViewControls* v = visibleView())
        v->setcursor(appkit::integerValue(cursorON));
}

// Top of the value scale for a gain slider at HX. With k = 1 it is 206 at HX = 0, 106 at HX = 5
// and 6 at HX = 10: a higher slider gives a smaller full scale, and the added 6 keeps it above
// zero at 10.
double GraphWindowController::maxValue(float k) const { return k * (20.0 * (10.0 - HX) + 6.0); }

// Serves both the slider and callers that set a gain directly, so it moves the slider as well. The
// scale uses channel 0 here; unless the scale is logarithmic, the next tick recomputes it for
// gainChannel().
void GraphWindowController::setGainValue(float value)
{
    kind_.gain = value;
    appkit::setFloatValue(HSlider, value);
    const float k = gainScaleOfChannel(0);
    HX = value;
    if (GraphViewControls* v = visibleView())
        v->setGainH(value);
    // HX must be set by now because maxValue reads it, and maxVX must be set before the cursor
    // text, which by default is a percentage of it. With k = 1 and HX = 5, maxVX is 106 and a
    // cursor at 50 reads 53.000.
    maxVX = static_cast<float>(maxValue(k));
    setReadout(displayHeremaxV, maxVX);
    setReadout(displayHerecurrentV, cursorValueText(currentVX));
    if (GraphViewControls* v = visibleView())
        v->viewWidget()->update();
}

void GraphWindowController::changeHSlider(QObject* s) { setGainValue(appkit::floatValue(s)); }

void GraphWindowController::changeWSlider(QObject* s)
{
    WX = appkit::floatValue(s);
    if (GraphViewControls* v = visibleView())
        v->setWidthW(WX);
    maxFX = maxFrequencyOrTime(WX);
    setReadout(displayHeremaxF, maxFX);
    // The cursor keeps its percentage while the axis changes under it: at 50, a maxFX of 200 reads
    // 100.000 and a maxFX of 100 reads 50.000.
    setReadout(displayHerecurrentF, currentFX * maxFX / 100);
    if (GraphViewControls* v = visibleView())
        v->viewWidget()->update();
}

void GraphWindowController::changeVSlider(QObject* s)
{
    const float v = appkit::floatValue(s);
    if (GraphViewControls* view = visibleView()) {
        view->setCursorV(v);
        view->viewWidget()->update();
    }
    setReadout(displayHerecurrentV, cursorValueText(v));
    // The tick rewrites the read-out from currentVX, so without this the old cursor value would be
    // back within a tick.
    currentVX = v;
}

void GraphWindowController::changeFSlider(QObject* s)
{
    const float f = appkit::floatValue(s);
    if (GraphViewControls* view = visibleView()) {
        view->setCursorF(f);
        view->viewWidget()->update();
    }
    setReadout(displayHerecurrentF, f * maxFX / 100);
    // Stored for the same reason as currentVX: the tick recomputes the read-out from it.
    currentFX = f;
}

// ---- the tick -----------------------------------------------------------------

void GraphWindowController::timerStamp(long index)
{
    setReadoutText(displayHereploop, timeStamp(index, SampleSpeed.load()));
}

void GraphWindowController::timerUpdate()
{
    if (ended_)
        return;
    // 1. Alpha animation: only a window animates, so the stored alpha moves
    // once per tick however many controllers run.
    if (!shared_ && window) {
        // Upper and lower alpha for each animation mode; row 0 only fills the place of "no
        // animation".
        static const float bounds[4][2] = {{0, 0}, {1.0f, 0.0f}, {1.0f, 0.2f}, {0.8f, 0.4f}};
        if (alphaAnime_ >= 1 && alphaAnime_ <= 3) {
            // The window gets the alpha of the previous step, and the direction turns only once a
            // bound has been passed. Mode 3 takes about 40 steps of 0.01 from 0.8 down to 0.4,
            // some 0.4 s at 10 ms a tick. An alpha above the upper bound walks down into the range
            // instead of jumping.
            appkit::setWindowAlpha(window, kind_.alpha);
            const float a = kind_.alpha + kind_.delta;
            kind_.alpha = a;
            if (a > bounds[alphaAnime_][0])
                kind_.delta = -0.01f;
            else if (a < bounds[alphaAnime_][1])
                kind_.delta = 0.01f;
        }
    }
    // 2..5. Pending requests.
    if (kind_.dropFlag.load() == 1)
        kind_.chanCount = 0;
    if (kind_.chanCount.load() > 0) {
        setDemoNumberA(kind_.chanValue);
        // The count is read again after the call, and the clamp keeps it from going below zero if
        // it was reset to 0 in between.
        kind_.chanCount = std::max(0, kind_.chanCount - 1);
    }
    if (kind_.dropFlag.load() == 1)
        kind_.viewCount = 0;
    if (kind_.viewCount.load() > 0) {
        setDemoNumberB(kind_.viewValue);
        kind_.viewCount = std::max(0, kind_.viewCount - 1);
    }
    if (kind_.dropFlag.load() == 1) {
        kind_.colourCount = 0;
        kind_.colourFlag = 0;
    }
    // The flag alone is enough for one application. An invalid colour or a controller without a
    // well changes nothing, yet still uses up one count.
    if (kind_.colourCount.load() > 0 || kind_.colourFlag.load()) {
        if (kind_.requestedColour.isValid() && backgroundColorWell) {
            backgroundColorWell->setColor(kind_.requestedColour);
            if (GraphViewControls* v = visibleView())
                v->setBackgroundColor(backgroundColorWell->color());
        }
        kind_.colourFlag = 0;
        kind_.colourCount = std::max(0, kind_.colourCount - 1);
    }
    // Cleared only after the channel, view and colour requests have each tested it, so one drop
    // discards all three in the same tick.
    kind_.dropFlag = 0;
    // 6. Gain factor of the value scale (and the display gains).
    const float k = gainScaleOfChannel(gainChannel());
    // Called before the return below, so the shared instance refreshes the gains too, even while
    // no window is open.
    refreshGains();
    if (shared_ && !window)
        return;
    // 7, 8. Time, the window's own read-outs, FFT size, sampling rate.
    timerStamp(ploop.load());
    windowReadouts();
    setReadoutText(displayHereFFTpoint, QString::number(fftp.load()));
    setReadoutText(displayHereSampleSpeed, QString::number(SampleSpeed.load()));
    // 9. Frame rate.
    if (kind_.openCount.load() > 0) {
        // The rate is one figure for the whole kind and is divided among the open windows: 120
        // with two windows open shows 60.000. The test above keeps the divisor from being zero.
        setReadout(displayHereFPS, kind_.fps.load() / kind_.openCount.load());
        afterFrameRate();
    }
    // 10. Value scale.
    if (!logValueScale()) {
        // Recomputed on each tick because the gain factor depends on the current channel. With a
        // logarithmic scale, maxVX and both value read-outs are left alone here.
        maxVX = static_cast<float>(maxValue(k));
        setReadout(displayHeremaxV, maxVX);
        setReadout(displayHerecurrentV, cursorValueText(currentVX));
    }
    // 11. Second axis.
    maxFX = maxFrequencyOrTime(WX);
    setReadout(displayHeremaxF, maxFX);
    setReadout(displayHerecurrentF, currentFX * maxFX / 100);
    // 12.
    if (GraphViewControls* v = visibleView())
        v->viewWidget()->update();
}

// ---- window handling ------------------------------------------------------------

void GraphWindowController::showTheWindow(QWidget* w)
{
    // The frame is read after showing, so bounds holds what the window really got.
    appkit::showWindow(w);
    if (w)
        kind_.bounds = appkit::frameOf(w);
}

void GraphWindowController::closeTheWindow(QWidget* w) { WindowControllerBase::closeTheWindow(w); }

void GraphWindowController::windowDidMove(QWidget* w) { kind_.bounds = appkit::frameOf(w); }

void GraphWindowController::windowDidResize(QWidget* w)
{
    kind_.bounds = appkit::frameOf(w);
    // The read-outs and the views follow the window: the normal view beside
    // or below the read-outs, the full view over all of it.
    if (w && w == window)
        layOutWindow(w->size());
    // The fraction is cut off, so 699.9 counts as 699. At a width of 650 the line colour well is
    // shown while the other two wells, the cursor switch and BackField are hidden.
    const int width = static_cast<int>(kind_.bounds.width);
    const bool all = width >= 700;
    setShown(lineColorWell, width >= 592);
    setShown(backgroundColorWell, all);
    setShown(cursorColorWell, all);
    setShown(cursorON, all);
    setShown(BackField, all);
}

void GraphWindowController::endController()
{
    // No tick after the window is gone; observers go before the window.
    ended_ = true;
    if (timer_)
        timer_->stop();
    NotificationCenter::defaultCenter().removeObserversOf(this);
    watchWindow(nullptr);
}

void GraphWindowController::windowWillClose(QWidget* w)
{
    // endController sets ended_, so a second close notice returns here and the window is taken off
    // openCount only once.
    if (shared_ || ended_)
        return;
    kind_.shown = 0;
    kind_.openCount = std::max(0, kind_.openCount - 1);
    // The subclass does its closing work while the timer, the observers and the window watch are
    // still in place; endController then removes them.
    closingSteps(w);
    endController();
}

} // namespace studio
