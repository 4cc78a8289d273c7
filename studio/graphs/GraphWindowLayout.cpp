// How a graph window lays out its read-outs and its normal view at any size:
// each read-out stays whole (caption and value in one row, as wide as their
// texts), and the bars keep room down to the window's least size, which is
// small enough for the program's own screen layouts.
#include "studio/graphs/GraphWindowController.h"

#include "platform/appkit/ColorWell.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

// The widest text a value field shows (the time).
const char* const kWidestValue = "00:00:00.000";
constexpr int kMargin = 10, kCaptionGap = 2, kColumnGap = 8, kBandGap = 6, kRowGap = 2;
// The least room of the bars; they carry no text, so a low view still shows them.
constexpr int kLeastViewWidth = 160, kLeastViewHeight = 60;
// The read-outs' text, largest first: a smaller one only where the usual one
// leaves the bars too little room.
constexpr qreal kTextScales[] = {1.0, 0.9, 0.8, 0.7};
// The top row after the pop-ups: a label or well, then the next.
const char* const kTopRow[] = {"lineLabel", "lineColorWell", "BackField", "backgroundColorWell", "cursorColorWell",
                               "cursorON"};
constexpr int kWellWidth = 32, kTopGap = 6;

QFont scaled(QFont f, qreal s)
{
    if (s == 1.0)
        return f;
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(6, static_cast<int>(std::lround(f.pixelSize() * s))));
    else
        f.setPointSizeF(std::max(5.0, f.pointSizeF() * s));
    return f;
}

} // namespace

std::vector<std::pair<const char*, const char*>> GraphWindowController::readoutNames() const
{
    return {{"maxVField", "displayHeremaxV"},       {"currentVField", "displayHerecurrentV"},
            {"maxFField", "displayHeremaxF"},       {"currentFField", "displayHerecurrentF"},
            {"ploopField", "displayHereploop"},     {"FPSField", "displayHereFPS"},
            {"FFTpointField", "displayHereFFTpoint"}, {"SampleSpeedField", "displayHereSampleSpeed"}};
}

std::vector<std::pair<QLabel*, QLabel*>> GraphWindowController::readoutFields() const
{
    std::vector<std::pair<QLabel*, QLabel*>> fields;
    if (!window)
        return fields;
    for (const auto& [captionName, valueName] : readoutNames()) {
        auto* caption = window->findChild<QLabel*>(captionName);
        auto* value = window->findChild<QLabel*>(valueName);
        if (caption && value)
            fields.emplace_back(caption, value);
    }
    return fields;
}

void GraphWindowController::packTopRow()
{
    // Packed after the pop-ups, so that the whole row (the cursor switch
    // last) fits the width at which it all shows.
    if (!window || !popup2)
        return;
    int x = popup2->geometry().right() + 1 + kTopGap;
    for (const char* name : kTopRow) {
        auto* w = window->findChild<QWidget*>(name);
        if (!w)
            continue;
        int width = w->width();
        const bool label = qobject_cast<QLabel*>(w) != nullptr;
        if (label)
            width = w->fontMetrics().horizontalAdvance(qobject_cast<QLabel*>(w)->text()) + 4;
        else if (qobject_cast<platform::appkit::ColorWell*>(w)) {
            w->setMinimumWidth(kWellWidth);
            width = kWellWidth;
        } else if (qobject_cast<QAbstractButton*>(w))
            width = w->sizeHint().width();
        w->setGeometry(x, w->y(), width, w->height());
        // A label sits close to its well.
        x += width + (label ? 0 : kTopGap);
    }
}

const GraphWindowController::NibLayout& GraphWindowController::nibLayout() const
{
    if (nib_.taken || !window)
        return nib_;
    const auto fields = readoutFields();
    if (fields.empty())
        return nib_;
    nib_.taken = true;
    nib_.readoutsTop = fields.front().first->y();
    for (const auto& f : fields)
        nib_.readoutsTop = std::min(nib_.readoutsTop, f.first->y());
    nib_.captionFont = fields.front().first->font();
    nib_.valueFont = fields.front().second->font();
    // The controls that stay at every width; the wells and the cursor switch
    // go away in a narrow window.
    const std::vector<const QWidget*> leaving{lineColorWell, backgroundColorWell, cursorColorWell, cursorON,
                                              BackField,     normalView,          fullView};
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (std::find(leaving.begin(), leaving.end(), child) != leaving.end())
            continue;
        if (std::any_of(fields.begin(), fields.end(),
                        [child](const auto& f) { return f.first == child || f.second == child; }))
            continue;
        nib_.controlsRight = std::max(nib_.controlsRight, child->geometry().right() + 1);
        nib_.controlsBottom = std::max(nib_.controlsBottom, child->geometry().bottom() + 1);
    }
    return nib_;
}

