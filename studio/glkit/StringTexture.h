// Styled text drawn in an OpenGL view: the text (runs of font and colour) is
// rendered with QPainter on an optional box and one-unit border into a
// premultiplied RGBA image, uploaded as a rectangle texture of the context
// current at that moment, and drawn as one quad. The texture is made lazily
// on the first draw after a change and deleted in the context that made it.
#pragma once

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <GL/gl.h>

#include <vector>

class QImage;
class QOpenGLContext;

namespace studio {

// What an attribute dictionary held: font family, size and colour.
struct TextAttributes {
    QString family = QStringLiteral("Helvetica");
    double pointSize = 12.0;
    bool bold = false;
    QColor colour; // invalid: the text colour of the texture
};

struct AttributedString {
    struct Run {
        QString text;
        TextAttributes attributes;
    };
    std::vector<Run> runs;

    AttributedString() = default;
    AttributedString(const QString& text, const TextAttributes& attributes) { append(text, attributes); }
    void append(const QString& text, const TextAttributes& attributes) { runs.push_back({text, attributes}); }
    QString plainText() const;
};

class StringTexture {
public:
    StringTexture(const AttributedString& string, const QColor& textColor, const QColor& boxColor,
                  const QColor& borderColor);
    // Text opaque white; box and border white with alpha 0 (not drawn).
    explicit StringTexture(const AttributedString& string);
    StringTexture(const QString& text, const TextAttributes& attributes);
    StringTexture(const QString& text, const TextAttributes& attributes, const QColor& textColor,
                  const QColor& boxColor, const QColor& borderColor);
    ~StringTexture();
    StringTexture(const StringTexture&) = delete;
    StringTexture& operator=(const StringTexture&) = delete;

    // Uploads any image as a rectangle texture of the current context
    // (generating a name into *name when it is 0); restores the unpack state.
    static void textureFromImage(const QImage& image, GLuint* name);

    void setBorderColor(const QColor& c);
    void setBoxColor(const QColor& c);
    void setTextColor(const QColor& c);
    void setString(const QString& text, const TextAttributes& attributes);
    void setString(const AttributedString& string);
    void useDynamicFrame();
    void useStaticFrame(QSizeF size);
    void setMargins(QSizeF size);

    // Draw at the point in the texture's own size, or stretched over bounds;
    // nothing when no texture can be made (no current context).
    void drawAtPoint(float x, float y);
    void drawWithBounds(float x, float y, float width, float height);
    void genTexture();
    // Deletes the texture in the context that made it, and forgets it.
    void deleteTexture();

    bool staticFrame() const { return staticFrame_; }
    QSizeF marginSize() const { return marginSize_; }
    QSizeF frameSize();
    QColor borderColor() const { return borderColor_; }
    QColor boxColor() const { return boxColor_; }
    QColor textColor() const { return textColor_; }
    QSizeF texSize() const { return texSize_; }
    GLuint texName() const { return texName_; }
    const AttributedString& string() const { return string_; }
    QOpenGLContext* cgl_ctx() const { return cgl_ctx_; }

    // The rendered image (what genTexture uploads), for the frame size.
    QImage renderImage();

private:
    QSizeF textSize() const;

    QPointer<QOpenGLContext> cgl_ctx_;
    QMetaObject::Connection contextGone_;
    GLuint texName_ = 0;
    QSizeF texSize_;
    AttributedString string_;
    QColor textColor_;
    QColor boxColor_;
    QColor borderColor_;
    bool staticFrame_ = false;
    QSizeF marginSize_{4.0, 2.0};
    QSizeF frameSize_{0.0, 0.0};
};

} // namespace studio
