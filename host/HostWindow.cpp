/*
 * Shows the runner's frames beside a tree of the patches' ports and the selected patch's settings.
 * buildPortsPanel makes the rows and fills refreshers_ with closures that copy current values into
 * them; edits go the other way, from an editor's signal to the runner's setInput. frameRendered,
 * meant to follow a rendered frame, drives both halves: it asks the view to repaint and now and
 * then runs the refreshers. Rows, closures and settings pages hold bare pointers to the runner's
 * patches, which must stay in place while the window uses them.
 */
#include "host/HostWindow.h"

#include "host/CompositionRunner.h"
#include "host/PortTree.h"
#include "host/ValueText.h"
#include "host/WindowSnapshots.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <optional>

using namespace platform::qc;

namespace velmhost {

// The runner's context is passed as the share context, which makes the runner's textures usable
// under the same names in the view's own context.
HostView::HostView(CompositionRunner* runner)
    : QOpenGLWindow(runner->context(), QOpenGLWindow::NoPartialUpdate), runner_(runner)
{
}

void HostView::resizeGL(int, int)
{
    // The runner is asked for device pixels: at a ratio of 2 a view of 400 by 300 wants frames of
    // 800 by 600. With fixedFrame_ set the runner's size is left alone and paintGL stretches the
    // frame.
    if (!fixedFrame_) runner_->setFrameSize(size() * devicePixelRatio());
}

HostView::~HostView()
{
    // The framebuffer's name belongs to the view's context, so it is deleted only once that
    // context is really current; elsewhere the number could name another framebuffer.
    if (!readFramebuffer_ || !context()) return;
    makeCurrent();
    if (QOpenGLContext::currentContext() == context()) context()->functions()->glDeleteFramebuffers(1, &readFramebuffer_);
    doneCurrent();
}

// Copies texture to the view pixel for pixel, which needs both to have the given size. False means
// nothing was copied, and paintGL then draws the quad instead.
bool HostView::copyFrame(unsigned texture, QSize size)
{
    if (!QOpenGLFramebufferObject::hasOpenGLFramebufferBlit()) return false;
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    // Framebuffer objects, unlike textures, are not shared between contexts, so the view makes its
    // own on first use and keeps it.
    if (!readFramebuffer_) f->glGenFramebuffers(1, &readFramebuffer_);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    // Attached anew each time: the runner may have replaced its texture.
    f->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = f->glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        f->glBlitFramebuffer(0, 0, size.width(), size.height(), 0, 0, size.width(), size.height(),
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Left attached, a texture that the runner deletes would keep its storage.
    f->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    f->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    return complete;
}

void HostView::paintGL()
{
    const qreal dpr = devicePixelRatio();
    const QSize pixels(int(width() * dpr), int(height() * dpr));
    glViewport(0, 0, pixels.width(), pixels.height());
    glClearColor(0, 0, 0, 1);
    const unsigned texture = runner_->frameTexture();
    // A frame of the view's size covers it: copying it gives the pixels the
    // texture would, without a software rasteriser sampling each of them.
    const bool copy = texture && runner_->frameTextureSize() == pixels;
    // With the stencil (unused) the depth buffer clears whole: sparing it makes
    // a software rasteriser clear pixel by pixel.
    glClear((copy ? 0 : GL_COLOR_BUFFER_BIT) | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!texture) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (copy && copyFrame(texture, pixels)) return;
    // The clear above left the colour out for a copy that has not happened.
    if (copy) glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With identity matrices, -1 to 1 spans the viewport, so a frame of another size is stretched
    // over the whole view, its proportions not kept.
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0); glVertex2d(-1, -1);
    glTexCoord2d(1, 0); glVertex2d(1, -1);
    glTexCoord2d(1, 1); glVertex2d(1, 1);
    glTexCoord2d(0, 1); glVertex2d(-1, 1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

HostWindow::HostWindow(CompositionRunner* runner, const QString& compositionPath, QWidget* parent)
    : QMainWindow(parent), runner_(runner)
{
    setWindowTitle(QStringLiteral("velmhost \u2014 %1").arg(QFileInfo(compositionPath).fileName()));
    auto* split = new QSplitter(this);
    view_ = new HostView(runner);
    QWidget* viewBox = viewBox_ = QWidget::createWindowContainer(view_, split);
    viewBox->setMinimumSize(320, 240);
    viewBox->resize(view_->preferredSize());
    auto* side = new QSplitter(Qt::Vertical, split);
    tree_ = new PortTree(side);
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("Port"), QStringLiteral("Value")});
    tree_->setAlternatingRowColors(true);
    tree_->setUniformRowHeights(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(true);
    settings_ = new QStackedWidget(side);
    auto* none = new QLabel(QStringLiteral("Select a patch to see its settings."), settings_);
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    // Added first, so it is page 0, which showSettings falls back to.
    settings_->addWidget(none);
    side->setStretchFactor(0, 4);
    side->setStretchFactor(1, 1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({720, 460});
    side->setSizes({520, 180});
    setCentralWidget(split);

    buildPortsPanel();
    // Connected before the first row is made current, so that this selection opens that patch's
    // settings page.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { showSettings(item); });
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
    resize(1180, 700);
}

void HostWindow::addMenus(const QList<QMenu*>& menus)
{
    for (QMenu* menu : menus) menuBar()->addMenu(menu);
}

QImage HostWindow::picture()
{
    // grab() paints widgets, and the embedded OpenGL window is not one, so its place is filled in
    // from the runner's snapshot.
    QImage image = grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect place(viewBox_->mapTo(this, QPoint(0, 0)) * image.devicePixelRatio(),
                      viewBox_->size() * image.devicePixelRatio());
    QPainter painter(&image);
    painter.fillRect(place, Qt::black);  // as the view is before its first frame
    const QImage frame = runner_->snapshot();
    if (!frame.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(place, frame);
    }
    return image;
}

// Makes a top row for each patch and a child row for each of its ports. Inputs of a plain type get
// an editor in column 1; outputs, images and structures show text. The closures stored here
// capture rows, editors and plug-ins as bare pointers, so none of these may be deleted while
// refreshers_ may still run.
void HostWindow::buildPortsPanel()
{
    for (auto& owned : runner_->patches()) {
        PatchInstance* p = owned.get();
        QCPlugIn* plugIn = p->plugIn.get();
        auto* top = new QTreeWidgetItem(tree_);
        const QString name = plugIn->attributes().name;
        top->setText(0, QStringLiteral("%1  (%2)").arg(p->id, name.isEmpty() ? p->bundle : name));
        top->setToolTip(0, plugIn->attributes().description);
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        top->setFirstColumnSpanned(true);
        // The port rows carry the same pointer, so selecting any row of a patch leads showSettings
        // to that patch.
        top->setData(0, Qt::UserRole, QVariant::fromValue<void*>(p));

        for (const Port& port : plugIn->ports()) {
            const QString key = port.key;
            const auto attrs = plugIn->attributesForPropertyPortWithKey(key);
            auto* item = new QTreeWidgetItem(top);
            item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(p));
            item->setText(0, QStringLiteral("%1 %2").arg(port.input ? QStringLiteral("\u25B8") : QStringLiteral("\u25C2"),
                                                         attrs && !attrs->name.isEmpty() ? attrs->name : key));
            item->setToolTip(0, QStringLiteral("%1.%2 (%3 %4)")
                                    .arg(p->id, key, QString::fromLatin1(portTypeName(port.type)),
                                         port.input ? QStringLiteral("input") : QStringLiteral("output")));
            auto current = [plugIn, key, input = port.input] {
                return input ? plugIn->valueForInputKey(key) : plugIn->valueForOutputKey(key);
            };
            if (!port.input || port.type == PortType::Image || port.type == PortType::Structure) {
                item->setForeground(1, palette().brush(QPalette::Disabled, QPalette::Text).color().darker(130));
                // last is the closure's own memory, kept between calls. It starts empty, so the
                // first refresh writes the text whatever the value is.
                refreshers_.push_back([this, item, current, last = std::optional<Value>()]() mutable {
                    Value v = current();
                    // An unchanged value is not formatted again; an image may change
                    // behind the same provider.
                    const bool image = std::holds_alternative<OutputImage>(v) || std::holds_alternative<InputImage>(v);
                    if (!image && last && *last == v) return;
                    tree_->setValueText(item, formatValue(v));
                    if (image)
                        last.reset();
                    else
                        last = std::move(v);
                });
                continue;
            }
            // The editors send their edits through this. It names the patch by id, and a refusal
            // appears in the status bar for five seconds.
            auto set = [this, id = p->id, key](const Value& v) {
                QString error;
                if (!runner_->setInput(id, key, v, &error)) statusBar()->showMessage(error, 5000);
            };
            QWidget* editor = nullptr;
            switch (port.type) {
            case PortType::Boolean: {
                auto* box = new QCheckBox;
                connect(box, &QCheckBox::toggled, this, [set](bool on) { set(on); });
                refreshers_.push_back([box, current] {
                    const bool on = std::get<bool>(current());
                    if (box->isChecked() != on) {
                        // Without the blocker setChecked would emit toggled and send the patch's
                        // own value back to it as an edit.
                        const QSignalBlocker block(box);
                        box->setChecked(on);
                    }
                });
                editor = box;
                break;
            }
            case PortType::Index:
                if (attrs && !attrs->menuItems.isEmpty()) {
                    auto* combo = new QComboBox;
                    combo->addItems(attrs->menuItems);
                    // activated comes only from the user's choice, not from setCurrentIndex. The
                    // cast picks the variant's unsigned alternative, the one the refresher reads
                    // with std::get.
                    connect(combo, &QComboBox::activated, this, [set](int i) { set(unsigned(i)); });
                    refreshers_.push_back([combo, current] {
                        const int i = int(std::get<unsigned>(current()));
                        // An open list is left alone, so that the choice does not move while the
                        // user is picking. An index past the items, such as 5 among 3, shows as no
                        // choice (-1).
                        if (combo->currentIndex() != i && !combo->view()->isVisible()) {
                            const QSignalBlocker block(combo);
                            combo->setCurrentIndex(i < combo->count() ? i : -1);
                        }
                    });
                    editor = combo;
                } else {
                    auto* spin = new QSpinBox;
                    // An unset maximum becomes the largest int. The smaller value is picked as a
                    // double, before the cast: a maximum of 4294967295 is cut to 2147483647 and
                    // does not overflow int.
                    const double max = attrs && attrs->maximumValue ? *attrs->maximumValue : double(INT_MAX);
                    spin->setRange(0, int(std::min(max, double(INT_MAX))));
                    connect(spin, &QSpinBox::valueChanged, this, [set](int v) { set(unsigned(v)); });
                    refreshers_.push_back([spin, current] {
                        const int v = int(std::min<unsigned>(std::get<unsigned>(current()), INT_MAX));
                        // A focused spin box may hold a half-typed number, which a refresh must
                        // not overwrite.
                        if (!spin->hasFocus() && spin->value() != v) {
                            const QSignalBlocker block(spin);
                            spin->setValue(v);
                        }
                    });
                    editor = spin;
                }
                break;
            case PortType::Number:
            case PortType::String: {
                auto* line = new QLineEdit;
                const bool numeric = port.type == PortType::Number;
                if (numeric) {
                    auto* validator = new QDoubleValidator(line);
                    validator->setLocale(QLocale::c());
                    line->setValidator(validator);
                }
                connect(line, &QLineEdit::editingFinished, this, [line, set, numeric] {
                    if (numeric)
                        set(QLocale::c().toDouble(line->text()));
                    else
                        set(line->text());
                });
                refreshers_.push_back([line, current, numeric] {
                    const Value v = current();
                    const QString t = numeric ? formatValue(v) : std::get<QString>(v);
                    if (!line->hasFocus() && line->text() != t) line->setText(t);
                });
                editor = line;
                break;
            }
            case PortType::Color: {
                auto* button = new QPushButton;
                button->setAutoFillBackground(true);
                connect(button, &QPushButton::clicked, this, [this, button, current, set] {
                    // Read at the click, so the dialog opens on the value of that moment;
                    // cancelling it gives an invalid colour, and nothing is set.
                    const Color c = std::get<Color>(current());
                    const QColor chosen = QColorDialog::getColor(QColor::fromRgbF(c.red, c.green, c.blue, c.alpha),
                                                                 this, button->toolTip(),
                                                                 QColorDialog::ShowAlphaChannel);
                    if (chosen.isValid()) set(Color{chosen.redF(), chosen.greenF(), chosen.blueF(), chosen.alphaF()});
                });
                refreshers_.push_back([button, current] {
                    const Color c = std::get<Color>(current());
                    const QString t = formatValue(c);
                    // The style is rebuilt only when the text changes. The background leaves alpha
                    // out, and its lightness picks the lettering: grey 0.8 gets black, dark blue
                    // (0, 0, 0.5) with lightness 0.25 gets white.
                    if (button->text() != t) {
                        button->setText(t);
                        const QColor q = QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
                        button->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                                  .arg(q.name(), q.lightnessF() > 0.5 ? "black" : "white"));
                    }
                });
                editor = button;
                break;
            }
            default:
                break;
            }
            if (editor) {
                editor->setToolTip(item->toolTip(0));
                // The tree takes ownership of the editor, which was made without a parent.
                tree_->setItemWidget(item, 1, editor);
            }
        }
        top->setExpanded(true);
    }
    refreshPorts();
}

void HostWindow::refreshPorts()
{
    tree_->beginValues();
    for (auto& r : refreshers_) r();
    tree_->endValues();
    // A permanent label: the input errors shown for a while leave it standing.
    QStringList lines;
    for (auto& owned : runner_->patches()) {
        const QString line = owned->plugIn->statusMessage();
        if (!line.isEmpty()) lines << line;
    }
    const QString text = lines.join(QStringLiteral("   "));
    if (!patchStatus_) {
        if (text.isEmpty()) return;
        patchStatus_ = new QLabel;
        patchStatus_->setObjectName(QStringLiteral("patchStatus"));
        // A long line (what to do about a device) wraps and is read whole,
        // never cut at the window's edge: it takes the bar's width and as
        // many lines as that width needs.
        patchStatus_->setWordWrap(true);
        // Ignored keeps a long message from widening the window; Fixed leaves the height to
        // setFixedHeight below.
        patchStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        statusBar()->addPermanentWidget(patchStatus_, 1);
    }
    if (patchStatus_->text() != text) patchStatus_->setText(text);
    // The label's own height for a width never goes below its minimum, so
    // the lines are measured here; before it is laid out it has the bar's width.
    const int width = patchStatus_->isVisible() ? patchStatus_->width() : statusBar()->width();
    const QMargins m = patchStatus_->contentsMargins();
    // The width left for text: a label 400 wide with contents margins of 2 and a margin of 3 has
    // 400 - 2 - 2 - 6 = 390, and the same margins add 10 to the text's height.
    const int inner = std::max(1, width - m.left() - m.right() - 2 * patchStatus_->margin());
    const int height = patchStatus_->fontMetrics()
                           .boundingRect(QRect(0, 0, inner, 1 << 20), Qt::TextWordWrap, patchStatus_->text())
                           .height() +
                       m.top() + m.bottom() + 2 * patchStatus_->margin();
    if (height != patchStatus_->height()) patchStatus_->setFixedHeight(height);
}

void HostWindow::frameRendered()
{
    // A change that comes too soon to be shown stays pending, so that a later call presents it
    // even if its own frame changed nothing.
    presentPending_ = presentPending_ || runner_->frameChanged();
    const QScreen* screen = view_->screen();
    const qreal hz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    // A little early is still this refresh: the frame clock jitters.
    const qint64 interval = qint64(1000.0 / hz * 0.8);
    // The first change is shown at once. At 60 Hz the interval is 13 ms (16.7 * 0.8, cut): frames
    // 16 ms apart all pass, while of frames 8 ms apart every second one does.
    if (presentPending_ && (!lastPresent_.isValid() || lastPresent_.elapsed() >= interval)) {
        view_->update();
        presentPending_ = false;
        lastPresent_.start();
    }
    // Counts frames rendered, shown or not: at 60 a second the ports are refreshed ten times.
    if (runner_->framesRendered() % 6 == 0) refreshPorts();
}

void HostWindow::showSettings(QTreeWidgetItem* item)
{
    auto* p = item ? static_cast<PatchInstance*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
    if (!p) {
        settings_->setCurrentIndex(0);
        return;
    }
    // Pages are made at the first selection and kept, so createViewController runs once per patch
    // and a page keeps its state while another is shown.
    auto it = settingsPages_.find(p);
    if (it == settingsPages_.end()) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        QWidget* view = p->plugIn->createViewController(scroll);
        // A plug-in may give no view; a label then takes its place, so the patch still has a page
        // and is not asked again.
        if (!view) {
            auto* label = new QLabel(QStringLiteral("%1 has no settings.").arg(p->id));
            label->setAlignment(Qt::AlignCenter);
            view = label;
        }
        scroll->setWidget(view);
        settings_->addWidget(scroll);
        it = settingsPages_.emplace(p, scroll).first;
    }
    settings_->setCurrentWidget(it->second);
}

}  // namespace velmhost
