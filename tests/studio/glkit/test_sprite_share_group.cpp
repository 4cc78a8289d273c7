// Images loaded while no view draws go into Qt's global share context, so
// every view of the share group (every BS mix window) sees their textures.
#include "studio/glkit/ShadowApp.h"

#include "studio/mediastate/MediaBrowserPaths.h"

#include <gtest/gtest.h>
#include "tests/support/NeedsDisplay.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>

namespace {

TEST(SpriteShareGroup, LoadWithoutACurrentContextReachesEveryView)
{
    ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr);
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    QTemporaryDir dir;
    QImage img(32, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("shared.png"));
    ASSERT_TRUE(img.save(path));
    studio::outCHARM[0] = path.toStdString();
    ASSERT_TRUE(studio::shadow_appAX.InitAXMX(0));
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr); // nothing left current
    const GLuint name = studio::shadow_appAX.sprite(0)->buffer->textureName;
    ASSERT_NE(name, 0u);

    // A view's context made later in the share group sees the texture.
    QOpenGLContext view;
    view.setShareContext(QOpenGLContext::globalShareContext());
    ASSERT_TRUE(view.create());
    QOffscreenSurface surface;
    surface.setFormat(view.format());
    surface.create();
    ASSERT_TRUE(view.makeCurrent(&surface));
    EXPECT_TRUE(glIsTexture(name));
    view.doneCurrent();

    // Emptying the table deletes it there too.
    studio::textureInitXAX();
    ASSERT_TRUE(view.makeCurrent(&surface));
    EXPECT_FALSE(glIsTexture(name));
    view.doneCurrent();
}

} // namespace

int main(int argc, char** argv)
{
    if (auto rc = velm4test::runWithoutDisplay(argc, argv))
        return *rc;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // as velmhost does
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
