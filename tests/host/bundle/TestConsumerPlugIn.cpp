// A consumer patch for the host's tests: draws a quad in its colour, textured
// with its image input when one is connected.

#include "platform/qc/QCBundle.h"

#include <QOpenGLContext>
#include <GL/freeglut.h>
#include <GL/gl.h>

namespace {

using namespace platform::qc;

// Inputs are read afresh in each execution and nothing but the execution count is kept between
// them.
class TestConsumerPlugIn final : public QCPlugIn {
public:
    TestConsumerPlugIn()
    {
        addInputPort("inputImage", PortType::Image);
        addInputPort("inputColor", PortType::Color);
        for (const char* k : {"inputX", "inputY", "inputW", "inputH"}) addInputPort(k, PortType::Number);
        addInputPort("inputText", PortType::String);
        addOutputPort("outputExecutions", PortType::Index);
        addOutputPort("outputImageSize", PortType::String);
    }

    PlugInAttributes attributes() const override { return {"Test Quad", "Draws a quad."}; }

    std::optional<PortAttributes> attributesForPropertyPortWithKey(const QString& key) const override
    {
        if (key == "inputImage") return PortAttributes{"Image", std::nullopt, std::nullopt, {}};
        if (key == "inputColor") return PortAttributes{"Color", Color{0, 1, 0, 1}, std::nullopt, {}};
        // With these defaults the quad runs from -0.5 to 0.5 on both axes, centred in an identity
        // projection.
        if (key == "inputX") return PortAttributes{"X", -0.5, 1.0, {}};
        if (key == "inputY") return PortAttributes{"Y", -0.5, 1.0, {}};
        if (key == "inputW") return PortAttributes{"Width", 1.0, 2.0, {}};
        if (key == "inputH") return PortAttributes{"Height", 1.0, 2.0, {}};
        // The text input and both outputs have no attributes of their own and end here.
        return std::nullopt;
    }

    ExecutionMode executionMode() const override { return ExecutionMode::Consumer; }

    bool execute(QCPlugInContext* context, double, const QVariantMap&) override
    {
        QOpenGLContext* ctx = context->CGLContextObj();
        // GL calls act on whichever context is current, so a wrong one is refused before anything
        // is drawn or counted.
        if (!ctx || QOpenGLContext::currentContext() != ctx) return false;
        setOutputIndex("outputExecutions", ++executions_);

        QCPlugInInputImageSource* image = inputImage("inputImage");
        bool textured = false;
        if (image) {
            const QRectF b = image->imageBounds();
            setOutputString("outputImageSize", QStringLiteral("%1x%2").arg(b.width()).arg(b.height()));
            // The lock can fail; the quad is then drawn in its plain colour, and the release below
            // is skipped because textured stays false.
            textured = image->lockTextureRepresentationWithColorSpace(context->colorSpace(), b);
            if (textured) image->bindTextureRepresentationToCGLContext(ctx, 0, true);
        } else {
            setOutputString("outputImageSize", QStringLiteral("none"));
        }
        const Color c = inputColor("inputColor");
        glColor4d(c.red, c.green, c.blue, c.alpha);
        const double x = inputNumber("inputX"), y = inputNumber("inputY");
        const double w = inputNumber("inputW"), h = inputNumber("inputH");
        glBegin(GL_QUADS);
        // Texture coordinates run from 0 to 1 whatever the image's size, with (0, 0) at the corner
        // (x, y).
        glTexCoord2d(0, 0); glVertex2d(x, y);
        glTexCoord2d(1, 0); glVertex2d(x + w, y);
        glTexCoord2d(1, 1); glVertex2d(x + w, y + h);
        glTexCoord2d(0, 1); glVertex2d(x, y + h);
        glEnd();
        // Bind and lock are undone in reverse order, and before the text, so that the image does
        // not colour the glyphs.
        if (textured) {
            image->unbindTextureRepresentationFromCGLContext(ctx, 0);
            image->unlockTextureRepresentation();
        }
        // GLUT bitmap text in the host's context, as the real bundles draw it.
        const QByteArray text = inputString("inputText").toUtf8();
        if (!text.isEmpty()) {
            // The colour must be set before the raster position, because GL stores the current
            // colour with that position and bitmaps use the stored one.
            glColor3f(1, 1, 1);
            glRasterPos2d(-0.9, -0.9);
            glutBitmapString(GLUT_BITMAP_HELVETICA_18, reinterpret_cast<const unsigned char*>(text.constData()));
        }
        return true;
    }

private:
    unsigned executions_ = 0;
};

}  // namespace

VELM4_BUNDLE("velmtestquad", TestConsumerPlugIn)