GraphWindowController::ReadoutPlan GraphWindowController::planReadouts(QSize size) const
{
    const NibLayout& nib = nibLayout();
    const int count = static_cast<int>(readoutFields().size());
    const int W = size.width(), H = size.height();
    ReadoutPlan best;
    if (!nib.taken || count == 0)
        return best;
    std::vector<QString> captions;
    for (const auto& f : readoutFields())
        captions.push_back(f.first->text());
    long bestArea = -1;
    for (const qreal scale : kTextScales) {
        const QFontMetrics cm(scaled(nib.captionFont, scale)), vm(scaled(nib.valueFont, scale));
        int captionW = 0;
        for (const QString& c : captions)
            captionW = std::max(captionW, cm.horizontalAdvance(c) + 2);
        const int valueW = vm.horizontalAdvance(QString::fromLatin1(kWidestValue)) + 2;
        const int labelH = std::max(cm.height(), vm.height()) + 2;
        const int rowPitch = labelH + kRowGap;
        const int pitch = captionW + kCaptionGap + valueW + kColumnGap;
        const int besideX = nib.controlsRight + kColumnGap;
        const int besideColumns = std::max(0, (W - kMargin - besideX + kColumnGap) / pitch);

        auto place = [&](ReadoutPlan& p, int x, int y) {
            p.captions.emplace_back(x, y, captionW, labelH);
            p.values.emplace_back(x + captionW + kCaptionGap, y, valueW, labelH);
        };
        // Rows per column beside the controls: from one up to all of them
        // (0 columns there when none fits).
        for (int rows = 1; rows <= count; ++rows) {
            const int columns = besideColumns == 0 ? 0 : std::min(besideColumns, (count + rows - 1) / rows);
            const int beside = std::min(count, columns * rows);
            const int rest = count - beside;
            const int bandBottom =
                std::max(nib.controlsBottom, beside > 0 ? nib.readoutsTop + std::min(rows, beside) * rowPitch : 0);
            const int top = bandBottom + kBandGap;
            for (const bool underControls : {true, false}) {
                if (rest == 0 && !underControls)
                    continue;
                ReadoutPlan p;
                p.textScale = scale;
                for (int i = 0; i < beside; ++i)
                    place(p, besideX + i / rows * pitch, nib.readoutsTop + i % rows * rowPitch);
                if (rest == 0) {
                    p.view = QRect(kMargin, top, W - 2 * kMargin, H - kMargin - top);
                } else if (underControls) {
                    // In rows across the window, the bars below them.
                    const int across = std::max(1, (W - 2 * kMargin + kColumnGap) / pitch);
                    const int rowsBelow = (rest + across - 1) / across;
                    for (int j = 0; j < rest; ++j)
                        place(p, kMargin + j / rowsBelow * pitch, top + j % rowsBelow * rowPitch);
                    const int viewTop = top + rowsBelow * rowPitch - kRowGap + kBandGap;
                    p.view = QRect(kMargin, viewTop, W - 2 * kMargin, H - kMargin - viewTop);
                } else {
                    // In columns at the right, beside the bars.
                    const int rowsThere = std::max(1, (H - kMargin - top + kRowGap) / rowPitch);
                    const int columnsThere = (rest + rowsThere - 1) / rowsThere;
                    const int x = W - kMargin - columnsThere * pitch + kColumnGap;
                    for (int j = 0; j < rest; ++j)
                        place(p, x + j / rowsThere * pitch, top + j % rowsThere * rowPitch);
                    p.view = QRect(kMargin, top, x - kColumnGap - kMargin, H - kMargin - top);
                }
                p.roomy = p.view.width() >= kLeastViewWidth && p.view.height() >= kLeastViewHeight;
                const long area = p.view.width() > 0 && p.view.height() > 0
                                      ? static_cast<long>(p.view.width()) * p.view.height()
                                      : 0;
                if ((p.roomy && !best.roomy) || (p.roomy == best.roomy && area > bestArea)) {
                    best = std::move(p);
                    bestArea = area;
                }
            }
        }
        if (best.roomy)
            break;
    }
    best.view.setWidth(std::max(1, best.view.width()));
    best.view.setHeight(std::max(1, best.view.height()));
    return best;
}

QSize GraphWindowController::leastSize() const
{
    const NibLayout& nib = nibLayout();
    if (!nib.taken)
        return {};
    const int width = nib.controlsRight + kMargin;
    for (int height = nib.controlsBottom + kBandGap; height < 4000; ++height)
        if (planReadouts({width, height}).roomy)
            return {width, height};
    return {width, 4000};
}

void GraphWindowController::layOutWindow(QSize size)
{
    if (!window || shared_)
        return;
    const ReadoutPlan plan = planReadouts(size);
    const auto fields = readoutFields();
    if (plan.captions.size() == fields.size()) {
        const NibLayout& nib = nibLayout();
        const QFont captionFont = scaled(nib.captionFont, plan.textScale),
                    valueFont = scaled(nib.valueFont, plan.textScale);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].first->font() != captionFont)
                fields[i].first->setFont(captionFont);
            if (fields[i].second->font() != valueFont)
                fields[i].second->setFont(valueFont);
            fields[i].first->setGeometry(plan.captions[i]);
            fields[i].second->setGeometry(plan.values[i]);
        }
    }
    if (normalView && !plan.view.isEmpty())
        normalView->setGeometry(plan.view);
    if (fullView)
        fullView->setGeometry(0, 0, size.width(), size.height());
}

void GraphWindowController::layOutAtOpening()
{
    // Before the window shows, so that a requested frame is held to it too.
    if (!window || shared_)
        return;
    packTopRow();
    window->setMinimumSize(leastSize().expandedTo(window->minimumSize()));
    layOutWindow(window->size());
}

} // namespace studio
