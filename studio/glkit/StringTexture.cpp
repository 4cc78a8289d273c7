/*
 * Turns styled text into a painted image, uploads it as a rectangle texture and draws it as a
 * quad. A texture name of 0 means nothing is uploaded: the setters return the object to that state
 * through deleteTexture, and a draw leaves it through genTexture. The frame size works in a
 * similar way, with 0 by 0 as the mark of a dynamic frame not yet measured. Drawing uses the
 * context current at the time, which must be the one that made the texture or share textures with
 * it.
 */
#include "studio/glkit/StringTexture.h"

#include "studio/glkit/SharedGLContext.h"

#include <QFont>
#include <QImage>
#include <QOpenGLContext>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <cstdio>

#ifndef GL_TEXTURE_RECTANGLE
#define GL_TEXTURE_RECTANGLE 0x84F5
#endif

namespace studio {

namespace {

QFont fontOf(const TextAttributes& a)
{
    QFont f(a.family);
    f.setPointSizeF(a.pointSize);
    f.setBold(a.bold);
    return f;
}

// The text laid out with its runs; colourless runs take textColor.
void layout(QTextDocument& doc, const AttributedString& s, const QColor& textColor)
{
    // With no document margin the measured size is the text alone; frameSize and renderImage add
    // marginSize_ themselves.
    doc.setDocumentMargin(0);
    QTextCursor cursor(&doc);
    for (const AttributedString::Run& run : s.runs) {
        QTextCharFormat format;
        format.setFont(fontOf(run.attributes));
        format.setForeground(run.attributes.colour.isValid() ? run.attributes.colour : textColor);
        cursor.insertText(run.text, format);
    }
}

} // namespace

QString AttributedString::plainText() const
{
    QString all;
    for (const Run& r : runs)
        all += r.text;
    return all;
}

StringTexture::StringTexture(const AttributedString& string, const QColor& textColor,
                             const QColor& boxColor, const QColor& borderColor)
    : string_(string), textColor_(textColor), boxColor_(boxColor), borderColor_(borderColor)
{
}

StringTexture::StringTexture(const AttributedString& string)
    : StringTexture(string, QColor::fromRgbF(1, 1, 1, 1), QColor::fromRgbF(1, 1, 1, 0),
                    QColor::fromRgbF(1, 1, 1, 0))
{
}

StringTexture::StringTexture(const QString& text, const TextAttributes& attributes)
    : StringTexture(AttributedString(text, attributes))
{
}

StringTexture::StringTexture(const QString& text, const TextAttributes& attributes,
                             const QColor& textColor, const QColor& boxColor, const QColor& borderColor)
    : StringTexture(AttributedString(text, attributes), textColor, boxColor, borderColor)
{
}

StringTexture::~StringTexture()
{
    deleteTexture();
}

void StringTexture::textureFromImage(const QImage& image, GLuint* name)
{
    const QImage bitmap = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGBA8888)
                                                  : image.convertToFormat(QImage::Format_RGB888);
    GLint rowLength = 0, alignment = 4;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    const int samples = bitmap.format() == QImage::Format_RGBA8888 ? 4 : 3;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bitmap.bytesPerLine() / samples));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (*name == 0)
        glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_RECTANGLE, *name);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (!bitmap.isNull())
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, samples == 4 ? GL_RGBA8 : GL_RGB8, bitmap.width(),
                     bitmap.height(), 0, samples == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                     bitmap.constBits());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void StringTexture::setBorderColor(const QColor& c)
{
    // Draws generate a texture only when the name is 0, so without this the old colour would stay
    // on screen.
    deleteTexture();
    borderColor_ = c;
}

void StringTexture::setBoxColor(const QColor& c)
{
    deleteTexture();
    boxColor_ = c;
}

void StringTexture::setTextColor(const QColor& c)
{
    deleteTexture();
    textColor_ = c;
}

void StringTexture::setString(const QString& text, const TextAttributes& attributes)
{
    setString(AttributedString(text, attributes));
}

void StringTexture::setString(const AttributedString& string)
{
    deleteTexture();
    string_ = string;
    // Zeroing the size makes frameSize measure the new text; a static frame keeps the size it was
    // given.
    if (!staticFrame_)
        frameSize_ = QSizeF(0, 0);
}

void StringTexture::useDynamicFrame()
{
    if (!staticFrame_)
        return;
    deleteTexture();
    staticFrame_ = false;
    frameSize_ = QSizeF(0, 0);
}

void StringTexture::useStaticFrame(QSizeF size)
{
    deleteTexture();
    staticFrame_ = true;
    frameSize_ = size;
}

void StringTexture::setMargins(QSizeF size)
{
    deleteTexture();
    marginSize_ = size;
    if (!staticFrame_)
        frameSize_ = QSizeF(0, 0);
}

QSizeF StringTexture::textSize() const
{
    // An empty document still has the height of one line, so empty text is given 0 by 0 here.
    if (string_.plainText().isEmpty())
        return QSizeF(0, 0);
    QTextDocument doc;
    layout(doc, string_, textColor_);
    return QSizeF(doc.idealWidth(), doc.size().height());
}

