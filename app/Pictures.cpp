// Pictures rendered from SVG into pixmaps of exact size, so the small drawings stay sharp and
// nothing depends on an icon engine plugin being installed.
#include "app/Pictures.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Resources compiled into a static library are linked in only when something names them.
static void LinkPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace {

QImage Render(const QString& name, QSize size) {
    LinkPictureResources();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/pictures/") + name);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QIcon Picture(const QString& name, int side) {
    return QIcon(QPixmap::fromImage(Render(name, QSize(side, side))));
}

}  // namespace

QIcon WindowPicture() {
    return Picture(QStringLiteral("window.svg"), 16);
}
QIcon ConvertPicture() {
    return Picture(QStringLiteral("convert.svg"), 20);
}
QIcon DeletePicture() {
    return Picture(QStringLiteral("delete.svg"), 17);
}
QIcon ExitPicture() {
    return Picture(QStringLiteral("exit.svg"), 20);
}

QIcon AddPicture() {
    // One drawing holds both looks side by side: normal on the left, disabled on the right.
    const QImage strip = Render(QStringLiteral("add.svg"), QSize(40, 20));
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(strip.copy(0, 0, 20, 20)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(strip.copy(20, 0, 20, 20)), QIcon::Disabled);
    return icon;
}
