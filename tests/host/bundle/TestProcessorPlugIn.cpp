// A processor patch for the host's tests: adds two numbers, counts its
// executions, reports which inputs changed and publishes a coloured image.
// Its menus open a window (red, with a green GL view on its right half) and
// log their items; the log names the frame of the execution that follows.

#include "platform/qc/QCBundle.h"
#include "platform/qc/QCPlugInViewController.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPointer>
#include <QStringList>
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace platform::qc;

// Size, colour and mode are copied in, so the image can be rendered after the execution that made
// it, without looking back at the plug-in.
class TestImage final : public QCPlugInOutputImageProvider {
public:
    TestImage(unsigned w, unsigned h, Color c, bool split) : w_(w), h_(h), c_(c), split_(split) {}
    QRectF imageBounds() const override { return QRectF(0, 0, w_, h_); }
    bool canRenderWithCGLContext(CGLContextObj) const override { return true; }
    bool renderWithCGLContext(CGLContextObj, const QRectF& b) override
    {
        // Pixel units, as the host promises an identity projection.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        // One unit becomes one pixel and the requested bounds fill the viewport, so a request for
        // part of the image shows just that part.
        glOrtho(b.x(), b.x() + b.width(), b.y(), b.y() + b.height(), -1, 1);
        // Without a split the first rectangle reaches the right edge: for a width of 64, mid is
        // 64, and 32 with a split.
        const double mid = split_ ? b.x() + b.width() / 2 : b.x() + b.width();
        glColor4d(c_.red, c_.green, c_.blue, c_.alpha);
        glRectd(b.x(), b.y(), mid, b.y() + b.height());
        if (split_) {
            // The right half takes the complementary colour, so red stands beside cyan, with the
            // same alpha.
            glColor4d(1 - c_.red, 1 - c_.green, 1 - c_.blue, c_.alpha);
            glRectd(mid, b.y(), b.x() + b.width(), b.y() + b.height());
        }
        glPopMatrix();
        return true;
    }

private:
    unsigned w_, h_;
    Color c_;
    bool split_;
};