QSizeF StringTexture::frameSize()
{
    // Text of 50 by 14 with the default margins of 4 and 2 gives a frame of 58 by 18. Empty text
    // gives 8 by 4, the margins alone.
    if (!staticFrame_ && frameSize_.width() == 0 && frameSize_.height() == 0) {
        const QSizeF t = textSize();
        frameSize_ = QSizeF(t.width() + 2 * marginSize_.width(), t.height() + 2 * marginSize_.height());
    }
    return frameSize_;
}

QImage StringTexture::renderImage()
{
    const QSizeF frame = frameSize();
    // Rounded up so that a fractional frame is not cut: a width of 58.3 takes 59 pixels. A size of
    // 0 in either direction makes the image null, which callers must expect.
    const int w = std::max(0, static_cast<int>(std::ceil(frame.width())));
    const int h = std::max(0, static_cast<int>(std::ceil(frame.height())));
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (boxColor_.alphaF() != 0)
        painter.fillRect(QRectF(0, 0, frame.width(), frame.height()), boxColor_);
    if (borderColor_.alphaF() != 0) {
        // On the image's own pixels: a frame of a fractional size would
        // leave its right and bottom lines between two pixels, drawn in neither.
        const QRectF r(0, 0, w, h);
        // Each line is a strip one pixel thick inside the image; at a width of 59 the right one
        // covers 58 to 59.
        painter.fillRect(QRectF(r.left(), r.top(), r.width(), 1), borderColor_);
        painter.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), borderColor_);
        painter.fillRect(QRectF(r.left(), r.top(), 1, r.height()), borderColor_);
        painter.fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), borderColor_);
    }
    if (!string_.plainText().isEmpty()) {
        QTextDocument doc;
        layout(doc, string_, textColor_);
        // The text's bottom stands the margin height above the frame's bottom.
        const double top = frame.height() - marginSize_.height() - doc.size().height();
        // The clip is set before the translation, so it is in frame coordinates and cuts off text
        // larger than a static frame.
        painter.setClipRect(QRectF(0, 0, frame.width(), frame.height()));
        // In a dynamic frame 18 high, with text 14 high and a margin of 2, top is 18 - 2 - 14 = 2.
        // A static frame 30 high gives 14, so spare height ends up above the text.
        painter.translate(marginSize_.width(), top);
        doc.drawContents(&painter);
    }
    return image;
}

void StringTexture::genTexture()
{
    deleteTexture();
    const QImage image = renderImage();
    // Set even when no upload follows; the draws read it as the texture's extent in texels.
    texSize_ = QSizeF(image.width(), image.height());
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (!ctx) {
        std::fprintf(stderr, "StringTexture -genTexture: Failure to get current OpenGL context\n");
        return;
    }
    // The name stays 0 here, so the draw that asked gives up and the next one tries again.
    if (image.isNull())
        return;
    cgl_ctx_ = ctx;
    // Deleted while the context still exists, then forgotten.
    contextGone_ = QObject::connect(ctx, &QOpenGLContext::aboutToBeDestroyed, [this] { deleteTexture(); });
    // The caller's pixel store settings come back at the pop. The upload itself needs tightly
    // packed rows, which four-byte pixels give at row length 0 and alignment 4.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenTextures(1, &texName_);
    glBindTexture(GL_TEXTURE_RECTANGLE, texName_);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.constBits());
    glPopClientAttrib();
}

void StringTexture::deleteTexture()
{
    // The connected lambda holds this object's address, so the connection must end before the
    // object does; the destructor relies on this call for that.
    QObject::disconnect(contextGone_);
    if (texName_ && cgl_ctx_)
        deleteTextureIn(cgl_ctx_, texName_);
    // Without its context the texture went with it.
    texName_ = 0;
    cgl_ctx_.clear();
}

void StringTexture::drawAtPoint(float x, float y)
{
    if (texName_ == 0)
        genTexture();
    if (texName_ == 0)
        return;
    drawWithBounds(x, y, static_cast<float>(texSize_.width()), static_cast<float>(texSize_.height()));
}

void StringTexture::drawWithBounds(float x, float y, float width, float height)
{
    if (texName_ == 0)
        genTexture();
    if (texName_ == 0)
        return;
    // Rectangle textures are addressed in texels, not from 0 to 1, so the far corner of a 59 by 19
    // texture is (59, 19).
    const float tw = static_cast<float>(texSize_.width());
    const float th = static_cast<float>(texSize_.height());
    // A scene's environment map generates texture coordinates and decals its
    // texture: the string takes its own coordinates and colour, and the
    // scene's set-up comes back afterwards.
    const GLboolean genS = glIsEnabled(GL_TEXTURE_GEN_S), genT = glIsEnabled(GL_TEXTURE_GEN_T);
    GLint envMode = GL_MODULATE;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_RECTANGLE, texName_);
    // The image's first row goes to y and its last to y + height, so the text is upright where y
    // grows downwards.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(0, th);
    glVertex2f(x, y + height);
    glTexCoord2f(tw, th);
    glVertex2f(x + width, y + height);
    glTexCoord2f(tw, 0);
    glVertex2f(x + width, y);
    glEnd();
    if (genS)
        glEnable(GL_TEXTURE_GEN_S);
    if (genT)
        glEnable(GL_TEXTURE_GEN_T);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
}

} // namespace studio