// Fills itself with one solid colour, which sets it apart from the red window around it.
class GreenView final : public QOpenGLWidget {
public:
    using QOpenGLWidget::QOpenGLWidget;

protected:
    void paintGL() override
    {
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Menu items and the window's button do no more than append to pending_. The next execution stamps
// those entries with its frame, moves them to log_ and publishes the whole log, so an event
// appears in the outputs only after an execution.
class TestProcessorPlugIn final : public QCPlugIn {
public:
    TestProcessorPlugIn()
    {
        for (const char* k : {"inputA", "inputB"}) addInputPort(k, PortType::Number);
        addInputPort("inputUpdate", PortType::Boolean);
        addInputPort("inputColor", PortType::Color);
        addInputPort("inputWidth", PortType::Index);
        addInputPort("inputHeight", PortType::Index);
        addInputPort("inputMode", PortType::Index);
        addInputPort("inputLabel", PortType::String);
        addInputPort("inputNoAttributes", PortType::Boolean);
        addOutputPort("outputSum", PortType::Number);
        addOutputPort("outputExecutions", PortType::Index);
        addOutputPort("outputChanged", PortType::String);
        addOutputPort("outputLabel", PortType::String);
        addOutputPort("outputUpdate", PortType::Boolean);
        addOutputPort("outputColor", PortType::Color);
        addOutputPort("outputImage", PortType::Image);
        addOutputPort("outputDeviceDir", PortType::String);
        addOutputPort("outputLog", PortType::String);
        // This setting is no port: it is listed in plugInKeys and joined to the label in execute,
        // giving "hello Bonjour" with the defaults.
        setValueForPlugInKey("text", QStringLiteral("Bonjour"));
    }

    PlugInAttributes attributes() const override
    {
        return {"Test Processor", "Adds A and B.  Publishes an image of Color."};
    }

    std::optional<PortAttributes> attributesForPropertyPortWithKey(const QString& key) const override
    {
        if (key == "inputA") return PortAttributes{"A", 1.0, std::nullopt, {}};
        if (key == "inputB") return PortAttributes{"B", 2.0, 100.0, {}};
        if (key == "inputUpdate") return PortAttributes{"Output Update", std::nullopt, std::nullopt, {}};
        if (key == "inputColor") return PortAttributes{"Color", Color{1, 0, 0, 1}, std::nullopt, {}};
        if (key == "inputWidth") return PortAttributes{"Image Pixels Width", 64u, 1024.0, {}};
        if (key == "inputHeight") return PortAttributes{"Image Pixels Height", 32u, 1024.0, {}};
        // The position in the list is the port's value, so "Split" is 1, the number execute
        // compares with.
        if (key == "inputMode") return PortAttributes{"Image Mode", 0u, 1.0, {"Solid", "Split"}};
        if (key == "inputLabel") return PortAttributes{"Label", QStringLiteral("hello"), std::nullopt, {}};
        if (key == "outputSum") return PortAttributes{"Sum", std::nullopt, std::nullopt, {}};
        if (key == "outputImage") return PortAttributes{"Image", std::nullopt, std::nullopt, {}};
        // inputNoAttributes comes here on purpose by its key, as do the outputs not listed above.
        return std::nullopt;
    }

    ~TestProcessorPlugIn() override
    {
        // The windows have no parent to delete them. A QPointer turns null when its window is
        // destroyed elsewhere, and deleting null does nothing, so no window is deleted twice.
        for (const QPointer<QWidget>& w : windows_) delete w.data();
    }

    QList<QMenu*> menus(QWidget* parent) override
    {
        auto* test = new QMenu(QStringLiteral("&Test"), parent);
        // The menu is the context object of the connection, so the handler goes away together with
        // the menu.
        test->addAction(QStringLiteral("Open &Window"), test, [this] { openWindow(); });
        // The item is disabled, so choosing it cannot trigger the handler; its name in the log
        // would mean that the state was ignored.
        test->addAction(QStringLiteral("Out of Reach"), test, [this] { pending_ << "Out of Reach"; })->setEnabled(false);
        test->addSeparator();
        auto* sub = test->addMenu(QStringLiteral("Counters"));
        for (const char* title : {"Add One", "L/R"}) {
            const QString t = QString::fromLatin1(title);
            // The title is captured by value, because the loop variable is gone by the time the
            // item is chosen.
            sub->addAction(t, sub, [this, t] { pending_ << t; });
        }
        return {test};
    }

    ExecutionMode executionMode() const override { return ExecutionMode::Processor; }
    QStringList plugInKeys() const override { return {"text"}; }

    QWidget* createViewController(QWidget* parent) override
    {
        return QCPlugInViewController::create(this, "velmtestproc", "SimpleTextSettings", parent);
    }

    bool startExecution(QCPlugInContext* context) override
    {
        // Starting needs a context that exists and is already current; a null context is refused
        // here, while execute relies on having one.
        return context && context->CGLContextObj() && QOpenGLContext::currentContext() == context->CGLContextObj();
    }

    bool execute(QCPlugInContext* context, double time, const QVariantMap&) override
    {
        // A refused execution returns before the counter, so the count covers only those that went
        // on to set the outputs.
        if (QOpenGLContext::currentContext() != context->CGLContextObj()) return false;
        ++executions_;
        QStringList changed;
        // Changed inputs are listed in the order ports() gives them, with outputs passed over.
        for (const Port& p : ports())
            if (p.input && didValueForInputKeyChange(p.key)) changed << p.key;
        // Time is turned into a frame at 60 per second, so 0.5 becomes 30. Rounding keeps a time
        // that falls a hair short of a frame, such as 2.9999, from naming the one before.
        const int frame = int(std::lround(time * 60));
        // A change of A is logged ahead of the waiting items, so within one frame it comes first.
        if (didValueForInputKeyChange("inputA")) log_ << QStringLiteral("A=%1@%2").arg(inputNumber("inputA")).arg(frame);
        for (const QString& item : pending_) log_ << QStringLiteral("%1@%2").arg(item).arg(frame);
        // Without this each item would be logged again in the next execution.
        pending_.clear();
        // The log is never shortened, so the output carries the full history, for example
        // "A=1@0,Add One@12".
        setOutputString("outputLog", log_.join(','));
        setOutputNumber("outputSum", inputNumber("inputA") + inputNumber("inputB"));
        setOutputIndex("outputExecutions", executions_);
        setOutputString("outputChanged", changed.join(','));
        setOutputString("outputLabel", inputString("inputLabel") + ' ' + valueForPlugInKey("text").toString());
        setOutputBool("outputUpdate", inputBool("inputUpdate"));
        setOutputColor("outputColor", inputColor("inputColor"));
        // getenv returns null when the variable is unset, which is published as an empty string.
        const char* devices = std::getenv("VELM4_DEVICE_DIR");
        setOutputString("outputDeviceDir", QString::fromLocal8Bit(devices ? devices : ""));
        const unsigned w = inputWidth(), h = inputIndex("inputHeight");
        // A zero width or height has no pixels to draw, so the image output is cleared instead.
        if (w == 0 || h == 0)
            setOutputImage("outputImage", nullptr);
        else
            setOutputImage("outputImage", std::make_shared<TestImage>(w, h, inputColor("inputColor"),
                                                                      inputIndex("inputMode") == 1));
        return true;
    }

private:
    void openWindow()
    {
        // Having no parent makes this a window of its own, and leaves its deletion to the
        // plug-in's destructor.
        auto* w = new QWidget;
        w->setWindowTitle(QStringLiteral("Test Window"));
        w->setAutoFillBackground(true);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, Qt::red);
        w->setPalette(palette);
        w->resize(200, 100);
        w->setMinimumSize(120, 60);  // what --resize holds it to
        auto* view = new GreenView(w);
        // The view covers x from 100 to 200 of the 200 by 100 window. Its place is fixed, so a
        // resize does not move it.
        view->setGeometry(100, 0, 100, 100);
        // Controls for --control, in the top left corner.
        auto* box = new QCheckBox(QStringLiteral("On"), w);
        // The object names give the controls a fixed handle that does not depend on their visible
        // text.
        box->setObjectName(QStringLiteral("box"));
        box->setGeometry(2, 2, 50, 20);
        auto* press = new QPushButton(QStringLiteral("Press"), w);
        press->setObjectName(QStringLiteral("press"));
        press->setGeometry(2, 24, 50, 20);
        // The window is the context object, so the connection ends with it. The destructor deletes
        // the windows, so no button is left holding a pointer to a destroyed plug-in.
        QObject::connect(press, &QPushButton::clicked, w, [this] { pending_ << "Pressed"; });
        w->show();
        windows_ << w;
    }

    unsigned inputWidth() const { return inputIndex("inputWidth"); }
    unsigned executions_ = 0;
    // pending_ holds events since the last execution, without a frame; log_ holds the stamped
    // ones.
    QStringList pending_, log_;
    // Guarded pointers, since a window may be destroyed before the plug-in is.
    QList<QPointer<QWidget>> windows_;
};

}  // namespace

VELM4_BUNDLE("velmtestproc", TestProcessorPlugIn)
